// The jet-pack flame's height: it follows the legs model's seat frame by frame, raised by
// jetpack_flame_level, so the flame bobs with the legs it hangs under.
#include "tests/render_d3d/d3d_model_fixture.h"

#include <map>
#include <set>

#include "robots/legs.h"
#include "robots/legs_special.h"

namespace {
class JetFlame : public D3dModel {
 protected:
  void SetUp() override {
    D3dModel::SetUp();
    ASSERT_NO_FATAL_FAILURE(
        load("robots\\kvwalker.txt", "robots\\kvwalker.msh", "robots\\kvwalker.msa", 2.0f, 2500.0f));
  }
  void TearDown() override {
    jetpack_flame_level = 0.0f;
    D3dModel::TearDown();
  }
};

TEST_F(JetFlame, TheFlameBobsWithTheLegsSeat) {
  jetpack_flame_level = 15.0f;
  std::set<float> heights;
  for (int frame = 0; frame < model_->frameCount[0]; ++frame) {
    const std::optional<AnimatFrameBounds> b = model_->Bounds(0, frame);
    ASSERT_TRUE(b.has_value());
    const float h = jetFlameHeight(model_, 0, frame, -200.0f);
    EXPECT_FLOAT_EQ(h, -200.0f + b->lowZ + 15.0f) << "frame " << frame;
    heights.insert(h);
  }
  EXPECT_GT(heights.size(), 1u) << "the walk's frames seat the legs at different heights";
  // Without a model there is nothing to follow.
  EXPECT_FLOAT_EQ(jetFlameHeight(nullptr, 0, 3, -200.0f), -185.0f);
}

// The flame is added to the frame without depth writes, flat in the constant's white; after it the blend
// ends and depth writes come back, while flat shading and red, green and blue from the constant stay for
// the effects that follow (each sets what it needs).
TEST_F(JetFlame, TheFlameEndsItsBlendAndDepthWritesAndLeavesTheConstantFlat) {
  dxRgbFromVertices();
  dxSetRenderState(PRS_SHADEMODE, PSHADE_GOURAUD);
  dev().calls.clear();
  drawJetFlame(model_, 0.0f, 0.0f, 0.0f, 0, 0);
  dxFlushTriangles();
  ASSERT_FALSE(draws().empty()) << "the flame is in view";
  StatesAtDraw s = statesAroundFirstDraw();
  std::map<uint32_t, uint32_t>&atDraw = s.atFirstDraw, &after = s.after;
  EXPECT_EQ(atDraw[PRS_ALPHABLENDENABLE], 1u);
  EXPECT_EQ(atDraw[PRS_DESTBLEND], uint32_t{PBLEND_ONE}) << "added";
  EXPECT_EQ(atDraw[PRS_ZWRITEENABLE], 0u);
  EXPECT_EQ(atDraw[PRS_SHADEMODE], uint32_t{PSHADE_FLAT});
  EXPECT_EQ(after[PRS_ALPHABLENDENABLE], 0u) << "the blend ends";
  EXPECT_EQ(after[PRS_ZWRITEENABLE], 1u) << "depth writes come back";
  EXPECT_EQ(after[PRS_SHADEMODE], uint32_t{PSHADE_FLAT}) << "flat shading stays";
  EXPECT_EQ(dxColorMask & 0x00FFFFFFu, 0u) << "red, green and blue stay with the constant";
}
}  // namespace
