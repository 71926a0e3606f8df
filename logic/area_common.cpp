// What the thrown and area weapons share: sounds at a point, ring lights, fading, the lobbed throw and
// the effect models.
#include "logic/area_common.h"
#include "logic/effect_models.h"

#include <cmath>
#include <string>

#include "battlefield/weather.h"
#include "core/adjust.h"
#include "core/adjust_checks.h"
#include "core/log.h"
#include "core/sound/sound.h"
#include "core/sound/sound_internal.h"
#include "core/tables.h"
#include "engine3d/animat.h"
#include "engine3d/dynamic_lights.h"
#include "engine3d/materials.h"
#include "logic/beam_graphics.h"
#include "logic/effect_draw.h"
#include "logic/disturber.h"
#include "logic/logic_rand.h"
#include "render/render.h"

void effectSoundAt(int sample, const float point[3]) {
  playSampleAt(sample, 0, point, 0, sound_attenuation, sound_start_volume, sound_stop_volume, 0.0f);
}

uint32_t packRgb(const uint8_t rgb[3]) {
  return (static_cast<uint32_t>(rgb[0]) << 16) | (static_cast<uint32_t>(rgb[1]) << 8) | rgb[2];
}

uint32_t withAlphaByte(uint32_t rgb, int alpha) { return (static_cast<uint32_t>(alpha) & 255u) << 24 | (rgb & 0xFFFFFFu); }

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
  l.r = static_cast<float>((static_cast<int>((rgb >> 16) & 255) * alpha) >> 8);
  l.g = static_cast<float>((static_cast<int>((rgb >> 8) & 255) * alpha) >> 8);
  l.b = static_cast<float>((static_cast<int>(rgb & 255) * alpha) >> 8);
  setRingReach(slot, reach);
}

void setRingReach(int slot, float reach) {
  if (slot < 0) return;
  DynamicLight& l = gDynamicLights[slot];
  // Slots at 10 or below count as free: a ring whose reach is that small (a scale of 0) keeps its slot,
  // or the next light taken would share it and the ring's end would put that light out.
  const float range2 = reach * reach;
  l.range2 = range2 > 11.0f ? range2 : 11.0f;
  l.inner2 = 0.5625f * range2;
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
  // A remainder as C gives it (of a negative n too); n = 0 would divide by zero and gives 0.
  return n != 0 ? r % n : 0;
}

LobbedThrow lobThrow(const float s[3], const float t[3], bool threeD) {
  LobbedThrow out{};
  const float dx = t[0] - s[0], dy = t[1] - s[1], dz = threeD ? t[2] - s[2] : 0.0f;
  const float d2 = dx * dx + dy * dy + dz * dz;
  // At the thrower's own point the fast root of 0 is large but finite: the direction is 0 and the
  // distance next to nothing.
  const float k = fastInvSqrt(d2);
  const float dist = 1.0f / k;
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

float grenade_load_scale = 0.0f, nitrogrenade_load_scale = 0.0f, cloud_load_scale = 0.0f, qlka_load_scale = 0.0f;

float modelLargestX(const Animat* model) {
  const std::optional<AnimatFrameBounds> b = model ? model->Bounds(0, 0) : std::nullopt;
  return b ? b->maxX : 0.0f;
}

namespace {
// Where each area model stands in the effect models' table.
constexpr EffectModel kAreaModels[AREA_MODEL_COUNT] = {EffectModel::Grenade, EffectModel::Disturb,
                                                       EffectModel::NitroGrenade, EffectModel::Cloud, EffectModel::Qlka};
}  // namespace

bool loadAreaEffectModels() {
  bool all = loadEffectModel(EffectModel::Nuke);
  for (EffectModel m : kAreaModels) all = all && loadEffectModel(m);
  // The wave's band follows the ring as drawn: its radius at size 1 is the model's.
  const float r0 = modelLargestX(areaModel(AREA_MODEL_DISTURB));
  if (r0 > 0.0f) gDisturbModelRadius = r0;
  else debugLog("No disturb model: blast waves keep a radius of %g at size 1\n", static_cast<double>(gDisturbModelRadius));
  return all;
}

Animat* areaModel(AreaModel which) {
  if (which < 0 || which >= AREA_MODEL_COUNT) return nullptr;
  return effectModel(kAreaModels[which]);
}
