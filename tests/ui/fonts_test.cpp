// Fonts: the metrics checks, the print family's layout, clipping and colours on a tiny hand-made font.
#include "core/memory.h"
#include "core/vfs.h"
#include "tests/support/fatal_capture.h"
#include "tests/ui/ui_fixture.h"
#include "tools/formats/font_builder.h"
#include "tools/formats/pack_writer.h"
#include "ui/fonts.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {
// A 16x8 sheet: 'A' (and 'W') a solid 3x5 block of index 1, 'B' a 2x5 block of index 2; the rest points
// at the corner pixel. Palette: 1 red, 2 green.
struct TinyFont {
  int32_t glyphs[256][6] = {};
  uint8_t palette[768] = {};
  uint8_t corner = 0;
  std::vector<uint8_t> metrics() const { return kv_formats::writeFontMetrics(glyphs); }
  TinyFont() {
    for (int c : {'A', 'W'}) {
      const int32_t g[6] = {1, 1, 3, 5, 4, 5};
      std::memcpy(glyphs[c], g, sizeof g);
    }
    const int32_t b[6] = {5, 1, 6, 5, 3, 5};
    std::memcpy(glyphs['B'], b, sizeof b);
    palette[3] = 255;
    palette[7] = 255;
  }
  bool load(Font& f) const {
    uint8_t* sheet = static_cast<uint8_t*>(allocMemory(16 * 8, __FILE__, __LINE__));
    std::memset(sheet, 0, 16 * 8);
    for (int y = 1; y <= 5; ++y) {
      for (int x = 1; x <= 3; ++x) sheet[y * 16 + x] = 1;
      for (int x = 5; x <= 6; ++x) sheet[y * 16 + x] = 2;
    }
    sheet[0] = corner;
    const std::vector<uint8_t> m = metrics();
    return f.LoadFrom(sheet, 16, 8, palette, m.data(), m.size(), 0, -1, "tiny");
  }
};
constexpr uint16_t RED = 0xF800, GREEN = 0x07E0;
}  // namespace

class Fonts : public UiFrame {
 protected:
  void SetUp() override {
    UiFrame::SetUp();
    ASSERT_TRUE(tiny_.load(font_));
    savedTab_ = tab_stop_x;
  }
  void TearDown() override {
    tab_stop_x = savedTab_;
    UiFrame::TearDown();
  }
  // Painted pixels inside a rectangle (inclusive).
  int count(int x1, int y1, int x2, int y2, uint16_t colour) const {
    int n = 0;
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x) n += px(x, y) == colour;
    return n;
  }
  TinyFont tiny_;
  Font font_;
  int32_t savedTab_ = 0;
};

TEST_F(Fonts, GlyphsSitOnTheBaselineAndAtSignBreaksTheLine) {
  EXPECT_EQ(font_.LineHeight(), 4 + 5);
  font_.Print(10, 20, "A@B");
  EXPECT_EQ(count(10, 16, 12, 20, RED), 15);
  EXPECT_EQ(count(10, 25, 11, 29, GREEN), 10);
  EXPECT_EQ(painted(), 25);
  frame_.assign(frame_.size(), 0);
  font_.Print(10, 20, "A\nB", -1, 3);  // extra line spacing
  EXPECT_EQ(count(10, 28, 11, 32, GREEN), 10);
}

TEST_F(Fonts, RightAlignedTextBreaksAtNewlinesOnlyAndAtSignsInsideALine) {
  font_.PrintRight(100, 20, "AA@AAAA");
  // Both pieces start where the four-letter piece ends at x 100.
  EXPECT_EQ(px(84, 20), RED);
  EXPECT_EQ(px(84, 29), RED);
  EXPECT_EQ(px(92, 20), 0);  // the short piece ends at 91
  EXPECT_EQ(px(96, 29), RED);
  frame_.assign(frame_.size(), 0);
  const int below = font_.PrintRight(100, 20, "AA\nAAAA");
  EXPECT_EQ(px(84, 20), 0);
  EXPECT_EQ(px(92, 20), RED);
  EXPECT_EQ(px(84, 29), RED);
  EXPECT_EQ(below, 20 + 2 * 9);
  // Each '\n' line moves down by one line height, whatever '@' pieces a line holds; an empty line too.
  frame_.assign(frame_.size(), 0);
  EXPECT_EQ(font_.PrintRight(100, 20, "AA@AAAA\nA\n\nA"), 20 + 4 * 9);
  EXPECT_EQ(px(96, 47), RED);  // after the empty line
}

