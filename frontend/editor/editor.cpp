// The level editor's state and commands: the button column, the mouse, the keys and the keys held from
// frame to frame; its start, its loop and its end.
#include "frontend/editor/editor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "battlefield/animated_obstacles.h"
#include "battlefield/grid.h"
#include "battlefield/ground_tiles.h"
#include "battlefield/level_data.h"
#include "battlefield/level_io.h"
#include "battlefield/main_bases.h"
#include "battlefield/obstacle_defs.h"
#include "battlefield/obstacles.h"
#include "battlefield/triggers.h"
#include "core/adjust.h"
#include "core/cosmetic_rand.h"
#include "core/log.h"
#include "core/modes.h"
#include "engine3d/level_lights.h"
#include "frontend/frontend.h"
#include "logic/logic_loop.h"
#include "platform/files.h"
#include "platform/input.h"
#include "render/render.h"
#include "robots/free_object.h"
#include "robots/legs.h"
#include "robots/placement.h"
#include "robots/robot.h"
#include "ui/camera_control.h"
#include "ui/gameplay.h"
#include "ui/main_window.h"
#include "ui/selection.h"
#include "ui/shop.h"
#include "ui/view.h"

extern int32_t wireframe;

int32_t new_level_size = 0, min_mainbase_energy = 0, max_mainbase_energy = 0;
namespace {
IntAdjustable a1("new_level_size", &new_level_size);
IntAdjustable a2("min_mainbase_energy", &min_mainbase_energy);
IntAdjustable a3("max_mainbase_energy", &max_mainbase_energy);
}  // namespace

int32_t gEditorMode = 0;
float gEditorCamera[3] = {0.0f, 0.0f, -3000.0f};
int32_t gEditorCellX = -1, gEditorCellY = -1;
int32_t gHeldObstacle = -1, gChosenObstacleDef = -1, gSelectedBase = -1, gSelectedPlacement = -1;
int32_t gBaseGrabDX = 0, gBaseGrabDY = 0;
int32_t gEditorLightMode = 0;
int32_t gSelectedLight = -1;
int32_t gVisibleLights[512];
int32_t gVisibleLightCount = 0, gVisibleLightIndex = 0;
uint8_t gEditorHelpVisible = 0;
uint8_t gPaintDrag = 0, gCopyDrag = 0;
int32_t gDragStartX = 0, gDragStartY = 0;
int32_t gRelightCountdown = -1;
int32_t gCurrentTile = -1;
int32_t gTileBrush = 0;
EditorCopyBuffer gEditorCopy = {};

// A selection stays where it was made when New or Load makes a smaller map, and is acted on there. The
// editor selects only cells of a map; the bound keeps any other value's corners (x + 1, y + 1) inside
// the ground tables.
bool editorCellSelected() {
  return gEditorCellX >= 0 && gEditorCellY >= 0 && gEditorCellX < MAX_MAP_SIZE - 1 &&
         gEditorCellY < MAX_MAP_SIZE - 1;
}

bool gQuitWhileEditing = false;

const EditorButton kEditorButtons[EDITOR_BUTTON_COUNT] = {
    {0, "New", onEditorNew},         {32, "Load", onEditorLoad},        {64, "Save", onEditorSave},
    {96, "Quit", onEditorQuit},      {144, "Insert", onEditorInsert},   {176, "Remove", onEditorRemove},
    {208, "Duplicate", onEditorRemove}, {256, "Rotate", onEditorRotate}, {288, "Up", onEditorUp},
    {320, "Down", onEditorDown},
};

