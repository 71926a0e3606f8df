// Lines, rectangles, the viewport and the mouse cursor on a memory frame.
#include "tests/support/cursor_pictures.h"
#include "tests/support/fatal_capture.h"
#include "tests/ui/ui_fixture.h"
#include "tools/formats/interface_pictures.h"
#include "tools/formats/pcx_writer.h"
#include "ui/door.h"
#include "ui/draw2d.h"

using Draw2d = UiFrame;

// A vertical line whose two ends are the same row paints nothing; ends one row apart paint both
// rows, so a span of n rows needs ends n - 1 apart.
TEST_F(Draw2d, VerticalLinesDrawBothEndsButNotASinglePixel) {
  drawVLine(10, 20, 20, 0xFFFF);
  EXPECT_EQ(painted(), 0);
  drawVLine(10, 20, 21, 0xFFFF);
  EXPECT_EQ(painted(), 2);
  EXPECT_EQ(px(10, 20), 0xFFFF);
  EXPECT_EQ(px(10, 21), 0xFFFF);
}

TEST_F(Draw2d, ClippedLinesStayInsideTheViewport) {
  setViewport(100, 50, 199, 149);  // 100x100
  EXPECT_EQ(gViewWidth, 100);
  drawHLine(0, 60, 639, 0x1234);   // cut to 100..199
  drawVLine(99, 0, 479, 0x1234);   // left of the viewport: nothing
  drawVLine(150, 0, 479, 0x4321);  // cut to 50..149
  drawHLine(0, 10, 639, 0x1234);   // above: nothing
  int h = 0, v = 0;
  for (int x = 0; x < 640; ++x) h += px(x, 60) == 0x1234;
  for (int y = 0; y < 480; ++y) v += px(150, y) == 0x4321;
  EXPECT_EQ(h, 100 - 1);  // the crossing pixel belongs to the later line
  EXPECT_EQ(v, 100);
  EXPECT_EQ(px(150, 60), 0x4321);
  // The horizontal line keeps 99 pixels after the crossing and the vertical line has 100, which
  // gives 199 changed pixels in all.
  EXPECT_EQ(painted(), 100 + 99);
}

TEST_F(Draw2d, ViewportStaysTwoPixelsInsideTheScreen) {
  struct Case {
    int x1, y1, x2, y2, w, h;
  } cases[] = {{0, 0, 639, 479, 638, 478}, {1, 1, 638, 478, 637, 477}, {10, 20, 109, 69, 100, 50}};
  for (const Case& c : cases) {
    setViewport(c.x1, c.y1, c.x2, c.y2);
    EXPECT_EQ(gViewX, c.x1);
    EXPECT_EQ(gViewY, c.y1);
    EXPECT_EQ(gViewWidth, c.w);
    EXPECT_EQ(gViewHeight, c.h);
  }
}

TEST_F(Draw2d, RectanglesIncludeBothCornersAndClipWhenAsked) {
  fillRect(10, 10, 19, 14, 7);
  EXPECT_EQ(painted(), 10 * 5);
  frame_.assign(frame_.size(), 0);
  // The outline has two full rows of 10 and two side columns of 3 (rows 11..13), because the sides
  // leave out the corner pixels that the top and bottom already paint.
  drawRect(10, 10, 19, 14, 7);
  EXPECT_EQ(painted(), 2 * 10 + 2 * 3);
  // An outline whose left edge lies outside the viewport loses that edge; the others are shortened.
  frame_.assign(frame_.size(), 0);
  setViewport(100, 100, 299, 299);
  drawRectClipped(50, 150, 150, 200, 9);
  EXPECT_EQ(px(50, 150), 0);
  EXPECT_EQ(px(100, 150), 9);
  EXPECT_EQ(px(150, 175), 9);
  int left = 0;
  for (int y = 0; y < 480; ++y) left += px(100, y) != 0;
  EXPECT_EQ(left, 2);  // only the top and bottom edges reach the viewport's left column
  frame_.assign(frame_.size(), 0);
  // Only columns 100..109 and rows 100..104 lie inside the viewport that is still set to 100..299,
  // so 10 x 5 pixels are filled.
  fillRectClipped(90, 90, 109, 104, 3);
  EXPECT_EQ(painted(), 10 * 5);
  // Unclipped fills stay on the screen whatever they are given.
  frame_.assign(frame_.size(), 0);
  // The corners are clamped to the screen at 639 and 479, so 630..639 by 470..479 leaves 100
  // pixels.
  fillRect(630, 470, 700, 500, 5);
  EXPECT_EQ(painted(), 10 * 10);
}

