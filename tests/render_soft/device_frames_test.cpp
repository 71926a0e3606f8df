// The display device and the frame operations: constants, clears, presentation, half resolution.
#include "soft_fixture.h"

#include "core/screen_pixel.h"
#include "logic/bitmap.h"
#include "platform/window.h"
#include "ui/main_window.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include "tests/support/test_paths.h"
#include "tests/support/test_support.h"

namespace {
struct PackingCase {
  int format;
  uint32_t rbHalf, greenHalf, add;
  int bigShift;
};

TEST_F(SoftRender, PixelPackingConstantsOfBothFormats) {
  // The values for 5-6-5 and 5-5-5 displays, worked out by hand from the channel masks.
  const PackingCase cases[] = {{565, 0x007c007c, 0x00007e00, 0x20000004, 4}, {555, 0x007c007c, 0x00007c00, 0x20000008, 5}};
  for (const PackingCase& c : cases) {
    open(c.format, 0);
    SCOPED_TRACE(c.format);
    EXPECT_EQ(gPacking.rbMask, (uint64_t{c.rbHalf} << 32) | c.rbHalf);
    EXPECT_EQ(gPacking.greenMask, (uint64_t{c.greenHalf} << 32) | c.greenHalf);
    EXPECT_EQ(gPacking.add, c.add);
    EXPECT_EQ(gPacking.bigShift, c.bigShift);
  }
}

TEST_F(SoftRender, PixelPackingOfFullByteChannels) {
  // A channel of eight bits or more loses nothing: red's carry bit would sit at bit 32, past the word.
  const int32_t saved[3] = {gRedLoss, gGreenLoss, gBlueLoss};
  const struct {
    int rl, gl, bl;
    uint32_t add;
    int bigShift;
  } cases[] = {{0, 0, 0, 0x00000001, -1}, {0, 2, 3, 0x00000004, 4}, {1, 0, 0, 0x80000001, -1}};
  for (const auto& c : cases) {
    gRedLoss = c.rl;
    gGreenLoss = c.gl;
    gBlueLoss = c.bl;
    computePixelPacking();
    EXPECT_EQ(gPacking.add, c.add) << c.rl << c.gl << c.bl;
    EXPECT_EQ(gPacking.bigShift, c.bigShift) << c.rl << c.gl << c.bl;
  }
  gRedLoss = saved[0];
  gGreenLoss = saved[1];
  gBlueLoss = saved[2];
  computePixelPacking();
}

// Every colour follows the six values the format analysis leaves, not a copy taken at opening: a
// 5-5-5 format set after the display opened at 5-6-5 packs pixels and builds ramps as 5-5-5.
TEST_F(SoftRender, ColoursFollowTheFormatValuesAsTheyStand) {
  const int32_t saved[6] = {gRedShift, gRedLoss, gGreenShift, gGreenLoss, gBlueShift, gBlueLoss};
  gRedShift = 10, gRedLoss = 3, gGreenShift = 5, gGreenLoss = 3, gBlueShift = 0, gBlueLoss = 3;
  EXPECT_EQ(packPixel(255, 0, 0), 0x7c00);
  EXPECT_EQ(packPixel(0, 255, 0), 0x03e0);
  EXPECT_EQ(packPixel(0, 0, 255), 0x001f);
  const uint8_t white[3] = {255, 255, 255};
  std::memcpy(wuc_water_color, white, 3);
  buildLiquidRamps();
  EXPECT_EQ(gWaterRamp[255], packPixel(254, 254, 254));
  EXPECT_EQ(gWaterRamp[255], 0x7fff);
  gRedShift = saved[0], gRedLoss = saved[1], gGreenShift = saved[2], gGreenLoss = saved[3], gBlueShift = saved[4],
  gBlueLoss = saved[5];
}

TEST_F(SoftRender, OpenLeavesTheScreenOnTheClearedMemoryFrame) {
  EXPECT_EQ(gScreenPtr, gFrameBuffer);
  EXPECT_EQ(gScreenPitch, 1280);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(gFrameBuffer) % 32, 0u);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(gDepthBuffer) - reinterpret_cast<uint8_t*>(gFrameBuffer), 614400);
  for (int i = 0; i < 640 * 480; i += 997) {
    EXPECT_EQ(gFrameBuffer[i], 0);
    EXPECT_EQ(gDepthBuffer[i], 0x7fff);
  }
  EXPECT_EQ(gSpanBatchCount, 0);
  EXPECT_EQ(gCurrentTexture, -1);
}

