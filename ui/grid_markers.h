// Interface services the battlefield grid calls: marker models, the small map, the route dump.
#pragma once
#include <cstdint>

// Sets the grey pulse (alpha 255) as the constant colour for the markers that follow.
void setMarkerPulse(uint8_t grey);
// The debug marker model at a world point in a colour 0xAARRGGBB.
void drawMarkerModel(float x, float y, float z, uint32_t colour);
// Booster model 1 (translucent, additive, turned by heading) or 2 (white) at a world point.
void drawBoosterModel(int model, float x, float y, float z, int heading, uint32_t colour);
// Clears the translucent render state bits the markers set.
void endMarkers();
// Rebuilds the small-map texture from the battlefield.
void uploadMapTexture();
// Writes the route-search grid of one layer to the debug log.
void dumpPathMap(int layer);
