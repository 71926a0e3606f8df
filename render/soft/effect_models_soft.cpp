// Effect models of the software build in the engine's look: the disturb rings white at the ring's alpha
// in the ring's texture, the eraser's comet lit in its grey.
#include "logic/disturber.h"
#include "logic/weapons2.h"

void drawDisturbRingModel(Animat* ring, const float centre[3], float scale, int texture, uint32_t softColour,
                          uint32_t) {
  drawDisturbRingEngine(ring, centre, scale, texture, softColour);
}

void drawEraserCometModel(Animat* comet, float x, float y, float z, int angle, uint32_t colour) {
  drawEraserCometEngine(comet, x, y, z, angle, colour);
}

void beginEraserTrail() {}
void endEraserDraw() {}
