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