namespace {
ViewParams gSavedEditorView;
int32_t gSavedViewport[4];

uint32_t letterKey(char c) { return KEY_A + static_cast<uint32_t>(c - 'A'); }
bool shiftHeld() { return isKeyDown(KEY_SHIFT); }
bool ctrlHeld() { return isKeyDown(KEY_CONTROL); }

// No robot occupies the maps while the level changes (robots placed meanwhile are hidden too).
void hideRobots() {
  for (Robot* r = gRobots; r; r = r->next)
    if (r->legs && r->legs->shown == 1) r->legs->Hide();
}


// The cell under the mouse for the commands that act only on the map's own cells.
bool pickMapCell(int sx, int sy, int* cellX, int* cellY) {
  return editorPickCell(sx, sy, cellX, cellY) && isCellInMap(*cellX, *cellY);
}


void recomputeLiquidAround(int x0, int y0, int x1, int y1) {
  for (int y = std::max(0, y0); y <= y1 && y < MAX_MAP_SIZE - 1; ++y)
    for (int x = std::max(0, x0); x <= x1 && x < MAX_MAP_SIZE - 1; ++x) recomputeLiquidCell(x, y);
}

// Changes the level of the four corners of the selected cell by delta, limited to 0..4.
void shiftCornerLevels(int delta) {
  if (!editorCellSelected()) return;
  const int x = gEditorCellX, y = gEditorCellY;
  for (int dy = 0; dy <= 1; ++dy)
    for (int dx = 0; dx <= 1; ++dx) {
      GroundCell& g = GroundMap[y + dy][x + dx];
      g.level = static_cast<uint8_t>(std::clamp(static_cast<int>(g.level) + delta, 0, 4));
    }
  recomputeLiquidAround(x - 1, y - 1, x + 1, y + 1);
  if (delta >= 0) return;
  // Corners back on the surface stop waving, and so do their neighbours.
  for (int dy = 0; dy <= 1; ++dy)
    for (int dx = 0; dx <= 1; ++dx) {
      const int cx = x + dx, cy = y + dy;
      if (GroundMap[cy][cx].level != 0) continue;
      const int nx[5] = {cx, cx - 1, cx + 1, cx, cx};
      const int ny[5] = {cy, cy, cy, cy - 1, cy + 1};
      for (int k = 0; k < 5; ++k) {
        if (nx[k] < 0 || ny[k] < 0 || nx[k] > map_size_x || ny[k] > map_size_y) continue;
        GroundMap[ny[k]][nx[k]].wavePhaseX = 0;
        GroundMap[ny[k]][nx[k]].wavePhaseY = 0;
      }
    }
}

// The slot of the nearest obstacle the mouse ray meets, or -1 when it meets none.
int obstacleSlotUnderMouse(int sx, int sy) {
  Obstacle* hit = nullptr;
  if (!pickNearestObject(gObstacleList, sx, sy, &hit)) return -1;
  for (int slot = 0; slot < MAX_OBSTACLES; ++slot)
    if (gObstacles[slot] == hit) return slot;
  return -1;
}

// A left press with T held edits the selected cell's trigger: Shift+Ctrl removes it, Shift fires it as a
// press, and on an obstacle Ctrl takes that obstacle out of it and no modifier adds it.
void triggerPress(int sx, int sy) {
  const int x = gEditorCellX, y = gEditorCellY;
  if (x < 0 || y < 0) return;
  if (shiftHeld() && ctrlHeld()) {
    removeTrigger(x, y);
    return;
  }
  if (shiftHeld()) {
    fireTrigger(x, y, 0);
    return;
  }
  const int slot = obstacleSlotUnderMouse(sx, sy);
  if (slot < 0 || !gObstacles[slot]) return;
  if (ctrlHeld()) removeTriggerObject(x, y, gObstacles[slot]);
  else addTriggerObject(x, y, gObstacles[slot], 0);
}

void leftPress(int sx, int sy) {
  if (isKeyDown(letterKey('T'))) {
    triggerPress(sx, sy);
    return;
  }
  int cx = 0, cy = 0;
  const bool onGround = editorPickCell(sx, sy, &cx, &cy);
  if (gPaintDrag) {
    gPaintDrag = gCopyDrag = 0;
    return;
  }
  if (gSelectedPlacement < 0) {
    if (onGround && gHeldObstacle < 0) {
      for (int i = gRobotPlacementCount - 1; i >= 0; --i) {
        if (gRobotPlacements[i].x != cx || gRobotPlacements[i].y != cy) continue;
        gSelectedPlacement = i;
        if (shiftHeld()) {
          const RobotPlacement copy = gRobotPlacements[i];
          const int n = addEditorPlacement(copy.x, copy.y, copy.head, copy.legs, copy.booster, copy.player);
          gSelectedPlacement = n >= 0 ? n : -1;
        }
        return;
      }
    }
  } else {
    gSelectedPlacement = -1;
  }
  if (gSelectedBase < 0) {
    if (onGround && gHeldObstacle < 0) {
      for (int b = 0; b < MAIN_BASE_COUNT; ++b) {
        const MainBase& base = gMainBases[b];
        if (base.state == BASE_NONE || std::abs(base.cellX - cx) > 1 || std::abs(base.cellY - cy) > 1) continue;
        gSelectedBase = b;
        gBaseGrabDX = cx - base.cellX;
        gBaseGrabDY = cy - base.cellY;
        return;
      }
    }
  } else {
    gSelectedBase = -1;
  }
  if (gHeldObstacle >= 0) {
    gHeldObstacle = -1;
    return;
  }
  if (ctrlHeld() && gChosenObstacleDef >= 0 && gChosenObstacleDef < gObstacleCatalogueCount) {
    ObstacleDef* def = gObstacleCatalogue[gChosenObstacleDef];
    if (onGround && def && canPlaceObstacle(def, cx, cy, 0)) def->CreateObstacle(cx, cy, 0, 0, 0);
    return;
  }
  const int slot = obstacleSlotUnderMouse(sx, sy);
  if (slot < 0) return;
  if (!shiftHeld()) {
    gHeldObstacle = slot;
    return;
  }
  const Obstacle* o = gObstacles[slot];
  gHeldObstacle = o->def->CreateObstacle(o->cellX + 1, o->cellY + 1, o->level, o->rotation, 0);
}

void mouseMove(int sx, int sy) {
  int cx = 0, cy = 0;
  if (!editorPickCell(sx, sy, &cx, &cy)) return;
  if (gSelectedPlacement >= 0 && gSelectedPlacement < gRobotPlacementCount) {
    gRobotPlacements[gSelectedPlacement].x = cx;
    gRobotPlacements[gSelectedPlacement].y = cy;
  }
  if (gSelectedBase >= 0) moveMainBase(gSelectedBase, cx - gBaseGrabDX, cy - gBaseGrabDY);
  if (gHeldObstacle >= 0 && gObstacles[gHeldObstacle]) {
    Obstacle* o = gObstacles[gHeldObstacle];
    int x = cx, y = cy;
    heldObstacleCell(cx, cy, o->def->xsize, o->def->ysize, o->rotation, &x, &y);
    o->Place(gHeldObstacle, x, y, o->level, o->rotation, 0);
  }
}

void rightPress(int sx, int sy) {
  const bool r = isKeyDown(letterKey('R')), c = isKeyDown(letterKey('C'));
  int cx = 0, cy = 0;
  if (!r && !c) {
    gPaintDrag = gCopyDrag = 0;
    if (gHeldObstacle >= 0 && gObstacles[gHeldObstacle]) {
      Obstacle* o = gObstacles[gHeldObstacle];
      o->Place(gHeldObstacle, o->cellX, o->cellY, o->level, (o->rotation + 1) % 4, 0);
    } else if (pickMapCell(sx, sy, &cx, &cy)) {
      gEditorCellX = cx;
      gEditorCellY = cy;
    }
    return;
  }
  if (!editorPickCell(sx, sy, &cx, &cy)) return;
  gDragStartX = cx;
  gDragStartY = cy;
  gCopyDrag = c ? 1 : 0;
  gPaintDrag = c ? 0 : 1;
}

void rightRelease(int sx, int sy) {
  int cx = 0, cy = 0;
  if ((gPaintDrag || gCopyDrag) && pickMapCell(sx, sy, &cx, &cy)) finishEditorDrag(cx, cy);
  gPaintDrag = gCopyDrag = 0;
}

// The D key during a paint drag: the vertices from the drag start to the cell under the mouse rise (or
// fall with Shift).
void deformKey() {
  int sx = 0, sy = 0, cx = 0, cy = 0;
  getMousePosition(&sx, &sy);
  if (!gPaintDrag || !pickMapCell(sx, sy, &cx, &cy)) return;
  // The drag may have begun past the map's edge: the vertices are limited to the map's.
  const int x0 = std::max(std::min(gDragStartX, cx), 0), x1 = std::min(std::max(gDragStartX, cx), map_size_x);
  const int y0 = std::max(std::min(gDragStartY, cy), 0), y1 = std::min(std::max(gDragStartY, cy), map_size_y);
  const int delta = shiftHeld() ? -1 : 1;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x)
      GroundMap[y][x].level = static_cast<uint8_t>(std::clamp(GroundMap[y][x].level + delta, 0, 4));
  recomputeLiquidAround(x0 - 1, y0 - 1, x1, y1);
}

