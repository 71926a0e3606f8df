// Effect models of the software and Glide-style builds in the engine's look: the rocket bodies in the
// look their caller gives, the infector's bodies lit flat in its colour.
#include "engine3d/animat.h"
#include "logic/nuke.h"
#include "logic/rockets.h"
#include "logic/weapons2.h"

void drawRocketBodyModel(Animat* model, const RocketBody& body) { drawRocketBodyEngine(model, body); }

void drawNukeBallModel(Animat* ball, const float pos[3], int angle) {
  ball->DrawEffect(pos[0], pos[1], pos[2], angle, 0, 0, nullptr, -1);
}

void drawInfectorBodyModel(Animat* bullet, const float (*heads)[3], int count, int angle, const uint8_t colour[3]) {
  drawInfectorBodyEngine(bullet, heads, count, angle, colour);
}
