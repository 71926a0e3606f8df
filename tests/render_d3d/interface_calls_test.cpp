// The Direct3D-style interface graphics on the recording device: the click mark added in its red or
// green without the depth test, the depth test back afterwards.
#include "tests/render_d3d/d3d_fixture.h"

#include <algorithm>

#include "logic/beam_graphics.h"
#include "tests/support/test_robot.h"
#include "ui/overlay_marks.h"

namespace {
constexpr int GREEN_SLOT = 320, RED_SLOT = 321;

class D3dInterface : public D3dRecording {
 protected:
  void SetUp() override {
    D3dRecording::SetUp();
    initLookupTables();
    lookAtOrigin(1500.0f);
    for (int slot : {GREEN_SLOT, RED_SLOT}) {
      testrobot::makeGreyTexture(slot);
      dxTextureHandles[slot] = 2000u + static_cast<uint32_t>(slot);
    }
    saved_[0] = clickGreenTextureNo, saved_[1] = clickRedTextureNo;
    clickGreenTextureNo = GREEN_SLOT, clickRedTextureNo = RED_SLOT;
    savedSettings_[0] = click_mark_timeout, savedSettings_[1] = click_mark_start;
    savedSettings_[2] = click_mark_blend_start, savedSettings_[3] = click_mark_blend_speed;
    savedScale_ = click_mark_scale;
    click_mark_timeout = 20, click_mark_start = 10, click_mark_blend_start = 300, click_mark_blend_speed = 20;
    click_mark_scale = 1.0f;
    savedFrame_ = gFrameCounter;
    gClickMark = ClickMark{};
    dev().calls.clear();
  }
  void TearDown() override {
    for (int slot : {GREEN_SLOT, RED_SLOT}) dxTextureHandles[slot] = 0;
    clickGreenTextureNo = saved_[0], clickRedTextureNo = saved_[1];
    click_mark_timeout = savedSettings_[0], click_mark_start = savedSettings_[1];
    click_mark_blend_start = savedSettings_[2], click_mark_blend_speed = savedSettings_[3];
    click_mark_scale = savedScale_;
    gFrameCounter = savedFrame_;
    gClickMark = ClickMark{};
    D3dRecording::TearDown();
  }
  long where(uint32_t state, uint32_t value) {
    const RS s = states();
    return std::find(s.begin(), s.end(), std::make_pair(state, value)) - s.begin();
  }
  int32_t saved_[2] = {}, savedSettings_[4] = {};
  float savedScale_ = 0.0f;
  int savedFrame_ = 0;
};

TEST_F(D3dInterface, TheClickMarkIsAddedInItsColourWithoutTheDepthTest) {
  for (int red : {0, 1}) {
    gClickMark = ClickMark{};
    gClickMark.red = red;
    gClickMark.startFrame = 100;
    gFrameCounter = 105;  // alpha 300 - 5 x 20 = 200
    dev().calls.clear();
    drawClickMark();
    const auto d = draws();
    ASSERT_FALSE(d.empty()) << red;
    for (const PlatDeviceCall* c : d)
      for (const PlatTLVertex& v : c->vertices) EXPECT_EQ(v.color, red ? 0xC8FF0000u : 0xC800FF00u);
    EXPECT_LT(where(PRS_ZENABLE, 0), where(PRS_ZENABLE, 1)) << "no depth test for the mark";
    EXPECT_LT(where(PRS_ZWRITEENABLE, 0), static_cast<long>(states().size()));
    EXPECT_LT(where(PRS_TEXTUREHANDLE, 2000u + (red ? RED_SLOT : GREEN_SLOT)), static_cast<long>(states().size()));
    uint32_t z = 0;
    for (const auto& s : states())
      if (s.first == PRS_ZENABLE) z = s.second;
    EXPECT_EQ(z, 1u) << "the depth test is back";
  }
  // Past its time the mark draws nothing.
  gFrameCounter = 130;
  dev().calls.clear();
  drawClickMark();
  EXPECT_TRUE(dev().calls.empty());
}
}  // namespace
