// Bitmap fonts: loading a glyph sheet and its metrics, and the print family over the 2D target.
#include "ui/fonts.h"
#include "core/adjust.h"
#include "core/game_console.h"
#include "core/screen_pixel.h"
#include "core/image_reader.h"
#include "core/log.h"
#include "core/memory.h"
#include "core/startup.h"
#include "core/tables.h"
#include "engine3d/menu_scene.h"
#include "engine3d/pixel_format.h"
#include "platform/files.h"
#include "render/render.h"
#include "ui/draw2d.h"
#include "core/pcx.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// Loads bitmap fonts from an 8-bit PCX glyph sheet plus a sibling .fnt metrics file, and draws
// text glyph by glyph into the 16-bit 2D target named by gScreenPtr and gScreenPitch, clipped to
// gTextTargetWidth by gTextTargetHeight. Load reads both files, and LoadFrom checks the metrics
// through parseFontMetrics and takes over the sheet. Every print variant builds a Style and goes
// through draw, which walks the text and hands each character to glyph; the screen-pixel palette
// is rebuilt on the first draw after a load. TextTargetScope swaps those shared globals for a
// scope's life. InitFonts loads the eleven global fonts and then copies the big font's metrics
// into the menu font record, and shutdownFonts undoes both.
int gTextTargetWidth = SCREEN_WIDTH, gTextTargetHeight = SCREEN_HEIGHT;

// The member initialisers save the current target and clip before the body overwrites them, so
// nested scopes put each earlier target back as they end in reverse order.
TextTargetScope::TextTargetScope(void* pixels, int pitch, int width, int height)
    : ptr_(gScreenPtr), pitch_(gScreenPitch), width_(gTextTargetWidth), height_(gTextTargetHeight) {
  gScreenPtr = static_cast<uint16_t*>(pixels);
  gScreenPitch = pitch;
  gTextTargetWidth = width;
  gTextTargetHeight = height;
}

// Puts back the values saved at construction, whatever was set in between.
TextTargetScope::~TextTargetScope() {
  gScreenPtr = ptr_;
  gScreenPitch = pitch_;
  gTextTargetWidth = width_;
  gTextTargetHeight = height_;
}
// Both are registered through IntAdjustable under their own names; tab_stop_x is the absolute x
// that FONT_TAB moves the pen to in draw, not an offset from the print's x.
int32_t tab_stop_x = 0, font_space_width = 0;
static IntAdjustable adj_tab_stop_x("tab_stop_x", &tab_stop_x);
static IntAdjustable adj_font_space_width("font_space_width", &font_space_width);

// Stays null until pointMenuFontAtBigfont points it at the record below; shutdownFonts clears it
// only while it still points there.
const MenuFont* gMenuFont = nullptr;

Font gFontPlain, gFontEusml1, gFontEusml2, gFontEusml3, gFontBigfont, gFontPlain1, gFontPlain2, gFontEu1, gFontEu2,
    gFontEu3, gFontEu4;
// Index i of this table is loaded into the font at index i of globalFont's table, so the two
// orders must match.
const char* const kGlobalFontFiles[11] = {"plain.pcx",  "eusml1.pcx", "eusml2.pcx", "eusml3.pcx",
                                          "bigfont.pcx", "plain_1.pcx", "plain_2.pcx", "eu_1.pcx",
                                          "eu_2.pcx",   "eu_3.pcx",   "eu_4.pcx"};

namespace {
// No glyph of ours is wider than a sheet; the advance limit only keeps the pen arithmetic small.
constexpr int32_t MAX_ADVANCE = 4096;
// parseFontMetrics refuses a sheet with a side above this, the same bound that PCX decoding uses.
constexpr int32_t MAX_SHEET_SIDE = PCX_MAX_SIDE;
// No glyph sheet of ours comes near this; a larger file is not a font.
constexpr size_t FONT_FILE_LIMIT = 16u << 20;
// Lines that the centred and right-aligned prints lay out; longer lines are cut.
constexpr size_t LINE_BUFFER = 512;

// Assembling the value byte by byte makes the result independent of host byte order and of the
// alignment of p: bytes 10 00 00 00 (hex) give 16, and FF FF FF FF give -1.
int32_t le32(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                              (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24));
}

// draw, TextWidth and TextHeight break lines at either character; centredLines splits at '@' only
// when asked to.
inline bool isBreak(uint8_t c) { return c == '\n' || c == '@'; }

