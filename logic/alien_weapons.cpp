// The alien walker's shots: the weaving alien rocket pair with its small rockets, and the fan of red bolts.
#include "logic/alien_weapons.h"

#include <algorithm>
#include <cmath>

#include "core/adjust.h"
#include "core/cosmetic_rand.h"
#include "core/log.h"
#include "core/startup.h"
#include "core/tables.h"
#include "engine3d/animat.h"
#include "engine3d/dynamic_lights.h"
#include "logic/area_common.h"
#include "logic/base_services.h"
#include "logic/effect_draw.h"
#include "logic/effect_models.h"
#include "logic/trails.h"
#include "render/render.h"
#include "robots/grid_services.h"
#include "robots/robot.h"
#include "robots/robot_head.h"
#include "logic/effect_look.h"

// The guided rockets' glow values, which the alien rockets borrow for their flare.
extern uint8_t trailed_rocket_glow_color[3];
extern int32_t trailed_rocket_glow_alpha;

uint8_t alien_trail_color[3] = {0, 0, 0};
float alien_rocket_scale = 0.0f, alien_rocket_speed = 0.0f, alien_rocket_glow_displacement = 0.0f,
      alien_rocket_glow_level = 0.0f, alien_rocket_glow_size = 0.0f, alien_trail_start_scale = 0.0f,
      alien_trail_scale_mult = 0.0f, alien_rocket_amplitude = 0.0f, small_alien_rocket_range = 0.0f;
int32_t alien_disp_scale = 0, alien_trail_update_every = 0, alien_max_timeot = 0, alien_min_timeout = 0,
        alien_rocket_shoot_every = 0, alien_rocket_shoot_spread = 0;
float alien_laser_disp = 0.0f, alien_laser_level = 0.0f, alien_laser_range = 0.0f, alien_laser_level_adjust = 0.0f;
int32_t alien_laser_spread = 0, alien_laser_angle_add = 0, alien_laser_delay = 0, alien_laser_alpha = 0;
uint8_t alien_laser_flash_color[3] = {0, 0, 0};

static ColorAdjustable adj_alien_trail_color("alien_trail_color", alien_trail_color);
static FloatAdjustable adj_alien_rocket_scale("alien_rocket_scale", &alien_rocket_scale);
static FloatAdjustable adj_alien_rocket_speed("alien_rocket_speed", &alien_rocket_speed);
static FloatAdjustable adj_alien_rocket_glow_displacement("alien_rocket_glow_displacement",
                                                          &alien_rocket_glow_displacement);
static FloatAdjustable adj_alien_rocket_glow_level("alien_rocket_glow_level", &alien_rocket_glow_level);
static FloatAdjustable adj_alien_rocket_glow_size("alien_rocket_glow_size", &alien_rocket_glow_size);
static FloatAdjustable adj_alien_trail_start_scale("alien_trail_start_scale", &alien_trail_start_scale);
static FloatAdjustable adj_alien_trail_scale_mult("alien_trail_scale_mult", &alien_trail_scale_mult);
static FloatAdjustable adj_alien_rocket_amplitude("alien_rocket_amplitude", &alien_rocket_amplitude);
static IntAdjustable adj_alien_disp_scale("alien_disp_scale", &alien_disp_scale);
static IntAdjustable adj_alien_trail_update_every("alien_trail_update_every", &alien_trail_update_every);
static IntAdjustable adj_alien_max_timeot("alien_max_timeot", &alien_max_timeot);
static IntAdjustable adj_alien_min_timeout("alien_min_timeout", &alien_min_timeout);
static IntAdjustable adj_alien_rocket_shoot_every("alien_rocket_shoot_every", &alien_rocket_shoot_every);
static IntAdjustable adj_alien_rocket_shoot_spread("alien_rocket_shoot_spread", &alien_rocket_shoot_spread);
static FloatAdjustable adj_small_alien_rocket_range("small_alien_rocket_range", &small_alien_rocket_range);
static FloatAdjustable adj_alien_laser_disp("alien_laser_disp", &alien_laser_disp);
static FloatAdjustable adj_alien_laser_level("alien_laser_level", &alien_laser_level);
static FloatAdjustable adj_alien_laser_range("alien_laser_range", &alien_laser_range);
static FloatAdjustable adj_alien_laser_level_adjust("alien_laser_level_adjust", &alien_laser_level_adjust);
static IntAdjustable adj_alien_laser_spread("alien_laser_spread", &alien_laser_spread);
static IntAdjustable adj_alien_laser_angle_add("alien_laser_angle_add", &alien_laser_angle_add);
static IntAdjustable adj_alien_laser_delay("alien_laser_delay", &alien_laser_delay);
static IntAdjustable adj_alien_laser_alpha("alien_laser_alpha", &alien_laser_alpha);
static ColorAdjustable adj_alien_laser_flash_color("alien_laser_flash_color", alien_laser_flash_color);

