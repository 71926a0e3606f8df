// The game overlay's pause screen (local and network pause alike) and the network's waiting message,
// drawn into the software build's frame.
#include "battlefield/grid.h"
#include "core/lang.h"
#include "core/startup.h"
#include "core/tables.h"
#include "engine3d/pixel_format.h"
#include "logic/logic_loop.h"
#include "net/lockstep.h"
#include "platform/platform.h"
#include "render/render.h"
#include "robots/robot.h"
#include "tests/support/font_fixture.h"
#include "tests/support/golden.h"
#include "tests/support/test_paths.h"
#include "ui/gameplay.h"
#include "ui/small_map.h"
#include "ui/viewport.h"
#include "ui/view.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
class OverlayPause : public ::testing::Test {
 protected:
  void SetUp() override {
    PlatformOptions o;
    o.forceHeadless = true;
    ASSERT_TRUE(platInit(o));
    gGamma = 1.0f;
    initGammaTable();
    openDisplay();
    analysePixelFormat(PlatPixelMasks{0xF800, 0x07E0, 0x001F});
    saved1012_ = gLanguageText[1012];
    gLanguageText[1012] = "GAME PAUSED";
    savedView_[0] = gViewX, savedView_[1] = gViewY, savedView_[2] = gViewWidth, savedView_[3] = gViewHeight;
    setViewport(0, 0, 639, 479);
    gPaused = gActionPause = false;
    gKeyHelpVisible = 0;
    gNetStatusText = nullptr;
    ASSERT_TRUE(loadSampleFontsForTests());
  }
  void TearDown() override {
    freeSampleFontsForTests();
    gPaused = gActionPause = false;
    gKeyHelpVisible = 0;
    gNetStatusText = nullptr;
    disable_pause_screen = 0;
    gLanguageText[1012] = saved1012_;
    gViewX = savedView_[0], gViewY = savedView_[1], gViewWidth = savedView_[2], gViewHeight = savedView_[3];
    closeDisplay();
    platShutdown();
  }
  // The overlay over a frame of light grey, then a copy of the frame.
  std::vector<uint16_t> overlay() {
    const uint16_t grey = makeScreenPixel(200, 200, 200);
    EXPECT_EQ(lockFrame(), 1);
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) gScreenPtr[y * (gScreenPitch / 2) + x] = grey;
    unlockFrame();
    // Robots another test left in the list would put their marks over the texts, and the small map's
    // camera mark follows the camera and the map another test left: no robots, and the camera mark in
    // the frame's top right corner, away from the texts.
    Robot* const robots = gRobots;
    const ViewParams camera = view;
    const int32_t mapX = map_size_x, mapY = map_size_y, centreX = gMapCentreX, centreY = gMapCentreY;
    gRobots = nullptr;
    map_size_x = map_size_y = 64;
    view.x = view.y = 6400.0f;
    gMapCentreX = 580;
    gMapCentreY = 40;
    drawGameOverlay();
    gRobots = robots;
    view = camera;
    map_size_x = mapX, map_size_y = mapY, gMapCentreX = centreX, gMapCentreY = centreY;
    EXPECT_EQ(lockFrame(), 1);
    std::vector<uint16_t> out(640 * 480);
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) out[y * 640 + x] = gScreenPtr[y * (gScreenPitch / 2) + x];
    unlockFrame();
    return out;
  }
  // Pixels other than the grey and black in a band of rows: what a text left there.
  static int textPixels(const std::vector<uint16_t>& f, int top, int bottom) {
    const uint16_t grey = makeScreenPixel(200, 200, 200);
    int n = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = 0; x < 640; ++x) n += f[y * 640 + x] != grey && f[y * 640 + x] != 0;
    return n;
  }
  static std::vector<uint8_t> rgb(const std::vector<uint16_t>& f) {
    std::vector<uint8_t> out(f.size() * 3);
    for (size_t i = 0; i < f.size(); ++i) {
      out[i * 3] = static_cast<uint8_t>(((f[i] >> 11) & 31) * 255 / 31);
      out[i * 3 + 1] = static_cast<uint8_t>(((f[i] >> 5) & 63) * 255 / 63);
      out[i * 3 + 2] = static_cast<uint8_t>((f[i] & 31) * 255 / 31);
    }
    return out;
  }
  const char* saved1012_ = nullptr;
  int savedView_[4] = {};
};

// Either pause darkens the frame with the checkerboard and prints the pause text; so does the key help,
// which hides the text; disable_pause_screen leaves the frame as it is.
TEST_F(OverlayPause, NetworkPauseDarkensAndPrintsLikeTheLocalPause) {
  const uint16_t grey = makeScreenPixel(200, 200, 200);
  struct Case {
    bool paused, actionPause;
    uint8_t help;
    int32_t disabled;
    bool darkened, text;
  } cases[] = {
      {false, false, 0, 0, false, false}, {true, false, 0, 0, true, true},  {false, true, 0, 0, true, true},
      {false, true, 1, 0, true, false},   {false, true, 0, 1, false, false}, {true, true, 0, 0, true, true},
  };
  for (const Case& c : cases) {
    gPaused = c.paused;
    gActionPause = c.actionPause;
    gKeyHelpVisible = c.help;
    disable_pause_screen = c.disabled;
    const std::vector<uint16_t> f = overlay();
    SCOPED_TRACE(testing::Message() << "paused " << c.paused << " network " << c.actionPause << " help "
                                    << int(c.help) << " disabled " << c.disabled);
    // Row 300 (even): the even pixels go black, the odd ones stay; row 301 the other way round.
    EXPECT_EQ(f[300 * 640 + 100] == 0, c.darkened);
    EXPECT_EQ(f[300 * 640 + 101], grey);
    EXPECT_EQ(f[301 * 640 + 101] == 0, c.darkened);
    EXPECT_EQ(f[301 * 640 + 100], grey);
    if (!c.help) {
      EXPECT_EQ(textPixels(f, 235, 275) > 100, c.text);
    }
  }
}

