// The grid route search as it stood before its expansion loop moved onto a compact copy of the grid:
// kept word for word so that a test can run it and the current search side by side.
#pragma once
#include <cstdlib>

#include "battlefield/grid.h"
#include "battlefield/path_finder.h"
#include "battlefield/route_search.h"
#include "core/log.h"
#include "ui/grid_markers.h"

namespace baseline {

namespace {

// Lowered ground or a diagonal-pass cell beside a diagonal step does not stop it.
constexpr uint32_t CELL_DIAGONAL_EXEMPT = CELL_LOWERED | CELL_DIAGONAL_PASS;
// A rocket flies into robots and main bases even though they block.
constexpr uint32_t CELL_ROCKET_TARGET = CELL_ROBOT | CELL_MAIN_BASE;

// Layer 0 indexed [y][x]; callers keep (x, y) on the map.
inline BattlefieldCell& cell0(int32_t x, int32_t y) { return Battlefield[0][y][x]; }
// Any bit of gWalkMask on the cell blocks it; bits outside the mask are ignored, so the mask set
// before a search decides which kinds of blocked cell count.
inline bool isFree(int32_t x, int32_t y) { return (cell0(x, y).flags & gWalkMask) == 0; }
inline bool isExempt(int32_t x, int32_t y) { return (cell0(x, y).flags & CELL_DIAGONAL_EXEMPT) != 0; }
// Rockets ignore gWalkMask: a cell with CELL_BLOCKED is refused unless it also carries a robot or
// main-base bit.
inline bool rocketPasses(int32_t x, int32_t y) {
  const uint32_t f = cell0(x, y).flags;
  return (f & CELL_ROCKET_TARGET) != 0 || (f & CELL_BLOCKED) == 0;
}

// The target must be free; a diagonal also needs each of the two corner cells it cuts past to be
// free or exempt.
bool walkRule(int32_t ax, int32_t ay, int32_t bx, int32_t by) {
  if (!isFree(bx, by)) return false;
  if (ax == bx || ay == by) return true;
  return (isFree(ax, by) || isExempt(ax, by)) && (isFree(bx, ay) || isExempt(bx, ay));
}

// Reached only for non-adjacent steps, so a and b differ; the jump tables' long entries are
// straight, and each cell strictly between the ends is checked for CELL_TUNNEL.
bool jumpRule(int32_t ax, int32_t ay, int32_t bx, int32_t by) {
  if (!isFree(ax, ay) || !isFree(bx, by)) return false;
  if (ax == bx) {
    const int32_t s = by > ay ? 1 : -1;
    for (int32_t y = ay + s; y != by; y += s)
      if (cell0(ax, y).flags & CELL_TUNNEL) return false;
  } else if (ay == by) {
    const int32_t s = bx > ax ? 1 : -1;
    for (int32_t x = ax + s; x != bx; x += s)
      if (cell0(x, ay).flags & CELL_TUNNEL) return false;
  }
  return true;
}

struct KindInfo {
  const int8_t (*steps)[2];
  int32_t stepCount;
};

// The cube takes only the first four entries of gNeighbourSteps; the jumping kinds take all 16 of
// gJumpSteps.
KindInfo kindInfo(PathSearchKind kind) {
  switch (kind) {
    case PathSearchKind::Teleport:
    case PathSearchKind::Kangaroo:
      return {gJumpSteps, 16};
    case PathSearchKind::Cube:
      return {gNeighbourSteps, 4};
    default:
      return {gNeighbourSteps, 8};
  }
}

// The per-cell test of the cube and rocket kinds (their smoothing and extraction use it).
bool cellPasses(PathSearchKind kind, int32_t x, int32_t y) {
  // Used where extraction and smoothing test cells instead of steps, for the cube and rockets.
  return kind == PathSearchKind::Rocket ? rocketPasses(x, y) : isFree(x, y);
}

// The kind's step rule for cells already known to lie on the map.
template <PathSearchKind K>
inline bool stepRule(int32_t ax, int32_t ay, int32_t bx, int32_t by) {
  if constexpr (K == PathSearchKind::Walk || K == PathSearchKind::Teleport) {
    return walkRule(ax, ay, bx, by);
  } else if constexpr (K == PathSearchKind::Cube) {
    return isFree(bx, by);
  } else if constexpr (K == PathSearchKind::Rocket) {
    return rocketPasses(bx, by);
  } else {
    if (std::abs(bx - ax) <= 1 && std::abs(by - ay) <= 1) return walkRule(ax, ay, bx, by);
    return jumpRule(ax, ay, bx, by);
  }
}

// One min-heap of cells, 1-based, with a sentinel of priority -1 in entry 0.
struct PathHeap {
  // Both pointers name shared globals, so a heap's contents outlive one Search and run() reseeds
  // them.
  PathHeapEntry* e;
  int32_t* size;

