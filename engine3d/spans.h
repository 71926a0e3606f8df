// The triangle span converter over a 256 by 256 raster (obstacle masks and ground shadows).
#pragma once
#include <cstdint>

struct SpanRow {
  int32_t left, right;  // right end exclusive
};
struct SpanTable {
  SpanRow rows[256];
  int32_t firstRow, lastRow;
};
extern SpanTable gSpanTable;
void scanTriangle(int x0, int y0, int x1, int y1, int x2, int y2);
void fillSpans(uint8_t* raster, int pitch);
// A raster coordinate rounded to the nearest whole pixel; far-off and undefined values stay in range.
int spanCoord(float p);
