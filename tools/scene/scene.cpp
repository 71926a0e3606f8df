// The scene runner: parses the scene lines and drives openDisplay, textures, render states and triangles.
#include "tools/scene/scene.h"

#include "core/adjust.h"
#include "core/log.h"
#include "core/startup.h"
#include "core/tables.h"
#include "render/render.h"
#include "render/soft/soft_internal.h"
#include "platform/window.h"
#include "tools/formats/png_writer.h"
#include "tools/scene/scene_level.h"
#include "tools/scene/scene_textures.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <map>
#include <sstream>

namespace {
// number is the 1-based line in the text, blank lines counted, and is used in errors.
struct Line {
  int number;
  std::vector<std::string> words;
};

// A number of a scene line: decimal or 0x hexadecimal, finite, and small enough that every field it
// goes to (32-bit words, ints, floats) holds it. "nan", "inf" and 1e300 are refused like words.
bool number(const std::string& w, double* v) {
  if (w.empty()) return false;
  char* end = nullptr;
  errno = 0;
  double d;
  // "0x10" gives 16. A sign after 0x is refused.
  if (w.size() > 2 && w[0] == '0' && (w[1] == 'x' || w[1] == 'X')) {
    if (w[2] == '-' || w[2] == '+') return false;
    d = static_cast<double>(std::strtoull(w.c_str(), &end, 16));
  } else {
    d = std::strtod(w.c_str(), &end);
  }
  // The whole word must be read: "12px" fails. The bounds let both 0xFFFFFFFF and negative 32-bit
  // ints through.
  if (!end || *end != 0 || errno == ERANGE || !std::isfinite(d) || d < -4294967295.0 || d > 4294967295.0) return false;
  *v = d;
  return true;
}

// A whole number within [low, high]; false for anything else (fractions are cut toward zero first).
bool wholeIn(double v, double low, double high, int* out) {
  // Written negated so NaN fails. 3.9 in [0, 511] gives 3.
  if (!(v >= low && v <= high)) return false;
  *out = static_cast<int>(v);
  return true;
}

// An int field from a checked number: values past the int range are held at its ends.
int clampInt(double v) {
  // 3e9 gives INT32_MAX.
  if (v <= -2147483648.0) return INT32_MIN;
  if (v >= 2147483647.0) return INT32_MAX;
  return static_cast<int>(v);
}

// A 32-bit word from a checked number; negative values wrap as they would in a 32-bit int.
uint32_t wordOf(double v) { return static_cast<uint32_t>(static_cast<int64_t>(v)); }

bool numbers(const Line& l, size_t first, size_t count, double* out) {
  // The exact word count is needed: "camera" with five numbers is six words; more or fewer fail.
  if (l.words.size() != first + count) return false;
  for (size_t i = 0; i < count; ++i)
    if (!number(l.words[first + i], &out[i])) return false;
  return true;
}

// x y oow u v r g b a
void vertexFrom(const double* n, GrVertex* v) {
  *v = GrVertex{};
  v->x = static_cast<float>(n[0]);
  v->y = static_cast<float>(n[1]);
  v->oow = static_cast<float>(n[2]);
  v->tmuvtx[0].sow = static_cast<float>(n[3]);
  v->tmuvtx[0].tow = static_cast<float>(n[4]);
  v->r = static_cast<float>(n[5]);
  v->g = static_cast<float>(n[6]);
  v->b = static_cast<float>(n[7]);
  v->a = static_cast<float>(n[8]);
  v->z = 1234.5f;  // any value: drawTriangle must give it back
}

// Clamped to 0..255 and truncated: 300 gives 255, -5 gives 0, 12.7 gives 12.
uint8_t byteOf(double v) { return static_cast<uint8_t>(v > 0 ? (v < 255 ? v : 255) : 0); }
}  // namespace

std::vector<uint8_t> SceneFrame::rgb() const {
  return kv_formats::rgbFromPixels16(pixels.data(), width, height, width, redMask, greenMask, blueMask);
}

// Read in binary in 4 KB chunks. False only when the file cannot be opened.
bool loadTextFile(const std::string& path, std::string* text) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  text->clear();
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text->append(buf, n);
  std::fclose(f);
  return true;
}