// Opening the display fills the back surface and then the visible one with colour 0: a display opened
// again shows nothing of the frames presented before.
TEST_F(SoftRender, OpeningFillsBothSurfacesWithBlack) {
  for (uint16_t colour : {uint16_t{0x1234}, uint16_t{0x4321}}) {
    std::fill_n(gFrameBuffer, 640 * 480, colour);
    presentFrame();
  }
  openDisplay();
  auto black = [] {
    const uint16_t* p = softVisibleSurface();
    return std::all_of(p, p + 640 * 480, [](uint16_t v) { return v == 0; });
  };
  EXPECT_TRUE(black()) << "the visible surface";
  // A half-resolution present with the picture already on the surface only flips: the back surface shows.
  gHalfResolution = 1;
  gFrameNeedsDoubling = 0;
  presentFrame();
  EXPECT_TRUE(black()) << "the back surface";
}

// The opening lines of DEBUG.LOG: the steps' lines in order, each on a line of its own but for "Done",
// which the closing line follows on the same line, in the game without a stretching blitter and with
// the one a test may switch on.
TEST_F(SoftRender, OpeningTheDisplayLogsItsStepsInDebugLog) {
  const std::string head =
      "Creating DirectDraw object\nCreating DirectDraw2 object\nSetting cooperative level\nCreating primary surface\n"
      "Retrieving back buffer\nBack buffer located in system memory\nFormat: RGB565  (11,3) (5,2) (0,3)\n";
  const std::string tail =
      "_rbMask = 0\n007c007c007c007c\n00007e0000007e00\n2000000420000004\n_bigShift = 4\n_add = 536870916\n"
      "Clear buffer\nClear z-buffer\nDoneInitialization complete\n";
  for (bool stretch : {false, true}) {
    SCOPED_TRACE(stretch);
    softSetCanStretch(stretch);
    ScopedTempDir dir;
    closeDebugLogsForTests();
    openDebugLogsIn(dir.path());
    openDisplay();
    closeDebugLogsForTests();
    const std::string expected =
        head + (stretch ? "Creating small rendering surface in video memory\n" : "No hardware stretching available\n") + tail;
    EXPECT_NE(dir.read("DEBUG.LOG").find(expected), std::string::npos) << dir.read("DEBUG.LOG");
    EXPECT_EQ(gCanStretch, stretch);
  }
}

TEST_F(SoftRender, DrawTriangleGivesTheCallerItsDepthBack) {
  flatTexture(1, 0xff);
  selectTexture(1);
  GrVertex a = V(10, 10, 0.5f), b = V(100, 10, 0.25f), c = V(10, 100, 0.125f);
  a.z = 1.5f;
  b.z = -7.0f;
  c.z = 123456.0f;
  drawTriangle(&a, &b, &c);
  EXPECT_EQ(a.z, 1.5f);
  EXPECT_EQ(b.z, -7.0f);
  EXPECT_EQ(c.z, 123456.0f);
  EXPECT_EQ(gSpanBatchCount, 1);
}

// A display opened again in one process (the level viewer, tools) starts with nothing of the first
// opening: no queued spans, no texture, the same frame block cleared.
TEST_F(SoftRender, OpeningAgainStartsWithoutQueuedSpansOrTextures) {
  flatTexture(1, 0xff);
  selectTexture(1);
  GrVertex a = V(10, 10), b = V(100, 10), c = V(10, 100);
  drawTriangle(&a, &b, &c);
  ASSERT_GT(gSpanRecordCount, 0);
  ASSERT_NE(gTextureDescriptors[1].block, nullptr);
  uint16_t* const frame = gFrameBuffer;
  gFrameBuffer[1000] = 0x1234;

  openDisplay();
  EXPECT_EQ(gSpanBatchCount, 0);
  EXPECT_EQ(gSpanRecordCount, 0);
  EXPECT_EQ(gQueuedRenderState, -1);
  EXPECT_EQ(gTextureLoaded[1], 0);
  EXPECT_EQ(gTextureDescriptors[1].block, nullptr);
  EXPECT_EQ(gCurrentTexture, -1);
  EXPECT_EQ(gDescriptorSlot, -1);
  EXPECT_EQ(gFrameBuffer, frame);
  EXPECT_EQ(gFrameBuffer[1000], 0);

  // Nothing drawn before a new selection: the old texture is gone.
  drawTriangle(&a, &b, &c);
  flushSpans();
  EXPECT_EQ(gFrameBuffer[(40 * 640) + 20], 0);
}

