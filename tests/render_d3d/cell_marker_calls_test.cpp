// The Direct3D-style build's cell markers on the recording device over lev_01: flat shading with red,
// green and blue from the constant, each debug marker and booster drawn in its own colour, added and
// depth tested without depth writes, and depth writes on and blending ended after the last cell.
#include "tests/support/level_data_fixture.h"
#include "tests/support/level_view_start.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "battlefield/grid.h"
#include "core/startup.h"
#include "engine3d/camera.h"
#include "logic/effect_look.h"
#include "platform/d3d_device.h"
#include "render/d3d/dx_internal.h"
#include "tests/support/marker_cells.h"
#include "tools/levelview/levelview.h"
#include "ui/view.h"

namespace {
using State = std::pair<uint32_t, uint32_t>;
State rs(uint32_t state, uint32_t value) { return State{state, value}; }

class D3dCellMarkers : public GeneratedLevelTest {
 protected:
  void SetUp() override {
    GeneratedLevelTest::SetUp();
    dev_ = std::make_unique<PlatRecordingDevice>();
    dxUseDevice(dev_.get());
    kvtest::loadLevelAtStartView(viewer_, "lev_01");
    if (HasFatalFailure()) return;
    // Four walked cells side by side, the first nearest the middle of the screen.
    ASSERT_TRUE(cells_.Prepare(3));
    speed_booster_intensity = 0x60;
    ASSERT_EQ(beginScene(0), 1);
    dev_->calls.clear();
  }
  void TearDown() override {
    endScene();
    if (device) closeDisplay();
    dxUseDevice(nullptr);
    GeneratedLevelTest::TearDown();
  }
  BattlefieldCell& cell(int dc) { return cells_.Cell(0, dc); }
  // The render states set, in order.
  std::vector<std::pair<uint32_t, uint32_t>> states() const {
    std::vector<std::pair<uint32_t, uint32_t>> out;
    for (const PlatDeviceCall& c : dev_->calls)
      if (c.kind == PlatDeviceCall::SetRenderState && c.a != PRS_TEXTUREHANDLE) out.push_back({c.a, c.b});
    return out;
  }
  // Each draw's vertex colours (red, green and blue), runs of one colour taken once, with whether every
  // draw came with flat shading, depth writes off and blending on.
  std::vector<uint32_t> drawnColours(bool* statesKept) const {
    std::vector<uint32_t> out;
    uint32_t shade = 0, zwrite = 1, blend = 0;
    *statesKept = true;
    for (const PlatDeviceCall& c : dev_->calls) {
      if (c.kind == PlatDeviceCall::SetRenderState) {
        if (c.a == PRS_SHADEMODE) shade = c.b;
        if (c.a == PRS_ZWRITEENABLE) zwrite = c.b;
        if (c.a == PRS_ALPHABLENDENABLE) blend = c.b;
      }
      if (c.kind != PlatDeviceCall::Draw) continue;
      if (shade != PSHADE_FLAT || zwrite != 0 || blend != 1) *statesKept = false;
      for (const PlatTLVertex& v : c.vertices) {
        const uint32_t rgb = v.color & 0x00FFFFFFu;
        if (out.empty() || out.back() != rgb) out.push_back(rgb);
      }
    }
    return out;
  }
  std::unique_ptr<PlatRecordingDevice> dev_;
  LevelView viewer_;
  kvtest::MarkerCells cells_;
};

TEST_F(D3dCellMarkers, EachMarkerIsAddedFlatInItsOwnColourWithoutDepthWrites) {
  walk_test_mode = hgtmap_test_mode = 1;
  cell(0).flags |= kvtest::MARKED_CELL_FLAGS;
  cell(1).flags |= 1u << 7;  // the speed booster
  cell(2).flags |= 3u << 7;  // the third kind
  cell(3).flags |= 6u << 7;  // no such kind: nothing
  drawCellMarkers();
  bool kept = false;
  EXPECT_EQ(drawnColours(&kept),
            (std::vector<uint32_t>{0xFFFFFFu, 0xFF8000u, 0xFF0000u, 0x00FF00u, 0x0000FFu, 0x606060u, 0xFFFFFFu}));
  EXPECT_TRUE(kept) << "a marker drawn shaded, writing depth or unblended";
  const std::vector<std::pair<uint32_t, uint32_t>> s = states();
  ASSERT_GE(s.size(), 3u);
  EXPECT_EQ(s.front(), rs(PRS_SHADEMODE, PSHADE_FLAT));
  EXPECT_EQ(s[s.size() - 3], rs(PRS_ZWRITEENABLE, 1));
  EXPECT_EQ(s[s.size() - 2], rs(PRS_ALPHABLENDENABLE, 0));
  EXPECT_EQ(s.back(), rs(PRS_COLORKEYENABLE, 0));
}

// The speed pick-up stands unturned and runs its 32-frame animation four frames a display frame: counters
// 1 and 9 (frames 4 and 36) draw it alike, counters 0 and 1 do not.
TEST_F(D3dCellMarkers, TheSpeedPickUpRunsItsAnimationFourFramesAStepUnturned) {
  EXPECT_FALSE(speedPickUpTurnsByFrameCounter());
  cell(0).flags |= 1u << 7;
  const int saved = gFrameCounter;
  auto corners = [&](int counter) {
    gFrameCounter = counter;
    dev_->calls.clear();
    drawCellMarkers();
    std::vector<std::pair<float, float>> out;
    for (const PlatDeviceCall& c : dev_->calls)
      if (c.kind == PlatDeviceCall::Draw)
        for (const PlatTLVertex& v : c.vertices) out.emplace_back(v.sx, v.sy);
    return out;
  };
  const auto atOne = corners(1), atNine = corners(9), atZero = corners(0);
  gFrameCounter = saved;
  ASSERT_FALSE(atOne.empty()) << "the pick-up is drawn";
  EXPECT_EQ(atOne, atNine);
  EXPECT_NE(atOne, atZero);
}

TEST_F(D3dCellMarkers, NothingToMarkStillSetsThePassesStates) {
  drawCellMarkers();
  for (const PlatDeviceCall& c : dev_->calls) EXPECT_NE(c.kind, PlatDeviceCall::Draw);
  const std::vector<std::pair<uint32_t, uint32_t>> s = states();
  auto at = [&](uint32_t state, uint32_t value) {
    for (size_t i = 0; i < s.size(); ++i)
      if (s[i] == rs(state, value)) return static_cast<int>(i);
    return -1;
  };
  ASSERT_FALSE(s.empty());
  EXPECT_EQ(s.front(), rs(PRS_SHADEMODE, PSHADE_FLAT));
  EXPECT_GE(at(PRS_ALPHABLENDENABLE, 1), 0) << "the additive blend begins";
  EXPECT_GT(at(PRS_ZWRITEENABLE, 0), at(PRS_ALPHABLENDENABLE, 1));
  EXPECT_GT(at(PRS_ZWRITEENABLE, 1), at(PRS_ZWRITEENABLE, 0));
  EXPECT_EQ(s.back(), rs(PRS_COLORKEYENABLE, 0)) << "blending ended last";
  EXPECT_EQ(dxVertexColor, 0x8A8A8Au) << "the pulse's grey with no alpha";
}
}  // namespace
