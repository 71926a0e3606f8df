// The level editor's frame (the level from the editor camera, the button column, the read-outs, the help
// panel, the tile preview) and its two modal choosers: ground tiles and obstacle definitions.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "battlefield/grid.h"
#include "battlefield/ground_tiles.h"
#include "battlefield/main_bases.h"
#include "battlefield/obstacle_defs.h"
#include "battlefield/obstacles.h"
#include "engine3d/mesh_object.h"
#include "battlefield/triggers.h"
#include "core/console.h"
#include "core/log.h"
#include "core/startup.h"
#include "engine3d/animat.h"
#include "engine3d/animat_shading.h"
#include "engine3d/camera.h"
#include "engine3d/dynamic_lights.h"
#include "engine3d/mesh_draw.h"
#include "engine3d/level_lights.h"
#include "engine3d/materials.h"
#include "engine3d/pixel_format.h"
#include "frontend/editor/editor.h"
#include "frontend/frontend.h"
#include "frontend/menu.h"
#include "logic/bitmap.h"
#include "logic/logic_loop.h"
#include "logic/spots.h"
#include "platform/input.h"
#include "render/ground_view.h"
#include "render/grvertex.h"
#include "render/render.h"
#include "render/scene_steps.h"
#include "robots/parts.h"
#include "robots/placement.h"
#include "robots/robot_draw.h"
#include "ui/console_draw.h"
#include "ui/draw2d.h"
#include "ui/fonts.h"
#include "ui/gameplay.h"
#include "ui/main_window.h"
#include "ui/overlay_marks.h"
#include "ui/view.h"

int32_t gTileChooserRow = 0;
int32_t gPlacedRobotAngle = 0;

namespace {
constexpr const char* kTileHelp =
    "Tiles:\n  ENTER - select tile\n  BACKSPACE - rotate selected tile\n  M - flip tile\n  SHIFT+RIGHT BUTTON - "
    "apply tile\n  CTRL+RIGHT BUTTON - remove tile\n  D+RIGHT BUTTON - deformation,                          "
    "            \n  P+RIGHT BUTTON - pickup tile\n  O+RIGHT BUTTON - pickup liquid tile                      "
    "                \n  R+RIGHT BUTTON - draw rectangle";
constexpr const char* kLightHelp =
    "ENTER - add light\nBACKSPACE - remove light\nPAD4,PAD6,PAD8,PAD2,-,+ - move light\n1,2 - range\n3,4 - red\n"
    "5,6 - green\n7,8 - blue\n9,0 - intensity";
constexpr int TILES_PER_ROW = 9, TILE_ROWS = 7;
constexpr float TILE_STEP = 57.6f;

// Projects a ground point; false behind the camera.
bool projectGround(float x, float y, int* sx, int* sy) {
  if (cameraDepth(x, y, 0.0f) <= 1.0f) return false;
  Vertex v{};
  v.x = x, v.y = y, v.z = 0.0f;
  projectVertex(v);
  *sx = static_cast<int>(std::lrint(v.sx));
  *sy = static_cast<int>(std::lrint(v.sy));
  return true;
}

void drawEditorSelection() {
  const uint16_t white = 0xFFFF;
  int mx = 0, my = 0, ex = 0, ey = 0;
  if (!gPaintDrag && !gCopyDrag) {
    if (!editorCellSelected()) return;
    int x1, y1, x2, y2;
    if (projectGround(gEditorCellX * 200.0f, gEditorCellY * 200.0f, &x1, &y1) &&
        projectGround((gEditorCellX + 1) * 200.0f, (gEditorCellY + 1) * 200.0f, &x2, &y2))
      drawRectClipped(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2), white);
    return;
  }
  getMousePosition(&mx, &my);
  if (!editorPickCell(mx, my, &ex, &ey)) return;
  ex = std::clamp(ex, 0, map_size_x);
  ey = std::clamp(ey, 0, map_size_y);
  const float cx[4] = {ex * 200.0f, gDragStartX * 200.0f, gDragStartX * 200.0f, ex * 200.0f};
  const float cy[4] = {ey * 200.0f, ey * 200.0f, gDragStartY * 200.0f, gDragStartY * 200.0f};
  int px[4], py[4];
  for (int k = 0; k < 4; ++k)
    if (!projectGround(cx[k], cy[k], &px[k], &py[k])) return;
  for (int k = 0; k < 4; ++k) drawLine(px[k], py[k], px[(k + 1) & 3], py[(k + 1) & 3], white);
}

