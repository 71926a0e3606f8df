// The Glide-style build's frame steps on the layer's recording fake: the back-buffer lock the 2D routines
// write through, what a refused lock and the background leave undrawn, the present's pace in the
// background, and video frames written into the front buffer and shown without a swap.
#include "core/startup.h"
#include "platform/platform.h"
#include "platform/window.h"
#include "render/glide/glide_internal.h"
#include "tests/engine3d/engine_fixture.h"
#include "ui/draw2d.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {
constexpr uint16_t RED = 0xF800, GREEN = 0x07E0;

class GlideFrame : public enginetest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    PlatformOptions o;
    o.forceHeadless = true;
    ASSERT_TRUE(platInit(o));
    dev_ = std::make_unique<PlatGlideDevice>();
    glideUseDevice(dev_.get());
    openDisplay();
    dev_->recording = true;
    dev_->calls.clear();
  }
  void TearDown() override {
    gAppActive = 1;
    closeDisplay();
    glideUseDevice(nullptr);
    platShutdown();
    EngineTest::TearDown();
  }
  static uint16_t at(const std::vector<uint16_t>& b, int x, int y) { return b[static_cast<size_t>(y) * 640 + x]; }
  std::unique_ptr<PlatGlideDevice> dev_;
};

TEST_F(GlideFrame, TheFrameLockIsAWriteOnlyBackBufferWithThePipelineOff) {
  ASSERT_EQ(lockFrame(), 1);
  const auto locks = dev_->of("grLfbLock");
  ASSERT_EQ(locks.size(), 1u);
  EXPECT_EQ(locks[0].args, (std::vector<int64_t>{PGR_LFB_WRITE_ONLY, PGR_BUFFER_BACKBUFFER, PGR_LFBWRITEMODE_565,
                                                  PGR_ORIGIN_UPPER_LEFT, 0}));
  ASSERT_NE(gScreenPtr, nullptr);
  EXPECT_EQ(gScreenPitch, static_cast<int>(PlatGlideDevice::LFB_STRIDE));
  unlockFrame();
  EXPECT_EQ(gScreenPtr, nullptr);
  EXPECT_EQ(dev_->of("grLfbUnlock").at(0).args, (std::vector<int64_t>{PGR_LFB_WRITE_ONLY, PGR_BUFFER_BACKBUFFER}));
}

TEST_F(GlideFrame, A2DFillAfterATranslucentStateIsStillOpaqueInTheBackBuffer) {
  // A grey background, then the transparent blend the menu panels leave behind.
  ASSERT_EQ(lockFrame(), 1);
  fillRect(0, 0, 639, 479, 0x8410);
  unlockFrame();
  glideTransparentBlend();
  dev_->ConstantColorValue(0x40FFFFFFu);
  ASSERT_EQ(lockFrame(), 1);
  fillRect(100, 100, 199, 149, RED);
  unlockFrame();
  const std::vector<uint16_t>& back = dev_->MemoryBuffer(PGR_BUFFER_BACKBUFFER);
  EXPECT_EQ(at(back, 150, 120), RED);
  EXPECT_EQ(at(back, 99, 120), 0x8410);
  EXPECT_EQ(at(back, 200, 120), 0x8410);
  // Nothing reached the window before the present; the swap shows the frame.
  presentFrame();
  EXPECT_EQ(at(platLastFrame(), 150, 120), RED);
}

