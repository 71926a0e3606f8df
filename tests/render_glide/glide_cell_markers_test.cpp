// The Glide-style build's cell markers on the layer's recording fake over lev_01: the board calls of the
// pass (the tinted combine, the pulse's grey with no alpha, the additive blend, no depth writes; at the
// end depth writes and the opaque blend), each debug marker and booster drawn in its own colour, and only
// the cells the ground drawing walks.
#include "tests/render_glide/glide_recorded_level.h"

#include <string>
#include <utility>
#include <vector>

#include "battlefield/grid.h"
#include "battlefield/ground_tiles.h"
#include "core/startup.h"
#include "logic/effect_look.h"
#include "tests/support/marker_cells.h"

namespace {
// The board's state in force for each triangle drawn.
struct MarkerTriangle {
  uint32_t constant;
  int32_t blend[2];
  int32_t colourLocal;
  bool depthWrites;
};

class MarkerBoard : public PlatGlideDevice {
 public:
  std::vector<MarkerTriangle> drawn;
  std::vector<std::pair<float, float>> corners;  // every drawn triangle's screen corners

 protected:
  void DrawTriangles(const PlatGrVertex* v, int count, bool lines) override {
    if (lines) return;
    const PlatGlideState& s = State();
    for (int i = 0; i < count; ++i) corners.emplace_back(v[i].x, v[i].y);
    for (int i = 0; i < count / 3; ++i)
      drawn.push_back(MarkerTriangle{s.constant, {s.blend[0], s.blend[1]}, s.colorComb[2], s.depthMask});
  }
};

class GlideCellMarkers : public glidetest::RecordedGlideLevel<MarkerBoard> {
 protected:
  void SetUp() override {
    RecordedGlideLevel::SetUp();
    if (HasFatalFailure()) return;
    // Four walked cells side by side, the first nearest the middle of the screen.
    ASSERT_TRUE(cells_.Prepare(3));
    speed_booster_intensity = 0x60;
    dev_->recording = true;
    dev_->calls.clear();
    dev_->drawn.clear();
  }
  void TearDown() override {
    disable_boosters = 0;
    RecordedGlideLevel::TearDown();
  }
  BattlefieldCell& cell(int dc) { return cells_.Cell(0, dc); }
  // The board's state calls in order, each as its name and arguments (fog steps left out).
  std::vector<std::string> stateCalls() const {
    std::vector<std::string> out;
    for (const PlatGlideCall& c : dev_->calls) {
      if (c.name == "grFogMode" || c.name == "grDrawTriangle" || c.name == "grDrawLine" || c.name == "grTexSource")
        continue;
      std::string s = c.name;
      for (int64_t a : c.args) s += " " + std::to_string(a);
      out.push_back(s);
    }
    return out;
  }
  // The constants of the triangles drawn, runs of one constant taken once.
  std::vector<uint32_t> constants() const {
    std::vector<uint32_t> out;
    for (const MarkerTriangle& t : dev_->drawn)
      if (out.empty() || out.back() != t.constant) out.push_back(t.constant);
    return out;
  }
  static std::string call(const char* name, std::vector<int64_t> args) {
    std::string s = name;
    for (int64_t a : args) s += " " + std::to_string(a);
    return s;
  }
  kvtest::MarkerCells cells_;
};

const std::string kTinted = "grColorCombine 3 1 1 1 0";
const std::string kAdditive = "grAlphaBlendFunction 1 4 4 0";
const std::string kOpaque = "grAlphaBlendFunction 4 0 4 0";

TEST_F(GlideCellMarkers, EachMarkerIsAddedInItsOwnColourWithoutDepthWrites) {
  walk_test_mode = hgtmap_test_mode = 1;
  cell(0).flags |= kvtest::MARKED_CELL_FLAGS;
  cell(1).flags |= 1u << 7;  // the speed booster
  cell(2).flags |= 3u << 7;  // the third kind
  cell(3).flags |= 5u << 7;  // no such kind: nothing
  drawCellMarkers();
  const uint32_t speedGrey = 0xFF606060u;
  EXPECT_EQ(constants(), (std::vector<uint32_t>{0xFFFFFFFFu, 0xFFFF8000u, 0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu,
                                                speedGrey, 0xFFFFFFFFu}));
  ASSERT_FALSE(dev_->drawn.empty());
  for (const MarkerTriangle& t : dev_->drawn) {
    EXPECT_EQ(t.blend[0], PGR_BLEND_SRC_ALPHA);
    EXPECT_EQ(t.blend[1], PGR_BLEND_ONE);
    EXPECT_EQ(t.colourLocal, PGR_COMBINE_LOCAL_CONSTANT) << "the texture tinted by the constant";
    EXPECT_FALSE(t.depthWrites);
  }
  const std::vector<std::string> calls = stateCalls();
  // The pass's state: the pulse (138 after its first step) in red, green and blue, no alpha.
  ASSERT_GE(calls.size(), 6u);
  EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + 4),
            (std::vector<std::string>{kTinted, call("grConstantColorValue", {0x8A8A8A}), kAdditive,
                                      call("grDepthMask", {0})}));
  // Each booster sets its blend, combine, colour and depth writes again.
  const std::vector<std::string> speed{kAdditive, kTinted, call("grConstantColorValue", {speedGrey}),
                                       call("grDepthMask", {0})};
  const std::vector<std::string> third{kAdditive, kTinted, call("grConstantColorValue", {0xFFFFFFFFu}),
                                       call("grDepthMask", {0})};
  EXPECT_NE(std::search(calls.begin(), calls.end(), speed.begin(), speed.end()), calls.end());
  EXPECT_NE(std::search(calls.begin(), calls.end(), third.begin(), third.end()), calls.end());
  EXPECT_EQ(std::vector<std::string>(calls.end() - 2, calls.end()),
            (std::vector<std::string>{call("grDepthMask", {1}), kOpaque}));
}

// The speed pick-up stands unturned and runs its 32-frame animation four frames a display frame: counters
// 1 and 9 (frames 4 and 36) draw it alike, counters 0 and 1 do not.
TEST_F(GlideCellMarkers, TheSpeedPickUpRunsItsAnimationFourFramesAStepUnturned) {
  EXPECT_FALSE(speedPickUpTurnsByFrameCounter());
  cell(0).flags |= 1u << 7;
  const int saved = gFrameCounter;
  auto corners = [&](int counter) {
    gFrameCounter = counter;
    dev_->corners.clear();
    drawCellMarkers();
    return dev_->corners;
  };
  const auto atOne = corners(1), atNine = corners(9), atZero = corners(0);
  gFrameCounter = saved;
  ASSERT_FALSE(atOne.empty()) << "the pick-up is drawn";
  EXPECT_EQ(atOne, atNine);
  EXPECT_NE(atOne, atZero);
}

TEST_F(GlideCellMarkers, NothingToMarkMakesOnlyThePassesStateCalls) {
  drawCellMarkers();
  EXPECT_TRUE(dev_->drawn.empty());
  EXPECT_EQ(stateCalls(), (std::vector<std::string>{kTinted, call("grConstantColorValue", {0x8A8A8A}), kAdditive,
                                                    call("grDepthMask", {0}), call("grDepthMask", {1}), kOpaque}));
}

TEST_F(GlideCellMarkers, DisabledBoostersLeaveTheDebugMarkers) {
  walk_test_mode = 1;
  disable_boosters = 1;
  cell(0).flags |= CELL_BLOCKED;
  cell(1).flags |= 1u << 7;
  drawCellMarkers();
  EXPECT_EQ(constants(), std::vector<uint32_t>{0xFFFFFFFFu});
}
}  // namespace