// Each placed robot as its models, legs on the ground and the head on their mount, all turned by the spin counter's low byte.
void drawPlacedRobots() {
  const int angle = gPlacedRobotAngle & 0xFF;
  for (int i = 0; i < gRobotPlacementCount; ++i) {
    const RobotPlacement& p = gRobotPlacements[i];
    // Placements come from level files: a part outside the catalogue draws nothing.
    const LegsDefinition* legs =
        p.legs >= 0 && p.legs < gLegsDefCount && p.legs < MAX_PART_DEFS ? gLegsDefs[p.legs] : nullptr;
    const HeadDefinition* head =
        p.head >= 0 && p.head < gHeadDefCount && p.head < MAX_PART_DEFS ? gHeadDefs[p.head] : nullptr;
    const float x = p.x * 200.0f + 100.0f, y = p.y * 200.0f + 100.0f;
    // The head on the legs model's mount height as this draw left it, lifted by its own mount offset.
    float headZ = head ? head->PivotZ : 0.0f;
    if (legs && legs->model) {
      legs->model->Draw(x, y, 0.0f, angle, 0, 0, nullptr, -1);
      headZ += legs->model->topHeight;
    }
    if (head && head->model) head->model->Draw(x, y, headZ, angle, 0, 0, nullptr, -1);
  }
  gPlacedRobotAngle += 5;
}

void drawLightInfo() {
  const LightSource* selected = selectedEditorLight();
  if (!selected) return;
  const LightSource& l = *selected;
  char text[200];
  std::snprintf(text, sizeof text, "R: %2.0f\nG: %2.0f\nB: %2.0f\nIntensity:  %2.0f\nRange: %.0f\n", l.r * 255.0,
                l.g * 255.0, l.b * 255.0, l.intensity * 255.0, std::sqrt(static_cast<double>(l.range)));
  gFontPlain.Print(10, 10, text, -1);
}

// Past the end of the list the Tab index falls back to its last entry; with an empty list that is −1,
// so the next Tab picks the first light on the screen.
void keepVisibleLightIndexInList() {
  if (gVisibleLightIndex >= gVisibleLightCount) gVisibleLightIndex = gVisibleLightCount - 1;
}

// Light mode: a marker on every light (bigger on the selected one), the selected light's reach on the
// ground; the lights whose markers were drawn are those Tab steps through.
void drawLightMarkers() {
  Bitmap* marker = gEffectBitmaps[7];
  gVisibleLightCount = 0;
  if (!marker) return;
  for (int i = 0; i < gLevelLightCount; ++i) {
    const LightSource& l = gLevelLights[i];
    if (marker->Draw(l.x, l.y, l.z, i == gSelectedLight ? 40.0f : 20.0f, 0, false) && gVisibleLightCount < 512)
      gVisibleLights[gVisibleLightCount++] = i;
  }
  keepVisibleLightIndexInList();
  const LightSource* selected = selectedEditorLight();
  if (!selected) return;
  const LightSource& l = *selected;
  const float reach = l.range - l.z * l.z;
  if (reach > 0.0f) {
    const float r = std::sqrt(reach);
    const float px[4] = {l.x - r, l.x + r, l.x, l.x}, py[4] = {l.y, l.y, l.y - r, l.y + r};
    for (int k = 0; k < 4; ++k) marker->Draw(px[k], py[k], -10.0f, 10.0f, 0, false);
    gConstantColor = 0x80FFFFFFu;
    gAlphaIntensity = 0;
    beginEditorPass(EditorPass::RangeMarker);
    marker->Draw(l.x, l.y, -10.0f, 15.0f, 0, true);
    endEditorPass(EditorPass::RangeMarker);
    gRenderState &= ~0xFF00u;
  }
  flushSpans();
}

