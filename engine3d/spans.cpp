// The triangle span converter: rows of a triangle as left and right ends, and their fill.
#include "engine3d/spans.h"

#include <cmath>
#include <cstring>

SpanTable gSpanTable;

int spanCoord(float p) {
  if (!(p == p)) return 0;
  if (p > 1048576.0f) p = 1048576.0f;
  if (p < -1048576.0f) p = -1048576.0f;
  return static_cast<int>(lrintf(p));
}

void scanTriangle(int x0, int y0, int x1, int y1, int x2, int y2) {
  for (SpanRow& r : gSpanTable.rows) r.left = 256, r.right = 0;
  auto reject = []() {
    gSpanTable.firstRow = 255;
    gSpanTable.lastRow = 0;
  };
  if ((x0 < 0 && x1 < 0 && x2 < 0) || (y0 < 0 && y1 < 0 && y2 < 0) || (x0 > 255 && x1 > 255 && x2 > 255) ||
      (y0 > 255 && y1 > 255 && y2 > 255)) {
    reject();
    return;
  }
  struct P {
    int64_t x, y;
  };
  P p[3] = {{x0, y0}, {x1, y1}, {x2, y2}};
  auto exchange = [&p](int a, int b) {
    if (p[a].y > p[b].y) {
      P t = p[a];
      p[a] = p[b];
      p[b] = t;
    }
  };
  exchange(0, 1);
  exchange(0, 2);
  exchange(1, 2);
  const P top = p[0], mid = p[1], bot = p[2];
  if (bot.y <= 0 || top.y > 255) {
    reject();
    return;
  }
  gSpanTable.firstRow = static_cast<int32_t>(top.y);
  gSpanTable.lastRow = static_cast<int32_t>(bot.y);
  if (top.y == bot.y) {
    gSpanTable.rows[top.y].left = static_cast<int32_t>(top.x < mid.x ? top.x : mid.x);
    gSpanTable.rows[top.y].right = static_cast<int32_t>(top.x < mid.x ? mid.x : top.x);
    return;
  }
  auto store = [](int64_t row, int64_t left, int64_t right) {
    if (row < 0 || row > 255) return;
    // Far-off ends (not clamped by the rule) are kept within 32 bits; no fill reaches them anyway.
    const int64_t l = left < 0 ? 0 : left >> 8;
    const int64_t r = right > 65280 ? 255 : right >> 8;
    gSpanTable.rows[row].left = static_cast<int32_t>(l > (1 << 24) ? (1 << 24) : l);
    gSpanTable.rows[row].right = static_cast<int32_t>(r < -(1 << 24) ? -(1 << 24) : r);
  };
  auto stepOf = [](int64_t dx, int64_t dy) { return (dx * 256) / dy; };
  // Rows above row 0 are stepped over in one go (the same sums as one step at a time).
  auto walk = [&](int64_t from, int64_t to, int64_t& l, int64_t ls, int64_t& r, int64_t rs) {
    int64_t row = from;
    if (row < 0) {
      const int64_t skip = (to < 0 ? to : 0) - row;
      l += ls * skip;
      r += rs * skip;
      row += skip;
    }
    for (; row < to && row <= 255; ++row) {
      store(row, l, r);
      l += ls;
      r += rs;
    }
    return row;
  };
  int64_t toMid = 0, toBot = 0, sMid = 0, sBot = stepOf(bot.x - top.x, bot.y - top.y);
  bool midIsLeft;
  if (top.y < mid.y) {
    toMid = toBot = top.x * 256;
    sMid = stepOf(mid.x - top.x, mid.y - top.y);
    midIsLeft = sMid <= sBot;
    int64_t row = midIsLeft ? walk(top.y, mid.y, toMid, sMid, toBot, sBot) : walk(top.y, mid.y, toBot, sBot, toMid, sMid);
    if (row < mid.y) return;  // the walk ended after row 255
  } else {
    // Flat top: the edge from the middle point takes the place of the one that ran towards it.
    midIsLeft = !(top.x < mid.x);
    toMid = mid.x * 256;
    toBot = top.x * 256;
  }
  if (mid.y == bot.y) return;
  sMid = stepOf(bot.x - mid.x, bot.y - mid.y);
  if (midIsLeft) walk(mid.y, bot.y + 1, toMid, sMid, toBot, sBot);
  else walk(mid.y, bot.y + 1, toBot, sBot, toMid, sMid);
}

void fillSpans(uint8_t* raster, int pitch) {
  const int first = gSpanTable.firstRow < 0 ? 0 : gSpanTable.firstRow;
  const int last = gSpanTable.lastRow > 255 ? 255 : gSpanTable.lastRow;
  for (int r = first; r <= last; ++r) {
    // A one-row triangle stores its row unclamped: keep the fill inside the raster row.
    int left = gSpanTable.rows[r].left, right = gSpanTable.rows[r].right;
    if (left < 0) left = 0;
    if (right > 256) right = 256;
    if (right > left) std::memset(raster + static_cast<size_t>(r) * static_cast<size_t>(pitch) + left, 255,
                                  static_cast<size_t>(right - left));
  }
}