TEST_F(SoftRender, ClearsDoNothingWhileDisabled) {
  gFrameBuffer[1000] = 0x1234;
  gDepthBuffer[1000] = 5;
  disable_wuc_triangle = 1;
  clearFrame();
  clearDepth();
  EXPECT_EQ(gFrameBuffer[1000], 0x1234);
  EXPECT_EQ(gDepthBuffer[1000], 5);
  disable_wuc_triangle = 0;
  clearDepth();
  EXPECT_EQ(gFrameBuffer[1000], 0x1234);
  EXPECT_EQ(gDepthBuffer[1000], 0x7fff);
  clearFrame();
  EXPECT_EQ(gFrameBuffer[1000], 0);
}

// Holding B freezes the picture through the game's key state (what keys.log playback sets).
TEST_F(SoftRender, ClearsDoNothingWhileTheGameHoldsB) {
  gFrameBuffer[1000] = 0x1234;
  gDepthBuffer[1000] = 5;
  gKeyState[0x42] = 0x80;
  clearFrame();
  clearDepth();
  gKeyState[0x42] = 0;
  EXPECT_EQ(gFrameBuffer[1000], 0x1234);
  EXPECT_EQ(gDepthBuffer[1000], 5);
  clearFrame();
  clearDepth();
  EXPECT_EQ(gFrameBuffer[1000], 0);
  EXPECT_EQ(gDepthBuffer[1000], 0x7fff);
}

TEST_F(SoftRender, HalfResolutionClearsTouchOnlyTheQuarter) {
  gFrameBuffer[300 * 640 + 400] = 0x4321;
  gDepthBuffer[300 * 640 + 400] = 9;
  gFrameBuffer[100 * 640 + 100] = 0x4321;
  gHalfResolution = 1;
  clearFrame();
  EXPECT_EQ(gFrameBuffer[300 * 640 + 400], 0x4321);
  EXPECT_EQ(gDepthBuffer[300 * 640 + 400], 9);
  EXPECT_EQ(gFrameBuffer[100 * 640 + 100], 0);
}

TEST_F(SoftRender, PresentShowsTheFrameAndForgetsTheTexture) {
  flatTexture(2, 0xe0);
  selectTexture(2);
  rect(100, 100, 200, 200);
  const uint32_t before = platPresentCount();
  presentFrame();
  EXPECT_EQ(platPresentCount(), before + 1);
  EXPECT_EQ(gCurrentTexture, -1);
  ASSERT_EQ(platLastFrame().size(), 640u * 480u);
  // The queued triangles were drawn before the frame went out.
  EXPECT_EQ(platLastFrame()[150 * 640 + 150], shade332(0xe0, 14));
  EXPECT_EQ(platLastFrame()[50 * 640 + 50], 0);
}

// The visible surface is given to the window as it is: the frame is copied once per present (memory
// frame to back surface), and the last frame is copied out only when asked for, the frame as presented
// even when the next one is being drawn, a video frame is being written or flips are off.
TEST_F(SoftRender, PresentCopiesTheLastFrameOnlyWhenAskedFor) {
  for (int noSync : {0, 1}) {
    SCOPED_TRACE(noSync);
    wuc_no_sync = noSync;
    for (int frame = 0; frame < 3; ++frame) {
      std::fill_n(gFrameBuffer, 640 * 480, static_cast<uint16_t>(0x1000 + frame));
      presentFrame();
    }
    const uint32_t copies = platStoredFrameCopies();
    for (int frame = 3; frame < 6; ++frame) {
      std::fill_n(gFrameBuffer, 640 * 480, static_cast<uint16_t>(0x1000 + frame));
      presentFrame();
    }
    EXPECT_EQ(platStoredFrameCopies(), copies);
    // The next frame is drawn (and, at half resolution, put on its surface) before anyone asks.
    std::fill_n(gFrameBuffer, 640 * 480, uint16_t{0x7777});
    gHalfResolution = 1;
    endScene();
    ASSERT_EQ(lockFrame(), 1);
    std::fill_n(gScreenPtr, 640 * 480, uint16_t{0x6666});
    gHalfResolution = 0;
    ASSERT_EQ(platLastFrame().size(), 640u * 480u);
    EXPECT_EQ(platLastFrame()[0], 0x1005);
    EXPECT_EQ(platLastFrame()[640 * 480 - 1], 0x1005);
    EXPECT_EQ(platStoredFrameCopies(), copies + 1);
    EXPECT_EQ(platLastFrame()[1234], 0x1005);
    EXPECT_EQ(platStoredFrameCopies(), copies + 1);
    // A video frame written into the visible surface shows only once it is presented.
    presentFrame();
    ASSERT_EQ(lockVideoFrame(), 1);
    std::fill_n(gScreenPtr, 640 * 480, uint16_t{0x2222});
    EXPECT_EQ(platLastFrame()[99], 0x7777);
    unlockVideoFrame();
    EXPECT_EQ(platLastFrame()[99], 0x2222);
  }
  wuc_no_sync = 0;
}