// Filled by pointMenuFontAtBigfont and lives as long as the program, so gMenuFont can point at it.
MenuFont gMenuFontRecord;
}  // namespace

// Every record is decoded into a local table first, and glyphs is written only when all 256
// records pass, so a refused file leaves the caller's table as it was. For a 256x64 sheet, a
// record with left 10 and right 9 is refused as negative, and one with right 256 as lying past the
// sheet.
bool parseFontMetrics(const uint8_t* data, size_t size, int sheetWidth, int sheetHeight, int32_t glyphs[256][6],
                      char* error, size_t errorSize) {
  // The message carries the character code, or -1 when the fault lies with the file as a whole.
  auto refuse = [&](const char* why, int code) {
    if (error && errorSize) std::snprintf(error, errorSize, "%s (character %d)", why, code);
    return false;
  };
  // Load lets through metrics up to twice this size; here anything but exactly 256 records of six
  // int32 values is refused.
  if (!data || size != FONT_METRICS_SIZE) return refuse("metrics file is not 6144 bytes", -1);
  if (sheetWidth <= 0 || sheetHeight <= 0 || sheetWidth > MAX_SHEET_SIDE || sheetHeight > MAX_SHEET_SIDE)
    return refuse("glyph sheet has no usable size", -1);
  int32_t read[256][6];
  for (int c = 0; c < 256; ++c)
    for (int f = 0; f < 6; ++f) read[c][f] = le32(data + (c * 6 + f) * 4);
  for (int c = 0; c < 256; ++c) {
    const int32_t* g = read[c];
    // Right and bottom are inclusive edges, so a one-pixel glyph has right equal to left and
    // bottom equal to top.
    if (g[GLYPH_LEFT] < 0 || g[GLYPH_TOP] < 0 || g[GLYPH_RIGHT] < g[GLYPH_LEFT] || g[GLYPH_BOTTOM] < g[GLYPH_TOP])
      return refuse("glyph rectangle has a negative size", c);
    if (g[GLYPH_RIGHT] >= sheetWidth || g[GLYPH_BOTTOM] >= sheetHeight)
      return refuse("glyph rectangle lies past the sheet", c);
    if (g[GLYPH_ADVANCE] < 0 || g[GLYPH_ADVANCE] > MAX_ADVANCE) return refuse("glyph advance out of range", c);
    // The baseline is a sheet row; glyph places that row of the glyph at the y it is given.
    if (g[GLYPH_BASELINE] < 0 || g[GLYPH_BASELINE] >= sheetHeight) return refuse("baseline lies off the sheet", c);
  }
  std::memcpy(glyphs, read, sizeof read);
  return true;
}

Font::Font(const char* path, int letterSpacing, int spaceAdvance) {
  // On failure, ReportLoadFailure names the file that could not be used.
  if (!Load(path, letterSpacing, spaceAdvance)) ReportLoadFailure(path);
}

void Font::ReportLoadFailure(const char* path) {
  // failedMetrics_ picks the .fnt name: the text after the last dot anywhere in the path is
  // replaced, so "plain.pcx" becomes "plain.fnt", and a path with no dot gets ".fnt" appended.
  std::string shown = path ? path : "";
  // Name the file that failed: the sheet when it did not load, else the metrics.
  if (failedMetrics_) {
    size_t dot = shown.find_last_of('.');
    shown = (dot == std::string::npos ? shown : shown.substr(0, dot)) + ".fnt";
  }
  quitOnError("Unable to load font file: '%s'\n", shown.c_str());
}

Font::~Font() { Free(); }

// glyphs and letterSpacing are left as they are; clearing palette16Ready makes the next draw
// rebuild the screen palette.
void Font::Free() {
  if (pixels) freeMemory(pixels);
  pixels = nullptr;
  width = height = 0;
  palette16Ready = 0;
}

