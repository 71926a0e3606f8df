// Light spots: the per-frame map of additive ground light and the precomputed spot patterns.
#include "logic/spots.h"

#include <cmath>
#include <cstring>

#include "core/log.h"
#include "core/startup.h"
#include "core/tables.h"
#include "battlefield/grid.h"
#include "logic/base_services.h"
#include "logic/ground_effects.h"
#include "render/ground_view.h"

alignas(32) LightSpot LightSpotTable[128][128];
uint8_t gSpotPatterns[SPOT_PATTERN_COUNT][SPOT_SIZE][SPOT_SIZE];
float gSpotLightDirections[SPOT_SIZE][SPOT_SIZE][3];
uint8_t gSpotDirectionMap[128][128];
uint8_t gKeepSpotDirections = 0;

namespace {
constexpr int MAP_ROWS = 128, MAP_COLUMNS = 128;

int floorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

uint8_t saturate(int v) { return static_cast<uint8_t>(v > 255 ? 255 : v); }
}  // namespace

void InitSpots() {
  debugLog("Computing spots...\n");
  std::memset(LightSpotTable, 0, sizeof LightSpotTable);
  for (int qy = 0; qy < 4; ++qy)
    for (int qx = 0; qx < 4; ++qx)
      for (int r = 0; r < SPOT_SIZE; ++r)
        for (int c = 0; c < SPOT_SIZE; ++c) {
          const double dx = 200.0 * c - (800.0 + 50.0 * qx), dy = 200.0 * r - (800.0 + 50.0 * qy);
          double t = 1.0 - std::sqrt(dx * dx + dy * dy) / 640.0;
          t = t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
          gSpotPatterns[4 * qy + qx][r][c] = static_cast<uint8_t>(std::lrint(255.0 * t));
        }
  for (int j = 0; j < SPOT_SIZE; ++j)
    for (int i = 0; i < SPOT_SIZE; ++i) {
      const float dx = -800.0f + 200.0f * static_cast<float>(i), dy = -800.0f + 200.0f * static_cast<float>(j);
      const float flat = dx * dx + dy * dy;
      const float s = (1.0f - 0.00125f * std::sqrt(flat)) * fastInvSqrt(flat + 40000.0f);
      gSpotLightDirections[j][i][0] = s * dx;
      gSpotLightDirections[j][i][1] = s * dy;
      gSpotLightDirections[j][i][2] = -200.0f * s;
    }
}

void keepSpotDirections(bool on) {
  gKeepSpotDirections = on ? 1 : 0;
  if (on) std::memset(gSpotDirectionMap, SPOT_DIRECTION_NEUTRAL, sizeof gSpotDirectionMap);
}

namespace {
// Straight down again over the visible spans only (the ground reads no other cell): each row from its
// first visible column rounded down to even up to its last + 2 rounded down to even, exclusive. A cell
// out of view keeps its index until a frame shows it again.
void clearVisibleSpotDirections(int rows) {
  for (int i = 0; i < rows; ++i) {
    const int row = VisibleGround.firstRow + i;
    if (row < 0 || row >= MAP_ROWS) continue;
    int from = VisibleGround.rowFirst[row] & ~1, to = (VisibleGround.rowLast[row] + 2) & ~1;
    if (from < 0) from = 0;
    if (to > MAP_COLUMNS) to = MAP_COLUMNS;
    if (to > from) std::memset(&gSpotDirectionMap[row][from], SPOT_DIRECTION_NEUTRAL, static_cast<size_t>(to - from));
  }
}
}  // namespace

// The light-spot map is cleared whole, not only the visible spans: the robots read it at any robot's
// cell, and a cell outside the spans would still hold light of an earlier frame.
void clearSpotMap() {
  const int rows = VisibleGround.lastRow - VisibleGround.firstRow + 2;
  if (rows > MAP_ROWS) {
    quitOnError("MAX_MAP_SIZE - za malo");
    return;
  }
  std::memset(LightSpotTable, 0, sizeof LightSpotTable);
  // A storm flash lights the frame it was gathered for; the next frame's flashes add their own.
  gGroundFlash = 0;
  if (gKeepSpotDirections) clearVisibleSpotDirections(rows);
}

void tintSpotMap(uint32_t colour) {
  const int r = static_cast<int>(colour >> 16 & 255), g = static_cast<int>(colour >> 8 & 255),
            b = static_cast<int>(colour & 255);
  // Every corner the visible cells read, the last row and the last columns included, as the ground's
  // vertex pass visits them: stopping one short of the visible bounds left the corners along two edges
  // of the view without the flash.
  for (int row = VisibleGround.firstRow; row <= VisibleGround.lastRow; ++row) {
    int from = 0, to = -1;
    if (!visibleVertexColumns(row, &from, &to)) continue;
    for (int col = from; col <= to; ++col) {
      LightSpot& s = LightSpotTable[row][col];
      s.r = saturate(s.r + r);
      s.g = saturate(s.g + g);
      s.b = saturate(s.b + b);
    }
  }
}

void drawLightSpot(float fx, float fy, uint32_t rgb) {
  const int colour[3] = {static_cast<int>((rgb >> 16) & 255u), static_cast<int>((rgb >> 8) & 255u),
                         static_cast<int>(rgb & 255u)};
  const int x = static_cast<int>(std::lrint(fx)), y = static_cast<int>(std::lrint(fy));
  const int row0 = floorDiv(y, 200) - 4, col0 = floorDiv(x, 200) - 4;
  const int qy = ((y % 200) + 200) % 200 / 50, qx = ((x % 200) + 200) % 200 / 50;
  const uint8_t (*pattern)[SPOT_SIZE] = gSpotPatterns[4 * qy + qx];
  const int firstRow = VisibleGround.firstRow, lastRow = VisibleGround.lastRow;
  for (int r = 0; r < SPOT_SIZE; ++r) {
    const int row = row0 + r;
    if (row < firstRow || row > lastRow || row < 0 || row >= MAP_ROWS) continue;
    if (gKeepSpotDirections) {
      // Every visible cell of the footprint points toward this spot, lit or not: the last spot wins.
      const int from = VisibleGround.rowFirst[row], to = VisibleGround.rowLast[row];
      for (int c = 0; c < SPOT_SIZE; ++c) {
        const int col = col0 + c;
        if (col >= 0 && col < MAP_COLUMNS && col >= from && col <= to)
          gSpotDirectionMap[row][col] = static_cast<uint8_t>(SPOT_SIZE * r + c);
      }
    }
    for (int c = 0; c < SPOT_SIZE; ++c) {
      const int col = col0 + c;
      if (col < 0 || col >= MAP_COLUMNS) continue;
      const int p = pattern[r][c];
      if (p == 0) continue;
      LightSpot& s = LightSpotTable[row][col];
      s.r = saturate(s.r + colour[0] * p / 256);
      s.g = saturate(s.g + colour[1] * p / 256);
      s.b = saturate(s.b + colour[2] * p / 256);
    }
  }
}