TEST_F(Fonts, CentredTextCentresEachLine) {
  const int below = font_.PrintCentered(100, 20, "AA@AAAA");
  EXPECT_EQ(px(96, 20), RED);  // 100 - 8 / 2
  EXPECT_EQ(px(95, 20), 0);
  EXPECT_EQ(px(92, 29), RED);  // 100 - 16 / 2
  EXPECT_EQ(below, 20 + 2 * 9);
  frame_.assign(frame_.size(), 0);
  font_.PrintCenteredFaded(100, 20, "AA", 255);
  EXPECT_EQ(px(96, 20), RED);
}

// Centred lines are one line height apart: the extra spacing a caller passes (the video captions pass 3)
// moves neither the second line nor the y returned below the text, for both breaks and both variants.
TEST_F(Fonts, CentredLinesAdvanceByTheLineHeightOnly) {
  for (const char* text : {"A@A", "A\nA"}) {
    for (bool faded : {false, true}) {
      SCOPED_TRACE(std::string(faded ? "faded " : "plain ") + (text[1] == '@' ? "@" : "newline"));
      frame_.assign(frame_.size(), 0);
      const int below = faded ? font_.PrintCenteredFaded(100, 20, text, 255, 3) : font_.PrintCentered(100, 20, text, -1, 3);
      EXPECT_EQ(below, 20 + 2 * 9);
      // The second 'A' covers rows 25..29 (baseline 29); with the spacing added it would cover 28..32.
      EXPECT_EQ(count(98, 25, 100, 29, RED), 15);
      EXPECT_EQ(count(98, 30, 100, 32, RED), 0);
    }
  }
}

TEST_F(Fonts, MeasuresTheWidestLineAndCountsLines) {
  const struct {
    const char* text;
    int width, height;
  } cases[] = {{"", 0, 0},       {"A", 4, 9},         {"A\n", 4, 9},     {"A\nA", 4, 18},
               {"AA\nAAAA", 16, 18}, {"AB", 7, 9},   {"A@@A", 4, 27}};
  for (const auto& c : cases) {
    EXPECT_EQ(font_.TextWidth(c.text), c.width) << c.text;
    EXPECT_EQ(font_.TextHeight(c.text), c.height) << c.text;
  }
}

TEST_F(Fonts, CodeTwoFiftyFiveJumpsToTheTabStopEvenBackwards) {
  tab_stop_x = 5;
  font_.Print(50, 20, "A\xff" "B");
  EXPECT_EQ(px(5, 20), GREEN);
  EXPECT_EQ(px(50, 20), RED);
  // Variants without the tab draw code 255 as a glyph (here the blank corner).
  frame_.assign(frame_.size(), 0);
  font_.PrintCount(50, 20, "A\xff" "B", 3);
  EXPECT_EQ(px(54, 20), GREEN);
}

TEST_F(Fonts, GlyphsAreClippedAtEveryEdgeNotSkipped) {
  font_.Print(-1, 2, "A");  // rows -2..2, columns -1..1
  EXPECT_EQ(painted(), 2 * 3);
  frame_.assign(frame_.size(), 0);
  font_.Print(638, 481, "A");  // rows 477..481, columns 638..640
  EXPECT_EQ(painted(), 2 * 3);
  frame_.assign(frame_.size(), 0);
  font_.Print(-100, -100, "AAAA");
  font_.Print(700, 600, "AAAA");
  EXPECT_EQ(painted(), 0);
}

