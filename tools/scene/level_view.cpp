// Top-down pictures of a level: its obstacle meshes (a small z-buffered rasterizer) and its grid flags.
#include "tools/scene/level_view.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "battlefield/grid.h"
#include "battlefield/ground_tiles.h"
#include "battlefield/obstacle_defs.h"
#include "battlefield/obstacles.h"
#include "core/tables.h"
#include "engine3d/mesh_object.h"
#include "engine3d/texture_slots.h"

namespace {
// Pixels per grid cell in the obstacle picture. Together with the scale in drawLevelObstacles, 200
// world units map to 10 pixels.
constexpr int OBSTACLE_CELL_PX = 10;
// Pixels per cell in the flag picture. The marks in drawLevelFlags are laid out for this size:
// stripe rows 5–6, corners 0..3 and 8..11.
constexpr int FLAG_CELL_PX = 12;

struct Rgb {
  int r, g, b;
};

// Writes outside the picture are dropped, so callers may pass unclipped coordinates. Channels are
// clamped so scaled colours cannot wrap. Pixels are row-major at 3 bytes each: (x=2, y=1) in a
// 10-wide picture starts at byte (1*10+2)*3 = 36.
void put(LevelPicture& p, int x, int y, Rgb c) {
  if (x < 0 || y < 0 || x >= p.width || y >= p.height) return;
  uint8_t* d = &p.rgb[(static_cast<size_t>(y) * p.width + x) * 3];
  d[0] = static_cast<uint8_t>(std::clamp(c.r, 0, 255));
  d[1] = static_cast<uint8_t>(std::clamp(c.g, 0, 255));
  d[2] = static_cast<uint8_t>(std::clamp(c.b, 0, 255));
}

// The ground under the obstacles: a colour per tile kind, water and acid over it, hidden tiles dark.
Rgb groundColour(int x, int y) {
  // Indexed row first. Water and acid are tested before the tile kind, so they cover it.
  const GroundCell& g = GroundMap[y][x];
  if (isWater(x, y)) return {40, 80, 170};
  if (isAcid(x, y)) return {110, 190, 40};
  if (g.groundTile == TILE_NOT_DRAWN) return {30, 30, 30};
  const Rgb tiles[] = {{70, 110, 50}, {90, 120, 55}, {115, 90, 60}, {190, 170, 120}, {110, 110, 115}, {120, 105, 95}};
  // Tile kinds 0..5 have their own colour; any other kind is grey.
  return g.groundTile < 6 ? tiles[g.groundTile] : Rgb{150, 150, 150};
}

Rgb slotColour(int slot) {
  const Rgb palette[] = {{200, 80, 60}, {220, 180, 70}, {90, 160, 210}, {180, 110, 200}, {230, 230, 230}, {120, 200, 160}};
  // Colours repeat every six slots: slot 7 is drawn like slot 1.
  return palette[slot % 6];
}

// Fills one triangle (pixel coordinates) into the picture where it is higher than what is there.
void fillTriangle(LevelPicture& p, std::vector<float>& depth, const float* xs, const float* ys, const float* zs, Rgb c) {
  // Bounding box widened outward by floor/ceil and clamped to the picture, so only pixels that can
  // lie inside are tested.
  const int x0 = std::max(0, static_cast<int>(std::floor(std::min({xs[0], xs[1], xs[2]}))));
  const int x1 = std::min(p.width - 1, static_cast<int>(std::ceil(std::max({xs[0], xs[1], xs[2]}))));
  const int y0 = std::max(0, static_cast<int>(std::floor(std::min({ys[0], ys[1], ys[2]}))));
  const int y1 = std::min(p.height - 1, static_cast<int>(std::ceil(std::max({ys[0], ys[1], ys[2]}))));
  // Twice the signed area. Dividing the weights by it makes them positive inside for either
  // winding.
  const float area = (xs[1] - xs[0]) * (ys[2] - ys[0]) - (xs[2] - xs[0]) * (ys[1] - ys[0]);
  if (std::fabs(area) < 1e-6f) return;  // seen edge-on from above
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      const float px = x + 0.5f, py = y + 0.5f;
      // Barycentric weights at the pixel centre. For the triangle (0,0),(4,0),(0,4) the area is
      // 16, and pixel (0,0) at (0.5,0.5) gets w0 = 12/16 = 0.75, w1 = 2/16 = 0.125 and w2 = 0.125:
      // inside.
      const float w0 = ((xs[1] - px) * (ys[2] - py) - (xs[2] - px) * (ys[1] - py)) / area;
      const float w1 = ((xs[2] - px) * (ys[0] - py) - (xs[0] - px) * (ys[2] - py)) / area;
      const float w2 = 1.0f - w0 - w1;
      // A weight of exactly 0 is still filled, so a shared edge may be written by both triangles;
      // the depth test picks the winner.
      if (w0 < 0 || w1 < 0 || w2 < 0) continue;
      const float z = w0 * zs[0] + w1 * zs[1] + w2 * zs[2];
      // One float per pixel, in the picture's layout, set far away by the caller.
      float& d = depth[static_cast<size_t>(y) * p.width + x];
      if (z >= d) continue;  // z grows downwards: the smaller one is higher
      d = z;
      put(p, x, y, c);
    }
  }
}
}  // namespace

