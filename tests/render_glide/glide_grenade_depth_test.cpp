// The nitrogen grenade in the Glide-style build on the layer's recording fake: its generated model is
// added over the frame without depth writes, even when something before it in the object pass (a soul,
// a dust cloud, a rocket) switched them back on, so it never cuts into the translucent objects after it.
#include "tests/render_glide/vertex_recorder.h"

#include <string>

#include "logic/nitrogen.h"
#include "tests/support/sample_effect_models.h"

namespace glide_grenade_depth_test {
class GlideGrenade : public glidecalls::BoardCallTest {
 protected:
  void SetUp() override {
    BoardCallTest::SetUp();
    ASSERT_TRUE(::mountBuildDataPack(dir()));
    // The sample values the draw reads (load scales).
    ASSERT_TRUE(sample_effect_models::loadAreaModelsWithSampleValues(dir(), &saved_));
    view = ViewParams{0, -40, 1000.0f, 400.0f, -1500.0f};
    setupCamera();
  }
  void TearDown() override {
    sample_effect_models::unloadEffectScene();
    sample_effect_models::restoreAdjustables(dir(), saved_);
    BoardCallTest::TearDown();
  }
  std::string saved_;
};

TEST_F(GlideGrenade, TheGrenadeWritesNoDepthWhateverThePassLeft) {
  static const float air[3] = {1000.0f, 1000.0f, -150.0f}, ground[3] = {1000.0f, 1000.0f, 0.0f};
  for (const bool before : {false, true}) {
    SCOPED_TRACE(before ? "writes on" : "writes off");
    NitrogenGrenade grenade(0, air, ground, false);
    gGlide->DepthMask(before);
    dev_->calls.clear();
    dev_->depthWrites.clear();
    grenade.Draw();
    ASSERT_FALSE(dev_->depthWrites.empty()) << "the grenade drew nothing";
    for (const bool writes : dev_->depthWrites) ASSERT_FALSE(writes);
    EXPECT_TRUE(dev_->State().depthMask) << "switched back on after it, as every other glow does";
  }
}
}  // namespace glide_grenade_depth_test
