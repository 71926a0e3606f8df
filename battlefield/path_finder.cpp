// The bidirectional grid route search: two best-first fronts, their join, the walk back, extraction, smoothing.
#include "battlefield/path_finder.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "battlefield/grid.h"
#include "core/adjust.h"
#include "core/log.h"
#include "ui/grid_markers.h"

#if defined(__SSE2__) && !defined(KV_PATH_PORTABLE)
#include <emmintrin.h>
#endif

PathHeapEntry gStartHeap[PATH_HEAP_SIZE + 1];
PathHeapEntry gGoalHeap[PATH_HEAP_SIZE + 1];
int32_t hs1 = 0;
int32_t hs2 = 0;
uint32_t gWalkMask = 0;
int32_t gPathSearchPops = 0;
int32_t pathfind_debugging;
float max_jetpack_obstacle_height;

static IntAdjustable adj_pathfind_debugging("pathfind_debugging", &pathfind_debugging);
static FloatAdjustable adj_max_jetpack_obstacle_height("max_jetpack_obstacle_height", &max_jetpack_obstacle_height);

namespace {

// Lowered ground or a diagonal-pass cell beside a diagonal step does not stop it.
constexpr uint32_t CELL_DIAGONAL_EXEMPT = CELL_LOWERED | CELL_DIAGONAL_PASS;
// A rocket flies into robots and main bases even though they block.
constexpr uint32_t CELL_ROCKET_TARGET = CELL_ROBOT | CELL_MAIN_BASE;

inline BattlefieldCell& cell0(int32_t x, int32_t y) { return Battlefield[0][y][x]; }
inline bool isFree(int32_t x, int32_t y) { return (cell0(x, y).flags & gWalkMask) == 0; }
inline bool isExempt(int32_t x, int32_t y) { return (cell0(x, y).flags & CELL_DIAGONAL_EXEMPT) != 0; }
inline bool rocketPasses(int32_t x, int32_t y) {
  const uint32_t f = cell0(x, y).flags;
  return (f & CELL_ROCKET_TARGET) != 0 || (f & CELL_BLOCKED) == 0;
}

bool walkRule(int32_t ax, int32_t ay, int32_t bx, int32_t by) {
  if (!isFree(bx, by)) return false;
  if (ax == bx || ay == by) return true;
  return (isFree(ax, by) || isExempt(ax, by)) && (isFree(bx, ay) || isExempt(bx, ay));
}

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
  PathHeapEntry* e;
  int32_t* size;

  void insert(int32_t x, int32_t y, int16_t priority) {
    // A full heap drops the entry; the cell stays marked as reached.
    if (*size >= PATH_HEAP_SIZE) return;
    int32_t i = *size + 1;
    *size = i;
    e[0].priority = -1;
    while (priority < e[i / 2].priority) {
      e[i] = e[i / 2];
      i /= 2;
    }
    e[i] = {static_cast<int16_t>(x), static_cast<int16_t>(y), priority};
  }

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
    if (n >= 1) e[i] = moved;
    return top;
  }
};

// The same heap while a long search runs on the mirror: 16-bit keys in an array of their own and the cells
// beside them, so that four sibling keys fill one 64-bit word. It takes over a global heap and gives back
// every slot it changed, slot for slot. Keys are kept plus KEY_BIAS, which makes every key of a 16-bit
// priority a non-negative 16-bit number. The keys past the end read as NO_KEY, at or above every key, so
// a walk down needs no test for the heap's end (a real key of NO_KEY stops a walk there just the same);
// the true contents of those slots wait in `staleKey` and `staleCell`.
constexpr int32_t KEY_BIAS = 0x8000;
constexpr uint16_t NO_KEY = 0xffff;
// Every slot of a heap of PATH_HEAP_SIZE entries and the children of every entry it can hold: a pop's walk
// down may stand on any entry and read both its children.
constexpr int32_t SPLIT_SLOTS = 4096;
static_assert(SPLIT_SLOTS >= 2 * PATH_HEAP_SIZE + 2, "a pop's reads stay inside");
static_assert(MAX_MAP_SIZE <= 256, "a cell's coordinates fit a byte each");
alignas(64) uint16_t gSplitKeys[2][SPLIT_SLOTS];
alignas(64) uint16_t gSplitCells[2][SPLIT_SLOTS];
uint16_t gSplitStaleKeys[2][PATH_HEAP_SIZE + 1];
uint16_t gSplitStaleCells[2][PATH_HEAP_SIZE + 1];

inline uint16_t packCell(int32_t x, int32_t y) { return static_cast<uint16_t>(x | y << 8); }
inline int16_t cellX(uint32_t c) { return static_cast<int16_t>(c & 0xff); }
inline int16_t cellY(uint32_t c) { return static_cast<int16_t>(c >> 8); }

struct SplitHeap {
  uint16_t* key;
  uint16_t* cell;
  uint16_t* staleKey;
  uint16_t* staleCell;
  int32_t size;
  // The largest size since take: the slots past it are as the global heap has them.
  int32_t reached = 0;
  bool inserted = false;
  // The last pop, so that it can be taken back: the root it took and where the moved entry went.
  uint16_t lastTop = 0, lastTopKey = 0;
  intptr_t lastHole = 1;

