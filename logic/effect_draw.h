// Drawing helpers of the effects: a camera-facing sprite quad and a ribbon segment through the renderer.
#pragma once
#include <cstdint>

// Draws frame `frame` of effect bitmap `kind` (another kind: a plain white flare) as a camera-facing
// square centred on a world point, the size as Bitmap::Draw takes it (times the bitmap's scale, half the
// square's world width), additively in the colour (0xAARRGGBB: the constant colour while it is drawn; the
// software renderer shades by its alpha); false when nothing was drawn.
// With evenAtZeroAlpha the sprite is drawn whatever its alpha (for a look whose blend reads none).
bool drawEffectSprite(int kind, float x, float y, float z, float size, int frame, uint32_t colour,
                      bool evenAtZeroAlpha = false);
// As drawEffectSprite through the bitmap's sized drawing (Bitmap::DrawSized: sizes as Bitmap::Draw takes
// them, across and up; clipped to the screen): a stretched sprite in the Glide-style build, the square of
// the larger in the other builds.
bool drawEffectSpriteSized(int kind, float x, float y, float z, float sizeA, float sizeB, int frame, uint32_t colour);
// Sprites handed to the renderer since the last reset (the frame benchmark and tests read it).
extern int32_t gEffectSpritesDrawn;