// The level as the editor shows it, from the camera just set up: the lake beds, the floor and the
// liquids, the obstacles whole (lit by the level lights in lights mode, then the lights' markers), the
// main bases. Nothing of a game in progress: no robots, boosters, shadows, decals, click mark, free
// objects or weather.
void drawEditorLevel() {
  takeViewChange();
  prepareGround();
  drawBottomAndGround();
  flushSpans();
  drawLiquidPass(flushSpans);
  beginEditorPass(EditorPass::ObstacleDepth);
  if (gEditorLightMode) buildActiveLightList();
  else gConstantColor = 0x00FFFFFFu;
  beginEditorPass(EditorPass::Obstacles);
  ++gVertexStamp;
  for (Obstacle* o = gObstacleList; o; o = o->next) {
    if (gEditorLightMode) ++gVertexStamp;
    o->DrawAll();
  }
  ++gVertexStamp;
  for (Obstacle* o = gObstacleList; o; o = o->next) o->DrawEffects();
  ++gVertexStamp;
  flushSpans();
  endEditorPass(EditorPass::Obstacles);
  if (gEditorLightMode) drawLightMarkers();
  drawMainBases();
  flushSpans();
}

// With T held: the marker model turning over every visible cell that carries a trigger, in the cell
// markers' blend kind and not translucent.
void drawTriggerMarkers() {
  if (map_size_x <= 0 || map_size_y <= 0) return;
  beginEditorPass(EditorPass::CellMarkers);
  gRenderState = (gRenderState & ~0x3FF00u) | 0x20000u;
  // The visible cells: rows from the first visible vertex row to the one before the last, and per row
  // the columns before its last visible vertex column.
  const VisibleGroundArea& vg = VisibleGround;
  const int32_t endRow = std::min({vg.lastRow, map_size_y, TRIGGER_MAP_SIZE});
  const int32_t endCol = std::min(map_size_x, TRIGGER_MAP_SIZE);
  for (int32_t y = std::max(vg.firstRow, 0); y < endRow; ++y) {
    const int32_t x1 = std::min(vg.rowLast[y], endCol);
    for (int32_t x = std::max(vg.rowFirst[y], 0); x < x1; ++x)
      if (TriggerMap[y * TRIGGER_MAP_SIZE + x]) drawTriggerMarkerModel(x * 200.0f + 100.0f, y * 200.0f + 100.0f, gFrameCounter & 0xFF);
  }
  flushSpans();
  gRenderState &= ~0x30000u;
  endEditorPass(EditorPass::CellMarkers);
}

// The software build's panel: its half-white box is blended into the frame's pixels (the 2D fill draws
// opaque); the text goes on it with the frame locked.
void drawEditorHelpBox() { drawMenuBackground(20.0f, 20.0f, 400.0f, 300.0f, 255, 255, 255, 0x80); }

// The text goes on the box in the font's own colours; the box's half-white constant stays.
void drawEditorHelp() {
  gRenderState &= ~0xFF00u;
  gFontPlain.Print(50, 50, gEditorLightMode ? kLightHelp : kTileHelp, -1);
}

// The texture slot a tile shows at this frame (animated tiles step through their frames).
namespace {
// The tile's number, lowered by its own frame when it has two or more (every eight frames).
int tileNumber(int tile) {
  const TILE_DATA& t = gTileCatalogue[tile];
  int slot = t.firstSlot;
  if (t.frameCount >= 2) slot -= (gFrameCounter / 8) % t.frameCount;
  return slot;
}
}  // namespace