  void take(const PathHeapEntry* e, int32_t n) {
    // The sentinel above the root, so that an insert's climb needs no test for the root (no pop writes
    // it); its cell is never given back.
    key[0] = static_cast<uint16_t>(-1 + KEY_BIAS);
    cell[0] = 0;
    for (int32_t i = 1; i <= n; ++i) {
      key[i] = static_cast<uint16_t>(e[i].priority + KEY_BIAS);
      cell[i] = packCell(e[i].x, e[i].y);
    }
    std::fill(key + n + 1, key + SPLIT_SLOTS, NO_KEY);
    size = n;
    reached = n;
    inserted = false;
  }
  void giveBack(PathHeapEntry* e, int32_t* n) const {
    for (int32_t i = 1; i <= reached; ++i) {
      const uint16_t k = i <= size ? key[i] : staleKey[i], c = i <= size ? cell[i] : staleCell[i];
      e[i] = {cellX(c), cellY(c), static_cast<int16_t>(k - KEY_BIAS)};
    }
    if (inserted) e[0].priority = -1;
    *n = size;
  }

  void insert(int32_t x, int32_t y, int16_t priority) {
    if (size >= PATH_HEAP_SIZE) return;
    uint32_t i = static_cast<uint32_t>(++size);
    if (size > reached) reached = size;
    inserted = true;
    const auto k = static_cast<uint16_t>(priority + KEY_BIAS);
    // Unsigned, so that halving is a single shift.
    for (uint32_t parent = i / 2; k < key[parent]; parent = i / 2) {
      key[i] = key[parent];
      cell[i] = cell[parent];
      i = parent;
    }
    key[i] = k;
    cell[i] = packCell(x, y);
  }

  // Starts a pop: the root leaves, the last entry is taken out to be placed again. Returns its key.
  uint16_t beginPop(uint16_t& movedCell) {
    lastTop = cell[1];
    lastTopKey = key[1];
    lastHole = 1;
    const uint16_t movedKey = key[size];
    movedCell = cell[size];
    staleKey[size] = movedKey;
    staleCell[size] = movedCell;
    key[size] = NO_KEY;
    --size;
    return movedKey;
  }
  void endPop(intptr_t i, uint16_t movedKey, uint16_t movedCell) {
    key[i] = movedKey;
    cell[i] = movedCell;
    lastHole = i;
  }

  // PathHeap::pop's choices on the split arrays.
  uint16_t pop() {
    uint16_t movedCell;
    const uint16_t movedKey = beginPop(movedCell);
    if (size < 1) return lastTop;
    intptr_t i = 1;
    for (;;) {
      const intptr_t l = 2 * i;
      const uint16_t k0 = key[l], k1 = key[l + 1];
      const intptr_t c = l + (k1 <= k0);  // the right child on ties
      const uint16_t v = std::min(k0, k1);
      if (movedKey <= v) break;
      key[i] = v;
      cell[i] = cell[c];
      i = c;
    }
    endPop(i, movedKey, movedCell);
    return lastTop;
  }

  // Takes the last pop back, slot for slot: the entries on the way from the root to the moved entry's
  // place go back down one level, the root comes back, and the moved entry returns to the end.
  void unpop() {
    const int32_t n = size;
    const uint16_t movedKey = n >= 1 ? key[lastHole] : lastTopKey;
    const uint16_t movedCell = n >= 1 ? cell[lastHole] : lastTop;
    for (intptr_t i = lastHole; i > 1; i /= 2) {
      key[i] = key[i / 2];
      cell[i] = cell[i / 2];
    }
    key[1] = lastTopKey;
    cell[1] = lastTop;
    key[n + 1] = movedKey;
    cell[n + 1] = movedCell;
    size = n + 1;
  }
};

inline uint64_t load64(const uint16_t* p) {
  uint64_t v;
  memcpy(&v, p, sizeof v);
  return v;
}
inline uint32_t load32(const uint16_t* p) {
  uint32_t v;
  memcpy(&v, p, sizeof v);
  return v;
}

// One heap's walk down in popBoth. The path of lower children (the right one on ties) does not depend
// on the moved entry, so the walk follows it to the last level without waiting for the comparison with
// the moved entry: the next pair of keys is picked out of the four grandchildren, read a level ahead in
// one word, and only that read waits on the choice. Where the moved entry belongs is found on the side:
// the keys along the path only grow, so it is the first place whose lower child is not below it, and
// once there the hole stays, taking copies that the moved entry overwrites.
struct WalkDown {
  uint16_t* key;
  uint16_t* cell;
  uint32_t movedKey;
  intptr_t hole = 1;
  intptr_t l = 2;     // the path's children: l and l + 1
  uint32_t pair;      // their keys, l's in the low half
  uint64_t grand;     // the keys of l's and l + 1's children, in order

  WalkDown(uint16_t* k, uint16_t* c, uint32_t moved) : key(k), cell(c), movedKey(moved) {
    pair = load32(key + 2);
    grand = load64(key + 4);
  }

