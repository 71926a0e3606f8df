// Gives every effect bitmap slot a one-frame 32x32 square, so effect sprites have something to draw
// without the generated data; freeEffectBitmaps() clears them again.
#pragma once
#include "logic/bitmap.h"

inline void fillEffectBitmapsWithSquares() {
  for (Bitmap*& b : gEffectBitmaps) {
    delete b;
    b = new Bitmap();
    b->width = b->height = b->cellWidth = b->cellHeight = 32;
    b->frameCount = 1;
    b->frameRect[0] = BitmapFrameRect{0, 0, 1, 1};
    b->BuildFrameUV(32.0f, 32.0f);
  }
}