int tileSlot(int tile) {
  const int slot = tileNumber(tile);
  // A texture number with the animated bit names an effect bitmap: the slot of its current frame.
  if (slot >= 0 && (slot & 0x4000)) return spriteTextureSlot(slot);
  return slot;
}

// The chooser shows each tile's whole picture, corner to corner (255 of 256), without the ground's
// half-texel inset, which cut its top and left rows.
constexpr float WHOLE_TILE_CORNERS[4][2] = {{0.0f, 0.0f}, {63.75f, 0.0f}, {63.75f, 63.75f}, {0.0f, 63.75f}};

// A textured square, opaque, with the texture coordinates of an orientation (negative: the whole
// picture), in the slot given (the tile's own by default); the chooser's squares say so. An orientation's
// coordinates are taken as the floor takes them, so the preview shows what painting gives whatever the
// size of the tile's texture; the whole picture spans the build's fixed corners or the slot's own scale.
void drawTileSquare(int tile, float x0, float y0, float size, int orientation, int slot = -1, bool chooser = false) {
  if (slot < 0) slot = tileSlot(tile);
  if (slot < 0 || slot >= 512) return;
  const bool whole = orientation < 0;
  const bool bySlot = whole && !tileChooserCornersFixed();
  const float su = bySlot ? gTextureScale[slot][0] / 64.0f : tileCornerScale();
  const float sv = bySlot ? gTextureScale[slot][1] / 64.0f : tileCornerScale();
  // The brush comes from a level's orientation byte (P picks it up): only the table's 16 entries are read.
  const float (*uv)[2] = whole ? WHOLE_TILE_CORNERS : tileOrientationCorners(orientation);
  const float px[4] = {x0, x0 + size, x0 + size, x0};
  const float py[4] = {y0, y0, y0 + size, y0 + size};
  const float scaled[4][2] = {{uv[0][0] * su, uv[0][1] * sv},
                              {uv[1][0] * su, uv[1][1] * sv},
                              {uv[2][0] * su, uv[2][1] * sv},
                              {uv[3][0] * su, uv[3][1] * sv}};
  const int texture = gTileCatalogue[tile].firstSlot;
  if (drawOwnTileQuad(px, py, scaled, slot, texture >= 0 && (texture & 0x4000) != 0, chooser)) return;
  GrVertex v[4] = {};
  for (int k = 0; k < 4; ++k) {
    v[k].x = px[k];
    v[k].y = py[k];
    v[k].r = v[k].g = v[k].b = 255.0f;
    v[k].a = 255.0f;
    v[k].oow = 1.0f;
    v[k].tmuvtx[0].sow = scaled[k][0];
    v[k].tmuvtx[0].tow = scaled[k][1];
  }
  // The chooser's squares are opaque in the state the screen left (its translucency cleared), and leave
  // that state and their colour behind; the corner preview draws in the state the frame's 3D part left.
  if (chooser) {
    gRenderState &= ~0xFF00u;
    gConstantColor = 0x80FFFFFFu;
  }
  if (gCurrentTexture != slot) selectTexture(slot);
  drawTriangle(&v[0], &v[1], &v[2]);
  drawTriangle(&v[0], &v[2], &v[3]);
  flushSpans();
}
}  // namespace

void drawTilePreview() {
  if (gCurrentTile < 0 || gCurrentTile >= gTileCount) return;
  beginEditorPass(EditorPass::Preview);
  drawTileSquare(gCurrentTile, 600.0f, 440.0f, 32.0f, gTileBrush, tilePreviewSlot(gCurrentTile));
  endEditorPass(EditorPass::Preview);
}

void drawTilePreviewScene() {
  // The tile preview goes on top of the 2D pass in a scene of its own.
  if (beginTilePreviewScene()) {
    drawTilePreview();
    endTilePreviewScene();
  }
}

