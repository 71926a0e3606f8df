// The visible ground: rows and columns the camera sees, clip codes, projections and the liquid wobble.
#include <algorithm>
#include <array>
#include <climits>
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

bool visibleVertexColumns(int r, int* c0, int* c1) {
  const VisibleGroundArea& vg = VisibleGround;
  if (r < vg.firstRow || r > vg.lastRow || r < 0 || r >= MAX_MAP_SIZE) return false;
  const bool above = r > vg.firstRow && r > 0;  // the cell row above shares this vertex row
  const int prevFirst = above ? vg.rowFirst[r - 1] : 100000;
  const int prevLast = above ? vg.rowLast[r - 1] : 0;
  *c0 = vg.rowFirst[r] < prevFirst ? vg.rowFirst[r] : prevFirst;
  *c1 = vg.rowLast[r] > prevLast ? vg.rowLast[r] : prevLast;
  if (*c0 < 0) *c0 = 0;
  if (*c1 > MAX_MAP_SIZE - 1) *c1 = MAX_MAP_SIZE - 1;
  return true;
}

namespace {
void classifyAndProject(int r, int c) {
  GroundCell& g = GroundMap[r][c];
  const float x = static_cast<float>(c) * 200.0f + waveOffset(g.wavePhaseX);
  const float y = static_cast<float>(r) * 200.0f + waveOffset(g.wavePhaseY);
  const float z = LevelHeight[levelIndex(g.level)];
  const float s = surfaceHeight(r, c);
  uint8_t ground = 0, surface = 0;
  for (int n = 0; n < 4; ++n) {
    const CompactPlane& p = left_clip_plane[n];
    const float e = p.nx * x + p.ny * y + p.d;
    if (e < -p.nz * z) ground |= static_cast<uint8_t>(1 << n);
    if (e < -p.nz * s) surface |= static_cast<uint8_t>(1 << n);
  }
  g.groundClip = ground;
  g.surfaceClip = surface;
  if (ground == 0) {
    GroundScreenVertex& out = GroundScreenMap[r][c];
    const float w = gProjDepthScale / cameraDepth(x, y, z);
    out.w = w;
    out.x = (gCamXX * x - gCamXY * y + gCamXC) * w + gScreenCentreX;
    out.y = (gCamYX * x - gCamYZ * z + gCamYY * y + gCamYC) * w + gScreenCentreY;
  }
}

// One wave step: half the time the phase moves on, and the cycle restarts at 7 after 54. The phase is a
// byte: 255 moves on to 0.
void stepPhase(uint8_t& phase) {
  if (cosmeticRand() & 1) {
    ++phase;
    if (phase >= WAVE_PHASES) phase = 7;
  }
}

// Vertex rows firstRow..lastRow, each over the columns of both cell rows that share it.
template <typename Visit>
void forEachVisibleVertex(Visit visit) {
  const VisibleGroundArea& vg = VisibleGround;
  for (int r = vg.firstRow; r <= vg.lastRow; ++r) {
    int c0 = 0, c1 = -1;
    if (!visibleVertexColumns(r, &c0, &c1)) continue;
    for (int c = c0; c <= c1; ++c) visit(r, c);
  }
}

int clampTo(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// After i steps of a Bresenham walk of `longer` steps, the minor axis has moved
// floor((2 i shorter + longer) / (2 longer)) times (the error term starts at 2 shorter - longer and a
// term of zero steps both axes). Far corners give edges of up to a million steps; the marks only need
// the points in the map's rows, so each row's points are found from this count instead of walking.
using Wide = __int128;
int64_t minorSteps(int64_t i, int64_t shorter, int64_t longer) {
  return static_cast<int64_t>((Wide{2} * i * shorter + longer) / (Wide{2} * longer));
}
// The first step at which the minor axis has moved j times (0 < j <= shorter).
int64_t firstStepOfMinor(int64_t j, int64_t shorter, int64_t longer) {
  const Wide num = Wide{2 * j - 1} * longer, den = Wide{2} * shorter;
  return static_cast<int64_t>((num + den - 1) / den);
}

// Every Bresenham point of the edge (x0, y0) -> (x1, y1), both ends included, that lies in rows
// 0 .. rows - 1 widens that row's column range; the points are those of the whole walk, only found
// row by row, so a far corner keeps the edge's direction.
void markEdge(VisibleGroundArea& vg, int64_t x0, int64_t y0, int64_t x1, int64_t y1, int rows) {
  auto mark = [&vg](int64_t x, int64_t y) {
    const int col = static_cast<int>(x);
    if (col < vg.rowFirst[y]) vg.rowFirst[y] = col;
    if (col > vg.rowLast[y]) vg.rowLast[y] = col;
  };
  const int64_t dx = x1 > x0 ? x1 - x0 : x0 - x1, dy = y1 > y0 ? y1 - y0 : y0 - y1;
  const int64_t sx = x1 > x0 ? 1 : -1, sy = y1 > y0 ? 1 : -1;
  const bool xMajor = dx >= dy;
  const int64_t longer = xMajor ? dx : dy, shorter = xMajor ? dy : dx;
  const int64_t lowRow = std::max<int64_t>(std::min(y0, y1), 0);
  const int64_t highRow = std::min<int64_t>(std::max(y0, y1), rows - 1);
  for (int64_t r = lowRow; r <= highRow; ++r) {
    const int64_t rowStep = (r - y0) * sy;  // steps of y from the start, 0 .. dy
    if (longer == 0) {
      mark(x0, r);
    } else if (!xMajor) {
      // One point per row: the row's step is the walk's step.
      mark(x0 + sx * minorSteps(rowStep, shorter, longer), r);
    } else {
      // The steps whose minor count equals the row's; the two ends bound the row's columns.
      const int64_t first = rowStep == 0 ? 0 : firstStepOfMinor(rowStep, shorter, longer);
      const int64_t last = rowStep == shorter ? longer : firstStepOfMinor(rowStep + 1, shorter, longer) - 1;
      mark(x0 + sx * first, r);
      mark(x0 + sx * last, r);
    }
  }
}
}  // namespace

void computeVisibleGround() {
  VisibleGroundArea& vg = VisibleGround;
  const int sizeX = map_size_x, sizeY = map_size_y;
  int minY = vg.corners[0][1], maxY = vg.corners[0][1];
  for (int i = 1; i < 4; ++i) {
    if (vg.corners[i][1] < minY) minY = vg.corners[i][1];
    if (vg.corners[i][1] > maxY) maxY = vg.corners[i][1];
  }
  vg.firstRow = clampTo(minY, 0, sizeY - 1 < 0 ? 0 : sizeY - 1);
  // The lowest corners move one row down (a row at the int limit, which no view gives, stays put).
  const int below = maxY < INT32_MAX ? maxY + 1 : maxY;
  for (int i = 0; i < 4; ++i)
    if (vg.corners[i][1] == maxY) vg.corners[i][1] = below;
  vg.lastRow = clampTo(below, 0, sizeY - 1 < 0 ? 0 : sizeY - 1);
  for (int i = 0; i < 4; ++i) {
    vg.keptCorners[i][0] = vg.corners[i][0];
    vg.keptCorners[i][1] = vg.corners[i][1];
  }
  for (int r = 0; r < MAX_MAP_SIZE; ++r) {
    vg.rowFirst[r] = 0xFFFFFF;
    vg.rowLast[r] = 0;
  }
  // The four edges of the view quadrilateral.
  const int rows = sizeY < MAX_MAP_SIZE ? sizeY : MAX_MAP_SIZE;
  for (int e = 0; e < 4; ++e)
    markEdge(vg, vg.corners[e][0], vg.corners[e][1], vg.corners[(e + 1) & 3][0], vg.corners[(e + 1) & 3][1], rows);
  for (int r = 0; r < MAX_MAP_SIZE; ++r) {
    vg.rowFirst[r] = vg.rowFirst[r] < 1 ? 0 : vg.rowFirst[r] - 1;
    vg.rowLast[r] = vg.rowLast[r] < sizeX - 3 ? vg.rowLast[r] + 2 : sizeX - 1;
  }
  forEachVisibleVertex([](int r, int c) { classifyAndProject(r, c); });
}

void updateVisibleGround() {
  forEachVisibleVertex([](int r, int c) {
    if (!LiquidVertexMap[r][c]) return;
    GroundCell& g = GroundMap[r][c];
    if (g.liquidFlag) {
      stepPhase(g.wavePhaseX);
      stepPhase(g.wavePhaseY);
    }
    classifyAndProject(r, c);
  });
}

void prepareGround() {
  if (hide_ground) return;
  if (gCameraChanged || ground_always_calc) computeVisibleGround();
  else updateVisibleGround();
  if (gCutMap && !gEditorMode && VisibleGround.lastRow > gPlayableRows) VisibleGround.lastRow = gPlayableRows;
  groundPrepared();
}
