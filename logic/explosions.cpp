// Explosions: scattered flash bitmaps and the sound, and the robot break-up with its part physics.
#include "logic/explosions.h"

#include <algorithm>
#include <cmath>

#include "robots/robot.h"
#include "core/adjust.h"
#include "core/cosmetic_rand.h"
#include "core/log.h"
#include "core/startup.h"
#include "core/sound/sound_internal.h"
#include "engine3d/animat.h"
#include "engine3d/dynamic_lights.h"
#include "logic/base_services.h"
#include "logic/effect_draw.h"
#include "logic/effects.h"
#include "logic/trails.h"
#include "render/render.h"
#include "logic/effect_look.h"

int32_t explosion_trail_len = 0, explosion_no = 0, explosion_delay = 0, explosion_speed = 0, hide_explosion = 0,
        robot_explosion_trail_update_every = 0;
float explosion_spread = 0.0f, explosion_level = 0.0f, explosion_light_range = 0.0f, exp_start = 0.0f,
      exp_minz = 0.0f, explosion_max_flash_size = 0.0f;
static IntAdjustable adj_explosion_trail_len("explosion_trail_len", &explosion_trail_len);
static IntAdjustable adj_explosion_no("explosion_no", &explosion_no);
static FloatAdjustable adj_explosion_spread("explosion_spread", &explosion_spread);
static FloatAdjustable adj_explosion_level("explosion_level", &explosion_level);
static IntAdjustable adj_explosion_delay("explosion_delay", &explosion_delay);
static IntAdjustable adj_explosion_speed("explosion_speed", &explosion_speed);
static FloatAdjustable adj_explosion_light_range("explosion_light_range", &explosion_light_range);
static FloatAdjustable adj_exp_start("exp_start", &exp_start);
static FloatAdjustable adj_exp_minz("exp_minz", &exp_minz);
static IntAdjustable adj_hide_explosion("hide_explosion", &hide_explosion);
static IntAdjustable adj_robot_explosion_trail_update_every("robot_explosion_trail_update_every",
                                                            &robot_explosion_trail_update_every);
static FloatAdjustable adj_explosion_max_flash_size("explosion_max_flash_size", &explosion_max_flash_size);
// Kept in adjust.ini and shown by the console; the robot explosion needs none of them.
namespace {
int32_t explode_first_blended_frame = 0;
IntAdjustable adj_explode_first_blended_frame("explode_first_blended_frame", &explode_first_blended_frame);
int32_t explode_blend_speed = 0;
IntAdjustable adj_explode_blend_speed("explode_blend_speed", &explode_blend_speed);
int32_t explode_max_intensity = 0;
IntAdjustable adj_explode_max_intensity("explode_max_intensity", &explode_max_intensity);
int32_t explode_speed = 0;
IntAdjustable adj_explode_speed("explode_speed", &explode_speed);
int32_t explode2_first_blended_frame = 0;
IntAdjustable adj_explode2_first_blended_frame("explode2_first_blended_frame", &explode2_first_blended_frame);
int32_t explode2_blend_speed = 0;
IntAdjustable adj_explode2_blend_speed("explode2_blend_speed", &explode2_blend_speed);
int32_t explode2_max_intensity = 0;
IntAdjustable adj_explode2_max_intensity("explode2_max_intensity", &explode2_max_intensity);
int32_t explode2_speed = 0;
IntAdjustable adj_explode2_speed("explode2_speed", &explode2_speed);
}  // namespace
// A part's trail fainter than this is not drawn.
int32_t alpha_threshold = 0;

