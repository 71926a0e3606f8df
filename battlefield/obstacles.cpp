// Placed obstacles: creation, placement, deletion, .map files, the mask pastes, markObstacles and the draw passes.
#include "battlefield/obstacles.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "battlefield/grid.h"
#include "battlefield/height_grids.h"
#include "battlefield/obstacle_defs.h"
#include "core/tables.h"
#include "battlefield/obstacle_hooks.h"
#include "battlefield/triggers_hook.h"
#include "core/adjust.h"
#include "core/image_reader.h"
#include "core/log.h"
#include "core/memory.h"
#include "core/sound/sound.h"
#include "core/sound/sound_internal.h"
#include "core/startup.h"
#include "core/vfs.h"
#include "engine3d/camera.h"
#include "engine3d/level_lights.h"
#include "engine3d/mesh_object.h"
#include "engine3d/static_light.h"
#include "platform/files.h"
#include "render/ground_view.h"
#include "robots/grid_services.h"

// Raised while the level editor (or one of its prompts) runs: obstacles may then stand in cut-away rows.
int32_t gEditorActive = 0;

// Slot table of placed obstacles, a null entry being a free slot. The slot index is what
// CreateObstacle returns, what each part mesh carries as ownerTag and what triggers name, so a
// slot must not be reused while anything still refers to it.
Obstacle* gObstacles[MAX_OBSTACLES];
// Occupied slots: raised by CreateObstacle, lowered by deleteObstacle and takeOutObstacle, zeroed
// by clearObstacleSlots.
int32_t gObstacleCount = 0;
// Head of the doubly linked list of listed obstacles, newest first. Updates, draw passes and
// lighting hooks walk this list, while markObstacles and obstaclesMapText walk the slot table, so
// an unlisted companion is pasted and saved but not ticked or drawn by these loops.
Obstacle* gObstacleList = nullptr;
// How many anchor rectangles cover each cell ([y][x]). Each placement adds 1 and each removal
// takes 1 off over the same rectangle; canPlaceObstacle refuses any cell that is not zero.
uint8_t gObstacleFootprint[MAX_MAP_SIZE][MAX_MAP_SIZE];
uint8_t gDriftMap[MAX_MAP_SIZE][MAX_MAP_SIZE];
// Deepest GroundMap level among a cell and its right, lower and lower-right neighbours, as
// computed by markObstacles.
uint8_t gCellDepth[MAX_MAP_SIZE][MAX_MAP_SIZE];

float free_area_level;
int32_t obstacle_frame;
int32_t disable_boosters;
int32_t num_boosters;
int32_t disable_paste_mask;
float tunnel_threshold;
float tunnel_threshold2;
float blow_speed;

// Each tuning global above is registered under its own name, so it can be changed at run time
// without a rebuild.
static FloatAdjustable adj_free_area_level("free_area_level", &free_area_level);
static IntAdjustable adj_obstacle_frame("obstacle_frame", &obstacle_frame);
static IntAdjustable adj_disable_boosters("disable_boosters", &disable_boosters);
static IntAdjustable adj_num_boosters("num_boosters", &num_boosters);
static IntAdjustable adj_disable_paste_mask("disable_paste_mask", &disable_paste_mask);
static FloatAdjustable adj_tunnel_threshold("tunnel_threshold", &tunnel_threshold);
static FloatAdjustable adj_tunnel_threshold2("tunnel_threshold2", &tunnel_threshold2);
static FloatAdjustable adj_blow_speed("blow_speed", &blow_speed);

namespace {
// Flag bits OR'd into a Battlefield cell for each cell-mask character; BORDER_FLAGS instead
// replaces the flags of the map's edge cells.
constexpr uint32_t MASK_H = 0x8800021;
constexpr uint32_t MASK_L = 0x10000000;
constexpr uint32_t MASK_X = 0x800001;
constexpr uint32_t MASK_T = 0x20;
constexpr uint32_t MASK_SMALL_X = 0x800041;
constexpr uint32_t BORDER_FLAGS = 0x2800011;
constexpr int MAP_LINE = 256;  // 255 characters and the terminating zero

// Any character other than the five mask letters gives 0, so it leaves the cell's flags as they
// are.
uint32_t maskFlags(char c) {
  switch (c) {
    case 'H': return MASK_H;
    case 'L': return MASK_L;
    case 'X': return MASK_X;
    case 'T': return MASK_T;
    case 'x': return MASK_SMALL_X;
    default: return 0;
  }
}

// With no prev, the head moves on only if o really is the head, so an obstacle with both links
// null and not at the head changes nothing. Place relies on this for a fresh obstacle.
void unlink(Obstacle* o) {
  if (o->prev) o->prev->next = o->next;
  else if (gObstacleList == o) gObstacleList = o->next;
  if (o->next) o->next->prev = o->prev;
  o->next = o->prev = nullptr;
}

// o must not already be linked, or the list would reach it twice.
void pushFront(Obstacle* o) {
  o->prev = nullptr;
  o->next = gObstacleList;
  if (gObstacleList) gObstacleList->prev = o;
  gObstacleList = o;
}

// The rectangle depends on def, cellX, cellY and rotation at the time of the call, so the -1 must
// run before any of them change, with the same values that the +1 used. uint8_t cells wrap after
// 255 overlaps.
void addFootprint(const Obstacle* o, int delta) {
  int x0, y0, x1, y1;
  o->AnchorRect(&x0, &y0, &x1, &y1);
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) gObstacleFootprint[y][x] = static_cast<uint8_t>(gObstacleFootprint[y][x] + delta);
}