  void insert(int32_t x, int32_t y, int16_t priority) {
    // A full heap drops the entry; the cell stays marked as reached.
    if (*size >= PATH_HEAP_SIZE) return;
    // The new entry sifts up from the next free slot; entry 0 holds -1, below any priority, so the
    // loop stops at the root.
    int32_t i = *size + 1;
    *size = i;
    e[0].priority = -1;
    while (priority < e[i / 2].priority) {
      e[i] = e[i / 2];
      i /= 2;
    }
    e[i] = {static_cast<int16_t>(x), static_cast<int16_t>(y), priority};
  }

  // Needs *size >= 1; run() checks both heaps before each round, and expanding one front only
  // inserts into its own heap.
  PathHeapEntry pop() {
    const PathHeapEntry top = e[1];
    const PathHeapEntry moved = e[*size];
    *size -= 1;
    const int32_t n = *size;
    int32_t i = 1;
    while (i <= n / 2) {
      int32_t c = 2 * i;
      // Branch-free choice of the child (the right one on ties); e[c + 1] stays inside the array.
      c += static_cast<int32_t>((c < n) & (e[c + 1].priority <= e[c].priority));
      if (moved.priority <= e[c].priority) break;
      e[i] = e[c];
      i = c;
    }
    // A heap that just emptied gets nothing written back.
    if (n >= 1) e[i] = moved;
    return top;
  }
};

// One level of the route extraction that met several candidates.
struct ExtractFrame {
  // Truncating the route to first discards everything this level and its descendants appended.
  int32_t first;  // index of this level's first point in the route
  int32_t candidateCount;
  // Index of the candidate this level tries next.
  int32_t next;
  // Sixteen slots hold a candidate from every entry of the largest step table.
  int16_t candidates[16][2];
};

// Deep enough for a route through every cell: a cell is on the route being extracted at most once.
ExtractFrame gExtractFrames[MAX_MAP_SIZE * MAX_MAP_SIZE];

// One bidirectional search for kind K: run() alternates popping the start and goal heaps, expand()
// claims neighbours for a front until it steps into the other front, and join() walks both fronts
// back, extracts the route into route_ goal first and smooths it, or falls back to
// findApproximateWay.
template <PathSearchKind K>
class Search {
 public:
  Search(int32_t x1, int32_t y1, int32_t x2, int32_t y2, RoutePoint* route, int32_t* count, int32_t capacity)
      : info_(kindInfo(K)), x1_(x1), y1_(y1), x2_(x2), y2_(y2), route_(route), count_(count), capacity_(capacity),
        sizeX_(map_size_x), sizeY_(map_size_y) {}

  int run();

 private:
  static bool stepAllowed(int32_t ax, int32_t ay, int32_t bx, int32_t by) { return stepRule<K>(ax, ay, bx, by); }
  int16_t priority(bool startFront, int32_t x, int32_t y) const {
    const int32_t tx = startFront ? x2_ : x1_, ty = startFront ? y2_ : y1_;
    // The priority is the Manhattan distance to the far end plus the route value, cast to int16_t.
    return static_cast<int16_t>(std::abs(tx - x) + std::abs(ty - y) + cell0(x, y).routeValue);
  }
  bool inMap(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < sizeX_ && y < sizeY_; }
  // Returns 1 or 0 when the search ended while expanding, -1 to go on.
  int expand(bool startFront, const PathHeapEntry& p);
  int join(bool startFront, int32_t px, int32_t py, int32_t nx, int32_t ny);
  bool backtrackFront(int32_t cx, int32_t cy, int32_t ex, int32_t ey, uint32_t bit);
  bool extractRoute();
  int walkLevel(ExtractFrame& frame, int32_t cx, int32_t cy);
  bool append(int32_t x, int32_t y);
  void smoothRoute();
  // Every result past the early returns of run() goes through here, so newPathSearch is skipped on
  // refused calls and on equal ends; gPathSearchPops keeps the largest pop count seen.
  int finish(int result) {
    newPathSearch();
    if (pops_ > gPathSearchPops) gPathSearchPops = pops_;
    return result;
  }

