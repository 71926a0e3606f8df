// 2D primitives drawn through gScreenPtr/gScreenPitch.
#pragma once
#include <cstdint>

// Outline of the rectangle from (x1, y1) to (x2, y2), both corners included.
void drawRect(int x1, int y1, int x2, int y2, uint16_t colour);
// Fills the rectangle from (x1, y1) to (x2, y2), right and bottom edges excluded.
void fillRect(int x1, int y1, int x2, int y2, uint16_t colour);
// Text in the interface's plain font at (x, y) of the frame, in a screen colour; clipped to the frame.
void printInterfaceText(int x, int y, const char* text, uint16_t colour);
