// The eraser: three comets to one point, one arcing over the straight line and two weaving beside it,
// speeding up as they go, each with a smoke ribbon; they fly through obstacles and hills.
#include <algorithm>
#include <cmath>

#include "engine3d/animat.h"
#include "logic/area_common.h"
#include "logic/effect_models.h"
#include "logic/weapons2.h"
#include "logic/trails.h"
#include "core/adjust.h"
#include "core/cosmetic_rand.h"
#include "core/log.h"
#include "core/sound/sound.h"
#include "core/sound/sound_internal.h"
#include "core/startup.h"
#include "core/tables.h"
#include "engine3d/dynamic_lights.h"
#include "logic/base_services.h"
#include "logic/beam_graphics.h"
#include "logic/effect_draw.h"
#include "render/render.h"
#include "robots/robot.h"
#include "logic/effect_look.h"

RocketParams eraser;
int32_t eraser_start_speed = 0, eraser_speed_increase = 0, eraser_trail_len = 0;
float eraser_small_threshold = 0, eraser_small_scale = 0, eraser_amplitude = 0, eraser_amplitude2 = 0,
      eraser_vert_amplitude = 0;
uint8_t eraser_light_color[3] = {0, 0, 0}, eraser_trail_color[3] = {0, 0, 0}, eraser_glow_color[3] = {0, 0, 0},
        eraser_flash_color[3] = {0, 0, 0};
float eraser_trail_width = 0, eraser_trail_alpha_falloff = 0, eraser_trail_spread = 0, eraser_trail_displacement = 0,
      eraser_trail_level = 0;
float eraser_glow_spread = 0, eraser_glow_displacement = 0, eraser_glow_level = 0, eraser_glow_size = 0;
int32_t eraser_glow_alpha = 0, eraser_intensity = 0, eraser_alpha = 0, era = 0;
float eraser_flash_size = 0, eraser_spacing = 0, eraser_hit_distance = 0, eraser_deceleration = 0,
      eraser_min_speed = 0, eraser_flash_spread = 0, eraser_flash_displacement = 0;
static RocketParamsAdjustable adj_eraser("eraser", &eraser);
static IntAdjustable adj_eraser_start_speed("eraser_start_speed", &eraser_start_speed);
static IntAdjustable adj_eraser_speed_increase("eraser_speed_increase", &eraser_speed_increase);
static FloatAdjustable adj_eraser_small_threshold("eraser_small_threshold", &eraser_small_threshold);
static FloatAdjustable adj_eraser_small_scale("eraser_small_scale", &eraser_small_scale);
static FloatAdjustable adj_eraser_amplitude("eraser_amplitude", &eraser_amplitude);
static FloatAdjustable adj_eraser_amplitude2("eraser_amplitude2", &eraser_amplitude2);
static FloatAdjustable adj_eraser_vert_amplitude("eraser_vert_amplitude", &eraser_vert_amplitude);
static ColorAdjustable adj_eraser_light_color("eraser_light_color", eraser_light_color);
static IntAdjustable adj_eraser_trail_len("eraser_trail_len", &eraser_trail_len);
static FloatAdjustable adj_eraser_trail_width("eraser_trail_width", &eraser_trail_width);
static FloatAdjustable adj_eraser_trail_alpha_falloff("eraser_trail_alpha_falloff", &eraser_trail_alpha_falloff);
static ColorAdjustable adj_eraser_trail_color("eraser_trail_color", eraser_trail_color);
static FloatAdjustable adj_eraser_trail_spread("eraser_trail_spread", &eraser_trail_spread);
static FloatAdjustable adj_eraser_trail_displacement("eraser_trail_displacement", &eraser_trail_displacement);
static FloatAdjustable adj_eraser_trail_level("eraser_trail_level", &eraser_trail_level);
static FloatAdjustable adj_eraser_glow_spread("eraser_glow_spread", &eraser_glow_spread);
static FloatAdjustable adj_eraser_glow_displacement("eraser_glow_displacement", &eraser_glow_displacement);
static FloatAdjustable adj_eraser_glow_level("eraser_glow_level", &eraser_glow_level);
static FloatAdjustable adj_eraser_glow_size("eraser_glow_size", &eraser_glow_size);
static ColorAdjustable adj_eraser_glow_color("eraser_glow_color", eraser_glow_color);
static IntAdjustable adj_eraser_glow_alpha("eraser_glow_alpha", &eraser_glow_alpha);
static IntAdjustable adj_eraser_intensity("eraser_intensity", &eraser_intensity);
static IntAdjustable adj_eraser_alpha("eraser_alpha", &eraser_alpha);
static ColorAdjustable adj_eraser_flash_color("eraser_flash_color", eraser_flash_color);
static FloatAdjustable adj_eraser_flash_size("eraser_flash_size", &eraser_flash_size);
static FloatAdjustable adj_eraser_spacing("eraser_spacing", &eraser_spacing);
static IntAdjustable adj_era("era", &era);
static FloatAdjustable adj_eraser_hit_distance("eraser_hit_distance", &eraser_hit_distance);
static FloatAdjustable adj_eraser_deceleration("eraser_deceleration", &eraser_deceleration);
static FloatAdjustable adj_eraser_min_speed("eraser_min_speed", &eraser_min_speed);
static FloatAdjustable adj_eraser_flash_spread("eraser_flash_spread", &eraser_flash_spread);
static FloatAdjustable adj_eraser_flash_displacement("eraser_flash_displacement", &eraser_flash_displacement);

