// Font sheets from DejaVu through FreeType: each glyph in a cell of the full line height, a ramp of
// coverage levels per colour band in the palette, index 0 transparent.
#include "tools/formats/font_builder.h"
#include "tools/formats/pcx_writer.h"
#include "tools/formats/texture_3df.h"
#include "platform/text_codepage.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace kv_formats {

namespace {
struct FontStyle {
  const char* name;
  const char* face;
  int pixelSize;
  // Colour at the top and at the bottom of the glyph cell (a vertical gradient in eight bands).
  int top[3], bottom[3];
  int sheetWidth;
  // A dark pixel below and right of every glyph pixel, so that the letters read on light ground as on
  // dark (the editor's help lies on a half-white box in one build and on a black one in the others);
  // the glyph's own pixels then all take their band's colour, the shadow giving the edge.
  bool shadow = false;
};

// Our own look for each of the eleven fonts; eu_1 to eu_4 write the four players' names in their
// colours (tessel.ini's fills: red, blue, yellow, green).
const FontStyle kStyles[11] = {
    {"plain", "DejaVuSansMono.ttf", 11, {235, 235, 235}, {200, 200, 200}, 256, true},
    {"eusml1", "DejaVuSans-Bold.ttf", 12, {255, 236, 150}, {214, 150, 40}, 256},
    {"eusml2", "DejaVuSans.ttf", 12, {190, 255, 190}, {90, 200, 110}, 256},
    {"eusml3", "DejaVuSans-Bold.ttf", 13, {255, 190, 90}, {230, 90, 30}, 256},
    {"bigfont", "DejaVuSerif-Bold.ttf", 26, {240, 246, 255}, {110, 140, 200}, 512},
    {"plain_1", "DejaVuSansMono.ttf", 13, {255, 255, 255}, {220, 220, 220}, 256},
    {"plain_2", "DejaVuSansMono-Bold.ttf", 15, {255, 255, 255}, {200, 210, 230}, 512},
    {"eu_1", "DejaVuSans.ttf", 10, {255, 130, 110}, {230, 40, 30}, 256},
    {"eu_2", "DejaVuSans-Bold.ttf", 15, {160, 200, 255}, {50, 110, 240}, 512},
    {"eu_3", "DejaVuSerif.ttf", 18, {255, 245, 150}, {230, 200, 20}, 512},
    {"eu_4", "DejaVuSerif-Bold.ttf", 22, {160, 255, 160}, {40, 210, 40}, 512},
};

constexpr int BANDS = 8, LEVELS = 15;
// The palette entry of a shadow pixel: black, after the bands' ramps.
constexpr int SHADOW_INDEX = 1 + BANDS * LEVELS;
// Rows of transparent pixels between sheet rows: the menu inscriptions read four rows past a glyph.
constexpr int ROW_GAP = 5, COLUMN_GAP = 2;

void put32(std::vector<uint8_t>& out, int32_t v) {
  for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>((static_cast<uint32_t>(v) >> (8 * k)) & 255));
}
}  // namespace

uint32_t cp1250ToUnicode(uint8_t c) {
  if (c < 0x20 || c == 0x7F) return 0;
  return cp1250CodePoint(c);
}

std::string dejavuDirectory() {
  const char* d = std::getenv("KV_DEJAVU_DIR");
  return d && *d ? std::string(d) : std::string("/usr/share/fonts/truetype/dejavu");
}

std::vector<uint8_t> writeFontMetrics(const int32_t glyphs[256][6]) {
  std::vector<uint8_t> out;
  out.reserve(256 * 24);
  for (int c = 0; c < 256; ++c)
    for (int f = 0; f < 6; ++f) put32(out, glyphs[c][f]);
  return out;
}

namespace {
bool buildOne(FT_Library lib, const FontStyle& s, FontFiles* out, std::string* why) {
  FT_Face face;
  const std::string path = dejavuDirectory() + "/" + s.face;
  if (FT_New_Face(lib, path.c_str(), 0, &face)) {
    *why = "cannot open " + path;
    return false;
  }
  FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(s.pixelSize));
  const int ascent = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
  const int descent = static_cast<int>((-face->size->metrics.descender + 63) >> 6);
  const int cell = ascent + descent;
  struct Rendered {
    int width = 0, offset = 0, advance = 0;
    std::vector<uint8_t> coverage;  // width x cell
  };
  std::vector<Rendered> glyphs(256);
  for (int c = 0; c < 256; ++c) {
    // Code 255 is the tab stop and '@' the line break: neither is ever drawn, both keep a glyph.
    const uint32_t u = c == 255 ? 0 : cp1250ToUnicode(static_cast<uint8_t>(c));
    if (!u || FT_Load_Char(face, u, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL)) continue;
    const FT_GlyphSlot g = face->glyph;
    Rendered& r = glyphs[static_cast<size_t>(c)];
    r.advance = static_cast<int>((g->advance.x + 32) >> 6);
    const int left = std::max(0, g->bitmap_left);
    const int bw = static_cast<int>(g->bitmap.width), bh = static_cast<int>(g->bitmap.rows);
    r.width = std::max({1, left + bw, r.advance});
    r.coverage.assign(static_cast<size_t>(r.width) * cell, 0);
    for (int y = 0; y < bh; ++y) {
      const int cy = ascent - g->bitmap_top + y;
      if (cy < 0 || cy >= cell) continue;
      for (int x = 0; x < bw; ++x) {
        const int cx = left + x;
        if (cx >= r.width) continue;
        r.coverage[static_cast<size_t>(cy) * r.width + cx] = g->bitmap.buffer[y * g->bitmap.pitch + x];
      }
    }
  }
  FT_Done_Face(face);

