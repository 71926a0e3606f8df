// The Glide-style build's full-screen sequences on the layer's recording fake: the read-back lock of the
// talk window's screenshot key and of the intro's saved screen, the blackout's board state, the fades
// and the saved screen while the program is in the background, and the credits frame in the background.
#include "core/memory.h"
#include "core/startup.h"
#include "frontend/credits.h"
#include "frontend/frontend.h"
#include "frontend/intro.h"
#include "frontend/talk_window.h"
#include "logic/logic_loop.h"
#include "platform/input.h"
#include "platform/platform.h"
#include "platform/window.h"
#include "render/glide/glide_internal.h"
#include "tests/render_glide/back_buffer_fill.h"
#include "tests/engine3d/engine_fixture.h"
#include "ui/door.h"
#include "ui/frame_stats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

// Named for the file: the test files compiled as one unit keep their helpers apart.
namespace glide_intro_test {

namespace {
constexpr uint16_t RED = 0xF800, BLUE = 0x001F;

// A board whose program comes back to the foreground at a chosen swap.
class ActivatingBoard : public PlatGlideDevice {
 public:
  int activateAtSwap = -1;
  int swaps = 0;

 protected:
  void Swap() override {
    PlatGlideDevice::Swap();
    if (++swaps == activateAtSwap) gAppActive = 1;
  }
};

// Sleeps pass at once under an injected clock: the background's half-second presents cost nothing here.
uint32_t gFakeNow = 0;
uint32_t fakeClock() { return gFakeNow; }

class GlideIntro : public enginetest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    PlatformOptions o;
    o.forceHeadless = true;
    ASSERT_TRUE(platInit(o));
    platSetDisplayMasks(PlatPixelMasks{0xF800, 0x07E0, 0x001F});
    platClearInput();
    dev_ = std::make_unique<ActivatingBoard>();
    glideUseDevice(dev_.get());
    openDisplay();
    dev_->recording = true;
    dev_->calls.clear();
    gScreenshotSeries = 0;
    gScreenshotNumber = 0;
    resetIntroScript();
  }
  void TearDown() override {
    gAppActive = 1;
    gScreenshotSeries = 0;
    gScreenshotNumber = 0;
    gFogEnabled = 0;
    platSetClock(nullptr);
    resetIntroScript();
    closeDisplay();
    glideUseDevice(nullptr);
    platClearInput();
    platShutdown();
    EngineTest::TearDown();
  }
  size_t locksOf(int type, int buffer) const {
    size_t n = 0;
    for (const PlatGlideCall& c : dev_->of("grLfbLock"))
      if (c.args[0] == type && c.args[1] == buffer) ++n;
    return n;
  }
  std::unique_ptr<ActivatingBoard> dev_;
};

TEST_F(GlideIntro, TheReadBackIsAReadOnlyLockOfTheBackBufferInTheForegroundAndTheBackground) {
  for (const bool active : {true, false}) {
    SCOPED_TRACE(active ? "foreground" : "background");
    gAppActive = 1;
    glidetest::fillBackBuffer(active ? RED : BLUE);
    gAppActive = active ? 1 : 0;
    dev_->calls.clear();
    lockFrameForRead();
    const auto locks = dev_->of("grLfbLock");
    ASSERT_EQ(locks.size(), 1u);
    EXPECT_EQ(locks[0].args, (std::vector<int64_t>{PGR_LFB_READ_ONLY, PGR_BUFFER_BACKBUFFER, PGR_LFBWRITEMODE_ANY,
                                                    PGR_ORIGIN_UPPER_LEFT, 0}));
    ASSERT_NE(gScreenPtr, nullptr);
    const uint16_t* last = reinterpret_cast<const uint16_t*>(reinterpret_cast<const uint8_t*>(gScreenPtr) +
                                                             479 * gScreenPitch);
    EXPECT_EQ(gScreenPtr[0], active ? RED : BLUE);
    EXPECT_EQ(last[639], active ? RED : BLUE);
    unlockFrameForRead();
    EXPECT_EQ(gScreenPtr, nullptr);
    const auto unlocks = dev_->of("grLfbUnlock");
    ASSERT_EQ(unlocks.size(), 1u);
    EXPECT_EQ(unlocks[0].args, (std::vector<int64_t>{PGR_LFB_READ_ONLY, PGR_BUFFER_BACKBUFFER}));
  }
}