// Tables and texture slots are reset before the ground bank loads. gTileCount is checked after the
// load to see whether the catalogue was found.
bool loadLevelForView(const std::string& levelPath, std::string* error) {
  initLookupTables();
  resetTextureSlotsForTests();
  loadGroundTextureBank("bkg\\cat.txt");
  if (gTileCount == 0) {
    *error = "no ground tile catalogue";
    return false;
  }
  // Obstacles from an earlier view are removed before the catalogue loads. A catalogue that loads
  // with zero entries fails too.
  deleteAllObstacles();
  if (!loadObstacleCatalogue("obstcls.dat") || gObstacleCatalogueCount == 0) {
    *error = "no obstacle catalogue";
    return false;
  }
  // The battlefield loads before the lights and obstacles that follow. The obstacles come from the
  // path plus ".map": "maps\lev_01\lev_01" reads "maps\lev_01\lev_01.map".
  loadBattlefield(levelPath.c_str());
  calcGroundLights();
  loadObstacles((levelPath + ".map").c_str());
  markObstacles();
  return true;
}

LevelPicture drawLevelObstacles() {
  LevelPicture p;
  // A 64x64 map gives a 640x640 picture of 640*640*3 bytes.
  p.width = map_size_x * OBSTACLE_CELL_PX;
  p.height = map_size_y * OBSTACLE_CELL_PX;
  p.rgb.assign(static_cast<size_t>(p.width) * p.height * 3, 0);
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      Rgb c = groundColour(x / OBSTACLE_CELL_PX, y / OBSTACLE_CELL_PX);
      // The first row and column of each cell are darkened to 3/4 as grid lines: grass (70,110,50)
      // becomes (52,82,37).
      if (x % OBSTACLE_CELL_PX == 0 || y % OBSTACLE_CELL_PX == 0) c = {c.r * 3 / 4, c.g * 3 / 4, c.b * 3 / 4};
      put(p, x, y, c);
    }
  std::vector<float> depth(static_cast<size_t>(p.width) * p.height, 1e9f);
  // Vertex x and y are multiplied by 10/200 = 0.05: a vertex at x = 1000 lands on pixel 50, in
  // cell 5. z stays in world units, since it is only compared.
  const float scale = static_cast<float>(OBSTACLE_CELL_PX) / 200.0f;
  for (int slot = 0; slot < MAX_OBSTACLES; ++slot) {
    const Obstacle* o = gObstacles[slot];
    // Empty slots hold null. The colour follows the slot index, not the obstacle kind.
    if (!o) continue;
    const Rgb base = slotColour(slot);
    for (int k = 0; k < o->def->partCount; ++k) {
      const MeshObject* m = o->parts[k];
      for (int f = 0; f < m->faceCount; ++f) {
        const Face& face = m->faces[f];
        // Faces with vertex indices out of range are skipped, not read.
        if (!faceIndicesValid(face, m->vertexCount)) continue;
        const Vertex* v[3] = {&m->vertices[face.a], &m->vertices[face.b], &m->vertices[face.c]};
        float xs[3], ys[3], zs[3];
        for (int i = 0; i < 3; ++i) xs[i] = v[i]->x * scale, ys[i] = v[i]->y * scale, zs[i] = v[i]->z;
        // Light from above and the upper left: tops bright, sides by their slope.
        const float lit = std::fabs(-0.8f * face.nz - 0.4f * face.nx - 0.45f * face.ny);
        // Brightness runs from 0.35 (faces perpendicular to the light) up to 1. A face with normal
        // (0,0,-1) gives lit 0.8 and k2 0.87, so slot 0's (200,80,60) becomes (174,69,52). fabs
        // makes the normal's sign irrelevant.
        const float k2 = 0.35f + 0.65f * std::min(1.0f, lit);
        fillTriangle(p, depth, xs, ys, zs, {static_cast<int>(base.r * k2), static_cast<int>(base.g * k2), static_cast<int>(base.b * k2)});
      }
    }
  }
  return p;
}

