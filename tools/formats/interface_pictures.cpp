// Procedural cursors, arrows and the door picture.
#include "tools/formats/interface_pictures.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace kv_formats {

namespace {
enum : uint8_t { T = 0, OUTLINE = 1, FILL = 2, SHADE = 3, MARK = 4 };

IndexedPicture blank(int w, int h, const int fill[3], const int shade[3], const int mark[3]) {
  IndexedPicture p;
  p.width = w;
  p.height = h;
  p.indices.assign(static_cast<size_t>(w) * h, T);
  p.palette.assign(768, 0);
  const int outline[3] = {24, 20, 16};
  const int* colours[4] = {outline, fill, shade, mark};
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < 3; ++k) p.palette[static_cast<size_t>(i + 1) * 3 + k] = static_cast<uint8_t>(colours[i][k]);
  return p;
}

void set(IndexedPicture& p, int x, int y, uint8_t v) {
  if (x >= 0 && y >= 0 && x < p.width && y < p.height) p.indices[static_cast<size_t>(y) * p.width + x] = v;
}
uint8_t get(const IndexedPicture& p, int x, int y) {
  if (x < 0 || y < 0 || x >= p.width || y >= p.height) return T;
  return p.indices[static_cast<size_t>(y) * p.width + x];
}

// Every transparent pixel next to a drawn one becomes outline.
void outline(IndexedPicture& p) {
  IndexedPicture q = p;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      if (get(p, x, y) != T) continue;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
          if (get(p, x + dx, y + dy) != T && get(p, x + dx, y + dy) != OUTLINE) set(q, x, y, OUTLINE);
    }
  p = q;
}

// An arrow whose tip is at (2, 2): a wedge with a short tail.
void arrow(IndexedPicture& p) {
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x <= y * 11 / 19; ++x) set(p, 2 + x, 2 + y, x > y * 11 / 19 - 3 ? SHADE : FILL);
  for (int k = 0; k < 10; ++k)
    for (int w = 0; w < 4; ++w) set(p, 7 + k / 2 + w, 18 + k, FILL);
}
}  // namespace

IndexedPicture cursorPicture(int shape) {
  static const int fills[5][3] = {{250, 210, 90}, {235, 235, 240}, {120, 240, 120}, {255, 90, 70}, {255, 220, 60}};
  static const int shades[5][3] = {{170, 120, 40}, {150, 150, 165}, {50, 150, 60}, {170, 40, 30}, {170, 130, 20}};
  const int s = shape >= 1 && shape <= 4 ? shape : 0;
  const int mark[3] = {255, 255, 255};
  IndexedPicture p = blank(32, 32, fills[s], shades[s], mark);
  arrow(p);
  if (s == 2) {
    // Robots selected: a small bracket beside the arrow.
    for (int k = 0; k < 7; ++k) {
      set(p, 18 + k, 20, MARK);
      set(p, 18, 20 + k, MARK);
      set(p, 24, 20 + k, MARK);
      set(p, 18 + k, 26, MARK);
    }
  } else if (s == 3 || s == 4) {
    // A foreign robot under the mouse: a ring with cross hairs (filled when the shot would be ordered).
    for (int a = 0; a < 64; ++a) {
      const double t = a * 6.2831853 / 64.0;
      set(p, 22 + static_cast<int>(std::lround(6 * std::cos(t))), 22 + static_cast<int>(std::lround(6 * std::sin(t))), MARK);
    }
    for (int k = -8; k <= 8; ++k) {
      if (std::abs(k) < 3 && s == 4) continue;
      set(p, 22 + k, 22, MARK);
      set(p, 22, 22 + k, MARK);
    }
  }
  outline(p);
  return p;
}

IndexedPicture arrowPicture(bool left) {
  const int fill[3] = {240, 200, 90}, shade[3] = {170, 120, 40}, mark[3] = {255, 255, 255};
  IndexedPicture p = blank(24, 24, fill, shade, mark);
  for (int y = 3; y <= 20; ++y) {
    const int reach = 18 - std::abs(y - 12) * 16 / 9;
    for (int x = 0; x < reach; ++x) set(p, left ? 20 - x : 3 + x, y, y > 12 ? SHADE : FILL);
  }
  outline(p);
  return p;
}

std::vector<uint8_t> statusBarRgb(int* width, int* height) {
  const int W = 224, H = 8;
  *width = W;
  *height = H;
  std::vector<uint8_t> rgb(static_cast<size_t>(W) * H * 3);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      // Red at the left (empty) through yellow to green at the right (full), lit from above.
      const int t = x * 255 / (W - 1);
      const int light = 70 + 30 * (H - 1 - y) / (H - 1);
      uint8_t* p = &rgb[(static_cast<size_t>(y) * W + x) * 3];
      p[0] = static_cast<uint8_t>(std::min(255, 2 * (255 - t)) * light / 100);
      p[1] = static_cast<uint8_t>(std::min(255, 2 * t) * light / 100);
      p[2] = static_cast<uint8_t>(30 * light / 100);
    }
  return rgb;
}