// failedMetrics_ is set only after the sheet has decoded, so a missing or broken .pcx leaves it
// false and ReportLoadFailure names the sheet.
bool Font::Load(const char* path, int spacing, int spaceAdvance) {
  Free();
  failedMetrics_ = false;
  int w = 0, h = 0;
  uint8_t* sheet = nullptr;
  uint8_t pal[768];
  // The fonts are read before the packs are mounted, so from the disk only: opening a file through the
  // packs would mount them.
  std::string bytes;
  if (!path) return false;
  // A file above FONT_FILE_LIMIT (16 MiB) is refused before it reaches the decoder.
  if (!platReadWholeFile(path, &bytes) || bytes.size() > FONT_FILE_LIMIT) return false;
  if (!decodePcx(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &w, &h, &sheet, pal, path)) return false;
  std::string fnt = path;
  size_t dot = fnt.find_last_of('.');
  fnt = (dot == std::string::npos ? fnt : fnt.substr(0, dot)) + ".fnt";
  std::string metrics;
  // The decoded sheet is freed here because LoadFrom has not taken it yet; the exact size is
  // checked later by parseFontMetrics.
  if (!platReadWholeFile(fnt.c_str(), &metrics) || metrics.size() > FONT_METRICS_SIZE * 2) {
    freeMemory(sheet);
    failedMetrics_ = true;
    return false;
  }
  // From this call on, LoadFrom owns the sheet and frees it itself on refusal, so this path frees
  // nothing.
  if (!LoadFrom(sheet, w, h, pal, reinterpret_cast<const uint8_t*>(metrics.data()), metrics.size(), spacing,
                spaceAdvance, fnt.c_str())) {
    failedMetrics_ = true;
    return false;
  }
  return true;
}

// The sheet is taken over in both outcomes: it is kept in pixels on success and freed on refusal.
// The Free at the start releases any earlier sheet. A negative spaceAdvance keeps the file's
// advance for the space character.
bool Font::LoadFrom(uint8_t* sheet, int sheetWidth, int sheetHeight, const uint8_t* palette768,
                    const uint8_t* metrics, size_t metricsSize, int spacing, int spaceAdvance, const char* name) {
  Free();
  char why[160];
  if (!sheet || !parseFontMetrics(metrics, metricsSize, sheetWidth, sheetHeight, glyphs, why, sizeof why)) {
    debugLog("Font %s refused: %s\n", name ? name : "?", sheet ? why : "no glyph sheet");
    if (sheet) freeMemory(sheet);
    // parseFontMetrics leaves glyphs alone on refusal, so without this the table would keep an
    // earlier font's metrics.
    std::memset(glyphs, 0, sizeof glyphs);
    return false;
  }
  pixels = sheet;
  width = sheetWidth;
  height = sheetHeight;
  std::memcpy(palette, palette768, sizeof palette);
  letterSpacing = spacing;
  // The override is applied after the checks, so it is not bound by MAX_ADVANCE.
  if (spaceAdvance >= 0) glyphs[' '][GLYPH_ADVANCE] = spaceAdvance;
  palette16Ready = 0;
  return true;
}

// The height of the 'W' rectangle plus 5 pixels: with top 2 and bottom 13 that is 13 - 2 + 5 = 16.
int Font::LineHeight() const { return glyphs['W'][GLYPH_BOTTOM] - glyphs['W'][GLYPH_TOP] + 5; }

// Each palette channel goes through gGammaTable before makeScreenPixel; draw calls this whenever
// palette16Ready is 0.
void Font::buildPalette16() {
  for (int i = 0; i < 256; ++i)
    palette16[i] = makeScreenPixel(gGammaTable[palette[i * 3]], gGammaTable[palette[i * 3 + 1]],
                                   gGammaTable[palette[i * 3 + 2]]);
  palette16Ready = 1;
}