// A world coordinate of a part's bounds to a cell: round to nearest, then truncating division.
int boundsCell(float v) {
  // NaN fails v == v and maps to cell 0; the clamp keeps lrintf and the int within range.
  if (!(v == v)) return 0;
  if (v > 1e8f) v = 1e8f;
  if (v < -1e8f) v = -1e8f;
  // Division truncates toward zero: 250 rounds to 250, giving cell 1, while -150 gives cell 0, not
  // -1.
  return static_cast<int>(lrintf(v) / 200);
}

// One decimal field of a .map line: its leading sign and digits, 0 without digits (a blank before the
// digits is no digit: " 5" reads 0); huge values are kept within 32 bits (the caller's range checks
// refuse them).
int mapField(const char* s) {
  bool negative = false;
  // Only one sign is taken, so "--5" reads 0.
  if (*s == '-' || *s == '+') negative = *s++ == '-';
  long long v = 0;
  for (; *s >= '0' && *s <= '9'; ++s)
    if (v < 1000000000LL) v = v * 10 + (*s - '0');
  return static_cast<int>(negative ? -v : v);
}

void readMapLine(char* line) {
  // Cut at commas and line feeds, a run of them one separator: "lamp,,5,3" places a lamp at 5,3. A line
  // with no field at all names the obstacle "".
  static char empty[1] = {0};
  // fields[0] starts as the static empty name, so a line of only separators looks up "".
  char* fields[5] = {empty, nullptr, nullptr, nullptr, nullptr};
  int n = 0;
  for (char* p = line; n < 5;) {
    p += std::strspn(p, ",\n");
    if (!*p) break;
    fields[n++] = p;
    p += std::strcspn(p, ",\n");
    // Each field is ended in place by overwriting its separator; fields after the fifth are
    // ignored. Example: "lamp,12,7,1,2\n" gives x 12, y 7, rotation 1, level 2.
    if (*p) *p++ = 0;
  }
  line = fields[0];
  const int x = fields[1] ? mapField(fields[1]) : 0;
  const int y = fields[2] ? mapField(fields[2]) : 0;
  const int rotation = fields[3] ? mapField(fields[3]) : 0;
  int level = fields[4] ? mapField(fields[4]) : 0;
  // An out-of-range level is not a reason to skip: it drops to ground level 0.
  if (level < 0 || level > 4) level = 0;
  // Positions and turns index the grids: a line that would place an obstacle off them is skipped.
  if (x < 0 || y < 0 || x >= MAX_MAP_SIZE || y >= MAX_MAP_SIZE || rotation < 0 || rotation > 3) {
    debugLog("Obstacle line '%s' skipped: position %d,%d or rotation %d out of range\n", line, x, y, rotation);
    return;
  }
  debugLog("Looking for obstacle: %s\n", line);
  ObstacleDef* def = findObstacleDef(line);
  if (!def) {
    // Fatal; the return only matters if quitOnError comes back.
    quitOnError("Obstacle '%s' not found!\n", line);
    return;
  }
  def->CreateObstacle(x, y, level, rotation, 0);
  debugLog("found\n");
}
}  // namespace

// Both go through the game allocator, tagged with this source, so every placed obstacle is counted
// with the level's memory.
void* Obstacle::operator new(size_t size) { return allocMemory(size, "..\\obstacle", __LINE__); }
void Obstacle::operator delete(void* block) { freeMemory(block); }

Obstacle::~Obstacle() {
  // DestroyParts needs def for the part count, so a probe whose def is null frees nothing here.
  DestroyParts();
  if (parts) freeMemory(parts);
  parts = nullptr;
}

void Obstacle::DestroyParts() {
  if (!parts || !def) return;
  for (int k = 0; k < def->partCount; ++k) {
    destroyMesh(parts[k]);
    // Nulled so that a later Place or a second DestroyParts does not destroy the same mesh twice.
    parts[k] = nullptr;
  }
}

void Obstacle::AnchorRect(int* x0, int* y0, int* x1, int* y1) const {
  int xs = def ? def->xsize : 0, ys = def ? def->ysize : 0;
  // Odd rotations exchange width and height. Example: a 3x2 definition at 10,5 with rotation 1
  // covers columns 10..11 and rows 5..7.
  if (rotation & 1) {
    const int t = xs;
    xs = ys;
    ys = t;
  }
  // Corners are clamped to the grid, so a footprint hanging over the edge still covers its cells
  // on the grid.
  auto clip = [](int v) { return v < 0 ? 0 : (v > MAX_MAP_SIZE - 1 ? MAX_MAP_SIZE - 1 : v); };
  *x0 = clip(cellX);
  *y0 = clip(cellY);
  *x1 = clip(cellX + xs - 1);
  *y1 = clip(cellY + ys - 1);
  // An empty footprint (size 0) covers no cell.
  if (xs <= 0 || ys <= 0 || cellX + xs - 1 < 0 || cellY + ys - 1 < 0 || cellX > MAX_MAP_SIZE - 1 ||
      cellY > MAX_MAP_SIZE - 1) {
    *x1 = *x0 - 1;
    *y1 = *y0 - 1;
  }
}

