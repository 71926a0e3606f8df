// The rocket base: parameter sets, the flight loop with its hit tests, steering, and the robot search.
#include "logic/rockets.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "robots/robot.h"
#include "robots/robot_head.h"
#include "battlefield/grid.h"
#include "battlefield/height_grids.h"
#include "battlefield/main_bases.h"
#include "core/console.h"
#include "core/cosmetic_rand.h"
#include "core/ini.h"
#include "core/log.h"
#include "core/tables.h"
#include "engine3d/dynamic_lights.h"
#include "logic/effects.h"
#include "logic/logic_rand.h"
#include "logic/net_log.h"
#include "ui/bounds.h"

int32_t log_rocket = 0, timeout_to_ignore_building = 0, log_test_hitting = 0, rocket_robot_hit_dist = 0;
float rocket_explosion_displacement = 0.0f;
static IntAdjustable adj_log_rocket("log_rocket", &log_rocket);
static IntAdjustable adj_timeout_to_ignore_building("timeout_to_ignore_building", &timeout_to_ignore_building);
static IntAdjustable adj_log_test_hitting("log_test_hitting", &log_test_hitting);
static FloatAdjustable adj_rocket_explosion_displacement("rocket_explosion_displacement",
                                                         &rocket_explosion_displacement);
static IntAdjustable adj_rocket_robot_hit_dist("rocket_robot_hit_dist", &rocket_robot_hit_dist);

namespace {
// The parameter set a rocket uses until a subclass points params at its own set.
RocketParams gEmptyParams;

float horizontalDistance(const float a[3], const float b[3]) {
  const float dx = b[0] - a[0], dy = b[1] - a[1];
  return std::sqrt(dx * dx + dy * dy);
}

// The value is rounded, then integer-divided by 200. Division truncates toward zero, so −150 and
// 150 both fall in cell 0.
int cellOf(float v) { return static_cast<int>(std::nearbyint(v)) / 200; }

enum Band { LOW, MIDDLE, HIGH };
// A coordinate within its 200-unit cell is LOW below 40, HIGH above 160, and MIDDLE otherwise.
Band bandOf(float f) { return f < 40.0f ? LOW : (f > 160.0f ? HIGH : MIDDLE); }

bool obstacleCell(int x, int y) {
  if (!isCellInMap(x, y)) return false;
  // A cell counts as an obstacle when its low two flag bits equal 1 and no robot stands in layer 0
  // there. Cells off the map are not obstacles.
  return (Battlefield[0][y][x].flags & 3u) == 1u && RobotMap[0][y][x] == nullptr;
}

// Cells on or next to the map's edge band count as a hit in both tests.
bool outsideTestArea(int cx, int cy) { return cx <= 0 || cy <= 0 || cx >= map_size_x - 2 || cy >= map_size_y - 2; }

// The band rule shared by both tests: the point's own cell is solid; near a side or a corner the
// neighbouring cells decide.
template <typename Solid>
bool bandHit(float x, float y, int cx, int cy, Solid solid) {
  // fmod keeps the sign of a negative coordinate, so such a coordinate always falls in LOW.
  const Band bx = bandOf(std::fmod(x, 200.0f)), by = bandOf(std::fmod(y, 200.0f));
  const int sx = bx == LOW ? -1 : (bx == HIGH ? 1 : 0);
  const int sy = by == LOW ? -1 : (by == HIGH ? 1 : 0);
  // In the middle band the own cell, already found solid by the caller, decides.
  if (sx == 0 && sy == 0) return true;
  if (sx == 0) return solid(cx, cy + sy);
  if (sy == 0) return solid(cx + sx, cy);
  // Near a corner, any of the two side neighbours or the diagonal neighbour makes a hit. For
  // example, x offset 30 and y offset 100 give sx = −1 and sy = 0, so only the left cell is
  // tested.
  return solid(cx + sx, cy) || solid(cx, cy + sy) || solid(cx + sx, cy + sy);
}
}  // namespace

