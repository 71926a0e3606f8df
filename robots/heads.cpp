// The chain gun, rocket launcher and heat-guided heads, and the head factory.
#include <cmath>
#include <cstring>

#include "robots/robot.h"
#include "robots/robot_head.h"
#include "robots/heads_beams.h"
#include "robots/heads_area.h"
#include "battlefield/main_bases.h"
#include "battlefield/route_search.h"
#include "core/adjust.h"
#include "core/console.h"
#include "core/sound/sound.h"
#include "core/sound/sound_internal.h"
#include "core/tables.h"
#include "logic/effects.h"
#include "logic/logic_rand.h"
#include "logic/rockets.h"

namespace {
// The direction of the head's barrel: body heading plus head turn.
int aimHeading(const RobotHead* h) { return (h->robot->heading + h->head_turn) & 255; }

void shotSound(const Robot* r, int sample) {
  const SoundHandle s =
      playSampleAt(sample, 0, r->pos, 0, sound_attenuation, sound_start_volume, sound_stop_volume, 0.0f);
  moveChannel(s, r->pos);
}

// The robot-target shot of the chain gun; ShootAtPoint repeats these steps with the base hit and
// spark between them.
void startFiring(Robot* r) {
  r->chaingun_firing = 1;
  r->firing_frames = 0;
  shotSound(r, 5);
}
}  // namespace

bool Head_UltraChainGun::ShootAtPoint(const float point[4]) {
  Robot* r = robot;
  r->chaingun_firing = 1;
  r->firing_frames = 0;
  mainBaseDamage(point, r->owner, chain_gun_params.fp);
  // The spark is offset by ground_spark_level from the terrain height under the point, not placed
  // at the point's own height.
  const float spark[3] = {point[0], point[1], GetGroundHeight(point[0], point[1]) + ground_spark_level};
  spawnBitmapEffect(spark, 2, 0);
  shotSound(r, 5);
  return true;
}

bool Head_UltraChainGun::ShootAtRobot(Robot* target) {
  assertRobot(target, "head", __LINE__, "target");
  target->chaingun_hit_frames = 0;
  target->chaingun_hit = 1;
  // A robot hit deals three times the fp value that a point shot hands to mainBaseDamage.
  target->TakeDamage(robot, 3 * chain_gun_params.fp);
  startFiring(robot);
  return true;
}

bool Head_RocketLauncher::ShootAtPoint(const float point[4]) {
  const Robot* r = robot;
  const int h = aimHeading(this);
  const float z = r->pivot_top + guided_rocket_level;
  // h - 64 and h + 64 are quarter turns either way on the 256-step circle, so the two rockets
  // start guided_rocket_spread to each side of the robot at a shared height.
  const float a[4] = {r->pos[0] + guided_rocket_spread * gCosTable[(h - 64) & 255],
                      r->pos[1] + guided_rocket_spread * gSinTable[(h - 64) & 255], z, r->pos[3]};
  const float b[4] = {r->pos[0] + guided_rocket_spread * gCosTable[(h + 64) & 255],
                      r->pos[1] + guided_rocket_spread * gSinTable[(h + 64) & 255], z, r->pos[3]};
  fireGuidedRockets(robot, r->owner, a, b, h, point, r->boostered != 0);
  return true;
}

bool Head_RocketLauncher::ShootAtRobot(Robot* t) {
  // Aims at the height halfway between the target's pos z and its pivot_top.
  const float p[4] = {t->pos[0], t->pos[1], (t->pos[2] + t->pivot_top) * 0.5f, t->pos[3]};
  return ShootAtPoint(p);
}

bool Head_HeatGuided::ShootAtPoint(const float point[4]) {
  const Robot* r = robot;
  const int h = aimHeading(this);
  // The start is 100 units along the barrel and 40 to its h - 64 side.
  const float start[4] = {r->pos[0] + 100.0f * gCosTable[h] + 40.0f * gCosTable[(h - 64) & 255],
                          r->pos[1] + 100.0f * gSinTable[h] + 40.0f * gSinTable[(h - 64) & 255],
                          r->pivot_top + trailed_rocket_level, r->pos[3]};
  fireTrailedRocket(robot, r->owner, start, h, point);
  // The answer is the inverse of gRocketPathFailed as fireTrailedRocket leaves it.
  return !gRocketPathFailed;
}

bool Head_HeatGuided::ShootAtRobot(Robot* target) {
  // Unboostered, one missile goes at the target; boostered, the target itself is ignored and one
  // goes at each enemy entry with bit 0 set, true if any was made.
  if (!robot->boostered) return ShootAtPoint(target->pos);
  bool any = false;
  for (int i = 0; i < robot->enemy_count; ++i) {
    if (!(robot->enemies[i].flags & 1)) {
      consolePrintf("not shooting at %d\n", i);
      continue;
    }
    consolePrintf("shooting at %d\n", i);
    // A missile is made only when it found its route: ShootAtPoint answers whether it did.
    if (ShootAtPoint(robot->enemies[i].robot->pos)) any = true;
    gSilentRocketTest = 1;  // from the first missile on (set again, it stays set)
  }
  // Cleared after the loop so the flag does not carry over to shots made outside it.
  gSilentRocketTest = 0;
  return any;
}

// Boostered, every cell counts as seen and in the line of fire; otherwise the base checks decide.
bool Head_HeatGuided::CanSeeCell(float x, float y) { return robot->boostered ? true : RobotHead::CanSeeCell(x, y); }

bool Head_HeatGuided::HasLineOfFire(float x, float y) {
  return robot->boostered ? true : RobotHead::HasLineOfFire(x, y);
}

// Camouflaged robots are never seen; an unboostered head sees every other robot, and a boostered
// one asks the base check.
bool Head_HeatGuided::CanSeeRobot(Robot* other) {
  if (other->camouflaged) return false;
  return robot->boostered ? RobotHead::CanSeeRobot(other) : true;
}

void Head_HeatGuided::ScanEnemies(EnemyListEntry* list, int count) {
  if (scan_countdown > 0) {
    --scan_countdown;
    return;
  }
  // The range becomes cells of 200: ShootRange 2400 gives 12, cut to 9 unless booster is 3 or 7.
  int cells = static_cast<int>(std::nearbyint(Def()->ShootRange)) / 200;
  if (robot->booster != 3 && robot->booster != 7) cells -= 3;
  markReachableTargets(robot, robot->owner, robot->legs->cell.x, robot->legs->cell.y, cells, list, count);
  // After a scan, the next 20 to 39 calls only count down, for a non-negative draw; a draw of 7
  // gives 27.
  scan_countdown = 20 + logicRandFrom(HEAD_SCAN_TRACE_MODULE, HEAD_SCAN_TRACE_LINE) % 20;
}

// Exact names are tried here first, then the beam and area factories; a name none of them knows
// still gets a plain RobotHead.
RobotHead* createHeadOfClass(HeadDefinition* def, const char* name) {
  if (std::strcmp(name, "Head_UltraChainGun") == 0) return new Head_UltraChainGun(def);
  if (std::strcmp(name, "Head_RocketLauncher") == 0) return new Head_RocketLauncher(def);
  if (std::strcmp(name, "Head_HeatGuided") == 0) return new Head_HeatGuided(def);
  if (RobotHead* h = createBeamHead(def, name)) return h;
  if (RobotHead* h = createAreaHead(def, name)) return h;
  return new RobotHead(def, name);
}