int ObstacleDef::CreateObstacle(int x, int y, int lvl, int rot, int unlisted) {
  int slot = 0;
  while (slot < MAX_OBSTACLES && gObstacles[slot]) ++slot;
  if (slot == MAX_OBSTACLES) {
    quitOnError("MAX_OBSTACLES - za malo");
    return -1;
  }
  debugLog("Allocating memory\n");
  Obstacle* o = new Obstacle();
  // The slot is filled before Place, which stamps that slot into every part mesh.
  gObstacles[slot] = o;
  debugLog("ok\n");
  o->def = this;
  if (partCount > 0) {
    o->parts = static_cast<MeshObject**>(allocMemory(sizeof(MeshObject*) * static_cast<size_t>(partCount), "..\\obstacle", __LINE__));
    // Nulled so that the DestroyParts at the start of Place finds nothing to free.
    for (int k = 0; k < partCount; ++k) o->parts[k] = nullptr;
  }
  o->cellX = static_cast<int16_t>(x);
  o->cellY = static_cast<int16_t>(y);
  o->rotation = static_cast<uint8_t>(rot & 3);
  debugLog("Marking map\n");
  // Place first takes this footprint off again, so the count stays balanced.
  addFootprint(o, 1);
  debugLog("Adding to the list\n");
  if (!unlisted) pushFront(o);
  debugLog("Moving\n");
  // Place lists the obstacle whatever the caller chose: only a companion (placed by its animated
  // obstacle's own Place) stays out of the list.
  o->Place(slot, x, y, lvl, rot, 0);
  debugLog("ok\n");
  // Counted only after Place has built the meshes.
  ++gObstacleCount;
  return slot;
}

void Obstacle::Place(int slot, int x, int y, int lvl, int rot, int unlisted) {
  // The old footprint and list link are removed while the old position is still in place; after
  // moving, both are added again.
  addFootprint(this, -1);
  if (!unlisted) unlink(this);
  DestroyParts();
  // level indexes LevelHeightTable, hence the clamp to 0..4.
  if (lvl < 0 || lvl > 4) lvl = 0;
  soundPos[2] = -100.0f;
  cellX = static_cast<int16_t>(x);
  cellY = static_cast<int16_t>(y);
  // Sound comes from the centre of the anchor cell, 200 units a cell: x = 3 gives 700.
  soundPos[0] = (static_cast<float>(x) + 0.5f) * 200.0f;
  soundPos[1] = (static_cast<float>(y) + 0.5f) * 200.0f;
  level = lvl;
  rotation = static_cast<uint8_t>(rot & 3);
  addFootprint(this, 1);
  words[0] = words[1] = 0;
  const float ys = 200.0f * static_cast<float>(def->ysize);
  // After a quarter-turn rotation of rotation * 64, each clone is shifted by an offset chosen by
  // rotation and built only from ysize and one cell. With ysize 2 and rotation 1 the shift is 400
  // in x. It is then raised to the level's height.
  const float offsets[4][2] = {{0.0f, 0.0f}, {ys, 0.0f}, {200.0f, ys}, {0.0f, 200.0f}};
  for (int k = 0; k < def->partCount; ++k) {
    MeshObject* m = def->parts[k]->Clone();
    m->Rotate(rotation * 64);
    m->Translate(offsets[rotation][0], offsets[rotation][1], LevelHeightTable[level]);
    m->Update();
    parts[k] = m;
  }
  for (int k = 0; k < def->partCount; ++k) {
    MeshObject* m = parts[k];
    // A second pass moves the clones from the local frame to the anchor cell and lights them with
    // the definition's multiplier.
    m->Translate(200.0f * static_cast<float>(x), 200.0f * static_cast<float>(y), 0.0f);
    m->CalcLighting(def->lightMult);
    m->Update();
    m->ownerTag = slot;
  }
  // Companions placed unlisted still end with null links.
  next = prev = nullptr;
  if (!unlisted) pushFront(this);
  // The new parts carry their definition's last visibility, not their own.
  forceMeshRetest();
}

void deleteObstacle(int slot) {
  // A bad or empty slot is fatal rather than ignored.
  if (slot < 0 || slot >= MAX_OBSTACLES || !gObstacles[slot]) {
    quitOnError("Attempt to delete non-existing obstacle\n");
    return;
  }
  // Unlinked, its footprint taken off and destroyed before its slot is emptied and the count lowered.
  Obstacle* o = gObstacles[slot];
  unlink(o);
  o->next = o->prev = nullptr;
  // A trigger that still named this slot would act on whatever takes the slot next.
  removeObstacleFromTriggers(slot);
  // The footprint goes only once the obstacle is out of the list and the triggers, while def and
  // its position are still valid; the object is destroyed after that.
  addFootprint(o, -1);
  delete o;
  gObstacles[slot] = nullptr;
  --gObstacleCount;
}

