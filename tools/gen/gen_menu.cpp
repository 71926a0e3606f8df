// The menus' data: the 15 frame, slider, check-box, monitor and arrow tiles, the backdrop picture, the
// camera tour over the menu map, and the menu texts of both sides (briefings, advice, report, the end
// of the campaign, the secret inventions and the exit texts).
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/formats/pcx_writer.h"
#include "tools/gen/gen.h"

using namespace kv_formats;

namespace {
// Palette: 0 transparent blue, 1..63 a steel ramp, 64..127 a teal ramp, 128 black, 129 white, 130 amber.
std::vector<uint8_t> tilePalette() {
  // 768 bytes are 256 RGB triples; indices never set stay black, including 128.
  std::vector<uint8_t> p(768, 0);
  p[0] = 0, p[1] = 0, p[2] = 255;
  for (int i = 1; i < 64; ++i) {
    // Steel runs from (43,51,63) at index 1 to (229,237,249) at index 63.
    p[i * 3] = static_cast<uint8_t>(40 + i * 3);
    p[i * 3 + 1] = static_cast<uint8_t>(48 + i * 3);
    p[i * 3 + 2] = static_cast<uint8_t>(60 + i * 3);
  }
  for (int i = 0; i < 64; ++i) {
    // Teal runs from (10,60,70) at index 64 to (73,249,196) at index 127.
    p[(64 + i) * 3] = static_cast<uint8_t>(10 + i);
    p[(64 + i) * 3 + 1] = static_cast<uint8_t>(60 + i * 3);
    p[(64 + i) * 3 + 2] = static_cast<uint8_t>(70 + i * 2);
  }
  p[129 * 3] = p[129 * 3 + 1] = p[129 * 3 + 2] = 255;
  p[130 * 3] = 250, p[130 * 3 + 1] = 170, p[130 * 3 + 2] = 40;
  return p;
}

struct Tile {
  int w, h;
  std::vector<uint8_t> px;
  // Every pixel starts at index 0, the transparent blue.
  Tile(int width, int height) : w(width), h(height), px(static_cast<size_t>(width * height), 0) {}
  void set(int x, int y, int c) {
    // Coordinates outside the tile are dropped silently, so drawing loops may overshoot the edges.
    if (x >= 0 && y >= 0 && x < w && y < h) px[static_cast<size_t>(y * w + x)] = static_cast<uint8_t>(c);
  }
};

// The frame's border is 14 pixels thick: a bevelled steel band, lighter towards its inner edge.
int bandShade(int depth) { return depth < 2 ? 20 : (depth > 11 ? 60 : 28 + depth * 2); }

// A corner: the L of two bands meeting, with a rivet; dx, dy say which way the frame's inside lies.
Tile cornerTile(bool right, bool bottom) {
  Tile t(32, 32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      // Mirroring x for the right-hand corners and y for the bottom ones lets one formula draw all
      // four.
      const int ox = right ? 31 - x : x, oy = bottom ? 31 - y : y;  // distance from the outer corner
      // A pixel within 14 of either outer edge is band; the 99 keeps the other axis out of the
      // min. For example, ox=3 and oy=20 give bandShade(3)=34. The inner square stays transparent.
      if (ox < 14 || oy < 14) t.set(x, y, bandShade(std::min(ox < 14 ? ox : 99, oy < 14 ? oy : 99)));
      const int rx = ox - 7, ry = oy - 7;
      // The rivet is a disk of radius 3 centred 7 pixels in from each outer edge: lit (63) on its
      // upper-left half, dark (12) on the rest.
      if (rx * rx + ry * ry <= 9) t.set(x, y, rx + ry < 0 ? 63 : 12);
    }
  return t;
}

Tile edgeTile(bool horizontal, bool far) {
  Tile t(horizontal ? 32 : 14, horizontal ? 14 : 32);
  for (int y = 0; y < t.h; ++y)
    for (int x = 0; x < t.w; ++x) {
      int depth = horizontal ? y : x;
      // far mirrors the depth, so the shading runs the other way across the 14 pixels.
      if (far) depth = 13 - depth;
      const int along = horizontal ? x : y;
      // Every 16th pixel along the band is 8 darker, drawing seams; since bandShade is at least
      // 20, the result stays at 12 or above.
      t.set(x, y, bandShade(depth) - (along % 16 == 0 ? 8 : 0));
    }
  return t;
}

Tile sliderTrack() {
  Tile t(160, 12);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 160; ++x) {
      const bool edge = y == 0 || y == 11 || x == 0 || x == 159;
      // The middle stripe sweeps the teal ramp, e.g. x=80 gives 64+80*63/159=95.
      t.set(x, y, edge ? 50 : (y >= 4 && y <= 7 ? 64 + x * 63 / 159 : 10));
    }
  return t;
}

