// The magnetic head's throw: the victim is lifted, flung away from the shooter, spun and bounced.
#include "logic/magnet.h"

#include <cmath>

#include "battlefield/grid.h"
#include "core/adjust.h"
#include "core/log.h"
#include "core/sound/sound.h"
#include "core/tables.h"
#include "logic/area_common.h"
#include "logic/delayed_spawn.h"
#include "logic/effects.h"
#include "robots/robot.h"
#include "robots/robot_index.h"

// Tuning values of the throw, each zero until the adjustable registered under its name below sets
// it.
int32_t magnetic_throw_range = 0, magnetic_throw_angle_range = 0;
float magnetic_min_throw_range = 0.0f, illegal_pos_radius = 0.0f, initial_thrower_vspeed = 0.0f;
float thrower_gravity = 0.0f, thrower_bounce_decceleration = 0.0f, thrower_min_acceleration = 0.0f;
int32_t thrower_damage = 0;
float small_magnet_hspeed = 0.0f, small_magnet_hdecel = 0.0f, small_magnet_vspeed = 0.0f;
float small_magnet_vdecel = 0.0f, small_magnet_bounce = 0.0f, small_magnet_stop_level = 0.0f;
int32_t small_magnet_rot_speed = 0, small_magnet_rot_decel = 0, magneton_damage = 0, magneton_jebut_damage = 0;
int32_t small_attract_delay = 0, big_attract_delay = 0;
// Each adjustable binds the text name to the global beside it, so the value can be set by name.
static IntAdjustable adj_magnetic_throw_range("magnetic_throw_range", &magnetic_throw_range);
static IntAdjustable adj_magnetic_throw_angle_range("magnetic_throw_angle_range", &magnetic_throw_angle_range);
static FloatAdjustable adj_magnetic_min_throw_range("magnetic_min_throw_range", &magnetic_min_throw_range);
static FloatAdjustable adj_illegal_pos_radius("illegal_pos_radius", &illegal_pos_radius);
static FloatAdjustable adj_initial_thrower_vspeed("initial_thrower_vspeed", &initial_thrower_vspeed);
static FloatAdjustable adj_thrower_gravity("thrower_gravity", &thrower_gravity);
static FloatAdjustable adj_thrower_bounce_decceleration("thrower_bounce_decceleration",
                                                        &thrower_bounce_decceleration);
static FloatAdjustable adj_thrower_min_acceleration("thrower_min_acceleration", &thrower_min_acceleration);
static IntAdjustable adj_thrower_damage("thrower_damage", &thrower_damage);
static FloatAdjustable adj_small_magnet_hspeed("small_magnet_hspeed", &small_magnet_hspeed);
static FloatAdjustable adj_small_magnet_hdecel("small_magnet_hdecel", &small_magnet_hdecel);
static FloatAdjustable adj_small_magnet_vspeed("small_magnet_vspeed", &small_magnet_vspeed);
static FloatAdjustable adj_small_magnet_vdecel("small_magnet_vdecel", &small_magnet_vdecel);
static FloatAdjustable adj_small_magnet_bounce("small_magnet_bounce", &small_magnet_bounce);
static FloatAdjustable adj_small_magnet_stop_level("small_magnet_stop_level", &small_magnet_stop_level);
static IntAdjustable adj_small_magnet_rot_speed("small_magnet_rot_speed", &small_magnet_rot_speed);
static IntAdjustable adj_small_magnet_rot_decel("small_magnet_rot_decel", &small_magnet_rot_decel);
static IntAdjustable adj_magneton_damage("magneton_damage", &magneton_damage);
static IntAdjustable adj_magneton_jebut_damage("magneton_jebut_damage", &magneton_jebut_damage);
static IntAdjustable adj_small_attract_delay("small_attract_delay", &small_attract_delay);
static IntAdjustable adj_big_attract_delay("big_attract_delay", &big_attract_delay);

namespace {
// The throw never pulls a robot whose legs are off the occupancy map: Hide and Show would refuse.
void hideLegs(Robot* r) {
  // A null robot is skipped, so UpdatePos can pass an attacker that findRobotById no longer finds.
  if (r && r->legs->shown == 1) r->legs->Hide();
}
void showLegs(Robot* r) {
  if (r && r->legs->shown == 0) r->legs->Show();
}
bool cellFree(int layer, int x, int y) {
  // The map's outer ring of cells never counts as free: with map_size_x 64, only x 1..62 can be
  // chosen.
  if (x < 1 || y < 1 || x >= map_size_x - 1 || y >= map_size_y - 1) return false;
  return RobotMap[layer][y][x] == nullptr && !(Battlefield[layer][y][x].flags & CELL_BLOCKED);
}
}  // namespace

