// The briefing's data: the talk scripts (tools/gen/talk/*.dlg, written by hand), the talkers' portraits
// with their speaking and unavailable variants, the briefing room, and a camera sequence per level.
#include "tools/gen/gen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {
// Channels are plain ints so callers can add shading offsets that run past 0..255; Canvas::set
// clamps each one when it stores the pixel.
struct Rgb {
  int r, g, b;
};

// Pixels are packed three bytes each, R then G then B, rows top to bottom, at index (y * w + x) *
// 3. writeTalkData hands px in this layout to makeTga24.
struct Canvas {
  int w, h;
  std::vector<uint8_t> px;
  Canvas(int width, int height, Rgb fill) : w(width), h(height), px(static_cast<size_t>(width) * height * 3) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) set(x, y, fill);
  }
  void set(int x, int y, Rgb c) {
    // Writes outside the canvas are dropped, so shapes may overhang the edges. For example, the
    // shoulders ellipse in portrait is centred at y 66 with radius 20 and is simply cut off at the
    // 67th row.
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 3];
    p[0] = static_cast<uint8_t>(std::clamp(c.r, 0, 255));
    p[1] = static_cast<uint8_t>(std::clamp(c.g, 0, 255));
    p[2] = static_cast<uint8_t>(std::clamp(c.b, 0, 255));
  }
  // Both corners are inclusive: rect(20, 40, 28, 48) fills a 9 x 9 block.
  void rect(int x0, int y0, int x1, int y1, Rgb c) {
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) set(x, y, c);
  }
  void ellipse(float cx, float cy, float rx, float ry, Rgb c) {
    // The scan covers the bounding box plus one extra row and column, and the unit-circle test
    // below decides each pixel. Both radii divide, so they must be nonzero.
    for (int y = static_cast<int>(cy - ry); y <= static_cast<int>(cy + ry) + 1; ++y)
      for (int x = static_cast<int>(cx - rx); x <= static_cast<int>(cx + rx) + 1; ++x) {
        const float dx = (x - cx) / rx, dy = (y - cy) / ry;
        if (dx * dx + dy * dy <= 1.0f) set(x, y, c);
      }
  }
};

// The two sides' palettes: the works in rust and brass, the guild in teal and silver.
struct SideLook {
  Rgb wall, wallDark, uniform, trim, sky;
};
// Entry 0 is side A and entry 1 is side B. This matches the 'A' + side folder letter in
// writeTalkData.
const SideLook kLooks[2] = {{{96, 52, 34}, {48, 26, 18}, {150, 60, 30}, {220, 170, 60}, {200, 120, 70}},
                            {{30, 70, 84}, {14, 34, 44}, {40, 90, 120}, {190, 200, 210}, {90, 150, 170}}};

constexpr int PORTRAIT_W = 48, PORTRAIT_H = 67;

// A talker's bust: 1 president, 2 advisor, 3 spy, 4 professor, 5 robo.
Canvas portrait(int talker, const SideLook& look) {
  Canvas c(PORTRAIT_W, PORTRAIT_H, look.wallDark);
  // The background gets lighter towards the bottom: each channel rises by y / 3, so the last row
  // (y 66) adds 22.
  for (int y = 0; y < PORTRAIT_H; ++y)
    for (int x = 0; x < PORTRAIT_W; ++x)
      c.set(x, y, {look.wallDark.r + y / 3, look.wallDark.g + y / 3, look.wallDark.b + y / 3});
  const Rgb skin{224, 180, 140}, dark{30, 30, 36};
  // The spy and the professor wear fixed dark and light clothes; every other talker wears the
  // side's uniform.
  const Rgb uniform = talker == 3 ? Rgb{40, 40, 48} : talker == 4 ? Rgb{210, 210, 200} : look.uniform;
  c.ellipse(24, 66, 22, 20, uniform);  // shoulders
  // The robot returns early, so it gets none of the skin, eyes and mouth drawn below.
  if (talker == 5) {
    c.rect(12, 14, 36, 42, {150, 156, 166});
    c.rect(14, 16, 34, 40, {120, 126, 136});
    c.rect(17, 24, 22, 28, {90, 240, 120});
    c.rect(26, 24, 31, 28, {90, 240, 120});
    c.rect(18, 34, 30, 36, dark);
    c.rect(23, 6, 25, 13, {150, 156, 166});
    c.ellipse(24, 6, 3, 3, {240, 80, 60});
    return c;
  }
  c.rect(20, 40, 28, 48, skin);  // neck
  c.ellipse(24, 30, 12, 15, skin);
  c.rect(18, 28, 21, 30, dark);  // eyes
  c.rect(27, 28, 30, 30, dark);
  c.rect(21, 37, 27, 38, {150, 80, 70});
  switch (talker) {
    case 1:  // grey hair and a sash
      c.ellipse(24, 18, 13, 7, {190, 190, 196});
      // The sash is made of twenty 3 x 3 squares, each one a pixel right and half a pixel down
      // from the last. Together they run diagonally from (10, 50) to (31, 61).
      for (int i = 0; i < 20; ++i) c.rect(10 + i, 50 + i / 2, 12 + i, 52 + i / 2, look.trim);
      break;
    case 2:  // a peaked cap and shoulder boards
      c.rect(11, 12, 37, 18, look.uniform);
      c.rect(9, 18, 39, 20, dark);
      c.rect(21, 13, 27, 16, look.trim);
      c.rect(4, 52, 14, 54, look.trim);
      c.rect(34, 52, 44, 54, look.trim);
      break;
    case 3:  // a hood that shades the face
      c.ellipse(24, 24, 15, 17, {40, 40, 48});
      c.ellipse(24, 32, 10, 12, skin);
      c.rect(18, 29, 21, 31, dark);
      c.rect(27, 29, 30, 31, dark);
      break;
    case 4:  // white hair and round glasses
      c.ellipse(13, 22, 4, 8, {240, 240, 240});
      c.ellipse(35, 22, 4, 8, {240, 240, 240});
      // Each lens is 64 single points on a circle of radius 4, truncated to whole pixels, which
      // gives a one-pixel outline.
      for (int a = 0; a < 64; ++a) {
        const float t = a * 6.2831853f / 64.0f;
        c.set(static_cast<int>(19.5f + 4 * std::cos(t)), static_cast<int>(29 + 4 * std::sin(t)), dark);
        c.set(static_cast<int>(28.5f + 4 * std::cos(t)), static_cast<int>(29 + 4 * std::sin(t)), dark);
      }
      break;
    default:
      break;
  }
  return c;
}