// The footprint stays counted, so canPlaceObstacle still sees those cells as taken until
// destroyTakenOutObstacle runs. A null return means there was nothing to take.
Obstacle* takeOutObstacle(int slot) {
  if (slot < 0 || slot >= MAX_OBSTACLES || !gObstacles[slot]) return nullptr;
  Obstacle* o = gObstacles[slot];
  unlink(o);
  o->next = o->prev = nullptr;
  // A trigger that still named this slot would act on whatever takes the slot next.
  removeObstacleFromTriggers(slot);
  gObstacles[slot] = nullptr;
  --gObstacleCount;
  return o;
}

void destroyTakenOutObstacle(Obstacle* o) {
  if (!o) return;
  // The obstacle's unchanged position removes exactly the footprint it added.
  addFootprint(o, -1);
  delete o;
}

void deleteAllObstacles() {
  for (int slot = 0; slot < MAX_OBSTACLES; ++slot)
    if (gObstacles[slot]) deleteObstacle(slot);
}

void clearObstacleSlots() {
  // Only pointers are forgotten: the objects, footprints and list members stay as they were.
  for (Obstacle*& o : gObstacles) o = nullptr;
  gObstacleList = nullptr;
  gObstacleCount = 0;
}

int canPlaceObstacle(ObstacleDef* def, int x, int y, int rot) {
  // A stack probe computes the same clipped rectangle a real placement would. Its parts are null,
  // so its destructor frees nothing.
  Obstacle probe;
  probe.def = def;
  probe.cellX = static_cast<int16_t>(x);
  probe.cellY = static_cast<int16_t>(y);
  probe.rotation = static_cast<uint8_t>(rot & 3);
  int x0, y0, x1, y1;
  probe.AnchorRect(&x0, &y0, &x1, &y1);
  probe.def = nullptr;  // the probe owns no parts
  for (int cy = y0; cy <= y1; ++cy)
    for (int cx = x0; cx <= x1; ++cx)
      if (gObstacleFootprint[cy][cx]) return 0;
  // An empty footprint, or one wholly off the grid, passes, because no cell is tested.
  return 1;
}

void setDriftCode(int x, int y, int code) {
  // Checked against both the current map size and the array bounds; code is cut to 8 bits.
  if (x >= 0 && y >= 0 && x < map_size_x && y < map_size_y && x < MAX_MAP_SIZE && y < MAX_MAP_SIZE)
    gDriftMap[y][x] = static_cast<uint8_t>(code);
}

void Obstacle::PasteMask() {
  float b[6] = {1e7f, 1e7f, 1e7f, -1e7f, -1e7f, -1e7f};
  for (int k = 0; k < def->partCount; ++k) parts[k]->ExtendBounds(&b[0], &b[1], &b[2], &b[3], &b[4], &b[5]);
  // Shrinking the bounds by a quarter cell on each side before rounding stops an edge lying
  // exactly on a cell boundary from spilling over. Parts from x 600 to 1000 give boundsCell(650) =
  // 3 and boundsCell(950) = 4: two cells.
  const int x0 = boundsCell(b[0] + 50.0f), y0 = boundsCell(b[1] + 50.0f);
  const int x1 = boundsCell(b[3] - 50.0f), y1 = boundsCell(b[4] - 50.0f);
  // This rectangle, widened by obstacle_frame, is what IsVisible tests, so it is only updated when
  // the mask is pasted.
  visMinX = x0 - obstacle_frame;
  visMinY = y0 - obstacle_frame;
  visMaxX = x1 + obstacle_frame;
  visMaxY = y1 + obstacle_frame;
  if (!def->cellMask) {
    // Without a cell mask, the whole bounds rectangle is marked on layer 0, and also on layer 1
    // when the parts' lowest point is below -250. Bounds that leave the map mark nothing.
    if (x0 < 0 || y0 < 0 || x1 >= map_size_x || y1 >= map_size_y) {
      debugLog("BAD MASK PLACEMENT\n");
    } else {
      const bool tall = b[2] < -250.0f;
      for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
          Battlefield[0][y][x].flags |= MASK_X;
          if (tall) Battlefield[1][y][x].flags |= MASK_X;
        }
      }
    }
  } else {
    // Track pieces are found by exact name and handed the mask's corner cell and rotation.
    if (std::strcmp(def->name, "tr_tor") == 0) addStraightTrack(x0, y0, rotation);
    else if (std::strcmp(def->name, "tor2") == 0) addShortTrack(x0, y0, rotation);
    else if (std::strcmp(def->name, "tr_rite") == 0) addCurveTrack(x0, y0, rotation);
    const int xs = def->xsize, ys = def->ysize;
    for (int j = 0; j < ys; ++j) {
      for (int i = 0; i < xs; ++i) {
        int cx, cy, row, col;
        // Each mask cell (row j, column i) is mapped to a map cell from the bounds corner. Odd
        // rotations swap the map axes and flip the order in which the mask is read. Example: xs 3,
        // ys 2, rotation 1, j 0, i 0 gives cell x0,y0 from mask row 1, column 0.
        switch (rotation) {
          case 0: cx = x0 + i, cy = y0 + j, row = j, col = i; break;
          case 1: cx = x0 + j, cy = y0 + i, row = ys - 1 - j, col = i; break;
          case 2: cx = x0 + i, cy = y0 + j, row = ys - 1 - j, col = xs - 1 - i; break;
          default: cx = x0 + j, cy = y0 + i, row = j, col = xs - 1 - i; break;
        }
        // A mask reaching past the map's edge pastes only its cells on the map.
        if (!isCellInMap(cx, cy) || cx >= MAX_MAP_SIZE || cy >= MAX_MAP_SIZE) continue;
        // Layer 0 and layer 1 of the mask go to the two Battlefield layers; flags are only added,
        // never cleared.
        Battlefield[0][cy][cx].flags |= maskFlags(def->MaskChar(0, row, col));
        Battlefield[1][cy][cx].flags |= maskFlags(def->MaskChar(1, row, col));
      }
    }
  }
  // Fills an inclusive rectangle with one drift code; setDriftCode drops cells off the map.
  auto band = [](int xa, int xb, int ya, int yb, int code) {
    for (int y = ya; y <= yb; ++y)
      for (int x = xa; x <= xb; ++x) setDriftCode(x, y, code);
  };
  if (std::strcmp(def->name, "19still") == 0) {
    switch (rotation) {
      // Each rotation writes two 2x2 bands at its own offsets from the bounds corner. Rotation 0
      // writes code 2 in columns x0-2..x0-1 and code 1 in columns x0+3..x0+4, rows y0..y0+1.
      case 0: band(x0 - 2, x0 - 1, y0, y0 + 1, 2), band(x0 + 3, x0 + 4, y0, y0 + 1, 1); break;
      case 1: band(x0, x0 + 1, y0 - 2, y0 - 1, 3), band(x0, x0 + 1, y0 + 3, y0 + 4, 4); break;
      case 2: band(x0 - 4, x0 - 3, y0, y0 + 1, 2), band(x0 + 1, x0 + 2, y0, y0 + 1, 1); break;
      default: band(x0, x0 + 1, y0 - 4, y0 - 3, 3), band(x0, x0 + 1, y0 + 1, y0 + 2, 4); break;
    }
  } else if (std::strcmp(def->name, "18still") == 0) {
    if (rotation == 2) band(x0 - 1, x0, y0, y0 + 1, 5);
    else if (rotation == 3) band(x0, x0 + 1, y0 - 1, y0, 5);
    else band(x0, x0 + 1, y0, y0 + 1, 5);
  }
}