// The I and U keys: the shop chooses a robot, which joins the placement list under the view.
void chooseRobot(int side) {
  for (int32_t& c : gEditorRobotChoice) c = -1;
  gShopSide = side;
  const int mode = RunShop();
  if (mode == GUI_MODE_QUIT) gQuitWhileEditing = true;
  if (gEditorRobotChoice[2] < 0) return;
  const int x = static_cast<int>(std::lrint(view.x)) / 200, y = static_cast<int>(std::lrint(view.y)) / 200;
  const int n = addEditorPlacement(x, y, gEditorRobotChoice[2], gEditorRobotChoice[1], gEditorRobotChoice[0], 0);
  if (n >= 0) gSelectedPlacement = n;
}

// The B key: waits for 1..4 (a main base placed or removed) or Esc. It takes the key messages while it
// waits (and shows the last frame again), so a close request and scripted input reach it.
void applyMainBaseKey(int b) {
  MainBase& base = gMainBases[b];
  if (base.state == BASE_NONE) {
    base.state = BASE_ACTIVE;
    base.cellX = static_cast<int32_t>(std::nearbyint(view.x * 0.005f));
    base.cellY = static_cast<int32_t>(std::nearbyint(view.y * 0.005f));
    base.position[0] = static_cast<float>(base.cellX * 200 + 100);
    base.position[1] = static_cast<float>(base.cellY * 200 + 100);
  } else {
    base.state = BASE_NONE;
  }
}

void mainBaseKey() {
  for (;;) {
    InputMessage m;
    if (!peekInputMessage(&m, true)) {
      presentFrame();
      continue;
    }
    if (m.message == MSG_QUIT) {
      gQuitWhileEditing = true;
      return;
    }
    if (m.message != MSG_KEYDOWN) continue;
    if (m.param == KEY_ESCAPE) return;
    if (m.param >= KEY_0 + 1 && m.param <= KEY_0 + 4) {
      applyMainBaseKey(static_cast<int>(m.param - KEY_0 - 1));
      return;
    }
  }
}

// The numpad digits on a held animated obstacle tune its definition (saved to obstcls.ini when the
// editor ends); each quarter turn of the obstacle's own angle has its own displacement.
void tuneAnimatedObstacle(uint32_t key) {
  if (gEditorLightMode || gHeldObstacle < 0 || !gObstacles[gHeldObstacle] || !gObstacles[gHeldObstacle]->IsAnimated())
    return;
  AnimatedObstacle* o = static_cast<AnimatedObstacle*>(gObstacles[gHeldObstacle]);
  AnimatedObstacleDef* d = o->Def();
  if (!d) return;
  tuneAnimatedDef(d, static_cast<int>(key - KEY_NUMPAD0), (o->angle & 255) / 64);
}

}  // namespace

void tuneAnimatedDef(AnimatedObstacleDef* d, int digit, int q) {
  q &= 3;
  switch (digit) {
    case 0: ++d->angle; break;
    case 5: --d->angle; break;
    case 1: d->modelLevel += 1.0f; break;
    case 7: d->modelLevel -= 1.0f; break;
    case 6: d->dispX[q] += 3.0f; break;
    case 4: d->dispX[q] -= 3.0f; break;
    case 2: d->dispY[q] += 3.0f; break;
    case 8: d->dispY[q] -= 3.0f; break;
    case 9: d->editScale += 0.01f; break;
    case 3:
      d->editScale -= 0.01f;
      if (d->editScale <= 0.0f) d->editScale = 0.01f;
      break;
    default: break;
  }
}

