// Mouse picking, robot selection, the selection groups and the orders of the mouse. Orders leave this
// machine only as action messages through the transport, so every machine runs them in the same turn.
#include "ui/selection.h"
#include "ui/small_map.h"
#include "ui/overlay_marks.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "battlefield/animated_obstacles.h"
#include "battlefield/grid.h"
#include "battlefield/main_bases.h"
#include "battlefield/obstacles.h"
#include "core/adjust.h"
#include "core/game_console.h"
#include "core/lang.h"
#include "core/log.h"
#include "core/sound/sound.h"
#include "engine3d/camera.h"
#include "engine3d/mesh_object.h"
#include "logic/actions.h"
#include "logic/transport.h"
#include "platform/input.h"
#include "robots/legs.h"
#include "robots/player.h"
#include "robots/robot.h"
#include "robots/robot_draw.h"
#include "ui/camera_control.h"
#include "ui/door.h"
#include "ui/main_window.h"
#include "ui/text_format.h"

int32_t map_click_moves = 0, weird_mouse_behavior = 0, click_tollerancy = 0;
static IntAdjustable adj_map_click_moves("map_click_moves", &map_click_moves);
static IntAdjustable adj_weird_mouse_behavior("weird_mouse_behavior", &weird_mouse_behavior);
static IntAdjustable adj_click_tollerancy("click_tollerancy", &click_tollerancy);

uint8_t gDragMode = 0;
int32_t gPressPos[2] = {0, 0}, gDragPos[2] = {0, 0};
bool gClickPending = false;
void (*gSelectionEditorLog)(const char* text) = nullptr;

