// Drawing of the adjustment console into the locked 16-bit frame through gScreenPtr/gScreenPitch.
#pragma once
#include <cstdint>

// Draws the font test line (when enabled) and the console when it is open.
void drawConsole();
// Draws text with the console's built-in developer font (5 by 7 pixels in 6 by 9 cells).
void drawConsoleText(int x, int y, const char* text, uint16_t colour);
constexpr int CONSOLE_FONT_ADVANCE = 6;
constexpr int CONSOLE_FONT_HEIGHT = 7;
