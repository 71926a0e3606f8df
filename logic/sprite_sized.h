// Sprites of a width and a height of their own (the sized drawing of a bitmap).
#pragma once
#include "logic/bitmap.h"

// As drawSpriteFrame with a rectangle of its own height: radiusX across, radiusY up and down.
bool drawSpriteFrameStretched(float x, float y, float z, float radiusX, float radiusY, const float rect[4],
                              const float (*uv)[2], int slot, SpriteKind kind, bool keepState);
// Whether Bitmap::DrawSized keeps its two sizes apart (the Glide-style build stretches the sprite); the
// software and Direct3D-style builds draw the square of the larger.
bool sizedSpritesStretch();