void Obstacle::PasteFreeArea() {
  // Only obstacles on level 0 that have a free-area mask hide ground.
  if (level != 0 || !def->freeArea) return;
  const int w = def->freeAreaWidth, h = def->freeAreaHeight;
  for (int j = 0; j < h; ++j) {
    for (int i = 0; i < w; ++i) {
      if (!def->freeArea[j * w + i]) continue;
      int cx, cy;
      switch (rotation) {
        // Unlike PasteMask, this counts from the anchor cell, and rotations 2 and 3 run back from
        // it. Rotation 2 with i 1 gives column cellX-1.
        case 0: cx = cellX + i, cy = cellY + j; break;
        case 1: cx = cellX + h - 1 - j, cy = cellY + i; break;
        case 2: cx = cellX - i, cy = cellY + h - 1 - j; break;
        default: cx = cellX + j, cy = cellY - i; break;
      }
      if (isCellInMap(cx, cy) && cx < MAX_MAP_SIZE && cy < MAX_MAP_SIZE) GroundMap[cy][cx].groundTile = TILE_NOT_DRAWN;
    }
  }
}

void Obstacle::AddToHeightGrids() {
  // Only the two spellings are matched: "Switch" still adds its faces.
  if (std::strstr(def->name, "switch") || std::strstr(def->name, "SWITCH")) return;
  for (int k = 0; k < def->partCount; ++k) {
    const MeshObject* m = parts[k];
    for (int f = 0; f < m->faceCount; ++f) {
      const Face& face = m->faces[f];
      // A face whose indices fail the check is left out instead of reading past the vertex array.
      if (!faceIndicesValid(face, m->vertexCount)) continue;
      const Vertex& a = m->vertices[face.a];
      const Vertex& b = m->vertices[face.b];
      const Vertex& c = m->vertices[face.c];
      addTriangleToHeightGrids(a.x, a.y, a.z, b.x, b.y, b.z, c.x, c.y, c.z);
    }
  }
}

