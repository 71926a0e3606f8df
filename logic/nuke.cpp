// The nuke: expanding blast rings that hurt everything in range when built, and the boostered bomb rain.
#include "logic/nuke.h"


#include "battlefield/main_bases.h"
#include "core/adjust.h"
#include "core/sound/sound.h"
#include "core/tables.h"
#include "battlefield/weather.h"
#include "engine3d/animat.h"
#include "logic/area_common.h"
#include "logic/beam_graphics.h"
#include "logic/delayed_spawn.h"
#include "logic/effects.h"
#include "logic/logic_loop.h"
#include "logic/logic_rand.h"
#include "logic/trails.h"
#include "render/render.h"
#include "robots/robot.h"
#include "logic/effect_look.h"

// Tuning values and colours, each zero until the adjustable registered under its name sets it.
float nuke_rain_horizontal_speed = 0.0f, nuke_rain_vertical_speed_start = 0.0f, nuke_vertical_acceleration = 0.0f;
int32_t nuke_rain_delay = 0;
uint8_t nuke_rain_trail_color[3] = {0, 0, 0};
float nuke_rain_start_scale = 0.0f, nuke_rain_scale_mult = 0.0f;
int32_t nuke_rain_ball_alpha = 0;
uint8_t nuke_rain_ball_color[3] = {0, 0, 0};
float nuke_start_scale = 0.0f, nuke_end_scale = 0.0f, nuke_scale_add = 0.0f, nuke_level = 0.0f;
int32_t nuke_alpha = 0, nuke_intensity = 0, nuke_light_intensity = 0;
float nuke_light_scale = 0.0f;
uint8_t nuke_light_color[3] = {0, 0, 0};
int32_t nuke_damage = 0;
float nuke_kill_range = 0.0f;
int32_t nuke_range = 0, num_nuke_bombs = 0, nuke_display_delay = 0, nuke_base_damage = 0;
uint8_t nuke_color[3] = {0, 0, 0};
int32_t nuke_ring_no = 0;
float nuke_ring_scale = 0.0f;
int32_t nuke_ring_delay = 0;
static FloatAdjustable adj_nuke_rain_horizontal_speed("nuke_rain_horizontal_speed", &nuke_rain_horizontal_speed);
static FloatAdjustable adj_nuke_rain_vertical_speed_start("nuke_rain_vertical_speed_start",
                                                          &nuke_rain_vertical_speed_start);
static FloatAdjustable adj_nuke_vertical_acceleration("nuke_vertical_acceleration", &nuke_vertical_acceleration);
static IntAdjustable adj_nuke_rain_delay("nuke_rain_delay", &nuke_rain_delay);
static ColorAdjustable adj_nuke_rain_trail_color("nuke_rain_trail_color", nuke_rain_trail_color);
static FloatAdjustable adj_nuke_rain_start_scale("nuke_rain_start_scale", &nuke_rain_start_scale);
static FloatAdjustable adj_nuke_rain_scale_mult("nuke_rain_scale_mult", &nuke_rain_scale_mult);
static IntAdjustable adj_nuke_rain_ball_alpha("nuke_rain_ball_alpha", &nuke_rain_ball_alpha);
static ColorAdjustable adj_nuke_rain_ball_color("nuke_rain_ball_color", nuke_rain_ball_color);
static FloatAdjustable adj_nuke_start_scale("nuke_start_scale", &nuke_start_scale);
static FloatAdjustable adj_nuke_end_scale("nuke_end_scale", &nuke_end_scale);
static FloatAdjustable adj_nuke_scale_add("nuke_scale_add", &nuke_scale_add);
static FloatAdjustable adj_nuke_level("nuke_level", &nuke_level);
static IntAdjustable adj_nuke_alpha("nuke_alpha", &nuke_alpha);
static IntAdjustable adj_nuke_intensity("nuke_intensity", &nuke_intensity);
static IntAdjustable adj_nuke_light_intensity("nuke_light_intensity", &nuke_light_intensity);
static FloatAdjustable adj_nuke_light_scale("nuke_light_scale", &nuke_light_scale);
static ColorAdjustable adj_nuke_light_color("nuke_light_color", nuke_light_color);
static IntAdjustable adj_nuke_damage("nuke_damage", &nuke_damage);
static FloatAdjustable adj_nuke_kill_range("nuke_kill_range", &nuke_kill_range);
static IntAdjustable adj_nuke_range("nuke_range", &nuke_range);
static IntAdjustable adj_num_nuke_bombs("num_nuke_bombs", &num_nuke_bombs);
static IntAdjustable adj_nuke_display_delay("nuke_display_delay", &nuke_display_delay);
static IntAdjustable adj_nuke_base_damage("nuke_base_damage", &nuke_base_damage);
static ColorAdjustable adj_nuke_color("nuke_color", nuke_color);
static IntAdjustable adj_nuke_ring_no("nuke_ring_no", &nuke_ring_no);
static FloatAdjustable adj_nuke_ring_scale("nuke_ring_scale", &nuke_ring_scale);
static IntAdjustable adj_nuke_ring_delay("nuke_ring_delay", &nuke_ring_delay);