// y is the baseline, so the glyph's top row lands (baseline - top) rows above it: with top 20,
// baseline 30 and y 100 it starts at row 90. Clipping trims whole columns and rows: with x0 -3 and
// width 8, columns 3..7 are drawn at screen x 0..4.
void Font::glyph(int penX, int y, uint8_t c, const Style& style) {
  const int32_t* g = glyphs[c];
  const int w = g[GLYPH_RIGHT] - g[GLYPH_LEFT] + 1, h = g[GLYPH_BOTTOM] - g[GLYPH_TOP] + 1;
  const int x0 = penX, y0 = y - (g[GLYPH_BASELINE] - g[GLYPH_TOP]);
  // Clip the glyph's rectangle to the target by cutting columns and rows off each side.
  const int cx0 = std::max(0, -x0), cy0 = std::max(0, -y0);
  const int cx1 = std::min(w, gTextTargetWidth - x0), cy1 = std::min(h, gTextTargetHeight - y0);
  if (cx0 >= cx1 || cy0 >= cy1) return;
  // The transparent index is whatever value the sheet's top-left pixel holds; every mode skips
  // glyph pixels with that index.
  const uint8_t transparent = pixels[0];
  uint8_t* base = reinterpret_cast<uint8_t*>(gScreenPtr);
  for (int j = cy0; j < cy1; ++j) {
    const uint8_t* src = pixels + static_cast<size_t>(g[GLYPH_TOP] + j) * width + g[GLYPH_LEFT];
    const int sy = y0 + j;
    // The pitch is in bytes, so the row address is taken on a byte pointer and each mode indexes
    // it with its own pixel size: two bytes, or three for Rgb24.
    uint8_t* line = base + static_cast<ptrdiff_t>(sy) * gScreenPitch;
    for (int i = cx0; i < cx1; ++i) {
      const uint8_t v = src[i];
      if (v == transparent) continue;
      const int sx = x0 + i;
      const uint8_t* rgb = palette + v * 3;
      switch (style.mode) {
        case Mode::Plain:
          // Colour -1 takes the font's palette; any other value is written as the 16-bit pixel
          // unchanged.
          reinterpret_cast<uint16_t*>(line)[sx] = style.colour == -1 ? palette16[v] : static_cast<uint16_t>(style.colour);
          break;
        case Mode::Stippled:
          // Only pixels whose sx + sy is odd are written, giving a checkerboard: (3, 4) is drawn
          // and (3, 3) is not.
          if ((sx + sy) & 1)
            reinterpret_cast<uint16_t*>(line)[sx] =
                style.colour == -1 ? palette16[v] : static_cast<uint16_t>(style.colour);
          break;
        case Mode::Faded:
          // The raw palette is scaled by level / 255, without the gamma table, and the colour is
          // ignored: red 200 at level 128 gives 200 * 128 / 255 = 100.
          reinterpret_cast<uint16_t*>(line)[sx] = makeScreenPixel(rgb[0] * style.level / 255, rgb[1] * style.level / 255,
                                                                  rgb[2] * style.level / 255);
          break;
        case Mode::Blended: {
          // The background is read at the same sx and sy under its own pitch. Each channel is
          // glyph * a / 255 + background * (255 - a) / 255; without ownColours only the second
          // term is kept, so alpha 255 gives black and alpha 64 over 200 gives 149.
          const uint8_t* bg = style.background + static_cast<ptrdiff_t>(sy) * style.backgroundPitch + sx * 3;
          const int a = style.level, keep = 255 - a;
          int out[3];
          for (int k = 0; k < 3; ++k) out[k] = (style.ownColours ? rgb[k] * a / 255 : 0) + bg[k] * keep / 255;
          reinterpret_cast<uint16_t*>(line)[sx] = makeScreenPixel(out[0], out[1], out[2]);
          break;
        }
        case Mode::Rgb24: {
          uint8_t* p = line + sx * 3;
          // Palette colours for -1; any other colour writes black.
          if (style.colour == -1) {
            p[0] = rgb[0];
            p[1] = rgb[1];
            p[2] = rgb[2];
          } else {
            p[0] = p[1] = p[2] = 0;
          }
          break;
        }
      }
    }
  }
}

// Nothing is drawn for an unloaded font, null text, no target, or a Blended style without a
// background. Each break moves y down by LineHeight() + extra and returns the pen to x. The pen
// advances by advance + letterSpacing even when the glyph is clipped away, and drawing stops at
// count characters or the terminating NUL.
void Font::draw(int x, int y, const char* text, size_t count, int extra, const Style& style) {
  if (!pixels || !text || !gScreenPtr) return;
  if (style.mode == Mode::Blended && !style.background) return;
  if (!palette16Ready) buildPalette16();
  int pen = x;
  for (size_t n = 0; n < count && text[n]; ++n) {
    const uint8_t c = static_cast<uint8_t>(text[n]);
    if (isBreak(c)) {
      y += LineHeight() + extra;
      pen = x;
    } else if (c == FONT_TAB && style.tabs) {
      pen = tab_stop_x;
    } else {
      glyph(pen, y, c, style);
      pen += glyphs[c][GLYPH_ADVANCE] + letterSpacing;
    }
  }
}