TEST_F(Fonts, TheSheetsFirstPixelDecidesTransparency) {
  TinyFont t;
  t.corner = 1;  // the red block's index: now 'A' is invisible, 'B' still draws
  Font f;
  ASSERT_TRUE(t.load(f));
  f.Print(10, 20, "AB");
  EXPECT_EQ(count(0, 0, 639, 479, RED), 0);
  EXPECT_EQ(count(14, 16, 15, 20, GREEN), 10);
}

TEST_F(Fonts, ColourVariants) {
  font_.Print(10, 20, "A", 0x1234);
  EXPECT_EQ(count(10, 16, 12, 20, 0x1234), 15);
  frame_.assign(frame_.size(), 0);
  font_.PrintCount(10, 20, "AB", 1);
  EXPECT_EQ(painted(), 15);
  frame_.assign(frame_.size(), 0);
  font_.PrintStippled(10, 20, "A", 0x1234);
  for (int y = 16; y <= 20; ++y)
    for (int x = 10; x <= 12; ++x) EXPECT_EQ(px(x, y), ((x + y) & 1) ? 0x1234 : 0) << x << "," << y;
  frame_.assign(frame_.size(), 0);
  font_.PrintFaded(10, 20, "A", 128);
  EXPECT_EQ(px(10, 20), makeScreenPixel(255 * 128 / 255, 0, 0));
}

TEST_F(Fonts, BlendedTextMixesWithTheBackgroundPicture) {
  std::vector<uint8_t> background(640 * 480 * 3, 200);
  font_.PrintBlended(10, 20, "A", 51, true, background.data(), 640 * 3);
  EXPECT_EQ(px(10, 20), makeScreenPixel(255 * 51 / 255 + 200 * 204 / 255, 200 * 204 / 255, 200 * 204 / 255));
  font_.PrintBlended(20, 20, "A", 51, false, background.data(), 640 * 3);
  EXPECT_EQ(px(20, 20), makeScreenPixel(200 * 204 / 255, 200 * 204 / 255, 200 * 204 / 255));
}

// An intensity or alpha past 0..255 is taken as the nearest end: the red glyph stays red at full
// strength (nothing carries into green) and goes black below 0.
TEST_F(Fonts, FadeAndBlendLevelsOutsideTheByteAreTakenAtTheNearestEnd) {
  std::vector<uint8_t> background(640 * 480 * 3, 200);
  const struct {
    int level;
    uint16_t faded, blended;
  } cases[] = {{300, RED, RED}, {256, RED, RED}, {-40, 0, makeScreenPixel(200, 200, 200)}};
  for (const auto& c : cases) {
    frame_.assign(frame_.size(), 0);
    font_.PrintFaded(10, 20, "A", c.level);
    font_.PrintCenteredFaded(41, 20, "A", c.level);
    font_.PrintBlended(70, 20, "A", c.level, true, background.data(), 640 * 3);
    EXPECT_EQ(px(10, 20), c.faded) << c.level;
    EXPECT_EQ(px(40, 20), c.faded) << c.level;
    EXPECT_EQ(px(70, 20), c.blended) << c.level;
  }
}

TEST_F(Fonts, Rgb24TargetTakesPaletteBytesOrBlack) {
  std::vector<uint8_t> target(640 * 480 * 3, 7);
  gScreenPtr = reinterpret_cast<uint16_t*>(target.data());
  gScreenPitch = 640 * 3;
  font_.PrintRgb24(10, 20, "A");
  const uint8_t* p = &target[(20 * 640 + 10) * 3];
  EXPECT_EQ(p[0], 255);
  EXPECT_EQ(p[1], 0);
  font_.PrintRgb24(30, 20, "A", 0x1234);
  p = &target[(20 * 640 + 30) * 3];
  EXPECT_EQ(p[0] | p[1] | p[2], 0);
  EXPECT_EQ(target[(20 * 640 + 13) * 3], 7);  // outside the glyph untouched
}