bool isBlockedAt(float x, float y) {
  // Points that fall outside the map count as blocked, so a throw can never end off the map.
  const int cx = worldToCell(x), cy = worldToCell(y);
  if (!isCellInMap(cx, cy)) return true;
  return ((Battlefield[0][cy][cx].flags | Battlefield[1][cy][cx].flags) & CELL_BLOCKED) != 0;
}

// The height is ignored. Five points are probed in a plus shape: with a radius of 50 at (1000,
// 1000), the probes are the point itself, (950, 1000), (1050, 1000), (1000, 950) and (1000, 1050).
bool isIllegalPosition(float x, float y, float) {
  const float r = illegal_pos_radius;
  return isBlockedAt(x, y) || isBlockedAt(x - r, y) || isBlockedAt(x + r, y) || isBlockedAt(x, y - r) ||
         isBlockedAt(x, y + r);
}

// Ring 0 is the start cell itself, and the first free cell found wins. Around (5, 5), ring 1 is
// tried in the order (4,4), (5,4), (6,4), (4,5), (6,5), (4,6) and onward.
bool nearestFreeCell(int layer, int cx, int cy, int maxRing, int* outX, int* outY) {
  for (int ring = 0; ring <= maxRing; ++ring)
    for (int y = cy - ring; y <= cy + ring; ++y)
      for (int x = cx - ring; x <= cx + ring; ++x) {
        // This skips the inner cells of the square, which earlier rings have already tried,
        // leaving only the ring's border.
        if (std::abs(x - cx) != ring && std::abs(y - cy) != ring) continue;
        if (!cellFree(layer, x, y)) continue;
        *outX = x;
        *outY = y;
        return true;
      }
  return false;
}

// The damage is dealt when fireMagnet builds the object, before the delay starts, so the victim is
// hurt even if the throw is later cancelled.
Magnet::Magnet(Robot* attacker, Robot* victim, bool isDeadly)
    : attackerId(attacker->id), victimId(victim->id), deadly(isDeadly ? 1 : 0) {
  victim->TakeDamage(attacker, magneton_damage);
  const float dx = victim->pos[0] - attacker->pos[0], dy = victim->pos[1] - attacker->pos[1],
              dz = victim->pos[2] - attacker->pos[2];
  // The direction is normalised in three dimensions, but UpdatePos uses only its x and y. A height
  // difference therefore shortens the horizontal step: with dx 300, dy 0 and dz 400, direction[0]
  // is 0.6.
  const float d2 = dx * dx + dy * dy + dz * dz;
  // Robots on one point: the fast root of 0 is large but finite, the direction 0, and the victim only
  // rises and falls.
  const float k = fastInvSqrt(d2);
  for (int i = 0; i < 3; ++i) startPos[i] = victim->pos[i];
  direction[0] = dx * k;
  direction[1] = dy * k;
  direction[2] = dz * k;
  // The speeds are read from the adjustables only here, so changing them affects only magnets
  // built later.
  hSpeed = small_magnet_hspeed;
  vSpeed = small_magnet_vspeed;
  rotSpeed = small_magnet_rot_speed;
}

void fireMagnet(Robot* attacker, Robot* victim, uint8_t boostered) {
  // A boostered shot makes the throw deadly.
  spawnDelayed(new Magnet(attacker, victim, boostered != 0), small_attract_delay);
}

void Magnet::Hit(Robot* victim, Robot* attacker) {
  // A deadly throw deals 10000000 instead of magneton_jebut_damage. The throw then ends, because
  // deleteCountdown is set.
  victim->TakeDamage(attacker, deadly ? 10000000 : magneton_jebut_damage);
  spawnExplosionBitmap(victim->pos, 0);
  deleteCountdown = 1;
}

