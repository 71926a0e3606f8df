// Shared set-up of the interface tests: a 640x480 frame in the 5-6-5 format as the 2D target.
#pragma once
#include "core/startup.h"
#include "core/tables.h"
#include "engine3d/pixel_format.h"
#include "render/render.h"
#include "tests/support/golden.h"
#include "ui/view.h"
#include "ui/viewport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "tests/support/test_paths.h"

class UiFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    // The masks describe the 5-6-5 layout that rgb() decodes (red in bits 11-15, green in 5-10,
    // blue in 0-4), so pixels made through the analysed format read back as the expected colours.
    analysePixelFormat(PlatPixelMasks{0xF800, 0x07E0, 0x001F});
    gGamma = 1.0f;
    initGammaTable();
    // The globals are saved before they are pointed at frame_, so TearDown can hand the screen
    // back to whatever the other tests use.
    savedPtr_ = gScreenPtr;
    savedPitch_ = gScreenPitch;
    savedView_[0] = gViewX, savedView_[1] = gViewY, savedView_[2] = gViewWidth, savedView_[3] = gViewHeight;
    frame_.assign(640 * 480, 0);
    gScreenPtr = frame_.data();
    // The pitch is in bytes: 640 pixels of two bytes each make 1280.
    gScreenPitch = 640 * 2;
    setViewport(0, 0, 639, 479);
  }
  void TearDown() override {
    gScreenPtr = savedPtr_;
    gScreenPitch = savedPitch_;
    gViewX = savedView_[0], gViewY = savedView_[1], gViewWidth = savedView_[2], gViewHeight = savedView_[3];
  }
  uint16_t px(int x, int y) const { return frame_[static_cast<size_t>(y) * 640 + x]; }
  // Counts every non-zero pixel; anything drawn in pure black counts as unpainted.
  int painted() const {
    int n = 0;
    for (uint16_t p : frame_) n += p != 0;
    return n;
  }
  std::vector<uint8_t> rgb() const {
    std::vector<uint8_t> out(frame_.size() * 3);
    for (size_t i = 0; i < frame_.size(); ++i) {
      const uint16_t p = frame_[i];
      // Each field is scaled up to 0..255 with integer division: a green field of 32 gives
      // 32*255/63 = 129, and the full fields 31 and 63 both give 255.
      out[i * 3] = static_cast<uint8_t>(((p >> 11) & 31) * 255 / 31);
      out[i * 3 + 1] = static_cast<uint8_t>(((p >> 5) & 63) * 255 / 63);
      out[i * 3 + 2] = static_cast<uint8_t>((p & 31) * 255 / 31);
    }
    return out;
  }
  // Compares the frame with tests/ui/golden/NAME.png; something must be drawn.
  void expectGolden(const std::string& name) {
    // ASSERT only returns from this method, so a caller that loops over several goldens checks
    // HasFatalFailure itself.
    ASSERT_GT(painted(), 50) << name << ": the frame is nearly empty";
    const GoldenCheck g = checkGoldenPicture(std::string(KV_SOURCE_DIR) + "/tests/ui/golden/" + name + ".png",
                                             std::string(KV_BUILD_DIR) + "/ui_failures", name, 640, 480, rgb());
    // An Updated result skips the test instead of passing it.
    if (g.result == GoldenResult::Updated) GTEST_SKIP() << g.message;
    if (g.result == GoldenResult::Mismatch) FAIL() << g.message;
  }

  std::vector<uint16_t> frame_;
  uint16_t* savedPtr_ = nullptr;
  int savedPitch_ = 0;
  int savedView_[4] = {};
};
