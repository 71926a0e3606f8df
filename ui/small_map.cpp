// The small map: its picture built from the grid, the textured quad, the marks, the hit test, cut maps.
#include "ui/small_map.h"
#include "ui/camera_control.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "battlefield/grid.h"
#include "battlefield/main_bases.h"
#include "battlefield/obstacle_defs.h"
#include "battlefield/obstacles.h"
#include "core/adjust.h"
#include "core/log.h"
#include "core/memory.h"
#include "core/startup.h"
#include "core/tables.h"
#include "engine3d/materials.h"
#include "engine3d/camera.h"
#include "engine3d/mesh_object.h"
#include "engine3d/pixel_format.h"
#include "engine3d/render_counters.h"
#include "render/render.h"
#include "robots/player.h"
#include "robots/robot.h"
#include "robots/robot_parts.h"
#include "ui/door.h"
#include "ui/draw2d.h"
#include "ui/gameplay.h"
#include "ui/logicgfx.h"
#include "ui/main_window.h"
#include "ui/view.h"

float gMapTexExtentS = 0.0f, gMapTexExtentT = 0.0f;
float gMapTexShareU = 0.0f, gMapTexShareV = 0.0f;
int32_t gMapCentreX = 0, gMapCentreY = 0;
float gMapWorldWidth = 0.0f, gMapWorldHeight = 0.0f;
uint8_t gShopHintFlag = 1;
int32_t gSmallMapOpened = 0;
int32_t gHideSmallMap = 0;

uint8_t map_color[3], on_map_color[3], beserk_color[3];
int32_t map_frame = 0, on_map_base_size = 0, bases_blink = 0, map_disp_x = 0, map_disp_y = 0, map_alpha = 0,
        all_visible = 0, dawn_speed = 0;
float map_scale = 0.0f, map_disp_scale = 0.0f, map_oow = 0.0f;
// Registered (with the other interface graphics settings, ui/logicgfx.cpp) and kept in adjust.ini;
// nothing reads them.
float map_frame_scale = 0.0f;
int32_t anti_aliased_map = 0;


namespace {
constexpr float MAP_UNITS_PER_PIXEL = 150.0f;
constexpr int CUT_MAP_ROWS = 63;

// The dawn of a newly opened cut map: the saved ground light of the rows that open.
// An obstacle of the opened rows whose part colours the dawn holds, by slot and definition so an
// obstacle that went away (or a new one in its slot) is left alone.
struct DawnObstacle {
  int slot;
  const ObstacleDef* def;
};

struct Dawn {
  int lastOpened = 0;
  int level = 0;
  std::vector<uint8_t> groundLight;
  std::vector<DawnObstacle> obstacles;
  std::vector<uint8_t> obstacleColours;  // r, g, b of every vertex of their parts, in order
} gDawn;

bool inOpenedRows(const Obstacle* o) { return o->def && o->parts && o->cellY >= CUT_MAP_ROWS; }

void saveOpenedObstacleColours() {
  gDawn.obstacles.clear();
  gDawn.obstacleColours.clear();
  int vertices = 0;
  for (Obstacle* o = gObstacleList; o; o = o->next)
    if (inOpenedRows(o))
      for (int k = 0; k < o->def->partCount; ++k)
        if (o->parts[k]) vertices += o->parts[k]->vertexCount;
  debugLog("Fading vertex no: %d\n", vertices);
  gDawn.obstacleColours.reserve(static_cast<size_t>(vertices) * 3);
  for (const Obstacle* o = gObstacleList; o; o = o->next) {
    if (!inOpenedRows(o)) continue;
    int slot = 0;
    while (slot < MAX_OBSTACLES && gObstacles[slot] != o) ++slot;
    if (slot == MAX_OBSTACLES) continue;
    gDawn.obstacles.push_back(DawnObstacle{slot, o->def});
    for (int k = 0; k < o->def->partCount; ++k) {
      const MeshObject* m = o->parts[k];
      for (int i = 0; m && i < m->vertexCount; ++i) {
        const Vertex& v = m->vertices[i];
        gDawn.obstacleColours.insert(gDawn.obstacleColours.end(), {v.cr, v.cg, v.cb});
      }
    }
  }
}

// The saved obstacle colours at f / 256 of their strength, on the vertices and their shared records
// (a relighting pass fetches the colours back from those).
void setOpenedObstacleColours(int f) {
  size_t at = 0;
  for (const DawnObstacle& d : gDawn.obstacles) {
    const Obstacle* o = gObstacles[d.slot];
    if (!o || o->def != d.def || !o->parts) return;  // the order of the saved colours is lost
    for (int k = 0; k < o->def->partCount; ++k) {
      MeshObject* m = o->parts[k];
      for (int i = 0; m && i < m->vertexCount; ++i) {
        if (at + 3 > gDawn.obstacleColours.size()) return;
        const uint8_t* saved = &gDawn.obstacleColours[at];
        at += 3;
        Vertex& v = m->vertices[i];
        v.cr = static_cast<uint8_t>(f * saved[0] / 256);
        v.cg = static_cast<uint8_t>(f * saved[1] / 256);
        v.cb = static_cast<uint8_t>(f * saved[2] / 256);
        const int c = m->commonIndices ? m->commonIndices[i] : -1;
        if (gCommonVertices && c >= 0 && c < gCommonVertexCount) {
          gCommonVertices[c].r = v.cr;
          gCommonVertices[c].g = v.cg;
          gCommonVertices[c].b = v.cb;
        }
      }
    }
  }
}

// A texel of the picture; texels outside it are left out.
void putTexel(uint8_t* picture, int row, int column, uint8_t value) {
  if (row < 0 || column < 0 || row >= MAP_PICTURE_SIZE || column >= MAP_PICTURE_SIZE) return;
  picture[row * MAP_PICTURE_SIZE + column] = value;
}

int clampCell(int v, int size) { return v < 0 ? 0 : (v > size - 1 ? size - 1 : v); }

}  // namespace

