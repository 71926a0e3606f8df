// The beam and pulse weapon heads: what each shot hands to its weapon, and the force-field head's links.
#include "robots/heads_beams.h"

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "battlefield/route_search.h"
#include "core/adjust.h"
#include "core/log.h"
#include "core/sound/sound.h"
#include "core/sound/sound_internal.h"
#include "core/tables.h"
#include "logic/weapons2.h"
#include "robots/legs.h"
#include "robots/robot.h"

// Counts links refused because every FORCE_FIELD_MAX_LINKS slot was in use; nothing here resets
// it.
int32_t gForceFieldLinksRefused = 0;

namespace {
// Compared with a head definition's Desc to tell force-field partners from other heads.
constexpr int HEAD_DESC_FORCE_FIELD = 106;

float dirX(int a) { return gCosTable[a & 255]; }
float dirY(int a) { return gSinTable[a & 255]; }

// True for the same cell or one of the eight around it: at most one step in x and in y.
bool nextTo(const Robot* a, const Robot* b) {
  return std::abs(a->legs->cell.x - b->legs->cell.x) <= 1 && std::abs(a->legs->cell.y - b->legs->cell.y) <= 1;
}

// A robot stands when it neither follows a route nor walks a segment.
bool stands(const Robot* r) { return !r->legs->FollowsRoute() && !r->legs->segment_walking; }
}  // namespace

// --- Laser and pulse gun ---

bool Head_Laser::ShootAtPoint(const float point[4]) {
  fireLaser(robot, point, robot->boostered != 0);
  return true;
}

bool Head_Laser::ShootAtRobot(Robot* t) {
  assertRobot(t, "head", __LINE__, "target");
  // A robot shot aims at the target's head height, not its pos z.
  const float p[3] = {t->pos[0], t->pos[1], t->head_height};
  fireLaser(robot, p, robot->boostered != 0);
  return true;
}

bool Head_PulseGun::ShootAtPoint(const float point[4]) {
  firePulsar(robot, point, robot->boostered != 0);
  return true;
}

bool Head_PulseGun::ShootAtRobot(Robot* t) {
  assertRobot(t, "head", __LINE__, "target");
  firePulsar(robot, t->pos, robot->boostered != 0);
  return true;
}

// --- Eraser ---

bool Head_Eraser::ShootAtPoint(const float point[4]) {
  const Robot* r = robot;
  // Uses turretAngle rather than heading plus head_turn; the start is eraser_displacement along it
  // and eraser_spread to its h + 64 side.
  const int h = turretAngle(r);
  const float start[3] = {r->pos[0] + eraser_spread * dirX(h + 64) + eraser_displacement * dirX(h),
                          r->pos[1] + eraser_spread * dirY(h + 64) + eraser_displacement * dirY(h),
                          r->pivot_top + eraser_level};
  fireEraser(robot, r->owner, start, h, point, r->boostered != 0);
  return true;
}

bool Head_Eraser::ShootAtRobot(Robot* t) {
  assertRobot(t, "head", __LINE__, "target");
  return ShootAtPoint(t->pos);
}

bool Head_Eraser::CanSeeRobot(Robot* other) {
  // A camouflaged target is never seen, nor is any target when the shooter's z is not greater than
  // ground_level_to_shoot. Otherwise boostered shooters and segment-walking targets are seen at
  // any distance, others only from a neighbouring cell.
  if (other->camouflaged || !(robot->pos[2] > ground_level_to_shoot)) return false;
  if (robot->boostered || other->legs->segment_walking) return true;
  return nextTo(robot, other);
}

bool Head_Eraser::CanTarget(Robot* other) {
  // The same rule as CanSeeRobot, without the shooter's height test.
  if (other->camouflaged) return false;
  if (robot->boostered || other->legs->segment_walking) return true;
  return nextTo(robot, other);
}

void Head_Eraser::GetTargetArea(RoutePoint* out, RoutePoint target) {
  // Packs the legs' cell with x in the low 16 bits and y above it: cell (5, 3) gives 0x00030005.
  const int32_t from = (robot->legs->cell.x & 0xFFFF) | (robot->legs->cell.y << 16);
  findApproachCell(target.x, target.y, 1, from, robot->legs->cell.steps, out, robot->legs->Def()->MaxWaterLevel);
}

void Head_Eraser::ScanEnemies(EnemyListEntry* list, int count) {
  // Scans on every third call: after a scan, the countdown of 2 lets two calls pass.
  if (scan_countdown > 0) {
    --scan_countdown;
    return;
  }
  MarkSightFlags(list, count);
  scan_countdown = 2;
}

// --- Holo (the tornado) ---