TEST(FontMetrics, MismatchedMetricsAreRefused) {
  TinyFont good;
  int32_t out[256][6];
  char why[160];
  const std::vector<uint8_t> ok = good.metrics();
  EXPECT_TRUE(parseFontMetrics(ok.data(), ok.size(), 16, 8, out, why, sizeof why));
  EXPECT_EQ(out['B'][GLYPH_ADVANCE], 3);
  EXPECT_FALSE(parseFontMetrics(ok.data(), ok.size() - 1, 16, 8, out, why, sizeof why));
  EXPECT_NE(std::string(why).find("6144"), std::string::npos);
  const struct {
    int code, field, value;
    const char* reason;
  } cases[] = {{'A', GLYPH_RIGHT, 0, "negative size"},    {'A', GLYPH_TOP, -1, "negative size"},
               {200, GLYPH_RIGHT, 16, "past the sheet"},   {'B', GLYPH_BOTTOM, 8, "past the sheet"},
               {'A', GLYPH_ADVANCE, -3, "advance"},        {'A', GLYPH_BASELINE, 9, "baseline"}};
  for (const auto& c : cases) {
    TinyFont t;
    t.glyphs[c.code][c.field] = c.value;
    const std::vector<uint8_t> m = t.metrics();
    EXPECT_FALSE(parseFontMetrics(m.data(), m.size(), 16, 8, out, why, sizeof why)) << c.reason;
    EXPECT_NE(std::string(why).find(c.reason), std::string::npos) << why;
  }
  // A refused metrics file leaves the font empty: printing it draws nothing and never reads a sheet.
  TinyFont bad;
  bad.glyphs['A'][GLYPH_RIGHT] = 99;
  Font f;
  EXPECT_FALSE(bad.load(f));
  EXPECT_FALSE(f.loaded());
  f.Print(0, 0, "A");
}

namespace {
// The generator's eleven fonts, the plain one written loose as plain.pcx and plain.fnt.
std::vector<kv_formats::FontFiles> writeLoosePlainFont(FatalCapture& fatal) {
  std::string why;
  std::vector<kv_formats::FontFiles> fonts = kv_formats::buildGameFonts(&why);
  EXPECT_EQ(fonts.size(), 11u) << why;
  if (fonts.size() != 11u) return {};
  const kv_formats::FontFiles& plain = fonts[0];
  fatal.dir().write("plain.pcx", std::string(plain.pcx.begin(), plain.pcx.end()));
  fatal.dir().write("plain.fnt", std::string(plain.fnt.begin(), plain.fnt.end()));
  return fonts;
}
}  // namespace

TEST(FontFiles, SampleFontLoadsAndMissingOrBadMetricsEndTheProgram) {
  FatalCapture fatal;
  const std::vector<kv_formats::FontFiles> fonts = writeLoosePlainFont(fatal);
  ASSERT_EQ(fonts.size(), 11u);
  const kv_formats::FontFiles& plain = fonts[0];
  {
    Font f("plain.pcx", 0, 7);
    EXPECT_TRUE(f.loaded());
    EXPECT_EQ(f.glyphs[' '][GLYPH_ADVANCE], 7);  // the space advance argument
    EXPECT_GT(f.TextWidth("Korvane"), 30);
  }
  EXPECT_EQ(fatal.exitCount(), 0);
  fatal.dir().write("plain.fnt", std::string(plain.fnt.begin(), plain.fnt.begin() + 6000));
  { Font f("plain.pcx", 0, -1); }
  EXPECT_EQ(fatal.fatalMessage(), "Unable to load font file: 'plain.fnt'\n");
  { Font f("missing.pcx", 0, -1); }
  EXPECT_EQ(fatal.fatalMessage(), "Unable to load font file: 'missing.pcx'\n");
  EXPECT_EQ(fatal.exitCount(), 2);
}

