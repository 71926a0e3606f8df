// The legs' world: the logic test world with the sample legs adjustables, walls drawn from text, a
// per-frame legs driver in the order the robot's update calls the legs, and the occupancy invariant.
#pragma once
#include <string>
#include <vector>

#include "battlefield/grid.h"
#include "battlefield/path_finder.h"
#include "battlefield/route_search.h"
#include "robots/legs.h"
#include "tests/logic/world_fixture.h"

namespace logictest {
class LegsTest : public WorldTest {
 public:
  void SetUp() override {
    WorldTest::SetUp();
    // The search stamp and route values enter the checksum: start every test from the same search state.
    resetRouteSearch();
    resetPathFinder();
    seek_if_occupied_range = 6;
    angry_when_see_moving = 40;
    route_avoid_length = 6;
    assume_better_route_param = 10;
    initial_return_timeout = 90;
    try_return_below = 45;
    turn_tollerancy = 8.0f;
    snail_walk_start = 10, snail_walk_end = 30, snail_frame_count = 40, snail_speed = 2.5f;
    max_amphibian_level = 45.0f, amphibian_amplitude = 4.0f;
    disable_legs_sounds = 1;
  }
  void TearDown() override {
    seek_if_occupied_range = angry_when_see_moving = route_avoid_length = assume_better_route_param = 0;
    initial_return_timeout = try_return_below = 0;
    turn_tollerancy = 0.0f;
    disable_legs_sounds = 0;
    WorldTest::TearDown();
  }
  // Rows of text: '#' a wall, '~' shallow water (second depth), 'W' deep water (fourth depth), 'a' acid;
  // the outermost cells are the map border. Sets the map size.
  static void drawMap(const std::vector<std::string>& rows) {
    const int h = static_cast<int>(rows.size()), w = static_cast<int>(rows[0].size());
    clearBattlefieldCells();
    setMapSize(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        uint32_t f = 0;
        switch (rows[y][x]) {
          case '#': f = CELL_PERMANENT | CELL_BLOCKED; break;
          case '~': f = CELL_WATER_DEPTH2; break;
          case 'W': f = CELL_WATER_DEPTH4; break;
          case 'a': f = CELL_ACID; break;
          default: break;
        }
        if (x == 0 || y == 0 || x == w - 1 || y == h - 1) f |= CELL_BORDER_MARK;
        Battlefield[0][y][x].flags = f;
      }
  }
  // An empty world again between the rows of a table: no robots, clear cells, fresh route searches.
  static void freshWorld() {
    abortGame();
    createLocalTransport();
    InitPlayers();
    clearBattlefieldCells();
    resetRouteSearch();
    resetPathFinder();
  }
  static RoutePoint at(int x, int y) { return RoutePoint{static_cast<int16_t>(x), static_cast<int16_t>(y), 0}; }
  // One logic frame of the legs of every robot, as the robot's update calls them.
  static void stepLegs() {
    ++gLogicFrame;
    for (Robot* r = gRobots; r; r = r->next) {
      r->legs->UpdateHeight();
      r->legs->StartQueuedMove();
      r->legs->ReturnToPost();
      r->legs->FollowRoute();
      r->legs->Update();
    }
  }
  static bool on(const Robot* r, int x, int y) { return r->legs->cell.x == x && r->legs->cell.y == y; }
  static bool idle(const Robot* r) { return r->legs->cur_route < 0 && !r->legs->segment_walking; }
  // Empty when every robot holds exactly the cells its position gives and the grid agrees; else what is wrong.
  static std::string occupancyFault() {
    auto same = [](const RoutePoint& a, const RoutePoint& b) { return a.x == b.x && a.y == b.y; };
    int held = 0;
    for (const Robot* r = gRobots; r; r = r->next) {
      const RobotLegs* l = r->legs;
      const std::string who = "robot " + std::to_string(r->id);
      if (l->shown != 1) return who + " is not shown";
      RoutePoint expected = at(worldToCell(r->pos[0]), worldToCell(r->pos[1]));
      if (l->segment_walking && !same(expected, l->segment_from) && !same(expected, l->segment_corner) &&
          !same(expected, l->segment_to))
        expected = l->segment_corner;
      if (!same(expected, l->cell)) return who + " holds a cell its position does not give";
      std::vector<RoutePoint> cells{l->cell};
      if (l->segment_walking) {
        cells.push_back(l->segment_corner);
        cells.push_back(l->segment_to);
      }
      for (size_t i = 0; i < cells.size(); ++i) {
        bool repeat = false;
        for (size_t j = 0; j < i; ++j) repeat = repeat || same(cells[i], cells[j]);
        if (repeat) continue;
        const RoutePoint& c = cells[i];
        if (RobotMap[0][c.y][c.x] != r) return who + " is missing from the robot map at one of its cells";
        if ((Battlefield[0][c.y][c.x].flags & (CELL_ROBOT | CELL_BLOCKED)) != (CELL_ROBOT | CELL_BLOCKED))
          return who + " holds a cell without the robot flags";
        ++held;
      }
    }
    int marked = 0;
    for (int y = 0; y < map_size_y; ++y)
      for (int x = 0; x < map_size_x; ++x) {
        if (RobotMap[0][y][x]) ++marked;
        if (!RobotMap[0][y][x] && (Battlefield[0][y][x].flags & CELL_ROBOT)) return "a robot flag without a robot";
        if (Battlefield[0][y][x].flags & (CELL_LEGS_START | CELL_LEGS_ROUTE)) return "a making-room mark was left";
      }
    if (marked != held) return "the robot map holds cells no robot claims";
    return "";
  }
};
}  // namespace logictest