  // A step; LOOK_AHEAD reads the keys that the step after next needs (the last two steps need none).
  template <bool LOOK_AHEAD>
  void step() {
    // The pair with its halves swapped is at or above the pair exactly when the right key is at or
    // below the left one; its low half is then the lower key, as the pair's own low half is otherwise.
    const uint32_t swapped = std::rotl(pair, 16);
    intptr_t c = l + 1;
    uint32_t next = static_cast<uint32_t>(grand), v = pair;
#if defined(__x86_64__) && !defined(KV_PATH_PORTABLE)
    // Straight from the comparison's carry: the choices are a chain, and every step on it counts.
    asm("cmpl %[pair], %[sw]\n\t"
        "cmovael %[hi], %[next]\n\t"
        "cmovael %[sw], %[v]\n\t"
        "sbbq $0, %[c]"
        : [c] "+r"(c), [next] "+r"(next), [v] "+r"(v)
        : [pair] "r"(pair), [sw] "r"(swapped), [hi] "r"(static_cast<uint32_t>(grand >> 32))
        : "cc");
#else
    const bool right = swapped >= pair;
    c -= !right;
    if (right) {
      next = static_cast<uint32_t>(grand >> 32);
      v = swapped;
    }
#endif
    // The keys of the chosen child's grandchildren, for the step after next (the last two steps have no
    // step after next, and their reads would fall past the heap's slots).
    if constexpr (LOOK_AHEAD) grand = load64(key + 4 * c);
    pair = next;
    key[hole] = static_cast<uint16_t>(v);
    cell[hole] = cell[c];
#if defined(__x86_64__) && !defined(KV_PATH_PORTABLE)
    asm("cmpw %w[v], %w[m]\n\tcmovaq %[c], %[h]" : [h] "+r"(hole) : [m] "r"(movedKey), [v] "r"(v), [c] "r"(c) : "cc");
#else
    if (movedKey > static_cast<uint16_t>(v)) hole = c;
#endif
    l = 2 * c;
  }
};

// Pops both heaps at once, their walks down side by side so that their load chains overlap. Each walk
// runs to the deepest level that holds an entry of the larger heap: a fixed count, so the loop's end
// is foreseen.
inline void popBoth(SplitHeap& s, SplitHeap& g, uint16_t& p, uint16_t& q) {
  if (s.size < 2 || g.size < 2) {
    p = s.pop();
    q = g.pop();
    return;
  }
  uint16_t sMovedCell, gMovedCell;
  const uint16_t sMovedKey = s.beginPop(sMovedCell), gMovedKey = g.beginPop(gMovedCell);
  p = s.lastTop;
  q = g.lastTop;
  WalkDown sw(s.key, s.cell, sMovedKey), gw(g.key, g.cell, gMovedKey);
  // Levels below the root that hold entries: the walk's holes go at most this deep.
  const int32_t levels = 31 - __builtin_clz(static_cast<uint32_t>(std::max(s.size, g.size)));
  for (int32_t t = 2; t < levels; ++t) {
    sw.step<true>();
    gw.step<true>();
  }
  if (levels >= 1) {
    sw.step<false>();
    gw.step<false>();
  }
  if (levels >= 2) {
    sw.step<false>();
    gw.step<false>();
  }
  s.endPop(sw.hole, sMovedKey, sMovedCell);
  g.endPop(gw.hole, gMovedKey, gMovedCell);
}

// One level of the route extraction that met several candidates.
struct ExtractFrame {
  int32_t first;  // index of this level's first point in the route
  int32_t candidateCount;
  int32_t next;
  int16_t candidates[16][2];
};

// Deep enough for a route through every cell: a cell is on the route being extracted at most once.
ExtractFrame gExtractFrames[MAX_MAP_SIZE * MAX_MAP_SIZE];

// A compact copy of layer 0 for the expansion loop, which dominates long searches: one byte of step
// attributes and front state per cell and the cost beside it, with a margin of three cells so that no
// step needs a map test (margin and off-map cells read as impassable). Rows are copied in when a search
// first reaches them; the fronts go back into the grid before anything else reads it.
constexpr int32_t MIRROR_PAD = 3;
constexpr int32_t MIRROR_W = MAX_MAP_SIZE + 2 * MIRROR_PAD;
constexpr uint8_t MIRROR_START = 1;  // SEARCH_FROM_START >> MIRROR_FRONT_SHIFT
constexpr uint8_t MIRROR_GOAL = 2;   // SEARCH_FROM_GOAL >> MIRROR_FRONT_SHIFT
constexpr uint8_t MIRROR_STAMPED = 4;
constexpr uint8_t MIRROR_FREE = 8;
constexpr uint8_t MIRROR_FREE_OR_EXEMPT = 16;
constexpr uint8_t MIRROR_TUNNEL = 32;
// Expanded at the cost it has now: popped again, no step of it can act (each step's target is already
// reached as cheaply, or never acts), so the pop ends there. Any cheaper cost clears it.
constexpr uint8_t MIRROR_EXPANDED = 64;
constexpr uint8_t MIRROR_STEPS = 128;
constexpr int MIRROR_FRONT_SHIFT = 10;
static_assert(SEARCH_FROM_START >> MIRROR_FRONT_SHIFT == MIRROR_START, "front bits line up");
static_assert(SEARCH_FROM_GOAL >> MIRROR_FRONT_SHIFT == MIRROR_GOAL, "front bits line up");

uint8_t gMirror[MIRROR_W * MIRROR_W];
int32_t gMirrorCost[MIRROR_W * MIRROR_W];
// Per front, the cost below which a step into the cell acts: the cell's cost on the front's own side,
// no limit for an unreached cell or one of the other front (the join), none at all for a cell stamped
// without a front. One load and one comparison settle the common case, a cell already reached as cheaply.
int32_t gMirrorActBelow[2][MIRROR_W * MIRROR_W];
constexpr int32_t ACT_ALWAYS = INT32_MAX;
constexpr int32_t ACT_NEVER = INT32_MIN;
// Allowed steps out of a cell, bit k for step k, valid where the cell's mirror byte has MIRROR_STEPS.
uint16_t gMirrorSteps[MIRROR_W * MIRROR_W];
constexpr int32_t MIRROR_AFTER_POPS = 256;