// The waiting text is centred on 320 at y 100 over a black copy one pixel down and right; none
// without a text.
TEST_F(OverlayPause, NetworkMessageIsPrintedCentredWithItsShadow) {
  std::vector<uint16_t> f = overlay();
  EXPECT_EQ(textPixels(f, 95, 140), 0);
  gNetStatusText = "Waiting for all players to join";
  f = overlay();
  int left = 640, right = -1, dark = 0;
  for (int y = 95; y < 140; ++y)
    for (int x = 0; x < 640; ++x) {
      const uint16_t p = f[y * 640 + x];
      if (p == 0) ++dark;
      else if (p != makeScreenPixel(200, 200, 200)) left = std::min(left, x), right = std::max(right, x);
    }
  ASSERT_GT(right, left) << "the message is drawn";
  EXPECT_LE(std::abs((left + right) / 2 - 320), 3) << "centred on 320";
  EXPECT_GT(dark, 50) << "with its black copy";
  // The black copy lies one pixel right and down: past the text's lowest right pixel (the largest x + y)
  // only the copy can have drawn.
  const uint16_t grey = makeScreenPixel(200, 200, 200);
  int bx = -1, by = -1;
  for (int y = 95; y < 140; ++y)
    for (int x = 0; x < 639; ++x) {
      const uint16_t p = f[y * 640 + x];
      if (p != 0 && p != grey && (bx < 0 || x + y > bx + by)) bx = x, by = y;
    }
  ASSERT_GE(bx, 0);
  EXPECT_EQ(f[(by + 1) * 640 + bx + 1], 0) << "the black copy at (321, 101)";
}

// The overlay starts by clearing the translucency byte of the render state; the blend kind (bits 16 and
// 17) and the rest stay as the frame's passes left them.
TEST_F(OverlayPause, TheOverlayClearsOnlyTheTranslucencyByte) {
  const uint32_t saved = gRenderState;
  const struct {
    uint32_t before, after;
  } cases[] = {{0x20105u, 0x20005u}, {0x3FF05u, 0x30005u}, {0x00001u, 0x00001u}, {0x1FF00u, 0x10000u}};
  for (const auto& c : cases) {
    gRenderState = c.before;
    overlay();
    EXPECT_EQ(gRenderState, c.after) << std::hex << c.before;
  }
  gRenderState = saved;
}

// While keys.log is recorded, the label shows when bit 0 of the frame counter shifted right by the blink
// speed is set. A speed of 32 or more leaves nothing of a counter above 0, and a speed below 0 shifts the
// other way: bit 0 is clear, and the label stays off.
TEST_F(OverlayPause, TheRecordingLabelBlinksByTheShiftedFrameCounter) {
  const int savedFrame = gFrameCounter, savedMode = gInputMode;
  const int32_t savedX = rec_message_x, savedY = rec_message_y, savedSpeed = rec_message_blink_speed;
  rec_message_x = 280;
  rec_message_y = 400;
  const struct {
    int frame, speed;
    bool shown;
  } cases[] = {{1, 0, true},   {2, 0, false},  {2, 1, true},   {4, 1, false},  {8, 3, true},
               {7, 3, false},  {1, 32, false}, {3, 33, false}, {1, -32, false}, {3, -1, false},
               {0x40000000, 30, true}, {0x7FFFFFFF, 31, false}};
  for (const auto& c : cases) {
    gFrameCounter = c.frame;
    rec_message_blink_speed = c.speed;
    gInputMode = 0;
    const std::vector<uint16_t> live = overlay();
    gInputMode = 1;
    const std::vector<uint16_t> recording = overlay();
    int label = 0;
    for (int y = 380; y < 420; ++y)
      for (int x = 0; x < 640; ++x) label += live[y * 640 + x] != recording[y * 640 + x];
    EXPECT_EQ(label > 20, c.shown) << "frame " << c.frame << " speed " << c.speed << ": " << label << " pixels";
  }
  gFrameCounter = savedFrame;
  gInputMode = savedMode;
  rec_message_x = savedX, rec_message_y = savedY, rec_message_blink_speed = savedSpeed;
}

TEST_F(OverlayPause, NetworkPauseAndMessageGolden) {
  gActionPause = true;
  gNetStatusText = "Waiting for all players to join";
  std::vector<uint16_t> f = overlay();
  // Only the band of the two texts: the marks of the small map and the cursor follow what other tests
  // left in the map and the input state.
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x)
      if (y < 80 || y > 260 || x < 150 || x > 490) f[y * 640 + x] = 0;
  const GoldenCheck g =
      checkGoldenPicture(std::string(KV_SOURCE_DIR) + "/tests/ui/golden/overlay-network-pause.png",
                         std::string(KV_BUILD_DIR) + "/ui_failures", "overlay-network-pause", 640, 480, rgb(f));
  if (g.result == GoldenResult::Updated) GTEST_SKIP() << g.message;
  if (g.result == GoldenResult::Mismatch) FAIL() << g.message;
}
}  // namespace