namespace {
// The alpha byte of a colour word is the value's low byte, as the guided rocket takes the same glow setting.
uint32_t withAlpha(uint32_t rgb, int alpha) { return withAlphaByte(rgb, alpha); }
}  // namespace

// --- The alien rocket ---

AlienRocket::AlienRocket(Robot* owner, int player, const float start[3], int heading, const float target[3], int b)
    : GuidedRocket(owner, player, start, heading, target, b) {}

void AlienRocket::InitFlight() {
  // Level flight: the rocket keeps its height and ends at 1.1 times its start-target distance.
  hSpeed = alien_rocket_speed;
}

void AlienRocket::FlyStep() {
  const float x0 = pos[0], y0 = pos[1];
  Rocket::FlyStep();
  if (alien_min_timeout < age && age < alien_max_timeot) {
    Weave(alien_rocket_amplitude, (age - alien_min_timeout) * alien_disp_scale);
    // The model faces where the rocket really went, weave included.
    const double back = std::atan2(static_cast<double>(y0 - pos[1]), static_cast<double>(x0 - pos[0]));
    spin = static_cast<int>(std::nearbyint(back * 128.0 / M_PI + 128.0)) - heading;
  } else {
    spin = 0;
  }
  // On every step whose count the setting divides (-1: every step, -3: every third); 0 would divide by
  // zero and shoots nothing.
  const int every = alien_rocket_shoot_every;
  if (every != 0 && shotCounter % every == 0) ShootSmallRocket();
}

void AlienRocket::ShootSmallRocket() {
  const int spread = alien_rocket_shoot_spread;
  // A spread of -1 means none (the remainder is 0); 0 would divide by zero and means none too. The draw
  // is made all the same.
  const int r = logicRandMod(spread, __FILE__, __LINE__);
  const int off = spread != 0 ? r - spread / 2 : 0;
  const int h = (heading + off) & 255;
  const float here[3] = {pos[0], pos[1], -pos[2]};
  const float aim[3] = {pos[0] + small_alien_rocket_range * gCosTable[h],
                        pos[1] + small_alien_rocket_range * gSinTable[h], -pos[2]};
  Rocket::Launch(new AlienGuidedRocket(here, h, aim), false);
}

void AlienRocket::MoveEffects(const float p[3]) {
  Rocket::MoveEffects(p);
  ++shotCounter;
  // A point on every call whose count the setting divides (-1: every call); 0, which would divide by
  // zero, adds one on every call.
  const int every = alien_trail_update_every;
  if (!trail || (every != 0 && shotCounter % every != 0)) return;
  const float up[3] = {p[0], p[1], p[2] - 50.0f};
  trail->AddPoint(up);
}

void AlienRocket::StartLight() {
  Rocket::StartLight();
  if (lightSlot >= 0) {
    DynamicLight& l = gDynamicLights[lightSlot];
    l.r = alien_trail_color[0];
    l.g = alien_trail_color[1];
    l.b = alien_trail_color[2];
  }
  glowColour = packRgb(alien_trail_color);
  const float start[3] = {pos[0], pos[1], -25.0f - pos[2]};
  trail = new FireTrail(10, start);
  trailColour = glowColour;
  trail->colour = trailColour;
  glowKind = 16;
}

void AlienRocket::Draw() {
  const int h = (heading + spin) & 255;
  const float s = alien_rocket_scale;
  Animat* model = effectModel(EffectModel::Rocket);
  if (model && !model->SetPlacementScaled(pos[0], pos[1], -pos[2] - 25.0f, (heading + 128) & 255, 0, 0, s, s, s)) return;
  // The trail's state goes out with or without a trail, so every placed rocket leaves the device alike.
  gRenderState |= RS_TRANSLUCENT | RS_ADDITIVE;
  gConstantColor = withAlpha(glowColour, 0x80);
  withEffectLook(EffectLook::Glow, [&] {
    if (trail) trail->DrawScaled(alien_trail_start_scale, alien_trail_scale_mult);
  });
  gRenderState &= ~(RS_TRANSLUCENT | RS_ADDITIVE);
  // The rocket model in its own colour (a bright sprite without it), then its flare.
  RocketBody body;
  body.x = pos[0];
  body.y = pos[1];
  body.z = -pos[2] - 25.0f;
  body.angle = (h + 128) & 255;
  body.colour = glowColour;
  body.scaled = true;
  body.scale = s;
  body.afterTrail = trail != nullptr;
  if (model) drawRocketBodyModel(model, body);
  else drawEffectSprite(-1, body.x, body.y, body.z, 10.0f * s, 0, withAlpha(body.colour, 255));
  gRenderState |= RS_TRANSLUCENT | RS_ADDITIVE;
  drawEffectSprite(glowKind, pos[0] + alien_rocket_glow_displacement * gCosTable[h],
                   pos[1] + alien_rocket_glow_displacement * gSinTable[h], -pos[2] + alien_rocket_glow_level,
                   alien_rocket_glow_size, gFrameCounter,
                   withAlpha(packRgb(trailed_rocket_glow_color), trailed_rocket_glow_alpha));
  gRenderState &= ~(RS_TRANSLUCENT | RS_ADDITIVE);
  endRocketGlow(false);
}