  static constexpr PathSearchKind kind_ = K;
  KindInfo info_;
  int32_t x1_, y1_, x2_, y2_;
  RoutePoint* route_;
  int32_t* count_;
  int32_t capacity_;
  int32_t pops_ = 0;
  int32_t total_ = 0;
  bool overflow_ = false;
  int32_t sizeX_, sizeY_;
  // Both heaps write into the globals gStartHeap/hs1 and gGoalHeap/hs2.
  PathHeap startHeap_{gStartHeap, &hs1};
  PathHeap goalHeap_{gGoalHeap, &hs2};
};

template <PathSearchKind K>
int Search<K>::run() {
  if (pathfind_debugging) debugLog("Finding the way (%d,%d) to (%d,%d)\n", x1_, y1_, x2_, y2_);
  *count_ = 0;
  // Refused before any cell is indexed; finish is not called.
  if (!inMap(x1_, y1_) || !inMap(x2_, y2_) || capacity_ < 1 || !route_) {
    debugLog("Route search (%d,%d) to (%d,%d) outside the map or without room\n", x1_, y1_, x2_, y2_);
    return 0;
  }
  if (x1_ == x2_ && y1_ == y2_) {
    *count_ = 1;
    route_[0].x = static_cast<int16_t>(x1_);
    route_[0].y = static_cast<int16_t>(y1_);
    return 1;
  }
  BattlefieldCell& s = cell0(x1_, y1_);
  s.searchStamp = gSearchStamp;
  s.routeValue = 0;
  // Each end is stamped at route value 0 with its own front bit and no other.
  s.flags = (s.flags & ~(SEARCH_FROM_START | SEARCH_FROM_GOAL)) | SEARCH_FROM_START;
  BattlefieldCell& g = cell0(x2_, y2_);
  g.searchStamp = gSearchStamp;
  g.routeValue = 0;
  g.flags = (g.flags & ~(SEARCH_FROM_START | SEARCH_FROM_GOAL)) | SEARCH_FROM_GOAL;
  // Both heaps start with their end at the Manhattan distance: (1,1) to (20,1) gives 19.
  const auto first = static_cast<int16_t>(std::abs(x2_ - x1_) + std::abs(y2_ - y1_));
  gStartHeap[1] = {static_cast<int16_t>(x1_), static_cast<int16_t>(y1_), first};
  gGoalHeap[1] = {static_cast<int16_t>(x2_), static_cast<int16_t>(y2_), first};
  hs1 = 1;
  hs2 = 1;
  for (;;) {
    // A dry heap means the fronts cannot meet: the result is 0 with an empty route and no
    // fallback.
    if (hs1 < 1 || hs2 < 1) {
      *count_ = 0;
      return finish(0);
    }
    if (pathfind_debugging) debugLog("hs1=%d hs2=%d\n", hs1, hs2);
    const PathHeapEntry p = startHeap_.pop();
    ++pops_;
    // A border cell is not expanded; continue restarts the round, so the goal front loses this
    // turn.
    if (p.x < 1 || p.y < 1 || p.x >= sizeX_ - 1 || p.y >= sizeY_ - 1) continue;
    int r = expand(true, p);
    if (r >= 0) return r;
    const PathHeapEntry q = goalHeap_.pop();
    ++pops_;
    if (q.x < 1 || q.y < 1 || q.x >= sizeX_ - 1 || q.y >= sizeY_ - 1) continue;
    r = expand(false, q);
    if (r >= 0) return r;
  }
}

template <PathSearchKind K>
int Search<K>::expand(bool startFront, const PathHeapEntry& p) {
  const uint32_t own = startFront ? SEARCH_FROM_START : SEARCH_FROM_GOAL;
  const uint32_t other = startFront ? SEARCH_FROM_GOAL : SEARCH_FROM_START;
  PathHeap& heap = startFront ? startHeap_ : goalHeap_;
  // Every neighbour reached from p costs one more than p, jumps included.
  const int32_t cost = cell0(p.x, p.y).routeValue + 1;
  for (int32_t k = 0; k < info_.stepCount; ++k) {
    const int32_t nx = p.x + info_.steps[k][0], ny = p.y + info_.steps[k][1];
    if (!inMap(nx, ny)) continue;
    if (pathfind_debugging) debugLog(startFront ? "1 Checking (%d,%d)\n" : "2 Checking (%d,%d)\n", nx, ny);
    BattlefieldCell& n = cell0(nx, ny);
    if (n.searchStamp == gSearchStamp) {
      // Cells already reached this search are only considered when the step into them is allowed.
      if (!stepAllowed(p.x, p.y, nx, ny)) continue;
      if (n.flags & other) return join(startFront, p.x, p.y, nx, ny);
      // A cheaper way lowers the route value and pushes the cell again; its older entry stays in
      // the heap and is expanded again when popped.
      if ((n.flags & own) && cost < n.routeValue) {
        if (pathfind_debugging) debugLog("found better way\n");
        n.routeValue = cost;
        heap.insert(nx, ny, priority(startFront, nx, ny));
      }
    } else if (stepAllowed(p.x, p.y, nx, ny)) {
      if (pathfind_debugging) debugLog(startFront ? "found a way\n" : "found the way\n");
      // An unreached, enterable cell is claimed: this front's bit, cost and the current stamp.
      n.flags = (n.flags & ~(SEARCH_FROM_START | SEARCH_FROM_GOAL)) | own;
      n.routeValue = cost;
      n.searchStamp = gSearchStamp;
      heap.insert(nx, ny, priority(startFront, nx, ny));
    }
  }
  return -1;
}

template <PathSearchKind K>
int Search<K>::join(bool startFront, int32_t px, int32_t py, int32_t nx, int32_t ny) {
  const uint32_t own = startFront ? SEARCH_FROM_START : SEARCH_FROM_GOAL;
  const uint32_t other = startFront ? SEARCH_FROM_GOAL : SEARCH_FROM_START;
  const int32_t otherEndX = startFront ? x2_ : x1_, otherEndY = startFront ? y2_ : y1_;
  const int32_t ownEndX = startFront ? x1_ : x2_, ownEndY = startFront ? y1_ : y2_;
  if (pathfind_debugging) debugLog("found join\n");
  if (pathfind_debugging) debugLog("Backtrack... %d,%d %d,%d\n", nx, ny, otherEndX, otherEndY);
  // First walk: from the meeting cell down the other front to that front's end.
  const bool first = backtrackFront(nx, ny, otherEndX, otherEndY, other);
  BattlefieldCell& n = cell0(nx, ny);
  // The meeting cell then joins this front one above the popped cell: a popped start cell at 5
  // meeting a goal cell at 3 becomes 6, so the second walk descends 6, 5, … to the start.
  n.routeValue = cell0(px, py).routeValue + 1;
  n.flags = (n.flags & ~other) | own;
  bool second = false;
  if (first) {
    if (pathfind_debugging) debugLog("Backtrack... %d,%d %d,%d\n", nx, ny, ownEndX, ownEndY);
    second = backtrackFront(nx, ny, ownEndX, ownEndY, own);
  }
  // A goal-front join is extracted even when a walk back failed; a start-front join needs both
  // walks to succeed.
  if ((!startFront || (first && second)) && extractRoute()) {
    smoothRoute();
    return finish(1);
  }
  dumpPathMap(0);
  // Otherwise the approximate way fills the route, and the result is still 0.
  findApproximateWay(x1_, y1_, x2_, y2_, route_, count_, capacity_);
  return finish(0);
}

template <PathSearchKind K>
bool Search<K>::backtrackFront(int32_t cx, int32_t cy, int32_t ex, int32_t ey, uint32_t bit) {
  for (;;) {
    // Every cell visited is marked, the end cell too, so extraction can follow the marks.
    cell0(cx, cy).flags |= SEARCH_ON_ROUTE;
    if (cx == ex && cy == ey) return true;
    int32_t bestX = -1, bestY = -1;
    // The first pass demands the step from the neighbour into the current cell; the second takes
    // any lower neighbour of the front.
    for (int pass = 0; pass < 2 && bestX < 0; ++pass) {
      int32_t lowest = cell0(cx, cy).routeValue;
      for (int32_t k = 0; k < info_.stepCount; ++k) {
        const int32_t mx = cx + info_.steps[k][0], my = cy + info_.steps[k][1];
        if (!inMap(mx, my)) continue;
        const BattlefieldCell& m = cell0(mx, my);
        // Only strictly lower route values qualify, so the walk always ends, at the end cell or
        // with no lower neighbour.
        if (m.searchStamp != gSearchStamp || !(m.flags & bit) || m.routeValue >= lowest) continue;
        if (pass == 0 && !stepAllowed(mx, my, cx, cy)) continue;
        lowest = m.routeValue;
        bestX = mx;
        bestY = my;
      }
    }
    if (bestX < 0) return false;
    cx = bestX;
    cy = bestY;
  }
}

template <PathSearchKind K>
bool Search<K>::append(int32_t x, int32_t y) {
  // A full buffer sets overflow_, which extractRoute turns into outright failure.
  if (total_ >= capacity_) {
    overflow_ = true;
    return false;
  }
  route_[total_].x = static_cast<int16_t>(x);
  route_[total_].y = static_cast<int16_t>(y);
  ++total_;
  // A point on the route loses its mark, so it is never picked as a candidate again.
  cell0(x, y).flags &= ~SEARCH_ON_ROUTE;
  return true;
}

// Follows the marked cells from (cx, cy) while they do not branch. Returns 1 at the end cell,
// 0 on failure and 2 when several candidates wait in the frame.
template <PathSearchKind K>
int Search<K>::walkLevel(ExtractFrame& frame, int32_t cx, int32_t cy) {
  // Every level walks towards the start, since extraction begins at the goal.
  const int32_t ex = x1_, ey = y1_;
  for (;;) {
    if (cx == ex && cy == ey) return append(cx, cy) ? 1 : 0;
    if (!inMap(cx, cy)) {
      debugLog("Shortest path assertion failed 4\n");
      return 0;
    }
    if (!append(cx, cy)) return 0;
    if (pathfind_debugging) debugLog("Scanning %d,%d\n", cx, cy);
    frame.candidateCount = 0;
    for (int32_t k = 0; k < info_.stepCount; ++k) {
      const int32_t mx = cx + info_.steps[k][0], my = cy + info_.steps[k][1];
      if (!inMap(mx, my)) continue;
      if (pathfind_debugging) debugLog("scan-checking %d,%d\n", mx, my);
      if (!(cell0(mx, my).flags & SEARCH_ON_ROUTE)) continue;
      if (pathfind_debugging) debugLog("found 1\n");
      bool linked;
      // For the cube and rockets a neighbour is linked when either cell passes; for the others a
      // step in either direction must be allowed.
      if (kind_ == PathSearchKind::Cube || kind_ == PathSearchKind::Rocket)
        linked = cellPasses(kind_, mx, my) || cellPasses(kind_, cx, cy);
      else
        linked = stepAllowed(cx, cy, mx, my) || stepAllowed(mx, my, cx, cy);
      if (!linked) continue;
      if (pathfind_debugging) debugLog("found 2\n");
      frame.candidates[frame.candidateCount][0] = static_cast<int16_t>(mx);
      frame.candidates[frame.candidateCount][1] = static_cast<int16_t>(my);
      ++frame.candidateCount;
    }
    if (pathfind_debugging) {
      debugLog("num_founts = %d\n", frame.candidateCount);
      for (int32_t i = 0; i < frame.candidateCount; ++i)
        debugLog(" (%d,%d)\n", frame.candidates[i][0], frame.candidates[i][1]);
    }
    if (frame.candidateCount == 1) {
      cx = frame.candidates[0][0];
      cy = frame.candidates[0][1];
      continue;
    }
    if (frame.candidateCount == 0) {
      // A dead end gives its cells back to the other branches.
      for (int32_t i = frame.first; i < total_; ++i) cell0(route_[i].x, route_[i].y).flags |= SEARCH_ON_ROUTE;
      return 0;
    }
    // Several candidates: the caller picks them in order from next.
    frame.next = 0;
    return 2;
  }
}

// Depth-first over the branches of the marked cells, from the goal to the start, with an explicit
// stack: each level tries its candidates in order, and a failed level's points are overwritten.
template <PathSearchKind K>
bool Search<K>::extractRoute() {
  if (pathfind_debugging) debugLog("ScanFound... (%d,%d), (%d,%d)\n", x2_, y2_, x1_, y1_);
  total_ = 0;
  overflow_ = false;
  // The depth limit matches the size of gExtractFrames.
  const int32_t maxDepth = MAX_MAP_SIZE * MAX_MAP_SIZE;
  int32_t depth = 0;
  gExtractFrames[0].first = 0;
  int state = walkLevel(gExtractFrames[0], x2_, y2_);
  for (;;) {
    if (state == 1) {
      *count_ = total_;
      return true;
    }
    // Overflow is checked before any backtracking, so a route longer than the buffer fails without
    // trying other branches.
    if (overflow_) {
      debugLog("Route longer than its buffer (%d points)\n", capacity_);
      *count_ = 0;
      return false;
    }
    if (state == 0) {
      if (depth == 0) {
        *count_ = 0;
        return false;
      }
      // The failed level's points are cut off and its parent resumes with its next candidate.
      total_ = gExtractFrames[depth].first;
      --depth;
    }
    ExtractFrame& frame = gExtractFrames[depth];
    // An exhausted level fails too, popping another level.
    if (frame.next >= frame.candidateCount) {
      state = 0;
      continue;
    }
    // Clearing every sibling's mark and then marking only the chosen one keeps the child level
    // from stepping sideways into a sibling.
    for (int32_t i = 0; i < frame.candidateCount; ++i)
      cell0(frame.candidates[i][0], frame.candidates[i][1]).flags &= ~SEARCH_ON_ROUTE;
    const int32_t cx = frame.candidates[frame.next][0], cy = frame.candidates[frame.next][1];
    ++frame.next;
    cell0(cx, cy).flags |= SEARCH_ON_ROUTE;
    if (depth + 1 >= maxDepth) {
      state = 0;
      continue;
    }
    ++depth;
    // The new level's points start where the route stands now.
    gExtractFrames[depth].first = total_;
    state = walkLevel(gExtractFrames[depth], cx, cy);
  }
}

template <PathSearchKind K>
void Search<K>::smoothRoute() {
  const int32_t n = *count_;
  // Fewer than three points leave nothing to smooth.
  if (n <= 2) return;
  for (int32_t i = 0; i <= n - 3; ++i) {
    const RoutePoint p0 = route_[i], p1 = route_[i + 1], p2 = route_[i + 2];
    bool has = false;
    int32_t cx = 0, cy = 0;
    // The outer points share a column and the middle sits off it: the corner is in that column on
    // the middle point's row.
    if (p0.x == p2.x && p0.x != p1.x) {
      cx = p0.x;
      cy = p1.y;
      has = true;
    }
    // The outer points share a row: the corner is on that row in the middle point's column,
    // replacing any column corner.
    if (p0.y == p2.y && p0.y != p1.y) {
      cx = p1.x;
      cy = p0.y;
      has = true;
    }
    if (!has) continue;
    bool ok;
    if (kind_ == PathSearchKind::Cube || kind_ == PathSearchKind::Rocket)
      ok = cellPasses(kind_, cx, cy) && cellPasses(kind_, p0.x, p0.y);
    else
      ok = stepAllowed(p1.x, p1.y, cx, cy) && stepAllowed(cx, cy, p0.x, p0.y);
    // The moved point is seen by the next triple, which starts at it.
    if (ok) {
      route_[i + 1].x = static_cast<int16_t>(cx);
      route_[i + 1].y = static_cast<int16_t>(cy);
    }
  }
}

}  // namespace

// Each kind runs its own instantiation, so the step rule is chosen at compile time.
int findPath(PathSearchKind kind, int32_t x1, int32_t y1, int32_t x2, int32_t y2, RoutePoint* route, int32_t* count,
             int32_t capacity) {
  switch (kind) {
    case PathSearchKind::Walk: return Search<PathSearchKind::Walk>(x1, y1, x2, y2, route, count, capacity).run();
    case PathSearchKind::Teleport:
      return Search<PathSearchKind::Teleport>(x1, y1, x2, y2, route, count, capacity).run();
    case PathSearchKind::Cube: return Search<PathSearchKind::Cube>(x1, y1, x2, y2, route, count, capacity).run();
    case PathSearchKind::Rocket: return Search<PathSearchKind::Rocket>(x1, y1, x2, y2, route, count, capacity).run();
    case PathSearchKind::Kangaroo:
      return Search<PathSearchKind::Kangaroo>(x1, y1, x2, y2, route, count, capacity).run();
  }
  *count = 0;
  // A value outside the five kinds gets an empty route.
  return 0;
}

}  // namespace baseline
