// Effect models of the Glide-style build: the disturb rings and the eraser's comet added to the frame in
// their own textures tinted by the constant (the wave's colour, the comet's grey), weighed by the
// constant's alpha, writing no depth; the comet lit by the light of its grey, as the other builds light it.
#include "engine3d/animat.h"
#include "logic/disturber.h"
#include "logic/weapons2.h"
#include "render/glide/glide_internal.h"

namespace {
// The model's own textures tinted by the colour, added by its alpha, depth tested and not written; the
// opaque blend and depth writes again afterwards.
template <class Draw>
void drawAddedInColour(uint32_t colour, Draw&& draw) {
  glideDepthMask(false);
  glideAdditiveBlend();
  glideTintedTextureCombine();
  glideConstantAlphaCombine();
  glideConstant(colour);
  glideWithOwnState(draw);
  glideOpaqueBlend();
  glideDepthMask(true);
}
}  // namespace

void drawDisturbRingModel(Animat* ring, const float centre[3], float scale, int, uint32_t, uint32_t ownColour) {
  drawAddedInColour(ownColour, [&] {
    ring->DrawScaledEffect(centre[0], centre[1], centre[2], 0, 0, 0, nullptr, scale, scale, scale, -1);
  });
}

void drawEraserCometModel(Animat* comet, float x, float y, float z, int angle, uint32_t colour) {
  uint8_t light[18];
  eraserCometLight(colour, light);
  drawAddedInColour(colour, [&] { comet->Draw(x, y, z, angle, 0, 0, light, -1); });
}

void beginEraserTrail() {}
void endEraserDraw() {}