AlienGuidedRocket::AlienGuidedRocket(const float start[3], int heading, const float target[3])
    : GuidedRocket(nullptr, ALIEN_ROCKET_PLAYER, start, heading, target, 0) {
  side = 0.0f;
  params = &alien_guided_rocket;
}

void fireAlienRockets(Robot* robot, int player, const float startA[3], const float startB[3], int heading,
                      const float target[3], uint8_t boostered) {
  const int boost = boostered ? 10 : 0;
  AlienRocket* a = new AlienRocket(robot, player, startA, heading, target, boost);
  a->side = 1.0f;
  Rocket::Launch(a, boostered != 0);
  AlienRocket* b = new AlienRocket(robot, player, startB, heading, target, boost);
  b->side = -1.0f;
  Rocket::Launch(b, boostered != 0);
}

// --- The alien bolt ---

void AlienLaser::StartLight() {
  Rocket::StartLight();
  if (lightSlot >= 0) {
    DynamicLight& l = gDynamicLights[lightSlot];
    l.r = 255.0f;
    l.g = 32.0f;
    l.b = 32.0f;
  }
  glowColour = 0xFF2020;
}

void AlienLaser::StartSound() {
  // A whole fan hissing at once is too loud: only about one bolt in four is heard.
  if ((cosmeticRand() & 3) != 0) return;
  Laser::StartSound();
}

void AlienLaser::Draw() {
  if (hide_laser) return;
  // The grey held within 0..255: past a byte it would carry into the neighbouring channels.
  const int grey = std::clamp(Brightness() * alien_laser_alpha / 256, 0, 255);
  Animat* shot = effectModel(EffectModel::Shot);
  if (!shot) {
    // Without the shot model in the data the bolt still shows, as a glow.
    drawEffectSprite(-1, pos[0], pos[1], -pos[2], 15.0f, 0, withAlpha(glowColour, grey));
    return;
  }
  const uint32_t g = static_cast<uint32_t>(grey);
  const uint32_t savedState = gRenderState;
  gRenderState = (gRenderState & ~0x3FF00u) | RS_TRANSLUCENT | RS_ADDITIVE;
  gConstantColor = 0xFF000000u | g * 0x010101u;
  // The bolt keeps its height up-positive, as the rockets do; the world's z grows downwards. The model is
  // drawn lit, as a robot is, and added over the frame in the bolt's grey.
  withEffectLook(EffectLook::LitGlow,
                 [&] { shot->Draw(pos[0], pos[1], -pos[2], (heading + 128) & 255, 0, 0, nullptr, -1); });
  // The bolt's grey stays set after it and the state word is put back as the caller had it; the hardware
  // builds end it opaque and white.
  if (weaponDrawsEndTheirBlend()) {
    gRenderState = savedState & ~0x3FF00u;
    gConstantColor = 0xFFFFFFFFu;
  } else {
    gRenderState = savedState;
  }
}

void AlienLaser::AddLights(int*) { drawLightSpot(pos[0], pos[1], packRgb(alien_laser_flash_color)); }

void fireAlienLaser(Robot* robot, const float target[3], uint8_t boostered) {
  (void)target;  // the fan follows the turret, not the aim point
  if (!robot || alien_laser_spread < 0) return;
  const int turn = robot->head ? robot->head->head_turn : 0;
  int delay = 0;
  auto bolt = [&](int i) {
    const int a = (robot->heading + i + turn) & 255;
    const float c = gCosTable[a], s = gSinTable[a];
    const float start[3] = {robot->pos[0] + alien_laser_disp * c, robot->pos[1] + alien_laser_disp * s,
                            robot->head_height + alien_laser_level};
    float aim[3] = {start[0] + alien_laser_range * c, start[1] + alien_laser_range * s, 0.0f};
    aim[2] = GetGroundHeight(aim[0], aim[1]) + alien_laser_level_adjust;
    debugLog("%s = %f\n", "pos.z", static_cast<double>(start[2]));
    debugLog("%s = %f\n", "trg.z", static_cast<double>(aim[2]));
    addFreeObject(new LaserLaunch(new AlienLaser(robot, robot->owner, start, a, aim), delay, boostered != 0));
    delay += alien_laser_delay;
  };
  // A step below 1 would never leave the loop: the fan is then the one bolt along the turret.
  if (alien_laser_angle_add < 1) {
    bolt(0);
    return;
  }
  for (int i = -alien_laser_spread; i <= alien_laser_spread; i += alien_laser_angle_add) bolt(i);
}