namespace {
constexpr int GROUP_COUNT = 6;
constexpr int GROUP_SIZE = 128;

uint16_t gPressFlags = 0;
uint8_t gDragStarted = 1;
uint8_t gAdditiveSelect = 0;
uint8_t gMapDrag = 0;
uint8_t gSelectHintShown = 0;
// The six groups of keys 1..6. Members are kept by robot id, never by pointer: a robot that dies between
// store and recall is found missing instead of read after it was freed.
uint32_t gGroupRobots[GROUP_COUNT][GROUP_SIZE];
int gGroupCount[GROUP_COUNT];

bool isLocal(const Robot* r) { return r->owner == human_player_nr; }

void clearSelection() {
  for (Robot* r = gRobots; r; r = r->next) r->selected = 0;
}
void clearForeignSelection() {
  for (Robot* r = gRobots; r; r = r->next)
    if (!isLocal(r)) r->selected = 0;
}

// A robot is under a screen point only where the last frame drew it, strictly inside its rectangle: the
// cursor's enemy mark uses the same test, so a click acts on what the cursor showed (a robot marked dead
// but still drawn included).
bool robotUnder(const Robot* r, int x, int y) {
  const int point[2] = {x, y};
  return r->ScreenHitTest(point, point);
}

Robot* robotAt(int x, int y) {
  for (Robot* r = gRobots; r; r = r->next)
    if (robotUnder(r, x, y)) return r;
  return nullptr;
}

void sendAction(const uint8_t* bytes, int length) {
  if (gTransport && length > 0) gTransport->Send(bytes, length);
}

// Another player's standing main base within one cell of (x, y): the click means "go for the base".
bool nearForeignBase(int x, int y) {
  for (int p = 0; p < MAIN_BASE_COUNT; ++p) {
    if (p == human_player_nr || gMainBases[p].state == 0) continue;
    if (std::abs(gMainBases[p].cellX - x) <= 1 && std::abs(gMainBases[p].cellY - y) <= 1) return true;
  }
  return false;
}

void markAndMove(int x, int y, bool haveSelection) {
  const bool near = nearForeignBase(x, y);
  if (haveSelection) setClickMark(x, y, near ? 1 : 0);
  if (isOrderCell(x, y)) orderMove(x, y);
}

void clickRobot(Robot* r) {
  const bool ctrl = (gPressFlags & PRESS_CONTROL) != 0;
  if (isLocal(r)) {
    playSample(SND_CLICK, 0, 0, 0);
    if (!ctrl) {
      clearSelection();
      r->selected = 1;
    } else {
      clearForeignSelection();
      r->selected = !r->selected;
    }
  } else if (localSelectionExists()) {
    clearForeignSelection();
    r->selected = 1;
    playSample(SND_SET_ENMY, 0, 0, 0);
    orderAttack(r);
  } else {
    clearSelection();
    playSample(SND_CLICK, 0, 0, 0);
    r->selected = 1;
  }
}

int clampCell(const char* name, int v) {
  if (v < 0 || v >= 128) {
    debugLog("%s = %d\n", name, v);
    return v < 0 ? 0 : 127;
  }
  return v;
}

void clickGround() {
  float wx = 0, wy = 0, wz = 0;
  if (!pickBattlefield(gPressPos[0], gPressPos[1], &wx, &wy, &wz)) return;
  int x = 0, y = 0;
  pickGroundCell(&x, &y, wx, wy);
  x = clampCell("x", x);
  y = clampCell("y", y);
  // The cursor's flag of the last drawn frame, not the list: with Z held it is clear, so no mark or sound.
  const bool haveSelection = gHaveSelection != 0;
  // Only a move looks for a foreign base at the cell: a shot at the ground answers "go there".
  bool near = false;
  if (isKeyDown(KEY_SHIFT) && isKeyDown(KEY_A + ('G' - 'A')) && isKeyDown(KEY_A)) {
    orderShootGround(x, y);
  } else {
    near = nearForeignBase(x, y);
    markAndMove(x, y, haveSelection);
  }
  if (haveSelection) playSample(near ? SND_SET_ENMY : SND_GO_THERE, 0, 0, 0);
}

// The ray from the eye through (px, py, pz) meets the triangle's plane inside the triangle.
bool rayHitsTriangle(const float eye[3], const float p[3], const float a[3], const float b[3], const float c[3]) {
  const float d[3] = {p[0] - eye[0], p[1] - eye[1], p[2] - eye[2]};
  const float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  const float v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
  const float n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
  const float nd = n[0] * d[0] + n[1] * d[1] + n[2] * d[2];
  // A ray in the triangle's plane meets it nowhere (and would divide by zero).
  if (nd == 0.0f) return false;
  const float t = (n[0] * (a[0] - eye[0]) + n[1] * (a[1] - eye[1]) + n[2] * (a[2] - eye[2])) / nd;
  const float hx = eye[0] + t * d[0], hy = eye[1] + t * d[1];
  return isLeftOfEdge(hx, hy, a[0], a[1], b[0], b[1]) && isLeftOfEdge(hx, hy, b[0], b[1], c[0], c[1]) &&
         isLeftOfEdge(hx, hy, c[0], c[1], a[0], a[1]);
}

bool cellHit(int col, int row, const float eye[3], const float p[3]) {
  auto corner = [](int x, int y, float out[3]) {
    out[0] = 200.0f * static_cast<float>(x);
    out[1] = 200.0f * static_cast<float>(y);
    out[2] = getCellLevelHeight(x, y);
  };
  float c00[3], c10[3], c11[3], c01[3];
  corner(col, row, c00);
  corner(col + 1, row, c10);
  corner(col + 1, row + 1, c11);
  corner(col, row + 1, c01);
  // Both triangles counter-clockwise in (x, y), split along the cell's diagonal.
  if (GroundMap[row][col].flipDiagonal)
    return rayHitsTriangle(eye, p, c00, c10, c01) || rayHitsTriangle(eye, p, c10, c11, c01);
  return rayHitsTriangle(eye, p, c00, c10, c11) || rayHitsTriangle(eye, p, c00, c11, c01);
}
}  // namespace

bool localSelectionExists() {
  for (Robot* r = gRobots; r; r = r->next)
    if (r->selected && isLocal(r)) return true;
  return false;
}

void selectionMask(uint8_t mask[16]) {
  std::memset(mask, 0, 16);
  for (Robot* r = gRobots; r; r = r->next)
    if (r->selected && isLocal(r)) setMaskBit(mask, r->number);
}

void orderMove(int x, int y) {
  uint8_t mask[16], m[ACTION_MOVE_SIZE + 2];
  selectionMask(mask);
  sendAction(m, buildMoveAction(m, ACTION_MOVE, x, y, mask));
}

void orderAttack(Robot* target) {
  if (!target) return;
  if (target->legs) setClickMark(target->legs->cell.x, target->legs->cell.y, 1);
  uint8_t mask[16], m[ACTION_MOVE_SIZE + 2];
  selectionMask(mask);
  sendAction(m, buildAttackAction(m, target->owner, target->number, mask));
}

