// 2D primitives drawn through gScreenPtr/gScreenPitch, the viewport rectangle and the mouse cursor.
#pragma once
#include <cstdint>

// The screen every 2D routine draws on.
constexpr int SCREEN_WIDTH = 640;
constexpr int SCREEN_HEIGHT = 480;

// Lines clipped to the viewport (gViewX .. gViewX + gViewWidth - 1 and likewise down); both ends are
// included, and a line whose clipped ends meet draws nothing.
void drawVLine(int x, int y1, int y2, uint16_t colour);
void drawHLine(int x1, int y, int x2, uint16_t colour);
// Corner brackets of a rectangle, each arm length + 1 pixels long; clipped to the viewport or not.
void drawCornersClipped(int x1, int y1, int x2, int y2, uint16_t colour, int length);
void drawCorners(int x1, int y1, int x2, int y2, uint16_t colour, int length);
// Outline and filled rectangles clipped to the viewport.
void drawRectClipped(int x1, int y1, int x2, int y2, uint16_t colour);
void fillRectClipped(int x1, int y1, int x2, int y2, uint16_t colour);
// Filled rectangle, rows y1..y2 and columns x1..x2, and its outline; kept on the screen.
void fillRect(int x1, int y1, int x2, int y2, uint16_t colour);
void drawRect(int x1, int y1, int x2, int y2, uint16_t colour);
// A line over the whole screen; pixels off the screen are skipped one by one.
void drawLine(int x1, int y1, int x2, int y2, uint16_t colour);
// Lines into another 16-bit picture (pitch in bytes); the caller keeps them inside it.
void drawHLineOn(uint16_t* buffer, int pitch, int x1, int y, int x2, uint16_t colour);
void drawVLineOn(uint16_t* buffer, int pitch, int x, int y1, int y2, uint16_t colour);

// Text in the interface's plain font with the top of its first line at (x, y), in a screen colour.
void printInterfaceText(int x, int y, const char* text, uint16_t colour);

// The mouse cursor: a 32x32 sprite with the hot spot at its pixel (2, 2); pixel 0 is transparent.
struct CursorRect {
  int top, left, height, width;
  int spriteX, spriteY;  // the sprite pixel at (left, top)
};
// The last two places the cursor was drawn (used alternately) and the record the next draw fills.
extern CursorRect gCursorHistory[2];
extern int gCursorHistoryNext;

struct Picture16 {
  uint16_t* pixels = nullptr;
  int width = 0, height = 0;
};
// Cursor shapes 1..4 and the default (any other shape), and the talk screens' two arrows.
extern Picture16 gMouseSprites[5];
extern Picture16 gArrowLeft, gArrowRight;

void LoadMouseSprites();
void freeMouseSprite();  // the default sprite only
// Draws the cursor at (*x, *y) (x made even); the position is fetched from the mouse first.
void drawCursorAt(int* x, int* y, int shape);
void drawCursor(int shape);
// The same without fetching the mouse: draws the sprite for a given position.
void drawCursorSprite(int x, int y, int shape);
