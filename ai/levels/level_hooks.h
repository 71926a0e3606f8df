// The level scripts' hooks, one source unit per level, reached only through the hook tables.
#pragma once
#include <cstdint>

void setupA1();
void thinkA1(int player);
void setupB1();
void thinkB1(int player);
void setupA2();
void thinkA2(int player);
void setupA3();
void thinkA3(int player);
void setupA4();
void thinkA4(int player);
void setupA6();
void thinkA6(int player);
void setupA7();
void thinkA7(int player);
void setupA8();
void thinkA8(int player);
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
void setupB2();
void thinkB2(int player);
void setupB3();
void thinkB3(int player);
// Launches the next wave of the player's robots (level 3's wave state is kept for the tests).
void launchB3Wave(int player);
extern int gB3WaveTimer, gB3Wave;
void setupB4();
void thinkB4(int player);
void setupB13();
void thinkB13(int player);
void setupB7();
void thinkB7(int player);
void setupB8();
void thinkB8(int player);
void setupB14();
void thinkB14(int player);
void setupB15();
void thinkB15(int player);
void setupB10();
void thinkB10(int player);
extern int gB10Head106Count, gB10Head104Count;
void setupB11();
void thinkB11(int player);