inline int32_t mirrorIndex(int32_t x, int32_t y) { return (y + MIRROR_PAD) * MIRROR_W + x + MIRROR_PAD; }

// The mirrored kinds' steps are the first 8 (walk) or all 16 jump steps, so their offsets in the mirror are
// constants the expansion's tests carry inline.
constexpr bool walkStepsLeadJumpSteps() {
  for (int32_t k = 0; k < 8; ++k)
    if (gNeighbourSteps[k][0] != gJumpSteps[k][0] || gNeighbourSteps[k][1] != gJumpSteps[k][1]) return false;
  return true;
}
static_assert(walkStepsLeadJumpSteps(), "the walk's steps are the first jump steps");
constexpr int32_t mirrorStepDelta(int32_t k) { return gJumpSteps[k][1] * MIRROR_W + gJumpSteps[k][0]; }
constexpr int32_t MIRROR_STEP_DELTA[16] = {
    mirrorStepDelta(0), mirrorStepDelta(1), mirrorStepDelta(2),  mirrorStepDelta(3),  mirrorStepDelta(4),  mirrorStepDelta(5),
    mirrorStepDelta(6), mirrorStepDelta(7), mirrorStepDelta(8),  mirrorStepDelta(9),  mirrorStepDelta(10), mirrorStepDelta(11),
    mirrorStepDelta(12), mirrorStepDelta(13), mirrorStepDelta(14), mirrorStepDelta(15)};

// The thresholds of a cell's steps are read four at a time: runs of four cells of a row, from column dx0
// on, each with a table from the mask of its cells that act to the steps (bit k for step k) they are.
struct ActRun {
  int32_t dy, dx0;
};
constexpr ActRun WALK_RUNS[] = {{-1, -1}, {0, -1}, {1, -1}};
constexpr ActRun JUMP_RUNS[] = {{-3, -1}, {-2, -1}, {-1, -1}, {0, -3}, {0, 1}, {1, -1}, {2, -1}, {3, -1}};

template <size_t N>
struct ActRuns {
  int32_t offset[N];
  uint16_t steps[N][16];
};
template <size_t N>
constexpr ActRuns<N> actRuns(const ActRun (&runs)[N], int32_t stepCount) {
  ActRuns<N> r{};
  for (size_t i = 0; i < N; ++i) {
    r.offset[i] = runs[i].dy * MIRROR_W + runs[i].dx0;
    for (int32_t mask = 0; mask < 16; ++mask)
      for (int32_t lane = 0; lane < 4; ++lane)
        for (int32_t k = 0; k < stepCount; ++k)
          if ((mask >> lane & 1) && gJumpSteps[k][0] == runs[i].dx0 + lane && gJumpSteps[k][1] == runs[i].dy)
            r.steps[i][mask] = static_cast<uint16_t>(r.steps[i][mask] | 1 << k);
  }
  return r;
}
// Every step lies in exactly one run.
template <size_t N>
constexpr bool actRunsCover(const ActRuns<N>& r, int32_t stepCount) {
  uint32_t seen = 0;
  for (size_t i = 0; i < N; ++i) {
    if (seen & r.steps[i][15]) return false;
    seen |= r.steps[i][15];
  }
  return seen == (1u << stepCount) - 1;
}
constexpr ActRuns<3> WALK_ACT = actRuns(WALK_RUNS, 8);
constexpr ActRuns<8> JUMP_ACT = actRuns(JUMP_RUNS, 16);
static_assert(actRunsCover(WALK_ACT, 8) && actRunsCover(JUMP_ACT, 16), "the runs hold every step once");

// The steps of a mirrored kind for which `cost` lies below the target's threshold (`actBelow` points at the
// cell's own threshold).
template <PathSearchKind K>
inline uint32_t stepsBelowThresholds(const int32_t* actBelow, int32_t cost) {
  constexpr int32_t STEP_COUNT = K == PathSearchKind::Walk ? 8 : 16;
  uint32_t act = 0;
#if defined(__SSE2__) && !defined(KV_PATH_PORTABLE)
  constexpr const auto& runs = [] () -> const auto& {
    if constexpr (K == PathSearchKind::Walk) return WALK_ACT;
    else return JUMP_ACT;
  }();
  const __m128i c = _mm_set1_epi32(cost);
#pragma GCC unroll 8
  for (size_t i = 0; i < sizeof(runs.offset) / sizeof(runs.offset[0]); ++i) {
    const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(actBelow + runs.offset[i]));
    act |= runs.steps[i][_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(t, c)))];
  }
#else
#pragma GCC unroll 16
  for (int32_t k = 0; k < STEP_COUNT; ++k) act |= static_cast<uint32_t>(cost < actBelow[MIRROR_STEP_DELTA[k]]) << k;
#endif
  (void)STEP_COUNT;
  return act;
}

