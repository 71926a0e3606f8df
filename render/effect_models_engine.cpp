// Effect models of the software build in the engine's look: the disturb rings white at
// the ring's alpha in the ring's texture, the rocket bodies in the look their caller gives, the infector's
// bodies lit flat in its colour, the eraser's comet in the glow look.
#include "logic/disturber.h"
#include "logic/rockets.h"
#include "logic/weapons2.h"

void drawDisturbRingModel(Animat* ring, const float centre[3], float scale, int texture, uint32_t softColour,
                          uint32_t) {
  drawDisturbRingEngine(ring, centre, scale, texture, softColour);
}

void drawRocketBodyModel(Animat* model, float x, float y, float z, int angle, uint32_t colour,
                         EffectLook look) {
  drawRocketBodyEngine(model, x, y, z, angle, colour, look);
}

void drawInfectorBodyModel(Animat* bullet, const float (*heads)[3], int count, int angle, const uint8_t colour[3]) {
  drawInfectorBodyEngine(bullet, heads, count, angle, colour);
}

void drawEraserCometModel(Animat* comet, float x, float y, float z, int angle, uint32_t colour) {
  drawEraserCometEngine(comet, x, y, z, angle, colour);
}