// Print, PrintCentered and PrintRight are the variants that honour FONT_TAB.
void Font::Print(int x, int y, const char* text, int colour, int extra) {
  draw(x, y, text, SIZE_MAX, extra, Style{Mode::Plain, colour, 0, false, nullptr, 0, true});
}

void Font::PrintCount(int x, int y, const char* text, int count, int colour) {
  // A count past the text's end still stops at its NUL.
  if (count <= 0) return;
  draw(x, y, text, static_cast<size_t>(count), 0, Style{Mode::Plain, colour, 0, false, nullptr, 0, false});
}

void Font::PrintFaded(int x, int y, const char* text, int intensity, int extra) {
  // The clamp keeps the Faded scaling within the channel range.
  intensity = std::clamp(intensity, 0, 255);
  draw(x, y, text, SIZE_MAX, extra, Style{Mode::Faded, -1, intensity, false, nullptr, 0, false});
}

void Font::PrintStippled(int x, int y, const char* text, int colour) {
  draw(x, y, text, SIZE_MAX, 0, Style{Mode::Stippled, colour, 0, false, nullptr, 0, false});
}

void Font::PrintBlended(int x, int y, const char* text, int alpha, bool ownColours, const uint8_t* background,
                        int backgroundPitch) {
  alpha = std::clamp(alpha, 0, 255);
  draw(x, y, text, SIZE_MAX, 0, Style{Mode::Blended, -1, alpha, ownColours, background, backgroundPitch, false});
}

void Font::PrintRgb24(int x, int y, const char* text, int colour) {
  draw(x, y, text, SIZE_MAX, 0, Style{Mode::Rgb24, colour, 0, false, nullptr, 0, false});
}

// Each line is copied into the buffer, where characters past the 511th are dropped while the scan
// still runs to the line's end. A line is drawn from x - w / 2, or from x - w when right-aligned:
// width 101 at x 320 starts at 270. A final break adds no empty line, but empty text still moves y
// by one line. Returns the y below the last line.
int Font::centredLines(int x, int y, const char* text, int extra, const Style& style, bool right, bool atBreaks) {
  if (!text) return y;
  char line[LINE_BUFFER];
  const char* p = text;
  for (;;) {
    size_t n = 0;
    const char* q = p;
    while (*q && !(atBreaks ? isBreak(static_cast<uint8_t>(*q)) : *q == '\n')) {
      if (n + 1 < sizeof line) line[n++] = *q;
      ++q;
    }
    line[n] = 0;
    // With atBreaks off, '@' stays inside the line while draw and TextWidth still break on it, so
    // w is the widest '@' piece, and right alignment ends that piece at x.
    const int w = TextWidth(line);
    draw(right ? x - w : x - w / 2, y, line, SIZE_MAX, extra, style);
    // One line height for each line, also for a right-aligned line whose '@' pieces take more: the
    // tooltip's value column stays level with its label column line by line. The extra spacing only
    // reaches breaks inside a line, which the centred variants never leave; their lines stay a line
    // height apart whatever the caller asks.
    y += LineHeight();
    if (!*q) break;
    // Steps past the break character itself.
    p = q + 1;
    if (!*p) break;
  }
  return y;
}

int Font::PrintCentered(int x, int y, const char* text, int colour, int extra) {
  return centredLines(x, y, text, extra, Style{Mode::Plain, colour, 0, false, nullptr, 0, true}, false, true);
}

int Font::PrintRight(int x, int y, const char* text, int colour) {
  return centredLines(x, y, text, 0, Style{Mode::Plain, colour, 0, false, nullptr, 0, true}, true, false);
}

int Font::PrintCenteredFaded(int x, int y, const char* text, int intensity, int extra) {
  intensity = std::clamp(intensity, 0, 255);
  return centredLines(x, y, text, extra, Style{Mode::Faded, -1, intensity, false, nullptr, 0, false}, false, true);
}

// Every character adds advance + letterSpacing, including the last, and code 255 counts by its
// advance rather than the tab stop: advances 7 and 8 with spacing 1 give 17. The result is the
// widest line.
int Font::TextWidth(const char* text) const {
  if (!text) return 0;
  int widest = 0, w = 0;
  for (const char* p = text; *p; ++p) {
    const uint8_t c = static_cast<uint8_t>(*p);
    if (isBreak(c)) {
      widest = std::max(widest, w);
      w = 0;
    } else {
      w += glyphs[c][GLYPH_ADVANCE] + letterSpacing;
    }
  }
  return std::max(widest, w);
}

