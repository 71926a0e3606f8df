// The height grids: ground height, highest and lowest obstacle matter per 50-unit sample, and the scan converter.
#include "battlefield/height_grids.h"

#include <cmath>

#include "robots/grid_services.h"

HeightGrid gHeightTop;
HeightGrid gHeightBottom;
HeightGrid gHeightGround;

namespace {
// Columns and rows are kept within +-8192 and z within +-16384 before the 16.16 shifts, so neither
// the shifted values nor the differences of two of them leave 32 bits (mesh data is not trusted).
constexpr long GRID_COORD_LIMIT = 8192;
constexpr long Z_LIMIT = 16384;

long roundClamped(float v, long limit) {
  if (!(v == v)) return 0;  // not a number
  if (v > static_cast<float>(limit)) return limit;
  if (v < -static_cast<float>(limit)) return -limit;
  return lrintf(v);
}

struct Edge {
  int32_t x;
  float z;
  int32_t dx = 0;
  float dz = 0.0f;
  void step() {
    x += dx;
    z += dz;
  }
};

void drawRow(int row, const Edge& longEdge, const Edge& shortEdge) {
  int c0 = longEdge.x >> 16;
  int c1 = shortEdge.x >> 16;
  if (c0 == c1) {
    addHeightSample(c0, row, longEdge.z * (1.0f / 65536.0f));
    return;
  }
  float z0 = longEdge.z * (1.0f / 65536.0f);
  float z1 = shortEdge.z * (1.0f / 65536.0f);
  if (c1 < c0) {
    int t = c0;
    c0 = c1;
    c1 = t;
    float tz = z0;
    z0 = z1;
    z1 = tz;
  }
  const float step = (z1 - z0) / static_cast<float>(c1 - c0);
  // Columns past the last sample add nothing; the walk stops there.
  const int last = c1 < HEIGHT_GRID_SIZE ? c1 : HEIGHT_GRID_SIZE - 1;
  float z = z0;
  for (int c = c0; c <= last; ++c) {
    addHeightSample(c, row, z);
    z += step;
  }
}
}  // namespace

void resetHeightGrids() {
  for (int r = 0; r < HEIGHT_GRID_SIZE; ++r) {
    for (int c = 0; c < HEIGHT_GRID_SIZE; ++c) {
      const int i = r * HEIGHT_GRID_SIZE + c;
      gHeightGround[i] = GetGroundHeight(25.0f + 50.0f * static_cast<float>(c), 25.0f + 50.0f * static_cast<float>(r));
      gHeightBottom[i] = HEIGHT_BOTTOM_NONE;
      gHeightTop[i] = 0.0f;
    }
  }
}

void addHeightSample(int column, int row, float z) {
  if (column < 0 || column >= HEIGHT_GRID_SIZE || row < 0 || row >= HEIGHT_GRID_SIZE) return;
  const int i = row * HEIGHT_GRID_SIZE + column;
  if (z < gHeightTop[i]) gHeightTop[i] = z;
  if (z > gHeightBottom[i]) gHeightBottom[i] = z;
}

HeightGridVertex heightGridVertex(float x, float y, float z) {
  HeightGridVertex v;
  v.x = static_cast<int32_t>(roundClamped(x * 0.02f, GRID_COORD_LIMIT) * 65536);
  v.y = static_cast<int32_t>(roundClamped(y * 0.02f, GRID_COORD_LIMIT));
  v.z = static_cast<float>(roundClamped(z, Z_LIMIT) * 65536);
  return v;
}

void addTriangleToHeightGrids(float x0, float y0, float z0, float x1, float y1, float z1, float x2, float y2,
                              float z2) {
  const HeightGridVertex a = heightGridVertex(x0, y0, z0);
  const HeightGridVertex b = heightGridVertex(x1, y1, z1);
  const HeightGridVertex c = heightGridVertex(x2, y2, z2);
  rasterizeHeightTriangle(&a, &b, &c);
}

void rasterizeHeightTriangle(const HeightGridVertex* a, const HeightGridVertex* b, const HeightGridVertex* c) {
  // Sort by row. On equal rows a counts as later than b, c as later than both, and the earlier of a and b
  // as the middle (the point left over is then the top, where the long edge starts).
  const HeightGridVertex* later = b->y > a->y ? b : a;
  const HeightGridVertex* earlier = later == a ? b : a;
  const HeightGridVertex* bottom = c->y >= later->y ? c : later;
  const HeightGridVertex* rest = bottom == c ? later : c;
  const HeightGridVertex* middle = rest->y > earlier->y ? rest : earlier;
  const HeightGridVertex* top = middle == rest ? earlier : rest;

  const int32_t n = bottom->y - top->y + 1;
  Edge longEdge{top->x, nearbyintf(top->z)};
  longEdge.dx = (bottom->x - top->x) / n;
  longEdge.dz = nearbyintf((bottom->z - top->z) / static_cast<float>(n));

  Edge shortEdge{0, 0.0f};
  int32_t row = top->y;
  const int32_t m = middle->y - top->y;
  if (m == 0) {
    shortEdge.x = middle->x;
    shortEdge.z = nearbyintf(middle->z);
  } else {
    shortEdge.x = top->x;
    shortEdge.z = nearbyintf(top->z);
    shortEdge.dx = (middle->x - top->x) / m;
    shortEdge.dz = nearbyintf((middle->z - top->z) / static_cast<float>(m));
    for (; row < middle->y; ++row) {
      if (row >= 0 && row < HEIGHT_GRID_SIZE) drawRow(row, longEdge, shortEdge);
      longEdge.step();
      shortEdge.step();
    }
  }
  const int32_t k = bottom->y - row + 1;
  shortEdge.dx = (bottom->x - shortEdge.x) / k;
  shortEdge.dz = nearbyintf((bottom->z - shortEdge.z) / static_cast<float>(k));
  for (; row <= bottom->y; ++row) {
    if (row >= 0 && row < HEIGHT_GRID_SIZE) drawRow(row, longEdge, shortEdge);
    longEdge.step();
    shortEdge.step();
  }
}
