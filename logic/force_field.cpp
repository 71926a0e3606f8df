// Force-field links: a band between two linked robots that hurts every enemy standing on the line
// between them and the first enemy base it touches, more the closer the two robots stand.
#include <cmath>

#include "logic/weapons2.h"
#include "battlefield/grid.h"
#include "battlefield/main_bases.h"
#include "core/adjust.h"
#include "core/cosmetic_rand.h"
#include "core/sound/sound.h"
#include "core/sound/sound_internal.h"
#include "core/tables.h"
#include "engine3d/dynamic_lights.h"
#include "logic/beam_graphics.h"
#include "logic/effects.h"
#include "robots/legs.h"
#include "ai/ai.h"
#include "robots/robot.h"

int32_t force_field_damage = 0, force_field_timeout = 0, force_field_initial_power = 0;
float force_field_base_damage = 0, force_field_light_range = 0, force_field_light_level = 0, force_field_level = 0,
      force_field_displacement = 0;
uint8_t force_field_light_color[3] = {0, 0, 0};
static IntAdjustable adj_force_field_damage("force_field_damage", &force_field_damage);
static FloatAdjustable adj_force_field_base_damage("force_field_base_damage", &force_field_base_damage);
static IntAdjustable adj_force_field_timeout("force_field_timeout", &force_field_timeout);
static ColorAdjustable adj_force_field_light_color("force_field_light_color", force_field_light_color);
static FloatAdjustable adj_force_field_light_range("force_field_light_range", &force_field_light_range);
static FloatAdjustable adj_force_field_light_level("force_field_light_level", &force_field_light_level);
static IntAdjustable adj_force_field_initial_power("force_field_initial_power", &force_field_initial_power);
static FloatAdjustable adj_force_field_level("force_field_level", &force_field_level);
static FloatAdjustable adj_force_field_displacement("force_field_displacement", &force_field_displacement);

namespace {
int32_t endLight(const Robot* r) {
  const int32_t slot = allocLight();
  if (slot < 0) return -1;
  DynamicLight& l = gDynamicLights[slot];
  l.x = r->pos[0];
  l.y = r->pos[1];
  l.z = r->pos[2] + force_field_light_level;
  l.range2 = force_field_light_range;
  l.inner2 = 0.5625f * force_field_light_range;
  l.r = force_field_light_color[0];
  l.g = force_field_light_color[1];
  l.b = force_field_light_color[2];
  return slot;
}

void midpoint(const Robot* a, const Robot* b, float out[3]) {
  for (int i = 0; i < 3; ++i) out[i] = 0.5f * (a->pos[i] + b->pos[i]);
}

}  // namespace

int forceFieldPower(float d) {
  // Robots 400 units apart still get the full power; the fall starts beyond.
  if (d <= 400.0f) return force_field_initial_power;
  return static_cast<int>(std::nearbyint(static_cast<float>(force_field_initial_power) * 320.0f / d));
}

ForceField::ForceField(Robot* aorg, Robot* artarget) : aorgId(0), artargetId(0), timeout(force_field_timeout) {
  assertRobot(aorg, "ffield", __LINE__, "aorg");
  assertRobot(artarget, "ffield", __LINE__, "artarget");
  aorgId = aorg->id;
  artargetId = artarget->id;
  orgLight = endLight(aorg);
  targetLight = endLight(artarget);
  sound = startChannel(72, 0, 1, sound_attenuation, sound_start_volume, sound_stop_volume, 0.0f, 1.0f);
  float m[3];
  midpoint(aorg, artarget, m);
  moveChannel(sound, m);
}

ForceField::~ForceField() {
  if (orgLight >= 0) gDynamicLights[orgLight].range2 = 0.0f;
  if (targetLight >= 0) gDynamicLights[targetLight].range2 = 0.0f;
  if (sound) stopChannel(sound);
}

void ForceField::UpdatePos() {
  Robot* a = findRobotById(aorgId);
  Robot* b = findRobotById(artargetId);
  // Its head drops the link before either robot goes; should one be found no more all the same, the link
  // does nothing rather than reach for a robot that is gone. Only the head ends it: it holds the link,
  // and a link gone behind its back would leave the head with a dangling pointer.
  if (!a || !b) return;
  const int power = adjustForceFieldPower(forceFieldPower(a->Distance(b)));
  damageForceFieldLine(a->owner, power, a->pos[0], a->pos[1], b->pos[0], b->pos[1]);
  float m[3];
  midpoint(a, b, m);
  moveChannel(sound, m);
}

void damageForceFieldLine(int owner, int power, float x1, float y1, float x2, float y2) {
  Robot* remembered = nullptr;
  bool baseHit = false;
  const int baseDamage = static_cast<int>(std::nearbyint(force_field_base_damage));
  walkQuarterCellLine(x1, y1, x2, y2, [&](int gx, int gy) {
    const int cx = gx / 4, cy = gy / 4;
    Robot* r = (gx >= 0 && gy >= 0 && isCellInMap(cx, cy)) ? RobotMap[0][cy][cx] : nullptr;
    if (r && r->owner != owner) {
      if (r != remembered) {
        if (r->legs && r->legs->cell.x == cx && r->legs->cell.y == cy) {
          r->TakeDamage(nullptr, power);
          remembered = r;
        } else {
          remembered = nullptr;
        }
      }
    } else {
      remembered = r;
    }
    if (!baseHit) {
      const float p[3] = {50.0f * gx + 25.0f, 50.0f * gy + 25.0f, 0.0f};
      const uint8_t saved = gNoHitFlash;
      gNoHitFlash = 1;
      const int hit = mainBaseDamage(p, owner, baseDamage);
      gNoHitFlash = saved;
      if (hit) {
        baseHit = true;
        const float* bp = gMainBases[gLastDamagedBase].position;
        // Sparks only make the picture: the cosmetic generator places them.
        for (int k = 0; k < 10; ++k) {
          const float s[3] = {bp[0] + static_cast<float>(cosmeticRand() % 200 - 100),
                              bp[1] + static_cast<float>(cosmeticRand() % 200 - 100),
                              bp[2] - static_cast<float>(cosmeticRand() % 30)};
          if (cosmeticRand() % 30 == 0) spawnExplosionBitmap(s, 0);
        }
      }
    }
    return true;
  });
}

void ForceField::Draw() {
  const Robot* ends[2] = {findRobotById(aorgId), findRobotById(artargetId)};
  if (!ends[0] || !ends[1]) return;
  float p[2][3];
  for (int i = 0; i < 2; ++i) {
    const Robot* r = ends[i];
    const int a = turretAngle(r);
    p[i][0] = r->pos[0] + force_field_displacement * gCosTable[a];
    p[i][1] = r->pos[1] + force_field_displacement * gSinTable[a];
    // The head's seat as the robot's drawing places it this frame: the logic's copy is left as it was
    // by a frame whose update ends early.
    p[i][2] = headSeatHeight(r, r->pos[2]) + force_field_level;
  }
  drawForceFieldBeam(p[0], p[1], 255);
}

ForceField* activateForceField(Robot* aorg, Robot* artarget) {
  ForceField* f = new ForceField(aorg, artarget);
  addFreeObject(f);
  return f;
}