TEST_F(Draw2d, LinesSkipPixelsOffTheScreen) {
  // Of the 20 diagonal points from -10 to 9, only 0..9 are on the screen.
  drawLine(-10, -10, 9, 9, 1);
  EXPECT_EQ(painted(), 10);
  EXPECT_EQ(px(0, 0), 1);
  EXPECT_EQ(px(9, 9), 1);
  frame_.assign(frame_.size(), 0);
  drawLine(0, 0, 10, 3, 1);
  EXPECT_EQ(painted(), 11);  // one pixel a column on a shallow line
}

TEST_F(Draw2d, CornerBracketsHaveArmsOfLengthPlusOne) {
  // With length 3, each arm spans 4 pixels. Each corner has two arms that share one pixel, so it
  // paints 7. The bottom-right vertical arm climbs from 110 to 107.
  drawCorners(100, 100, 120, 110, 2, 3);
  // Each corner: a horizontal and a vertical arm of 4 pixels sharing the corner pixel.
  EXPECT_EQ(painted(), 4 * 7);
  EXPECT_EQ(px(103, 100), 2);
  EXPECT_EQ(px(104, 100), 0);
  EXPECT_EQ(px(120, 107), 2);
  frame_.assign(frame_.size(), 0);
  drawCornersClipped(120, 110, 100, 100, 2, 3);  // the corners put in order first
  EXPECT_EQ(painted(), 4 * 7);
}

// The fixture gives five 32x32 sprites whose pixel at index i in slot s holds i + 1 + 2000 * s, so
// each value in the frame names both the slot and the sprite pixel it came from.
class Cursor : public UiFrame {
 protected:
  void SetUp() override {
    UiFrame::SetUp();
    // Every sprite pixel gets a colour from its position, so what was copied can be told apart.
    for (int s = 0; s < 5; ++s) {
      Picture16& p = gMouseSprites[s];
      p.width = p.height = 32;
      p.pixels = new uint16_t[32 * 32];
      for (int i = 0; i < 32 * 32; ++i) p.pixels[i] = static_cast<uint16_t>(i + 1 + s * 2000);
    }
    // The cursor must not be hidden by the door (see the shape test), so every test starts with it
    // drawable.
    gDoor.active = 0;
  }
  void TearDown() override {
    for (Picture16& p : gMouseSprites) {
      delete[] p.pixels;
      // Each sprite is reset to empty after its buffer is freed, so the shared globals hold no
      // freed pointer once the test ends.
      p = Picture16{};
    }
    UiFrame::TearDown();
  }
};

TEST_F(Cursor, HotSpotIsTheSpritesPixelTwoTwoAndTheEdgesClip) {
  drawCursorSprite(0, 0, 1);
  EXPECT_EQ(px(0, 0), 2 * 32 + 2 + 1);  // sprite pixel (2, 2)
  EXPECT_EQ(painted(), 30 * 30);
  // The history index toggles between two entries, so next ^ 1 is the entry just written. Its
  // sprite offset records the first sprite pixel that was copied.
  EXPECT_EQ(gCursorHistory[gCursorHistoryNext ^ 1].spriteX, 2);
  EXPECT_EQ(gCursorHistory[gCursorHistoryNext ^ 1].spriteY, 2);

  frame_.assign(frame_.size(), 0);
  // The sprite's origin is 2 pixels up and left, at 636, 477. Only 640 - 636 = 4 columns and 480 -
  // 477 = 3 rows fit on the screen.
  drawCursorSprite(638, 479, 1);
  EXPECT_EQ(painted(), 4 * 3);
  EXPECT_EQ(px(636, 477), 1);  // sprite pixel (0, 0)
  const CursorRect& r = gCursorHistory[gCursorHistoryNext ^ 1];
  EXPECT_EQ(r.left, 636);
  EXPECT_EQ(r.top, 477);
  EXPECT_EQ(r.width, 4);
  EXPECT_EQ(r.height, 3);
}

TEST_F(Cursor, ShapesPickTheirSpritesAndTheDoorHidesTheCursor) {
  const struct {
    int shape;
    uint16_t first;
  } cases[] = {{1, 1}, {2, 2001}, {3, 4001}, {4, 6001}, {0, 8001}, {7, 8001}};
  for (const auto& c : cases) {
    drawCursorSprite(100, 100, c.shape);
    // Screen pixel (98, 98) is sprite pixel (0, 0), because the cursor is drawn with the hot spot
    // at (2, 2).
    EXPECT_EQ(px(98, 98), c.first) << "shape " << c.shape;
  }
  frame_.assign(frame_.size(), 0);
  gDoor.active = 1;
  drawCursorSprite(100, 100, 1);
  gDoor.active = 0;
  EXPECT_EQ(painted(), 0);
}

