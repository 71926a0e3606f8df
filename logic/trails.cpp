// Trails: the point ring, fading after hand-over, and the sprite and ribbon drawing of each kind.
#include "logic/trails.h"

#include <algorithm>
#include <cmath>

#include "core/cosmetic_rand.h"
#include "core/log.h"
#include "core/startup.h"
#include "logic/bitmap.h"
#include "logic/effect_draw.h"
#include "logic/logic_loop.h"
#include "logic/ribbon_trail.h"
#include "logic/rockets.h"
#include "render/render.h"
#include "logic/effect_look.h"

float fire_trail_size = 0.0f, fire_trail2_size = 0.0f, fire_trail2_decay = 0.0f, fire_trail3_size = 0.0f,
      fire_trail3_decay = 0.0f;
int32_t fire_trail_alpha = 0, fire_trail_intensity = 0, trail_fact_sub = 0, explosion_trail_intensity = 0,
        exp_trail_every = 0;
uint8_t exp_trail_color[3] = {0, 0, 0};
RocketParams chain_gun_params;
static FloatAdjustable adj_fire_trail_size("fire_trail_size", &fire_trail_size);
static IntAdjustable adj_fire_trail_alpha("fire_trail_alpha", &fire_trail_alpha);
static IntAdjustable adj_fire_trail_intensity("fire_trail_intensity", &fire_trail_intensity);
static IntAdjustable adj_trail_fact_sub("trail_fact_sub", &trail_fact_sub);
static IntAdjustable adj_explosion_trail_intensity("explosion_trail_intensity", &explosion_trail_intensity);
static FloatAdjustable adj_fire_trail2_size("fire_trail2_size", &fire_trail2_size);
static FloatAdjustable adj_fire_trail2_decay("fire_trail2_decay", &fire_trail2_decay);
static ColorAdjustable adj_exp_trail_color("exp_trail_color", exp_trail_color);
static IntAdjustable adj_exp_trail_every("exp_trail_every", &exp_trail_every);
static FloatAdjustable adj_fire_trail3_size("fire_trail3_size", &fire_trail3_size);
static FloatAdjustable adj_fire_trail3_decay("fire_trail3_decay", &fire_trail3_decay);
static RocketParamsAdjustable adj_chain_gun_params("chain_gun_params", &chain_gun_params);

namespace {
void copy3(float d[3], const float s[3]) {
  d[0] = s[0];
  d[1] = s[1];
  d[2] = s[2];
}
}  // namespace

Trail::Trail(int cap, const float start[3]) : capacity(cap) {
  if (capacity > TRAIL_MAX_POINTS) {
    quitOnError("Trail too long\n");
    capacity = TRAIL_MAX_POINTS;  // the ring's room, should the exit return (it does while another runs)
  }
  // An empty ring (a trail length missing from adjust.ini reads 0) would be written at entry -1.
  if (capacity < 1) capacity = 1;
  for (int i = 0; i < TRAIL_MAX_POINTS; ++i) copy3(points[i], start);
  copy3(lastPoint, start);
}

void Trail::SetHeadXYZ(float x, float y, float z) {
  const float p[3] = {x, y, z};
  Trail::AddPoint(p);
}

void Trail::AddPoint(const float p[3]) {
  copy3(lastPoint, p);
  if ((addCount & 1) == 0) head = head == 0 ? capacity - 1 : head - 1;
  copy3(points[head], p);
  ++addCount;
}

void Trail::Reset(const float p[3]) {
  copy3(lastPoint, p);
  for (int i = 0; i < capacity; ++i) copy3(points[i], p);
}

void Trail::UpdatePos() {
  if (++fadeAge >= capacity) deleteCountdown = 1;
  const float p[3] = {lastPoint[0], lastPoint[1], lastPoint[2]};
  AddPoint(p);
}

SmokeTrail::SmokeTrail(int cap, const float start[3], float s, int tex, float d)
    : Trail(cap, start), size(s), texture(tex), decay(d) {}

void SmokeTrail::UpdatePos() {
  if ((addCount & 1) == 0) ++fadeAge;
  if (fadeAge >= capacity) deleteCountdown = 1;
  const float p[3] = {lastPoint[0], lastPoint[1], lastPoint[2]};
  AddPoint(p);
}

void SmokeTrail::Draw() {
  // The ribbon's corners carry its fading in their alpha; the byte stays set after it, as the next
  // effect sets its own.
  gAlphaIntensity = 1;
  drawRibbonTrail(*this);
}

FireTrail::FireTrail(int cap, const float start[3]) : Trail(cap, start), spriteKind(fireTrailSpriteSlot()) {}

void FireTrail::AddPoint(const float p[3]) {
  copy3(lastPoint, p);
  head = head == 0 ? capacity - 1 : head - 1;
  copy3(points[head], p);
  // The drift is only for the picture: the cosmetic generator.
  drift[head] = -static_cast<float>(cosmeticRand() & 3);
  for (int i = 0; i < capacity; ++i) points[i][2] += drift[i];
  ++addCount;
}