// Half resolution: each picture pixel of the top-left quarter becomes a 2x2 block.
void expectDoubled(const std::vector<uint16_t>& shown, const std::vector<uint16_t>& quarter) {
  for (int y = 0; y < 240; y += 7)
    for (int x = 0; x < 320; x += 5) {
      const uint16_t p = quarter[y * 320 + x];
      ASSERT_EQ(shown[(2 * y) * 640 + 2 * x], p) << x << "," << y;
      ASSERT_EQ(shown[(2 * y + 1) * 640 + 2 * x + 1], p) << x << "," << y;
    }
}

std::vector<uint16_t> quarterOfFrame() {
  std::vector<uint16_t> q(320 * 240);
  for (int y = 0; y < 240; ++y) std::memcpy(&q[y * 320], gFrameBuffer + y * 640, 640);
  return q;
}

TEST_F(SoftRender, HalfResolutionFrameWithoutOverlayIsDoubledByPresent) {
  for (bool stretch : {false, true}) {
    SCOPED_TRACE(stretch);
    softSetCanStretch(stretch);
    gHalfResolution = 1;
    clearFrame();
    for (int i = 0; i < 320 * 240; ++i) gFrameBuffer[(i / 320) * 640 + i % 320] = static_cast<uint16_t>(i * 7);
    beginScene(0);
    endScene();
    presentFrame();
    expectDoubled(platLastFrame(), quarterOfFrame());
    gHalfResolution = 0;
  }
}

TEST_F(SoftRender, HalfResolutionOverlayIsDrawnOverThePictureDoubledOnce) {
  gHalfResolution = 1;
  clearFrame();
  for (int i = 0; i < 320 * 240; ++i) gFrameBuffer[(i / 320) * 640 + i % 320] = static_cast<uint16_t>(i * 3 + 1);
  endScene();
  const std::vector<uint16_t> quarter = quarterOfFrame();
  ASSERT_EQ(lockFrame(), 1);
  EXPECT_NE(gScreenPtr, gFrameBuffer);
  EXPECT_EQ(gScreenPitch, 1280);
  gScreenPtr[400 * 640 + 600] = 0xabcd;  // 2D at full resolution, over the doubled picture
  unlockFrame();
  presentFrame();
  const std::vector<uint16_t>& shown = platLastFrame();
  EXPECT_EQ(shown[400 * 640 + 600], 0xabcd);  // a second doubling would have painted over it
  EXPECT_EQ(shown[10 * 640 + 20], quarter[5 * 320 + 10]);
  EXPECT_EQ(gFrameNeedsDoubling, 0);
}

// After a present (and after a video frame) 2D drawing without a lock goes to the memory frame, never
// into the surface the window is showing.
TEST_F(SoftRender, DrawingAfterAPresentLeavesTheShownSurfaceAlone) {
  gHalfResolution = 1;
  endScene();
  ASSERT_EQ(lockFrame(), 1);
  unlockFrame();
  presentFrame();
  EXPECT_EQ(gScreenPtr, gFrameBuffer);
  EXPECT_EQ(gScreenPitch, 1280);
  ASSERT_EQ(lockVideoFrame(), 1);
  EXPECT_EQ(gScreenPtr, softVisibleSurface());
  unlockVideoFrame();
  EXPECT_EQ(gScreenPtr, gFrameBuffer);
  const uint16_t before = softVisibleSurface()[7 * 640 + 9];
  gScreenPtr[7 * 640 + 9] = static_cast<uint16_t>(before ^ 0xffff);
  EXPECT_EQ(softVisibleSurface()[7 * 640 + 9], before);
}

