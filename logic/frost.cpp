// Frost on a body of water: the ice spreads a ring of cells per frame, holds, then thaws ring by ring.
#include "logic/frost.h"

#include <cstring>

#include "battlefield/grid.h"
#include "battlefield/height_grids.h"
#include "core/cosmetic_rand.h"
#include "core/log.h"
#include "logic/ground_effects.h"
#include "robots/robot.h"

// Counts live frost patches: the constructor adds one and the destructor takes it away.
int32_t gFreezing = 0;
// Set each time a cell gets a border mask.
int32_t gWaterFreezing = 0;
// gWaterDirty is set at the end of every freeze and thaw frame.
int32_t gWaterDirty = 0;

namespace {
// Blocked, the water depths, lowered ground and permanently blocked: what frost takes off a cell.
constexpr uint32_t FROST_CLEARED_BITS = 0x01A38001u;
// The eight cells around a cell, the ones a ring spreads to.
constexpr int NEIGHBOURS[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};

// Cells outside the arrays count as not frozen, so border masks at the map edge see open water
// there.
bool frozenAt(int x, int y) {
  if (x < 0 || y < 0 || x >= MAX_MAP_SIZE || y >= MAX_MAP_SIZE) return false;
  return GroundMap[y][x].frost == 1;
}
bool anyFrozen(int x, int y, const int (&d)[3][2]) {
  for (const auto& o : d)
    if (frozenAt(x + o[0], y + o[1])) return true;
  return false;
}
bool allFrozen(int x, int y, const int (&d)[3][2]) {
  for (const auto& o : d)
    if (!frozenAt(x + o[0], y + o[1])) return false;
  return true;
}
// Each group holds the three cells around one corner of a cell. The groups give mask bits 4, 8, 16
// and 32.
constexpr int UPPER_LEFT[3][2] = {{-1, -1}, {0, -1}, {-1, 0}};
constexpr int LEFT_LOWER[3][2] = {{-1, 0}, {-1, 1}, {0, 1}};
constexpr int UPPER_RIGHT[3][2] = {{0, -1}, {1, -1}, {1, 0}};
constexpr int LOWER_RIGHT[3][2] = {{1, 0}, {0, 1}, {1, 1}};

void iceLevel(GroundCell& c) {
  if (c.level < 5) c.level = static_cast<uint8_t>(c.level + 5);
  if (c.level >= 10) c.level = static_cast<uint8_t>(c.level - 5);
}
// Masks are stored negated (setLiquidTileMask), and those read 128 or more as unsigned. A cell
// already given a border mask therefore stops being a candidate.
bool liquidCandidate(int x, int y) {
  return LiquidTriangleMap[y][x] != 0 && static_cast<uint8_t>(GroundMap[y][x].liquidTile) < 128;
}
// Spreading never enters row or column 0. inArrays checks only the storage bounds.
bool inSpreadArea(int x, int y) { return x >= 1 && y >= 1 && x < map_size_x && y < map_size_y; }
bool inArrays(int x, int y) { return x >= 0 && y >= 0 && x < MAX_MAP_SIZE && y < MAX_MAP_SIZE; }
void setLiquidTileMask(GroundCell& c, int mask) {
  // For example, mask 12 is stored as -12, which reads 244 unsigned.
  c.liquidTile = static_cast<int8_t>(-mask);
  gWaterFreezing = 1;
}
}  // namespace

// If the start cell is already frost, the patch skips freezing altogether. It only gathers that
// ice later, when the thaw starts.
GroundPatch::GroundPatch(int cx, int cy) : timeout(nitro_timeout), startX(cx), startY(cy) {
  ++gFreezing;
  if (inArrays(cx, cy) && GroundMap[cy][cx].frost == 1) {
    frozenDone = 1;
    bornFrozen = 1;
    return;
  }
  Enqueue(cx, cy);
  // ringEnd marks where the first ring ends.
  ringEnd = writeIndex;
}

GroundPatch::~GroundPatch() { --gFreezing; }

