// The head base: counters, turning to an aim point, reloading, sight tests, enemy scans and the range.
#include <cmath>
#include <cstring>

#include "robots/robot.h"
#include "robots/robot_head.h"
#include "robots/heads_area.h"
#include "robots/heads_beams.h"
#include "robots/player.h"
#include "battlefield/grid.h"
#include "battlefield/route_search.h"
#include "core/adjust.h"
#include "core/log.h"
#include "core/startup.h"
#include "engine3d/animat.h"
#include "logic/logic_rand.h"

// Every head's tuning values, registered here as one block so adjust.ini and the console list them in
// one order whichever file a head's code lives in.
float ground_level_to_shoot = 0.0f;
// StartReload copies after_shot_return_time into after_shot, and Update counts after_shot down
// only once reload has reached zero. base_reload_time is a percentage applied to each head's
// doubled reload time.
int32_t after_shot_return_time = 0, after_shot_return_speed = 0, base_reload_time = 0;
// When a buzzer head's frame reaches buzzer_const_frame, Update sets hold to buzzer_shoot_timeout,
// and that freezes all of the head's counters for that many updates.
int32_t buzzer_const_frame = 0, buzzer_shoot_timeout = 0;
float guided_rocket_spread = 0.0f, guided_rocket_level = 0.0f, trailed_rocket_level = 0.0f;
float ground_spark_level = 0.0f;
float eraser_level = 0, eraser_spread = 0, eraser_displacement = 0, boostered_buzzer_range = 0,
      force_field_tollerance1 = 0, force_field_tollerance2 = 0, tornado_displacement = 0, tornado_spread = 0;
int32_t buzzer_timeout = 0, forcefield_timeout = 0;
int32_t nuke_earth_quake_len = 0, magnetic_shoot_frame = 0, magnetic_damage = 0, mine_timeout = 0;
float mine_boostered_range = 0.0f, alien_rocket_spread = 0.0f, alien_rocket_level = 0.0f;
// Registered so that the console and adjust.ini keep them; nothing reads them (the Fire Range bonus is
// a constant).
static float booster_fire_range_increase = 0.0f, far_distance = 0.0f, tornado_level = 0.0f;
static int32_t heat_guided_tile_range = 0, eraser_tile_range = 0, magnet_attract_range = 0, magnet_attract_angle = 0;
static FloatAdjustable adj_booster_fire_range_increase("booster_fire_range_increase", &booster_fire_range_increase);
static FloatAdjustable adj_ground_level_to_shoot("ground_level_to_shoot", &ground_level_to_shoot);
static FloatAdjustable adj_far_distance("far_distance", &far_distance);
static IntAdjustable adj_after_shot_return_time("after_shot_return_time", &after_shot_return_time);
static IntAdjustable adj_after_shot_return_speed("after_shot_return_speed", &after_shot_return_speed);
static IntAdjustable adj_base_reload_time("base_reload_time", &base_reload_time);
static IntAdjustable adj_buzzer_const_frame("buzzer_const_frame", &buzzer_const_frame);
static IntAdjustable adj_buzzer_shoot_timeout("buzzer_shoot_timeout", &buzzer_shoot_timeout);
static FloatAdjustable adj_guided_rocket_spread("guided_rocket_spread", &guided_rocket_spread);
static FloatAdjustable adj_guided_rocket_level("guided_rocket_level", &guided_rocket_level);
static IntAdjustable adj_heat_guided_tile_range("heat_guided_tile_range", &heat_guided_tile_range);
static FloatAdjustable adj_trailed_rocket_level("trailed_rocket_level", &trailed_rocket_level);
static FloatAdjustable adj_ground_spark_level("ground_spark_level", &ground_spark_level);
static IntAdjustable adj_eraser_tile_range("eraser_tile_range", &eraser_tile_range);
static FloatAdjustable adj_eraser_level("eraser_level", &eraser_level);
static FloatAdjustable adj_eraser_spread("eraser_spread", &eraser_spread);
static FloatAdjustable adj_eraser_displacement("eraser_displacement", &eraser_displacement);
static IntAdjustable adj_nuke_earth_quake_len("nuke_earth_quake_len", &nuke_earth_quake_len);
static IntAdjustable adj_magnetic_shoot_frame("magnetic_shoot_frame", &magnetic_shoot_frame);
static IntAdjustable adj_magnet_attract_range("magnet_attract_range", &magnet_attract_range);
static IntAdjustable adj_magnet_attract_angle("magnet_attract_angle", &magnet_attract_angle);
static IntAdjustable adj_magnetic_damage("magnetic_damage", &magnetic_damage);
static IntAdjustable adj_buzzer_timeout("buzzer_timeout", &buzzer_timeout);
static FloatAdjustable adj_boostered_buzzer_range("boostered_buzzer_range", &boostered_buzzer_range);
static IntAdjustable adj_forcefield_timeout("forcefield_timeout", &forcefield_timeout);
static FloatAdjustable adj_force_field_tollerance1("force_field_tollerance1", &force_field_tollerance1);
static FloatAdjustable adj_force_field_tollerance2("force_field_tollerance2", &force_field_tollerance2);
static IntAdjustable adj_mine_timeout("mine_timeout", &mine_timeout);
static FloatAdjustable adj_mine_boostered_range("mine_boostered_range", &mine_boostered_range);
static FloatAdjustable adj_tornado_level("tornado_level", &tornado_level);
static FloatAdjustable adj_tornado_displacement("tornado_displacement", &tornado_displacement);
static FloatAdjustable adj_tornado_spread("tornado_spread", &tornado_spread);
static FloatAdjustable adj_alien_rocket_spread("alien_rocket_spread", &alien_rocket_spread);
static FloatAdjustable adj_alien_rocket_level("alien_rocket_level", &alien_rocket_level);