void drawListChooser(int hovered) {
  clearFrame();
  // No scene this frame (the display is away): nothing is drawn, and the frame counter stands still.
  if (!beginScreenSceneBare()) {
    if (tileChooserPresentsWithoutScene()) presentFrame();
    return;
  }
  const int first = gTileChooserRow * TILES_PER_ROW;
  const int last = std::min(gTileCount, first + TILES_PER_ROW * TILE_ROWS);
  beginEditorPass(EditorPass::ChooserTiles);
  for (int i = first; i < last; ++i) {
    int x = 0, y = 0;
    tileChooserSquareAt(i - first, &x, &y);
    beginEditorPass(EditorPass::ChooserEntry);
    drawTileSquare(i, static_cast<float>(x), static_cast<float>(y), 48.0f, -1, tileChooserSlot(i), true);
    endEditorPass(EditorPass::ChooserEntry);
  }
  endEditorPass(EditorPass::ChooserTiles);
  if (hovered == CHOOSER_HOVER_AT_POINTER) {
    int mx = 0, my = 0;
    getMousePosition(&mx, &my);
    hovered = tileChooserIndexAt(mx, my, gTileChooserRow, gTileCount);
  }
  endScreenSceneBare();
  if (lockFrame()) {
    if (hovered >= 0) {
      int x = 0, y = 0;
      tileChooserSquareAt(hovered - gTileChooserRow * TILES_PER_ROW, &x, &y);
      const bool flagged = gTileCatalogue[hovered].liquid != 0;
      drawRect(x - 3, y - 3, x + 51, y + 51, flagged ? 0xFFFF : makeScreenPixel(255, 0, 0));
      drawRect(x - 2, y - 2, x + 50, y + 50, flagged ? makeScreenPixel(255, 255, 0) : makeScreenPixel(255, 0, 0));
    }
    drawCursor(0);
    unlockFrame();
  }
  presentFrame();
  ++gFrameCounter;
}

namespace {
// The slot the ground shows for the tile's number: one with the animated bit through the animated-texture
// table, a frame lower every second frame.
int textureTableSlot(int tile) {
  const int slot = tileNumber(tile);
  if (slot >= 0 && slot <= 0xFFFF && (slot & ANIMATED_TEXTURE_BIT))
    return textureSlotOf(static_cast<uint16_t>(slot), static_cast<int>(gFrameCounter >> 1));
  return slot;
}
}  // namespace

int tileChooserSlot(int tile) { return tileChooserAnimatesByTextureTable() ? textureTableSlot(tile) : tileSlot(tile); }

int tilePreviewSlot(int tile) { return tilePreviewAnimatesByTextureTable() ? textureTableSlot(tile) : tileSlot(tile); }

void tileChooserSquareAt(int k, int* x, int* y) {
  // Within a row the running x is rounded at each step; the rows stand 57.6 apart from y 31, each
  // row's y rounded once.
  int cx = 30;
  for (int j = 1; j <= k % TILES_PER_ROW; ++j) cx = static_cast<int>(std::nearbyint(static_cast<float>(cx) + TILE_STEP));
  *x = cx;
  *y = static_cast<int>(std::nearbyint(31.0f + static_cast<float>(k / TILES_PER_ROW) * TILE_STEP));
}

int tileChooserIndexAt(int mouseX, int mouseY, int scrollRow, int tileCount) {
  mouseX &= ~1;
  const int column = static_cast<int>(std::nearbyint((mouseX - 30) / TILE_STEP));
  const int row = static_cast<int>(std::nearbyint((mouseY - 30) / TILE_STEP));
  if (column < 0 || column >= TILES_PER_ROW || row < 0 || row >= TILE_ROWS) return -1;
  const int index = (row + scrollRow) * TILES_PER_ROW + column;
  return index < tileCount ? index : -1;
}

