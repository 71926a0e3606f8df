// What the effects leave on the ground for the ground passes: light spots and the freezing flag.
#pragma once
#include <cstdint>

// Additive light of the frame's light spots per grid vertex, indexed [row][column].
struct LightSpot {
  uint8_t r, g, b, spare;
};
extern LightSpot LightSpotTable[128][128];
// Non-zero while a freezing effect runs (its cells carry a negated freeze mask as liquid tile).
extern int32_t gFreezing;
// Set once frost has written a freezing cell (a negated freeze mask as liquid tile) and never cleared:
// the Direct3D-style build draws freezing cells while it is set.
extern int32_t gWaterFreezing;
// Set when frost changed ground cells; nothing reads or clears it yet (the drawing reads the cells).
extern int32_t gWaterDirty;