int steerOneStep(int heading, int wanted) {
  // a and b are the distances to the wanted heading after one step left or one step right. The
  // step goes to the smaller one, and a tie steps right.
  const int a = angleDistance256(heading - 1, wanted), b = angleDistance256(heading + 1, wanted);
  // Within a step of the wanted direction the heading stays: a steering shot settles beside it.
  if (a == 0 || b == 0) return heading & 255;
  return (heading + (a < b ? -1 : 1)) & 255;
}

void parseRocketParams(const char* text, RocketParams* out) {
  if (!text) return;
  int fp = out->fp, ts = out->ts;
  float hs = out->hs, bhs = out->bhs;
  // sscanf fills the fields in order and stops at the first mismatch. For example, "fp:30 hs:12"
  // gives n = 2, and bhs and ts keep their old values. Empty text gives n below 1, so nothing
  // changes.
  const int n = std::sscanf(text, "fp:%d hs:%f bhs:%f ts:%d", &fp, &hs, &bhs, &ts);
  if (n >= 1) out->fp = fp;
  if (n >= 2) out->hs = hs;
  if (n >= 3) out->bhs = bhs;
  if (n >= 4) out->ts = ts;
}

void RocketParamsAdjustable::SetValue(const char* text, char*, size_t) {
  RocketParams* p = Record();
  // Each key is searched anywhere in the text, in any order. A key that is not found leaves its
  // field as it was.
  if (const char* s = std::strstr(text, "fp=")) p->fp = static_cast<int32_t>(std::strtol(s + 3, nullptr, 10));
  if (const char* s = std::strstr(text, "ts=")) p->ts = static_cast<int32_t>(std::strtol(s + 3, nullptr, 10));
  if (const char* s = std::strstr(text, "hs=")) p->hs = std::strtof(s + 3, nullptr);
  if (const char* s = std::strstr(text, "bs=")) p->bhs = std::strtof(s + 3, nullptr);
}

void RocketParamsAdjustable::PrintValue(char* buffer, size_t size) {
  const RocketParams* p = Record();
  std::snprintf(buffer, size, "fp=%d hs=%.2f bhs=%.2f ts=%d\n", p->fp, static_cast<double>(p->hs),
                static_cast<double>(p->bhs), p->ts);
}

void RocketParamsAdjustable::WriteLine(char* buffer, size_t size) {
  const RocketParams* p = Record();
  // The ini line uses the colon format that parseRocketParams reads back.
  std::snprintf(buffer, size, "%s=fp:%d hs:%.2f bhs:%.2f ts:%d\n", name, p->fp, static_cast<double>(p->hs),
                static_cast<double>(p->bhs), p->ts);
}

void RocketParamsAdjustable::Load(IniFile& ini) {
  char buf[128];
  // A missing entry reads as empty text, which leaves the record unchanged.
  ini.GetString(name, buf, sizeof buf, "");
  debugLog("buf = '%s'\n", buf);
  parseRocketParams(buf, Record());
  debugLog("buf = '%s'\n", buf);
}

// The file's line for this set was lost: the debug log says so, as each set does on its own.
void RocketParamsAdjustable::LineNotWritten() { debugLog("FAILED!\n"); }