// A cell's allowed steps under the kind's rule (bit k for step k), read from the mirror: the same answers
// as stepRule for targets on or off the map. Every step's cells are constants, so there is no branch.
template <PathSearchKind K>
uint32_t mirrorStepsOf(int32_t a) {
  constexpr int FREE = __builtin_ctz(MIRROR_FREE), FREE_OR_EXEMPT = __builtin_ctz(MIRROR_FREE_OR_EXEMPT);
  constexpr int TUNNEL = __builtin_ctz(MIRROR_TUNNEL);
  constexpr int32_t STEP_COUNT = K == PathSearchKind::Walk ? 8 : 16;
  const uint8_t* m = gMirror + a;
  uint32_t allowed = 0;
#pragma GCC unroll 16
  for (int32_t k = 0; k < STEP_COUNT; ++k) {
    const int32_t dx = gJumpSteps[k][0], dy = gJumpSteps[k][1];
    uint32_t ok = m[MIRROR_STEP_DELTA[k]] >> FREE;
    if (K == PathSearchKind::Kangaroo && (std::abs(dx) > 1 || std::abs(dy) > 1)) {
      // A jump starts from a free cell and crosses no tunnel (it runs straight).
      const int32_t length = std::abs(dx) + std::abs(dy), unit = MIRROR_STEP_DELTA[k] / length;
      ok &= m[0] >> FREE;
#pragma GCC unroll 4
      for (int32_t j = 1; j < length; ++j) ok &= ~(m[j * unit] >> TUNNEL);
    } else if (dx != 0 && dy != 0) {
      ok &= (m[dy * MIRROR_W] >> FREE_OR_EXEMPT) & (m[dx] >> FREE_OR_EXEMPT);
    }
    allowed |= (ok & 1u) << k;
  }
  return allowed;
}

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
    return static_cast<int16_t>(std::abs(tx - x) + std::abs(ty - y) + cell0(x, y).routeValue);
  }
  bool inMap(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < sizeX_ && y < sizeY_; }
  // Returns 1 or 0 when the search ended while expanding, -1 to go on.
  int expand(bool startFront, const PathHeapEntry& p);
  template <bool START>
  int expandMirrored(int32_t px, int32_t py);
  int runMirrored();
  void prepareMirror();
  void loadMirrorRow(int32_t row);
  void loadMirrorRows(int32_t lo, int32_t hi);
  void writeMirrorBack();
  int join(bool startFront, int32_t px, int32_t py, int32_t nx, int32_t ny);
  bool backtrackFront(int32_t cx, int32_t cy, int32_t ex, int32_t ey, uint32_t bit);
  bool extractRoute();
  int walkLevel(ExtractFrame& frame, int32_t cx, int32_t cy);
  bool append(int32_t x, int32_t y);
  void smoothRoute();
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
  PathHeap startHeap_{gStartHeap, &hs1};
  PathHeap goalHeap_{gGoalHeap, &hs2};
  SplitHeap splitStart_{gSplitKeys[0], gSplitCells[0], gSplitStaleKeys[0], gSplitStaleCells[0], 0};
  SplitHeap splitGoal_{gSplitKeys[1], gSplitCells[1], gSplitStaleKeys[1], gSplitStaleCells[1], 0};
  bool goalPopAhead_ = false;  // the goal heap popped with the start heap, before the start front's turn
  static constexpr int32_t reach_ = K == PathSearchKind::Walk ? 1 : 3;  // rows a step may reach above and below
  // The mirror rows copied in so far, always one unbroken run (rows that no step reached yet are as the
  // grid has them, so copying them early changes nothing).
  int32_t rowsLo_ = 0, rowsHi_ = -1;
};