namespace {
void tornadoStart(const Robot* r, float out[3]) {
  const int h = turretAngle(r);
  // tornado_displacement along the turret angle plus tornado_spread to its h + 64 side, at the
  // robot's head height.
  out[0] = r->pos[0] + tornado_displacement * dirX(h) + tornado_spread * dirX(h + 64);
  out[1] = r->pos[1] + tornado_displacement * dirY(h) + tornado_spread * dirY(h + 64);
  out[2] = r->head_height;
}
}  // namespace

bool Head_Holo::ShootAtPoint(const float point[4]) {
  float s[3];
  tornadoStart(robot, s);
  fireTornado(robot, robot->owner, s, turretAngle(robot), point, robot->boostered != 0);
  return true;
}

bool Head_Holo::ShootAtRobot(Robot* t) {
  float s[3];
  tornadoStart(robot, s);
  fireTornadoAtRobot(robot, robot->owner, s, turretAngle(robot), t, robot->boostered != 0);
  return true;
}

bool Head_Holo::CanTarget(Robot* other) { return !other->camouflaged && other->mine_timer == 0; }

bool Head_Holo::IsUntargetable(Robot* other) {
  return other->camouflaged || other->mine_timer >= 1 || RobotHead::IsUntargetable(other);
}

// --- Infector ---

bool Head_Infector::ShootAtPoint(const float P[4]) {
  const Robot* r = robot;
  const int h = turretAngle(r);
  const float bx = r->pos[0] + 100.0f * dirX(h), by = r->pos[1] + 100.0f * dirY(h), bz = r->pivot_top + 60.0f;
  const float right[4] = {bx + 80.0f * dirX(h + 64), by + 80.0f * dirY(h + 64), bz, r->pos[3]};
  const float rightAim[4] = {P[0] + 40.0f * dirX(h + 64), P[1] + 40.0f * dirY(h + 64), P[2], P[3]};
  const float left[4] = {bx + 80.0f * dirX(h - 64), by + 80.0f * dirY(h - 64), bz, r->pos[3]};
  const float leftAim[4] = {P[0] + 40.0f * dirX(h - 64), P[1] + 40.0f * dirY(h - 64), P[2], P[3]};
  // Unboostered, both shots go at once, each from its side and aimed 40 to that side of the point;
  // boostered, one per shot, left (fireInfector2) first, then right.
  if (!r->boostered) {
    fireInfector1(r->owner, right, h, rightAim, r->boostered);
    fireInfector2(r->owner, left, h, leftAim, r->boostered);
  } else if (toggle == 0) {
    fireInfector2(r->owner, left, h, leftAim, r->boostered);
    toggle = 1;
  } else {
    fireInfector1(r->owner, right, h, rightAim, r->boostered);
    toggle = 0;
  }
  return true;
}

bool Head_Infector::ShootAtRobot(Robot* t) {
  assertRobot(t, "head", __LINE__, "r");
  return ShootAtPoint(t->pos);
}

bool Head_Infector::IsUntargetable(Robot* other) {
  return other->camouflaged || other->infected || RobotHead::IsUntargetable(other);
}

// --- Buzzer ---

bool Head_Buzzer::ShootAtPoint(const float point[4]) {
  fireBuzzer(robot, point);
  return true;
}

bool Head_Buzzer::ShootAtRobot(Robot* t) {
  assertRobot(t, "head", __LINE__, "target");
  ShootAtPoint(t->pos);
  // oil_slot is set only when negative, so a running buzzer timeout is not restarted.
  if (t->oil_slot < 0) t->oil_slot = buzzer_timeout;
  return true;
}

float Head_Buzzer::GetShootRange() {
  if (!robot || !robot->boostered) return RobotHead::GetShootRange();
  float r = boostered_buzzer_range;
  // The boostered range is squared after the bonus: 1000 with booster 3 or 8 becomes 1400,
  // returned as 1960000.
  if (robot->booster == 3 || robot->booster == 8) r += 400.0f;
  return r * r;
}

// --- Force field ---

bool Head_ForceField::LinksTo(const Robot* partner) const {
  for (int i = 0; i < linkCount; ++i)
    if (linked[i] == partner) return true;
  return false;
}

// Moves the last link into slot i, so order is not kept and the caller must check slot i again
// rather than advance. The field object is only marked, so deleteFreeObjects frees it at its next
// pass.
void Head_ForceField::DropLink(int i) {
  fields[i]->deleteCountdown = 1;
  --linkCount;
  linked[i] = linked[linkCount];
  fields[i] = fields[linkCount];
  linked[linkCount] = nullptr;
  fields[linkCount] = nullptr;
}