namespace {
uint32_t pack(const uint8_t c[3]) { return static_cast<uint32_t>(c[0]) << 16 | static_cast<uint32_t>(c[1]) << 8 | c[2]; }
}  // namespace

// Each comet flies straight toward the target's ground point. Its path length is only the
// horizontal distance, so the height runs between start and target as a fraction of that distance.
// A path shorter than eraser_small_threshold takes 8 steps an update instead of 4, and FlyStep
// moves it at half speed, so short shots are finer, not faster.
Eraser::Eraser(Robot* owner, int player, const float start[3], int h, const float target[3], int k)
    : Rocket(owner, player, start, h, target), kind(k) {
  params = &eraser;
  heading = direction256(start[0], start[1], target[0], target[1]);
  aim[0] = target[0];
  aim[1] = target[1];
  for (int i = 0; i < 3; ++i) origin[i] = start[i];
  aimZ = target[2];
  const float dx = target[0] - start[0], dy = target[1] - start[1];
  pathLength = std::sqrt(dx * dx + dy * dy);
  ignoreTerrain = 1;
  hSpeed = static_cast<float>(eraser_start_speed);
  stepsPerUpdate = pathLength >= eraser_small_threshold ? 4 : 8;
}

// Called by class name, so the eraser's own cleanup runs and its ribbon is let go before the
// rocket's.
Eraser::~Eraser() { Eraser::StopEffects(); }

void Eraser::InitFlight() {
  Rocket::InitFlight();
  // The own flight step runs on the eraser's start speed, not the parameter set's.
  hSpeed = static_cast<float>(eraser_start_speed);
}

