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
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <map>
#include <sstream>

namespace {
struct Line {
  int number;
  std::vector<std::string> words;
};

bool number(const std::string& w, double* v) {
  char* end = nullptr;
  if (w.size() > 2 && w[0] == '0' && (w[1] == 'x' || w[1] == 'X')) *v = static_cast<double>(std::strtoul(w.c_str(), &end, 16));
  else *v = std::strtod(w.c_str(), &end);
  return end && *end == 0 && !w.empty();
}

bool numbers(const Line& l, size_t first, size_t count, double* out) {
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

uint8_t byteOf(double v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }
}  // namespace

std::vector<uint8_t> SceneFrame::rgb() const {
  return kv_formats::rgbFromPixels16(pixels.data(), width, height, width, redMask, greenMask, blueMask);
}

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
      if (k < 0 || !numbers(l, 2, 2, n)) return fail(l, "liquidslots water|acid|ice TOP COUNT");
      ranges[k] = {static_cast<int32_t>(n[0]), static_cast<int32_t>(n[1])};
    }
  }
  if (ov.mmx >= 0) mmx = ov.mmx;
  if (ov.pixelFormat >= 0) format = ov.pixelFormat;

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

  std::map<int, SceneTexture> textures;
  bool ok = true;
  for (const Line& l : lines) {
    const std::string& c = l.words[0];
    double n[36];
    if (c == "mmx" || c == "format" || c == "zmult" || c == "light" || c == "liquid" || c == "liquidslots") continue;
    if (c == "texture") {
      // texture SLOT PATTERN FORMAT W H
      double d[3];
      if (l.words.size() != 6 || !number(l.words[1], &d[0]) || !number(l.words[4], &d[1]) || !number(l.words[5], &d[2]) ||
          d[0] < 0 || d[0] >= 512) {
        ok = fail(l, "texture SLOT PATTERN FORMAT W H");
        break;
      }
      const int slot = static_cast<int>(d[0]);
      SceneTexture& t = textures[slot];
      if (!makeSceneTexture(l.words[2], l.words[3], static_cast<int>(d[1]), static_cast<int>(d[2]), &t)) {
        ok = fail(l, "unknown pattern or format, or a side that is not a power of two");
        break;
      }
      t.slot.data = t.data.data();
      gTextureSlots[slot] = t.slot;
      setTextureScale(slot);
      downloadTexture(slot, &t.slot);
    } else if (c == "select") {
      if (!numbers(l, 1, 1, n)) { ok = fail(l, "select SLOT"); break; }
      selectTexture(static_cast<int>(n[0]));
    } else if (c == "state") {
      if (!numbers(l, 1, 1, n)) { ok = fail(l, "state WORD"); break; }
      gRenderState = static_cast<uint32_t>(n[0]);
    } else if (c == "constant") {
      if (!numbers(l, 1, 1, n)) { ok = fail(l, "constant 0xAARRGGBB"); break; }
      gConstantColor = static_cast<uint32_t>(n[0]);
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
      placeSceneCamera(static_cast<float>(n[0]), static_cast<float>(n[1]), static_cast<float>(n[2]),
                       static_cast<int>(n[3]), static_cast<int>(n[4]));
    } else if (c == "frame") {
      if (!numbers(l, 1, 1, n)) { ok = fail(l, "frame COUNTER"); break; }
      gFrameCounter = static_cast<int>(n[0]);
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
      flushSpans();
      const uint16_t p = packPixel(byteOf(n[4]), byteOf(n[5]), byteOf(n[6]));
      for (int y = std::max(0, static_cast<int>(n[1])); y <= std::min(479, static_cast<int>(n[3])); ++y)
        for (int x = std::max(0, static_cast<int>(n[0])); x <= std::min(639, static_cast<int>(n[2])); ++x)
          gFrameBuffer[y * 640 + x] = p;
    } else if (c == "tri" || c == "quad") {
      const size_t k = c == "tri" ? 3 : 4;
      if (!numbers(l, 1, 9 * k, n)) { ok = fail(l, "tri/quad: 3 or 4 vertices of x y oow u v r g b a"); break; }
      GrVertex v[4];
      for (size_t i = 0; i < k; ++i) vertexFrom(&n[9 * i], &v[i]);
      drawTriangle(&v[0], &v[1], &v[2]);
      if (k == 4) drawTriangle(&v[0], &v[2], &v[3]);
    } else {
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
  gHalfResolution = 0;
  gRenderState = 0;
  gMmxPresent = savedMmx;
  return ok;
}
