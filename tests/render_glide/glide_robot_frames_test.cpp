// The robots' visual states drawn by the Glide-style build through its GL board (llvmpipe, headless):
// the software build's robot-state scene against the software build's golden of it and this build's own.
#include "tests/render_glide/glide_level_fixture.h"
#include "tests/logic/effect_scenes.h"
#include "tests/logic/robot_states_scene.h"

#include <string>
#include <vector>
#include "tests/support/test_paths.h"

namespace {
using namespace glidetest;

// Allowances: measured with llvmpipe (mean channel difference / share of pixels beyond 48), plus 0.25 and a
// quarter of a per cent. Most of the difference is the frozen robot: this build screens the ice texture in
// grey over the frame where the software build draws the model flat grey; then the danger glow's sprites.
class GlideRobotFrames : public GlideLevel {
 protected:
  void SetUp() override {
    GlideLevel::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    disable_voodoo2 = 1;
    effectscenes::setUpEffectWorld(viewer_);
  }
  void TearDown() override {
    effectscenes::tearDownEffectWorld();
    GlideLevel::TearDown();
  }
  void compareWithSoft(const std::string& name, const std::vector<uint8_t>& picture, double mean, double outside) {
    EXPECT_EQ(::checkAgainstSoftPng(std::string(KV_SOURCE_DIR) + "/tests/logic/golden/" + name + ".png", kFailures,
                                    name, name, picture, mean, outside),
              "");
    bool updated = false;
    const std::string own = checkOwnGolden(name, picture, &updated);
    if (updated) GTEST_SKIP() << own;
    EXPECT_EQ(own, "");
  }
  LevelView viewer_;
};

TEST_F(GlideRobotFrames, EachVisualStateAsTheSoftwareBuildShowsIt) {
  const robotstates::State* missing = robotstates::placeRobotStates();
  ASSERT_EQ(missing, nullptr) << missing->x << "," << missing->y;
  const std::vector<uint8_t> whole = draw(viewer_, robotstates::wholeCamera());
  EXPECT_EQ(gFatalCount, 0) << log();
  int visible = 0;
  for (Robot* r = gRobots; r; r = r->next) visible += r->draw.visible;
  EXPECT_EQ(visible, 12);
  compareWithSoft("robot-states", whole, 2.71, 0.0193);  // 2.46 / 1.68%
  const std::vector<uint8_t> near = draw(viewer_, robotstates::nearCamera());
  compareWithSoft("robot-states-near", near, 3.11, 0.0217);  // 2.86 / 1.92%
}
}  // namespace
