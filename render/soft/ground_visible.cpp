// The visible ground: rows and columns the camera sees, clip codes, projections and the liquid wobble.
#include <array>
#include <cstdint>

#include "battlefield/grid.h"
#include "core/cosmetic_rand.h"
#include "core/startup.h"
#include "core/tables.h"
#include "engine3d/camera.h"
#include "frontend/frontend.h"
#include "logic/ground_effects.h"
#include "render/ground_view.h"
#include "render/soft/ground_internal.h"
#include "ui/gameplay.h"

GroundScreenVertex GroundScreenMap[MAX_MAP_SIZE][MAX_MAP_SIZE];

namespace {
// Phases 1-6 are fixed displacements of dry vertices; 7-54 one period of a small triangle wave.
constexpr std::array<float, WAVE_PHASES> makeWaveOffsets() {
  std::array<float, WAVE_PHASES> t{};
  const float fixed[7] = {0.0f, -30.0f, -20.0f, -10.0f, 10.0f, 20.0f, 30.0f};
  for (int p = 0; p < 7; ++p) t[p] = fixed[p];
  for (int p = 7; p < WAVE_PHASES; ++p) {
    if (p <= 19) t[p] = 0.25f * static_cast<float>(p - 7);
    else if (p <= 43) t[p] = 3.0f - 0.25f * static_cast<float>(p - 19);
    else t[p] = -3.0f + 0.25f * static_cast<float>(p - 43);
  }
  return t;
}
constexpr std::array<float, WAVE_PHASES> kWaveOffsets = makeWaveOffsets();
}  // namespace

const float WaveOffsets[WAVE_PHASES] = {
    kWaveOffsets[0],  kWaveOffsets[1],  kWaveOffsets[2],  kWaveOffsets[3],  kWaveOffsets[4],  kWaveOffsets[5],
    kWaveOffsets[6],  kWaveOffsets[7],  kWaveOffsets[8],  kWaveOffsets[9],  kWaveOffsets[10], kWaveOffsets[11],
    kWaveOffsets[12], kWaveOffsets[13], kWaveOffsets[14], kWaveOffsets[15], kWaveOffsets[16], kWaveOffsets[17],
    kWaveOffsets[18], kWaveOffsets[19], kWaveOffsets[20], kWaveOffsets[21], kWaveOffsets[22], kWaveOffsets[23],
    kWaveOffsets[24], kWaveOffsets[25], kWaveOffsets[26], kWaveOffsets[27], kWaveOffsets[28], kWaveOffsets[29],
    kWaveOffsets[30], kWaveOffsets[31], kWaveOffsets[32], kWaveOffsets[33], kWaveOffsets[34], kWaveOffsets[35],
    kWaveOffsets[36], kWaveOffsets[37], kWaveOffsets[38], kWaveOffsets[39], kWaveOffsets[40], kWaveOffsets[41],
    kWaveOffsets[42], kWaveOffsets[43], kWaveOffsets[44], kWaveOffsets[45], kWaveOffsets[46], kWaveOffsets[47],
    kWaveOffsets[48], kWaveOffsets[49], kWaveOffsets[50], kWaveOffsets[51], kWaveOffsets[52], kWaveOffsets[53],
    kWaveOffsets[54]};