Tile sliderKnob() {
  Tile t(16, 18);
  for (int y = 0; y < 18; ++y)
    for (int x = 0; x < 16; ++x) t.set(x, y, x == 0 || y == 0 ? 63 : (x == 15 || y == 17 ? 15 : 45 - y));
  // Grip lines at y = 5, 8 and 11.
  for (int y = 5; y < 13; y += 3)
    for (int x = 4; x < 12; ++x) t.set(x, y, 20);
  return t;
}

Tile checkBox(bool on) {
  Tile t(20, 20);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) {
      const bool edge = x < 2 || y < 2 || x > 17 || y > 17;
      t.set(x, y, edge ? 55 : 8);
    }
  if (on)
    for (int i = 0; i < 9; ++i) {
      // A tick: down to the right, then a long stroke up.
      for (int k = 0; k < 2; ++k) {
        // The short stroke steps from (5,9) to (8,12), the long one from (8,12) up to (16,4); k
        // makes each stroke two pixels thick.
        if (i < 4) t.set(5 + i, 9 + i + k, 130);
        t.set(8 + i, 12 - i + k, 130);
      }
    }
  return t;
}

Tile monitorTile() {
  Tile t(128, 72);
  for (int y = 0; y < 72; ++y)
    for (int x = 0; x < 128; ++x) {
      // Distances to the nearest vertical and horizontal edge.
      const int ex = std::min(x, 127 - x), ey = std::min(y, 71 - y);
      int c;
      if (ex < 6 || ey < 6) c = ex < 2 || ey < 2 ? 20 : 40;
      else c = 64 + 8 + ((y / 2) % 2) * 3 + (ey < 10 || ex < 10 ? 6 : 0);  // scan lines, a lit rim
      t.set(x, y, c);
    }
  return t;
}

Tile arrowTile(bool up) {
  Tile t(24, 24);
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 24; ++x) {
      const int ay = up ? y : 23 - y;
      // half grows from 0 at ay=4 to 8 at ay=18, so the foot spans x 4..20.
      const int half = (ay - 4) * 8 / 14;  // a triangle from a point at the top to 16 wide at the foot
      // The foot row and the slanted sides get outline colour 15; the inside gets teal 100.
      if (ay >= 4 && ay <= 18 && std::abs(x - 12) <= half) t.set(x, y, ay == 18 || std::abs(x - 12) == half ? 15 : 100);
    }
  return t;
}

// The backdrop: a dusk sky over a dark plain, a faint grid on the ground and a pale horizon band.
std::vector<uint8_t> backdropRgb() {
  std::vector<uint8_t> rgb(640 * 480 * 3);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      double r, g, b;
      if (y < 300) {
        // Red grows with t², blue and green linearly: (12,18,48) at the top, about (82,58,98) just
        // above the horizon.
        const double t = y / 300.0;
        r = 12 + 70 * t * t;
        g = 18 + 40 * t;
        b = 48 + 50 * t;
        // The modulus test passes only scattered pixels, giving sparse white dots that are the
        // same on every run.
        if ((x * 7919 + y * 104729) % 997 == 0) r = g = b = 200;  // a few stars
      } else {
        const double d = (y - 299) / 181.0;  // 0 at the horizon
        r = 30 - 18 * d;
        g = 36 - 20 * d;
        b = 40 - 22 * d;
        // depth is 15 at y=300 and about 0.33 at y=479; it is larger near the horizon, so grid
        // lines crowd together there.
        const double depth = 60.0 / (y - 296);
        const double gx = (x - 320) * depth / 30.0;
        // The first test draws lines running away from the viewer, widening towards the bottom;
        // the second draws cross lines where depth*40 falls just past a multiple of 4.
        if (std::fabs(gx - std::round(gx)) < 0.04 + 0.02 * d || std::fmod(depth * 40.0, 4.0) < 0.15) {
          r += 10;
          g += 40 * (1 - d) + 10;
          b += 45 * (1 - d) + 12;
        }
      }
      // Glow peaks at y=300, adding (90,60,30), and falls to about 0.37 of that 18 rows away.
      const double glow = std::exp(-std::fabs(y - 300) / 18.0);
      r += 90 * glow, g += 60 * glow, b += 30 * glow;
      uint8_t* p = &rgb[(static_cast<size_t>(y) * 640 + x) * 3];
      p[0] = static_cast<uint8_t>(std::min(255.0, r));
      p[1] = static_cast<uint8_t>(std::min(255.0, g));
      p[2] = static_cast<uint8_t>(std::min(255.0, b));
    }
  return rgb;
}