TEST_F(GlideIntro, ARefusedReadLockReadsNothingAndGivesTheCallersTargetBack) {
  std::vector<uint16_t> own(640 * 480, RED);
  gScreenPtr = own.data();
  gScreenPitch = 1280;
  dev_->failLfbLocks = 1;
  const int before = gLfbLockFailures;
  gScreenshotSeries = 1;
  lockFrameForRead();
  EXPECT_EQ(gScreenPtr, nullptr) << "no pointer of a refused lock";
  EXPECT_EQ(gLfbLockFailures - before, 1);
  saveScreenshot();
  EXPECT_FALSE(dir().exists("ref00000.tga")) << "nothing read, nothing written";
  unlockFrameForRead();
  EXPECT_TRUE(dev_->of("grLfbUnlock").empty());
  EXPECT_EQ(gScreenPtr, own.data());
  EXPECT_EQ(gScreenPitch, 1280);
  gScreenPtr = nullptr;
}

// A read lock the board gives is ended with the caller's own 2D target handed back (the write lock it
// goes on drawing through), not with no target at all.
TEST_F(GlideIntro, AGrantedReadLockGivesTheCallersTargetBack) {
  glidetest::fillBackBuffer(RED);
  dev_->calls.clear();
  std::vector<uint16_t> own(640 * 480, BLUE);
  gScreenPtr = own.data();
  gScreenPitch = 1280;
  lockFrameForRead();
  ASSERT_NE(gScreenPtr, nullptr);
  ASSERT_NE(gScreenPtr, own.data()) << "the read lock's own pointer";
  EXPECT_EQ(gScreenPtr[0], RED);
  unlockFrameForRead();
  EXPECT_EQ(dev_->of("grLfbUnlock").size(), 1u);
  EXPECT_EQ(gScreenPtr, own.data());
  EXPECT_EQ(gScreenPitch, 1280);
  gScreenPtr = nullptr;
}

TEST_F(GlideIntro, TheTalkWindowsDKeyWritesTheBackBufferInTheBackgroundTooAndEndsTheSeries) {
  glidetest::fillBackBuffer(BLUE);
  gAppActive = 0;
  InputMessage d{};
  d.message = MSG_KEYDOWN;
  d.param = KEY_A + ('D' - 'A');
  for (const int seriesBefore : {1, 0}) {
    gScreenshotSeries = static_cast<uint8_t>(seriesBefore);
    EXPECT_EQ(runTalkWindow(d), 0);
    EXPECT_EQ(gScreenshotSeries, 0) << "the series is off after the key";
  }
  for (const char* name : {"ref00000.tga", "ref00001.tga"}) {
    ASSERT_TRUE(dir().exists(name)) << name;
    const std::string bytes = dir().read(name);
    std::vector<uint16_t> pixels;
    ASSERT_TRUE(decodeScreenshot(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &pixels)) << name;
    // Pure blue reads the same in the stored 5-5-5 form.
    EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [](uint16_t p) { return p == BLUE; })) << name;
  }
  EXPECT_EQ(locksOf(PGR_LFB_READ_ONLY, PGR_BUFFER_BACKBUFFER), 2u);
  EXPECT_EQ(locksOf(PGR_LFB_WRITE_ONLY, PGR_BUFFER_BACKBUFFER), 1u) << "only the fill wrote";
}

TEST_F(GlideIntro, TheBlackoutSetsTheTintedCombineAWhiteConstantAndTheOpaqueBlendBeforeItsFrame) {
  // What a screen before may have left: the additive state, a dim constant, fog wanted but off.
  glideAdditiveStateSet();
  dev_->ConstantColorValue(0x40112233u);
  gFogEnabled = 1;
  gFogActive = 0;
  glidetest::fillBackBuffer(RED);
  dir().write("black.scr", "black\n");
  dev_->calls.clear();
  runIntroScript("black.scr");
  const PlatGlideState& s = dev_->State();
  EXPECT_EQ(std::vector<int32_t>(s.colorComb, s.colorComb + 5),
            (std::vector<int32_t>{PGR_COMBINE_FUNCTION_SCALE_OTHER, PGR_COMBINE_FACTOR_LOCAL,
                                  PGR_COMBINE_LOCAL_CONSTANT, PGR_COMBINE_OTHER_TEXTURE, 0}));
  EXPECT_EQ(s.constant, 0xFFFFFFFFu);
  EXPECT_EQ(std::vector<int32_t>(s.blend, s.blend + 4),
            (std::vector<int32_t>{PGR_BLEND_ONE, PGR_BLEND_ZERO, PGR_BLEND_ONE, PGR_BLEND_ZERO}));
  EXPECT_EQ(s.fogMode, PGR_FOG_WITH_TABLE) << "the opaque blend brings the wanted fog back";
  // The state comes before the frame's lock, and the frame is black on the screen.
  size_t stateAt = dev_->calls.size(), lockAt = dev_->calls.size();
  for (size_t i = 0; i < dev_->calls.size(); ++i) {
    if (dev_->calls[i].name == "grAlphaBlendFunction" && stateAt == dev_->calls.size()) stateAt = i;
    if (dev_->calls[i].name == "grLfbLock" && dev_->calls[i].args[0] == PGR_LFB_WRITE_ONLY && lockAt == dev_->calls.size())
      lockAt = i;
  }
  EXPECT_LT(stateAt, lockAt);
  const std::vector<uint16_t>& shown = platLastFrame();
  EXPECT_TRUE(std::all_of(shown.begin(), shown.end(), [](uint16_t p) { return p == 0; }));
}