// A font file that is not there ends the program with the one fatal line naming it; a metrics file that
// is there but refused also logs why, which the fatal line cannot tell.
TEST(FontFiles, OnlyARefusedMetricsFileLogsMoreThanTheFatalLine) {
  FatalCapture fatal;
  const std::vector<kv_formats::FontFiles> fonts = writeLoosePlainFont(fatal);
  ASSERT_EQ(fonts.size(), 11u);
  const kv_formats::FontFiles& plain = fonts[0];
  fatal.dir().write("lone.pcx", std::string(plain.pcx.begin(), plain.pcx.end()));
  fatal.dir().write("short.pcx", std::string(plain.pcx.begin(), plain.pcx.end()));
  fatal.dir().write("short.fnt", std::string(plain.fnt.begin(), plain.fnt.begin() + 6000));
  const struct {
    const char* path;
    const char* shown;
    bool reason;
  } cases[] = {{"missing.pcx", "missing.pcx", false}, {"lone.pcx", "lone.fnt", false}, {"short.pcx", "short.fnt", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    fatal.takeLog();
    { Font f(c.path, 0, -1); }
    const std::string log = fatal.takeLog();
    resetQuitStateForTests();
    const size_t fatalAt = log.find(std::string("Unable to load font file: '") + c.shown + "'\n");
    ASSERT_NE(fatalAt, std::string::npos) << log;
    const std::string before = log.substr(0, fatalAt);
    EXPECT_EQ(before.find(c.path) != std::string::npos || before.find(c.shown) != std::string::npos, c.reason) << log;
    EXPECT_EQ(before.find("6144 bytes") != std::string::npos, c.reason) << log;
  }
  EXPECT_EQ(fatal.exitCount(), 3);
}

// A sheet whose pixels the heap cannot hold is a font that did not load, with the font's own message,
// not the allocator's fatal "Out of memory"; with the memory back the same font loads.
TEST(FontFiles, ASheetWithoutMemoryIsAFontThatDidNotLoad) {
  FatalCapture fatal;
  const std::vector<kv_formats::FontFiles> fonts = writeLoosePlainFont(fatal);
  ASSERT_EQ(fonts.size(), 11u);
  setMemoryLimitForTests(static_cast<size_t>(std::max(memoryCurrent(), 0)) + 64);
  { Font f("plain.pcx", 0, -1); }
  setMemoryLimitForTests(0);
  EXPECT_EQ(fatal.fatalMessage(), "Unable to load font file: 'plain.pcx'\n");
  EXPECT_EQ(fatal.exitCount(), 1);
  {
    Font f("plain.pcx", 0, -1);
    EXPECT_TRUE(f.loaded());
  }
  EXPECT_EQ(fatal.exitCount(), 1);
}

// The fonts are read before the packs are mounted: loading one reads the loose files and leaves the
// packs alone (with no kvpak.lst, mounting them would end the program), and a font that only a pack
// could give is not found.
TEST(FontFiles, FontsAreReadFromTheDiskWithoutMountingThePacks) {
  FatalCapture fatal;
  const std::vector<kv_formats::FontFiles> fonts = writeLoosePlainFont(fatal);
  ASSERT_EQ(fonts.size(), 11u);
  shutdownPackFiles();  // not yet mounted, as at the start
  {
    Font f;
    EXPECT_TRUE(f.Load("plain.pcx", 0, -1));
  }
  EXPECT_EQ(fatal.exitCount(), 0) << fatal.fatalMessage();
  EXPECT_EQ(mountedPackCount(), 0);
  // A pack that holds the sheet and its metrics, and no loose copies.
  std::vector<uint8_t> pack;
  std::string why;
  ASSERT_TRUE(kv_formats::buildPack({{"eusml1.pcx", fonts[1].pcx}, {"eusml1.fnt", fonts[1].fnt}}, &pack, &why)) << why;
  fatal.dir().write("fonts.big", std::string(pack.begin(), pack.end()));
  fatal.dir().write("kvpak.lst", "fonts.big\n");
  loadPackList();
  ASSERT_EQ(mountedPackCount(), 1);
  {
    Font f;
    EXPECT_FALSE(f.Load("eusml1.pcx", 0, -1));
  }
  mountNoPacks();
}