namespace {
// The definition Desc that Update tests before applying the buzzer hold.
constexpr int HEAD_DESC_BUZZER = 111;
}  // namespace

RobotHead::RobotHead(HeadDefinition* def, const char* name) : RobotPart(def) { className = name; }

// Order matters here: hold freezes reload, after_shot and frame alike, and after_shot counts only
// once reload is zero. A nonzero frame advances once per update and drops to 0 at anim_length. For
// example, with anim_length 10, a shot's frame 1 becomes 10 after nine updates and is then reset.
// The unsigned compare ends the animation on the first step when anim_length is 0 or negative.
void RobotHead::Update() {
  if (hold > 0) {
    --hold;
    return;
  }
  if (reload > 0) --reload;
  else if (after_shot > 0) --after_shot;
  if (frame != 0) {
    ++frame;
    // The test runs after the increment, so the hold takes effect from the next update.
    if (Def()->Desc == HEAD_DESC_BUZZER && frame == buzzer_const_frame) hold = buzzer_shoot_timeout;
    if (static_cast<uint32_t>(frame) >= static_cast<uint32_t>(anim_length)) frame = 0;
  }
}

// The base head never fires and reports no shot. ShootAtRobot and TurnToTarget reach the actual
// shooting through this call.
bool RobotHead::ShootAtPoint(const float*) { return false; }

// assertRobot validates the target first. The shot then aims at the target's position array.
bool RobotHead::ShootAtRobot(Robot* target) {
  assertRobot(target, "head", __LINE__, "r");
  return ShootAtPoint(target->pos);
}

// Copies as many bytes as aim_point holds. aiming stays 1 until TurnToTarget fires.
void RobotHead::SetTargetPoint(const float point[4]) {
  aiming = 1;
  std::memcpy(aim_point, point, sizeof aim_point);
}

// The wanted heading is the direction to the aim point in 256ths of a turn, for example a point
// straight along +y gives pi/2 * 128/pi = 64. The head then compares angleDistance256 from the
// headings one step either side of the robot's heading. Unless one of them is the wanted heading,
// the robot turns one step toward the nearer one, and turns +1 on a tie. One step per call.
void RobotHead::TurnToTarget() {
  const double a = std::atan2(static_cast<double>(aim_point[1] - robot->pos[1]),
                              static_cast<double>(aim_point[0] - robot->pos[0]));
  const int want = static_cast<int>(std::nearbyint(a * 128.0 * (1.0 / M_PI))) & 255;
  const int d1 = angleDistance256(robot->heading - 1, want), d2 = angleDistance256(robot->heading + 1, want);
  if (d1 != 0 && d2 != 0) {
    robot->heading = static_cast<uint8_t>(robot->heading + (d1 < d2 ? -1 : 1));
    return;
  }
  // Fires once the heading lies one step from the wanted one. frame 1 starts the animation that
  // Update advances. aiming is cleared whatever ShootAtPoint returns.
  frame = 1;
  ShootAtPoint(aim_point);
  aiming = 0;
}



// The !(>) form also refuses a NaN height. The legs get the last word only when every other check
// passes.
bool RobotHead::CanShootNow() {
  if (robot->IsStuckInOil()) return false;
  if (!(robot->pos[2] > ground_level_to_shoot)) return false;
  if (reload != 0) return false;
  return robot->legs->AllowsShooting();
}

// Firing ends camouflage. Worked example: ReloadTime 50 doubles to 100, booster 4 or 7 gives 70,
// base_reload_time 100 keeps 70 (integer division truncates), and an oil-soaked cell doubles it to
// 140.
void RobotHead::StartReload() {
  robot->camouflaged = 0;
  frame = 1;
  int r = robot->boostered ? Def()->BoosteredReloadTime : Def()->ReloadTime;
  r *= 2;
  if (robot->booster == 4 || robot->booster == 7) r = static_cast<int>(std::nearbyint(r * 0.7));
  r = base_reload_time * r / 100;
  // The robot's cell is its position / 200, as the robot's own oil step takes it.
  const int cx = positionCell(robot->pos[0]), cy = positionCell(robot->pos[1]);
  // isCellInMap is tested first, so isOilSoaked only sees cells on the map.
  if (isCellInMap(cx, cy) && isOilSoaked(cx, cy)) r *= 2;
  // reload_total keeps the starting count while reload counts down.
  reload = reload_total = r;
  after_shot = after_shot_return_time;
  // The frame count of the head's current animation in its model (none without a model, or for an
  // animation number the model has no slot for).
  const Animat* m = model ? model : definition->model;
  anim_length = m && animation < ANIMAT_SLOTS ? m->frameCount[animation] : 0;
}