// Every ring is constructed here, so every ring deals its damage now, even when its drawing waits.
// Ring k grows at nuke_ring_scale^k and appears after k × nuke_ring_delay frames. For example, a
// scale of 1.5 and a delay of 10 give growths of 1, 1.5 and 2.25 at frames 0, 10 and 20.
void fireNuke(int owner, const float point[3], uint8_t boostered) {
  int delay = 0;
  double growth = 1.0;
  for (int k = 0; k < nuke_ring_no; ++k) {
    NukeBlast* ring = new NukeBlast(owner, point, boostered != 0, static_cast<float>(growth));
    if (delay == 0) addFreeObject(ring);
    else spawnDelayed(ring, delay);
    growth *= nuke_ring_scale;
    delay += nuke_ring_delay;
  }
}

NukeBlast::NukeBlast(int ownerIn, const float p[3], bool boostered, float growthIn)
    : scale(nuke_start_scale), alpha(nuke_alpha), growth(growthIn), owner(ownerIn) {
  for (int i = 0; i < num_nuke_bombs; ++i) {
    // The angle indexes the 256-entry cosine and sine tables. The distance and the display delay
    // come from further traced draws.
    const int a = LogicRand() % 256;
    const int d = LogicRandMod(nuke_range);
    const int t = LogicRandMod(nuke_display_delay);
    const float at[3] = {p[0] + static_cast<float>(d) * gCosTable[a], p[1] + static_cast<float>(d) * gSinTable[a],
                         p[2] - 100.0f};
    spawnBitmapEffect(at, 7, t);
  }
  // Each boostered ring throws four bombs a quarter turn apart: a b of 10 gives angles 10, 74, 138
  // and 202. With several rings, there are four bombs per ring.
  if (boostered) {
    const int b = LogicRand();
    for (int k = 0; k < 4; ++k) {
      NukeBomb* bomb = new NukeBomb(owner, p, (b + 64 * k) & 255);
      spawnDelayed(bomb, LogicRandMod(nuke_rain_delay));
    }
  }
  centre[0] = p[0];
  centre[1] = p[1];
  centre[2] = p[2] + nuke_level;
  // The light is taken once here and freed in the destructor.
  light = takeRingLight(centre, packRgb(nuke_light_color), scale * nuke_light_scale);
  const float range2 = static_cast<float>(nuke_range) * static_cast<float>(nuke_range);
  // Only the x and y distance is compared, and empty base slots are skipped.
  for (int i = 0; i < MAIN_BASE_COUNT; ++i) {
    const MainBase& b = gMainBases[i];
    if (b.state == BASE_NONE) continue;
    const float dx = b.position[0] - centre[0], dy = b.position[1] - centre[1];
    if (dx * dx + dy * dy < range2) mainBaseDamage(b.position, owner, nuke_base_damage);
  }
  for (Robot* r = gRobots; r; r = r->next) {
    if (r->owner == owner) continue;
    assertRobot(r, "nuke", __LINE__, "r");
    const float dx = r->pos[0] - centre[0], dy = r->pos[1] - centre[1];
    // The owner's robots are spared. Every other robot within the horizontal range takes 10000
    // damage.
    if (dx * dx + dy * dy < range2) r->ApplyDamage(nullptr, 10000);
  }
}

