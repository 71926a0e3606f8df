// Weapon scenes drawn by the Direct3D-style build through the GL device (llvmpipe, headless): the
// software build's scene of the same name against its golden and this build's own golden of it.
#include "tests/logic/effect_scenes.h"
#include "tests/render_d3d/gl_level_fixture.h"

#include <map>
#include <string>
#include <vector>

namespace {
using namespace effectscenes;
using enginetest::gFatalCount;

class GlEffectFrames : public GlLevel {
 protected:
  void SetUp() override {
    GlLevel::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    setUpEffectWorld(viewer_);
  }
  void TearDown() override {
    if (!IsSkipped()) tearDownEffectWorld();
    GlLevel::TearDown();
  }
  LevelView viewer_;
};

const EffectScene* sceneNamed(const std::string& name) {
  for (const EffectScene& s : kEffectScenes)
    if (name == s.name) return &s;
  return nullptr;
}

// The alien head's fan: its bolts are the shot model drawn lit and added by the state word. Measured
// with llvmpipe (mean / share beyond 48); the allowances stand 0.25 and a quarter of a per cent above.
TEST_F(GlEffectFrames, AlienBoltsAsTheSoftwareBuildShowsThem) {
  const EffectScene* scene = sceneNamed("shots-alien-bolts");
  ASSERT_NE(scene, nullptr);
  const std::map<std::string, std::pair<double, double>> allowance = {
      {"shots-alien-bolts-flight", {3.29, 0.0037}},  // 3.04 / 0.12%
      {"shots-alien-bolts-impact", {3.82, 0.0215}},  // 3.57 / 1.90%
  };
  playEffectScene(viewer_, *scene, [&](const std::string& name, const ViewParams& camera) {
    const std::vector<uint8_t> picture = draw(viewer_, camera);
    EXPECT_EQ(gFatalCount, 0) << log();
    const auto a = allowance.find(name);
    ASSERT_NE(a, allowance.end()) << name;
    EXPECT_EQ(checkAgainstSoftPicture(std::string(KV_SOURCE_DIR) + "/tests/logic/golden/" + name + ".png", name,
                                      picture, a->second.first, a->second.second),
              "");
    bool updated = false;
    const std::string own = checkOwnGlGolden(name, picture, &updated);
    if (updated) GTEST_SKIP() << own;
    EXPECT_EQ(own, "");
  });
}
}  // namespace
