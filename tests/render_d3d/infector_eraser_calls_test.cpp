// The Direct3D-style infector and eraser on the recording device: the infector's bodies lit in its colour
// and solid, nothing at all of an infector being removed, the eraser's comet added to the frame
// without depth writes.
#include "tests/render_d3d/d3d_model_fixture.h"

#include <algorithm>
#include <map>
#include <vector>

#include "engine3d/animat_shading.h"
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

// The infector's bodies are its model lit by the engine's light of the infector's colour (each vertex its
// own light, alpha 0: solid), depth written; the texture handle is cleared first, and the model's faces
// select their own textures afresh.
TEST_F(D3dInfectorEraser, TheInfectorsBodiesAreLitInItsColourAndSolid) {
  initShadingTables();
  const uint8_t colours[][3] = {{0xFF, 0x80, 0x10}, {0x20, 0xC0, 0x40}};
  const float heads[2][3] = {{0.0f, 0.0f, 0.0f}, {60.0f, 0.0f, 20.0f}};
  for (const auto& rgb : colours) {
    SCOPED_TRACE(static_cast<int>(rgb[0]));
    glowBefore();
    drawInfectorBodyModel(model_, heads, 2, 0, rgb);
    const auto d = draws();
    ASSERT_FALSE(d.empty());
    const uint32_t constant = static_cast<uint32_t>(rgb[0]) << 16 | rgb[1] << 8 | rgb[2];
    bool ownLight = false;
    for (const PlatDeviceCall* c : d)
      for (uint16_t i : c->indices) {
        const uint32_t v = c->vertices[i].color;
        ASSERT_EQ(v >> 24, 0u) << "alpha 0";
        const int r = static_cast<int>(v >> 16 & 255), g = static_cast<int>(v >> 8 & 255), b = static_cast<int>(v & 255);
        // Lit by the infector's colour: its channels in the colour's order, none of them dark.
        if (rgb[0] > rgb[1]) EXPECT_GT(r, g);
        else EXPECT_LT(r, g);
        if (rgb[1] > rgb[2]) EXPECT_GT(g, b);
        else EXPECT_LT(g, b);
        ASSERT_GT(std::max({r, g, b}), 0x80);
        ownLight = ownLight || v != constant;
      }
    EXPECT_TRUE(ownLight) << "the vertices' own light, not the constant";
    const FirstDraw f = statesAtFirstDraw(dev().calls, FirstDraw{1, 0, 0xDEADu});
    EXPECT_EQ(f.blend, 0u) << "solid";
    EXPECT_EQ(f.zwrite, 1u) << "depth written";
    // The handle is cleared before the bodies; their faces then select their textures.
    const auto st = states();
    const auto handle = std::find_if(st.begin(), st.end(), [](const auto& p) { return p.first == PRS_TEXTUREHANDLE; });
    ASSERT_NE(handle, st.end());
    EXPECT_EQ(handle->second, 0u);
    EXPECT_TRUE(std::any_of(handle, st.end(), [](const auto& p) { return p.first == PRS_TEXTUREHANDLE && p.second != 0; }));
  }
}

TEST_F(D3dInfectorEraser, AnInfectorBeingRemovedDrawsNothing) {
  EXPECT_FALSE(removedShotsShowBodies());
  const float start[4] = {0.0f, 0.0f, 0.0f, 0.0f}, aim[4] = {500.0f, 0.0f, 0.0f, 0.0f};
  Infector shot(0, start, aim, 0);
  for (int i = 0; i < shot.trailCount; ++i)
    for (float& c : shot.trailPoints[i]) c = 0.0f;
  shot.deleteCountdown = 1;
  const uint8_t savedColour[3] = {infector_color[0], infector_color[1], infector_color[2]};
  infector_color[0] = 0x30;
  infector_color[1] = 0x90;
  infector_color[2] = 0xE0;
  // The shot's colour is taken as the constant (red, green and blue from it, flat) before the shot looks
  // at its removal; then colour keying left on (by its trail) goes off, and nothing is drawn.
  dxColorMask = 0xFFFFFFFFu;
  dxSetRenderState(PRS_COLORKEYENABLE, 1);
  dev().calls.clear();
  shot.Draw();
  EXPECT_TRUE(draws().empty());
  EXPECT_EQ(states(), (RS{{PRS_SHADEMODE, PSHADE_FLAT}, {PRS_COLORKEYENABLE, 0u}}));
  EXPECT_EQ(dxVertexColor, 0x003090E0u);
  EXPECT_EQ(dxColorMask, 0xFF000000u);
  EXPECT_EQ(dxColorBase(), 0x003090E0u);
  for (int k = 0; k < 3; ++k) infector_color[k] = savedColour[k];
  dxColorMask = 0;
}

