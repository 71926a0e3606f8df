// What the thrown and area weapons share: sounds at a point, ring lights, fading and the lobbed throw.
#include "logic/area_common.h"

#include <cmath>

#include "core/sound/sound.h"
#include "core/sound/sound_internal.h"
#include "core/tables.h"
#include "engine3d/dynamic_lights.h"
#include "logic/beam_graphics.h"
#include "logic/effect_draw.h"
#include "logic/logic_rand.h"
#include "render/render.h"

void effectSoundAt(int sample, const float point[3]) {
  playSampleAt(sample, 0, point, 0, sound_attenuation, sound_start_volume, sound_stop_volume, 0.0f);
}

uint32_t packRgb(const uint8_t rgb[3]) {
  return (static_cast<uint32_t>(rgb[0]) << 16) | (static_cast<uint32_t>(rgb[1]) << 8) | rgb[2];
}

int takeRingLight(const float centre[3], uint32_t rgb, float reach) {
  const int slot = allocLight();
  if (slot < 0) return -1;
  DynamicLight& l = gDynamicLights[slot];
  l.x = centre[0];
  l.y = centre[1];
  l.z = centre[2];
  setRingLight(slot, rgb, 256, reach);
  return slot;
}

void setRingLight(int slot, uint32_t rgb, int alpha, float reach) {
  if (slot < 0) return;
  DynamicLight& l = gDynamicLights[slot];
  l.r = static_cast<float>((((rgb >> 16) & 255) * static_cast<uint32_t>(alpha)) >> 8);
  l.g = static_cast<float>((((rgb >> 8) & 255) * static_cast<uint32_t>(alpha)) >> 8);
  l.b = static_cast<float>(((rgb & 255) * static_cast<uint32_t>(alpha)) >> 8);
  l.range2 = reach * reach;
  l.inner2 = 0.5625f * l.range2;
}

void freeRingLight(int slot) {
  if (slot >= 0) gDynamicLights[slot].range2 = 0.0f;
}

int fadedAlpha(int alpha0, float scale, float start, float end) {
  if (end == start) return 0;
  const double a = static_cast<double>(alpha0) * (1.0 - (static_cast<double>(scale) - start) / (static_cast<double>(end) - start));
  return static_cast<int>(std::nearbyint(a));
}

int logicRandMod(int n, const char* file, int line) {
  const int r = logicRandFrom(file, line);
  return n > 0 ? r % n : 0;
}

LobbedThrow lobThrow(const float s[3], const float t[3], bool threeD) {
  LobbedThrow out{};
  const float dx = t[0] - s[0], dy = t[1] - s[1], dz = threeD ? t[2] - s[2] : 0.0f;
  const float d2 = dx * dx + dy * dy + dz * dz;
  const float k = d2 > 0.0f ? fastInvSqrt(d2) : 0.0f;
  const float dist = k > 0.0f ? 1.0f / k : 0.0f;
  float flight = dist * 0.05f, base = 20.0f;
  if (flight < 15.0f) {
    flight = 15.0f;
    base = dist / 15.0f;
  }
  out.hSpeed = 0.8f * base;
  out.vSpeed = (s[2] - 0.5f * THROW_GRAVITY * flight * flight) / flight;
  out.dir[0] = dx * k;
  out.dir[1] = dy * k;
  out.dir[2] = dz * k;
  return out;
}

void drawRingBand(const float centre[3], float radius, float width, int texture, uint32_t colour) {
  if (!(radius > 0.0f) || (colour >> 24) == 0) return;
  const float inner = radius > width ? radius - width : 0.0f;
  const float W = effectTextureWidth(texture), H = effectTextureHeight(texture);
  // Four quarter strips of eight segments, each pair of vertices an inner and an outer point.
  constexpr int SEGMENTS = 8;
  const uint32_t savedState = gRenderState;
  gRenderState &= ~0x3FF00u;
  for (int q = 0; q < 4; ++q) {
    Vertex v[2 * (SEGMENTS + 1)] = {};
    for (int k = 0; k <= SEGMENTS; ++k) {
      const int a = (q * 64 + k * 64 / SEGMENTS) & 255;
      const float c = gCosTable[a], s = gSinTable[a];
      for (int side = 0; side < 2; ++side) {
        Vertex& p = v[2 * k + side];
        const float r = side ? radius : inner;
        p.x = centre[0] + r * c;
        p.y = centre[1] + r * s;
        p.z = centre[2];
        p.r = p.g = p.b = 255.0f;
        p.tu = static_cast<int16_t>(std::nearbyint(W * static_cast<float>(k) / SEGMENTS));
        p.tv = static_cast<int16_t>(side ? std::nearbyint(H - 1.0f) : 0.0f);
      }
    }
    drawEffectStrip(v, 2 * (SEGMENTS + 1), colour, texture);
  }
  gRenderState = savedState & ~0x3FF00u;
  gConstantColor = 0xFFFFFFFFu;
}