// The speaking variant: brighter with a trim-coloured frame; the unavailable one: grey and dim.
Canvas speaking(const Canvas& plain, const SideLook& look) {
  Canvas c = plain;
  // Each byte becomes v * 5 / 4 + 12, capped at 255. For example, 40 becomes 62, and 200 would
  // become 262 and is capped at 255.
  for (size_t i = 0; i < c.px.size(); ++i) c.px[i] = static_cast<uint8_t>(std::min(255, c.px[i] * 5 / 4 + 12));
  // The frame is two pixels thick on all four edges and is drawn after brightening, so it keeps
  // the exact trim colour.
  for (int x = 0; x < c.w; ++x) {
    c.set(x, 0, look.trim);
    c.set(x, 1, look.trim);
    c.set(x, c.h - 1, look.trim);
    c.set(x, c.h - 2, look.trim);
  }
  for (int y = 0; y < c.h; ++y) {
    c.set(0, y, look.trim);
    c.set(1, y, look.trim);
    c.set(c.w - 1, y, look.trim);
    c.set(c.w - 2, y, look.trim);
  }
  return c;
}

Canvas unavailable(const Canvas& plain) {
  Canvas c = plain;
  for (size_t i = 0; i < c.px.size(); i += 3) {
    // The grey uses weights 3:5:2 and is then halved to dim it. For example, (100, 200, 50) gives
    // 1400 / 10 = 140, halved to 70.
    const int grey = (c.px[i] * 3 + c.px[i + 1] * 5 + c.px[i + 2] * 2) / 10 / 2;
    c.px[i] = c.px[i + 1] = c.px[i + 2] = static_cast<uint8_t>(grey);
  }
  return c;
}

// The briefing room: a window onto the hills, a situation map, and the desk with the five portrait bays.
Canvas leaderRoom(const SideLook& look, int side) {
  Canvas c(640, 480, look.wall);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      // This makes a checkerboard of 40-pixel squares in which every other square is 6 darker.
      const int shade = ((x / 40 + y / 40) % 2) * 6;
      c.set(x, y, {look.wall.r - shade, look.wall.g - shade, look.wall.b - shade});
    }
  // The window: sky fading to the horizon and a ridge of hills.
  c.rect(476, 40, 620, 250, look.wallDark);
  for (int y = 46; y <= 244; ++y)
    for (int x = 482; x <= 614; ++x) {
      // The ridge line wavers around y 180 by up to 30. Adding side to the phase gives each side a
      // different skyline.
      const float hill = 180 + 20 * std::sin(x * 0.05f + side) + 10 * std::sin(x * 0.13f);
      if (y > hill) c.set(x, y, {look.wallDark.r + 20, look.wallDark.g + 24, look.wallDark.b + 10});
      else c.set(x, y, {look.sky.r - (244 - y) / 4, look.sky.g - (244 - y) / 4, look.sky.b - (244 - y) / 6});
    }
  // These two bars form the window's vertical and horizontal mullions.
  c.rect(546, 40, 550, 250, look.wallDark);
  c.rect(476, 140, 620, 143, look.wallDark);
  // The situation map on the left wall.
  c.rect(20, 30, 170, 150, look.wallDark);
  c.rect(24, 34, 166, 146, {60, 80, 60});
  // There are twelve markers with y = 60 + (i * 37) % 70. Markers where i is a multiple of three
  // (0, 3, 6, 9) are red; the rest use the trim colour.
  for (int i = 0; i < 12; ++i) c.ellipse(40.0f + i * 11, 60.0f + (i * 37) % 70, 3, 3, i % 3 ? look.trim : Rgb{200, 40, 40});
  // The leader behind the desk, where the talkers' speech bubbles point.
  c.ellipse(548, 392, 66, 58, look.uniform);
  c.rect(536, 322, 560, 344, {214, 170, 130});
  c.ellipse(548, 304, 25, 31, {224, 180, 140});
  c.ellipse(548, 280, 27, 12, side ? Rgb{40, 36, 34} : Rgb{190, 190, 196});
  c.rect(536, 298, 541, 302, {30, 30, 36});
  c.rect(555, 298, 560, 302, {30, 30, 36});
  c.rect(541, 318, 555, 320, {150, 80, 70});
  for (int i = 0; i < 30; ++i) c.rect(510 + i * 2, 360 + i, 514 + i * 2, 364 + i, look.trim);
  // The desk along the bottom and the five bays.
  c.rect(0, 390, 639, 479, look.wallDark);
  c.rect(0, 388, 639, 391, look.trim);
  // Each bay frame spans x - 3 to x + 50 and y 400 to 473, a trim block a few pixels larger than a
  // 48 x 67 portrait.
  const int bays[5] = {93, 154, 214, 274, 337};
  for (int x : bays) c.rect(x - 3, 400, x + PORTRAIT_W + 2, 404 + PORTRAIT_H + 2, look.trim);
  return c;
}