// The infector's glows open with depth writes off, colour and alpha from the constant (mask 0), flat
// shading, the glow colour and the additive blend; without the bodies after them the mask and Gouraud
// shading come back.
TEST_F(D3dInfectorEraser, TheInfectorsGlowsOpenAddedFlatInTheirColour) {
  for (const bool bodies : {true, false}) {
    SCOPED_TRACE(bodies ? "bodies follow" : "no bodies");
    dxEndBlend();
    dxSetRenderState(PRS_ZWRITEENABLE, 1);
    dxSetRenderState(PRS_SHADEMODE, PSHADE_GOURAUD);
    dxColorMask = 0x00FFFFFFu;
    dev().calls.clear();
    beginInfectorGlows(0x60FF8040u);
    EXPECT_EQ(dxColorMask, 0u);
    EXPECT_EQ(dxConstantColour(), dxStippledAlpha ? 0x80FF8040u : 0x60FF8040u);
    std::vector<uint32_t> order;
    std::map<uint32_t, uint32_t> at;
    for (const auto& [state, value] : states()) {
      order.push_back(state);
      at[state] = value;
    }
    EXPECT_EQ(at[PRS_ZWRITEENABLE], 0u);
    EXPECT_EQ(at[PRS_SHADEMODE], uint32_t{PSHADE_FLAT});
    EXPECT_EQ(at[PRS_ALPHABLENDENABLE], 1u);
    EXPECT_EQ(at[PRS_DESTBLEND], uint32_t{PBLEND_ONE}) << "added";
    ASSERT_FALSE(order.empty());
    EXPECT_EQ(order.front(), uint32_t{PRS_ZWRITEENABLE}) << "depth writes off first";
    dev().calls.clear();
    endInfectorGlows(bodies);
    if (bodies) {
      EXPECT_TRUE(states().empty());
      EXPECT_EQ(dxColorMask, 0u);
    } else {
      EXPECT_EQ(states(), (RS{{PRS_SHADEMODE, PSHADE_GOURAUD}}));
      EXPECT_EQ(dxColorMask, 0x00FFFFFFu);
    }
  }
  dxEndBlend();
  dxColorMask = 0;
}

TEST_F(D3dInfectorEraser, TheEraserCometIsAddedWithoutDepthWrites) {
  initShadingTables();
  std::vector<uint32_t> greys;
  for (uint32_t colour : {0x80C0C0C0u, 0xFF404040u}) {
    // Whatever the frame had before: here solid with depth writes.
    dxEndBlend();
    dxSetRenderState(PRS_ZWRITEENABLE, 1);
    dev().calls.clear();
    drawEraserCometModel(model_, 0.0f, 0.0f, 0.0f, 0, colour);
    const auto d = draws();
    ASSERT_FALSE(d.empty());
    // Wholly in view, the lit model keeps its own light and takes the constant's alpha.
    // The light is the engine's grey of the comet's intensity: grey vertices, as bright as that grey.
    for (const PlatDeviceCall* c : d)
      for (uint16_t i : c->indices) {
        const uint32_t v = c->vertices[i].color;
        ASSERT_EQ(v >> 24, colour >> 24);
        ASSERT_EQ(v >> 16 & 255, v & 255);
        ASSERT_EQ(v >> 8 & 255, v & 255);
      }
    greys.push_back(d.front()->vertices[d.front()->indices.front()].color & 255);
    const FirstDraw f = statesAtFirstDraw(dev().calls, FirstDraw{0, 1, 0});
    EXPECT_EQ(f.blend, 1u) << "added";
    EXPECT_EQ(f.zwrite, 0u) << "no depth writes";
    // Afterwards the blend stays on and depth writes off, for the trail the eraser draws next.
    uint32_t blend = 0, zwrite = 1;
    for (const auto& [state, value] : states()) {
      if (state == PRS_ALPHABLENDENABLE) blend = value;
      if (state == PRS_ZWRITEENABLE) zwrite = value;
    }
    EXPECT_EQ(blend, 1u);
    EXPECT_EQ(zwrite, 0u);
  }
  ASSERT_EQ(greys.size(), 2u);
  EXPECT_GT(greys[0], greys[1]) << "a brighter intensity, a brighter comet";
}
}  // namespace