bool robotShownOnSmallMap(const Robot* r) {
  // A robot dying this frame is still on the battlefield until it is deleted, so it keeps its mark.
  if (r->deleted) return false;
  // What the local player's robots have spotted (its own are marked spotted by the logic turn).
  return all_visible || r->spotted;
}

uint8_t mapColourByte(const uint8_t rgb[3]) {
  return static_cast<uint8_t>((rgb[0] & 0xE0) | ((rgb[1] >> 5) << 2) | (rgb[2] >> 6));
}

void buildMapPicture(uint8_t* picture) {
  const int f = map_frame;
  const uint8_t c = mapColourByte(map_color);
  const int sx = map_size_x, sy = map_size_y;
  if (gCutMap) {
    std::memset(picture, 0, MAP_PICTURE_SIZE * MAP_PICTURE_SIZE);
    const int rows = gPlayableRows < sy - 2 ? gPlayableRows : sy - 2;
    for (int i = 0; i < rows; ++i)
      for (int j = 0; j < sx - 2; ++j) putTexel(picture, i + f, j + f, GroundMap[i][j].groundTile == 254 ? 0 : c);
  } else {
    std::memset(picture, c, MAP_PICTURE_SIZE * MAP_PICTURE_SIZE);
    for (int j = f; j < f + sx - 1; ++j) {
      putTexel(picture, f, j, 224);
      putTexel(picture, f + sy - 1, j, 224);
    }
    for (int i = f; i < f + sy; ++i) {
      putTexel(picture, i, f, 224);
      putTexel(picture, i, f + sx - 1, 224);
    }
  }
  const int rows = gCutMap ? (gPlayableRows < sy ? gPlayableRows : sy) : sy;
  const uint8_t blocked = mapColourByte(on_map_color);
  for (int y = 0; y < rows && y < MAX_MAP_SIZE; ++y)
    for (int x = 0; x < sx && x < MAX_MAP_SIZE; ++x) {
      const uint32_t flags = Battlefield[0][y][x].flags;
      if ((flags & 0x1) && !(flags & 0x2) && !(flags & 0x10)) putTexel(picture, y + f, x + f, blocked);
    }
  if (bases_blink == 0) {
    const int s = on_map_base_size;
    for (int i = 0; i < MAIN_BASE_COUNT; ++i) {
      const MainBase& b = gMainBases[i];
      if (b.state != BASE_ACTIVE) continue;
      const int x0 = clampCell(b.cellX - s, sx), x1 = clampCell(b.cellX + s, sx);
      const int y0 = clampCell(b.cellY - s, sy), y1 = clampCell(b.cellY + s, sy);
      for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) putTexel(picture, y + f, x + f, gPlayerMapColour[i]);
    }
  }
  gMapTexExtentS = static_cast<float>(sx + 2 * f) * 127.0f * (1.0f / 128.0f);
  gMapTexExtentT = static_cast<float>(sy + 2 * f) * 127.0f * (1.0f / 128.0f);
  if (gMapTexExtentS > 127.0f) gMapTexExtentS = 127.0f;
  if (gMapTexExtentT > 127.0f) gMapTexExtentT = 127.0f;
  // Past the picture's 128 texels a share would wrap the texture round and show its left edge again.
  gMapTexShareU = std::min(static_cast<float>(sx + 2 * f) / MAP_PICTURE_SIZE, 1.0f);
  gMapTexShareV = std::min(static_cast<float>(sy + 2 * f) / MAP_PICTURE_SIZE, 1.0f);
}

