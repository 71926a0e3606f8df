// The visible part of the ground grid of each drawn frame and the ground, lake-bed and liquid passes.
#pragma once
#include <cstdint>

// Written by calcVisibleArea (the corners) and by the ground preparation (everything else); read by
// the ground passes, the obstacle visibility test and the cell markers.
struct VisibleGroundArea {
  int32_t corners[4][2];  // (column, row) of the view's four ground corners, in order around the view
  int32_t firstRow, lastRow;  // visible vertex rows, inclusive; cells are drawn up to lastRow - 1
  int32_t rowFirst[128], rowLast[128];  // per row the first and last visible column (cells up to rowLast - 1)
  int32_t keptCorners[4][2];  // the corners as the last full pass adjusted them
};
extern VisibleGroundArea VisibleGround;

// Per frame, after the camera and calcVisibleArea: which rows and columns show, clip codes, projections.
void prepareGround();
void computeVisibleGround();
void updateVisibleGround();
// The build's own step at the end of the ground preparation (the hardware texture selection starts afresh).
void groundPrepared();
// The columns c0..c1 (both included) of vertex row `row` that the visible cells read: those of both
// cell rows that share it, held to the grid. False for a row outside the visible rows or the grid.
bool visibleVertexColumns(int row, int* c0, int* c1);
// The lake beds (triangles under liquid), then the dry floor.
void drawBottom();
void drawBottomCells();
void drawGround();
// The liquid surfaces, then the cells that are freezing.
void drawWater();
void drawWaterCells();