TEST_F(SoftRender, LostSurfacesDropOneFrame) {
  gFrameBuffer[0] = 0x1111;
  presentFrame();
  const uint32_t shown = platPresentCount();
  softSimulateLostSurfaces();
  EXPECT_EQ(lockFrame(), 1);  // full resolution needs no surface
  gHalfResolution = 1;
  EXPECT_EQ(lockFrame(), 0);
  presentFrame();  // restores, waits and shows nothing
  EXPECT_EQ(platPresentCount(), shown);
  EXPECT_EQ(lockFrame(), 1);
  unlockFrame();
  gHalfResolution = 0;
  presentFrame();
  EXPECT_EQ(platPresentCount(), shown + 1);
}

// With the stretching blitter a lost surface refuses the lock only while the picture still has to be
// stretched; once it is on the target the target is locked as it is (and the present drops the frame).
TEST_F(SoftRender, StretchingLockRefusesALostSurfaceOnlyWhileThePictureWaits) {
  softSetCanStretch(true);
  gHalfResolution = 1;
  endScene();
  softSimulateLostSurfaces();
  EXPECT_EQ(lockFrame(), 0);
  EXPECT_EQ(gFrameNeedsDoubling, 1);
  presentFrame();  // restores and drops the frame
  endScene();
  ASSERT_EQ(lockFrame(), 1);  // stretched now
  unlockFrame();
  softSimulateLostSurfaces();
  ASSERT_EQ(lockFrame(), 1);  // a second 2D pass of the same frame
  EXPECT_EQ(gScreenPitch, 1280);
  EXPECT_NE(gScreenPtr, gFrameBuffer);
  unlockFrame();
  const uint32_t shown = platPresentCount();
  presentFrame();
  EXPECT_EQ(platPresentCount(), shown);
  // Without the blitter the doubled picture's target still counts.
  softSetCanStretch(false);
  endScene();
  ASSERT_EQ(lockFrame(), 1);
  unlockFrame();
  softSimulateLostSurfaces();
  EXPECT_EQ(lockFrame(), 0);
  presentFrame();
  gHalfResolution = 0;
}

TEST_F(SoftRender, NoSyncDrawsHalfResolutionOverlayIntoTheVisibleSurface) {
  wuc_no_sync = 1;
  gHalfResolution = 1;
  endScene();
  ASSERT_EQ(lockFrame(), 1);
  EXPECT_EQ(gScreenPtr, softVisibleSurface());
  unlockFrame();
  wuc_no_sync = 0;
  ASSERT_EQ(lockFrame(), 1);
  EXPECT_NE(gScreenPtr, softVisibleSurface());
  unlockFrame();
}

// The liquid ramp last chosen stays chosen when the display is opened again (the ramps are rebuilt in
// place from the colours).
TEST_F(SoftRender, OpeningAgainKeepsTheLiquidRampLastChosen) {
  gLiquidRamp = gAcidRamp;
  openDisplay();
  EXPECT_EQ(gLiquidRamp, gAcidRamp);
}

// A video frame hands the visible surface over and back; triangles queued before it stay queued, drawn
// at the next lock, so a clear in between leaves them to be drawn over it.
TEST_F(SoftRender, AVideoFrameLeavesTheQueueForTheNextLock) {
  flatTexture(3, 0x1c);
  selectTexture(3);
  rect(10, 10, 50, 50);
  ASSERT_GT(gSpanBatchCount, 0);
  ASSERT_EQ(lockVideoFrame(), 1);
  unlockVideoFrame();
  EXPECT_GT(gSpanBatchCount, 0);
  EXPECT_EQ(gScreenPtr, gFrameBuffer);
  clearFrame();
  EXPECT_EQ(px(30, 30), 0);
  ASSERT_EQ(lockFrame(), 1);
  EXPECT_EQ(gSpanBatchCount, 0);
  EXPECT_EQ(px(30, 30), shade332(0x1c, 14));
  unlockFrame();
}

// Before the display is open there is no memory frame: the frame operations refuse, and nothing is
// queued, cleared, drawn or presented.
TEST_F(SoftRender, FrameOperationsRefuseBeforeTheDisplayIsOpen) {
  uint16_t* const frame = gFrameBuffer;
  int16_t* const depth = gDepthBuffer;
  flatTexture(3, 0x1c);
  selectTexture(3);
  gFrameBuffer = nullptr;
  gDepthBuffer = nullptr;
  const uint32_t shown = platPresentCount();
  rect(10, 10, 50, 50);
  const int queued = gSpanBatchCount;
  clearFrame();
  clearDepth();
  const int locked = lockFrame();
  presentFrame();
  const int32_t current = gCurrentTexture;
  gFrameBuffer = frame;
  gDepthBuffer = depth;
  EXPECT_EQ(queued, 0);
  EXPECT_EQ(locked, 0);
  EXPECT_EQ(platPresentCount(), shown);
  EXPECT_EQ(current, 3);
}