// The camera tour: four views around the menu map's house and rock (cells of 200 units, 12 by 12).
const char* const MENU_SEQ =
    "4\n"
    "32 -40 1200.0 1200.0 -1500.0 150\n"
    "96 -30 1400.0 1000.0 -1300.0 150\n"
    "160 -45 1000.0 1400.0 -1700.0 150\n"
    "224 -35 1200.0 1300.0 -1400.0 150\n";

struct LevelText {
  const char* briefing;
  const char* advice;
};
// Firepower (side A) and Brainpower (side B): the first two missions of each, which the sample campaign
// holds; later missions share a short note until they are written.
const LevelText SIDE_A[2] = {
    {"Commander, the Firepower Works at Redmoor need a perimeter.\n"
     "A scout column of the Brainpower Guild was seen in the\n"
     "quarry to the east. Build a few walkers at the main base\n"
     "and drive them off before they mark our foundries.\n"
     "Keep the base standing: it is all we have out here.\n",
     "Walkers with short legs turn fast in the quarry lanes.\n"
     "Send them in pairs; one alone is easily surrounded.\n"
     "There are no boosters on the ground here; from the third\n"
     "mission on, a walker that reaches one lying there takes it.\n"},
    {"The guild has dug in behind the flooded cut at Ashford.\n"
     "Our engineers want the crossing. Take it and hold it.\n",
     "Water slows every walker. Cross where the ground is dry,\n"
     "and let heavy heads cover the lighter ones.\n"}};
const LevelText SIDE_B[2] = {
    {"Analyst, the Firepower smelters are moving north.\n"
     "Their first camp stands near our relay on the plain.\n"
     "Assemble a small escort and make the camp withdraw.\n"
     "Measure before you strike: our walkers are precise, not many.\n",
     "Range is your friend. Keep the enemy at the edge of your fire\n"
     "and pull back damaged walkers to the base to be repaired.\n"},
    {"A Firepower battery shells the relay from the ridge.\n"
     "Silence it before the relay falls.\n",
     "The ridge has two paths. Watch both, attack along one.\n"}};

std::string laterBriefing(char side, int level) {
  char text[256];
  std::snprintf(text, sizeof text,
                "Mission %d of the %s campaign.\nThe orders for this front are still being drawn up.\n"
                "Use the time to research and to plan.\n",
                level, side == 'A' ? "Firepower" : "Brainpower");
  return text;
}

std::string exitText(char side, int level) {
  char text[600];
  std::snprintf(text, sizeof text,
                "\n  Leaving already?\n\n"
                "  The %s campaign waits at mission %d.\n"
                "  Your walkers will hold their ground until you return.\n\n"
                "  Korvane was made by a small team of our own:\n"
                "  every picture, sound, level and word in it was\n"
                "  made by its generator.\n\n"
                "  Press any key to leave.\n",
                side == 'A' ? "Firepower" : "Brainpower", level);
  return text;
}

// The file-list screen's background: a dark blue-grey fall from the top, a darker panel behind the
// eight names with a teal rim, and a groove left for the scroll bar.
std::vector<uint8_t> loadSavePicture() {
  // The pixels are 8-bit indices into tilePalette.
  std::vector<uint8_t> px(640 * 480);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      // A steel gradient from 31 at the top to 1 at the bottom, plus a 4-pixel checker adding 1.
      int c = 1 + (479 - y) * 30 / 479 + ((x / 4 + y / 4) % 2);
      const bool panel = x >= 140 && x < 520 && y >= 170 && y < 400;
      const bool rim = panel && (x < 143 || x >= 517 || y < 173 || y >= 397);
      // Panel rows step through indices 4..9, one step per 40 rows.
      if (panel) c = 4 + (y - 170) / 40;
      // The rim runs teal from 104 at y=170 to 123 at y=396.
      if (rim) c = 64 + 40 + (y - 170) * 20 / 230;
      // The groove is set last, so it overrides the panel and the rim, and runs below the panel
      // down to y=411.
      if (x >= 492 && x < 509 && y >= 290 && y < 412) c = 2;
      px[static_cast<size_t>(y * 640 + x)] = static_cast<uint8_t>(c);
    }
  return px;
}