TEST_F(Cursor, PixelValueZeroIsTransparentAndTheHistoryAlternates) {
  // This zeroes the 32 diagonal pixels of slot 0. At 50, 50 the sprite's diagonal pixel (5, 5)
  // lands on the screen at 53, 53.
  for (int i = 0; i < 32; ++i) gMouseSprites[0].pixels[i * 32 + i] = 0;
  const int next = gCursorHistoryNext;
  drawCursorSprite(50, 50, 1);
  EXPECT_EQ(px(48 + 5, 48 + 5), 0);
  EXPECT_EQ(painted(), 32 * 32 - 32);
  // Each draw flips the history index, so two draws bring it back to where it started.
  EXPECT_NE(gCursorHistoryNext, next);
  drawCursorSprite(60, 50, 1);
  EXPECT_EQ(gCursorHistoryNext, next);
}

TEST(CursorFiles, ASpriteNotOf32By32EndsTheProgram) {
  FatalCapture fatal;
  analysePixelFormat(PlatPixelMasks{0xF800, 0x07E0, 0x001F});
  const kv_formats::IndexedPicture good = kv_formats::cursorPicture(1);
  const std::vector<uint8_t> goodPcx = kv_formats::writePcx8(32, 32, good.indices, good.palette);
  // These are the first 31 rows of the good picture. Written as 32x31, the sprite is the wrong
  // size.
  std::vector<uint8_t> shortIndices(good.indices.begin(), good.indices.begin() + 32 * 31);
  const std::vector<uint8_t> shortPcx = kv_formats::writePcx8(32, 31, shortIndices, good.palette);
  for (const char* name : {"mouse1", "mouse", "mouse3", "mouse4", "ar_lft", "ar_rgt"})
    fatal.dir().write(std::string("effect/") + name + ".pcx", std::string(goodPcx.begin(), goodPcx.end()));
  fatal.dir().write("effect/mouse2.pcx", std::string(shortPcx.begin(), shortPcx.end()));
  // FatalCapture records the fatal exit, so the test goes on running after it.
  LoadMouseSprites();
  EXPECT_EQ(fatal.exitCount(), 1);
  EXPECT_EQ(fatal.fatalMessage(), "Mouse size must be 32x32\n");
  releaseCursorPictures();

  fatal.dir().write("effect/mouse2.pcx", std::string(goodPcx.begin(), goodPcx.end()));
  // This empties the log, so the next load's lines can be checked on their own.
  fatal.takeLog();
  LoadMouseSprites();
  // The count is still 1, so loading the correct files added no new fatal exit.
  EXPECT_EQ(fatal.exitCount(), 1);
  // The size is logged once, after all five sprites.
  const std::string log = fatal.takeLog();
  const size_t at = log.find("Loaded Xsize = 32 Ysize = 32\n");
  EXPECT_NE(at, std::string::npos) << log;
  // Searching again from just past the first match proves the size line appears only once.
  EXPECT_EQ(log.find("Loaded Xsize", at + 1), std::string::npos) << log;
  for (const Picture16& p : gMouseSprites) EXPECT_EQ(p.width, 32);
  EXPECT_EQ(gArrowLeft.width, 32);
  releaseCursorPictures();
}

TEST(CursorFiles, TheNormalEndGivesBackTheDefaultSpriteOnly) {
  FatalCapture fatal;
  analysePixelFormat(PlatPixelMasks{0xF800, 0x07E0, 0x001F});
  const kv_formats::IndexedPicture good = kv_formats::cursorPicture(1);
  const std::vector<uint8_t> goodPcx = kv_formats::writePcx8(32, 32, good.indices, good.palette);
  for (const char* name : {"mouse1", "mouse2", "mouse", "mouse3", "mouse4", "ar_lft", "ar_rgt"})
    fatal.dir().write(std::string("effect/") + name + ".pcx", std::string(goodPcx.begin(), goodPcx.end()));
  LoadMouseSprites();
  ASSERT_EQ(fatal.exitCount(), 0);
  freeMouseSprite();
  // Slot 4 holds the default sprite (effect\mouse.pcx).
  EXPECT_EQ(gMouseSprites[4].pixels, nullptr);
  EXPECT_EQ(gMouseSprites[4].width, 0);
  for (int s = 0; s < 4; ++s) EXPECT_NE(gMouseSprites[s].pixels, nullptr) << "sprite " << s;
  EXPECT_NE(gArrowLeft.pixels, nullptr);
  EXPECT_NE(gArrowRight.pixels, nullptr);
  // Loading again replaces what is still held.
  const int32_t before = memoryCurrent();
  LoadMouseSprites();
  // Reloading adds exactly one 32x32 sprite of two-byte pixels (2048 bytes). The buffers still
  // held are replaced with no net growth, and only the freed default slot adds memory.
  EXPECT_EQ(memoryCurrent(), before + 32 * 32 * 2);
  releaseCursorPictures();
}