namespace {
void keyDown(uint32_t key) {
  if (gSelectedPlacement >= 0 && gSelectedPlacement < gRobotPlacementCount && key >= KEY_0 + 1 && key <= KEY_0 + 4)
    gRobotPlacements[gSelectedPlacement].player = static_cast<int32_t>(key - KEY_0 - 1);
  switch (key) {
    case KEY_BACK:
      if (!gEditorLightMode) {
        gTileBrush = (gTileBrush & ~3) | ((gTileBrush + 1) & 3);
      } else if (gSelectedLight >= 0) {
        removeEditorLight();
        relightEditorLevel();
      }
      return;
    case KEY_TAB:
      if (!gEditorLightMode) return;
      if (gVisibleLightCount > 0) {
        gVisibleLightIndex = (gVisibleLightIndex + 1) % gVisibleLightCount;
        gSelectedLight = gVisibleLights[gVisibleLightIndex];
      } else {
        gSelectedLight = -1;
      }
      return;
    case KEY_RETURN:
      if (!gEditorLightMode) {
        runListChooser();
      } else {
        addEditorLight();
        relightEditorLevel();
      }
      return;
    case KEY_SPACE: chooseObstacleDef(); return;
    case KEY_DELETE:
      if (gSelectedPlacement >= 0 && gSelectedPlacement < gRobotPlacementCount) {
        gRobotPlacements[gSelectedPlacement] = gRobotPlacements[gRobotPlacementCount - 1];
        --gRobotPlacementCount;
      }
      gSelectedPlacement = -1;
      if (gHeldObstacle >= 0) deleteObstacle(gHeldObstacle);
      gHeldObstacle = -1;
      return;
    case KEY_F1: gEditorHelpVisible = !gEditorHelpVisible; return;
    case KEY_ADD:
    case KEY_SUBTRACT:
      if (gHeldObstacle >= 0 && gObstacles[gHeldObstacle]) {
        Obstacle* o = gObstacles[gHeldObstacle];
        o->level = std::clamp(o->level + (key == KEY_ADD ? 1 : -1), 0, 4);
      }
      return;
    default: break;
  }
  if (key >= KEY_NUMPAD0 && key <= KEY_NUMPAD0 + 9) {
    tuneAnimatedObstacle(key);
  } else if (key == letterKey('B')) {
    mainBaseKey();
  } else if (key == letterKey('D')) {
    deformKey();
  } else if (key == letterKey('F')) {
    if (gEditorCellX >= 0 && gEditorCellX < MAX_MAP_SIZE && gEditorCellY >= 0 && gEditorCellY < MAX_MAP_SIZE) {
      GroundCell& g = GroundMap[gEditorCellY][gEditorCellX];
      g.flipDiagonal = g.flipDiagonal ? 0 : 1;
    }
  } else if (key == letterKey('I') || key == letterKey('U')) {
    chooseRobot(key == letterKey('I') ? 1 : 0);
  } else if (key == letterKey('L')) {
    gEditorLightMode = !gEditorLightMode;
  } else if (key == letterKey('M')) {
    gTileBrush = (gTileBrush & ~12) | ((gTileBrush + 4) & 12);
  } else if (key == letterKey('V')) {
    pasteEditorCopy();
  } else if (key == letterKey('W')) {
    wireframe = !wireframe;
  }
}
}  // namespace

int editorButtonAt(int x, int y) {
  if (x < EDITOR_BUTTON_X || x > 639) return -1;
  for (int i = 0; i < EDITOR_BUTTON_COUNT; ++i)
    if (y >= kEditorButtons[i].y && y < kEditorButtons[i].y + EDITOR_BUTTON_HEIGHT) return i;
  return -1;
}

void recomputeLiquidCell(int x, int y) {
  if (x < 0 || y < 0 || x >= MAX_MAP_SIZE - 1 || y >= MAX_MAP_SIZE - 1) return;
  const bool c0 = GroundMap[y][x].level != 0, c1 = GroundMap[y][x + 1].level != 0;
  const bool c2 = GroundMap[y + 1][x].level != 0, c3 = GroundMap[y + 1][x + 1].level != 0;
  int bit0, bit1;
  if (!GroundMap[y][x].flipDiagonal) {
    bit0 = c0 || c1 || c3;
    bit1 = c0 || c2 || c3;
  } else {
    bit0 = c0 || c1 || c2;
    bit1 = c1 || c2 || c3;
  }
  LiquidTriangleMap[y][x] = static_cast<uint8_t>(bit1 * 2 + bit0);
}

bool editorPickCell(int sx, int sy, int* cellX, int* cellY) {
  float wx = 0.0f, wy = 0.0f;
  if (!pickGroundPlane(sx, sy, &wx, &wy)) return false;
  // The ground is drawn from the grid, not kept as meshes: the plane's point stands in for the floor's
  // faces, and the cell is refined over its triangles at their heights, as the game's click does (which
  // also holds a point far out on the plane to cells -256 .. 383).
  int x = 0, y = 0;
  pickGroundCell(&x, &y, wx, wy);
  *cellX = x;
  *cellY = y;
  return true;
}

void heldObstacleCell(int cellX, int cellY, int xsize, int ysize, int rotation, int* x, int* y) {
  const int hx = xsize / 2, hy = ysize / 2;
  switch (rotation & 3) {
    case 1: *x = cellX - hx, *y = cellY; break;
    case 2: *x = cellX, *y = cellY - hy; break;
    case 3: *x = cellX - hx, *y = cellY + hy; break;
    default: *x = cellX - hx, *y = cellY - hy; break;
  }
}

