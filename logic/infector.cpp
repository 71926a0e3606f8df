// Infector shots: slow glowing shots whose bodies circle the line of flight; the first enemy robot they
// come near is infected, and enemy bases they pass take damage every frame.
#include <cmath>

#include "engine3d/animat.h"
#include "logic/effect_models.h"
#include "logic/weapons2.h"
#include "logic/trails.h"
#include "battlefield/main_bases.h"
#include "core/adjust.h"
#include "core/sound/sound.h"
#include "core/sound/sound_internal.h"
#include "core/startup.h"
#include "core/tables.h"
#include "engine3d/dynamic_lights.h"
#include "logic/base_services.h"
#include "logic/effect_draw.h"
#include "logic/effects.h"
#include "logic/logic_rand.h"
#include "render/render.h"
#include "robots/legs.h"
#include "robots/robot.h"
#include "ui/bounds.h"
#include "logic/effect_look.h"

RocketParams infector_params;
float infector_glow_level = 0, infector_glow_size = 0, infector_glow_displacement = 0, infector_spot_displacement = 0;
int32_t infector_glow_alpha = 0, infector_main_base_damage = 0, infector_timeout = 0, infector_radius = 0;
uint8_t infector_glow_color[3] = {0, 0, 0}, infector_color[3] = {0, 0, 0};
static RocketParamsAdjustable adj_infector_params("infector_params", &infector_params);
static FloatAdjustable adj_infector_glow_level("infector_glow_level", &infector_glow_level);
static FloatAdjustable adj_infector_glow_size("infector_glow_size", &infector_glow_size);
static FloatAdjustable adj_infector_glow_displacement("infector_glow_displacement", &infector_glow_displacement);
static IntAdjustable adj_infector_glow_alpha("infector_glow_alpha", &infector_glow_alpha);
static ColorAdjustable adj_infector_glow_color("infector_glow_color", infector_glow_color);
static ColorAdjustable adj_infector_color("infector_color", infector_color);
static IntAdjustable adj_infector_main_base_damage("infector_main_base_damage", &infector_main_base_damage);
static IntAdjustable adj_infector_timeout("infector_timeout", &infector_timeout);
static IntAdjustable adj_infector_radius("infector_radius", &infector_radius);
static FloatAdjustable adj_infector_spot_displacement("infector_spot_displacement", &infector_spot_displacement);

namespace {
uint32_t pack(const uint8_t c[3]) { return static_cast<uint32_t>(c[0]) << 16 | static_cast<uint32_t>(c[1]) << 8 | c[2]; }

}  // namespace

Infector::Infector(int ownerIn, const float S[4], const float A[4], int b) : owner(ownerIn), boostered(b) {
  trailCount = b ? 1 : 3;
  trailStep = b ? -51 : -85;
  pos[0] = S[0];
  pos[1] = S[1];
  pos[2] = -S[2];
  pos[3] = S[3];
  const float d[2] = {A[0] - S[0], A[1] - S[1]};
  // In double, as written: a float product can land a value near a half step on the neighbouring heading.
  heading = static_cast<int>(
      std::nearbyint(std::atan2(static_cast<double>(d[1]), static_cast<double>(d[0])) * 128.0 * 0.3183098916));
  sound = playSampleAt(SND_INFECTOR, 0, S, 0, sound_attenuation, sound_start_volume, sound_stop_volume, 0.0f);
  moveChannel(sound, S);
  light = allocLight();
  if (light >= 0) {
    DynamicLight& l = gDynamicLights[light];
    l.x = S[0];
    l.y = S[1];
    l.z = S[2];
    l.r = 255.0f;
    l.g = 180.0f;
    l.b = 0.0f;
    l.range2 = 1440000.0f;
    l.inner2 = 10000.0f;
  }
  // The flight direction and the bodies' side vector by the fast estimate, as every machine computes them.
  const float k = fastInvSqrt(d[0] * d[0] + d[1] * d[1]);
  dir[0] = d[0] * k;
  dir[1] = d[1] * k;
  const float v = dir[0] * (dir[0] + 1.0f) + dir[1] * (dir[1] - 1.0f);
  const float a[2] = {dir[0] + 1.0f - v * dir[0], dir[1] - 1.0f - v * dir[1]};
  const float ka = fastInvSqrt(a[0] * a[0] + a[1] * a[1]);
  side[0] = a[0] * ka;
  side[1] = a[1] * ka;
  side[2] = 0.0f;
  const float start[3] = {S[0], S[1], S[2]};
  for (int i = 0; i < trailCount; ++i) {
    trails[i] = new InfectorTrail(8, start);
    trails[i]->fadeAge = 1;
    // A shot fired between two logic frames (the console's weapon test) is drawn before it has flown.
    for (int c = 0; c < 3; ++c) trailPoints[i][c] = start[c];
  }
  speed = b ? infector_params.bhs : infector_params.hs;
  vz = (pos[2] + A[2]) * k * speed * 0.97f;
}

Infector::~Infector() {
  if (light >= 0) gDynamicLights[light].range2 = 0.0f;
  for (FireTrail*& t : trails) {
    delete t;
    t = nullptr;
  }
}