TEST_F(GlideFrame, ARefusedOrInactiveLockDrawsNothingAndIsCountedOnlyWhenRefused) {
  struct Case {
    const char* what;
    bool active;
    int failures;  // locks the board refuses
    int counted;   // how many the counter rises by
    size_t lockCalls;
  };
  const Case cases[] = {
      {"refused by the board", true, 1, 1, 1},
      {"application in the background", false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    dev_->calls.clear();
    gAppActive = c.active ? 1 : 0;
    dev_->failLfbLocks = c.failures;
    const int before = gLfbLockFailures;
    EXPECT_EQ(lockFrame(), 0) << c.what;
    EXPECT_EQ(gScreenPtr, nullptr) << c.what;
    EXPECT_EQ(gLfbLockFailures - before, c.counted) << c.what;
    EXPECT_EQ(dev_->of("grLfbLock").size(), c.lockCalls) << c.what;
    dev_->failLfbLocks = 0;
  }
  gAppActive = 1;
  // The next frame locks as usual.
  EXPECT_EQ(lockFrame(), 1);
  unlockFrame();
}

// Each lock and unlock asked for goes to the board: a second lock while one is held is the board's to
// refuse (counted, no pointer to draw through), and the unlock ends the lock still held.
TEST_F(GlideFrame, EveryLockAndUnlockGoesToTheBoard) {
  ASSERT_EQ(lockFrame(), 1);
  const int before = gLfbLockFailures;
  EXPECT_EQ(lockFrame(), 0) << "the board holds one lock of the back buffer at a time";
  EXPECT_EQ(gLfbLockFailures, before + 1);
  EXPECT_EQ(gScreenPtr, nullptr);
  unlockFrame();
  EXPECT_EQ(dev_->of("grLfbLock").size(), 2u);
  ASSERT_EQ(dev_->of("grLfbUnlock").size(), 1u);
  // The unlock gave the board's lock back: the next frame locks as usual.
  ASSERT_EQ(lockFrame(), 1);
  EXPECT_NE(gScreenPtr, nullptr);
  unlockFrame();
  // An unlock without a lock reaches the board too, which has nothing to end; no pointer is left.
  dev_->calls.clear();
  unlockFrame();
  EXPECT_EQ(dev_->of("grLfbUnlock").size(), 1u);
  EXPECT_EQ(gScreenPtr, nullptr);
  EXPECT_EQ(gLfbLockFailures, before + 1);
}

// The present sleeps in the background and swaps; a lock it finds held stays the screen's to end.
TEST_F(GlideFrame, ThePresentSwapsWithoutEndingAHeldLock) {
  ASSERT_EQ(lockFrame(), 1);
  uint16_t* const held = gScreenPtr;
  presentFrame();
  EXPECT_EQ(dev_->of("grBufferSwap").size(), 1u);
  EXPECT_TRUE(dev_->of("grLfbUnlock").empty());
  EXPECT_EQ(gScreenPtr, held);
  unlockFrame();
  EXPECT_EQ(dev_->of("grLfbUnlock").size(), 1u);
  EXPECT_EQ(gScreenPtr, nullptr);
}

TEST_F(GlideFrame, InTheBackgroundThePresentWaitsHalfASecondAndStillSwaps) {
  gAppActive = 0;
  const uint32_t start = platTicks();
  presentFrame();
  const uint32_t took = platTicks() - start;
  EXPECT_GE(took, 500u);
  EXPECT_EQ(dev_->of("grBufferSwap").size(), 1u);
  gAppActive = 1;
  const uint32_t again = platTicks();
  presentFrame();
  EXPECT_LT(platTicks() - again, 500u);
  EXPECT_EQ(dev_->of("grBufferSwap").size(), 2u);
}

// The board keeps its texture source across a swap: the present leaves the current slot alone, so the
// next frame's first face with that slot selects nothing.
TEST_F(GlideFrame, ThePresentKeepsTheCurrentTexture) {
  const int32_t saved = gCurrentTexture;
  gCurrentTexture = 7;
  presentFrame();
  EXPECT_EQ(gCurrentTexture, 7);
  gCurrentTexture = saved;
}

TEST_F(GlideFrame, AClearIsBlackWithTheFarthestDepth) {
  clearFrame();
  const auto clears = dev_->of("grBufferClear");
  ASSERT_EQ(clears.size(), 1u);
  EXPECT_EQ(clears[0].args, (std::vector<int64_t>{0, 0, 0xFFFF}));
}

// A frame whose last pass left depth writes off (translucent effects, water, an overlay) still starts
// from the farthest depth, with colour only where the clear asks, and the caller's mask is put back.
TEST_F(GlideFrame, BothClearsResetTheDepthEvenWithDepthWritesOff) {
  struct Case {
    const char* name;
    void (*clear)();
    uint16_t colourAfter;
  };
  const Case cases[] = {{"clearFrame", clearFrame, 0}, {"clearDepth", clearDepth, RED}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The previous frame: red colour and near depths everywhere.
    dev_->DepthMask(true);
    dev_->BufferClear(0xFF0000, 0, 0x1234);
    dev_->DepthMask(false);
    c.clear();
    const std::vector<uint16_t>& depth = dev_->MemoryBuffer(PGR_BUFFER_AUXBUFFER);
    const std::vector<uint16_t>& colour = dev_->MemoryBuffer(PGR_BUFFER_BACKBUFFER);
    EXPECT_TRUE(std::all_of(depth.begin(), depth.end(), [](uint16_t d) { return d == 0xFFFF; }));
    EXPECT_EQ(at(colour, 0, 0), c.colourAfter);
    EXPECT_EQ(at(colour, 639, 479), c.colourAfter);
    EXPECT_FALSE(dev_->State().depthMask);
    EXPECT_TRUE(dev_->State().rgbMask);
  }
  // With depth writes on the clear leaves them on.
  dev_->DepthMask(true);
  clearDepth();
  EXPECT_TRUE(dev_->State().depthMask);
}

TEST_F(GlideFrame, VideoFramesGoIntoTheFrontBufferAndShowWithoutASwap) {
  // Something else in the back buffer: the video must not go there.
  ASSERT_EQ(lockFrame(), 1);
  fillRect(0, 0, 639, 479, GREEN);
  unlockFrame();
  dev_->calls.clear();
  ASSERT_EQ(lockVideoFrame(), 1);
  const auto locks = dev_->of("grLfbLock");
  ASSERT_EQ(locks.size(), 1u);
  EXPECT_EQ(locks[0].args, (std::vector<int64_t>{PGR_LFB_WRITE_ONLY, PGR_BUFFER_FRONTBUFFER, PGR_LFBWRITEMODE_565,
                                                  PGR_ORIGIN_UPPER_LEFT, 0}));
  ASSERT_NE(gScreenPtr, nullptr);
  for (int x = 10; x < 20; ++x) gScreenPtr[5 * (gScreenPitch / 2) + x] = RED;
  unlockVideoFrame();
  EXPECT_EQ(gScreenPtr, nullptr);
  EXPECT_TRUE(dev_->of("grBufferSwap").empty());
  EXPECT_EQ(at(dev_->MemoryBuffer(PGR_BUFFER_FRONTBUFFER), 15, 5), RED);
  EXPECT_EQ(at(dev_->MemoryBuffer(PGR_BUFFER_BACKBUFFER), 15, 5), GREEN);
  EXPECT_EQ(at(platLastFrame(), 15, 5), RED);
  EXPECT_EQ(at(platLastFrame(), 15, 6), 0);

  // In the background, or with the lock refused, the frame is skipped; only a refusal is counted.
  dev_->calls.clear();
  gAppActive = 0;
  EXPECT_EQ(lockVideoFrame(), 0);
  EXPECT_TRUE(dev_->of("grLfbLock").empty());
  gAppActive = 1;
  dev_->failLfbLocks = 1;
  const int before = gLfbLockFailures;
  EXPECT_EQ(lockVideoFrame(), 0);
  EXPECT_EQ(gLfbLockFailures, before + 1);
  EXPECT_EQ(gScreenPtr, nullptr);
  unlockVideoFrame();
  EXPECT_TRUE(dev_->of("grLfbUnlock").empty());
}

// A second video lock while one is held is asked of the board, which refuses it: counted, no pointer;
// the held lock is still given back once.
TEST_F(GlideFrame, ASecondVideoLockGoesToTheBoardToRefuse) {
  ASSERT_EQ(lockVideoFrame(), 1);
  dev_->calls.clear();
  const int before = gLfbLockFailures;
  EXPECT_EQ(lockVideoFrame(), 0);
  EXPECT_EQ(dev_->of("grLfbLock").size(), 1u);
  EXPECT_EQ(gLfbLockFailures, before + 1);
  EXPECT_EQ(gScreenPtr, nullptr);
  // The window is shown from a read lock of its own; the video's write lock is given back once.
  const auto writeUnlocks = [&] {
    size_t n = 0;
    for (const auto& c : dev_->of("grLfbUnlock")) n += c.args[0] == PGR_LFB_WRITE_ONLY;
    return n;
  };
  unlockVideoFrame();
  EXPECT_EQ(writeUnlocks(), 1u);
  unlockVideoFrame();
  EXPECT_EQ(writeUnlocks(), 1u);
}
}  // namespace