TEST_F(GlideIntro, AFadeInTheBackgroundTakesAllItsStepsWithoutDrawingAndDrawsOnReturn) {
  platSetClock(fakeClock);
  std::vector<uint16_t> picture(640 * 480, 0xFFFF);
  gFadePicture = FadePicture{picture.data(), 640, 480};
  gAppActive = 1;
  glidetest::fillBackBuffer(RED);
  gAppActive = 0;
  dev_->activateAtSwap = 5;
  dev_->calls.clear();
  fadeOutScreen();
  EXPECT_EQ(dev_->of("grBufferSwap").size(), 22u) << "every step presents";
  // Steps 1-5 in the background (no lock), the 17 after the return each write the whole picture.
  EXPECT_EQ(locksOf(PGR_LFB_WRITE_ONLY, PGR_BUFFER_BACKBUFFER), 17u);
  // The last step is level 4: 4/256 of white in every channel rounds down to black.
  const std::vector<uint16_t>& shown = platLastFrame();
  EXPECT_TRUE(std::all_of(shown.begin(), shown.end(), [](uint16_t p) { return p == 0; }));
  dev_->calls.clear();
  fadeInScreen();
  EXPECT_EQ(locksOf(PGR_LFB_WRITE_ONLY, PGR_BUFFER_BACKBUFFER), 22u);
  EXPECT_EQ(locksOf(PGR_LFB_READ_ONLY, PGR_BUFFER_BACKBUFFER), 0u) << "a fade never reads the frame";
  EXPECT_EQ(platLastFrame()[240 * 640 + 320], 0xFFFF);
  gFadePicture = FadePicture{nullptr, 0, 0};
}

TEST_F(GlideIntro, WaitForClickSavesTheScreenInTheBackgroundAndShowsItOnReturn) {
  platSetClock(fakeClock);
  gAppActive = 1;
  glidetest::fillBackBuffer(RED);
  gAppActive = 0;
  // Back in the foreground at the third swap; the click comes a few presents later.
  dev_->activateAtSwap = 3;
  const std::string input = std::to_string(platPresentCount() + 6) + " lclick 10 10\n";
  platSetInputScriptText(input.c_str());
  dir().write("wait.scr", "waitforclick\n");
  dev_->calls.clear();
  runIntroScript("wait.scr");
  EXPECT_EQ(locksOf(PGR_LFB_READ_ONLY, PGR_BUFFER_BACKBUFFER), 1u) << "the one read, taken in the background";
  EXPECT_GE(locksOf(PGR_LFB_WRITE_ONLY, PGR_BUFFER_BACKBUFFER), 1u) << "drawn after the return";
  EXPECT_EQ(platLastFrame()[100 * 640 + 100], RED) << "the saved screen, restored";
  EXPECT_EQ(platLastFrame()[479 * 640 + 639], RED);
}

// A read-back the board refuses saves nothing: the frames after it draw the blinking hint over what the
// board's buffers hold, not over black.
TEST_F(GlideIntro, WaitForClickWithARefusedReadBackDrawsOnlyTheHint) {
  platSetClock(fakeClock);
  gAppActive = 1;
  // Both colour buffers red: whichever the swaps bring back holds the picture.
  glidetest::fillBackBuffer(RED);
  glideFrameSwap();
  glidetest::fillBackBuffer(RED);
  dev_->failLfbLocks = 1;
  const int failures = gLfbLockFailures;
  const std::string input = std::to_string(platPresentCount() + 4) + " lclick 10 10\n";
  platSetInputScriptText(input.c_str());
  dir().write("wait.scr", "waitforclick\n");
  runIntroScript("wait.scr");
  EXPECT_EQ(gLfbLockFailures, failures + 1) << "the refused read-back is counted";
  EXPECT_EQ(platLastFrame()[100 * 640 + 100], RED) << "no black saved screen over the frame";
  EXPECT_EQ(platLastFrame()[479 * 640 + 639], RED);
}