NukeBlast::~NukeBlast() { freeRingLight(light); }

void NukeBlast::UpdatePos() {
  // The sound plays on the first update, so a delayed ring sounds when it appears, not when it is
  // built.
  if (frameCount == 0) effectSoundAt(SND_NUKE, centre);
  ++frameCount;
  // The scale grows linearly. For example, a start of 1, an add of 0.5 and a growth of 2 give 2,
  // 3, 4 and so on, until nuke_end_scale ends the ring.
  scale += growth * nuke_scale_add;
  if (scale >= nuke_end_scale) deleteCountdown = 1;
  alpha = fadedAlpha(nuke_alpha, scale, nuke_start_scale, nuke_end_scale);
  setRingLight(light, packRgb(nuke_light_color), alpha, scale * nuke_light_scale);
}

void NukeBlast::Draw() {
  // The alpha byte of the constant colour.
  const uint32_t a = static_cast<uint32_t>(alpha) & 255u;
  Animat* ring = nukeCloudModel();
  if (!ring) return;
  gRenderState = (gRenderState & ~0x3FF00u) | RS_TRANSLUCENT | RS_ADDITIVE;
  gAlphaIntensity = 0;
  gConstantColor = (a << 24) | packRgb(nuke_color);
  withEffectLook(EffectLook::Glow, [&] {
    ring->DrawScaledEffect(centre[0], centre[1], centre[2], 0, 0, 0, nullptr, scale, scale, scale, -1);
  });
  // The ring's colour stays set after it; only the blend bits are cleared.
  gRenderState &= ~0x3FF00u;
}

// Angles are taken modulo 256, matching the table size.
NukeBomb::NukeBomb(int ownerIn, const float p[3], int a) : angle(a), owner(ownerIn) {
  pos[0] = p[0];
  pos[1] = p[1];
  pos[2] = p[2];
  pos[3] = 0.0f;
  trail = new FireTrail(8, p);
  vel[0] = gCosTable[a & 255] * nuke_rain_horizontal_speed;
  vel[1] = gSinTable[a & 255] * nuke_rain_horizontal_speed;
  vel[2] = nuke_rain_vertical_speed_start;
}

NukeBomb::~NukeBomb() {
  releaseTrail(trail);
}

void NukeBomb::UpdatePos() {
  ++frameCount;
  for (int i = 0; i < 3; ++i) pos[i] += vel[i];
  // On two frames out of three, the trail's newest point follows the bomb. Every third frame, a
  // new point is added.
  if (frameCount % 3 != 0) {
    for (int i = 0; i < 3; ++i) trail->points[trail->head][i] = pos[i];
  } else {
    trail->AddPoint(pos);
  }
  vel[2] += nuke_vertical_acceleration;
  // A landed bomb fires an unboostered nuke, so bombs never produce further bombs.
  if (pos[2] >= 0.0f) {
    deleteCountdown = 1;
    fireNuke(owner, pos, 0);
  }
}

void NukeBomb::Draw() {
  // Only a bomb in flight: one that has landed (marked for removal) draws nothing, trail and ball alike.
  if (deleteCountdown >= 0) return;
  gRenderState = (gRenderState & ~0x3FF00u) | RS_TRANSLUCENT | RS_ADDITIVE;
  gAlphaIntensity = 0;
  gConstantColor = 0xFF000000u | packRgb(nuke_rain_trail_color);
  // The glow look is held across both the trail and the ball, and is ended once after them.
  beginEffectLook(EffectLook::Glow);
  trail->DrawScaled(nuke_rain_start_scale, nuke_rain_scale_mult);
  const uint32_t ballAlpha = static_cast<uint32_t>(nuke_rain_ball_alpha) & 255u;
  gConstantColor = (ballAlpha << 24) | packRgb(nuke_rain_ball_color);
  if (Animat* ball = areaModel(AREA_MODEL_QLKA)) drawNukeBallModel(ball, pos, (angle + 64) & 255);
  endEffectLook(EffectLook::Glow);
  endLitEffect();
  // The ball's colour stays set after the bomb; only the blend bits are cleared.
  gRenderState &= ~0x3FF00u;
}