// The search covers a 7 × 7 block of 200-unit cells round the point, in both robot layers. It
// skips robots of the given player. With none found it returns null and leaves the squared
// distance at 1e10.
Robot* findNearestEnemyRobot(int player, float x, float y, float* dist2) {
  *dist2 = 1.0e10f;
  Robot* best = nullptr;
  const int cx = cellOf(x), cy = cellOf(y);
  for (int row = cy - 3; row <= cy + 3; ++row) {
    // Rows and columns past the map edge are clamped onto the edge, so edge cells may be looked at
    // twice. The strict comparison keeps the first robot found at any given distance.
    const int ry = row < 0 ? 0 : (row > map_size_y - 1 ? map_size_y - 1 : row);
    for (int col = cx - 3; col <= cx + 3; ++col) {
      const int rx = col < 0 ? 0 : (col > map_size_x - 1 ? map_size_x - 1 : col);
      for (int layer = 0; layer < 2; ++layer) {
        Robot* r = RobotMap[layer][ry][rx];
        if (!r || r->owner == player) continue;
        const float dx = r->pos[0] - x, dy = r->pos[1] - y;
        const float d = dx * dx + dy * dy;
        if (d < *dist2) {
          *dist2 = d;
          best = r;
        }
      }
    }
  }
  return best;
}

bool rocketHitsObstacle(float x, float y) {
  const int cx = cellOf(x), cy = cellOf(y);
  // Outside the test area is a hit at once; an own cell that is not an obstacle is a miss at once.
  // Only otherwise do the bands decide.
  if (outsideTestArea(cx, cy)) return true;
  if (!obstacleCell(cx, cy)) return false;
  if (log_test_hitting)
    consolePrintf("hittest (%f, %f) (%f, %f) (%d,%d)\n", static_cast<double>(x), static_cast<double>(y),
                  static_cast<double>(std::fmod(x, 200.0f)), static_cast<double>(std::fmod(y, 200.0f)), cx, cy);
  return bandHit(x, y, cx, cy, obstacleCell);
}

bool rocketHitsTerrain(float x, float y, float z) {
  const int cx = cellOf(x), cy = cellOf(y);
  if (outsideTestArea(cx, cy)) return true;
  // A point the height maps do not report as a hit is a miss before any neighbour is looked at.
  if (!hitsHeightMaps(x, y, z)) return false;
  // A neighbour is solid when the sample in its middle holds the point's height.
  auto solid = [z](int nx, int ny) {
    // A neighbour off the height grid counts as solid.
    if (nx < 0 || ny < 0 || 4 * nx + 2 >= HEIGHT_GRID_SIZE || 4 * ny + 2 >= HEIGHT_GRID_SIZE) return true;
    // Each cell has 4 height samples per side. The sample at 4n + 2 in each direction is the
    // cell's middle.
    const size_t i = static_cast<size_t>(4 * ny + 2) * HEIGHT_GRID_SIZE + static_cast<size_t>(4 * nx + 2);
    return gHeightTop[i] <= z && z < gHeightBottom[i];
  };
  return bandHit(x, y, cx, cy, solid);
}

Rocket::Rocket(Robot* owner, int playerNr, const float start[3], int headingIn, const float targetIn[3])
    : heading(headingIn), player(playerNr), params(&gEmptyParams) {
  pos[0] = start[0];
  pos[1] = start[1];
  // Heights are stored negated, and every handoff to effects or the world negates them back.
  pos[2] = -start[2];
  target[0] = targetIn[0];
  target[1] = targetIn[1];
  target[2] = -targetIn[2];
  flightDistance = horizontalDistance(pos, target);
  // Only the owner's id is kept; Owner() looks the robot up again each time.
  ownerId = owner ? owner->id : 0;
}

Rocket::~Rocket() {
  // The calls are written with Rocket:: and so run Rocket's own versions.
  Rocket::OnDestroy();
  Rocket::StopEffects();
}

Robot* Rocket::Owner() const { return findRobotById(ownerId); }

void Rocket::PostUpdate() {
  const Robot* o = Owner();
  // When the owner is gone or about to be removed, the id drops to 0, so later hits are credited
  // by looking up id 0.
  if (!o || o->to_be_removed) ownerId = 0;
}

// The order matters. InitFlight reads params->hs, so a subclass must set params in its
// constructor. The light and sound start only after the flight values are set.
void Rocket::Launch(Rocket* shot, bool boostered) {
  addFreeObject(shot);
  shot->PostUpdate();
  shot->boostered = boostered ? 1 : 0;
  shot->InitFlight();
  shot->StartLight();
  shot->StartSound();
}