// Progress runs along the horizontal path: u = progress / D. Example: D = 400 and progress 200
// give u = 0.5 and q = round(64) = 64, half of the 128 steps q covers from start to end. So the
// table's sine weave starts and ends at 0, and the comets meet on the straight line at both ends.
void Eraser::FlyStep() {
  const float D = pathLength;
  const bool small = D < eraser_small_threshold;
  progress += small ? hSpeed * 0.5f : hSpeed;
  // A shot that cannot move (no speed and no growth) would hang for ever: it bursts where it stands.
  const bool stuck = hSpeed <= 0.0f && eraser_speed_increase <= 0;
  // Bursts once past the end, on an empty or NaN path (!(D > 0)), or when stuck. pos[2] is stored
  // negated, so it is flipped back to height before HitTheGround.
  if (progress > D || !(D > 0.0f) || stuck) {
    progress = D;
    pos[2] = -pos[2];
    HitTheGround(pos);
    deleteCountdown = 1;
    return;
  }
  const float u = progress / D;
  const float sc = small ? eraser_small_scale : 1.0f;
  const float a1 = eraser_amplitude * sc, a2 = eraser_amplitude2 * sc;
  const int q = static_cast<int>(std::nearbyint(128.0f * u)) & 255;
  float sideOffset = 0.0f, vertical = 1.0f;
  if (kind != 0) {
    // The side amplitude slides from a1 at the start to a2 at the end. Kind 2 takes the same curve
    // mirrored, and kinds 1 and 2 take -0.5 of the vertical weave where kind 0 takes all of it.
    sideOffset = ((a2 - a1) * u + a1) * gSinTable[q];
    if (kind == 2) sideOffset = -sideOffset;
    vertical = -0.5f;
  }
  const float V = vertical * eraser_vert_amplitude * sc;
  // heading - 64 is a quarter turn of the 256-step tables, the side the weave is laid along.
  const int hs = (heading - 64) & 255;
  pos[0] = origin[0] + (aim[0] - origin[0]) * u + sideOffset * gCosTable[hs];
  pos[1] = origin[1] + (aim[1] - origin[1]) * u + sideOffset * gSinTable[hs];
  pos[2] = -(origin[2] + (aimZ - origin[2]) * u) + V * gSinTable[q];
  // The speed grows every step, including on the step that finds it stuck at 0 or below.
  hSpeed += static_cast<float>(eraser_speed_increase);
}

void Eraser::StartLight() {
  Rocket::StartLight();
  if (lightSlot >= 0) {
    DynamicLight& l = gDynamicLights[lightSlot];
    l.r = eraser_light_color[0];
    l.g = eraser_light_color[1];
    l.b = eraser_light_color[2];
  }
  // Held at 2 or more, since the ribbon needs at least two points. The ribbon itself is made at
  // the first MoveEffects.
  if (eraser_trail_len < 2) eraser_trail_len = 2;
  ribbon = nullptr;
  static const int kGlows[3] = {17, 14, 15};
  // The glow's kind is drawn from the cosmetic generator, so the choice touches nothing in the
  // game.
  glowKind = kGlows[cosmeticRand() % 3];
}

void Eraser::StartSound() {
  // Only kind 0 plays the flight sound, so a salvo of three makes one sound. Kinds 1 and 2 also
  // skip moving it in MoveSound.
  if (kind != 0) return;
  const float p[3] = {pos[0], pos[1], -pos[2]};
  soundHandle = playSampleAt(10, 0, p, 0, sound_attenuation, sound_start_volume, sound_stop_volume, 0.0f);
}

void Eraser::MoveSound(const float p[3]) {
  if (kind == 0) moveChannel(soundHandle, p);
}

void Eraser::MoveEffects(const float p[3]) {
  Rocket::MoveEffects(p);
  const int h = heading & 255, hs = (heading + 64) & 255;
  // The ribbon point stands beside the path (heading + 64, a quarter turn the other way from
  // FlyStep's side) by eraser_trail_spread, along the heading by eraser_trail_displacement, and
  // eraser_trail_level higher.
  const float rp[3] = {p[0] + eraser_trail_spread * gCosTable[hs] + eraser_trail_displacement * gCosTable[h],
                       p[1] + eraser_trail_spread * gSinTable[hs] + eraser_trail_displacement * gSinTable[h],
                       p[2] + eraser_trail_level};
  if (!ribbon) {
    ribbon = new SmokeTrail(eraser_trail_len, rp, eraser_trail_width, bluetrTextureNo, eraser_trail_alpha_falloff);
    ribbon->colour = pack(eraser_trail_color);
  }
  ribbon->AddPoint(rp);
}

void Eraser::StopEffects() {
  releaseTrail(ribbon);
  // Cleared so a later call, such as the destructor's, does not hand the same trail over again.
  ribbon = nullptr;
  Rocket::StopEffects();
}