void markObstacles() {
  debugLog("Marking obstacles\n");
  // Every grid that the pastes only add to is cleared first, so a rebuild does not keep flags from
  // obstacles that have gone.
  std::memset(Battlefield, 0, sizeof(Battlefield));
  std::memset(gDriftMap, 0, sizeof(gDriftMap));
  resetHeightGrids();
  std::memset(OilSlickBits, 0, sizeof(OilSlickBits));
  initTaranTracks();
  for (int slot = 0; slot < MAX_OBSTACLES; ++slot) {
    Obstacle* o = gObstacles[slot];
    if (!o) continue;
    // With pastes disabled, the visibility rectangles keep their old values, but the height grids
    // are still filled.
    if (!disable_paste_mask) {
      o->PasteMask();
      o->PasteFreeArea();
    }
    o->AddToHeightGrids();
  }
  debugLog("%s = %d\n", "3", 3);
  for (int layer = 0; layer < 2; ++layer) {
    auto border = [layer](int x, int y) {
      if (x < 0 || y < 0 || x >= MAX_MAP_SIZE || y >= MAX_MAP_SIZE) return;
      // Assignment, not OR: border cells lose anything the pastes put there.
      Battlefield[layer][y][x].flags = BORDER_FLAGS;
      Battlefield[layer][y][x].routeValue = 0xffff;
    };
    for (int i = 0; i < MAX_MAP_SIZE; ++i) {
      if (i < map_size_y) border(0, i), border(map_size_x - 1, i);
      if (i < map_size_x) border(i, 0), border(i, map_size_y - 1);
    }
  }
  debugLog("%s = %d\n", "4", 4);
  // Loops stop one short of the edge, so the +1 neighbours stay inside the arrays.
  for (int y = 0; y < MAX_MAP_SIZE - 1; ++y) {
    for (int x = 0; x < MAX_MAP_SIZE - 1; ++x) {
      uint8_t d = GroundMap[y][x].level;
      if (GroundMap[y][x + 1].level > d) d = GroundMap[y][x + 1].level;
      if (GroundMap[y + 1][x].level > d) d = GroundMap[y + 1][x].level;
      if (GroundMap[y + 1][x + 1].level > d) d = GroundMap[y + 1][x + 1].level;
      gCellDepth[y][x] = d;
    }
  }
  debugLog("%s = %d\n", "5", 5);
  showRobotsOnGrid();
  debugLog("%s = %d\n", "6", 6);
  markMainBases();
  debugLog("%s = %d\n", "7", 7);
  for (int y = 0; y < MAX_MAP_SIZE; ++y) {
    for (int x = 0; x < MAX_MAP_SIZE; ++x) {
      float top = 0.0f, bottom = HEIGHT_BOTTOM_NONE;
      bool first = true;
      // Each cell spans a 4x4 block of the height grids; only its inner 3x3 samples are read,
      // keeping the lowest top and highest bottom.
      for (int r = 4 * y + 1; r <= 4 * y + 3; ++r) {
        for (int c = 4 * x + 1; c <= 4 * x + 3; ++c) {
          const float t = gHeightTop[r * HEIGHT_GRID_SIZE + c];
          const float b = gHeightBottom[r * HEIGHT_GRID_SIZE + c];
          if (first || t < top) top = t;
          if (first || b > bottom) bottom = b;
          first = false;
        }
      }
      uint32_t& flags = Battlefield[0][y][x].flags;
      // A tunnel needs both a top below tunnel_threshold and a bottom above tunnel_threshold2.
      if (top < tunnel_threshold && bottom > tunnel_threshold2) flags |= CELL_TUNNEL;
      const bool acid = isAcid(x, y) != 0;
      if (acid) {
        flags |= CELL_ACID;
        Battlefield[1][y][x].flags |= CELL_ACID;
      }
      if (isWater(x, y)) {
        const uint8_t d = gCellDepth[y][x];
        if (d == 1) flags |= CELL_WATER_DEPTH1;
        else if (d == 2) flags |= CELL_WATER_DEPTH2;
        else if (d == 3) flags |= CELL_WATER_DEPTH3;
        else if (d >= 4) flags |= CELL_WATER_DEPTH4;
      }
      // Acid cells are never marked lowered, whatever their depth.
      if (gCellDepth[y][x] != 0 && !acid) flags |= CELL_LOWERED;
      // CELL_NOT_LOW, if already set by a paste, vetoes the low flag.
      if (top < -200.0f && !(flags & CELL_NOT_LOW)) flags |= CELL_LOW;
    }
  }
  debugLog("%s = %d\n", "8", 8);
  // Tracks were added by the pastes above, so they are linked only after all of them.
  linkTaranTracks();
  debugLog("Mark done\n");
}

void updateObstacles() {
  // Only listed obstacles tick; the base Tick advances the frame used by SoundCycleDue.
  for (Obstacle* o = gObstacleList; o; o = o->next) o->Tick();
}

// .map files

void readObstaclesText(const char* text, size_t size) {
  char line[MAP_LINE];
  size_t pos = 0;
  // At most 255 characters, the line feed included: the rest of a longer line is read as the next.
  while (readBufferLine(text, size, &pos, line, sizeof(line))) readMapLine(line);
  debugLog("Obstacle loading done\n");
}

