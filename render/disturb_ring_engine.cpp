// The disturb rings of the software and Glide-style builds: white at the ring's alpha in the ring's
// texture, the engine's look.
#include "logic/disturber.h"

void drawDisturbRingModel(Animat* ring, const float centre[3], float scale, int texture, uint32_t softColour,
                          uint32_t) {
  drawDisturbRingEngine(ring, centre, scale, texture, softColour);
}
