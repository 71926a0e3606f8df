// Lines, rectangles and the viewport rectangle of the 2D pass.
#include "ui/draw2d.h"
#include "render/render.h"
#include "ui/view.h"
#include "ui/viewport.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace {
// gScreenPitch counts bytes, so the row start is found on a byte pointer and then taken as 16-bit
// pixels. rowOn does the same for any buffer, widening y before the multiply.
inline uint16_t* row(int y) { return reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(gScreenPtr) + y * gScreenPitch); }
inline uint16_t* rowOn(uint16_t* buffer, int pitch, int y) {
  return reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(buffer) + static_cast<ptrdiff_t>(y) * pitch);
}
inline int viewRight() { return gViewX + gViewWidth - 1; }
inline int viewBottom() { return gViewY + gViewHeight - 1; }

// Fills x1..x2 inclusive, and does nothing when x1 > x2. If the first pixel sits at an address
// with bit 1 set, it is written alone so the pairs after it are 4-byte aligned. pair holds the
// colour in both halves (0x1234 gives 0x12341234) and memcpy stores it; an odd last pixel is
// written alone.
void spanOn(uint16_t* line, int x1, int x2, uint16_t colour) {
  int x = x1;
  // Two pixels a write where the address allows it.
  if (x <= x2 && (reinterpret_cast<uintptr_t>(line + x) & 2)) line[x++] = colour;
  const uint32_t pair = static_cast<uint32_t>(colour) * 0x10001u;
  for (; x + 1 <= x2; x += 2) std::memcpy(line + x, &pair, 4);
  if (x <= x2) line[x] = colour;
}
}  // namespace

// Clipped to the viewport only, not to the frame. Nothing is drawn when x lies outside the
// viewport or the clipped span is empty.
void drawVLine(int x, int y1, int y2, uint16_t colour) {
  if (!gScreenPtr || x < gViewX || x > viewRight()) return;
  y1 = std::max(y1, gViewY);
  y2 = std::min(y2, viewBottom());
  if (y1 >= y2) return;
  for (int y = y1; y <= y2; ++y) row(y)[x] = colour;
}

void drawHLine(int x1, int y, int x2, uint16_t colour) {
  if (!gScreenPtr || y < gViewY || y > viewBottom()) return;
  x1 = std::max(x1, gViewX);
  x2 = std::min(x2, viewRight());
  if (x1 >= x2) return;
  spanOn(row(y), x1, x2, colour);
}

namespace {
// Puts the corners in order, then draws two arms at each corner. Each arm covers length + 1 pixels
// because both ends are included: for (10,10)-(50,30) with length 5, the top-left arms run x
// 10..15 and y 10..15.
template <typename H, typename V>
void corners(int x1, int y1, int x2, int y2, int length, H h, V v) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  h(x1, y1, x1 + length);
  v(x1, y1, y1 + length);
  h(x2 - length, y1, x2);
  v(x2, y1, y1 + length);
  h(x1, y2, x1 + length);
  v(x1, y2 - length, y2);
  h(x2 - length, y2, x2);
  v(x2, y2 - length, y2);
}
}  // namespace

void drawCornersClipped(int x1, int y1, int x2, int y2, uint16_t colour, int length) {
  corners(x1, y1, x2, y2, length, [&](int a, int y, int b) { drawHLine(a, y, b, colour); },
          [&](int x, int a, int b) { drawVLine(x, a, b, colour); });
}

// The same marks, but drawn through fillRect, so they are cut to the frame rather than to the
// viewport.
void drawCorners(int x1, int y1, int x2, int y2, uint16_t colour, int length) {
  corners(x1, y1, x2, y2, length, [&](int a, int y, int b) { fillRect(a, y, b, y, colour); },
          [&](int x, int a, int b) { fillRect(x, a, x, b, colour); });
}

void drawRectClipped(int x1, int y1, int x2, int y2, uint16_t colour) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  drawHLine(x1, y1, x2, colour);
  drawHLine(x1, y2, x2, colour);
  drawVLine(x1, y1, y2, colour);
  drawVLine(x2, y1, y2, colour);
}

void fillRectClipped(int x1, int y1, int x2, int y2, uint16_t colour) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  x1 = std::max(x1, gViewX);
  y1 = std::max(y1, gViewY);
  x2 = std::min(x2, viewRight());
  y2 = std::min(y2, viewBottom());
  if (!gScreenPtr || x1 > x2 || y1 > y2) return;
  for (int y = y1; y <= y2; ++y) spanOn(row(y), x1, x2, colour);
}

// Cut to the frame: a caller's rectangle may reach past its edge (the small map's base marks do), and
// the frame's memory ends there.
void fillRect(int x1, int y1, int x2, int y2, uint16_t colour) {
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, SCREEN_WIDTH - 1);
  y2 = std::min(y2, SCREEN_HEIGHT - 1);
  if (!gScreenPtr || x1 > x2 || y1 > y2) return;
  for (int y = y1; y <= y2; ++y) spanOn(row(y), x1, x2, colour);
}

// fillRect does not swap its corners. The top and bottom edges need x1 <= x2, and the side edges
// need y1 <= y2, to appear.
void drawRect(int x1, int y1, int x2, int y2, uint16_t colour) {
  fillRect(x1, y1, x2, y1, colour);
  fillRect(x1, y2, x2, y2, colour);
  fillRect(x1, y1, x1, y2, colour);
  fillRect(x2, y1, x2, y2, colour);
}

// Bresenham's line with dy kept negative, so one error term serves both axes. Each pixel is
// checked against the frame, not the viewport. (0,0) to (4,2) sets (0,0), (1,1), (2,1), (3,2) and
// (4,2).
void drawLine(int x1, int y1, int x2, int y2, uint16_t colour) {
  if (!gScreenPtr) return;
  const int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
  const int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
  int err = dx + dy;
  for (;;) {
    if (x1 >= 0 && y1 >= 0 && x1 < SCREEN_WIDTH && y1 < SCREEN_HEIGHT) row(y1)[x1] = colour;
    if (x1 == x2 && y1 == y2) break;
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x1 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y1 += sy;
    }
  }
}

// No clipping here: the caller must keep the span and row inside the buffer.
void drawHLineOn(uint16_t* buffer, int pitch, int x1, int y, int x2, uint16_t colour) {
  if (!buffer || x1 > x2) return;
  uint16_t* line = rowOn(buffer, pitch, y);
  for (int x = x1; x <= x2; ++x) line[x] = colour;
}

void drawVLineOn(uint16_t* buffer, int pitch, int x, int y1, int y2, uint16_t colour) {
  if (!buffer) return;
  for (int y = y1; y <= y2; ++y) rowOn(buffer, pitch, y)[x] = colour;
}

// The size is capped so the viewport ends at least two pixels short of the frame's right and
// bottom edges; its last column is at most SCREEN_WIDTH - 3.
void setViewport(int x1, int y1, int x2, int y2) {
  gViewX = x1;
  gViewY = y1;
  gViewWidth = std::min(x2 - x1 + 1, SCREEN_WIDTH - 2 - x1);
  gViewHeight = std::min(y2 - y1 + 1, SCREEN_HEIGHT - 2 - y1);
}
