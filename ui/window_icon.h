// The program's icon, shown by the window and the desktop's task list.
#pragma once
#include <cstdint>

constexpr int WINDOW_ICON_SIZE = 32;
// WINDOW_ICON_SIZE squared pixels of 0xAARRGGBB, row by row from the top.
const uint32_t* windowIconPixels();