TEST_F(SoftRender, LockFrameFlushesTheQueue) {
  flatTexture(3, 0x1c);
  selectTexture(3);
  rect(10, 10, 50, 50);
  EXPECT_GT(gSpanBatchCount, 0);
  EXPECT_EQ(px(30, 30), 0);
  ASSERT_EQ(lockFrame(), 1);
  EXPECT_EQ(gSpanBatchCount, 0);
  EXPECT_EQ(px(30, 30), shade332(0x1c, 14));
  unlockFrame();
}
}  // namespace

namespace {
// The shipped values: the depth scale must keep the deepest view inside the 16-bit buffer, and the
// shade multiplier and liquid colours must not be zero (black triangles, invisible liquids).
TEST(SoftRenderSettings, ShippedAdjustablesAreUsable) {
  FILE* f = std::fopen((std::string(KV_SOURCE_DIR) + "/tools/gen/adjust/render_soft.tsv").c_str(), "r");
  ASSERT_NE(f, nullptr);
  char line[512];
  std::map<std::string, std::string> values;
  while (std::fgets(line, sizeof line, f)) {
    if (line[0] == '#') continue;
    char* tab = std::strchr(line, '\t');
    if (!tab) continue;
    char* tab2 = std::strchr(tab + 1, '\t');
    if (!tab2) continue;
    values[std::string(line, tab)] = std::string(tab + 1, tab2);
  }
  std::fclose(f);
  ASSERT_EQ(values.count("wuc_zbuffer_multiplicator"), 1u);
  const double k = std::atof(values["wuc_zbuffer_multiplicator"].c_str());
  // oow from the engine is 12 / view depth; the deepest view (the start-of-level flight) is about 8500.
  EXPECT_GT(k, 0.0);
  EXPECT_LT(k * 8500.0 / 12.0, 32767.0);
  EXPECT_GT(std::atof(values["nommx_light_mult"].c_str()), 0.0);
  for (const char* c : {"wuc_water_color", "wuc_acid_color", "wuc_ice_color"}) {
    int r = 0, g = 0, b = 0;
    ASSERT_EQ(std::sscanf(values[c].c_str(), "%d,%d,%d", &r, &g, &b), 3) << c;
    EXPECT_GT(r + g + b, 0) << c;
  }
  EXPECT_EQ(values["disable_wuc_triangle"], "0");
  EXPECT_EQ(values["wuc_no_sync"], "0");
}
}  // namespace

namespace {
// An animated sprite number (0x4000 | an effect bitmap's entry) draws the entry's current frame: the
// slot counted down from the entry's by the display frame counter, two frames each; a missing entry
// draws nothing.
TEST_F(SoftRender, AnAnimatedSpriteNumberDrawsTheEntrysCurrentFrame) {
  for (int slot : {40, 39, 38}) flatTexture(slot, 0xff);
  Bitmap animated;
  animated.textureSlot = 40;
  animated.frameCount = 3;
  Bitmap* const saved = gEffectBitmaps[5];
  Bitmap* const savedMissing = gEffectBitmaps[6];
  gEffectBitmaps[5] = &animated;
  gEffectBitmaps[6] = nullptr;
  const uint32_t savedFrame = gFrameCounter;
  gFrameCounter = 4;  // frame (4 >> 1) % 3 = 2: two slots below the entry's
  const SpriteQuad q{300, 200, 340, 240, 0, 0, 1, 1, 1000.0f, 0.012f};
  EXPECT_TRUE(drawSpriteQuad(q, 0x4000 | 5, SpriteKind::Bitmap, false));
  EXPECT_EQ(gCurrentTexture, 38);
  selectTexture(40);
  EXPECT_FALSE(drawSpriteQuad(q, 0x4000 | 6, SpriteKind::Bitmap, false));
  EXPECT_EQ(gCurrentTexture, 40);
  gFrameCounter = savedFrame;
  gEffectBitmaps[5] = saved;
  gEffectBitmaps[6] = savedMissing;
}
}  // namespace