// In the background the frame lock is refused and the present waits its half second by itself, so a
// screen loop (the intro's waitforclick) adds no pause of its own to such a pass; in the foreground the
// present does not wait.
TEST_F(GlideIntro, InTheBackgroundThePresentIsTheOnlyWaitOfAPass) {
  platSetClock(fakeClock);
  struct Case {
    int active;
    int lock;
    uint64_t presentWait;
  };
  for (const Case c : {Case{0, 0, 500}, Case{1, 1, 0}}) {
    SCOPED_TRACE(c.active);
    gAppActive = c.active;
    EXPECT_EQ(lockFrame(), c.lock);
    if (c.lock) unlockFrame();
    const uint64_t before = platSleptMilliseconds();
    dev_->calls.clear();
    presentFrame();
    EXPECT_EQ(platSleptMilliseconds() - before, c.presentWait);
    EXPECT_EQ(dev_->of("grBufferSwap").size(), 1u) << "the present swaps either way";
  }
  EXPECT_TRUE(presentWaitsInBackground()) << "what the screen loops are told";
}

TEST_F(GlideIntro, TheCreditsFrameInTheBackgroundOnlyPresents) {
  platSetClock(fakeClock);
  gAppActive = 0;
  const uint32_t logicBefore = gLogicFrame;
  const uint32_t presentsBefore = platPresentCount();
  dev_->calls.clear();
  runCreditsScene();
  EXPECT_EQ(dev_->of("grBufferSwap").size(), 1u);
  EXPECT_EQ(locksOf(PGR_LFB_WRITE_ONLY, PGR_BUFFER_BACKBUFFER), 0u) << "no door drawn";
  EXPECT_TRUE(dev_->of("grDrawTriangle").empty());
  EXPECT_TRUE(dev_->of("grBufferClear").empty()) << "no scene";
  EXPECT_EQ(gLogicFrame, logicBefore) << "no logic step in the background";
  EXPECT_EQ(platPresentCount() - presentsBefore, 1u);
}

// A refused frame lock skips the door's drawing but not its movement: the scene waits for the door.
TEST_F(GlideIntro, ARefusedFrameLockInTheCreditsFrameStillMovesTheDoor) {
  platSetClock(fakeClock);
  const DoorTransition savedDoor = gDoor;
  const int savedInputMode = gInputMode;
  const int32_t savedAdvance = door_advance, savedDx = door_dx;
  gInputMode = 1;  // a step each frame, not each 30 ms
  int moved[2] = {};
  for (int refused : {0, 1}) {
    gDoor.active = 1;
    door_advance = 0;
    door_dx = 10;
    dev_->failLfbLocks = refused;
    const int failuresBefore = gLfbLockFailures;
    runCreditsScene();
    EXPECT_EQ(gLfbLockFailures - failuresBefore, refused);
    moved[refused] = door_advance;
  }
  EXPECT_GT(moved[0], 0);
  EXPECT_EQ(moved[1], moved[0]) << "the refused lock's frame moves the door as far";
  dev_->failLfbLocks = 0;
  gDoor = savedDoor;
  gInputMode = savedInputMode;
  door_advance = savedAdvance, door_dx = savedDx;
}
}  // namespace

namespace {
TEST_F(GlideIntro, TheFileListFrameSetsAWhiteConstantTheOpaqueBlendAndNoDepthTestAndDrawsOnlyWhenActive) {
  for (const bool active : {true, false}) {
    SCOPED_TRACE(active ? "foreground" : "background");
    glideAdditiveStateSet();
    dev_->ConstantColorValue(0x40112233u);
    dev_->DepthBufferFunction(PGR_CMP_LESS);
    gAppActive = active ? 1 : 0;
    EXPECT_EQ(beginFileListFrame(), active ? 1 : 0);
    const PlatGlideState& s = dev_->State();
    EXPECT_EQ(s.constant, 0xFFFFFFFFu);
    EXPECT_EQ(std::vector<int32_t>(s.blend, s.blend + 4),
              (std::vector<int32_t>{PGR_BLEND_ONE, PGR_BLEND_ZERO, PGR_BLEND_ONE, PGR_BLEND_ZERO}));
    EXPECT_EQ(s.depthFunc, PGR_CMP_ALWAYS);
  }
}
}  // namespace

}  // namespace glide_intro_test