// A trailing break adds no line: "A@B" counts 2 lines, "@" counts 1, and empty text gives 0. The
// extra spacing that draw adds at breaks is not counted.
int Font::TextHeight(const char* text) const {
  if (!text || !*text) return 0;
  int lines = 1;
  const char* p = text;
  for (; *p; ++p)
    if (isBreak(static_cast<uint8_t>(*p))) ++lines;
  if (isBreak(static_cast<uint8_t>(p[-1]))) --lines;
  return lines * LineHeight();
}

// An index outside 0..10 gives null.
Font* globalFont(int index) {
  static Font* const fonts[11] = {&gFontPlain, &gFontEusml1, &gFontEusml2, &gFontEusml3, &gFontBigfont, &gFontPlain1,
                                  &gFontPlain2, &gFontEu1,   &gFontEu2,    &gFontEu3,    &gFontEu4};
  return index >= 0 && index < 11 ? fonts[index] : nullptr;
}

namespace {
// The game console's lines (notices, chat, a player leaving) in the four player fonts and eusml3.
struct FontGameConsoleRenderer : GameConsoleRenderer {
  // Any font id other than the four player fonts falls back to eusml3.
  static Font& font(GameConsoleFont f) {
    switch (f) {
      case FONT_EU_1: return gFontEu1;
      case FONT_EU_2: return gFontEu2;
      case FONT_EU_3: return gFontEu3;
      case FONT_EU_4: return gFontEu4;
      default: return gFontEusml3;
    }
  }
  int textWidth(GameConsoleFont f, const char* text) override { return font(f).TextWidth(text); }
  // A font that is not loaded draws nothing; black prints in one colour, and otherwise in the
  // font's own colours (-1).
  void drawText(GameConsoleFont f, int x, int y, const char* text, bool black) override {
    Font& ft = font(f);
    if (!ft.loaded() || !gScreenPtr) return;
    ft.Print(x, y, text, black ? makeScreenPixel(0, 0, 0) : -1);
  }
};
FontGameConsoleRenderer gGameConsoleFonts;
// Installed with the fonts' code: a font not yet loaded draws nothing, so lines still leave in time.
[[maybe_unused]] const bool gGameConsoleFontsInstalled = (setGameConsoleRenderer(&gGameConsoleFonts), true);
}  // namespace

// Fonts load in index order with the files' own space advance (-1). Loading stops at the first
// failure, after ReportLoadFailure, and the menu font is pointed only once all eleven have loaded.
void InitFonts() {
  for (int i = 0; i < 11; ++i) {
    Font* f = globalFont(i);
    if (!f->Load(kGlobalFontFiles[i], 0, -1)) {
      f->ReportLoadFailure(kGlobalFontFiles[i]);
      return;
    }
  }
  pointMenuFontAtBigfont();
}

// The metrics are copied, not shared, so a later reload of the big font reaches the menu
// inscriptions only after this is called again.
void pointMenuFontAtBigfont() {
  // The menu inscriptions are written with the big font's glyphs.
  gMenuFontRecord.sheetWidth = gFontBigfont.width;
  gMenuFontRecord.sheetHeight = gFontBigfont.height;
  gMenuFontRecord.spacing = gFontBigfont.letterSpacing;
  std::memcpy(gMenuFontRecord.glyph, gFontBigfont.glyphs, sizeof gMenuFontRecord.glyph);
  gMenuFont = &gMenuFontRecord;
}

void shutdownFonts() {
  // A gMenuFont pointing anywhere else is left alone. Free nulls pixels, so the destructors' later
  // Free releases nothing twice.
  if (gMenuFont == &gMenuFontRecord) gMenuFont = nullptr;
  for (int i = 0; i < 11; ++i) globalFont(i)->Free();
}

// The top of the first line at y.
void printInterfaceText(int x, int y, const char* text, uint16_t colour) {
  // Print takes a baseline; adding the distance from the top of 'W' to its baseline turns the top
  // into one: with top 3 and baseline 14, y moves down by 11.
  gFontPlain.Print(x, y + gFontPlain.glyphs['W'][GLYPH_BASELINE] - gFontPlain.glyphs['W'][GLYPH_TOP], text, colour);
}
