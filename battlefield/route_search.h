// Cell floods, the straight-line fallback route, quarter-cell sight lines and the search stamp they share.
#pragma once
#include <cstdint>

class Robot;
struct EnemyListEntry;

// A cell of a route or flood. Routes are stored goal first; point count - 1 is the start.
struct RoutePoint {
  int16_t x;
  int16_t y;
  int32_t steps;
};
static_assert(sizeof(RoutePoint) == 8, "RoutePoint is 8 bytes");

// Marks cells touched by the running search; always 1..16383.
extern uint32_t gSearchStamp;
constexpr uint32_t SEARCH_STAMP_LIMIT = 0x4000;

// Tie-break order of every flood, search and walk: the four straight steps first.
inline constexpr int8_t gNeighbourSteps[8][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}, {-1, -1}, {-1, 1}, {1, -1}, {1, 1}};

// The ring every flood works through. It holds a whole grid of cells, and a flood pushes each cell
// at most once, so it cannot overflow.
constexpr uint32_t ROUTE_QUEUE_SIZE = 128 * 128;
constexpr uint32_t ROUTE_QUEUE_MASK = ROUTE_QUEUE_SIZE - 1;
extern RoutePoint gRouteQueue[ROUTE_QUEUE_SIZE];
extern uint32_t gRouteQueueIn;
extern uint32_t gRouteQueueOut;

// Statistics: floods and searches, and cell points tested by the sight lines.
extern int32_t fpps;
extern int32_t csps;

extern int32_t show_paths;
extern int32_t show_path_tile_nr;
extern int32_t show_path_tile_nr2;
extern int32_t can_see_ground_skip;

// Ends a search: advances the stamp (clearing every stamp and search bit when it wraps).
void newPathSearch();

// Straight-line fallback route from (x1, y1) towards (x2, y2) up to the first blocked cell, goal first.
// Writes at most `capacity` points: a longer line keeps the points nearest the start.
void findApproximateWay(int32_t x1, int32_t y1, int32_t x2, int32_t y2, RoutePoint* route, int32_t* count,
                        int32_t capacity);

// Flood from (x, y): SEARCH_VISITED on every cell that sees the start within range steps.
void markVisibleCells(int32_t x, int32_t y, int32_t layer, int32_t range);
bool canWalkStraight(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// The firing cell for an attack on the goal; `from` packs the unit's cell (x low, y high, signed 16 bits).
float findApproachCell(int32_t goalX, int32_t goalY, int32_t range, int32_t from, int32_t unused, RoutePoint* out,
                       int32_t liquidLimit);
// Marks the candidates standing within range steps of (x, y); returns 0.
int markReachableTargets(Robot* robot, int32_t owner, int32_t x, int32_t y, int32_t range, EnemyListEntry* entries,
                         int32_t count);

// Quarter-cell sight lines between two world points.
bool lineOfSightStrict(float x1, float y1, float x2, float y2);
bool canSee(float x1, float y1, float x2, float y2);
bool canSeeForceField(float x1, float y1, float x2, float y2);
bool canSeeGround(float x1, float y1, float x2, float y2);

// Whether one step between neighbouring cells of a layer is free.
bool canStepTo(int32_t layer, int32_t x1, int32_t y1, int32_t x2, int32_t y2);

// Returns the search state to its start (stamp 1, empty ring, counters 0).
void resetRouteSearch();