void Infector::UpdatePos() {
  if (deleteCountdown >= 0) return;
  const float P[3] = {pos[0], pos[1], -pos[2]};
  moveChannel(sound, P);
  if (light >= 0) {
    gDynamicLights[light].x = P[0];
    gDynamicLights[light].y = P[1];
    gDynamicLights[light].z = P[2];
  }
  pos[0] += speed * dir[0];
  pos[1] += speed * dir[1];
  pos[2] -= vz;
  const float G = GetGroundHeight(std::nearbyint(pos[0]), std::nearbyint(pos[1]));
  if (-G > pos[2] || isOutsideBattlefield(pos[0], pos[1])) {
    deleteCountdown = 1;
    const float p[3] = {pos[0], pos[1], -pos[2]};
    spawnExplosionBitmap(p, 0);
  }
  const float here[3] = {pos[0], pos[1], -pos[2]};
  mainBaseDamage(here, owner, infector_main_base_damage);
  float d2 = 0.0f;
  Robot* r = findNearestEnemyRobot(owner, pos[0], pos[1], &d2);
  if (r && d2 < 10000.0f) {
    r->infected = static_cast<uint8_t>(boostered ? infector_radius : 1);
    playSampleAt(SND_INFECT1, 0, r->pos, 0, sound_attenuation, sound_start_volume, sound_stop_volume, 0.0f);
    if (!r->infection_sound)
      r->infection_sound =
          playSampleAt(SND_INFECT2, 0, r->pos, 1, sound_attenuation, sound_start_volume, sound_stop_volume, 0.0f);
    deleteCountdown = 1;
    // The sprite a little below the shot, as the ground hit places its own.
    const float p[3] = {pos[0], pos[1], -pos[2] + 25.0f};
    spawnExplosionBitmap(p, 0);
  }
  phase += spin;
  int a = phase;
  for (int i = 0; i < trailCount; ++i) {
    const float c = 30.0f * gCosTable[a & 255], s = 30.0f * gSinTable[a & 255];
    trailPoints[i][0] = pos[0] + c * up[0] + s * side[0];
    trailPoints[i][1] = pos[1] + c * up[1] + s * side[1];
    trailPoints[i][2] = -pos[2] - 25.0f + c * up[2] + s * side[2];
    if (trails[i]) trails[i]->AddPoint(trailPoints[i]);
    a += trailStep;
  }
}

void Infector::Draw() {
  const int h = heading & 255;
  Animat* bullet = effectModel(EffectModel::Bullet);
  if (bullet && !bullet->SetPlacement(pos[0], pos[1], -25.0f - pos[2], (h + 128) & 255, 0, 0)) return;
  // The shot's colour is its bodies' colour.
  beginInfectorDraw(pack(infector_color));
  if (deleteCountdown >= 0 && !removedShotsShowBodies()) {
    endRemovedShot();
    return;
  }
  if (deleteCountdown < 0)
    for (int i = 0; i < trailCount; ++i)
      if (trails[i]) trails[i]->Draw();
  // Translucent and additive in place of whatever codes the two fields held.
  gRenderState = (gRenderState & ~0x3FF00u) | RS_TRANSLUCENT | RS_ADDITIVE;
  gAlphaIntensity = 0;
  const uint32_t glow = static_cast<uint32_t>(infector_glow_alpha & 255) << 24 | pack(infector_glow_color);
  beginInfectorGlows(glow);
  for (int i = 0; i < trailCount; ++i) {
    const float* p = trailPoints[i];
    drawEffectSprite(8, p[0] - infector_glow_displacement * gCosTable[h], p[1] - infector_glow_displacement * gSinTable[h],
                     p[2] + infector_glow_level, infector_glow_size, gFrameCounter, glow);
  }
  endInfectorGlows(bullet != nullptr);
  gRenderState &= ~0x3FF00u;
  // The bodies: the bullet model lit in the body colour (a flare without the model).
  if (!bullet) {
    for (int i = 0; i < trailCount; ++i)
      drawEffectSprite(-1, trailPoints[i][0], trailPoints[i][1], trailPoints[i][2], 10.0f, 0,
                       0xFF000000u | pack(infector_color));
    // The bodies' pass would have switched the trails' key off; the flares leave it on.
    endRemovedShot();
    return;
  }
  drawInfectorBodyModel(bullet, trailPoints, trailCount, (h + 128) & 255, infector_color);
}

void drawInfectorBodyEngine(Animat* bullet, const float (*heads)[3], int count, int angle, const uint8_t colour[3]) {
  // The bodies' colour (alpha 0) stays set after them.
  gConstantColor = pack(colour);
  gRenderState &= ~0x3FF00u;
  uint8_t light[18];
  for (int k = 0; k < 18; ++k) light[k] = colour[k % 3];
  withEffectLook(EffectLook::FlatBody, [&] {
    for (int i = 0; i < count; ++i) bullet->Draw(heads[i][0], heads[i][1], heads[i][2], angle, 0, 0, light, -1);
  });
}

void Infector::AddLights(int*) {
  const int h = heading & 255;
  drawLightSpot(pos[0] + infector_spot_displacement * gCosTable[h], pos[1] + infector_spot_displacement * gSinTable[h],
                0xFFB400u);
}

// Each barrel's routine draws its own sign, so the trace names the barrel's line.
void fireInfector1(int owner, const float start[4], int, const float aim[4], uint8_t boostered) {
  Infector* shot = new Infector(owner, start, aim, boostered);
  addFreeObject(shot);
  if (LogicRand() & 1) shot->spin = -14;
}

void fireInfector2(int owner, const float start[4], int, const float aim[4], uint8_t boostered) {
  Infector* shot = new Infector(owner, start, aim, boostered);
  addFreeObject(shot);
  if (LogicRand() & 1) shot->spin = -14;
}