bool runListChooser() {
  // The first row shown is the one remembered from the last time.
  const int rows = gTileCount / TILES_PER_ROW;
  bool chosen = false, done = gQuitWhileEditing;
  // A choice or Enter, Escape or Space posts a quit: the messages already waiting are still the
  // chooser's, and its loop ends at the quit. It posts one quit however many of them come in one round:
  // a second one would be left behind, and the editor would take it for a close. A quit it did not post
  // (the window closed) is posted again for the editor, which ends with the game.
  int ownQuits = 0;
  auto postOwnQuit = [&ownQuits] {
    if (ownQuits > 0) return;
    platPostQuit();
    ++ownQuits;
  };
  bool closing = false;
  while (!done) {
    InputMessage m;
    bool any = false;
    while (!done && peekInputMessage(&m, true)) {
      any = true;
      int mx = 0, my = 0;
      getMousePosition(&mx, &my);
      const int hovered = tileChooserIndexAt(mx, my, gTileChooserRow, gTileCount);
      if (m.message == MSG_QUIT) {
        if (ownQuits > 0) --ownQuits;
        else closing = true;
        done = true;
      } else if (m.message == MSG_LBUTTONDOWN || m.message == MSG_RBUTTONDOWN) {
        if (hovered >= 0) {
          postOwnQuit();
          gCurrentTile = hovered;
          gTileBrush = 0;  // a newly chosen tile paints unturned and unmirrored
          gEditorMode = 0;
          chosen = true;
        }
      } else if (m.message == MSG_KEYDOWN) {
        if (m.param == KEY_RETURN || m.param == KEY_ESCAPE || m.param == KEY_SPACE) {
          postOwnQuit();
        } else if (m.param == KEY_UP && gTileChooserRow > 0) {
          --gTileChooserRow;
        } else if (m.param == KEY_DOWN && gTileChooserRow < rows - 1) {
          ++gTileChooserRow;
        }
      }
    }
    if (!any && !done) drawListChooser();
  }
  if (closing) platPostQuit();
  // The chooser clears the mode word as it chooses; the editor's loop is still running.
  gEditorMode = 1;
  return chosen;
}

namespace {
// A definition's own part meshes are never lit by a level (every placed obstacle lights copies of them),
// so their vertex colours are black: the chooser gives them a light of their own, from above and a little
// to the side, so that each cell shows its definition's shape.
void lightForChooser(ObstacleDef& def) {
  const float len = std::sqrt(0.3f * 0.3f + 0.5f * 0.5f + 1.0f);
  const float toLight[3] = {0.3f / len, -0.5f / len, -1.0f / len};  // z is negative above the ground
  for (int k = 0; k < def.partCount; ++k) {
    MeshObject* m = def.parts ? def.parts[k] : nullptr;
    if (!m || !m->normals) continue;
    for (int i = 0; i < m->vertexCount; ++i) {
      const Vector3D& n = m->normals[i];
      const float lit = std::max(0.0f, n.x * toLight[0] + n.y * toLight[1] + n.z * toLight[2]);
      const auto c = static_cast<uint8_t>(std::lrint(96.0f + 159.0f * lit));
      m->vertices[i].cr = m->vertices[i].cg = m->vertices[i].cb = c;
    }
  }
}

// The definition in the chooser's cell at a screen point (10 cells a row, 7 rows of 64 x 64), or -1.
int obstacleChooserIndexAt(int mouseX, int mouseY) {
  if (mouseX < 0 || mouseY < 0 || mouseX >= 640 || mouseY >= 448) return -1;
  const int index = (mouseY / 64) * 10 + mouseX / 64;
  return index < gObstacleCatalogueCount && gObstacleCatalogue[index] ? index : -1;
}
}  // namespace

