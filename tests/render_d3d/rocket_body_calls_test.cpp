// The Direct3D-style rocket bodies on the recording device: solid in the rocket's colour with depth
// writes on, not added to the frame as the glows around them are.
#include "tests/render_d3d/d3d_model_fixture.h"

#include <algorithm>

#include "logic/rockets.h"

namespace {
class D3dRocketBody : public D3dModel {
 protected:
  void SetUp() override {
    D3dModel::SetUp();
    ASSERT_NO_FATAL_FAILURE(
        load("robots\\kvwalker.txt", "robots\\kvwalker.msh", "robots\\kvwalker.msa", 2.0f, 2500.0f));
  }
};

TEST_F(D3dRocketBody, TheBodyIsSolidInItsColourAndWritesDepth) {
  for (uint32_t colour : {0xFFFFFFFFu, 0xFF3080F0u}) {
    dev().calls.clear();
    // The free objects' pass leaves depth writes and blending as its objects set them: additive here.
    dxBeginAdditive();
    dxSetRenderState(PRS_ZWRITEENABLE, 0);
    drawRocketBodyModel(model_, 0.0f, 0.0f, 0.0f, 0, colour, EffectLook::Body);
    const auto d = draws();
    ASSERT_FALSE(d.empty());
    for (const PlatDeviceCall* c : d)
      for (uint16_t i : c->indices) ASSERT_EQ(c->vertices[i].color, colour);
    // The blend and depth state in force at the first draw.
    uint32_t blend = 1, zwrite = 0;
    for (const PlatDeviceCall& c : dev().calls) {
      if (c.kind == PlatDeviceCall::Draw) break;
      if (c.kind != PlatDeviceCall::SetRenderState) continue;
      if (c.a == PRS_ALPHABLENDENABLE) blend = c.b;
      if (c.a == PRS_ZWRITEENABLE) zwrite = c.b;
    }
    EXPECT_EQ(blend, 0u) << "not added";
    EXPECT_EQ(zwrite, 1u) << "depth written";
  }
}
}  // namespace
