// The three height grids (ground, highest and lowest obstacle matter) and their triangle rasterizer.
#pragma once
#include <cstdint>

constexpr int HEIGHT_GRID_SIZE = 512;
// 512 by 512 samples, row-major: sample (column c, row r) at index r * 512 + c; one per 50 world units.
using HeightGrid = float[HEIGHT_GRID_SIZE * HEIGHT_GRID_SIZE];
extern HeightGrid gHeightTop;
extern HeightGrid gHeightBottom;
extern HeightGrid gHeightGround;

// What gHeightBottom holds where no obstacle is.
constexpr float HEIGHT_BOTTOM_NONE = -1e7f;

struct HeightGridVertex {
  int32_t x;  // column in 16.16 fixed point
  int32_t y;  // row, a whole number
  float z;    // round(z) << 16, as a float
};

// Fills gHeightGround from the ground height and resets the two obstacle grids.
void resetHeightGrids();
void addTriangleToHeightGrids(float x0, float y0, float z0, float x1, float y1, float z1, float x2, float y2,
                              float z2);
void rasterizeHeightTriangle(const HeightGridVertex* a, const HeightGridVertex* b, const HeightGridVertex* c);
void addHeightSample(int column, int row, float z);
// The vertex form of a world point.
HeightGridVertex heightGridVertex(float x, float y, float z);