bool runScene(const std::string& text, const SceneOverrides& ov, SceneFrame* out, std::string* error) {
  std::vector<Line> lines;
  {
    std::istringstream in(text);
    std::string s;
    int n = 0;
    // '#' cuts the rest of the line and "|" words are dropped. Lines left empty are skipped but
    // still counted.
    while (std::getline(in, s)) {
      ++n;
      const size_t hash = s.find('#');
      if (hash != std::string::npos) s.resize(hash);
      std::istringstream ws(s);
      Line l{n, {}};
      std::string w;
      while (ws >> w)
        if (w != "|") l.words.push_back(w);
      if (!l.words.empty()) lines.push_back(l);
    }
  }
  auto fail = [&](const Line& l, const char* why) {
    *error = "line " + std::to_string(l.number) + ": " + why;
    return false;
  };

  // Settings, wherever they stand.
  int mmx = 1, format = 565;
  float zmult = 8000.0f, light = 1.6f;
  uint8_t colours[3][3] = {{40, 90, 200}, {90, 220, 40}, {200, 230, 255}};
  const char* liquidNames[3] = {"water", "acid", "ice"};
  LiquidSlotRange ranges[3] = {{-1, 0}, {-1, 0}, {-1, 0}};
  // First pass: only setting lines are read, so a setting placed after a tri still applies to the
  // whole scene. A later duplicate overrides an earlier one.
  for (const Line& l : lines) {
    const std::string& c = l.words[0];
    double n[4];
    if (c == "mmx") {
      if (!numbers(l, 1, 1, n)) return fail(l, "mmx 0|1");
      mmx = n[0] != 0;
    } else if (c == "format") {
      if (!numbers(l, 1, 1, n) || (n[0] != 565 && n[0] != 555)) return fail(l, "format 565|555");
      format = static_cast<int>(n[0]);
    } else if (c == "zmult") {
      if (!numbers(l, 1, 1, n)) return fail(l, "zmult K");
      zmult = static_cast<float>(n[0]);
    } else if (c == "light") {
      if (!numbers(l, 1, 1, n)) return fail(l, "light MULT");
      light = static_cast<float>(n[0]);
    } else if (c == "liquid") {
      int k = -1;
      for (int i = 0; i < 3; ++i)
        if (l.words.size() > 1 && l.words[1] == liquidNames[i]) k = i;
      if (k < 0 || !numbers(l, 2, 3, n)) return fail(l, "liquid water|acid|ice R G B");
      for (int i = 0; i < 3; ++i) colours[k][i] = byteOf(n[i]);
    } else if (c == "liquidslots") {
      int k = -1;
      for (int i = 0; i < 3; ++i)
        if (l.words.size() > 1 && l.words[1] == liquidNames[i]) k = i;
      int top = 0, count = 0;
      if (k < 0 || !numbers(l, 2, 2, n) || !wholeIn(n[0], -1, 511, &top) || !wholeIn(n[1], 0, 512, &count))
        return fail(l, "liquidslots water|acid|ice TOP (-1..511) COUNT (0..512)");
      ranges[k] = {top, count};
    }
  }
  // An override of -1 keeps the scene's value.
  if (ov.mmx >= 0) mmx = ov.mmx;
  if (ov.pixelFormat >= 0) format = ov.pixelFormat;

  // Only gMmxPresent is restored at the end. The masks, zmult, light and liquid settings stay set.
  const uint8_t savedMmx = gMmxPresent;
  gMmxPresent = static_cast<uint8_t>(mmx);
  const PlatPixelMasks masks = format == 555 ? PlatPixelMasks{0x7C00, 0x03E0, 0x001F} : PlatPixelMasks{0xF800, 0x07E0, 0x001F};
  platSetDisplayMasks(masks);
  wuc_zbuffer_multiplicator = zmult;
  nommx_light_mult = light;
  std::memcpy(wuc_water_color, colours[0], 3);
  std::memcpy(wuc_acid_color, colours[1], 3);
  std::memcpy(wuc_ice_color, colours[2], 3);
  for (int i = 0; i < 3; ++i) gLiquidSlots[i] = ranges[i];
  // Scenes are drawn with a linear gamma so that a frame shows the texels as they are.
  gGamma = 1.0f;
  initGammaTable();
  gRenderState = 0;
  gConstantColor = 0xffffffff;
  gAlphaIntensity = 0;
  gHalfResolution = 0;
  openDisplay();

  // The map keeps each texture's pixels alive for the whole drawing pass, since the slots point
  // into them.
  std::map<int, SceneTexture> textures;
  bool ok = true;
  for (const Line& l : lines) {
    const std::string& c = l.words[0];
    double n[36];
    if (c == "mmx" || c == "format" || c == "zmult" || c == "light" || c == "liquid" || c == "liquidslots") continue;
    if (c == "texture") {
      // texture SLOT PATTERN FORMAT W H
      double d[3];
      int slot = 0, w = 0, h = 0;
      // Exactly six words. Slot 0..511, sides 1..4096, fractions cut.
      if (l.words.size() != 6 || !number(l.words[1], &d[0]) || !number(l.words[4], &d[1]) || !number(l.words[5], &d[2]) ||
          !wholeIn(d[0], 0, 511, &slot) || !wholeIn(d[1], 1, 4096, &w) || !wholeIn(d[2], 1, 4096, &h)) {
        ok = fail(l, "texture SLOT (0..511) PATTERN FORMAT W H");
        break;
      }
      SceneTexture& t = textures[slot];
      if (!makeSceneTexture(l.words[2], l.words[3], w, h, &t)) {
        ok = fail(l, "unknown pattern or format, or a side that is not a power of two");
        break;
      }
      // Points the slot at this map entry's pixels. Reusing a slot replaces the entry.
      t.slot.data = t.data.data();
      gTextureSlots[slot] = t.slot;
      setTextureScale(slot);
      downloadTexture(slot, &t.slot);
    } else if (c == "select") {
      if (!numbers(l, 1, 1, n)) { ok = fail(l, "select SLOT"); break; }
      selectTexture(clampInt(n[0]));
    } else if (c == "state") {
      if (!numbers(l, 1, 1, n)) { ok = fail(l, "state WORD"); break; }
      // Negative values wrap: "state -1" gives 0xFFFFFFFF.
      gRenderState = wordOf(n[0]);
    } else if (c == "constant") {
      if (!numbers(l, 1, 1, n)) { ok = fail(l, "constant 0xAARRGGBB"); break; }
      gConstantColor = wordOf(n[0]);
    } else if (c == "alphaintensity") {
      if (!numbers(l, 1, 1, n)) { ok = fail(l, "alphaintensity 0|1"); break; }
      gAlphaIntensity = n[0] != 0;
    } else if (c == "half") {
      if (!numbers(l, 1, 1, n)) { ok = fail(l, "half 0|1"); break; }
      gHalfResolution = n[0] != 0;
    } else if (c == "level") {
      if (!numbers(l, 1, 1, n) || n[0] < 8 || n[0] > 126) { ok = fail(l, "level SIZE (8..126)"); break; }
      buildSceneLevel(static_cast<int>(n[0]));
    } else if (c == "camera") {
      if (!numbers(l, 1, 5, n)) { ok = fail(l, "camera X Y DISTANCE ROTATION TILT"); break; }
      // Rotation and tilt pass as ints; placeSceneCamera narrows them to 8 bits.
      placeSceneCamera(static_cast<float>(n[0]), static_cast<float>(n[1]), static_cast<float>(n[2]),
                       clampInt(n[3]), clampInt(n[4]));
    } else if (c == "frame") {
      if (!numbers(l, 1, 1, n)) { ok = fail(l, "frame COUNTER"); break; }
      gFrameCounter = clampInt(n[0]);
    } else if (c == "ground") {
      if (!numbers(l, 1, 1, n)) { ok = fail(l, "ground 0|1"); break; }
      drawSceneGround(n[0] != 0);
    } else if (c == "clear") {
      clearFrame();
    } else if (c == "cleardepth") {
      clearDepth();
    } else if (c == "flush") {
      flushSpans();
    } else if (c == "rect") {
      // rect X0 Y0 X1 Y1 R G B: a plain 2D fill of the memory frame (backgrounds for translucency)
      if (!numbers(l, 1, 7, n)) { ok = fail(l, "rect X0 Y0 X1 Y1 R G B"); break; }
      // Pending spans are drawn first, so earlier triangles are not painted over the fill
      // afterwards.
      flushSpans();
      const uint16_t p = packPixel(byteOf(n[4]), byteOf(n[5]), byteOf(n[6]));
      // Corners are inclusive and clipped to 640x480: "rect 0 0 9 9" fills 10x10. X0 > X1 fills
      // nothing.
      for (int y = std::max(0, clampInt(n[1])); y <= std::min(479, clampInt(n[3])); ++y)
        for (int x = std::max(0, clampInt(n[0])); x <= std::min(639, clampInt(n[2])); ++x)
          gFrameBuffer[y * 640 + x] = p;
    } else if (c == "tri" || c == "quad") {
      const size_t k = c == "tri" ? 3 : 4;
      // A tri takes 27 numbers and a quad 36, the size of n.
      if (!numbers(l, 1, 9 * k, n)) { ok = fail(l, "tri/quad: 3 or 4 vertices of x y oow u v r g b a"); break; }
      GrVertex v[4];
      for (size_t i = 0; i < k; ++i) vertexFrom(&n[9 * i], &v[i]);
      drawTriangle(&v[0], &v[1], &v[2]);
      // The quad is split as a fan on vertex 0: (0,1,2) then (0,2,3).
      if (k == 4) drawTriangle(&v[0], &v[2], &v[3]);
    } else {
      // Stops at the first bad line. The frame is then not read back.
      ok = fail(l, "unknown command");
      break;
    }
  }
  if (ok) {
    beginScene(0);
    if (gHalfResolution) endScene();
    if (lockFrame()) unlockFrame();
    presentFrame();
    out->width = platLastFrameWidth();
    out->height = platLastFrameHeight();
    out->pixels = platLastFrame();
    out->redMask = masks.red;
    out->greenMask = masks.green;
    out->blueMask = masks.blue;
  }
  // Reset on success and failure alike.
  gHalfResolution = 0;
  gRenderState = 0;
  gMmxPresent = savedMmx;
  return ok;
}