namespace {
// Explosions change nothing in the game: every random value is the cosmetic generator's.
void scatterBitmaps(const float c[3]) {
  const int n = std::min(explosion_no, EXPLOSION_MAX_BITMAPS);
  if (explosion_delay < 1) explosion_delay = 1;
  for (int i = 0; i < n; ++i) {
    const float dx = static_cast<float>(cosmeticRand() - 16383) * explosion_spread / 32767.0f;
    const float dy = static_cast<float>(cosmeticRand() - 16383) * explosion_spread / 32767.0f;
    const float p[3] = {c[0] + dx, c[1] + dy, c[2] + explosion_level};
    spawnExplosionBitmap(p, cosmeticRand() % explosion_delay);
  }
}

float partRandom() { return static_cast<float>((cosmeticRand() & 0x7FFF) - 16384) * 0.5f / 16384.0f; }

// A part's place in the model as the robot last stood: the animation and frame its drawing placed the
// model in (while the legs fold, stop counter 0 to 29, animation 0 at frame 29 - stop counter), so the
// parts fly off from the robot's pose when it died. An animation the model lacks falls back to the first
// frame of animation 0; a model with no frames at all gives no place (the part starts at the centre).
const float* partPlace(const Animat* m, int part, int anim, int frame) {
  int f = 0;
  if (!m->FrameOf(anim, frame, &f)) {
    anim = 0;
    if (!m->FrameOf(0, 0, &f)) return nullptr;
  }
  return m->PartFrame(anim, f, part).t;
}
}  // namespace

Explosion::Explosion(const float c[3]) {
  centre[0] = c[0];
  centre[1] = c[1];
  centre[2] = c[2];
  scatterBitmaps(centre);
  soundHandle = playSampleAt(52, 0, centre, 0, sound_attenuation, sound_start_volume, sound_stop_volume, 0.0f);
  moveChannel(soundHandle, centre);
}

RobotExplosion::RobotExplosion(Robot* r) : Explosion(r->pos) {
  lightSlot = allocLight();
  if (lightSlot >= 0) {
    DynamicLight& l = gDynamicLights[lightSlot];
    l.x = centre[0];
    l.y = centre[1];
    l.z = -60.0f;
    l.r = l.g = l.b = 255.0f;
    l.range2 = 2250000.0f;
    l.inner2 = 10000.0f;
  }
  headModel = r->head->definition->model;
  legsModel = r->legs->definition->model;
  legsParts = legsModel ? legsModel->partCount : 0;
  const int headParts = headModel ? headModel->partCount : 0;
  partCount = legsParts + headParts;
  if (partCount > EXPLOSION_MAX_PARTS) {
    quitOnError("Too many parts");
    partCount = EXPLOSION_MAX_PARTS;  // the table's room, should the exit return (it does while another runs)
  }
  // As the robot's drawing poses its legs: folding or unfolding (an open cube included) at animation 0.
  const bool stopping = r->stop_counter < 30;
  const int legsAnim = stopping ? 0 : r->legs->animation, legsFrame = stopping ? 29 - r->stop_counter : r->legs->frame;
  for (int i = 0; i < partCount; ++i) {
    const bool legs = i < legsParts;
    const Animat* m = legs ? legsModel : headModel;
    const int part = legs ? i : i - legsParts;
    const float* t = partPlace(m, part, legs ? legsAnim : r->head->animation, legs ? legsFrame : r->head->frame);
    offsets[i][0] = t ? t[0] : 0.0f;
    offsets[i][1] = t ? t[1] : 0.0f;
    offsets[i][2] = std::min(t ? t[2] : 0.0f, exp_minz);
    velocities[i][0] = partRandom();
    velocities[i][1] = partRandom();
    velocities[i][2] = (exp_start - 1.5f) - static_cast<float>(cosmeticRand() & 0x7FFF) * 0.5f / 16384.0f;
    if (i % 8 == 0) {
      const float s[3] = {centre[0] + offsets[i][0], centre[1] + offsets[i][1], centre[2] + offsets[i][2]};
      partTrails[i] = new ExplosionTrail(explosion_trail_len, s);
      partTrails[i]->fadeAge = 2;
    }
    alphas[i] = 255;
  }
}

