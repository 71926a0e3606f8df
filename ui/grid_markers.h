// Interface services the battlefield grid calls: marker models, the small map, the route dump.
#pragma once
#include <cstdint>

// Sets the grey pulse (alpha 255) as the constant colour for the markers that follow.
void setMarkerPulse(uint8_t grey);
// The debug marker model at a world point in a colour 0xAARRGGBB.
void drawMarkerModel(float x, float y, float z, uint32_t colour);
// Booster model 1 (the alien speed glow: translucent, additive, animated at four times the frame counter)
// or 2 (the fourth pick-up model: white, at the frame counter) at a world point, unturned.
void drawBoosterModel(int model, float x, float y, float z, uint32_t colour);
// Clears the translucent render state bits the markers set.
void endMarkers();

// The device state of the cell markers' steps, which each build sets around the shared drawing: the
// pass begins (colour: the pulse's grey), a debug marker in its colour, a booster model in its colour
// (its blend and depth writes set again), the pass ends. The software build draws by the engine's state
// word, which the shared drawing sets, and does nothing here.
enum class CellMarkerLook { Begin, Marker, Booster, End };
void cellMarkerLook(CellMarkerLook step, uint32_t colour);
// Rebuilds the small-map texture from the battlefield.
void uploadMapTexture();
// Closes a cut map's opening state again at a level start (defined with the small map).
void resetCutMapOpening();
// Writes the route-search grid of one layer to the debug log.
void dumpPathMap(int layer);
// Diagnostics hooks of the route searches: every search calls pathSearchHook as it starts and
// pathBacktrackHook at each walk back along a front. Both do nothing unless a debugging aid sets them.
extern void (*pathSearchHook)();
extern void (*pathBacktrackHook)();
