// The Direct3D-style flip on the recording device: a frame whose locked copy went back into the render
// target with nothing drawn since is presented from that copy, any other frame is read back first.
#include "tests/render_d3d/d3d_fixture.h"
#include "tests/support/fatal_capture.h"

#include <string>

namespace {
using Call = PlatDeviceCall;
uint32_t standingClock() { return 0; }

class D3dPresent : public D3dRecording {
 public:
  size_t reads() { return dev().of(Call::ReadFrame).size(); }
  // A locked frame with one pixel set, written back.
  void lockAndMark(uint16_t pixel) {
    ASSERT_EQ(lockFrame(), 1);
    gScreenPtr[641] = pixel;
    unlockFrame();
  }
  void drawTriangle() {
    const PlatTLVertex v[3] = {};
    const uint16_t idx[3] = {0, 1, 2};
    ASSERT_EQ(device->DrawIndexedPrimitive(v, 3, idx, 3), PDD_OK);
  }
};

TEST_F(D3dPresent, WhatChangesTheTargetBetweenWriteBackAndFlipDecidesTheReadBack) {
  struct Case {
    const char* name;
    void (*between)(D3dPresent*);
    size_t readsAfterLock;  // read-backs after the marking lock's own, the flip's included
  };
  const Case cases[] = {
      {"nothing", [](D3dPresent*) {}, 0},
      {"a draw", [](D3dPresent* t) { t->drawTriangle(); }, 1},
      {"a colour clear", [](D3dPresent*) { device->Clear(0, 0, 8, 8, true, false); }, 1},
      {"a depth clear", [](D3dPresent*) { clearDepth(); }, 0},
      {"a read lock", [](D3dPresent*) {
         lockFrameForRead();
         unlockFrameForRead();
       }, 2},
      {"a write lock", [](D3dPresent*) {
         lockFrame();
         unlockFrame();
       }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dev().calls.clear();
    lockAndMark(0x1234);
    ASSERT_EQ(reads(), 1u);
    c.between(this);
    presentFrame();
    EXPECT_EQ(reads() - 1, c.readsAfterLock);
    // Either way the window shows the frame as the device holds it.
    ASSERT_EQ(platLastFrame().size(), 640u * 480u);
    const uint16_t expected = std::string(c.name) == "a colour clear" ? 0 : 0x1234;
    EXPECT_EQ(platLastFrame()[641], expected);
    EXPECT_EQ(dev().of(Call::Flip).size(), 1u);
  }
}

// In the background a frame whose scene or lock was refused presents nothing: each present waits half a
// second and writes nothing to the log (nothing is lost, nothing restored). Back in front, the next present
// ends the lost state with its lines once and shows the frame.
TEST_F(D3dPresent, InTheBackgroundThePresentWaitsQuietly) {
  platSetClock(standingClock);
  FatalCapture log;
  const int wasActive = gAppActive;
  gAppActive = 0;
  EXPECT_EQ(beginScene(0), 0);
  EXPECT_EQ(lockFrame(), 0);
  dev().calls.clear();
  const uint64_t before = platSleptMilliseconds();
  for (int frame = 0; frame < 3; ++frame) presentFrame();
  EXPECT_EQ(platSleptMilliseconds() - before, 1500u) << "half a second a present";
  EXPECT_TRUE(dev().of(Call::Flip).empty()) << "nothing shown";
  EXPECT_EQ(log.takeLog(), "") << "no lines in the background";
  EXPECT_TRUE(presentWaitsInBackground()) << "what the screen loops are told";
  gAppActive = 1;
  presentFrame();
  EXPECT_EQ(log.takeLog(), "bad = 0\nlastNoFocus = 1\nnoFocus = 0\nRestoring textures\n");
  EXPECT_EQ(dev().of(Call::Flip).size(), 1u);
  EXPECT_FALSE(noFocus);
  EXPECT_EQ(platSleptMilliseconds() - before, 1500u) << "no wait in front";
  gAppActive = wasActive;
  platSetClock(nullptr);
}

TEST_F(D3dPresent, PresentedCopyDropsTheBitsOutsideTheChannels) {
  // 15-bit pixels: the read-back could not carry the top bit, so the presented copy does not either.
  platSetDisplayMasks(PlatPixelMasks{0x7C00, 0x03E0, 0x001F});
  lockAndMark(0xFFFF);
  presentFrame();
  EXPECT_EQ(reads(), 1u);
  EXPECT_EQ(platLastFrame()[641], 0x7FFF);
  // The next frame reads the target again and sees what was written, not the presented copy.
  ASSERT_EQ(lockFrame(), 1);
  EXPECT_EQ(gScreenPtr[641], 0xFFFF);
  unlockFrame();
  platSetDisplayMasks(PlatPixelMasks{0xF800, 0x07E0, 0x001F});
}

TEST_F(D3dPresent, ChangedPixelFormatReadsTheFrameBack) {
  lockAndMark(0x0421);
  platSetDisplayMasks(PlatPixelMasks{0x7C00, 0x03E0, 0x001F});
  presentFrame();
  EXPECT_EQ(reads(), 2u);
  platSetDisplayMasks(PlatPixelMasks{0xF800, 0x07E0, 0x001F});
}

TEST_F(D3dPresent, AGameFrameCarriesTheFrameOnceEachWay) {
  // The game's frame: the world drawn, the interface drawn on the locked frame, the flip. The lock
  // reads the frame once, its end writes it once, the flip shows the written copy.
  for (uint16_t frame = 1; frame <= 3; ++frame) {
    SCOPED_TRACE(frame);
    const uint64_t readsBefore = dev().FramesRead(), writesBefore = dev().FramesWritten();
    ASSERT_EQ(beginScene(0), 1);
    drawTriangle();
    endScene();
    lockAndMark(frame);
    presentFrame();
    EXPECT_EQ(dev().FramesRead() - readsBefore, 1u);
    EXPECT_EQ(dev().FramesWritten() - writesBefore, 1u);
    EXPECT_EQ(platLastFrame()[641], frame);
  }
}

}  // namespace

namespace {
// The device keeps its texture across the flip: the slot selected last frame is still the current one,
// and selecting it again in the next frame sends no texture state.
TEST_F(D3dPresent, TheCurrentTextureOutlivesTheFlip) {
  dxTextureHandles[3] = 33;
  lastTextureNo = -1;
  dxSelectTexture(3);
  presentFrame();
  EXPECT_EQ(lastTextureNo, 3);
  EXPECT_EQ(gCurrentTexture, 3);
  dev().calls.clear();
  dxSelectTexture(3);
  EXPECT_TRUE(dev().of(Call::SetRenderState).empty());
  dxTextureHandles[3] = 0;
  lastTextureNo = -1;
}
}  // namespace
