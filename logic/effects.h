// Effect bitmaps the weapons scatter: explosion flashes and sparks at world points.
#pragma once
#include <cstdint>

class BitmapEffect;

// An explosion bitmap at a world point, starting after delay frames; the new effect (null when the
// explosion's bitmap is missing), which the caller may adjust.
BitmapEffect* spawnExplosionBitmap(const float point[3], int delay);
// A bitmap effect of a kind at a world point, starting after delay frames; the new effect, or null when
// the kind has no bitmap.
BitmapEffect* spawnBitmapEffect(const float point[3], int kind, int delay);
// How many of each have been asked for since the last reset (tests and the battle log read them).
extern int32_t gExplosionBitmapsSpawned, gBitmapEffectsSpawned;
