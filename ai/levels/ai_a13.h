// Side A, level 13: four rams on rails whose speed grows with every floor switch held down.
#pragma once

class Taran;

constexpr int A13_SWITCHES = 4;
constexpr int A13_RAMS = 4;

// Switch n is held down.
extern int gA13SwitchOn[A13_SWITCHES];
// Ram n, or null when the map lays no rails or the ram is gone.
Taran* a13Taran(int n);
// The rams' speed for the switches held now.
float a13RamSpeed();

extern float a13_taran_min_speed, a13_taran_max_speed;