void Rocket::InitFlight() {
  travelled = 0.0f;
  const float d = horizontalDistance(pos, target);
  flightDistance = d;
  hSpeed = params->hs;
  // A target straight above or below the start: the shot flies level and ends at once.
  vSpeed = d > 0.0f ? -hSpeed * (target[2] - pos[2]) / (1.1f * d) : 0.0f;
}

void Rocket::FlyStep() {
  const int h = heading & 255;
  pos[0] += hSpeed * gCosTable[h];
  pos[1] += hSpeed * gSinTable[h];
  pos[2] -= vSpeed;
  travelled += hSpeed;
  // The flight ends once it passes 1.1 times the horizontal distance. The shot then explodes as a
  // ground hit at its world position.
  if (travelled > 1.1f * flightDistance) {
    netLogPrintf("Jebut 4 %f/%f,  %f,%f\n", static_cast<double>(travelled), static_cast<double>(flightDistance),
                 static_cast<double>(hSpeed), static_cast<double>(vSpeed));
    float p[3] = {pos[0], pos[1], -pos[2]};
    deleteCountdown = 1;
    if (log_rocket) consolePrintf("end_reached\n");
    HitTheGround(p);
  }
}

void Rocket::SteerStep(uint8_t wanted) { heading = steerOneStep(heading, wanted); }

void Rocket::UpdatePos() {
  if (log_rocket)
    consolePrintf("rocket = %f, %f, %f\n", static_cast<double>(pos[0]), static_cast<double>(pos[1]),
                  static_cast<double>(pos[2]));
  float P[3] = {0.0f, 0.0f, 0.0f};
  bool placed = false;  // a sub-step reached the effects: P is where they were moved to
  // Sub-steps run only while the rocket is not yet marked for deletion. A non-piercing hit ends
  // the loop through this test.
  for (int step = 0; step < stepsPerUpdate && deleteCountdown < 0; ++step) {
    FlyStep();
    if (deleteCountdown > 0) {
      netLogPrintf("to_delete in UpdatePos()\n");
      break;
    }
    if (isOutsideBattlefield(pos[0], pos[1])) {
      netLogPrintf("Out of world bounds %f,%f,%f\n", static_cast<double>(pos[0]), static_cast<double>(pos[1]),
                   static_cast<double>(pos[2]));
      deleteCountdown = 1;
      break;
    }
    P[0] = pos[0];
    P[1] = pos[1];
    P[2] = -pos[2];
    placed = true;
    MoveEffects(P);
    // A hit on a main base ends the rocket at once, before robots are looked at.
    if (mainBaseDamage(P, player, params->fp)) {
      netLogPrintf("Rocket hit main base\n");
      deleteCountdown = 1;
      return;
    }
    float d2 = 0.0f;
    Robot* r = findNearestEnemyRobot(player, pos[0], pos[1], &d2);
    bool testObstacle = true;
    if (!r) {
      lastHitRobotId = 0;
    } else if (r->id == lastHitRobotId) {
      testObstacle = false;
    } else if (d2 < 22500.0f) {
      assertRobot(r, "rock", __LINE__, "hit");
      HitTheRobot(r);
      if (pierce) {
        lastHitRobotId = r->id;
      } else {
        deleteCountdown = 1;
        testObstacle = false;
      }
    }
    if (testObstacle && !ignoreTerrain && rocketHitsObstacle(P[0], P[1])) {
      if (log_rocket) consolePrintf("hto\n");
      // age counts updates, not sub-steps. Until it reaches timeout_to_ignore_building, obstacles
      // are flown through and the terrain test is skipped for that sub-step.
      if (age >= timeout_to_ignore_building) {
        HitTheObstacle(P);
        netLogPrintf("Rocket hit the obstacle %d %f,%f,%f\n", age, static_cast<double>(pos[0]),
                     static_cast<double>(pos[1]), static_cast<double>(pos[2]));
        deleteCountdown = 1;
        return;
      }
      continue;
    }
    if (!ignoreTerrain && rocketHitsTerrain(P[0], P[1], P[2])) {
      if (log_rocket) consolePrintf("hgthit\n");
      if (age >= timeout_to_ignore_building) {
        netLogPrintf("JEBUT2!!!!!!!:  %d,  %f,%f,%f\n", age, static_cast<double>(pos[0]), static_cast<double>(pos[1]),
                     static_cast<double>(pos[2]));
        HitTheGround(P);
        deleteCountdown = 1;
        return;
      }
    }
  }
  if (!placed) {
    // No sub-step got as far as the effects: the sound follows the shot to where it is now.
    P[0] = pos[0];
    P[1] = pos[1];
    P[2] = -pos[2];
  }
  // The sound moves once per update, to the last place the effects were moved to.
  MoveSound(P);
  ++age;
}