// Legend: border grey; blocked red (diagonal pass orange); tunnel yellow stripe; low purple corner;
// not-low white dot; water blue by depth; acid green; lowered brown; free cells black.
LevelPicture drawLevelFlags() {
  LevelPicture p;
  const int gap = FLAG_CELL_PX;
  // Layer 0 is on the left, then one cell of gap, then layer 1. A 64-wide map is 64*12*2+12 = 1548
  // pixels wide.
  p.width = map_size_x * FLAG_CELL_PX * 2 + gap;
  p.height = map_size_y * FLAG_CELL_PX;
  // Filled white, so the gap stays white.
  p.rgb.assign(static_cast<size_t>(p.width) * p.height * 3, 255);
  for (int layer = 0; layer < 2; ++layer) {
    // Layer 1 starts at 64*12+12 = 780 for a 64-wide map.
    const int left = layer * (map_size_x * FLAG_CELL_PX + gap);
    for (int cy = 0; cy < map_size_y; ++cy) {
      for (int cx = 0; cx < map_size_x; ++cx) {
        const uint32_t f = Battlefield[layer][cy][cx].flags;
        Rgb c{0, 0, 0};
        // Later tests overwrite earlier ones, so border beats blocked, blocked beats acid, acid
        // beats water, and water beats lowered.
        if (f & CELL_LOWERED) c = {100, 70, 40};
        if (f & CELL_WATER_DEPTH) {
          // The deepest mask whose bits are all set decides. Depth 2 gives (20,80,180) and depth 4
          // gives (20,100,240).
          const int depth = (f & CELL_WATER_DEPTH4) == CELL_WATER_DEPTH4 ? 4
                            : (f & CELL_WATER_DEPTH3) == CELL_WATER_DEPTH3 ? 3
                            : (f & CELL_WATER_DEPTH2) == CELL_WATER_DEPTH2 ? 2 : 1;
          c = {20, 60 + 10 * depth, 120 + 30 * depth};
        }
        if (f & CELL_ACID) c = {90, 200, 30};
        if (f & CELL_BLOCKED) c = (f & CELL_DIAGONAL_PASS) ? Rgb{230, 130, 30} : Rgb{200, 40, 40};
        if (f & CELL_BORDER) c = {128, 128, 128};
        for (int y = 0; y < FLAG_CELL_PX; ++y)
          for (int x = 0; x < FLAG_CELL_PX; ++x) {
            Rgb px = c;
            // The grid line comes first in the else-if chain, so it hides the marks. The tunnel
            // stripe in turn hides the low corner on the same pixel.
            if (x == 0 || y == 0) px = {60, 60, 60};
            else if ((f & CELL_TUNNEL) && !(f & CELL_BORDER) && y >= 5 && y <= 6) px = {250, 230, 40};
            else if ((f & CELL_LOW) && x <= 3 && y <= 3) px = {170, 60, 220};
            else if ((f & CELL_NOT_LOW) && x >= 8 && y >= 8) px = {255, 255, 255};
            put(p, left + cx * FLAG_CELL_PX + x, cy * FLAG_CELL_PX + y, px);
          }
      }
    }
  }
  return p;
}