namespace {
uint8_t* newMapPicture() {
  return static_cast<uint8_t*>(allocMemory(MAP_PICTURE_SIZE * MAP_PICTURE_SIZE, "..\\logicgfx", __LINE__));
}
}  // namespace

// The picture lives for one upload: every renderer converts or copies the texels as it takes them and
// draws from its own copy afterwards.
void uploadMapTexture() {
  uint8_t* picture = newMapPicture();
  buildMapPicture(picture);
  debugLog("Uploading map texture\n");
  if (mapTextureNo >= 0) updateDynamicTexture(mapTextureNo, picture);
  debugLog("Uploading map texture - done\n");
  freeMemory(picture);
}

void createMapTexture() {
  if (mapTextureNo < 0) return;
  createDynamicTexture(mapTextureNo);
  // Its content is never shown: the level start uploads the level's own picture.
  uint8_t* picture = newMapPicture();
  std::memset(picture, 0, MAP_PICTURE_SIZE * MAP_PICTURE_SIZE);
  updateDynamicTexture(mapTextureNo, picture);
  freeMemory(picture);
}

bool smallMapQuad(GrVertex m[4], float half) {
  if (gHideSmallMap || mapTextureNo < 0) return false;
  const float s = raSin / MAP_UNITS_PER_PIXEL, c = raCos / MAP_UNITS_PER_PIXEL;
  gMapCentreX = map_disp_x - static_cast<int32_t>(std::lrint(map_disp_scale * 200.0f * (map_size_x / 2)));
  gMapCentreY = map_disp_y + static_cast<int32_t>(std::lrint(map_disp_scale * 200.0f * (map_size_y / 2)));
  const float W = static_cast<float>(map_size_x) * 200.0f * map_scale;
  const float H = static_cast<float>(map_size_y) * 200.0f * map_scale;
  const float cx = static_cast<float>(gMapCentreX), cy = static_cast<float>(gMapCentreY);
  const float px[4] = {cx - (W * c - H * s), cx + (W * c + H * s), cx + (W * c - H * s), cx - (W * c + H * s)};
  const float py[4] = {cy - (W * s + H * c), cy + (W * s - H * c), cy + (W * s + H * c), cy - (W * s - H * c)};
  // The extents are in texels; each renderer has its own coordinate range for the slot (the texel count
  // in the software build), as the mesh code's coordinates have. The Direct3D-style build puts the
  // picture's share of the texture in their place.
  // An animated map texture names its sprite, not a slot: its current frame's slot gives the scale.
  const int slot = textureSlotOf(static_cast<uint16_t>(mapTextureNo), static_cast<int>(gFrameCounter >> 1));
  if (slot < 0 || slot >= 512) return false;
  const float su = gTextureScale[slot][0] / MAP_PICTURE_SIZE;
  const float sv = gTextureScale[slot][1] / MAP_PICTURE_SIZE;
  const float ts[4] = {0.0f, gMapTexExtentS * su, gMapTexExtentS * su, 0.0f};
  const float tt[4] = {0.0f, 0.0f, gMapTexExtentT * sv, gMapTexExtentT * sv};
  for (int k = 0; k < 4; ++k) {
    m[k] = GrVertex{};
    m[k].x = px[k] * half;
    m[k].y = py[k] * half;
    m[k].r = m[k].g = m[k].b = 255.0f;
    m[k].a = 255.0f;
    m[k].oow = map_oow;
    m[k].tmuvtx[0].sow = ts[k];
    m[k].tmuvtx[0].tow = tt[k];
    m[k].tmuvtx[0].oow = map_oow;
  }
  return true;
}

