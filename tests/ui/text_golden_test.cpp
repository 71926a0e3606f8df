// Golden frames of the sample fonts, the text codes, the cursor at the frame's edges and the hint line.
#include "core/console.h"
#include "core/lang.h"
#include "tests/support/test_support.h"
#include "tests/support/font_fixture.h"
#include "tests/ui/ui_fixture.h"
#include "tools/formats/interface_pictures.h"
#include "ui/console_draw.h"
#include "ui/door.h"
#include "ui/draw2d.h"
#include "ui/fonts.h"

#include <cstring>
#include <set>

class TextGolden : public UiFrame {
 protected:
  void SetUp() override {
    UiFrame::SetUp();
    ASSERT_TRUE(loadSampleFontsForTests());
    savedTab_ = tab_stop_x;
  }
  void TearDown() override {
    tab_stop_x = savedTab_;
    freeSampleFontsForTests();
    UiFrame::TearDown();
  }
  int32_t savedTab_ = 0;
};

// Every code with a glyph, in its own colours, flowing left to right ('@', '\n' and 255 are codes).
TEST_F(TextGolden, EachFontsFullCharacterSet) {
  for (int i = 0; i < 11; ++i) {
    frame_.assign(frame_.size(), 0);
    Font& f = *globalFont(i);
    int x = 4, y = f.glyphs['W'][GLYPH_BASELINE] - f.glyphs['W'][GLYPH_TOP] + 4;
    for (int c = 32; c < 255; ++c) {
      if (c == '@') continue;
      const char text[2] = {static_cast<char>(c), 0};
      const int w = f.glyphs[c][GLYPH_ADVANCE];
      if (x + w > 636) {
        x = 4;
        y += f.LineHeight();
      }
      f.Print(x, y, text);
      x += w + 2;
    }
    std::string name = kGlobalFontFiles[i];
    name = "font-" + name.substr(0, name.find('.'));
    expectGolden(name);
    if (HasFatalFailure()) return;
  }
}

TEST_F(TextGolden, TextWithEveryControlCode) {
  tab_stop_x = 300;
  const uint16_t yellow = makeScreenPixel(255, 255, 0);
  gFontEusml1.Print(20, 30, "Line one@line two after an at sign\nline three after a newline", -1, 0);
  gFontEusml1.Print(20, 100, "Funds:\xff" "1200\nTime:\xff" "03:15", yellow, 2);
  gFontPlain.Print(20, 150, "extra spacing@of four pixels", -1, 4);
  gFontBigfont.PrintCentered(320, 230, "Centred@two lines");
  gFontEu2.PrintRight(620, 330, "right@aligned pair\nseparate line");
  gFontEu3.PrintCount(20, 330, "typed out halfway", 9);
  gFontEu4.PrintFaded(20, 400, "Faded text", 120);
  gFontPlain2.PrintStippled(20, 440, "Stippled text", makeScreenPixel(120, 220, 255));
  gFontEu1.Print(-6, 470, "clipped at the left and bottom edges");
  gFontEusml2.Print(560, 10, "clipped at the top right");
  expectGolden("text-control-codes");
}

TEST_F(TextGolden, CursorOverTheFramesEdges) {
  for (int s = 0; s < 5; ++s) {
    const kv_formats::IndexedPicture p = kv_formats::cursorPicture(s == 4 ? 0 : s + 1);
    Picture16& sprite = gMouseSprites[s];
    sprite.width = sprite.height = 32;
    sprite.pixels = new uint16_t[32 * 32];
    for (int i = 0; i < 32 * 32; ++i) {
      const uint8_t* c = &p.palette[p.indices[static_cast<size_t>(i)] * 3];
      sprite.pixels[i] = makeScreenPixel(c[0], c[1], c[2]);
    }
  }
  fillRect(0, 0, 639, 479, makeScreenPixel(40, 60, 90));
  const struct {
    int x, y, shape;
  } at[] = {{0, 0, 1}, {638, 479, 2}, {620, 0, 3}, {0, 470, 4}, {320, 240, 0}, {630, 240, 1}, {300, 475, 2}};
  for (const auto& a : at) drawCursorSprite(a.x, a.y, a.shape);
  for (Picture16& sprite : gMouseSprites) {
    delete[] sprite.pixels;
    sprite = Picture16{};
  }
  expectGolden("cursor-edges");
}

TEST_F(TextGolden, LevelTitleAndAHint) {
  const std::vector<uint8_t> rgb = kv_formats::doorPictureRgb();
  gDoor.width = 640;
  gDoor.height = 480;
  gDoor.picture = new uint16_t[640 * 480];
  gDoor.strip = new uint16_t[DOOR_STRIP_ROWS * 640];
  for (size_t i = 0; i < 640 * 480; ++i) gDoor.picture[i] = makeScreenPixel(rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2]);
  std::memcpy(gDoor.strip, gDoor.picture + DOOR_STRIP_TOP * 640, DOOR_STRIP_ROWS * 640 * 2);
  showLevelTitleOnDoor("Red Quarry");
  // The closed door, with the hint line over it as the game frame draws it.
  gDoor.active = 1;
  door_advance = 320;
  door_dx = 0;
  drawDoor();
  gDoor.active = 0;
  const char* savedTitle = gLanguageText[613];
  gLanguageText[613] = "Hint:";
  gHintText = "Drag a frame around your robots to select them.";
  const int32_t savedX = hint_title_x, savedY = hint_title_y;
  hint_title_x = 12, hint_title_y = 24;
  drawHintAt(700);  // the title shows in the second half of the second
  hint_title_y = 250;
  drawHintAt(300);  // and not in the first
  hint_title_x = savedX, hint_title_y = savedY;
  gHintText = nullptr;
  gLanguageText[613] = savedTitle;
  delete[] gDoor.picture;
  delete[] gDoor.strip;
  gDoor.picture = gDoor.strip = nullptr;
  expectGolden("level-title-and-hint");
}

// The console in the interface's fonts: the log in the plain font, the title in eusml1 in its own colours;
// and, with the console closed, the font test line in each of the eleven fonts, one under the other.
TEST_F(TextGolden, ConsoleAndFontTestInTheGameFonts) {
  ScopedTempDir dir;
  dir.write("font.tst", "Font test: Quick brown robots 0123456789\n");
  resetConsole();
  fonttest_enabled = 1;
  drawConsole();
  fonttest_enabled = 0;
  expectGolden("console-font-test");
  frame_.assign(frame_.size(), 0);
  consolePrintf("First console line\n");
  consolePrintf("getINI Head0,Class\n");
  gConsoleOpen = 1;
  drawConsole();
  gConsoleOpen = 0;
  resetConsole();
  // The title's own colours are the eusml1 sheet's, not one colour: more than two distinct pixels.
  std::set<uint16_t> titleColours;
  for (int y = 10; y < 36; ++y)
    for (int x = 0; x < gFontEusml1.TextWidth("Korvane console"); ++x) titleColours.insert(px(x, y));
  EXPECT_GT(titleColours.size(), 2u);
  expectGolden("console-open");
}