void chooseObstacleDef() {
  for (int i = 0; i < gObstacleCatalogueCount; ++i)
    if (gObstacleCatalogue[i]) lightForChooser(*gObstacleCatalogue[i]);
  const ViewParams saved = view;
  const int32_t vx = gViewX, vy = gViewY, vw = gViewWidth, vh = gViewHeight;
  bool done = gQuitWhileEditing, cancelled = gQuitWhileEditing;
  while (!done) {
    InputMessage m, taken;
    while (!done && takeInputMessage(&m, true, &taken)) {
      // Space or Esc pressed ends the chooser and goes no further; every other message goes to the
      // window procedure first.
      if (m.message == MSG_KEYDOWN && (m.param == KEY_SPACE || m.param == KEY_ESCAPE)) {
        done = cancelled = true;
        continue;
      }
      dispatchInputMessage(taken);
      if (m.message == MSG_QUIT) {
        gQuitWhileEditing = true;
        done = cancelled = true;
      } else if (m.message == MSG_LBUTTONDOWN) {
        // The click takes the cell under the pointer where it was pressed: a move just before it has
        // not been drawn, and the last drawn frame may have hovered another cell.
        gChosenObstacleDef = obstacleChooserIndexAt(m.x, m.y);
        done = true;
      } else if (m.message == MSG_RBUTTONDOWN) {
        gChosenObstacleDef = -1;
        done = true;
      }
    }
    // Every pass that goes on draws, also one that took messages: under steady input (the pointer
    // moving) the previews keep turning and the hovered cell keeps following the pointer.
    if (done) break;
    view.rotation = static_cast<uint8_t>(view.rotation + 1);
    view.tilt = -46;
    view.x = view.y = 0.0f;
    view.z = -1500.0f;
    // The pointer's place for this pass, read with the camera (before the clear), as the hover is drawn.
    int mx = 0, my = 0;
    getMousePosition(&mx, &my);
    clearFrame();
    // Without a scene this frame only presents: it sets none of the redraw flags either. The previews
    // draw in the chooser pass's own state.
    const bool scene = beginScreenSceneBare() != 0;
    if (scene) {
      clearSpotMap();
      gCameraChanged = 1;
      gForceRedraw = 1;
      gForceFullClear = 2;
      // Each definition is seen from a camera of its own: its visibility is tested for each.
      gViewChanged = 1;
      beginEditorPass(EditorPass::ObstacleChooser);
    }
    for (int i = 0; scene && i < gObstacleCatalogueCount && i < 70; ++i) {
      gViewX = (i % 10) * 64, gViewY = (i / 10) * 64, gViewWidth = 64, gViewHeight = 64;
      setupCamera();
      if (gObstacleCatalogue[i]) gObstacleCatalogue[i]->Draw();
    }
    flushSpans();
    if (scene) {
      endEditorPass(EditorPass::ObstacleChooser);
      endScreenSceneBare();
    }
    if (scene && lockFrame()) {
      const uint16_t grey = makeScreenPixel(128, 128, 128);
      for (int row = 0; row < 7; ++row) {
        if (row * 10 >= gObstacleCatalogueCount) break;
        for (int c = 0; c < 10; ++c) drawRect(c * 64, row * 64, c * 64 + 63, row * 64 + 63, grey);
      }
      const int index = obstacleChooserIndexAt(mx, my);
      if (index >= 0) {
        const int x = (index % 10) * 64, y = (index / 10) * 64;
        drawRect(x, y, x + 63, y + 63, makeScreenPixel(0, 255, 0));
        drawRect(x + 1, y + 1, x + 62, y + 62, makeScreenPixel(255, 255, 0));
        gFontPlain.Print(0, 470, gObstacleCatalogue[index]->name, -1);
        gChosenObstacleDef = index;
      } else {
        gChosenObstacleDef = -1;
      }
      drawCursor(0);
      unlockFrame();
    }
    presentFrame();
  }
  view = saved;
  // The editor's viewport and camera again: a pointer move or click taken before the next editor frame
  // picks its cell through them, not through the last preview cell's.
  gViewX = vx, gViewY = vy, gViewWidth = vw, gViewHeight = vh;
  setupCamera();
  if (gChosenObstacleDef >= 0 && gChosenObstacleDef < gObstacleCatalogueCount && gObstacleCatalogue[gChosenObstacleDef] &&
      !cancelled) {
    gHeldObstacle = gObstacleCatalogue[gChosenObstacleDef]->CreateObstacle(1, 1, 0, 0, 0);
  }
}