void paintEditorCell(int x, int y) {
  if (gCurrentTile < 0 || !isCellInMap(x, y)) return;
  // The two marks a cell's ground may hold instead of a tile (not drawn, cut away) come from a pick-up
  // and paint as they were picked: they erase the ground. Any other number past the catalogue has no
  // entry to say where it goes.
  const bool mark = gCurrentTile == TILE_NOT_DRAWN || gCurrentTile == TILE_CUT_AWAY;
  if (!mark && gCurrentTile >= gTileCount) return;
  GroundCell& g = GroundMap[y][x];
  if (!mark && gTileCatalogue[gCurrentTile].liquid) {
    g.liquidTile = static_cast<int8_t>(gCurrentTile);
    g.liquidOrientation = static_cast<uint8_t>(gTileBrush);
  } else {
    g.groundTile = static_cast<uint8_t>(gCurrentTile);
    g.groundOrientation = static_cast<uint8_t>(gTileBrush);
  }
}

void finishEditorDrag(int endX, int endY) {
  if (!gCopyDrag && gCurrentTile < 0) {
    gPaintDrag = 0;
    return;
  }
  // A drag begun past the map's edge covers only the map's cells: those beyond have no ground to paint or
  // copy, and a rectangle reaching far out would run past the grid and the copy buffer.
  const int x0 = std::max(std::min(gDragStartX, endX), 0);
  const int x1 = std::max(std::min(std::max(gDragStartX, endX), map_size_x), x0);
  const int y0 = std::max(std::min(gDragStartY, endY), 0);
  const int y1 = std::max(std::min(std::max(gDragStartY, endY), map_size_y), y0);
  if (gCopyDrag) {
    gEditorCopy.width = x1 - x0;
    gEditorCopy.height = y1 - y0;
    debugLog("save: %d,%d\n", gEditorCopy.width, gEditorCopy.height);
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        gEditorCopy.cells[y - y0][x - x0][0] = GroundMap[y][x].groundTile;
        gEditorCopy.cells[y - y0][x - x0][1] = GroundMap[y][x].groundOrientation;
      }
  } else {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) paintEditorCell(x, y);
  }
  gPaintDrag = gCopyDrag = 0;
}

void pasteEditorCopy() {
  if (!editorCellSelected()) return;
  const int x1 = std::min(gEditorCellX + gEditorCopy.width, map_size_x);
  const int y1 = std::min(gEditorCellY + gEditorCopy.height, map_size_y);
  for (int y = gEditorCellY; y < y1; ++y)
    for (int x = gEditorCellX; x < x1; ++x) {
      GroundMap[y][x].groundTile = gEditorCopy.cells[y - gEditorCellY][x - gEditorCellX][0];
      GroundMap[y][x].groundOrientation = gEditorCopy.cells[y - gEditorCellY][x - gEditorCellX][1];
    }
  debugLog("paste: %d,%d,%d,%d\n", gEditorCellX, gEditorCellY, x1, y1);
}

int addEditorPlacement(int x, int y, int head, int legs, int booster, int player) {
  // The list holds 256 records: a robot beyond them is refused with a message.
  if (gRobotPlacementCount >= MAX_ROBOT_PLACEMENTS) {
    editorPrintf("No room for more robots (%d)\n", MAX_ROBOT_PLACEMENTS);
    return -1;
  }
  gRobotPlacements[gRobotPlacementCount] = RobotPlacement{x, y, head, legs, booster, player};
  return gRobotPlacementCount++;
}

