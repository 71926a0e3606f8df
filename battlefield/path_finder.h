// The bidirectional grid route search in its five kinds (walking, teleporting, rolling, rockets, jumping).
#pragma once
#include <cstdint>
#include "battlefield/route_search.h"

struct PathHeapEntry {
  int16_t x;
  int16_t y;
  int16_t priority;
};

constexpr int32_t PATH_HEAP_SIZE = 2000;
extern PathHeapEntry gStartHeap[PATH_HEAP_SIZE + 1];  // 1-based; entry 0 is the sentinel
extern PathHeapEntry gGoalHeap[PATH_HEAP_SIZE + 1];
extern int32_t hs1;
extern int32_t hs2;

// Flag bits that make a cell impassable for the running search (set by the caller before each search).
extern uint32_t gWalkMask;
// Largest number of heap pops of the searches since the caller last cleared it.
extern int32_t gPathSearchPops;
// The jumping kinds' steps: the eight neighbours in their order, then the straight jumps.
inline constexpr int8_t gJumpSteps[16][2] = {{0, -1}, {0, 1},  {-1, 0}, {1, 0}, {-1, -1}, {-1, 1}, {1, -1}, {1, 1},
                                             {0, -2}, {0, 2},  {-2, 0}, {2, 0}, {0, -3},  {0, 3},  {-3, 0}, {3, 0}};

extern int32_t pathfind_debugging;
extern float max_jetpack_obstacle_height;

enum class PathSearchKind { Walk, Teleport, Cube, Rocket, Kangaroo };

// Each plans from (x1, y1) to (x2, y2) on layer 0 into route (goal first) and *count.
// Result 1: a route of *count points. Result 0: no route (*count 0), or the straight-line fallback.
// The route never holds more than `capacity` points: a longer route fails and falls back.
int findPathWalk(int32_t x1, int32_t y1, int32_t x2, int32_t y2, RoutePoint* route, int32_t* count, int32_t capacity);
int findPathTeleport(int32_t x1, int32_t y1, int32_t x2, int32_t y2, RoutePoint* route, int32_t* count,
                     int32_t capacity);
int findPathCube(int32_t x1, int32_t y1, int32_t x2, int32_t y2, RoutePoint* route, int32_t* count, int32_t capacity);
int findPathRocket(int32_t x1, int32_t y1, int32_t x2, int32_t y2, RoutePoint* route, int32_t* count,
                   int32_t capacity);
int findPathKangaroo(int32_t x1, int32_t y1, int32_t x2, int32_t y2, RoutePoint* route, int32_t* count,
                     int32_t capacity);
int findPath(PathSearchKind kind, int32_t x1, int32_t y1, int32_t x2, int32_t y2, RoutePoint* route, int32_t* count,
             int32_t capacity);

// Whether the search kind may step from (ax, ay) to (bx, by) under the current walk mask.
bool pathStepAllowed(PathSearchKind kind, int32_t ax, int32_t ay, int32_t bx, int32_t by);

// Empties the heaps and clears the pop statistic and the walk mask (tests and benchmarks only).
void resetPathFinder();