void drawEditorInfo() {
  updateObstacles();
  ++gLogicFrame;
  view.x = gEditorCamera[0];
  view.y = gEditorCamera[1];
  view.z = gEditorCamera[2];
  if (gRelightCountdown == 0) {
    relightEditorLevel();
    gRelightCountdown = -1;
  }
  clearFrame();
  // Without a scene the frame only presents: no drawing and no editing by held keys or the mouse.
  if (!beginScreenScene()) {
    presentFrame();
    if (editorFrameWithoutSceneCounts()) ++gFrameCounter;
    return;
  }
  beginEditorPass(EditorPass::SceneDepth);
  gCameraChanged = 1;
  gForceRedraw = 1;
  gForceFullClear = 2;
  gViewX = 2, gViewY = 2, gViewWidth = 480, gViewHeight = 476;
  setupCamera();
  calcVisibleArea();
  gRenderState &= ~0xFF00u;
  gConstantColor = 0xFFFFFFFFu;
  gAlphaIntensity = 0;
  beginEditorPass(EditorPass::Scene);
  drawEditorLevel();
  drawPlacedRobots();
  flushSpans();
  if (isKeyDown(KEY_A + ('T' - 'A'))) drawTriggerMarkers();
  endEditorPass(EditorPass::Scene);
  gViewX = 2, gViewY = 2, gViewWidth = 480, gViewHeight = 476;
  setupCamera();
  endScreenScene();
  if (lockFrame()) {
    if (!gEditorHelpVisible) drawLightInfo();
    gRenderState &= ~0xFF00u;
    gConstantColor = 0xFFFFFFFFu;
    const uint16_t white = makeScreenPixel(255, 255, 255);
    for (const EditorButton& b : kEditorButtons) {
      fillRect(480, b.y, 639, b.y + 31, makeScreenPixel(64, 64, 64));
      drawRect(480, b.y, 639, b.y + 31, 0);
      gFontEusml1.Print(491, b.y + 21, b.label, 0);
      gFontEusml1.Print(490, b.y + 20, b.label, -1);
    }
    char text[160];
    std::snprintf(text, sizeof text, "%d,%d", gEditorCellX, gEditorCellY);
    gFontPlain.Print(500, 360, text, white);
    drawEditorSelection();
    if (gSelectedBase >= 0 && gSelectedBase < MAIN_BASE_COUNT) {
      const MainBase& b = gMainBases[gSelectedBase];
      std::snprintf(text, sizeof text, "MainBase (%d,%d)\nPlayer %d\nEnergy %d\nFalling %d\n", b.cellX, b.cellY,
                    gSelectedBase, b.energy, 0);
      gFontPlain.Print(500, 400, text, white);
    }
    if (gSelectedPlacement >= 0 && gSelectedPlacement < gRobotPlacementCount) {
      const RobotPlacement& p = gRobotPlacements[gSelectedPlacement];
      std::snprintf(text, sizeof text, "Robot (%d,%d)\nPlayer %d\n", p.x, p.y, p.player);
      gFontPlain.Print(500, 400, text, white);
    }
    if (gEditorHelpVisible) {
      // The box goes over what the frame holds so far (the selection outline included): blended
      // half-white where the build draws it itself, black in the builds that fill it into the locked frame.
      gConstantColor = 0x80FFFFFFu;
      gAlphaIntensity = 0;
      if (editorHelpBoxOpaque()) {
        beginEditorPass(EditorPass::HelpBox);
        fillRect(20, 20, 400, 300, 0);
        endEditorPass(EditorPass::HelpBox);
      } else {
        drawEditorHelpBox();
      }
      drawEditorHelp();
    }
    drawCursor(0);
    drawConsole();
    unlockFrame();
    if (tilePreviewNeedsTheLock()) drawTilePreviewScene();
  }
  if (!tilePreviewNeedsTheLock()) drawTilePreviewScene();
  updateEditorRightButton();
  updateEditorHeldKeys();
  presentFrame();
  ++gFrameCounter;
}