// World z grows downwards: a larger level lies deeper. Levels 5-9 are the same depths under ice.
const float LevelHeight[GROUND_LEVELS] = {0, 75, 150, 225, 300, 0, 75, 150, 225, 300, 0, 75, 150, 225, 300};
const float SurfaceDepth[GROUND_LEVELS] = {60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60};
const float SurfaceAmplitude[GROUND_LEVELS] = {10, 10, 10, 10, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
const float WaterShadeBase[GROUND_LEVELS] = {0.7f, 0.7f, 0.7f, 0.7f, 0.7f, 1, 1, 1, 1, 1,
                                             0.3f, 0.3f, 0.3f, 0.3f, 0.3f};
const float WaterShadeWave[GROUND_LEVELS] = {0.15f, 0.15f, 0.15f, 0.15f, 0.15f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

int surfacePhase(int row, int column) {
  return static_cast<int>((64u * static_cast<uint32_t>(row) + 128u * static_cast<uint32_t>(column) +
                           2u * static_cast<uint32_t>(gFrameCounter)) & 255u);
}

float surfaceHeight(int row, int column) {
  const int lv = levelIndex(GroundMap[row][column].level);
  return SurfaceDepth[lv] + SurfaceAmplitude[lv] * gSinTable[surfacePhase(row, column)];
}

namespace {
void classifyAndProject(int r, int c) {
  GroundCell& g = GroundMap[r][c];
  const float x = static_cast<float>(c) * 200.0f + waveOffset(g.dispX);
  const float y = static_cast<float>(r) * 200.0f + waveOffset(g.dispY);
  const float z = LevelHeight[levelIndex(g.level)];
  const float s = surfaceHeight(r, c);
  uint8_t ground = 0, surface = 0;
  for (int n = 0; n < 4; ++n) {
    const CompactPlane& p = left_clip_plane[n];
    const float e = p.nx * x + p.ny * y + p.d;
    if (e < -p.nz * z) ground |= static_cast<uint8_t>(1 << n);
    if (e < -p.nz * s) surface |= static_cast<uint8_t>(1 << n);
  }
  g.work7 = ground;
  g.work13 = surface;
  if (ground == 0) {
    GroundScreenVertex& out = GroundScreenMap[r][c];
    const float w = gProjDepthScale / cameraDepth(x, y, z);
    out.w = w;
    out.x = (gCamXX * x - gCamXY * y + gCamXC) * w + gScreenCentreX;
    out.y = (gCamYX * x - gCamYZ * z + gCamYY * y + gCamYC) * w + gScreenCentreY;
  }
}

// One wave step: half the time the phase moves on, and the cycle restarts at 7 after 54.
void stepPhase(uint8_t& phase) {
  if (cosmeticRand() & 1) {
    int p = phase + 1;
    if (p >= WAVE_PHASES) p = 7;
    phase = static_cast<uint8_t>(p);
  }
}

// Vertex rows firstRow..lastRow, each over the columns of both cell rows that share it.
template <typename Visit>
void forEachVisibleVertex(Visit visit) {
  const VisibleGroundArea& vg = VisibleGround;
  for (int r = vg.firstRow; r <= vg.lastRow; ++r) {
    if (r < 0 || r >= MAX_MAP_SIZE) continue;
    const int prevFirst = r == vg.firstRow ? 100000 : vg.rowFirst[r - 1];
    const int prevLast = r == vg.firstRow ? 0 : vg.rowLast[r - 1];
    int c0 = vg.rowFirst[r] < prevFirst ? vg.rowFirst[r] : prevFirst;
    int c1 = vg.rowLast[r] > prevLast ? vg.rowLast[r] : prevLast;
    if (c0 < 0) c0 = 0;
    if (c1 > MAX_MAP_SIZE - 1) c1 = MAX_MAP_SIZE - 1;
    for (int c = c0; c <= c1; ++c) visit(r, c);
  }
}

int clampTo(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
}  // namespace

void computeVisibleGround() {
  VisibleGroundArea& vg = VisibleGround;
  const int sizeX = map_size_x, sizeY = map_size_y;
  // The corners come from rays that may meet the ground far away; beyond this the walk would only
  // take longer, never mark another row.
  constexpr int FAR = 1 << 20;
  for (auto& corner : vg.corners)
    for (int& v : corner) v = clampTo(v, -FAR, FAR);
  int minY = vg.corners[0][1], maxY = vg.corners[0][1];
  for (int i = 1; i < 4; ++i) {
    if (vg.corners[i][1] < minY) minY = vg.corners[i][1];
    if (vg.corners[i][1] > maxY) maxY = vg.corners[i][1];
  }
  vg.firstRow = clampTo(minY, 0, sizeY - 1 < 0 ? 0 : sizeY - 1);
  for (int i = 0; i < 4; ++i)
    if (vg.corners[i][1] == maxY) vg.corners[i][1] = maxY + 1;
  vg.lastRow = clampTo(maxY + 1, 0, sizeY - 1 < 0 ? 0 : sizeY - 1);
  for (int i = 0; i < 4; ++i) {
    vg.keptCorners[i][0] = vg.corners[i][0];
    vg.keptCorners[i][1] = vg.corners[i][1];
  }
  for (int r = 0; r < MAX_MAP_SIZE; ++r) {
    vg.rowFirst[r] = 0xFFFFFF;
    vg.rowLast[r] = 0;
  }
  // The four edges of the view quadrilateral, every Bresenham point of each, both ends included.
  for (int e = 0; e < 4; ++e) {
    int x = vg.corners[e][0], y = vg.corners[e][1];
    const int x1 = vg.corners[(e + 1) & 3][0], y1 = vg.corners[(e + 1) & 3][1];
    // An edge wholly above or below the map marks nothing, however long it is.
    if ((y < 0 && y1 < 0) || (y >= sizeY && y1 >= sizeY)) continue;
    const int dx = x1 > x ? x1 - x : x - x1, dy = y1 > y ? y1 - y : y - y1;
    const int sx = x1 > x ? 1 : -1, sy = y1 > y ? 1 : -1;
    const bool xMajor = dx >= dy;
    const int longer = xMajor ? dx : dy, shorter = xMajor ? dy : dx;
    int err = 2 * shorter - longer;
    for (int i = 0; i <= longer; ++i) {
      if (y >= 0 && y < sizeY && y < MAX_MAP_SIZE) {
        if (x < vg.rowFirst[y]) vg.rowFirst[y] = x;
        if (x > vg.rowLast[y]) vg.rowLast[y] = x;
      }
      if (err < 0) {
        err += 2 * shorter;
        if (xMajor) x += sx;
        else y += sy;
      } else {
        err += 2 * (shorter - longer);
        x += sx;
        y += sy;
      }
    }
  }
  for (int r = 0; r < MAX_MAP_SIZE; ++r) {
    vg.rowFirst[r] = vg.rowFirst[r] - 1 < 0 ? 0 : vg.rowFirst[r] - 1;
    const int last = vg.rowLast[r] + 2;
    vg.rowLast[r] = last < sizeX - 1 ? last : sizeX - 1;
  }
  forEachVisibleVertex([](int r, int c) { classifyAndProject(r, c); });
}

void updateVisibleGround() {
  forEachVisibleVertex([](int r, int c) {
    if (!LiquidVertexMap[r][c]) return;
    GroundCell& g = GroundMap[r][c];
    if (g.liquidPresent) {
      stepPhase(g.dispX);
      stepPhase(g.dispY);
    }
    classifyAndProject(r, c);
  });
}

void prepareGround() {
  if (hide_ground) return;
  if (gCameraChanged || ground_always_calc) computeVisibleGround();
  else updateVisibleGround();
  if (gCutMap && !gEditorMode && VisibleGround.lastRow > gPlayableRows) VisibleGround.lastRow = gPlayableRows;
}
