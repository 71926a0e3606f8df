// Drawing helpers of the effects: a camera-facing sprite quad and a ribbon segment through the renderer.
#pragma once
#include <cstdint>

// Draws a square sprite of the given world size centred on a world point, in a colour (0xAARRGGBB) with
// the current render state; false when the point is behind the camera or off the screen.
bool drawEffectSprite(int kind, float x, float y, float z, float size, int frame, uint32_t colour);
// Sprites handed to the renderer since the last reset (the statistics overlay and tests read it).
extern int32_t gEffectSpritesDrawn;