// Four slow views over each level for its briefing.
std::string levelSequence(int side, int level) {
  std::ostringstream out;
  // The leading count must match the four lines the loop writes.
  out << "4\n";
  char line[128];
  for (int i = 0; i < 4; ++i) {
    // For side 0, level 1, the rotations are 37, 101, 165 and 229; the value always wraps into
    // 0..255.
    const int rotation = (level * 37 + side * 90 + i * 64) % 256;
    // The tilt cycles through -30, -35, -40 and -45.
    const int tilt = -30 - (level + i) % 4 * 5;
    const float x = 1000.0f + 150.0f * ((level + i) % 5), y = 1000.0f + 150.0f * ((level * 3 + i) % 5);
    // The height cycles through -1400, -1500 and -1600 with i % 3; the last field is always 150.
    std::snprintf(line, sizeof line, "%d %d %f %f %f %d\n", rotation, tilt, x, y, -1400.0f - 100.0f * (i % 3), 150);
    out << line;
  }
  return out.str();
}

void writeTalkData(GenContext& ctx) {
  // The scripts are read from the source tree rather than generated.
  const std::filesystem::path dir = std::filesystem::path(ctx.srcDir()) / "tools/gen/talk";
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.path().extension() == ".dlg") files.push_back(e.path());
  // Sorting fixes the order of the writes, because directory iteration order is unspecified.
  std::sort(files.begin(), files.end());
  // Exactly eleven .dlg files are required; otherwise the step fails before writing any talk data.
  if (files.size() != 11) {
    ctx.fail("tools/gen/talk should hold the ten talkers' scripts and common.dlg");
    return;
  }
  for (const auto& f : files) {
    std::ifstream in(f, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // Each script is copied byte for byte under its bare file name.
    ctx.writeData(f.filename().string(), text.str());
  }
  // Entries 1 to 5 follow portrait's talker numbers. Entry 0 matches the room's file name, which
  // is written separately.
  static const char* const names[6] = {"leader", "pres", "advsr", "spy", "proffs", "robo"};
  for (int side = 0; side < 2; ++side) {
    const SideLook& look = kLooks[side];
    const std::string folder = std::string("briefing\\") + static_cast<char>('A' + side) + "\\";
    const Canvas room = leaderRoom(look, side);
    ctx.writeData(folder + "leader.tga", makeTga24(room.w, room.h, room.px));
    for (int t = 1; t <= 5; ++t) {
      const Canvas plain = portrait(t, look);
      // Both variants are derived from the same plain portrait, so all three images share one
      // layout.
      const Canvas lit = speaking(plain, look), grey = unavailable(plain);
      ctx.writeData(folder + names[t] + ".tga", makeTga24(plain.w, plain.h, plain.px));
      ctx.writeData(folder + "s_" + names[t] + ".tga", makeTga24(lit.w, lit.h, lit.px));
      ctx.writeData(folder + "g_" + names[t] + ".tga", makeTga24(grey.w, grey.h, grey.px));
    }
    // Each side gets sixteen sequences, named lev-A-1.seq through lev-B-16.seq.
    for (int level = 1; level <= 16; ++level)
      ctx.writeData(std::string("lev-") + static_cast<char>('A' + side) + "-" + std::to_string(level) + ".seq",
                    levelSequence(side, level));
  }
}
}  // namespace

GEN_STEP(talk, 49, writeTalkData);