// The head definition's CanSeeThroughWalls flag plays no part here: obstacles block every head's sight.
bool RobotHead::CanSeeCell(float x, float y) {
  // Same height rule as CanShootNow: a head at or below ground_level_to_shoot sees nothing.
  if (!(robot->pos[2] > ground_level_to_shoot)) return false;
  return canSee(robot->pos[0], robot->pos[1], x, y);
}

// Differs from CanSeeCell only in asking canSeeGround rather than canSee.
bool RobotHead::HasLineOfFire(float x, float y) {
  if (!(robot->pos[2] > ground_level_to_shoot)) return false;
  return canSeeGround(robot->pos[0], robot->pos[1], x, y);
}

// A robot that is not shown, or a check against itself, ends the program through quitOnError.
// Removal and targeting are tested before any hiding takes place.
bool RobotHead::CanSeeRobot(Robot* other) {
  if (robot->to_be_removed || other->to_be_removed) return false;
  if (!other->legs->shown) quitOnError("Not shown at %d,%d\n", other->legs->cell.x, other->legs->cell.y);
  if (other == robot) quitOnError("Self not shown\n");
  if (!CanTarget(other)) return false;
  // Hidden, the two robots do not block their own line of sight. Robots are shown before they are linked
  // and every other hiding is undone within its own step, so both stand on the map here.
  robot->legs->Hide();
  other->legs->Hide();
  const bool seen = CanSeeCell(other->pos[0], other->pos[1]);
  other->legs->Show();
  robot->legs->Show();
  return seen;
}

// In the base head only camouflage blocks targeting.
bool RobotHead::CanTarget(Robot* other) { return !other->camouflaged; }

// Also counts robots being removed, and cube legs whose stop_counter is nonzero.
bool RobotHead::IsUntargetable(Robot* other) {
  if (other->camouflaged || other->to_be_removed) return true;
  return other->legs->definition->Desc == LEGS_DESC_CUBE && other->stop_counter != 0;
}

// GetShootRange is squared, so its root is the range in world units. For example, range 1000 gives
// 1000/200 - 3 = 2 cells for the approach search. from packs the cell x into the low 16 bits and y
// above them.
void RobotHead::GetTargetArea(RoutePoint* out, RoutePoint target) {
  const int r = static_cast<int>(std::nearbyint(std::sqrt(static_cast<double>(GetShootRange()))));
  const int32_t from = (robot->legs->cell.x & 0xFFFF) | (robot->legs->cell.y << 16);
  findApproachCell(target.x, target.y, r / 200 - 3, from, robot->legs->cell.steps, out, robot->legs->Def()->MaxWaterLevel);
}

// Scans only when the countdown has run out. The countdown is then reseeded from the logic random
// stream, which keeps head scans spread across frames.
void RobotHead::ScanEnemies(EnemyListEntry* list, int count) {
  if (scan_countdown > 0) {
    --scan_countdown;
    return;
  }
  MarkSightFlags(list, count);
  scan_countdown = 20 + logicRandFrom(HEAD_SCAN_TRACE_MODULE, HEAD_SCAN_TRACE_LINE) % 20;
}

// Only the low two bits are rewritten, 1 for seen and 2 for not seen. Other flag bits are kept.
void RobotHead::MarkSightFlags(EnemyListEntry* list, int count) {
  for (int i = 0; i < count; ++i) {
    list[i].flags &= static_cast<uint8_t>(~3u);
    list[i].flags |= CanSeeRobot(list[i].robot) ? 1u : 2u;
  }
}

// Booster 3 or 7 adds 400 before squaring: 1000 becomes 1400, returned as 1,960,000. A head with
// no robot gets no bonus. Callers compare the result against squared distances.
float RobotHead::GetShootRange() {
  float r = Def()->ShootRange;
  if (robot && (robot->booster == 3 || robot->booster == 7)) r += 400.0f;
  return r * r;
}

// Robots of the same owner are skipped. For a computer player or a robot without an owner, a robot
// within range scores its energy in place of its squared distance. Others are scored by squared
// distance, and the lowest score wins. Scores of 1e8 or more are never chosen, and null comes back
// when nothing qualifies.
Robot* RobotHead::FindNearestEnemy(Robot* self, float* value) {
  const Player* p = self->owner >= 0 ? playerAt(self->owner) : nullptr;
  const bool byEnergy = !p || p->isComputer;
  const float range = GetShootRange();
  *value = 1e8f;
  Robot* best = nullptr;
  for (Robot* r = gRobots; r; r = r->next) {
    if (r->owner == self->owner) continue;
    float v = self->DistanceSq(r);
    if (byEnergy && v < range) v = static_cast<float>(r->energy);
    if (v < *value) {
      *value = v;
      best = r;
    }
  }
  return best;
}
