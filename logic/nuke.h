// The nuke: expanding blast rings that hurt everything in range when built, and the boostered bomb rain.
#pragma once
#include <cstdint>

#include "robots/free_object.h"

class FireTrail;

class NukeBlast : public FreeObject {
 public:
  // Scatters the explosion sprites, throws the bombs (boostered) and deals the ring's damage at once.
  NukeBlast(int owner, const float point[3], bool boostered, float growth);
  ~NukeBlast() override;
  void Draw() override;
  void DrawGround() override {}
  void UpdatePos() override;

  float scale;
  float centre[3];
  int32_t alpha;
  int32_t light = -1;
  int32_t frameCount = 0;
  float growth;
  int32_t owner;
};

class NukeBomb : public FreeObject {
 public:
  NukeBomb(int owner, const float point[3], int angle);
  // Hands the trail to the active list, where it fades by itself.
  ~NukeBomb() override;
  void Draw() override;
  void DrawGround() override {}
  void UpdatePos() override;

  float pos[4];
  float vel[3];
  int32_t angle;
  FireTrail* trail;
  int32_t frameCount = 0;
  int32_t owner;
};

class Animat;
// A falling bomb's ball, drawn by the build (each defines it) right after the bomb's trail in the bomb's
// glow, in the constant colour set: the engine's builds add it under the glow's state; the Direct3D-style
// build adds it writing depth, as the trail's drawing ends with depth writes back on.
void drawNukeBallModel(Animat* ball, const float pos[3], int angle);

// Builds every ring of a nuke at the point (z in the stored convention); later rings wait in delayed spawns.
void fireNuke(int owner, const float point[3], uint8_t boostered);

extern float nuke_rain_horizontal_speed, nuke_rain_vertical_speed_start, nuke_vertical_acceleration;
extern int32_t nuke_rain_delay, nuke_rain_ball_alpha, nuke_alpha, nuke_range, num_nuke_bombs, nuke_display_delay,
    nuke_base_damage, nuke_ring_no, nuke_ring_delay;
extern float nuke_rain_start_scale, nuke_rain_scale_mult, nuke_start_scale, nuke_end_scale, nuke_scale_add,
    nuke_level, nuke_light_scale, nuke_ring_scale;
extern uint8_t nuke_rain_trail_color[3], nuke_rain_ball_color[3], nuke_light_color[3], nuke_color[3];
