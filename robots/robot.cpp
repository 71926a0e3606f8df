// The robot record: construction, creation, the robot list, numbering, ids and placement.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "robots/robot.h"
#include "robots/base_services.h"
#include "robots/player.h"
#include "battlefield/grid.h"
#include "battlefield/level_data.h"
#include "core/adjust.h"
#include "core/log.h"
#include "core/sound/sound.h"
#include "core/startup.h"
#include "platform/platform.h"
#include "robots/robot_index.h"
#include "robots/legs.h"

Robot* gRobots = nullptr;
float initial_energy_base = 0.0f;
static FloatAdjustable adj_initial_energy_base("initial_energy_base", &initial_energy_base);

namespace {
int32_t gNumberCounters[4] = {};
int32_t gOwnerlessCounter = 0;
// Index id - 1 holds the linked robot with that id; removed robots leave null behind, so an id is
// never reused within a game.
std::vector<Robot*> gRobotTable;
}  // namespace

Robot::Robot(int player) : owner(player) {
  if (!gNetworkGame && player == human_player_nr && campaignItemFlag(ITEM_SECRET_INVULNERABLE)) invulnerable_timer = 300;
}

Robot::~Robot() {
  robotIndexRemove(this);
  if (infection_sound) stopChannel(infection_sound);
  debugLog("%s = %d\n", "0", 0);
  if (owner < 0) owner = saved_owner;
  debugLog("%s = %d\n", "11", 11);
  if (owner == human_player_nr) {
    if (kills > gHumanMaxKills) gHumanMaxKills = kills;
  } else if (kills > gOtherMaxKills) {
    gOtherMaxKills = kills;
  }
  debugLog("%s = %d\n", "1", 1);
  if (id != 0 && id <= gRobotTable.size() && gRobotTable[id - 1] == this) gRobotTable[id - 1] = nullptr;
  delete legs;
  debugLog("%s = %d\n", "2", 2);
  // The head's memory goes back without a destructor: a head holds nothing of its own.
  freeMemory(head ? dynamic_cast<void*>(head) : nullptr);
  debugLog("%s = %d\n", "3", 3);
  delete ai_data;
  debugLog("%s = %d\n", "4", 4);
}

Robot* CreateRobot(int player, int headIndex, int legsIndex, int booster) {
  Robot* r = new Robot(player);
  r->booster = booster;
  if (booster == 6) r->camouflaged = 1;
  r->head = gHeadDefs[headIndex]->CreateHead();
  r->legs = gLegsDefs[legsIndex]->CreateLegs();
  r->heading = 0;
  r->pos[0] = 0.0f;
  r->pos[1] = 0.0f;
  r->pos[2] = -5.0f;
  const float e = initial_energy_base * static_cast<float>(gLegsDefs[legsIndex]->InitialEnergy);
  r->energy = r->max_energy = static_cast<int32_t>(std::lrint(e));
  r->head->robot = r;
  r->legs->robot = r;
  return r;
}

void Robot::Link() {
  next = gRobots;
  prev = nullptr;
  if (gRobots) gRobots->prev = this;
  gRobots = this;
  robotIndexAdd(this);
  if (owner >= 0) {
    if (Player* p = playerAt(owner)) ++p->robotsAlive;
    number = gNumberCounters[owner & 3]++;
  } else {
    number = gOwnerlessCounter++;
  }
  gRobotTable.push_back(this);
  id = static_cast<uint32_t>(gRobotTable.size());
  creation_tick = platTicks();
}

void Robot::CreateAiData() { ai_data = new AiData(pos[0], pos[1]); }

uint32_t robotsLinkedSoFar() { return static_cast<uint32_t>(gRobotTable.size()); }

Robot* findRobotById(uint32_t robotId) {
  if (robotId == 0 || robotId > gRobotTable.size()) return nullptr;
  return gRobotTable[robotId - 1];
}

int robotCount() {
  int n = 0;
  for (Robot* r = gRobots; r; r = r->next) ++n;
  return n;
}

void postUpdateRobots() {
  for (Robot* r = gRobots; r; r = r->next) r->PostUpdate();
}

void removeDeadRobots() {
  for (Robot* r = gRobots; r;) {
    Robot* next = r->next;
    if (r->to_be_removed) {
      if (r->prev) r->prev->next = r->next;
      else gRobots = r->next;
      if (r->next) r->next->prev = r->prev;
      if (r->owner >= 0)
        if (Player* p = playerAt(r->owner)) --p->robotsAlive;
      r->deleted = 1;
      robotIndexRemove(r);
      if (r->legs->shown == 1) r->legs->Hide();
      delete r;
    }
    r = next;
  }
}

