// Effect models of the software and Glide-style builds in the engine's look: the rocket bodies in the
// look their caller gives, the infector's bodies lit flat in its colour.
#include "logic/rockets.h"
#include "logic/weapons2.h"

void drawRocketBodyModel(Animat* model, float x, float y, float z, int angle, uint32_t colour,
                         EffectLook look) {
  drawRocketBodyEngine(model, x, y, z, angle, colour, look);
}

void drawInfectorBodyModel(Animat* bullet, const float (*heads)[3], int count, int angle, const uint8_t colour[3]) {
  drawInfectorBodyEngine(bullet, heads, count, angle, colour);
}