void loadObstacles(const char* path) {
  std::vector<uint8_t> bytes;
  // A missing file adds nothing and reports nothing; obstacles already placed stay, so loading
  // adds to them.
  if (!readWholeFile(path, bytes, INT_MAX)) return;
  readObstaclesText(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

std::string obstaclesMapText() {
  std::string text;
  for (int slot = 0; slot < MAX_OBSTACLES; ++slot) {
    const Obstacle* o = gObstacles[slot];
    if (!o) continue;
    char line[MAP_LINE + 64];
    // Fields are written in the order readMapLine reads them: name, x, y, rotation, level.
    std::snprintf(line, sizeof(line), "%s,%d,%d,%d,%d\n", o->def->name, o->cellX, o->cellY, o->rotation, o->level);
    text += line;
  }
  return text;
}

bool saveObstacles(const char* path) {
  const std::string text = obstaclesMapText();
  if (!platWriteFileAtomic(path, text.data(), text.size())) {
    debugLog("Can't open %s file\n", path);
    return false;
  }
  return true;
}

// Drawing, lighting and picking

bool Obstacle::IsVisible() const {
  const VisibleGroundArea& vg = VisibleGround;
  // A corner of the view inside the rectangle: the obstacle holds a corner of the picture.
  for (const auto& corner : vg.keptCorners)
    if (corner[0] >= visMinX && corner[0] <= visMaxX && corner[1] >= visMinY && corner[1] <= visMaxY) return true;
  // Otherwise a visible row of the rectangle whose visible columns meet its columns. Every row is
  // looked at, not only its first and last: a long obstacle may cross the whole view, above and below
  // it and on both sides, without holding a corner.
  const int r0 = std::max({visMinY, vg.firstRow, 0}), r1 = std::min({visMaxY, vg.lastRow, MAX_MAP_SIZE - 1});
  for (int r = r0; r <= r1; ++r)
    if (vg.rowFirst[r] <= visMaxX && vg.rowLast[r] >= visMinX) return true;
  return false;
}

bool Obstacle::SoundCycleDue() {
  if (soundOff || def->sound < 0) return false;
  // A cycle of no length has no multiples to pass: the obstacle stays silent. A negative length divides
  // as any other (the quotients in 64 bits, so the lowest frame over -1 stays defined).
  if (def->soundFrameCnt == 0) return false;
  // t counts either half the global frame counter or this obstacle's own ticks, plus the start
  // offset.
  const int32_t t = def->soundStartFrame + (def->displaySpeed ? gFrameCounter / 2 : frame);
  const int64_t count = def->soundFrameCnt;
  // Due when t has entered a later multiple of the cycle since the last play. With a count of 30,
  // a last frame of 25 and t 31: 0 < 1, so it plays and the last frame becomes 31; at t 45 it is 1
  // < 1, so it stays silent.
  const bool due = lastSoundFrame / count < t / count;
  if (due) lastSoundFrame = t;
  return due;
}

void Obstacle::DrawOpaque(int pass) {
  // Outside the editor, obstacles in rows beyond the playable ones neither sound nor draw.
  if (!gEditorActive && cellY >= gPlayableRows) return;
  // The sound is checked before visibility, so it plays while the obstacle is off screen.
  if (SoundCycleDue())
    playSampleAt(def->sound, def->soundAttenuation, soundPos, 0, sound_attenuation, sound_start_volume,
                 sound_stop_volume, 0.0f);
  if (IsVisible())
    for (int k = 0; k < def->partCount; ++k) parts[k]->DrawPass(pass);
}

void Obstacle::DrawBlended() {
  if (!def->hasBlendedPart || !IsVisible()) return;
  for (int k = 0; k < def->partCount; ++k) parts[k]->DrawPass(0x4000);
}

void Obstacle::DrawAll() {
  // Every part is drawn, with no visibility test.
  for (int k = 0; k < def->partCount; ++k) parts[k]->Draw();
}

void Obstacle::CalcLighting() {
  // The multiplier here is 1.0, whereas Place lights with the definition's lightMult.
  for (int k = 0; k < def->partCount; ++k) parts[k]->CalcLighting(1.0f);
}

void Obstacle::FetchCommonColours() {
  for (int k = 0; k < def->partCount; ++k) parts[k]->FetchCommonColours();
}

void Obstacle::RegisterCommonVertices() {
  // These per-part steps skip null parts, so they tolerate a companion whose meshes are not yet
  // built.
  for (int k = 0; k < def->partCount; ++k)
    if (parts[k]) parts[k]->RegisterCommonVertices();
}

void Obstacle::ResetCommonVertices() {
  for (int k = 0; k < def->partCount; ++k)
    if (parts[k]) resetMeshCommonVertices(*parts[k]);
}

void Obstacle::ClearVertexLinks() {
  for (int k = 0; k < def->partCount; ++k) {
    MeshObject* m = parts[k];
    for (int i = 0; i < m->vertexCount; ++i) m->vertices[i].stamp = 0, m->vertices[i].common = 0;
  }
}

void Obstacle::AccumulateNormals() {
  for (int k = 0; k < def->partCount; ++k)
    if (parts[k]) accumulateMeshNormals(*parts[k]);
}

void Obstacle::NormalizeNormals() {
  for (int k = 0; k < def->partCount; ++k)
    if (parts[k]) normalizeMeshNormals(*parts[k]);
}

void Obstacle::CastShadow() {
  // An obstacle whose anchor cell is water, acid or ice casts no shadow.
  if (isWater(cellX, cellY) || isAcid(cellX, cellY) || isIce(cellX, cellY)) return;
  for (int k = 0; k < def->partCount; ++k)
    castShadow(parts[k], gSunPosition[0], gSunPosition[1], gSunPosition[2], static_cast<float>(map_size_x) * 2.0f,
               static_cast<float>(map_size_y) * 2.0f);
}

float rayFaceDistance(const float n[3], const float a[3], const float b[3], const float c[3], const float d[3],
                      float best) {
  auto cross = [](float ux, float uy, float vx, float vy) { return ux * vy - uy * vx; };
  const float nd = n[0] * d[0] + n[1] * d[1] + n[2] * d[2];
  // A ray almost parallel to the face's plane is a miss.
  if (std::fabs(nd) < 1e-5f) return -1.0f;
  const float nE = n[0] * gCamEye[0] + n[1] * gCamEye[1] + n[2] * gCamEye[2];
  const float nA = n[0] * a[0] + n[1] * a[1] + n[2] * a[2];
  const float t = -(nE - nA) / nd;
  // A hit must be in front of the eye and no farther than the best so far; NaN fails !(t > 0).
  if (!(t > 0.0f) || t > best) return -1.0f;
  const float px = gCamEye[0] + t * d[0], py = gCamEye[1] + t * d[1];
  // Inside test in x and y only: both edge ratios must be non-negative from corner a, then from
  // corner b. For a (0,0), b (10,0), c (0,10) and the point (2,3), the ratios are 0.2 and 0.3 from
  // a, and 0.5 and 0.3 from b, so the point is inside.
  const float det1 = cross(b[0] - a[0], b[1] - a[1], c[0] - a[0], c[1] - a[1]);
  if (std::fabs(det1) < 1e-5f) return -1.0f;
  if (cross(px - a[0], py - a[1], c[0] - a[0], c[1] - a[1]) / det1 < 0.0f) return -1.0f;
  if (cross(b[0] - a[0], b[1] - a[1], px - a[0], py - a[1]) / det1 < 0.0f) return -1.0f;
  const float det2 = cross(a[0] - b[0], a[1] - b[1], c[0] - b[0], c[1] - b[1]);
  if (std::fabs(det2) < 1e-5f) return -1.0f;
  if (cross(px - b[0], py - b[1], c[0] - b[0], c[1] - b[1]) / det2 < 0.0f) return -1.0f;
  if (cross(a[0] - b[0], a[1] - b[1], px - b[0], py - b[1]) / det2 < 0.0f) return -1.0f;
  return t;
}

float Obstacle::HitDistance(float dx, float dy, float dz) {
  // Each hit lowers best, and rayFaceDistance rejects anything farther, so the nearest face wins.
  float best = 1e7f;
  bool hit = false;
  const float d[3] = {dx, dy, dz};
  // A companion's part array is made before its meshes: a missing part is no face.
  if (!parts) return -1.0f;
  for (int k = 0; k < def->partCount; ++k) {
    const MeshObject* m = parts[k];
    if (!m) continue;
    for (int f = 0; f < m->faceCount; ++f) {
      const Face& face = m->faces[f];
      if (!faceIndicesValid(face, m->vertexCount)) continue;
      const Vertex& A = m->vertices[face.a];
      const Vertex& B = m->vertices[face.b];
      const Vertex& C = m->vertices[face.c];
      const float n[3] = {face.nx, face.ny, face.nz};
      const float a[3] = {A.x, A.y, A.z}, b[3] = {B.x, B.y, B.z}, c[3] = {C.x, C.y, C.z};
      const float t = rayFaceDistance(n, a, b, c, d, best);
      if (t < 0.0f) continue;
      best = t;
      hit = true;
    }
  }
  return hit ? best : -1.0f;
}

int Obstacle::SizeX() { return def->xsize; }
int Obstacle::SizeY() { return def->ysize; }

void Obstacle::OnTrigger(int) {
  // Any definition whose name starts with "tr_" bounces the taran; the argument is not used.
  if (std::strncmp(def->name, "tr_", 3) == 0) bounce_taran = 1;
}

void addObstacleLights() {
  for (Obstacle* o = gObstacleList; o; o = o->next) o->AddLights();
}
void drawObstaclesOpaque(int pass) {
  for (Obstacle* o = gObstacleList; o; o = o->next) o->DrawOpaque(pass);
}
void drawObstaclesBlended() {
  for (Obstacle* o = gObstacleList; o; o = o->next) o->DrawBlended();
}
void drawObstacleEffects() {
  for (Obstacle* o = gObstacleList; o; o = o->next) o->DrawEffects();
}

namespace {
// The level lighting reaches the obstacles through these hooks.
struct LightingHookRegistration {
  LightingHookRegistration() {
    // The hooks are set when this static object is built, before any level lighting runs.
    gLevelLightingHooks.calcObstacleLighting = [] {
      for (Obstacle* o = gObstacleList; o; o = o->next) o->CalcLighting();
    };
    gLevelLightingHooks.fetchObstacleColours = [] {
      for (Obstacle* o = gObstacleList; o; o = o->next) o->FetchCommonColours();
    };
    gLevelLightingHooks.castObstacleShadows = [] {
      // The shadow map spans this level's map.
      gShadowMapWidth = map_size_x;
      gShadowMapHeight = map_size_y;
      for (Obstacle* o = gObstacleList; o; o = o->next) o->CastShadow();
    };
  }
};
LightingHookRegistration gLightingHookRegistration;
}  // namespace