RobotExplosion::~RobotExplosion() {
  if (lightSlot >= 0) gDynamicLights[lightSlot].range2 = 0.0f;
  for (int i = partCount - 1; i >= 0; --i) delete partTrails[i];
}

void RobotExplosion::UpdatePos() {
  lightAge = std::min(128, lightAge + explosion_speed);
  const float s = explosion_light_range * std::sin(static_cast<float>(lightAge) * 2.0f * 3.14159265f / 256.0f);
  const float r = std::max(120.0f, s * s);
  if (lightSlot >= 0) gDynamicLights[lightSlot].range2 = gDynamicLights[lightSlot].inner2 = r;
  if (robot_explosion_trail_update_every < 1) robot_explosion_trail_update_every = 1;
  const bool trailsDue = updateCount % robot_explosion_trail_update_every == 0;
  ++updateCount;
  bool anyLeft = false;
  for (int i = 0; i < partCount; ++i) {
    float* o = offsets[i];
    float* v = velocities[i];
    if (std::fabs(v[2]) <= 0.01f) {
      alphas[i] = static_cast<uint8_t>(alphas[i] >> 1);
    } else if (centre[2] + o[2] <= 0.0f || v[2] <= 0.0f) {
      for (int k = 0; k < 3; ++k) o[k] += 25.0f * v[k];
      v[2] += 0.06f;
    } else {
      o[2] = -centre[2];
      const float p[3] = {centre[0] + o[0], centre[1] + o[1], centre[2] + o[2]};
      playSampleAt(92, 0, p, 0, sound_attenuation, sound_start_volume, sound_stop_volume, 0.0f);
      v[2] *= -0.4f;
      alphas[i] = static_cast<uint8_t>(alphas[i] >> 1);
    }
    if (partTrails[i] && trailsDue) {
      const float p[3] = {centre[0] + o[0], centre[1] + o[1], centre[2] + o[2]};
      partTrails[i]->AddPoint(p);
    }
    if (alphas[i] != 0) anyLeft = true;
  }
  if (!anyLeft) deleteCountdown = 1;
}

void RobotExplosion::Draw() {
  if (hide_explosion) return;
  gRenderState |= RS_TRANSLUCENT | RS_ADDITIVE;
  // The robot's own parts fly apart, each fading by its alpha, then the part trails. The constant colour
  // stays as the last part left it: the trails set their own, and the next drawing sets what it needs.
  Point3D flying[EXPLOSION_MAX_PARTS];
  for (int i = 0; i < partCount; ++i) flying[i] = Point3D{offsets[i][0], offsets[i][1], offsets[i][2], 0.0f};
  beginEffectLook(EffectLook::Debris);
  // Each part's alpha rides in its vertices.
  gAlphaIntensity = 1;
  if (legsModel && legsParts > 0 && legsModel->partCount == legsParts)
    legsModel->DrawScattered(centre[0], centre[1], centre[2], 128, flying, alphas, static_cast<float>(frame));
  // A head whose parts did not all fit in the table is not drawn (its offsets would run past it).
  if (headModel && partCount > legsParts && legsParts + headModel->partCount <= partCount)
    headModel->DrawScattered(centre[0], centre[1], centre[2], 128, flying + legsParts, alphas + legsParts,
                             static_cast<float>(frame));
  endEffectLook(EffectLook::Debris);
  gAlphaIntensity = 0;
  for (int i = 0; i < partCount; ++i)
    if (partTrails[i] && alphas[i] > alpha_threshold) partTrails[i]->DrawAlpha(alphas[i]);
  gRenderState &= ~(RS_TRANSLUCENT | RS_ADDITIVE);
}

void spawnExplosion(const float point[3]) { addFreeObject(new Explosion(point)); }

void spawnRobotExplosion(Robot* robot) { addFreeObject(new RobotExplosion(robot)); }

void createExplosion(float x, float y, float z) {
  const float p[3] = {x, y, z};
  spawnExplosion(p);
}