void writeMenuData(GenContext& ctx) {
  const std::vector<uint8_t> pal = tilePalette();
  // tiles[i] is written under names[i], so both arrays must keep the same order and count.
  const Tile tiles[15] = {cornerTile(false, false), cornerTile(true, false), cornerTile(true, true),
                          cornerTile(false, true),  edgeTile(true, false),   edgeTile(false, true),
                          edgeTile(true, true),     edgeTile(false, false),  sliderTrack(),
                          sliderKnob(),             checkBox(false),         checkBox(true),
                          monitorTile(),            arrowTile(true),         arrowTile(false)};
  const char* const names[15] = {"rog_1.pcx", "rog_2.pcx", "rog_3.pcx", "rog_4.pcx",  "el_1.pcx",
                                 "el_2.pcx",  "el_3.pcx",  "el_4.pcx",  "suwak.pcx",  "suwak1.pcx",
                                 "guzik.pcx", "guzik1.pcx", "mon.pcx",  "scr_up.pcx", "scr_dn.pcx"};
  for (int i = 0; i < 15; ++i) ctx.writeData(names[i], writePcx8(tiles[i].w, tiles[i].h, tiles[i].px, pal));
  // The backdrop is 24-bit TGA, not paletted, so it does not use pal.
  ctx.writeData("effect\\softmenu.tga", makeTga24(640, 480, backdropRgb()));
  ctx.writeData("effect\\loadsave.pcx", writePcx8(640, 480, loadSavePicture(), pal));
  ctx.writeData("menu.seq", std::string(MENU_SEQ));

  for (char side : {'A', 'B'}) {
    // texts holds only levels 1 and 2, indexed level-1, so the level <= 2 test below guards the
    // index.
    const LevelText* texts = side == 'A' ? SIDE_A : SIDE_B;
    for (int level = 1; level <= 16; ++level) {
      // For example, side 'B' and level 12 give "B12.txt", so brf_B12.txt, adv_B12.txt and
      // exit_B12.txt.
      const std::string n = std::string(1, side) + std::to_string(level) + ".txt";
      if (level <= 2) {
        ctx.writeData("brf_" + n, std::string(texts[level - 1].briefing));
        ctx.writeData("adv_" + n, std::string(texts[level - 1].advice));
      } else {
        ctx.writeData("brf_" + n, laterBriefing(side, level));
        ctx.writeData("adv_" + n, std::string("No advice yet: trust your walkers and your research.\n"));
      }
      // Every level, including the first two, gets its exit text from exitText.
      ctx.writeData("exit_" + n, exitText(side, level));
    }
  }
  ctx.writeData("report.txt", std::string("Report on the mission won\n\n"
                                          "Playing time:\\playing_time\n"
                                          "Record:\\time_record\n"
                                          "Time bonus:\\time_bonus\n"
                                          "Main base:\\rbe\n"
                                          "Base bonus:\\energy_bonus\n"
                                          "Efficiency:\\efficiency\n"
                                          "Efficiency bonus:\\efficiency_bonus\n\n"
                                          "BRIEFING opens the next mission; the monitor shows your funds.\n"));
  ctx.writeData("nomore.txt", std::string("The campaign is over.\n\n"
                                          "Every mission of this side is won. The works are quiet,\n"
                                          "the walkers stand in their sheds, and the plain is yours.\n"));
  ctx.writeData("sec_1.txt", std::string("Secret invention: the Deep Scanner.\n"
                                         "Your base now sees the whole battlefield from the start.\n"));
  ctx.writeData("sec_2.txt", std::string("Secret invention: the Birth Shield.\n"
                                         "Every new walker stands untouchable for its first moments.\n"));
  ctx.writeData("sec_3.txt", std::string("Secret invention: the Field Mender.\n"
                                         "Walkers slowly repair themselves between fights.\n"));
}
}  // namespace

// Order 48 runs this step after those at 40 and 45 and before the one at 55.
GEN_STEP(menu, 48, writeMenuData);
