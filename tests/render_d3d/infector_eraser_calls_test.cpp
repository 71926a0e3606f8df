// The Direct3D-style infector and eraser on the recording device: the infector's bodies untextured and
// solid in its colour, nothing at all of an infector being removed, the eraser's comet added to the frame
// without depth writes.
#include "tests/render_d3d/d3d_model_fixture.h"

#include "logic/effect_look.h"
#include "logic/weapons2.h"

namespace {
// The blend, depth-write and texture states in force at the first draw of the recorded calls.
struct FirstDraw {
  uint32_t blend = 0, zwrite = 1, texture = 0xDEADu;
};
FirstDraw statesAtFirstDraw(const std::vector<PlatDeviceCall>& calls, FirstDraw in) {
  for (const PlatDeviceCall& c : calls) {
    if (c.kind == PlatDeviceCall::Draw) break;
    if (c.kind != PlatDeviceCall::SetRenderState) continue;
    if (c.a == PRS_ALPHABLENDENABLE) in.blend = c.b;
    if (c.a == PRS_ZWRITEENABLE) in.zwrite = c.b;
    if (c.a == PRS_TEXTUREHANDLE) in.texture = c.b;
  }
  return in;
}

class D3dInfectorEraser : public D3dModel {
 protected:
  void SetUp() override {
    D3dModel::SetUp();
    ASSERT_NO_FATAL_FAILURE(
        load("robots\\kvwalker.txt", "robots\\kvwalker.msh", "robots\\kvwalker.msa", 2.0f, 2500.0f));
  }
  // The free objects' pass as a glow before leaves it: added, no depth writes, a texture selected.
  void glowBefore() {
    dxBeginAdditive();
    dxSetRenderState(PRS_ZWRITEENABLE, 0);
    dxSelectTexture(1);
    dev().calls.clear();
  }
};

TEST_F(D3dInfectorEraser, TheInfectorsBodiesAreUntexturedSolidInItsColour) {
  const uint8_t colours[][3] = {{0xFF, 0x80, 0x10}, {0x20, 0xC0, 0x40}};
  const float heads[2][3] = {{0.0f, 0.0f, 0.0f}, {60.0f, 0.0f, 20.0f}};
  for (const auto& rgb : colours) {
    glowBefore();
    drawInfectorBodyModel(model_, heads, 2, 0, rgb);
    const auto d = draws();
    ASSERT_FALSE(d.empty());
    const uint32_t want = static_cast<uint32_t>(rgb[0]) << 16 | rgb[1] << 8 | rgb[2];
    for (const PlatDeviceCall* c : d)
      for (uint16_t i : c->indices) ASSERT_EQ(c->vertices[i].color, want) << "flat in the colour, alpha 0";
    const FirstDraw f = statesAtFirstDraw(dev().calls, FirstDraw{1, 0, 0xDEADu});
    EXPECT_EQ(f.blend, 0u) << "solid";
    EXPECT_EQ(f.zwrite, 1u) << "depth written";
    EXPECT_EQ(f.texture, 0u) << "no texture";
    for (const auto& [state, value] : states()) {
      if (state == PRS_TEXTUREHANDLE) {
        EXPECT_EQ(value, 0u) << "no face selects its texture";
      }
    }
    // The device holds no texture: the slot selected before goes out again when it is wanted.
    dev().calls.clear();
    dxSelectTexture(1);
    bool selected = false;
    for (const auto& [state, value] : states()) selected = selected || (state == PRS_TEXTUREHANDLE && value != 0);
    EXPECT_TRUE(selected);
  }
}

TEST_F(D3dInfectorEraser, AnInfectorBeingRemovedDrawsNothing) {
  EXPECT_FALSE(removedShotsShowBodies());
  const float start[4] = {0.0f, 0.0f, 0.0f, 0.0f}, aim[4] = {500.0f, 0.0f, 0.0f, 0.0f};
  Infector shot(0, start, aim, 0);
  for (int i = 0; i < shot.trailCount; ++i)
    for (float& c : shot.trailPoints[i]) c = 0.0f;
  shot.deleteCountdown = 1;
  // Colour keying left on (by its trail) goes off, and that is the one state sent.
  dxSetRenderState(PRS_COLORKEYENABLE, 1);
  dev().calls.clear();
  shot.Draw();
  EXPECT_TRUE(draws().empty());
  EXPECT_EQ(states(), (RS{{PRS_COLORKEYENABLE, 0u}}));
}

TEST_F(D3dInfectorEraser, TheEraserCometIsAddedWithoutDepthWrites) {
  for (uint32_t colour : {0x80C0C0C0u, 0xFF404040u}) {
    // Whatever the frame had before: here solid with depth writes.
    dxEndBlend();
    dxSetRenderState(PRS_ZWRITEENABLE, 1);
    dev().calls.clear();
    drawEraserCometModel(model_, 0.0f, 0.0f, 0.0f, 0, colour);
    const auto d = draws();
    ASSERT_FALSE(d.empty());
    // Wholly in view, the lit model keeps its own light and takes the constant's alpha.
    for (const PlatDeviceCall* c : d)
      for (uint16_t i : c->indices) ASSERT_EQ(c->vertices[i].color >> 24, colour >> 24);
    const FirstDraw f = statesAtFirstDraw(dev().calls, FirstDraw{0, 1, 0});
    EXPECT_EQ(f.blend, 1u) << "added";
    EXPECT_EQ(f.zwrite, 0u) << "no depth writes";
    // Afterwards the blend is off and depth writes are on again.
    uint32_t blend = 1, zwrite = 0;
    for (const auto& [state, value] : states()) {
      if (state == PRS_ALPHABLENDENABLE) blend = value;
      if (state == PRS_ZWRITEENABLE) zwrite = value;
    }
    EXPECT_EQ(blend, 0u);
    EXPECT_EQ(zwrite, 1u);
  }
}
}  // namespace
