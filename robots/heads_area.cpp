// The thrown and area weapon heads: nitrogen grenades, oiler, nuke, magnet, disturber, mine spreader, alien.
#include "robots/heads_area.h"

#include <cmath>
#include <cstring>

#include "battlefield/main_bases.h"
#include "core/adjust.h"
#include "core/sound/sound.h"
#include "core/sound/sound_internal.h"
#include "core/tables.h"
#include "logic/area_common.h"
#include "logic/disturber.h"
#include "logic/flying_mine.h"
#include "logic/magnet.h"
#include "logic/nitrogen.h"
#include "logic/nuke.h"
#include "logic/oil.h"
#include "logic/alien_weapons.h"
#include "robots/robot.h"
#include "ui/gameplay.h"


namespace {
int aimHeading(const RobotHead* h) { return (h->robot->heading + h->head_turn) & 255; }
// Unlike the chain gun's sound, these shots go through effectSoundAt at the robot's position.
void shotSound(const Robot* r, int sample) { effectSoundAt(sample, r->pos); }
// Masking lets callers pass h - 64 or h + 64 unwrapped; h = 10 gives -54, read as entry 202.
float dirX(int a) { return gCosTable[a & 255]; }
float dirY(int a) { return gSinTable[a & 255]; }
}  // namespace

bool Head_NitrogenGrenades::ShootAtPoint(const float p[4]) {
  const Robot* r = robot;
  const int h = aimHeading(this);
  const float bx = r->pos[0] + 100.0f * dirX(h), by = r->pos[1] + 100.0f * dirY(h);
  // Barrel 0 throws from the h - 64 side and barrel 1 from the h + 64 side; each shot flips it, so
  // the sides alternate.
  const int side = barrel == 0 ? h - 64 : h + 64;
  const float start[3] = {bx + 80.0f * dirX(side), by + 80.0f * dirY(side), r->pivot_top};
  // The aim is moved 40 to the same side and set on the terrain height there, so the point's own
  // height is not used.
  float aim[3] = {p[0] + 40.0f * dirX(side), p[1] + 40.0f * dirY(side), 0.0f};
  aim[2] = GetGroundHeight(aim[0], aim[1]);
  shotSound(r, SND_NITROGEN);
  throwGrenade(r->owner, start, h, aim, r->boostered);
  barrel = barrel == 0 ? 1 : 0;
  return true;
}

bool Head_NitrogenGrenades::ShootAtRobot(Robot* target) {
  assertRobot(target, "head", __LINE__, "target");
  return ShootAtPoint(target->pos);
}

bool Head_Oiler::ShootAtPoint(const float p[4]) {
  shotSound(robot, SND_NITROGEN);
  throwOil(robot->owner, robot->pos, aimHeading(this), p, robot->boostered);
  return true;
}

bool Head_Oiler::ShootAtRobot(Robot* target) {
  assertRobot(target, "head", __LINE__, "target");
  return ShootAtPoint(target->pos);
}

bool Head_Oiler::CanTarget(Robot* other) { return !other->camouflaged && !other->IsStuckInOil(); }

bool Head_Nuke::ShootAtPoint(const float[4]) {
  Robot* r = robot;
  // -1 means unarmed: the first call only sets the countdown to 90. Any later call, whatever the
  // countdown holds, sets the nuke off at head height and deals 10000 to the robot itself with no
  // attacker; the point is ignored.
  if (r->nuke_countdown == -1) {
    r->nuke_countdown = 90;
    return true;
  }
  // The quake is the display's only; the robot's visibility never reaches a rule.
  if (r->draw.visible) gEarthquakeFrames = nuke_earth_quake_len;
  const float at[3] = {r->pos[0], r->pos[1], r->head_height};
  fireNuke(r->owner, at, r->boostered);
  r->TakeDamage(nullptr, 10000);
  return true;
}

bool Head_Nuke::ShootAtRobot(Robot* target) {
  assertRobot(target, "head", __LINE__, "target");
  return ShootAtPoint(target->pos);
}

void Head_Magnetic::StartReload() {
  RobotHead::StartReload();
  // Unboostered, the animation frame jumps to magnetic_shoot_frame; boostered, the frame is left
  // and anim_length is set to that value instead.
  if (!robot->boostered) frame = magnetic_shoot_frame;
  else anim_length = magnetic_shoot_frame;
}

bool Head_Magnetic::ShootAtPoint(const float p[4]) {
  shotSound(robot, SND_MAGNETIC);
  // A point shot only damages a main base at the point; no magnet is fired.
  mainBaseDamage(p, robot->owner, magnetic_damage);
  return true;
}

bool Head_Magnetic::ShootAtRobot(Robot* target) {
  // Returns false with nothing fired when the target's legs are not pushable.
  if (!target->legs->IsPushable()) return false;
  assertRobot(target, "head", __LINE__, "target");
  fireMagnet(robot, target, robot->boostered);
  shotSound(robot, SND_MAGNETIC);
  shotSound(robot, SND_COLISION);
  return true;
}