void FireTrail::Draw() {
  gRenderState |= RS_TRANSLUCENT | RS_ADDITIVE;
  gAlphaIntensity = 0;
  int w = 256;
  float s = fire_trail_size;
  const int g = fire_trail_intensity;
  spriteTrailColours(true);
  beginEffectLook(EffectLook::FireTrail);
  // Weight and size go by the ring position: the entries not drawn yet (a fading or new trail) count.
  for (int i = 0; i < capacity; ++i) {
    if (i >= fadeAge) break;
    w = std::max(0, w - trail_fact_sub);
    s *= 0.75f;
  }
  ForEachDrawn([&](int i, const float* p) {
    // Each channel is held within 0..255: a fire_trail_intensity above 255 would otherwise spill into
    // the neighbouring channel (or wrap round to a dark shade) instead of showing white.
    auto channel = [&](int shift) {
      const int c = static_cast<int>((colour >> shift) & 255u);
      return static_cast<uint32_t>(std::clamp((c * w + g * (256 - w)) >> 8, 0, 255));
    };
    const uint32_t col = 0xFF000000u | channel(16) << 16 | channel(8) << 8 | channel(0);
    // The colour stays set after the trail, the last entry's.
    gConstantColor = col;
    // The midpoint towards the ring's previous entry, drawn or not: a fading trail still reaches half way
    // towards the points it no longer shows.
    if (const float* prev = PreviousEntry(i))
      drawEffectSprite(spriteKind, 0.5f * (p[0] + prev[0]), 0.5f * (p[1] + prev[1]), 0.5f * (p[2] + prev[2]), s,
                       2 * i, col);
    drawEffectSprite(spriteKind, p[0], p[1], p[2], s, 2 * i + 1, col);
    w = std::max(0, w - trail_fact_sub);
    s *= 0.75f;
  });
  endEffectLook(EffectLook::FireTrail);
  spriteTrailColours(false);
  gRenderState &= ~RS_ADDITIVE;
}

void FireTrail::DrawScaled(float size, float factor) {
  gRenderState |= RS_ADDITIVE;
  float s = size;
  // The size goes by the ring position, as in the fire trail's draw: the entries not drawn count.
  for (int i = 0; i < capacity && i < fadeAge; ++i) s *= factor;
  scaledTrailDepthWrites(false);
  ForEachDrawn([&](int i, const float* p) {
    if (const float* prev = PreviousEntry(i))
      drawEffectSprite(spriteKind, 0.5f * (p[0] + prev[0]), 0.5f * (p[1] + prev[1]), 0.5f * (p[2] + prev[2]), s,
                       2 * i, gConstantColor);
    drawEffectSprite(spriteKind, p[0], p[1], p[2], s, 2 * i + 1, gConstantColor);
    s *= factor;
  });
  scaledTrailDepthWrites(true);
  gRenderState &= ~RS_ADDITIVE;
}

void InfectorTrail::Draw() {
  gRenderState |= RS_TRANSLUCENT | RS_ADDITIVE;
  gAlphaIntensity = 0;
  gConstantColor = 0x80808080u;
  spriteTrailColours(true);
  beginEffectLook(EffectLook::KeyedGlow);
  ForEachDrawn([&](int i, const float* p) {
    drawEffectSprite(spriteKind, p[0], p[1], p[2], fire_trail3_size * std::pow(fire_trail3_decay, static_cast<float>(i)),
                     2 * i + 1, gConstantColor);
  });
  endEffectLook(EffectLook::KeyedGlow);
  spriteTrailColours(false);
  // The owner clears the translucency.
  gRenderState &= ~RS_ADDITIVE;
}

void FireTrail::DrawAlpha(int alpha) {
  if (exp_trail_every < 1) exp_trail_every = 1;
  int a = std::min(alpha, explosion_trail_intensity) * 2;
  if (a > 255) a = 255;
  if (a < 0) a = 0;
  const uint32_t col = static_cast<uint32_t>(a) << 24 | static_cast<uint32_t>(exp_trail_color[0]) << 16 |
                       static_cast<uint32_t>(exp_trail_color[1]) << 8 | exp_trail_color[2];
  // The trail's colour, which stays set after it.
  gConstantColor = col;
  // Faded out to alpha 0 the trail still shows in its colour where the blend reads no alpha.
  const bool zeroShows = fadedExplosionTrailShows();
  gRenderState |= RS_TRANSLUCENT | RS_ADDITIVE;
  gAlphaIntensity = 0;
  spriteTrailColours(true);
  beginEffectLook(EffectLook::ScreenGlow);
  ForEachDrawn([&](int i, const float* p) {
    if (i % exp_trail_every != 0) return;
    drawEffectSprite(spriteKind, p[0], p[1], p[2], fire_trail2_size * std::pow(fire_trail2_decay, static_cast<float>(i)),
                     i, col, zeroShows);
  });
  endEffectLook(EffectLook::ScreenGlow);
  spriteTrailColours(false);
  gRenderState &= ~(RS_TRANSLUCENT | RS_ADDITIVE);
}

void releaseTrail(Trail* trail) {
  if (!trail) return;
  if (gLogicRunning) addFreeObject(trail);
  else delete trail;
}