void Head_ForceField::Update() {
  RobotHead::Update();
  // UpdateLinks runs once the countdown reaches 0 or less, then waits forcefield_timeout calls:
  // with 10, the links are rebuilt on every tenth call.
  if (--countdown > 0) return;
  UpdateLinks();
  countdown = forcefield_timeout;
}

void Head_ForceField::UpdateLinks() {
  Robot* me = robot;
  Robot* candidates[64];
  int candidateCount = 0;
  // A disturbed robot, or an unboostered one that follows a route or walks a segment, gets no
  // candidates, and the loop below then drops all its links.
  if (me->disturbed_timer == 0 && (stands(me) || me->boostered)) {
    float dMin = 1e10f;
    auto partner = [me](Robot* p) {
      // A partner is another robot of the same owner that is not being removed and has a
      // force-field head, standing unless either side is boostered, and in force-field sight.
      if (p == me || p->owner != me->owner || p->to_be_removed || !p->head) return false;
      if (p->head->definition->Desc != HEAD_DESC_FORCE_FIELD) return false;
      if (!(p->boostered || me->boostered || stands(p))) return false;
      return canSeeForceField(me->pos[0], me->pos[1], p->pos[0], p->pos[1]);
    };
    // The partners in list order, found once: each costs a sight line, and nothing changes between the
    // nearest-distance pass and the choice.
    static std::vector<std::pair<Robot*, float>> partners;
    partners.clear();
    for (Robot* p = gRobots; p; p = p->next)
      if (partner(p)) {
        const float d = me->DistanceSq(p);
        if (d < dMin) dMin = d;
        partners.emplace_back(p, d);
      }
    // Skips partners whose own head already links to this robot, so a pair gets one field, not
    // two.
    for (const auto& [p, d] : partners) {
      if (candidateCount >= 64) break;
      const Head_ForceField* theirs = dynamic_cast<Head_ForceField*>(p->head);
      if (theirs && theirs->LinksTo(me)) continue;
      // Keeps partners within a band of the nearest squared distance: with tolerances 1 and 1.5
      // and dMin 100, d from 100 to 150 passes.
      if (force_field_tollerance1 * dMin <= d && d <= dMin * force_field_tollerance2) candidates[candidateCount++] = p;
    }
  }
  // Links to robots that are no longer candidates are dropped; i advances only when a link stays.
  for (int i = 0; i < linkCount;) {
    bool kept = false;
    for (int c = 0; c < candidateCount; ++c) kept = kept || candidates[c] == linked[i];
    if (kept) {
      ++i;
    } else {
      DropLink(i);
    }
  }
  for (int c = 0; c < candidateCount; ++c) {
    Robot* p = candidates[c];
    if (LinksTo(p)) continue;
    // A full table refuses the link and logs it; the candidate is tried again at the next rebuild
    // if it still qualifies.
    if (linkCount >= FORCE_FIELD_MAX_LINKS) {
      ++gForceFieldLinksRefused;
      debugLog("Force field of robot %d/%d: no room for a link to %d/%d\n", me->owner, me->number, p->owner, p->number);
      continue;
    }
    linked[linkCount] = p;
    fields[linkCount] = activateForceField(me, p);
    ++linkCount;
    playSampleAt(67, 0, me->pos, 0, sound_attenuation, sound_start_volume, sound_stop_volume, 0.0f);
    playSampleAt(67, 0, p->pos, 0, sound_attenuation, sound_start_volume, sound_stop_volume, 0.0f);
  }
}

void Head_ForceField::PostUpdate() {
  for (int i = 0; i < linkCount;) {
    // Drops a link as soon as either robot is marked for removal, without waiting for the periodic
    // rebuild.
    if (robot->to_be_removed || linked[i]->to_be_removed) {
      DropLink(i);
    } else {
      ++i;
    }
  }
}

// Null for other names so createHeadOfClass tries the area heads next.
RobotHead* createBeamHead(HeadDefinition* def, const char* name) {
  if (std::strcmp(name, "Head_Laser") == 0) return new Head_Laser(def);
  if (std::strcmp(name, "Head_PulseGun") == 0) return new Head_PulseGun(def);
  if (std::strcmp(name, "Head_Eraser") == 0) return new Head_Eraser(def);
  if (std::strcmp(name, "Head_Holo") == 0) return new Head_Holo(def);
  if (std::strcmp(name, "Head_Infector") == 0) return new Head_Infector(def);
  if (std::strcmp(name, "Head_Buzzer") == 0) return new Head_Buzzer(def);
  if (std::strcmp(name, "Head_ForceField") == 0) return new Head_ForceField(def);
  return nullptr;
}