template <PathSearchKind K>
int Search<K>::run() {
  pathSearchHook();
  if (pathfind_debugging) debugLog("Finding the way (%d,%d) to (%d,%d)\n", x1_, y1_, x2_, y2_);
  *count_ = 0;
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
  s.flags = (s.flags & ~(SEARCH_FROM_START | SEARCH_FROM_GOAL)) | SEARCH_FROM_START;
  BattlefieldCell& g = cell0(x2_, y2_);
  g.searchStamp = gSearchStamp;
  g.routeValue = 0;
  g.flags = (g.flags & ~(SEARCH_FROM_START | SEARCH_FROM_GOAL)) | SEARCH_FROM_GOAL;
  const auto first = static_cast<int16_t>(std::abs(x2_ - x1_) + std::abs(y2_ - y1_));
  gStartHeap[1] = {static_cast<int16_t>(x1_), static_cast<int16_t>(y1_), first};
  gGoalHeap[1] = {static_cast<int16_t>(x2_), static_cast<int16_t>(y2_), first};
  hs1 = 1;
  hs2 = 1;
  // Short searches stay on the grid; a long one moves onto the mirror once copying it pays. The grid
  // then holds everything the search did so far, so the copy starts from the same state.
  // The cube and rocket rules read one word of the target cell, which the grid serves as fast.
  const bool mirrorable = K != PathSearchKind::Cube && K != PathSearchKind::Rocket && !pathfind_debugging &&
                          (gWalkMask & (SEARCH_FROM_START | SEARCH_FROM_GOAL)) == 0;
  for (;;) {
    if (mirrorable && pops_ >= MIRROR_AFTER_POPS) {
      prepareMirror();
      return runMirrored();
    }
    if (hs1 < 1 || hs2 < 1) {
      *count_ = 0;
      return finish(0);
    }
    if (pathfind_debugging) debugLog("hs1=%d hs2=%d\n", hs1, hs2);
    const PathHeapEntry p = startHeap_.pop();
    ++pops_;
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

// The run loop on the mirror and the split heaps, to the end of the search.
template <PathSearchKind K>
int Search<K>::runMirrored() {
  for (;;) {
    if (splitStart_.size < 1 || splitGoal_.size < 1) {
      *count_ = 0;
      writeMirrorBack();
      return finish(0);
    }
    // The goal front's pop goes with the start front's; it is taken back when the start front's turn
    // passes (a cell on the map's edge) or ends the search.
    uint16_t p, q;
    popBoth(splitStart_, splitGoal_, p, q);
    goalPopAhead_ = true;
    ++pops_;
    int32_t x = cellX(p), y = cellY(p);
    if (x < 1 || y < 1 || x >= sizeX_ - 1 || y >= sizeY_ - 1) {
      splitGoal_.unpop();
      goalPopAhead_ = false;
      continue;
    }
    int r = expandMirrored<true>(x, y);
    if (r >= 0) return r;
    goalPopAhead_ = false;
    ++pops_;
    x = cellX(q);
    y = cellY(q);
    if (x < 1 || y < 1 || x >= sizeX_ - 1 || y >= sizeY_ - 1) continue;
    r = expandMirrored<false>(x, y);
    if (r >= 0) return r;
  }
}

template <PathSearchKind K>
void Search<K>::prepareMirror() {
  splitStart_.take(gStartHeap, hs1);
  splitGoal_.take(gGoalHeap, hs2);
  rowsLo_ = 0;
  rowsHi_ = -1;
}

// Copies row `row` of the mirror (margin rows included) from the grid as it stood when the search began.
template <PathSearchKind K>
void Search<K>::loadMirrorRow(int32_t row) {
  uint8_t* m = gMirror + row * MIRROR_W;
  int32_t* c = gMirrorCost + row * MIRROR_W;
  int32_t* fromStart = gMirrorActBelow[0] + row * MIRROR_W;
  int32_t* fromGoal = gMirrorActBelow[1] + row * MIRROR_W;
  memset(m, 0, MIRROR_W);
  std::fill(fromStart, fromStart + MIRROR_W, ACT_ALWAYS);
  std::fill(fromGoal, fromGoal + MIRROR_W, ACT_ALWAYS);
  const int32_t y = row - MIRROR_PAD;
  if (y < 0 || y >= sizeY_) return;
  const uint32_t mask = gWalkMask, stamp = gSearchStamp;
  const BattlefieldCell* cells = Battlefield[0][y];
  for (int32_t x = 0; x < sizeX_; ++x) {
    const uint32_t f = cells[x].flags;
    uint8_t v = 0;
    if ((f & mask) == 0) v |= MIRROR_FREE | MIRROR_FREE_OR_EXEMPT;
    if (f & CELL_DIAGONAL_EXEMPT) v |= MIRROR_FREE_OR_EXEMPT;
    if (f & CELL_TUNNEL) v |= MIRROR_TUNNEL;
    if (cells[x].searchStamp == stamp) {
      const uint8_t fronts = static_cast<uint8_t>((f >> MIRROR_FRONT_SHIFT) & (MIRROR_START | MIRROR_GOAL));
      v |= MIRROR_STAMPED | fronts;
      c[x + MIRROR_PAD] = cells[x].routeValue;
      // A cell of both fronts joins from either side.
      fromStart[x + MIRROR_PAD] = fronts == 0 ? ACT_NEVER : fronts == MIRROR_START ? cells[x].routeValue : ACT_ALWAYS;
      fromGoal[x + MIRROR_PAD] = fronts == 0 ? ACT_NEVER : fronts == MIRROR_GOAL ? cells[x].routeValue : ACT_ALWAYS;
    }
    m[x + MIRROR_PAD] = v;
  }
}

// Copies rows so that the run of copied rows covers lo..hi (mirror rows).
template <PathSearchKind K>
void Search<K>::loadMirrorRows(int32_t lo, int32_t hi) {
  if (rowsLo_ > rowsHi_) {
    rowsLo_ = lo;
    rowsHi_ = lo - 1;
  }
  for (; rowsLo_ > lo;) loadMirrorRow(--rowsLo_);
  for (; rowsHi_ < hi;) loadMirrorRow(++rowsHi_);
}

// Puts the fronts into the grid (stamp, cost, front bit) exactly as the grid-walking expansion leaves them.
template <PathSearchKind K>
void Search<K>::writeMirrorBack() {
  if (goalPopAhead_) {
    splitGoal_.unpop();
    goalPopAhead_ = false;
  }
  splitStart_.giveBack(gStartHeap, &hs1);
  splitGoal_.giveBack(gGoalHeap, &hs2);
  const uint32_t stamp = gSearchStamp;
  for (int32_t y = std::max(0, rowsLo_ - MIRROR_PAD); y < sizeY_ && y <= rowsHi_ - MIRROR_PAD; ++y) {
    const uint8_t* m = gMirror + mirrorIndex(0, y);
    const int32_t* c = gMirrorCost + mirrorIndex(0, y);
    BattlefieldCell* cells = Battlefield[0][y];
    for (int32_t x = 0; x < sizeX_; ++x) {
      if (!(m[x] & MIRROR_STAMPED)) continue;
      cells[x].searchStamp = stamp;
      cells[x].routeValue = c[x];
      cells[x].flags = (cells[x].flags & ~(SEARCH_FROM_START | SEARCH_FROM_GOAL)) |
                       (static_cast<uint32_t>(m[x] & (MIRROR_START | MIRROR_GOAL)) << MIRROR_FRONT_SHIFT);
    }
  }
}

template <PathSearchKind K>
int Search<K>::expand(bool startFront, const PathHeapEntry& p) {
  const uint32_t own = startFront ? SEARCH_FROM_START : SEARCH_FROM_GOAL;
  const uint32_t other = startFront ? SEARCH_FROM_GOAL : SEARCH_FROM_START;
  PathHeap& heap = startFront ? startHeap_ : goalHeap_;
  const int32_t cost = cell0(p.x, p.y).routeValue + 1;
  for (int32_t k = 0; k < info_.stepCount; ++k) {
    const int32_t nx = p.x + info_.steps[k][0], ny = p.y + info_.steps[k][1];
    if (!inMap(nx, ny)) continue;
    if (pathfind_debugging) debugLog(startFront ? "1 Checking (%d,%d)\n" : "2 Checking (%d,%d)\n", nx, ny);
    BattlefieldCell& n = cell0(nx, ny);
    if (n.searchStamp == gSearchStamp) {
      if (!stepAllowed(p.x, p.y, nx, ny)) continue;
      if (n.flags & other) return join(startFront, p.x, p.y, nx, ny);
      if ((n.flags & own) && cost < n.routeValue) {
        if (pathfind_debugging) debugLog("found better way\n");
        n.routeValue = cost;
        heap.insert(nx, ny, priority(startFront, nx, ny));
      }
    } else if (stepAllowed(p.x, p.y, nx, ny)) {
      if (pathfind_debugging) debugLog(startFront ? "found a way\n" : "found the way\n");
      n.flags = (n.flags & ~(SEARCH_FROM_START | SEARCH_FROM_GOAL)) | own;
      n.routeValue = cost;
      n.searchStamp = gSearchStamp;
      heap.insert(nx, ny, priority(startFront, nx, ny));
    }
  }
  return -1;
}

// expand on the mirror: the same steps in the same order, the same heap inserts.
template <PathSearchKind K>
template <bool START>
int Search<K>::expandMirrored(int32_t px, int32_t py) {
  constexpr uint8_t own = START ? MIRROR_START : MIRROR_GOAL;
  constexpr uint8_t other = START ? MIRROR_GOAL : MIRROR_START;
  SplitHeap& heap = START ? splitStart_ : splitGoal_;
  if (py + MIRROR_PAD - reach_ < rowsLo_ || py + MIRROR_PAD + reach_ > rowsHi_)
    loadMirrorRows(py + MIRROR_PAD - reach_, py + MIRROR_PAD + reach_);
  const int32_t a = mirrorIndex(px, py);
  const uint8_t ma = gMirror[a];
  if (ma & MIRROR_EXPANDED) return -1;
  const int32_t cost = gMirrorCost[a] + 1;
  const int32_t tx = START ? x2_ : x1_, ty = START ? y2_ : y1_;
  // The step rules read only what the search does not change, so a cell popped again reuses its answers.
  if (!(ma & MIRROR_STEPS)) gMirrorSteps[a] = static_cast<uint16_t>(mirrorStepsOf<K>(a));
  gMirror[a] = static_cast<uint8_t>(ma | MIRROR_STEPS | MIRROR_EXPANDED);
  // Which steps act, for all of them at once and without a branch: whether a step acts is a coin toss the
  // branch predictor keeps losing, and the targets of two steps differ, so no action changes another's test.
  int32_t* actBelow = gMirrorActBelow[START ? 0 : 1];
  for (uint32_t act = stepsBelowThresholds<K>(actBelow + a, cost) & gMirrorSteps[a]; act != 0; act &= act - 1) {
    const int32_t k = __builtin_ctz(act);
    const int32_t b = a + MIRROR_STEP_DELTA[k];
    const uint8_t m = gMirror[b];
    const int32_t nx = px + gJumpSteps[k][0], ny = py + gJumpSteps[k][1];
    if (m & other) {
      writeMirrorBack();
      return join(START, px, py, nx, ny);
    }
    gMirror[b] = static_cast<uint8_t>((m | MIRROR_STAMPED | own) & ~MIRROR_EXPANDED);
    gMirrorCost[b] = cost;
    actBelow[b] = cost;
    heap.insert(nx, ny, static_cast<int16_t>(std::abs(tx - nx) + std::abs(ty - ny) + cost));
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
  const bool first = backtrackFront(nx, ny, otherEndX, otherEndY, other);
  BattlefieldCell& n = cell0(nx, ny);
  n.routeValue = cell0(px, py).routeValue + 1;
  n.flags = (n.flags & ~other) | own;
  bool second = false;
  if (first) {
    if (pathfind_debugging) debugLog("Backtrack... %d,%d %d,%d\n", nx, ny, ownEndX, ownEndY);
    second = backtrackFront(nx, ny, ownEndX, ownEndY, own);
  }
  if ((!startFront || (first && second)) && extractRoute()) {
    smoothRoute();
    return finish(1);
  }
  dumpPathMap(0);
  findApproximateWay(x1_, y1_, x2_, y2_, route_, count_, capacity_);
  return finish(0);
}

template <PathSearchKind K>
bool Search<K>::backtrackFront(int32_t cx, int32_t cy, int32_t ex, int32_t ey, uint32_t bit) {
  pathBacktrackHook();
  for (;;) {
    cell0(cx, cy).flags |= SEARCH_ON_ROUTE;
    if (cx == ex && cy == ey) return true;
    int32_t bestX = -1, bestY = -1;
    for (int pass = 0; pass < 2 && bestX < 0; ++pass) {
      int32_t lowest = cell0(cx, cy).routeValue;
      for (int32_t k = 0; k < info_.stepCount; ++k) {
        const int32_t mx = cx + info_.steps[k][0], my = cy + info_.steps[k][1];
        if (!inMap(mx, my)) continue;
        const BattlefieldCell& m = cell0(mx, my);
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
  if (total_ >= capacity_) {
    overflow_ = true;
    return false;
  }
  route_[total_].x = static_cast<int16_t>(x);
  route_[total_].y = static_cast<int16_t>(y);
  ++total_;
  cell0(x, y).flags &= ~SEARCH_ON_ROUTE;
  return true;
}

// Follows the marked cells from (cx, cy) while they do not branch. Returns 1 at the end cell,
// 0 on failure and 2 when several candidates wait in the frame.
template <PathSearchKind K>
int Search<K>::walkLevel(ExtractFrame& frame, int32_t cx, int32_t cy) {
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
  const int32_t maxDepth = MAX_MAP_SIZE * MAX_MAP_SIZE;
  int32_t depth = 0;
  gExtractFrames[0].first = 0;
  int state = walkLevel(gExtractFrames[0], x2_, y2_);
  for (;;) {
    if (state == 1) {
      *count_ = total_;
      return true;
    }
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
      total_ = gExtractFrames[depth].first;
      --depth;
    }
    ExtractFrame& frame = gExtractFrames[depth];
    if (frame.next >= frame.candidateCount) {
      state = 0;
      continue;
    }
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
    gExtractFrames[depth].first = total_;
    // Each branch is an extraction of its own, from the candidate to the start.
    if (pathfind_debugging) debugLog("ScanFound... (%d,%d), (%d,%d)\n", cx, cy, x1_, y1_);
    state = walkLevel(gExtractFrames[depth], cx, cy);
  }
}

template <PathSearchKind K>
void Search<K>::smoothRoute() {
  const int32_t n = *count_;
  if (n <= 2) return;
  for (int32_t i = 0; i <= n - 3; ++i) {
    const RoutePoint p0 = route_[i], p1 = route_[i + 1], p2 = route_[i + 2];
    bool has = false;
    int32_t cx = 0, cy = 0;
    if (p0.x == p2.x && p0.x != p1.x) {
      cx = p0.x;
      cy = p1.y;
      has = true;
    }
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
    if (ok) {
      route_[i + 1].x = static_cast<int16_t>(cx);
      route_[i + 1].y = static_cast<int16_t>(cy);
    }
  }
}

}  // namespace

bool pathStepAllowed(PathSearchKind kind, int32_t ax, int32_t ay, int32_t bx, int32_t by) {
  if (!isCellInMap(ax, ay) || !isCellInMap(bx, by)) return false;
  switch (kind) {
    case PathSearchKind::Walk: return stepRule<PathSearchKind::Walk>(ax, ay, bx, by);
    case PathSearchKind::Teleport: return stepRule<PathSearchKind::Teleport>(ax, ay, bx, by);
    case PathSearchKind::Cube: return stepRule<PathSearchKind::Cube>(ax, ay, bx, by);
    case PathSearchKind::Rocket: return stepRule<PathSearchKind::Rocket>(ax, ay, bx, by);
    case PathSearchKind::Kangaroo: return stepRule<PathSearchKind::Kangaroo>(ax, ay, bx, by);
  }
  return false;
}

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
  return 0;
}

int findPathWalk(int32_t x1, int32_t y1, int32_t x2, int32_t y2, RoutePoint* route, int32_t* count, int32_t capacity) {
  return findPath(PathSearchKind::Walk, x1, y1, x2, y2, route, count, capacity);
}
int findPathTeleport(int32_t x1, int32_t y1, int32_t x2, int32_t y2, RoutePoint* route, int32_t* count,
                     int32_t capacity) {
  return findPath(PathSearchKind::Teleport, x1, y1, x2, y2, route, count, capacity);
}
int findPathCube(int32_t x1, int32_t y1, int32_t x2, int32_t y2, RoutePoint* route, int32_t* count, int32_t capacity) {
  return findPath(PathSearchKind::Cube, x1, y1, x2, y2, route, count, capacity);
}
int findPathRocket(int32_t x1, int32_t y1, int32_t x2, int32_t y2, RoutePoint* route, int32_t* count,
                   int32_t capacity) {
  return findPath(PathSearchKind::Rocket, x1, y1, x2, y2, route, count, capacity);
}
int findPathKangaroo(int32_t x1, int32_t y1, int32_t x2, int32_t y2, RoutePoint* route, int32_t* count,
                     int32_t capacity) {
  return findPath(PathSearchKind::Kangaroo, x1, y1, x2, y2, route, count, capacity);
}

void resetPathFinder() {
  hs1 = 0;
  hs2 = 0;
  gPathSearchPops = 0;
  gWalkMask = 0;
}
