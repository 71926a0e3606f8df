// The level scripts' hooks, one source unit per level, reached only through the hook tables.
#pragma once

void setupA1();
void thinkA1(int player);
void setupB1();
void thinkB1(int player);