bool GroundPatch::Enqueue(int x, int y) {
  if (!inArrays(x, y)) return false;
  // One slot always stays empty, so a full queue can be told apart from an empty one.
  if ((writeIndex + 1) % FROST_QUEUE_SIZE == readIndex) {
    // Every cell enters once per phase, so a full ring means a broken map: stop spreading, never overrun.
    debugLog("Frost patch queue full at %d,%d\n", x, y);
    return false;
  }
  // x sits in the low 8 bits and y above them; readers decode with & 255 and >> 8. For example, x
  // 5 and y 3 give 773.
  queue[writeIndex] = static_cast<int16_t>(x | (y << 8));
  writeIndex = (writeIndex + 1) % FROST_QUEUE_SIZE;
  // Marking on entry, not on processing, keeps a cell from being queued twice within a phase.
  visited[y][x] = 1;
  return true;
}

void GroundPatch::WidenBox(int x, int y) {
  if (x < bbox[0]) bbox[0] = x;
  if (y < bbox[1]) bbox[1] = y;
  if (x > bbox[2]) bbox[2] = x;
  if (y > bbox[3]) bbox[3] = y;
}

// The order is: freeze ring by ring until the queue empties, hold for timeout frames, start the
// thaw, thaw ring by ring, then ask for deletion.
void GroundPatch::UpdatePos() {
  if (thawing) {
    ThawStep();
  } else if (!frozenDone) {
    FreezeStep();
  } else if (timeout > 0) {
    --timeout;
  } else {
    StartThaw();
  }
}

void GroundPatch::FreezeStep() {
  // The queue is found empty only in the frame after a ring that added no new cells.
  if (readIndex == writeIndex) {
    frozenDone = 1;
    return;
  }
  // Only the cells up to ringEnd are taken. Cells queued inside this loop land beyond it and wait
  // for the next frame, so the ice grows one ring per frame.
  while (readIndex != ringEnd) {
    const int code = queue[readIndex];
    readIndex = (readIndex + 1) % FROST_QUEUE_SIZE;
    const int x = code & 255, y = code >> 8;
    WidenBox(x, y);
    Robot* r = RobotMap[0][y][x];
    // RobotMap may list a robot on a cell its centre is not in. Only the robot actually standing
    // here is frozen.
    if (r && worldToCell(r->pos[0]) == x && worldToCell(r->pos[1]) == y) r->frozen_timer = nitro_timeout;
    BattlefieldCell& b = Battlefield[0][y][x];
    // The flags are saved only on the first freeze. A refrozen cell keeps its original flags for
    // the thaw to restore.
    if (!(b.flags & CELL_FROZEN)) {
      b.savedFlags = b.flags;
      b.flags &= ~FROST_CLEARED_BITS;
      // The height grid has 4 samples per cell side, so (4x+2, 4y+2) is the cell's centre sample.
      // For x 1 and y 0 that is row 2, column 6.
      const size_t h = static_cast<size_t>(4 * y + 2) * HEIGHT_GRID_SIZE + static_cast<size_t>(4 * x + 2);
      // A cell holding a robot, or with ground lower than -10, stays blocked even though frost
      // cleared its blocking bits.
      if ((b.flags & CELL_ROBOT) || gHeightTop[h] < -10.0f) b.flags |= CELL_BLOCKED;
      b.flags |= CELL_FROZEN;
    }
    GroundCell& g = GroundMap[y][x];
    g.liquidTile = static_cast<int8_t>(gIceTile);
    g.liquidOrientation = 0;
    g.liquidFlag = 0;
    g.liquidVariant = 0;
    g.frost = 1;
    iceLevel(g);
    // These three cells share this cell's corners. Their levels rise with it, and the redraw box
    // covers them.
    for (const auto& c : {std::pair{x + 1, y}, std::pair{x, y + 1}, std::pair{x + 1, y + 1}}) {
      if (!isCellInMap(c.first, c.second)) continue;
      GroundCell& n = GroundMap[c.second][c.first];
      n.liquidFlag = 0;
      n.liquidVariant = 0;
      iceLevel(n);
      WidenBox(c.first, c.second);
    }
    for (const auto& d : NEIGHBOURS) {
      const int nx = x + d[0], ny = y + d[1];
      // Skips cells already queued this phase, cells that are not water, cells already masked and
      // cells already frozen.
      if (!inSpreadArea(nx, ny) || visited[ny][nx] || !liquidCandidate(nx, ny) || GroundMap[ny][nx].frost == 1)
        continue;
      Enqueue(nx, ny);
    }
  }
  // The cells just queued form the new front. Each gets a border mask built from its frozen
  // neighbours.
  ringEnd = writeIndex;
  for (int i = readIndex; i != ringEnd; i = (i + 1) % FROST_QUEUE_SIZE) {
    const int x = queue[i] & 255, y = queue[i] >> 8;
    GroundCell& g = GroundMap[y][x];
    // The wave phases are only reshuffled where all four corner levels are non-zero.
    const bool corners = inArrays(x + 1, y + 1) && g.level && GroundMap[y][x + 1].level &&
                         GroundMap[y + 1][x].level && GroundMap[y + 1][x + 1].level;
    if (corners) {
      // The ice's look only: the cosmetic generator.
      g.wavePhaseX = static_cast<uint8_t>(cosmeticRand() % 7);
      g.wavePhaseY = static_cast<uint8_t>(cosmeticRand() % 7);
      g.liquidFlag = 0;
    }
    // If frozen cells lie to the upper left and to the lower right, the mask is 4 | 32 = 36.
    int mask = 0;
    if (anyFrozen(x, y, UPPER_LEFT)) mask |= 4;
    if (anyFrozen(x, y, LEFT_LOWER)) mask |= 8;
    if (anyFrozen(x, y, UPPER_RIGHT)) mask |= 16;
    if (anyFrozen(x, y, LOWER_RIGHT)) mask |= 32;
    if (mask) setLiquidTileMask(g, mask);
  }
  gWaterDirty = 1;
}

