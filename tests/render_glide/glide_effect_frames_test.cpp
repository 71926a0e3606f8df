// The weapons' effects drawn by the Glide-style build through its GL board (llvmpipe, headless): the
// software build's weapon scenes (each weapon fired, in flight and at impact) against the software
// build's golden of the same scene and this build's own golden of it.
#include "tests/render_glide/glide_level_fixture.h"
#include "tests/logic/effect_scenes.h"
#include "logic/weapons2.h"

#include <map>
#include <string>
#include <vector>
#include "tests/support/test_paths.h"

namespace {
using namespace glidetest;
using namespace effectscenes;

class GlideEffectFrames : public GlideLevel, public ::testing::WithParamInterface<EffectScene> {
 protected:
  void SetUp() override {
    GlideLevel::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    disable_voodoo2 = 1;
    setUpEffectWorld(viewer_);
  }
  void TearDown() override {
    tearDownEffectWorld();
    GlideLevel::TearDown();
  }
  LevelView viewer_;
};

// The allowance against the software build's picture of a scene: mean channel difference and share of
// pixels with a channel more than 48 apart. A picture with no row is not checked.
struct Allowance {
  double mean, outside;
};

// Measured with llvmpipe (mean / share beyond 48), with the level light of the sample data; the
// allowances stand 0.25 and a quarter of a per cent above. The base wave's impact differs most: at that
// frame the rings' alphas are 64 to 92; this board adds the texels weighed by them, while the software
// build ORs a shade of 2 of 16 into the frame, which leaves almost nothing; and this build tints the
// wave's own textures by the wave's colour where the software build draws the disturb texture white. In
// every scene the flat plate right of the view's centre is missing here: the test level sinks that
// platform one level (75) under ground that is not lowered; the software build paints it over its
// ground, which has no depth, while this build's ground writes depth and hides it.
const std::map<std::string, Allowance>& allowances() {
  static const std::map<std::string, Allowance> table = {
      {"shots-bolts-flight", {4.72, 0.0094}},         // 4.40 / 0.63%
      {"shots-bolts-impact", {4.01, 0.0078}},         // 3.74 / 0.51%
      {"shots-alien-bolts-flight", {3.55, 0.0040}},   // 3.30 / 0.15%
      {"shots-alien-bolts-impact", {4.11, 0.0217}},   // 3.86 / 1.92%
      {"shots-beams-flight", {5.01, 0.0259}},         // 4.76 / 2.34%
      {"shots-beams-impact", {4.81, 0.0238}},         // 4.56 / 2.13%
      {"shots-thrown-flight", {3.79, 0.0063}},        // 3.54 / 0.38%
      // The oil slick is screened over the ground here, laid opaque (its dark rim too) by the software build.
      {"shots-thrown-impact", {6.23, 0.0267}},        // 5.98 / 2.42%
      {"blasts-rings-flight", {3.44, 0.0100}},        // 3.19 / 0.75%
      {"blasts-rings-impact", {5.14, 0.0407}},        // 4.89 / 3.82%
      {"blasts-bomb-rain-flight", {4.43, 0.0327}},    // 4.18 / 3.02%
      {"blasts-bomb-rain-impact", {3.82, 0.0174}},    // 3.57 / 1.49%
      {"blasts-base-wave-flight", {5.67, 0.0505}},    // 5.42 / 4.80%
      {"blasts-base-wave-impact", {7.45, 0.0626}},    // 7.20 / 6.01%
      {"souls-and-dust-flight", {4.90, 0.0289}},      // 4.65 / 2.64%
      {"souls-and-dust-impact", {4.36, 0.0232}},      // 4.11 / 2.07%
      {"frost-on-water-flight", {8.01, 0.0438}},      // 7.76 / 4.13%
      {"frost-on-water-impact", {8.47, 0.0732}},      // 8.22 / 7.07%
      {"taran-on-rails-flight", {5.29, 0.0285}},      // 5.04 / 2.60%
      {"taran-on-rails-impact", {5.33, 0.0286}},      // 5.08 / 2.61%
  };
  return table;
}

TEST_P(GlideEffectFrames, InFlightAndAtImpactAsTheSoftwareBuildShowsThem) {
  playEffectScene(viewer_, GetParam(), [&](const std::string& name, const ViewParams& camera) {
    const std::vector<uint8_t> picture = draw(viewer_, camera);
    EXPECT_EQ(gFatalCount, 0) << log();
    const auto a = allowances().find(name);
    if (a == allowances().end()) return;
    EXPECT_EQ(::checkAgainstSoftPng(std::string(KV_SOURCE_DIR) + "/tests/logic/golden/" + name + ".png", kFailures,
                                    name, name, picture, a->second.mean, a->second.outside),
              "");
    bool updated = false;
    const std::string own = checkOwnGolden(name, picture, &updated);
    if (updated) GTEST_SKIP() << own;
    EXPECT_EQ(own, "");
  });
}

// The alien bolts are red, as the software build shows them: their shot model's texture is the one the
// board draws them in. What the bolts add to the flight picture (drawn with them and without) is mostly
// red; a texture the board does not hold gave a pale cyan.
TEST_F(GlideEffectFrames, TheAlienBoltsAddRed) {
  const EffectScene* scene = nullptr;
  for (const EffectScene& s : kEffectScenes)
    if (std::string(s.name) == "shots-alien-bolts") scene = &s;
  ASSERT_NE(scene, nullptr);
  const int32_t savedHide = hide_laser;
  playEffectScene(viewer_, *scene, [&](const std::string& name, const ViewParams& camera) {
    if (name != "shots-alien-bolts-flight") return;
    hide_laser = 1;
    const std::vector<uint8_t> without = draw(viewer_, camera);
    hide_laser = 0;
    const std::vector<uint8_t> with = draw(viewer_, camera);
    ASSERT_EQ(with.size(), without.size());
    long added[3] = {0, 0, 0};
    int pixels = 0;
    for (size_t i = 0; i + 2 < with.size(); i += 3) {
      bool changed = false;
      for (int c = 0; c < 3; ++c) {
        const int d = with[i + c] - without[i + c];
        if (d > 0) added[c] += d;
        changed = changed || d != 0;
      }
      pixels += changed;
    }
    EXPECT_GT(pixels, 20) << "the bolts are not seen";
    EXPECT_GT(added[0], 2 * added[1]) << added[0] << " " << added[1] << " " << added[2];
    EXPECT_GT(added[0], 2 * added[2]) << added[0] << " " << added[1] << " " << added[2];
  });
  hide_laser = savedHide;
}

INSTANTIATE_TEST_SUITE_P(Weapons, GlideEffectFrames, ::testing::ValuesIn(kEffectScenes), effectSceneName);
}  // namespace