// Puts the victim at the point; a point on a cell another robot holds moves to the nearest free cell's
// centre, and with none near the victim stays (false).
bool Magnet::Move(Robot* victim, const float to[3]) {
  // The point is copied so that snapping it to a free cell leaves the caller's array unchanged.
  float p[3] = {to[0], to[1], to[2]};
  const int layer = victim->legs->layer;
  const int cx = worldToCell(p[0]), cy = worldToCell(p[1]);
  // A cell off the map has no holder, and a cell the victim itself holds counts as unoccupied.
  Robot* holder = isCellInMap(cx, cy) ? RobotMap[layer][cy][cx] : nullptr;
  if (holder && holder != victim) {
    int fx = 0, fy = 0;
    // With a maxRing of 2, the search covers the 5 by 5 square around the occupied cell.
    if (!nearestFreeCell(layer, cx, cy, 2, &fx, &fy)) {
      debugLog("Magnet: no free cell near %d,%d for robot %d/%d; it stays\n", cx, cy, victim->owner,
                victim->number);
      return false;
    }
    // This is the centre of a 200-unit cell: cell 3 maps to 3 × 200 + 100 = 700.
    p[0] = static_cast<float>(fx) * 200.0f + 100.0f;
    p[1] = static_cast<float>(fy) * 200.0f + 100.0f;
  }
  // The order is hide, move, reindex, then show, so the legs leave the occupancy map at the old
  // cell and re-enter it at the new one.
  hideLegs(victim);
  for (int i = 0; i < 3; ++i) victim->pos[i] = p[i];
  robotIndexMoved(victim);
  showLegs(victim);
  // The heading wraps modulo 256: 250 + 10 gives 4.
  victim->heading = static_cast<uint8_t>((victim->heading + rotSpeed) & 255);
  return true;
}

void Magnet::UpdatePos() {
  // Both robots are looked up by id on every tick, because either may have been removed since the
  // last one.
  Robot* victim = findRobotById(victimId);
  Robot* attacker = findRobotById(attackerId);
  if (!victim || victim->to_be_removed) {
    deleteCountdown = 1;
    return;
  }
  // This cancels the victim's own walking so that only the throw moves it on this tick.
  victim->legs->AbortMove();
  const float to[3] = {victim->pos[0] + direction[0] * hSpeed, victim->pos[1] + direction[1] * hSpeed,
                       victim->pos[2] + vSpeed};
  // Entering the outer ring of cells counts as a hit, so the victim is stopped before it reaches
  // the map border.
  bool hit = to[0] < 200.0f || to[1] < 200.0f || to[0] > static_cast<float>(map_size_x - 1) * 200.0f ||
             to[1] >= static_cast<float>(map_size_y - 1) * 200.0f;
  if (!hit) {
    // Both robots' legs are hidden only for the legality check and shown again before anything
    // else reads the map.
    hideLegs(victim);
    hideLegs(attacker);
    const bool illegal = isIllegalPosition(to[0], to[1], to[2]);
    showLegs(attacker);
    showLegs(victim);
    if (illegal) {
      // The collision sound plays at the blocked target point, not at the victim's current
      // position.
      effectSoundAt(SND_COLISION, to);
      hit = true;
    }
  }
  if (hit) {
    Hit(victim, attacker);
  } else {
    victim->legs->AbortMove();
    // If no free cell is found near an occupied target, the throw ends with the victim left where
    // it was.
    if (!Move(victim, to)) deleteCountdown = 1;
  }
  // The ground clamp applies only when z is positive. On contact, vSpeed is reversed and scaled.
  // For example, with a vSpeed of 10, a bounce of 0.5 and a stop level of 6, vSpeed becomes -5,
  // which is within the stop level, so it is zeroed and the throw is marked stopped.
  if (victim->pos[2] > 0.0f) {
    const float h = GetGroundHeight(victim->pos[0], victim->pos[1]);
    if (h < victim->pos[2]) {
      victim->pos[2] = h;
      vSpeed = -vSpeed * small_magnet_bounce;
      if (std::fabs(vSpeed) <= small_magnet_stop_level) {
        vSpeed = 0.0f;
        stopped = 1;
      }
      ++bounces;
    }
  }
  // The decelerations are added, so negative values slow the throw down. The spin decays by
  // rot_decel/256 per tick: a rotSpeed of 40 with a decel of 128 becomes 20.
  hSpeed += small_magnet_hdecel;
  vSpeed += small_magnet_vdecel;
  rotSpeed = (rotSpeed * small_magnet_rot_decel) >> 8;
  // Once the horizontal speed is spent, the throw ends only after it has stopped bouncing or has
  // bounced five times. Until then, the victim keeps rising and falling in place.
  if (hSpeed <= 0.0f) {
    hSpeed = 0.0f;
    if (stopped || bounces >= 5) deleteCountdown = 1;
  }
}

void Magnet::PostUpdate() {
  const Robot* a = findRobotById(attackerId);
  const Robot* v = findRobotById(victimId);
  // Unlike UpdatePos, this also ends the throw when the attacker is gone.
  if (!a || a->to_be_removed || !v || v->to_be_removed) deleteCountdown = 1;
}