// A patch that spread itself still has its frozen cells marked in visited from the freeze phase. A
// patch born frozen builds that mark here instead.
void GroundPatch::StartThaw() {
  if (bornFrozen) {
    // Take in the ice connected to the start cell, so that it thaws with this patch.
    std::memset(visited, 0, sizeof visited);
    readIndex = writeIndex = 0;
    Enqueue(startX, startY);
    while (readIndex != writeIndex) {
      const int code = queue[readIndex];
      readIndex = (readIndex + 1) % FROST_QUEUE_SIZE;
      const int x = code & 255, y = code >> 8;
      for (const auto& d : NEIGHBOURS) {
        const int nx = x + d[0], ny = y + d[1];
        if (inSpreadArea(nx, ny) && !visited[ny][nx] && LiquidTriangleMap[ny][nx] && GroundMap[ny][nx].frost == 1)
          Enqueue(nx, ny);
      }
    }
  }
  // The queue reset, ring end included: the first thaw frame takes no cell, it makes the start cell the
  // front (its border mask) and the cell thaws in the frame after.
  readIndex = writeIndex = ringEnd = 0;
  Enqueue(startX, startY);
  thawing = 1;
}

void GroundPatch::ThawStep() {
  if (readIndex == writeIndex) {
    deleteCountdown = 1;
    return;
  }
  while (readIndex != ringEnd) {
    const int code = queue[readIndex];
    readIndex = (readIndex + 1) % FROST_QUEUE_SIZE;
    const int x = code & 255, y = code >> 8;
    BattlefieldCell& b = Battlefield[0][y][x];
    // Only the bits frost cleared come back from the saved flags. The others keep their current
    // values.
    b.flags = (b.flags & ~FROST_CLEARED_BITS) | (b.savedFlags & FROST_CLEARED_BITS);
    Robot* r = RobotMap[0][y][x];
    // The flags are restored first, so this check sees the cell's original permanent bit.
    if (r && r->pos[2] > 0.0f && (b.flags & CELL_PERMANENT)) r->TakeDamage(nullptr, 1111111111);
    b.flags &= ~CELL_FROZEN;
    GroundCell& g = GroundMap[y][x];
    const TileCell& t = TileGrid[y][x];
    g.liquidTile = static_cast<int8_t>(t.liquidTile);
    g.liquidOrientation = t.rotation;
    g.level = t.level;
    g.frost = t.frost;
    g.wavePhaseX = t.dispX;
    g.wavePhaseY = t.dispY;
    g.liquidVariant = t.liquidPhase;
    // Water shows again only at levels 1..4 and with an unmasked tile.
    g.liquidFlag = (g.level >= 1 && g.level <= 4 && t.liquidTile < 128) ? 1 : 0;
    for (const auto& c : {std::pair{x + 1, y}, std::pair{x, y + 1}, std::pair{x + 1, y + 1}}) {
      if (!isCellInMap(c.first, c.second)) continue;
      GroundCell& n = GroundMap[c.second][c.first];
      const TileCell& nt = TileGrid[c.second][c.first];
      n.wavePhaseX = nt.dispX;
      n.wavePhaseY = nt.dispY;
      n.liquidVariant = nt.liquidPhase;
      // Neighbour levels above 5 fall back mod 5, so 8 becomes 3. A level of exactly 5 is left as
      // it is.
      if (n.level > 5) n.level = static_cast<uint8_t>(n.level % 5);
      n.liquidFlag = (n.level >= 1 && n.level <= 4 && static_cast<uint8_t>(n.liquidTile) < 128) ? 1 : 0;
      WidenBox(c.first, c.second);
    }
    for (const auto& d : NEIGHBOURS) {
      const int nx = x + d[0], ny = y + d[1];
      if (!inSpreadArea(nx, ny) || !visited[ny][nx] || !liquidCandidate(nx, ny) || GroundMap[ny][nx].frost != 1)
        continue;
      // In the thaw, visited means frozen by this patch and not yet queued. Clearing it after the
      // enqueue keeps the cell from entering again.
      if (Enqueue(nx, ny)) visited[ny][nx] = 0;
    }
  }
  ringEnd = writeIndex;
  for (int i = readIndex; i != ringEnd; i = (i + 1) % FROST_QUEUE_SIZE) {
    const int x = queue[i] & 255, y = queue[i] >> 8;
    // Bit 4 stays only when all of the upper-left cells are still frozen; bits 8, 16 and 32 are
    // then checked the same way. If only the lower-right cells are all frozen, the mask is 32.
    int mask = allFrozen(x, y, UPPER_LEFT) ? 60 : 56;
    if (!allFrozen(x, y, LEFT_LOWER)) mask &= ~8;
    if (!allFrozen(x, y, UPPER_RIGHT)) mask &= ~16;
    if (!allFrozen(x, y, LOWER_RIGHT)) mask &= ~32;
    setLiquidTileMask(GroundMap[y][x], mask);
  }
  gWaterDirty = 1;
}

void freezeAt(const float point[2]) {
  const int cx = worldToCell(point[0]), cy = worldToCell(point[1]);
  // Hitting ice resets the hold of every patch that is not thawing, not only the patch holding
  // this cell. Each thawing patch not yet marked is marked for deletion and replaced by a new
  // patch started at this cell.
  if (isIce(cx, cy)) {
    for (FreeObject* o = gFreeObjects; o; o = o->next) {
      if (!o->IsGroundPatch()) continue;
      GroundPatch* p = static_cast<GroundPatch*>(o);
      if (!p->thawing) {
        p->timeout = nitro_timeout;
      } else if (p->deleteCountdown <= 0) {
        p->deleteCountdown = 1;
        addFreeObject(new GroundPatch(cx, cy));
      }
    }
  } else if (isWater(cx, cy)) {
    // On open water a new patch starts spreading from the cell.
    addFreeObject(new GroundPatch(cx, cy));
  }
}
