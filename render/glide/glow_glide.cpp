// The danger glow and the pulse rings of the Glide-style build. The glow: two sprites in orange with a
// pulsing green, added to the frame weighed by the constant's alpha. The rings: three squares of two
// faces each in the ring texture, added through the effect clipper. The opaque blend back afterwards.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/startup.h"
#include "core/tables.h"
#include "engine3d/clip.h"
#include "engine3d/mesh_draw.h"
#include "logic/beam_graphics.h"
#include "logic/bitmap.h"
#include "render/glide/glide_internal.h"
#include "robots/grid_services.h"
#include "robots/robot_draw.h"
#include "ui/view.h"

void drawGlow(float x, float y, float z) {
  glideAdditiveBlend();
  glideConstantAlphaCombine();
  glideTintedTextureCombine();
  const GlowPulse pulse = dangerGlowPulse();
  const uint32_t colour = 0x00FF0000u | static_cast<uint32_t>(pulse.green & 0xFF) << 8;
  // Held to 0..255: a larger product would wrap round in the alpha byte to a faint glow, a negative one
  // carry its sign bits into the byte and draw the glow nearly opaque.
  const uint32_t first = static_cast<uint32_t>(std::clamp((danger_glow_alpha * pulse.alpha) >> 8, 0, 255));
  // The sprites draw under this state, whatever colour the caller's constant held.
  glideWithOwnState([&] {
    glideConstant(first << 24 | colour);
    if (Bitmap* glow = gEffectBitmaps[8]) glow->Draw(x, y, z, danger_glow_size, gFrameCounter, true);
    glideConstant(static_cast<uint32_t>(pulse.alpha & 0xFF) << 24 | colour);
    if (Bitmap* danger = gEffectBitmaps[10])
      danger->Draw(x, y, z, static_cast<float>(danger_indicator_scale), gFrameCounter / 2, true);
  });
  // The depth mask is the caller's: it turned depth writes off before.
  glideOpaqueBlend();
}

namespace {
// The three rings of two faces each, their corners moved by every call.
Vertex gRingVertices[12];
Face gRingFaces[6];
}  // namespace

void drawPulseRings(float x, float y, float zLow, float zHigh) {
  for (int k = 0; k < 3; ++k)
    for (int t = 0; t < 2; ++t) {
      Face& f = gRingFaces[k * 2 + t];
      f = Face{};
      f.a = k * 4;
      f.b = k * 4 + 1 + t;
      f.c = k * 4 + 2 + t;
      f.texture = static_cast<uint16_t>(shieldTextureNo);
      f.flags = 0x40;
    }
  if (view.tilt <= -PULSE_RING_PITCH_LIMIT || view.tilt >= PULSE_RING_PITCH_LIMIT) return;
  glideTintedTextureCombine();
  glideConstantAlphaCombine();
  glideConstant(0xFFFFFFFFu);
  glideAdditiveBlend();
  glideDepthMask(false);
  // The whole ring texture over each square.
  const int16_t w = static_cast<int16_t>(std::lrint(effectTextureWidth(shieldTextureNo)));
  const int16_t h = static_cast<int16_t>(std::lrint(effectTextureHeight(shieldTextureNo)));
  static const int cu[4] = {0, 1, 1, 0}, cv[4] = {0, 0, 1, 1};
  // The board vertex's alpha lies in the record's common-index word.
  static constexpr float kRingAlpha = 255.0f;
  for (Vertex& v : gRingVertices) v = Vertex{};
  placePulseRingCorners(gRingVertices, x, y, zLow, zHigh);
  for (int j = 0; j < 12; ++j) {
    Vertex& v = gRingVertices[j];
    v.tu = static_cast<int16_t>(cu[j % 4] * w);
    v.tv = static_cast<int16_t>(cv[j % 4] * h);
    v.r = 255.0f;
    v.g = 128.0f;
    v.b = 0.0f;
    std::memcpy(&v.commonIndex, &kRingAlpha, sizeof kRingAlpha);
  }
  ++gVertexStamp;
  // Under the tinted combine the vertices' colour takes no part: the texture added at full strength.
  glideWithOwnState([] { clipAndDrawEffectFace(gRingFaces, 6, gRingVertices, 12, 1, 0xF, 0, 0); });
  glideOpaqueBlend();
  glideDepthMask(true);
}