void orderShootGround(int x, int y) {
  setClickMark(x, y, 1);
  if (!(x > 1 && x < map_size_x - 1 && y > 1 && y < map_size_y - 1)) return;
  uint8_t mask[16], m[ACTION_MOVE_SIZE + 2];
  selectionMask(mask);
  sendAction(m, buildMoveAction(m, ACTION_SHOOT_GROUND, x, y, mask));
}

void onMouseButtonDown(uint16_t flags) {
  int cx = 0, cy = 0;
  const int map = smallMapHitTest(&cx, &cy);
  if (map == 2) {
    gMapDrag = 1;
    return;
  }
  if (map == 1 && map_click_moves) {
    markAndMove(cx, cy, gHaveSelection != 0);
    return;
  }
  if (flags & PRESS_RIGHT) {
    const bool any = localSelectionExists() || [] {
      for (Robot* r = gRobots; r; r = r->next)
        if (r->selected) return true;
      return false;
    }();
    clearSelection();
    if (any) playSample(SND_CLICK, 0, 0, 0);
    return;
  }
  gPressFlags = flags;
  gClickPending = true;
  int x = 0, y = 0;
  getMousePosition(&x, &y);
  // The drag point follows with the next move or frame.
  gPressPos[0] = x;
  gPressPos[1] = y;
  gDragStarted = 0;
  if (flags & PRESS_CONTROL) {
    for (Robot* r = gRobots; r; r = r->next)
      if (isLocal(r)) r->selectedAtPress = r->selected;
    gAdditiveSelect = 1;
  } else {
    gAdditiveSelect = 0;
  }
  if (weird_mouse_behavior) {
    for (Robot* r = gRobots; r && gClickPending; r = r->next)
      if (robotUnder(r, x, y)) onMouseButtonUp();
  }
}

void onMouseMove(uint16_t) {
  if (gMapDrag) {
    int cx = 0, cy = 0;
    smallMapHitTest(&cx, &cy);
    return;
  }
  if (!gClickPending) return;
  int x = 0, y = 0;
  getMousePosition(&x, &y);
  gDragPos[0] = x;
  gDragPos[1] = y;
  if (std::abs(gPressPos[0] - x) > click_tollerancy || std::abs(gPressPos[1] - y) > click_tollerancy) {
    if (!gDragStarted && !gAdditiveSelect) clearSelection();
    gDragMode = gAdditiveSelect ? 2 : 1;
    gDragStarted = 1;
  }
}

void onMouseButtonUp() {
  if (gMapDrag) {
    gMapDrag = 0;
    return;
  }
  if (gClickPending && gDragMode) {
    // The drag box already made the selection.
    if (gSelectionEditorLog) gSelectionEditorLog("finished dragging\n");
  } else if (gClickPending) {
    if (Robot* r = robotAt(gPressPos[0], gPressPos[1])) clickRobot(r);
    else clickGround();
  }
  gDragMode = 0;
  gClickPending = false;
}

bool selectionDragRunning() { return gDragMode != 0; }

void updateDragSelection() {
  getMousePosition(&gDragPos[0], &gDragPos[1]);
  if (gDragMode != 1 && gDragMode != 2) return;
  bool any = false;
  for (Robot* r = gRobots; r; r = r->next) {
    if (!isLocal(r)) continue;
    const bool inside = r->ScreenHitTest(gPressPos, gDragPos);
    r->selected = inside ? 1 : gDragMode == 2 ? r->selectedAtPress : 0;
    any = any || inside;
  }
  if (any && !gSelectHintShown) {
    gSelectHintShown = 1;
    showHint("If you click on enemy robo, your selected robos will go and attack him.\n");
  }
}

void storeGroup(int n) {
  if (n < 0 || n >= GROUP_COUNT) return;
  int& count = gGroupCount[n];
  count = 0;
  for (Robot* r = gRobots; r && count < GROUP_SIZE; r = r->next)
    if (r->selected && isLocal(r)) gGroupRobots[n][count++] = r->id;
  if (count == 0) return;
  char line[256];
  formatText(line, sizeof line, languageText(33), {n + 1, n + 1});
  gameConsolePrint(line);
}