namespace {
struct Window {
  int x1, y1, x2, y2;
};
// The shop's model windows (heads, legs, boosters, robot preview) and its two text windows.
const Window kShopWindows[] = {
    {33, 23, 111, 105},   {46, 118, 120, 189},  {57, 210, 131, 280},  {67, 296, 141, 372},  {114, 32, 192, 95},
    {123, 118, 203, 188}, {132, 210, 211, 282}, {146, 293, 222, 365}, {462, 24, 543, 100},  {450, 116, 532, 186},
    {441, 212, 521, 282}, {433, 293, 511, 365}, {546, 30, 617, 98},   {532, 117, 605, 185}, {524, 213, 599, 280},
    {514, 300, 581, 362}, {7, 431, 76, 478},    {88, 417, 154, 458},  {169, 406, 238, 448}, {252, 399, 320, 443},
    {334, 397, 402, 442}, {418, 400, 486, 449}, {491, 415, 557, 458}, {572, 433, 627, 475}, {251, 31, 395, 207},
    {234, 266, 416, 338}, {222, 341, 425, 389}};
}  // namespace

std::vector<uint8_t> shopPictureRgb() {
  const int W = 640, H = 480;
  std::vector<uint8_t> rgb(static_cast<size_t>(W) * H * 3);
  auto put = [&](int x, int y, int r, int g, int b) {
    if (x < 0 || y < 0 || x >= W || y >= H) return;
    uint8_t* p = &rgb[(static_cast<size_t>(y) * W + x) * 3];
    p[0] = static_cast<uint8_t>(r), p[1] = static_cast<uint8_t>(g), p[2] = static_cast<uint8_t>(b);
  };
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      // A dark workshop wall: blue-grey plates with a soft vertical light and a diagonal hatch.
      const double light = 0.75 + 0.25 * std::cos((x - 320) * 0.0045) - 0.15 * y / H;
      const int hatch = ((x + y) % 16 == 0) ? 10 : 0;
      const int plate = (x % 160 == 0 || y % 120 == 0) ? -14 : 0;
      const int v = static_cast<int>(46 * light) + hatch + plate;
      put(x, y, v, v + 6, v + 16);
    }
  for (const Window& w : kShopWindows) {
    // A bevelled brass rim around each window, then the key colour inside.
    for (int ring = 0; ring < 3; ++ring) {
      const int x1 = w.x1 + ring, y1 = w.y1 + ring, x2 = w.x2 - ring, y2 = w.y2 - ring;
      const int bright = ring == 1 ? 200 : 120;
      for (int x = x1; x <= x2; ++x) {
        put(x, y1, bright, bright * 3 / 4, bright / 3);
        put(x, y2, bright / 2, bright * 3 / 8, bright / 6);
      }
      for (int y = y1; y <= y2; ++y) {
        put(x1, y, bright, bright * 3 / 4, bright / 3);
        put(x2, y, bright / 2, bright * 3 / 8, bright / 6);
      }
    }
    for (int y = w.y1 + 3; y <= w.y2 - 3; ++y)
      for (int x = w.x1 + 3; x <= w.x2 - 3; ++x) put(x, y, 0, 255, 0);
  }
  return rgb;
}

std::vector<uint8_t> doorPictureRgb() {
  const int W = 640, H = 480;
  std::vector<uint8_t> rgb(static_cast<size_t>(W) * H * 3);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      // Brushed steel: a vertical sheen per leaf, fine horizontal streaks, panel grooves and rivets.
      const int leafX = x < 320 ? x : 639 - x;
      double v = 88 + 40 * std::sin(leafX * 0.012) + ((x * 7 + y * 13) % 11) - 5 + ((y * 37) % 5);
      const bool groove = (y % 120 == 0) || (leafX % 106 == 0);
      if (groove) v -= 40;
      const int rx = leafX % 106, ry = y % 120;
      if ((rx - 12) * (rx - 12) + (ry - 12) * (ry - 12) < 10) v += 60;
      // The seam where the leaves meet, and hazard stripes along the bottom.
      if (x >= 316 && x <= 323) v = 30;
      double r = v, g = v + 4, b = v + 12;
      if (y >= 440 && ((x + y) / 20) % 2 == 0) r = 200, g = 160, b = 30;
      // The title plate: a flat dark panel with a bevelled edge.
      if (x >= 200 && x <= 435 && y >= 52 && y <= 168) {
        const bool edge = x < 204 || x > 431 || y < 56 || y > 164;
        r = edge ? 150 : 38, g = edge ? 155 : 42, b = edge ? 165 : 52;
      }
      uint8_t* p = &rgb[(static_cast<size_t>(y) * W + x) * 3];
      p[0] = static_cast<uint8_t>(std::clamp(static_cast<int>(r), 0, 255));
      p[1] = static_cast<uint8_t>(std::clamp(static_cast<int>(g), 0, 255));
      p[2] = static_cast<uint8_t>(std::clamp(static_cast<int>(b), 0, 255));
    }
  return rgb;
}

}  // namespace kv_formats