namespace {
// What a save of the level would write (the nine files' contents, lights and bases as their values),
// taken at the editor's start and after each save, load and new level: the level has changes to discard
// only when it differs from that.
std::string gUnchangedLevel;
bool gUnchangedLevelKnown = false;

template <class T>
void appendValue(std::string& out, const T& value) {
  out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

std::string editedLevelContents() {
  std::string s = obstaclesMapText();
  s += '\0';
  s += battlefieldDctText();
  s += '\0';
  const std::vector<uint8_t> bf = battlefieldBfBytes(), flp = battlefieldFlpBytes();
  s.append(bf.begin(), bf.end());
  s.append(flp.begin(), flp.end());
  appendValue(s, gLevelLightCount);
  for (int i = 0; i < gLevelLightCount && i < LEVEL_LIGHT_MAX; ++i) {
    const LightSource& l = gLevelLights[i];
    for (float v : {l.x, l.y, l.z, l.r, l.g, l.b, l.intensity, l.range}) appendValue(s, v);
    appendValue(s, l.shadow);
  }
  s += triggersText();
  s += '\0';
  s += levelIniText();
  // The bases as the editor changes them (the drawing's own bytes of the record left out).
  for (const MainBase& b : gMainBases) {
    appendValue(s, b.state);
    for (float v : b.position) appendValue(s, v);
    appendValue(s, b.energy);
    appendValue(s, b.lives);
    appendValue(s, b.cellX);
    appendValue(s, b.cellY);
  }
  appendValue(s, gRobotPlacementCount);
  for (int i = 0; i < gRobotPlacementCount && i < MAX_ROBOT_PLACEMENTS; ++i) {
    const RobotPlacement& p = gRobotPlacements[i];
    for (int32_t v : {p.x, p.y, p.player, p.head, p.legs, p.booster}) appendValue(s, v);
  }
  return s;
}

// New and Load ask before they drop the level only when it has changes: right after a save, a load or a
// new level there is nothing to lose.
bool mayDiscardTheLevel() {
  if (gUnchangedLevelKnown && editedLevelContents() == gUnchangedLevel) return true;
  return askYesNo("Do you want to discard your changes ?\n");
}
}  // namespace

void markEditedLevelUnchanged() {
  gUnchangedLevel = editedLevelContents();
  gUnchangedLevelKnown = true;
}

void onEditorNew(int) {
  if (!mayDiscardTheLevel()) return;
  deleteAllObstacles();
  new_level_size = std::clamp(new_level_size, 1, 100);
  setMapSize(new_level_size + 1, new_level_size + 1);
  clearBattlefield();
  for (int i = 0; i < gLevelLightCount; ++i) {
    gLevelLights[i].range = 0.0f;
    gLevelLights[i].Release();
  }
  gLevelLightCount = 0;
  gEditorCamera[0] = gEditorCamera[1] = 0.0f;
  // The held obstacle's slot is empty now (Delete would end the program on it), and the chosen base and
  // robot belong to the level just discarded.
  gSelectedPlacement = gSelectedBase = gHeldObstacle = -1;
  markEditedLevelUnchanged();
}

void onEditorLoad(int) {
  if (!mayDiscardTheLevel()) return;
  char name[EDITOR_PATH_MAX + 1];
  if (!browseDirectory(name, sizeof name, "maps\\*.map")) return;
  deleteAllObstacles();
  if (char* dot = std::strchr(name, '.')) *dot = 0;
  loadLevel(name);
  loadLevelData(name);
  std::memset(RobotMap, 0, sizeof(RobotMap));
  loadRobotPlacement(name);
  // The robots of the list stay off the maps while the level is edited.
  hideRobots();
  gSelectedPlacement = gSelectedBase = gHeldObstacle = -1;
  markEditedLevelUnchanged();
}

namespace {
// A saved name is one or more plain names joined by '\' or '/' (a level directory and its name; the files
// layer takes both alike): nothing that could leave the maps directory.
bool isSavableName(const char* name) {
  if (!*name) return false;
  std::string part;
  for (const char* p = name;; ++p) {
    if (*p == '\\' || *p == '/' || *p == 0) {
      if (!isPlainLevelName(part.c_str())) return false;
      part.clear();
      if (*p == 0) return true;
    } else {
      part += *p;
    }
  }
}

}  // namespace

void finishInterruptedLevelSaves() {
  std::vector<std::string> dirs = {".", "maps"};
  std::vector<PlatDirEntry> entries;
  if (platListDirectory("maps", &entries)) {
    std::vector<std::string> levels;
    for (const PlatDirEntry& e : entries)
      if (e.directory && e.name != "." && e.name != "..") levels.push_back("maps/" + e.name);
    std::sort(levels.begin(), levels.end());
    dirs.insert(dirs.end(), levels.begin(), levels.end());
  }
  for (const std::string& dir : dirs) {
    platFinishInterruptedFileSets(dir.c_str());
    platRemoveStaleTempFiles(dir.c_str());
  }
}

bool saveEditedLevel(const char* path) {
  // A level of files from two saves would load as neither: the nine files are replaced together.
  platBeginFileSet();
  bool ok = saveLevel(path);
  ok &= saveLevelData(path);
  ok &= saveRobotPlacement(path);
  if (!ok) {
    platAbortFileSet();
    return false;
  }
  return platCommitFileSet();
}

void onEditorSave(int) {
  enterEditor();
  editorPrintf("Save as file:\n");
  char name[EDITOR_PROMPT_MAX + 2];
  editorMessageScreen(name, sizeof name, false, nullptr);
  leaveEditor();
  if (char* dot = std::strchr(name, '.')) *dot = 0;
  if (!isSavableName(name)) {
    editorPrintf("Not saved: a name of letters, digits, '_' and '-' is needed\n");
    return;
  }
  const std::string path = std::string("maps\\") + name;
  const bool ok = saveEditedLevel(path.c_str());
  // A save that failed must not pass for one that worked.
  if (!ok) editorPrintf("Could not save all of %s\n", path.c_str());
  else markEditedLevelUnchanged();
}

void onEditorQuit(int) { editorPrintf(askYesNo(nullptr) ? "Goodbye!\n" : "OK.\n"); }

void onEditorInsert(int) {
  char name[EDITOR_PATH_MAX + 1];
  browseDirectory(name, sizeof name, "tiles\\*.msh");
  editorPrintf("Inserting file: %s\n", name);
}

void onEditorRemove(int) {
  char unused[EDITOR_PROMPT_MAX + 2];
  editorMessageScreen(unused, sizeof unused, false, nullptr);
}

void onEditorRotate(int) {
  if (!editorCellSelected()) return;
  GroundCell& g = GroundMap[gEditorCellY][gEditorCellX];
  if (shiftHeld()) g.liquidOrientation = static_cast<uint8_t>((g.liquidOrientation + 1) % 4);
  else g.groundOrientation = static_cast<uint8_t>((g.groundOrientation + 1) % 4);
}

void onEditorUp(int) { shiftCornerLevels(-1); }
void onEditorDown(int) { shiftCornerLevels(1); }

void editorMessage(const InputMessage& m) {
  switch (m.message) {
    case MSG_LBUTTONDOWN: {
      const int button = editorButtonAt(m.x, m.y);
      if (m.x >= EDITOR_BUTTON_X) {
        if (button >= 0) kEditorButtons[button].callback(button);
      } else {
        leftPress(m.x, m.y);
      }
      return;
    }
    case MSG_MOUSEMOVE: mouseMove(m.x, m.y); return;
    case MSG_RBUTTONDOWN: rightPress(m.x, m.y); return;
    case MSG_RBUTTONUP: rightRelease(m.x, m.y); return;
    case MSG_KEYDOWN: keyDown(m.param); return;
    default: return;
  }
}

void updateEditorRightButton() {
  if (!isKeyDown(KEY_RBUTTON)) return;
  int sx = 0, sy = 0, cx = 0, cy = 0;
  getMousePosition(&sx, &sy);
  if (!pickMapCell(sx, sy, &cx, &cy)) return;
  gEditorCellX = cx;
  gEditorCellY = cy;
  GroundCell& g = GroundMap[cy][cx];
  if (ctrlHeld()) g.liquidTile = -1;
  if (isKeyDown(letterKey('P'))) {
    gCurrentTile = g.groundTile;
    gTileBrush = g.groundOrientation;
  }
  if (isKeyDown(letterKey('O')) && g.liquidTile >= 0) {
    gTileBrush = g.liquidOrientation;
    gCurrentTile = g.liquidTile;
  }
  if (isKeyDown(letterKey('D')) && !gPaintDrag) {
    for (int y = cy; y <= std::min(cy + 1, map_size_y); ++y)
      for (int x = cx; x <= std::min(cx + 1, map_size_x); ++x) {
        // The waves are looks only: the cosmetic generator, never the logic's.
        GroundMap[y][x].wavePhaseX = shiftHeld() ? 0 : static_cast<uint8_t>(cosmeticRand() % 7);
        GroundMap[y][x].wavePhaseY = shiftHeld() ? 0 : static_cast<uint8_t>(cosmeticRand() % 7);
      }
  }
  if (shiftHeld()) paintEditorCell(cx, cy);
}

void updateEditorHeldKeys() {
  if (gSelectedBase >= 0 && gSelectedBase < MAIN_BASE_COUNT) {
    MainBase& b = gMainBases[gSelectedBase];
    if (isKeyDown(KEY_SUBTRACT)) b.energy -= 10;
    if (isKeyDown(KEY_ADD)) b.energy += 10;
    if (b.energy < min_mainbase_energy) b.energy = min_mainbase_energy;
    if (b.energy > max_mainbase_energy) b.energy = max_mainbase_energy;
  }
  // The camera keys act once per frame while held.
  if (isKeyDown(KEY_LEFT)) gEditorCamera[0] -= 30.0f;
  if (isKeyDown(KEY_RIGHT)) gEditorCamera[0] += 30.0f;
  if (isKeyDown(KEY_UP)) gEditorCamera[1] -= 30.0f;
  if (isKeyDown(KEY_DOWN)) gEditorCamera[1] += 30.0f;
  if (isKeyDown(KEY_INSERT)) gEditorCamera[2] += 30.0f;
  if (isKeyDown(KEY_PRIOR)) gEditorCamera[2] -= 30.0f;
  gEditorCamera[0] = std::clamp(gEditorCamera[0], -board_frame, (map_size_x - 1) * 200.0f + board_frame);
  gEditorCamera[1] = std::clamp(gEditorCamera[1], -board_frame, (map_size_y - 1) * 200.0f + board_frame);
  --gRelightCountdown;
  // With T held, 1 and 2 set the selected cell's trigger type (0 and 1) and nothing else acts.
  if (isKeyDown(letterKey('T'))) {
    if (isKeyDown(KEY_0 + 1)) setTriggerType(gEditorCellX, gEditorCellY, 0);
    if (isKeyDown(KEY_0 + 2)) setTriggerType(gEditorCellX, gEditorCellY, 1);
    return;
  }
  if (gEditorLightMode && updateEditorLightKeys()) gRelightCountdown = 20;
}

LightSource* selectedEditorLight() {
  return gSelectedLight >= 0 && gSelectedLight < LEVEL_LIGHT_MAX ? &gLevelLights[gSelectedLight] : nullptr;
}

void addEditorLight() {
  if (gLevelLightCount >= LEVEL_LIGHT_MAX) {
    editorPrintf("No room for more lights (%d)\n", LEVEL_LIGHT_MAX);
    return;
  }
  LightSource& l = gLevelLights[gLevelLightCount];
  // A released light is copied too (after New its range is 0); it may be this very slot.
  const LightSource* from = selectedEditorLight();
  // The slot keeps its shadow flag (the light that last held it, or 0): only the place, reach and colour
  // are new.
  l.x = gEditorCamera[0];
  l.y = gEditorCamera[1];
  if (from) {
    l.z = from->z, l.range = from->range, l.r = from->r, l.g = from->g, l.b = from->b, l.intensity = from->intensity;
  } else {
    l.z = -500.0f, l.range = 90000.0f, l.r = l.g = l.b = 1.0f, l.intensity = 1.0f;
  }
  gSelectedLight = gLevelLightCount++;
  l.UpdateReach();
}

void removeEditorLight() {
  // A released light lies past the count: taking one off the count again would drop the last real light
  // out of the list, and with none left read before the table and make the count negative.
  if (gSelectedLight < 0 || gSelectedLight >= gLevelLightCount) return;
  gLevelLights[gSelectedLight].range = 0.0f;
  gLevelLights[gSelectedLight].Release();
  --gLevelLightCount;
  // The freed place stays selected: it now holds the light that was last, or the released light itself.
  gLevelLights[gSelectedLight] = gLevelLights[gLevelLightCount];
}

bool updateEditorLightKeys() {
  LightSource* selected = selectedEditorLight();
  if (!selected) return false;
  LightSource& l = *selected;
  bool acted = false;
  auto held = [&acted](uint32_t key) {
    const bool down = isKeyDown(key);
    acted |= down;
    return down;
  };
  if (held(KEY_NUMPAD0 + 4)) l.x -= 15.0f;
  if (held(KEY_NUMPAD0 + 6)) l.x += 15.0f;
  if (held(KEY_NUMPAD0 + 8)) l.y -= 15.0f;
  if (held(KEY_NUMPAD0 + 2)) l.y += 15.0f;
  if (held(KEY_ADD)) l.z -= 15.0f;
  if (held(KEY_SUBTRACT)) l.z = std::min(l.z + 15.0f, 0.0f);
  l.x = std::clamp(l.x, -board_frame, (map_size_x - 1) * 200.0f + board_frame);
  l.y = std::clamp(l.y, -board_frame, (map_size_y - 1) * 200.0f + board_frame);
  const float step = shiftHeld() ? 50000.0f : 5000.0f;
  if (held(KEY_0 + 1)) l.range = std::max(l.range - step, 0.0f);
  if (held(KEY_0 + 2)) l.range += step;
  float* channels[4] = {&l.r, &l.g, &l.b, &l.intensity};
  for (int c = 0; c < 4; ++c) {
    const uint32_t down = c == 3 ? KEY_0 + 9 : KEY_0 + 3 + 2 * c, up = c == 3 ? KEY_0 : KEY_0 + 4 + 2 * c;
    if (held(down)) *channels[c] -= 0.01f;
    if (held(up)) *channels[c] += 0.01f;
    *channels[c] = std::clamp(*channels[c], 0.0f, 1.0f);
  }
  l.UpdateReach();
  return acted;
}

void respawnPlacedRobots() {
  debugLog("Hiding all robos...\n");
  for (Robot* r = gRobots; r; r = r->next) {
    if (r->legs && r->legs->shown == 0) r->legs->Show();
    // Marked for the removal pass below, which unlinks it and sets its deleted flag; a robot left in the
    // list with only that flag would be met by the others' targeting.
    r->to_be_removed = 1;
  }
  debugLog("Hiding all free objects...\n");
  markAllFreeObjectsDeleted();
  debugLog("Post-updating...\n");
  // Each removed robot hid its legs and gave its cells back, so the robot map is empty here.
  postUpdateWorld();
  for (int i = 0; i < gRobotPlacementCount; ++i) {
    const RobotPlacement& p = gRobotPlacements[i];
    // The robot map has no cell for it (a smaller map made by New, or a hand-written list).
    if (!isCellInMap(p.x, p.y)) {
      debugLog("Robot placement %d at %d,%d is outside the map: not placed\n", i, p.x, p.y);
      continue;
    }
    placeRobot(p.player, p.x, p.y, p.head, p.legs, p.booster);
  }
}

void relightEditorLevel() {
  // Buildings keep the colours of the lights they were lit by until their meshes are lit again.
  for (Obstacle* o = gObstacleList; o; o = o->next) o->CalcLighting();
  calcGroundLights();
  initShadowBuffer();
}

int RunEditor() {
  gQuitWhileEditing = false;
  applyTileGrid();
  relightEditorLevel();
  gRenderState &= ~0x30000u;
  beginEditorPass(EditorPass::Start);
  hideRobots();
  for (Obstacle* o = gObstacleList; o; o = o->next) o->ClearVertexLinks();
  gSavedEditorView = view;
  gSavedViewport[0] = gViewX, gSavedViewport[1] = gViewY, gSavedViewport[2] = gViewWidth,
  gSavedViewport[3] = gViewHeight;
  view.rotation = 0;
  view.tilt = -16;
  gEditorCamera[0] = view.x;
  gEditorCamera[1] = view.y;
  gHeldObstacle = -1;
  gPaused = true;
  gEditorMode = 1;
  markEditedLevelUnchanged();
  enterEditor();
  bool running = true;
  while (running && !gQuitWhileEditing) {
    InputMessage m, taken;
    if (takeInputMessage(&m, true, &taken)) {
      // F3 and Esc are the loop's own keys: they go to no one else.
      if (m.message == MSG_KEYDOWN && (m.param == KEY_F1 + 2 || m.param == KEY_ESCAPE)) {
        if (gEditorHelpVisible) gEditorHelpVisible = 0;
        else running = false;
        continue;
      }
      dispatchInputMessage(taken);
      if (m.message == MSG_QUIT) gQuitWhileEditing = true;
      else editorMessage(m);
    } else {
      drawEditorInfo();
    }
  }
  saveObstacleTuning();
  leaveEditor();
  gEditorMode = 0;
  view = gSavedEditorView;
  gViewX = gSavedViewport[0], gViewY = gSavedViewport[1], gViewWidth = gSavedViewport[2],
  gViewHeight = gSavedViewport[3];
  gPaused = false;
  gCameraChanged = 1;
  gForceRedraw = 1;
  gForceFullClear = 2;
  preprocessVertices(gObstacleList);
  computeLevelLighting();
  respawnPlacedRobots();
  markObstacles();
  updateLevelData();
  return gQuitWhileEditing ? GUI_MODE_QUIT : 0;
}

void resetEditorForTests() {
  gEditorMode = 0;
  gEditorCamera[0] = gEditorCamera[1] = 0.0f;
  gEditorCamera[2] = -3000.0f;
  gEditorCellX = gEditorCellY = -1;
  gPlacedRobotAngle = 0;
  gHeldObstacle = gChosenObstacleDef = gSelectedBase = gSelectedPlacement = -1;
  gEditorLightMode = 0;
  gSelectedLight = -1;
  gVisibleLightCount = gVisibleLightIndex = 0;
  gEditorHelpVisible = 0;
  gPaintDrag = gCopyDrag = 0;
  gRelightCountdown = -1;
  gCurrentTile = -1;
  gTileBrush = 0;
  gEditorCopy.width = gEditorCopy.height = 0;
  gTileChooserRow = 0;
  gQuitWhileEditing = false;
  gUnchangedLevel.clear();
  gUnchangedLevelKnown = false;
}