void recallGroup(int n) {
  if (n < 0 || n >= GROUP_COUNT || gGroupCount[n] == 0) return;
  clearSelection();
  // The mean is over the members' legs cells: a member without legs has no cell and counts in neither sum.
  long sumX = 0, sumY = 0;
  int cells = 0;
  for (int i = 0; i < gGroupCount[n]; ++i) {
    Robot* r = findRobotById(gGroupRobots[n][i]);
    if (!r) continue;
    r->selected = 1;
    if (!r->legs) continue;
    sumX += r->legs->cell.x;
    sumY += r->legs->cell.y;
    ++cells;
  }
  if (cells == 0) return;
  flyCameraTo(static_cast<float>(sumX / cells * 200 + 100), static_cast<float>(sumY / cells * 200 + 100));
}

void purgeGroups() {
  for (int n = 0; n < GROUP_COUNT; ++n) {
    uint32_t* ids = gGroupRobots[n];
    int& count = gGroupCount[n];
    for (int i = 0; i < count;) {
      const Robot* r = findRobotById(ids[i]);
      if (!r || r->deleted) ids[i] = ids[--count];
      else ++i;
    }
  }
}

int groupSize(int n) { return n < 0 || n >= GROUP_COUNT ? 0 : gGroupCount[n]; }

// The angles of the drawn frame (setupCamera's), as the eye the ray starts from: the values cameraControl
// recomputes already belong to the next frame while the camera turns.
void mouseRayDirection(int sx, int sy, float dir[3]) {
  const int w = gViewWidth / 2, h = gViewHeight / 2;
  const float nx = w ? static_cast<float>(sx - (gViewX + w)) / static_cast<float>(w) : 0.0f;
  const float ny = h ? static_cast<float>(sy - (gViewY + h)) / static_cast<float>(h) : 0.0f;
  const float a = 0.5f * gFovScaleX * nx, b = 0.5f * gFovScaleY * ny;
  const float st = vaSin, ct = vaCos, sr = raSin, cr = raCos;
  const float k = ct * b + st;
  dir[0] = sr * k + cr * a;
  dir[1] = cr * k - sr * a;
  dir[2] = ct - st * b;
}

bool pickMesh(MeshObject* list, int sx, int sy, float* wx, float* wy, float* wz, MeshObject** mesh) {
  float d[3];
  mouseRayDirection(sx, sy, d);
  const float* e = gCamEye;
  float best = 10000000.0f;
  bool hit = false;
  for (MeshObject* m = list; m; m = m->next) {
    for (int i = 0; i < m->faceCount; ++i) {
      const Face& f = m->faces[i];
      if (!faceIndicesValid(f, m->vertexCount)) continue;
      const float nd = f.nx * d[0] + f.ny * d[1] + f.nz * d[2];
      if (std::fabs(nd) < 0.00001f) continue;
      const Vertex& A = m->vertices[f.a];
      const Vertex& B = m->vertices[f.b];
      const Vertex& C = m->vertices[f.c];
      const float t = (f.nx * A.x + f.ny * A.y + f.nz * A.z - (f.nx * e[0] + f.ny * e[1] + f.nz * e[2])) / nd;
      if (!(t > 0.0f && t <= best)) continue;
      const float px = e[0] + t * d[0], py = e[1] + t * d[1], pz = e[2] + t * d[2];
      // Inside the triangle's horizontal projection, edges included: barycentric coordinates from two corners.
      const float area = (B.x - A.x) * (C.y - A.y) - (C.x - A.x) * (B.y - A.y);
      if (std::fabs(area) < 0.00001f) continue;
      const float u = ((px - A.x) * (C.y - A.y) - (C.x - A.x) * (py - A.y)) / area;
      const float v = ((B.x - A.x) * (py - A.y) - (px - A.x) * (B.y - A.y)) / area;
      const float area2 = (C.x - B.x) * (A.y - B.y) - (A.x - B.x) * (C.y - B.y);
      const float u2 = ((px - B.x) * (A.y - B.y) - (A.x - B.x) * (py - B.y)) / area2;
      const float v2 = ((C.x - B.x) * (py - B.y) - (px - B.x) * (C.y - B.y)) / area2;
      if (u < 0 || v < 0 || u2 < 0 || v2 < 0) continue;
      best = t;
      *wx = px;
      *wy = py;
      *wz = pz;
      if (mesh) *mesh = m;
      hit = true;
    }
  }
  return hit;
}

