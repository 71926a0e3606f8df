// The level scripts' hooks, one source unit per level, reached only through the hook tables.
#pragma once
#include <cstdint>

// Each level pairs a setup hook with a think hook that takes a player index; thinkB6 and thinkB9
// act only for players 0 and 1.
void setupA1();
void thinkA1(int player);
void setupB1();
void thinkB1(int player);
void setupA5();
void thinkA5(int player);
// Trigger hooks get a cell and a release flag. triggerB9 ignores every cell but its switch and
// treats a nonzero release as let go and zero as pressed.
void triggerA5(int x, int y, int release);
void setupB5();
void thinkB5(int player);
void setupB9();
void thinkB9(int player);
void triggerB9(int x, int y, int release);
void setupA13();
void thinkA13(int player);
void triggerA13(int x, int y, int release);
void setupB6();
void thinkB6(int player);
void setupA9();
void thinkA9(int player);
void setupA10();
void thinkA10(int player);
void setupA11();
void thinkA11(int player);
extern int32_t a11_release_timeout;
void setupA12();
void thinkA12(int player);
void setupA14();
void thinkA14(int player);
void setupA15();
void thinkA15(int player);
void setupB12();
void thinkB12(int player);
void triggerB12(int x, int y, int release);
void setupAlien();
void thinkAlien(int player);
void triggerAlien(int x, int y, int release);