void drawSmallMapMarks() {
  const float s = raSin / MAP_UNITS_PER_PIXEL, c = raCos / MAP_UNITS_PER_PIXEL;
  gMapWorldWidth = static_cast<float>(map_size_x) * 200.0f;
  gMapWorldHeight = static_cast<float>(map_size_y) * 200.0f;
  const float A = view.x - gMapWorldWidth * 0.5f, B = view.y - gMapWorldHeight * 0.5f;
  const int px = static_cast<int>(std::lrint(0.5f + gMapCentreX + c * A - s * B));
  const int py = static_cast<int>(std::lrint(0.5f + gMapCentreY + s * A + c * B));
  drawRectClipped(px - 6, py - 6, px + 6, py + 6, makeScreenPixel(255, 255, 0));
  const int32_t N = static_cast<int32_t>(std::lrint(200.0f * c * 256.0f));
  const int32_t O = static_cast<int32_t>(std::lrint(200.0f * s * 256.0f));
  const int32_t L = static_cast<int32_t>(
      std::lrint(256.0f * (-0.5f * gMapWorldWidth * s - 0.5f * gMapWorldHeight * c)));
  const int32_t M = static_cast<int32_t>(
      std::lrint(256.0f * (-0.5f * gMapWorldWidth * c + 0.5f * gMapWorldHeight * s)));
  auto mapX = [&](int x, int y) { return gMapCentreX + ((M + N * x - O * y) >> 8); };
  auto mapY = [&](int x, int y) { return gMapCentreY + ((L + N * y + O * x) >> 8); };
  const uint16_t berserk = makeScreenPixel(beserk_color[0], beserk_color[1], beserk_color[2]);
  for (Robot* r = gRobots; r; r = r->next) {
    if (!robotShownOnSmallMap(r) || !r->legs) continue;
    const int x = r->legs->cell.x, y = r->legs->cell.y;
    const uint16_t colour = r->owner >= 0 && r->owner < 4 ? gPlayerFillColour[r->owner] : berserk;
    const int bx = mapX(x, y), by = mapY(x, y);
    fillRect(bx, by, bx + 1, by + 1, colour);
  }
  if (bases_blink != 1 && bases_blink != 2) return;
  const float p = (1.0f + gSinTable[(4 * (gFrameCounter % 64)) % 256]) * 0.5f;
  const int s2 = on_map_base_size;
  for (int i = 0; i < MAIN_BASE_COUNT; ++i) {
    const MainBase& b = gMainBases[i];
    if (b.state != BASE_ACTIVE) continue;
    int rgb[3];
    for (int k = 0; k < 3; ++k)
      rgb[k] = static_cast<int>(std::lrint(p * 255.0f + (1.0f - p) * b.colour[k]));
    const uint16_t colour = makeScreenPixel(rgb[0], rgb[1], rgb[2]);
    const int bx = mapX(b.cellX, b.cellY), by = mapY(b.cellX, b.cellY);
    if (bases_blink == 1) {
      fillRect(bx - s2, by - s2, bx + s2, by + s2, colour);
    } else {
      fillRect(bx - s2 + 1, by - s2, bx + s2 - 1, by + s2, colour);
      fillRect(bx - s2, by - s2 + 1, bx + s2, by + s2 - 1, colour);
    }
  }
}

void smallMapMoveCamera(float worldX, float worldY) { centreCameraOn(worldX, worldY); }

int smallMapHitTest(int* cellX, int* cellY) {
  if (gShopHintFlag) {
    showHint(nullptr);
    gShopHintFlag = 0;
  }
  int mx = 0, my = 0;
  getMousePosition(&mx, &my);
  const float v = static_cast<float>(mx - gMapCentreX) * MAP_UNITS_PER_PIXEL;
  const float w = static_cast<float>(my - gMapCentreY) * MAP_UNITS_PER_PIXEL;
  const float wx = gMapWorldWidth * 0.5f + (v * raCos + w * raSin);
  const float wy = gMapWorldHeight * 0.5f + (w * raCos - v * raSin);
  if (wx < 0.0f || wy < 0.0f || wx >= gMapWorldWidth || wy >= gMapWorldHeight) return 0;
  if (isKeyDown(KEY_RBUTTON)) {
    smallMapMoveCamera(wx, wy);
    *cellX = *cellY = -1;
    return 2;
  }
  *cellX = static_cast<int>(std::lrint(wx)) / 200;
  *cellY = static_cast<int>(std::lrint(wy)) / 200;
  return 1;
}