void Rocket::HitTheGround(float p[3]) {
  if (log_rocket)
    consolePrintf("hit_the_ground %f, %f, %f\n", static_cast<double>(p[0]), static_cast<double>(p[1]),
                  static_cast<double>(p[2]));
  // Two separate statements fix the order of the two logic draws. Each offset is the draw minus
  // 32768, times rocket_explosion_displacement.
  const int r1 = LogicRand();
  p[0] += static_cast<float>(r1 - 32768) * rocket_explosion_displacement;
  const int r2 = LogicRand();
  p[1] += static_cast<float>(r2 - 32768) * rocket_explosion_displacement;
  spawnExplosionBitmap(p, 0);
}

void Rocket::HitTheObstacle(float p[3]) {
  if (log_rocket) consolePrintf("hit_the_obstacle %f\n", static_cast<double>(p[2]));
  spawnExplosionBitmap(p, 0);
}

void Rocket::HitTheRobot(Robot* r) {
  assertRobot(r, "rock", __LINE__, "r");
  // A hit distance of zero is replaced with 100 before it is used as a divisor.
  if (rocket_robot_hit_dist == 0) rocket_robot_hit_dist = 100;
  r->TakeDamage(Owner(), params->fp);
  // The flash's place is only for the picture: the cosmetic generator.
  const int h = rocket_robot_hit_dist;
  // Each offset is the cosmetic draw minus 16384, taken modulo the hit distance, so its size stays
  // below that distance.
  const float p[3] = {r->pos[0] + static_cast<float>((cosmeticRand() - 16384) % h),
                      r->pos[1] + static_cast<float>((cosmeticRand() - 16384) % h), r->head_height};
  if (log_rocket) consolePrintf("hit_the_robot %f\n", static_cast<double>(p[2]));
  spawnExplosionBitmap(p, 0);
}

void Rocket::StartLight() {
  lightSlot = allocLight();
  // With no free light the slot stays negative, and every light method then does nothing.
  if (lightSlot < 0) return;
  DynamicLight& l = gDynamicLights[lightSlot];
  l.x = pos[0];
  l.y = pos[1];
  l.z = -pos[2];
  // These are the squares of 1500 and 100.
  l.range2 = 2250000.0f;
  l.inner2 = 10000.0f;
  l.r = 255.0f;
  l.g = 180.0f;
  l.b = 0.0f;
}

void Rocket::MoveEffects(const float p[3]) {
  if (lightSlot < 0) return;
  DynamicLight& l = gDynamicLights[lightSlot];
  l.x = p[0];
  l.y = p[1];
  l.z = p[2];
}

void Rocket::StopEffects() {
  if (lightSlot < 0) return;
  // A range of zero turns the light off. The slot then becomes -1, so repeated calls do nothing.
  gDynamicLights[lightSlot].range2 = 0.0f;
  lightSlot = -1;
}