void Eraser::Draw() {
  const int h = heading & 255, hs = (heading + 64) & 255;
  const float x = pos[0], y = pos[1], z = -pos[2];
  Animat* comet = effectModel(EffectModel::Comet);
  // With a comet model, a failed placement skips the whole shot (glow, body and ribbon). Without
  // the model, the shot draws its glow, sprite and ribbon unplaced.
  if (comet && !comet->SetPlacement(x, y, z, hs, 0, 0)) return;
  gRenderState |= RS_TRANSLUCENT | RS_ADDITIVE;
  drawEffectSprite(glowKind, x + eraser_glow_spread * gCosTable[hs] - eraser_glow_displacement * gCosTable[h],
                   y + eraser_glow_spread * gSinTable[hs] - eraser_glow_displacement * gSinTable[h],
                   z + eraser_glow_level, eraser_glow_size, gFrameCounter,
                   static_cast<uint32_t>(eraser_glow_alpha & 255) << 24 | pack(eraser_glow_color));
  gRenderState &= ~(RS_TRANSLUCENT | RS_ADDITIVE);
  // The comet body, lit in the grey of its intensity, while the shot is alive: a model like any other
  // (no effect look), blended by its alpha when that is below full.
  // The grey held within 0..255: a larger one would spill into the neighbouring channels and the alpha.
  // The colour is the constant from here on, also for an ending shot that draws no body.
  const uint32_t g = static_cast<uint32_t>(std::clamp(eraser_intensity, 0, 255));
  // Example: eraser_intensity 300 is held at 255, giving grey 0xFFFFFF, and eraser_alpha 128 then
  // gives 0x80FFFFFF.
  const uint32_t bodyColour = static_cast<uint32_t>(eraser_alpha & 255) << 24 | g * 0x010101u;
  gConstantColor = bodyColour;
  // A negative countdown means the shot is still flying; once FlyStep sets it to 1, only the
  // ribbon remains.
  if (deleteCountdown < 0) {
    if (comet) {
      drawEraserCometModel(comet, x, y, z, hs, bodyColour);
    } else {
      drawEffectSprite(-1, x, y, z, 15.0f, 0, bodyColour);
    }
  }
  beginEraserTrail();
  if (ribbon) {
    gRenderState |= RS_TRANSLUCENT | RS_ADDITIVE;
    // The ribbon adds light: the additive bits go into the state word for the engine's builds, and
    // the Glow look sets the board for the Glide-style build.
    withEffectLook(EffectLook::Glow, [&] { ribbon->Draw(); });
    gRenderState &= ~(RS_TRANSLUCENT | RS_ADDITIVE);
  }
  endEraserDraw();
}

// A lit model in its grey, blended by its alpha only below full.
void eraserCometLight(uint32_t colour, uint8_t light[18]) {
  // Each of the 18 light bytes takes the colour's low byte, its blue. That equals the grey because
  // Draw builds the colour with all three channels the same: 0x80C8C8C8 gives 200.
  for (int i = 0; i < 18; ++i) light[i] = static_cast<uint8_t>(colour & 255);
}

void drawEraserCometEngine(Animat* comet, float x, float y, float z, int angle, uint32_t colour) {
  uint8_t light[18];
  eraserCometLight(colour, light);
  const uint32_t savedState = gRenderState, savedColour = gConstantColor;
  // Bits 0x3FF00 of the state word are cleared. Translucency is set only when the alpha byte is
  // below 255, so a full-alpha comet draws opaque. The saved state and constant are restored
  // after, so the caller's are untouched.
  gRenderState = (gRenderState & ~0x3FF00u) | ((colour >> 24) < 255 ? RS_TRANSLUCENT : 0u);
  gConstantColor = colour;
  comet->Draw(x, y, z, angle, 0, 0, light, -1);
  gRenderState = savedState;
  gConstantColor = savedColour;
}

// The flash colour lights a spot on the ground under the shot.
void Eraser::AddLights(int*) { drawLightSpot(pos[0], pos[1], packRgb(eraser_flash_color)); }

void fireEraser(Robot* owner, int player, const float start[3], int heading, const float target[3], bool boostered) {
  static const int kKinds[3] = {1, 2, 0};
  // Three comets share the owner, heading, target and booster. Kind 0, the one with the sound, is
  // launched last.
  for (int k : kKinds) Rocket::Launch(new Eraser(owner, player, start, heading, target, k), boostered);
}