void deleteLightData() {
  debugLog("Deleting light data\n");
  gDawn.groundLight.clear();
  gDawn.groundLight.shrink_to_fit();
  gDawn.obstacles.clear();
  gDawn.obstacles.shrink_to_fit();
  gDawn.obstacleColours.clear();
  gDawn.obstacleColours.shrink_to_fit();
}

namespace {
// The opened rows' ground light and obstacle colours at f / 256 of what was saved (256: as saved).
void setDawnLevel(int f) {
  const int rows = static_cast<int>(gDawn.groundLight.size() / (MAX_MAP_SIZE * 3));
  for (int r = 0; r < rows; ++r)
    for (int col = 0; col < MAX_MAP_SIZE; ++col) {
      GroundCell& g = GroundMap[CUT_MAP_ROWS + r][col];
      const uint8_t* saved = &gDawn.groundLight[(static_cast<size_t>(r) * MAX_MAP_SIZE + col) * 3];
      g.lightR = static_cast<uint8_t>(f * saved[0] / 256);
      g.lightG = static_cast<uint8_t>(f * saved[1] / 256);
      g.lightB = static_cast<uint8_t>(f * saved[2] / 256);
    }
  setOpenedObstacleColours(f);
}
}  // namespace

void fadeOpenedMap() {
  if (!gCutMap) return;
  if (gSmallMapOpened != gDawn.lastOpened) {
    if (gSmallMapOpened && gDawn.level == 0) {
      // The ground light is saved only for a map that has rows past the closed ones.
      const int rows = map_size_y > CUT_MAP_ROWS ? map_size_y - CUT_MAP_ROWS : 0;
      gDawn.groundLight.assign(static_cast<size_t>(rows) * MAX_MAP_SIZE * 3, 0);
      for (int r = 0; r < rows; ++r)
        for (int col = 0; col < MAX_MAP_SIZE; ++col) {
          const GroundCell& g = GroundMap[CUT_MAP_ROWS + r][col];
          uint8_t* saved = &gDawn.groundLight[(static_cast<size_t>(r) * MAX_MAP_SIZE + col) * 3];
          saved[0] = g.lightR, saved[1] = g.lightG, saved[2] = g.lightB;
        }
      saveOpenedObstacleColours();
      gDawn.level = 1;
    } else if (gSmallMapOpened && gDawn.level > 0) {
      gDawn.level = 1;
    }
    gDawn.lastOpened = gSmallMapOpened;
  }
  if (gDawn.level <= 0) return;
  if (gDawn.level <= 256) {
    setDawnLevel(gDawn.level);
    gDawn.level += dawn_speed;
  }
  // The step that carries the dawn past full light puts the saved colours back in the same call.
  if (gDawn.level > 256) {
    setDawnLevel(256);
    gDawn.level = 0;
    deleteLightData();
  }
}

void resetCutMapOpening() {
  // A cut map starts every level closed: a replay of the level in the same run must not inherit the
  // camera's opened row limit, nor lose its dawn because the fade still remembers the last opening.
  gSmallMapOpened = 0;
  gCutMapCameraRows = 59;
  if (gDawn.level > 0 || !gDawn.groundLight.empty()) deleteLightData();
  gDawn.level = 0;
  gDawn.lastOpened = 0;
}

void openSmallMap() {
  if (!gCutMap) return;
  debugLog("Opening small map\n");
  if (gPlayableRows >= 128) {
    gSmallMapOpened = 0;
    gCutMapCameraRows = CUT_MAP_ROWS;
    gPlayableRows = CUT_MAP_ROWS;
  } else {
    gPlayableRows = 128;
    gSmallMapOpened = 1;
    gCutMapCameraRows = 83;
    fadeOpenedMap();
  }
  ++gCameraChanged;
  uploadMapTexture();
  debugLog("ok\n");
}
