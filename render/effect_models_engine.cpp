// Effect models of the software and Glide-style builds in the engine's look: the disturb rings white at
// the ring's alpha in the ring's texture, the rocket bodies in the look their caller gives.
#include "logic/disturber.h"
#include "logic/rockets.h"

void drawDisturbRingModel(Animat* ring, const float centre[3], float scale, int texture, uint32_t softColour,
                          uint32_t) {
  drawDisturbRingEngine(ring, centre, scale, texture, softColour);
}

void drawRocketBodyModel(Animat* model, float x, float y, float z, int angle, uint32_t colour,
                         EffectLook look) {
  drawRocketBodyEngine(model, x, y, z, angle, colour, look);
}