bool Head_Disturber::ShootAtPoint(const float[4]) {
  shotSound(robot, SND_DISTURB);
  // The point is ignored: the disturber starts at the robot's own position at head height.
  const float at[3] = {robot->pos[0], robot->pos[1], robot->head_height};
  fireDisturber(robot, at, robot->boostered);
  return true;
}

bool Head_Disturber::ShootAtRobot(Robot* target) {
  assertRobot(target, "head", __LINE__, "target");
  return ShootAtPoint(target->pos);
}

// The fixed 360000 applies when there is no robot or it is unboostered; only a boostered robot
// uses the base range.
float Head_Disturber::GetShootRange() { return robot && robot->boostered ? RobotHead::GetShootRange() : 360000.0f; }

bool Head_MineSpreader::ShootAtPoint(const float p[4]) {
  if (robot->boostered) {
    launchFlyingMine(robot, p);
    return true;
  }
  // Unboostered, a point shot succeeds only if mainBaseDamage gives a nonzero result for the mine
  // code at that point.
  return mainBaseDamage(p, robot->owner, MAIN_BASE_MINE_CODE) != 0;
}

bool Head_MineSpreader::ShootAtRobot(Robot* t) {
  if (robot->boostered) {
    const float p[4] = {t->pos[0], t->pos[1], t->pivot_top, t->pos[3]};
    return ShootAtPoint(p);
  }
  // An unboostered robot shot fires nothing: it fails while the target's mine_timer is nonzero,
  // else plays a sample at the target, picked by the target's booster, and starts its mine_timer
  // at mine_timeout.
  if (t->mine_timer != 0) return false;
  const float at[3] = {t->pos[0], t->pos[1], t->pos[2]};
  playSampleAt(t->boostered ? SND_WA_MINE2 : SND_WA_MINE, 0, at, 0, sound_attenuation, sound_start_volume,
               sound_stop_volume, 0.0f);
  t->mine_timer = mine_timeout;
  return true;
}

// CanTarget and IsUntargetable apply the same mine_timer test from both sides: a timer of 1 or
// more rules the robot out.
bool Head_MineSpreader::CanTarget(Robot* other) { return !other->camouflaged && other->mine_timer < 1; }

bool Head_MineSpreader::IsUntargetable(Robot* other) {
  return other->camouflaged || other->mine_timer >= 1 || RobotHead::IsUntargetable(other);
}

float Head_MineSpreader::GetShootRange() {
  // Squared like a stored range: mine_boostered_range 500 gives 250000.
  return robot && robot->boostered ? mine_boostered_range * mine_boostered_range : RobotHead::GetShootRange();
}

bool Head_Alien::ShootAtPoint(const float p[4]) {
  const Robot* r = robot;
  const int h = aimHeading(this);
  const float z = r->pivot_top + alien_rocket_level;
  const float a[3] = {r->pos[0] + alien_rocket_spread * dirX(h - 64), r->pos[1] + alien_rocket_spread * dirY(h - 64), z};
  // The same quarter-turn offsets as the rocket launcher put one rocket on each side at
  // alien_rocket_spread, and a laser follows at the same point.
  const float b[3] = {r->pos[0] + alien_rocket_spread * dirX(h + 64), r->pos[1] + alien_rocket_spread * dirY(h + 64), z};
  fireAlienRockets(robot, r->owner, a, b, h, p, r->boostered);
  fireAlienLaser(robot, p, r->boostered);
  return true;
}

bool Head_Alien::ShootAtRobot(Robot* t) {
  // The aim height is halfway between the target's z and the shooter's z.
  const float p[4] = {t->pos[0], t->pos[1], (t->pos[2] + robot->pos[2]) * 0.5f, t->pos[3]};
  return ShootAtPoint(p);
}

bool Head_Alien::CanSeeRobot(Robot* other) {
  const double bearing = std::atan2(static_cast<double>(other->pos[1] - robot->pos[1]),
                                    static_cast<double>(other->pos[0] - robot->pos[0]));
  // Radians become 256 steps: a bearing of pi/2 gives 64, and -pi/2 gives -64, masked to 192.
  const int b = static_cast<int>(std::nearbyint(bearing * 128.0 / M_PI)) & 255;
  // Only robots less than a quarter turn from the body heading, not the head turn, go on to the
  // base sight check.
  if (angleDistance256(b, robot->heading) >= 64) return false;
  return RobotHead::CanSeeRobot(other);
}

// Null for any other name lets createHeadOfClass fall through to its next factory.
RobotHead* createAreaHead(HeadDefinition* def, const char* name) {
  if (std::strcmp(name, "Head_NitrogenGrenades") == 0) return new Head_NitrogenGrenades(def);
  if (std::strcmp(name, "Head_Oiler") == 0) return new Head_Oiler(def);
  if (std::strcmp(name, "Head_Nuke") == 0) return new Head_Nuke(def);
  if (std::strcmp(name, "Head_Magnetic") == 0) return new Head_Magnetic(def);
  if (std::strcmp(name, "Head_Disturber") == 0) return new Head_Disturber(def);
  if (std::strcmp(name, "Head_MineSpreader") == 0) return new Head_MineSpreader(def);
  if (std::strcmp(name, "Head_Alien") == 0) return new Head_Alien(def);
  return nullptr;
}