  // Pack the cells row by row, after one transparent pixel at the sheet's top-left corner.
  const int W = s.sheetWidth;
  int penX = COLUMN_GAP, penY = ROW_GAP;
  int32_t metrics[256][6] = {};
  std::vector<std::pair<int, int>> place(256, {-1, -1});
  // A shadowed glyph's rectangle has one column more on the right for the shadow of its last column.
  const int extra = s.shadow ? 1 : 0;
  for (int c = 0; c < 256; ++c) {
    const Rendered& r = glyphs[static_cast<size_t>(c)];
    if (r.coverage.empty()) continue;
    if (penX + r.width + extra + COLUMN_GAP > W) {
      penX = COLUMN_GAP;
      penY += cell + ROW_GAP;
    }
    place[static_cast<size_t>(c)] = {penX, penY};
    metrics[c][0] = penX;
    metrics[c][1] = penY;
    metrics[c][2] = penX + r.width + extra - 1;
    metrics[c][3] = penY + cell - 1;
    metrics[c][4] = r.advance;
    metrics[c][5] = penY + ascent;
    penX += r.width + extra + COLUMN_GAP;
  }
  const int H = penY + cell + ROW_GAP;
  out->name = s.name;
  out->width = W;
  out->height = H;
  out->indices.assign(static_cast<size_t>(W) * H, 0);
  for (int c = 0; c < 256; ++c) {
    const Rendered& r = glyphs[static_cast<size_t>(c)];
    if (place[static_cast<size_t>(c)].first < 0) continue;
    const auto [px, py] = place[static_cast<size_t>(c)];
    for (int y = 0; y < cell; ++y)
      for (int x = 0; x < r.width; ++x) {
        const int cov = r.coverage[static_cast<size_t>(y) * r.width + x];
        // Faint edges stay transparent, so a one-colour print keeps a clean outline.
        if (cov < 40) continue;
        const int level = std::min(LEVELS - 1, (cov - 40) * LEVELS / (256 - 40));
        const int band = std::min(BANDS - 1, y * BANDS / cell);
        out->indices[static_cast<size_t>(py + y) * W + px + x] = static_cast<uint8_t>(1 + band * LEVELS + level);
      }
    if (!s.shadow) continue;
    // Below and right of each glyph pixel, where the glyph has none; the cell's last row casts none.
    for (int y = 0; y + 1 < cell; ++y)
      for (int x = 0; x < r.width; ++x) {
        const size_t from = static_cast<size_t>(py + y) * W + px + x, to = from + W + 1;
        if (r.coverage[static_cast<size_t>(y) * r.width + x] >= 40 && out->indices[to] == 0)
          out->indices[to] = SHADOW_INDEX;
      }
  }
  // The palette: index 0 black (transparent), then per band a ramp from dark to the band's colour.
  out->palette.assign(768, 0);
  for (int band = 0; band < BANDS; ++band)
    for (int level = 0; level < LEVELS; ++level) {
      const int i = 1 + band * LEVELS + level;
      for (int k = 0; k < 3; ++k) {
        const int colour = s.top[k] + (s.bottom[k] - s.top[k]) * band / (BANDS - 1);
        const int shade = s.shadow ? colour : colour * (level + 2) / (LEVELS + 1);
        out->palette[static_cast<size_t>(i) * 3 + k] = static_cast<uint8_t>(std::clamp(shade, 1, 255));
      }
    }
  // Unused codes point at the transparent corner pixel with no advance.
  out->fnt = writeFontMetrics(metrics);
  out->pcx = writePcx8(W, H, out->indices, out->palette);
  if (out->pcx.empty()) {
    *why = std::string("sheet of ") + s.name + " could not be written";
    return false;
  }
  return true;
}
}  // namespace

bool buildGameFont(int index, FontFiles* out, std::string* why) {
  if (index < 0 || index >= 11) return false;
  FT_Library lib;
  if (FT_Init_FreeType(&lib)) {
    *why = "FreeType did not start";
    return false;
  }
  const bool ok = buildOne(lib, kStyles[index], out, why);
  FT_Done_FreeType(lib);
  return ok;
}

std::vector<FontFiles> buildGameFonts(std::string* why) {
  std::vector<FontFiles> fonts;
  FT_Library lib;
  if (FT_Init_FreeType(&lib)) {
    *why = "FreeType did not start";
    return {};
  }
  for (const FontStyle& s : kStyles) {
    FontFiles f;
    if (!buildOne(lib, s, &f, why)) {
      FT_Done_FreeType(lib);
      return {};
    }
    fonts.push_back(std::move(f));
  }
  FT_Done_FreeType(lib);
  return fonts;
}

std::vector<uint8_t> menuFontTexture() {
  static const std::vector<uint8_t> bytes = [] {
    FontFiles f;
    std::string why;
    if (!buildGameFont(4, &f, &why)) return std::vector<uint8_t>();
    // Nearest texel of the sheet: the inscriptions address the sheet in 0..1 whatever its size.
    const int n = 256;
    std::vector<uint16_t> level(static_cast<size_t>(n) * n);
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        const int sx = x * f.width / n, sy = y * f.height / n;
        const uint8_t i = f.indices[static_cast<size_t>(sy) * f.width + sx];
        const uint8_t* c = &f.palette[static_cast<size_t>(i) * 3];
        level[static_cast<size_t>(y) * n + x] = static_cast<uint16_t>(((c[0] >> 3) << 11) | ((c[1] >> 2) << 5) | (c[2] >> 3));
      }
    Texture3df tex;
    tex.formatWord = "rgb565";
    tex.largeSize = n;
    tex.smallSize = n;
    tex.texels = level;
    return write3df(tex);
  }();
  return bytes;
}

}  // namespace kv_formats