void resetRobotNumbering() {
  for (int32_t& c : gNumberCounters) c = 0;
  gOwnerlessCounter = 0;
  if (!gRobots) gRobotTable.clear();
}

void numberRobots() {
  int32_t counts[4] = {};
  // Negative owners are numbered per owner too; a few distinct ones are all the game makes.
  std::vector<std::pair<int32_t, int32_t>> negative;
  for (Robot* r = gRobots; r; r = r->next) {
    if (r->owner >= 0 && r->owner < 4) {
      r->number = counts[r->owner]++;
      continue;
    }
    bool found = false;
    for (auto& [o, c] : negative)
      if (o == r->owner) {
        r->number = c++;
        found = true;
        break;
      }
    if (!found) {
      negative.emplace_back(r->owner, 1);
      r->number = 0;
    }
  }
}

void assertRobot(const Robot* robot, const char* file, int line, const char* name) {
  if (robot && !robot->deleted) return;
  quitOnError("Robot assertion failed (%s: %d) %s = %p %s->deleted = %d\n", file, line, name,
              static_cast<const void*>(robot), name, robot ? robot->deleted : 0);
}

int32_t gRobotsProducedHuman = 0, gRobotsProducedOther = 0;
int32_t gStatRobotsPlaced[4] = {};

namespace {
bool cellOnMap(int x, int y) {
  return x >= 0 && y >= 0 && x < map_size_x && y < map_size_y && x < MAX_MAP_SIZE && y < MAX_MAP_SIZE;
}

// A robot asked for on a cell that already holds one would be lost from the robot map (the cell names
// one robot), so it goes to the nearest open inner cell that is free in its layer: rings of growing size
// around the cell, each row by row. False when the map has none.
bool nearestFreeCell(int layer, int* x, int* y) {
  auto taken = [layer](int cx, int cy) { return cellOnMap(cx, cy) && RobotMap[layer][cy][cx] != nullptr; };
  if (!taken(*x, *y)) return true;
  for (int ring = 1; ring < MAX_MAP_SIZE; ++ring)
    for (int cy = *y - ring; cy <= *y + ring; ++cy)
      for (int cx = *x - ring; cx <= *x + ring; ++cx) {
        if (std::abs(cx - *x) != ring && std::abs(cy - *y) != ring) continue;
        if (cx < 1 || cy < 1 || cx >= std::min(map_size_x, MAX_MAP_SIZE) - 1 ||
            cy >= std::min(map_size_y, MAX_MAP_SIZE) - 1)
          continue;
        if ((Battlefield[0][cy][cx].flags & CELL_BLOCKED) != 0 || taken(cx, cy)) continue;
        debugLog("placeRobot: cell %d,%d is taken, placed on %d,%d\n", *x, *y, cx, cy);
        *x = cx;
        *y = cy;
        return true;
      }
  return false;
}
}  // namespace

Robot* placeRobot(int player, int cellX, int cellY, int head, int legs, int booster) {
  // Level scripts place robots by catalogue number: one the loaded catalogue lacks places nothing.
  if (head < 0 || head >= gHeadDefCount || head >= MAX_PART_DEFS || !gHeadDefs[head] || legs < 0 ||
      legs >= gLegsDefCount || legs >= MAX_PART_DEFS || !gLegsDefs[legs]) {
    debugLog("placeRobot: no head %d or legs %d in the catalogue, nothing placed\n", head, legs);
    return nullptr;
  }
  Robot* r = CreateRobot(player, head, legs, booster);
  if (!nearestFreeCell(r->legs->layer, &cellX, &cellY))
    debugLog("placeRobot: no free cell near %d,%d; the robot shares it\n", cellX, cellY);
  r->pos[0] = static_cast<float>(cellX * 200 + 100);
  r->pos[1] = static_cast<float>(cellY * 200 + 100);
  r->pos[2] = -5.0f;
  // prev_pos keeps the constructor's point, as for a deployed robot: the first update sees the robot
  // arrive at its cell, so a trigger there hears it come.
  r->legs->Show();
  r->Link();
  if (player >= 0 && player < 4) ++gStatRobotsPlaced[player];
  if (player == human_player_nr) ++gRobotsProducedHuman;
  else ++gRobotsProducedOther;
  r->CreateAiData();
  return r;
}