bool pickGroundPlane(int sx, int sy, float* wx, float* wy) {
  float d[3];
  mouseRayDirection(sx, sy, d);
  // z grows downwards: the ray must come down towards the ground from the eye above it.
  if (!(d[2] > 1e-6f) || gCamEye[2] >= 0.0f) return false;
  const float t = -gCamEye[2] / d[2];
  *wx = gCamEye[0] + t * d[0];
  *wy = gCamEye[1] + t * d[1];
  return true;
}

namespace {
// The nearest obstacle of the list the ray along d meets, by each obstacle's hit test; with staticMeshes
// an animated obstacle counts with its companion's meshes only (the battlefield's meshes: the moving model
// is not ground an order can be given on).
bool nearestObstacleHit(Obstacle* list, const float d[3], bool staticMeshes, Obstacle** obstacle, float* distance) {
  float best = 10000000.0f;
  bool hit = false;
  for (Obstacle* o = list; o; o = o->next) {
    if (!o->def) continue;
    float t;
    if (staticMeshes && o->IsAnimated()) {
      Obstacle* companion = static_cast<AnimatedObstacle*>(o)->companion;
      t = companion ? companion->HitDistance(d[0], d[1], d[2]) : -1.0f;
    } else {
      t = o->HitDistance(d[0], d[1], d[2]);
    }
    if (t > 0.0f && t < best) {
      best = t;
      *obstacle = o;
      hit = true;
    }
  }
  if (hit) *distance = best;
  return hit;
}
}  // namespace

bool pickNearestObject(Obstacle* list, int sx, int sy, Obstacle** obstacle) {
  float d[3];
  mouseRayDirection(sx, sy, d);
  float t = 0.0f;
  return nearestObstacleHit(list, d, false, obstacle, &t);
}

bool pickBattlefield(int sx, int sy, float* wx, float* wy, float* wz) {
  float d[3];
  mouseRayDirection(sx, sy, d);
  // The ground is drawn from the grid, not kept as meshes: an obstacle face the ray meets wins, else the
  // ground plane's point stands in for the ground faces (pickGroundCell then finds the real cell).
  Obstacle* o = nullptr;
  float t = 0.0f;
  if (nearestObstacleHit(gObstacleList, d, true, &o, &t)) {
    *wx = gCamEye[0] + t * d[0];
    *wy = gCamEye[1] + t * d[1];
    *wz = gCamEye[2] + t * d[2];
    return true;
  }
  if (!pickGroundPlane(sx, sy, wx, wy)) return false;
  *wz = 0.0f;
  return true;
}

void pickGroundCell(int* cellX, int* cellY, float worldX, float worldY) {
  // A ray near the horizon meets the plane far out, past what an int holds. Nothing lies more than a map
  // or two beyond the grid, and a held obstacle keeps its cell in 16 bits: the point stays within two map
  // widths before the map and two past it (cells -256 .. 383).
  constexpr float kLow = -2.0f * MAX_MAP_SIZE * 200.0f, kHigh = 3.0f * MAX_MAP_SIZE * 200.0f - 1.0f;
  worldX = std::clamp(worldX, kLow, kHigh);
  worldY = std::clamp(worldY, kLow, kHigh);
  const int cx = static_cast<int>(std::nearbyint(worldX)) / 200;
  const int cy = static_cast<int>(std::nearbyint(worldY)) / 200;
  *cellX = cx;
  *cellY = cy;
  if (cx < 0 || cx >= 128 || cy < 0 || isKeyDown(KEY_A + ('K' - 'A'))) return;
  const float p[3] = {worldX, worldY, 0.0f};
  for (int row = cy - 5; row <= cy + 5; ++row) {
    if (row < 0 || row > 126) continue;
    for (int col = cx - 5; col <= cx + 5; ++col) {
      if (col < 0 || col > 126) continue;
      if (cellHit(col, row, gCamEye, p)) {
        *cellX = col;
        *cellY = row;
        break;
      }
    }
  }
}

bool isLeftOfEdge(float px, float py, float ax, float ay, float bx, float by) {
  return (ay - by) * px + (bx - ax) * py + (by - ay) * ax - (bx - ax) * ay > 0.0f;
}

void resetSelectionState() {
  gClickPending = false;
  gPressFlags = 0;
  gDragMode = 0;
  gDragStarted = 1;
  gAdditiveSelect = 0;
  gMapDrag = 0;
  for (int& count : gGroupCount) count = 0;
}
