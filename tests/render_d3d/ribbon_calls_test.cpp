// The ribbon trail of the Direct3D-style build on the recording device: its states around the quads,
// transformed-and-lit corners with the shared positions, fading alpha and whole-texture coordinates,
// triangles counted only when a corner is in the view, none drawn with calc_only.
#include "tests/render_d3d/d3d_fixture.h"

#include <algorithm>
#include <cmath>

#include "engine3d/pixel_format.h"
#include "engine3d/render_counters.h"
#include "logic/bitmap.h"
#include "tests/support/fatal_capture.h"
#include "tests/logic/ribbon_fixture.h"
#include "ui/gameplay.h"

namespace {
class D3dRibbon : public D3dRecording {
 protected:
  void SetUp() override {
    D3dRecording::SetUp();
    camera_ = std::make_unique<RibbonCamera>();
    dev().calls.clear();
  }
  void TearDown() override {
    camera_.reset();
    calc_only = 0;
    D3dRecording::TearDown();
  }
  std::unique_ptr<RibbonCamera> camera_;
};

TEST_F(D3dRibbon, TexturedRibbonStatesAndCorners) {
  auto trail = RibbonCamera::straightTrail(3);
  trail->colour = 0x204060;
  const int32_t triangles = gTrianglesPerFrame;
  trail->Draw();
  EXPECT_EQ(gTrianglesPerFrame - triangles, 6);
  const auto d = draws();
  ASSERT_EQ(d.size(), 3u);
  const float widths[3] = {18.0f, 16.2f, 14.58f};
  const uint32_t alphas[3] = {128, 64, 32};
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    const PlatDeviceCall& c = *d[k];
    ASSERT_EQ(c.vertices.size(), 4u);
    EXPECT_EQ(c.indices, (std::vector<uint16_t>{0, 3, 2, 0, 1, 3}));
    const PlatTLVertex* v = c.vertices.data();
    // The quads chain corner to corner, so the later ones lean: the newer end's middle is the trail
    // point and its corners lie the running width apart.
    EXPECT_NEAR(0.5f * (v[1].sx + v[3].sx), 420.0f + 100.0f * k, 1e-3f);
    EXPECT_NEAR(std::hypot(v[3].sx - v[1].sx, v[3].sy - v[1].sy), widths[k], 1e-3f);
    if (k > 0) {
      EXPECT_EQ(v[0].sx, d[k - 1]->vertices[1].sx);
      EXPECT_EQ(v[0].sy, d[k - 1]->vertices[1].sy);
    }
    EXPECT_EQ(v[1].color, alphas[k] << 24 | 0x204060u);
    EXPECT_EQ(v[3].color, alphas[k] << 24 | 0x204060u);
    EXPECT_EQ(v[0].color >> 24, k == 0 ? 255u : alphas[k - 1]);
    const float tu[4] = {0, 1, 0, 1}, tv[4] = {0, 0, 1, 1};
    for (int i = 0; i < 4; ++i) {
      EXPECT_FLOAT_EQ(v[i].tu, tu[i]);
      EXPECT_FLOAT_EQ(v[i].tv, tv[i]);
      EXPECT_FLOAT_EQ(v[i].rhw, 1.0f);
      EXPECT_FLOAT_EQ(v[i].sz, 12.0f * dxZmul);
      EXPECT_EQ(v[i].specular, 0u);
    }
  }
  const RS s = states();
  ASSERT_GE(s.size(), 4u);
  EXPECT_EQ(s.front(), std::make_pair(uint32_t{PRS_ZWRITEENABLE}, 0u));
  EXPECT_EQ(s[1], std::make_pair(uint32_t{PRS_SHADEMODE}, uint32_t{PSHADE_FLAT}));
  // Depth writes come back before depth tests, and Gouraud shading last.
  const auto at = [&](uint32_t state, uint32_t value) {
    return std::find(s.begin(), s.end(), std::make_pair(state, value)) - s.begin();
  };
  EXPECT_LT(at(PRS_ZWRITEENABLE, 1), at(PRS_ZENABLE, 1));
  EXPECT_EQ(s.back(), std::make_pair(uint32_t{PRS_SHADEMODE}, uint32_t{PSHADE_GOURAUD}));
  EXPECT_LT(at(PRS_ZENABLE, 1), static_cast<std::ptrdiff_t>(s.size()));
  // The frame's constant is white again, its alpha taken from the vertices.
  EXPECT_EQ(dxVertexColor, 0xFFFFFFFFu);
  EXPECT_EQ(dxColorMask, 0xFFFFFFFFu);
}

TEST_F(D3dRibbon, UntexturedRibbonIsBlueWithoutTexture) {
  auto trail = RibbonCamera::straightTrail(-1);
  trail->colour = 0x204060;
  lastTextureNo = 5;
  trail->Draw();
  const RS s = states();
  EXPECT_NE(std::find(s.begin(), s.end(), std::make_pair(uint32_t{PRS_TEXTUREHANDLE}, 0u)), s.end());
  // The next selection of slot 5 must send its handle again.
  EXPECT_EQ(lastTextureNo, -1);
  const auto d = draws();
  ASSERT_EQ(d.size(), 3u);
  EXPECT_EQ(d[0]->vertices[1].color, 128u << 24 | 0x0000FFu);
  EXPECT_EQ(d[2]->vertices[3].color, 32u << 24 | 0x0000FFu);
}

// The engine's drawing code compares its slot with gCurrentTexture before selecting: after a ribbon
// changed the device's texture, that comparison must see the ribbon's slot, or an oil can selected
// before the ribbon would be drawn with the ribbon's texture.
TEST_F(D3dRibbon, RibbonLeavesEngineCurrentTextureInStep) {
  const int oil = 2;
  selectTexture(oil);
  auto textured = RibbonCamera::straightTrail(3);
  textured->Draw();
  EXPECT_EQ(gCurrentTexture, 3);
  dev().calls.clear();
  if (oil != gCurrentTexture) selectTexture(oil);
  const RS s = states();
  EXPECT_NE(std::find(s.begin(), s.end(), std::make_pair(uint32_t{PRS_TEXTUREHANDLE}, dxTextureHandles[oil])),
            s.end());
  // An untextured ribbon leaves no texture the engine could take as still selected.
  selectTexture(oil);
  RibbonCamera::straightTrail(-1)->Draw();
  EXPECT_EQ(gCurrentTexture, -1);
}

// Segment 0 has only its corner 1 in the view (its older corners left of it, corner 3 below): one
// triangle; the others two each.
TEST_F(D3dRibbon, TrianglesWithoutACornerInTheViewAreNeitherDrawnNorCounted) {
  gViewX = 331, gViewWidth = 309, gViewY = 0, gViewHeight = 246;
  auto trail = RibbonCamera::straightTrail(3);
  const int32_t triangles = gTrianglesPerFrame;
  trail->Draw();
  EXPECT_EQ(gTrianglesPerFrame - triangles, 5);
  const auto d = draws();
  ASSERT_EQ(d.size(), 3u);
  EXPECT_EQ(d[0]->indices, (std::vector<uint16_t>{0, 1, 3}));
  EXPECT_EQ(d[1]->indices.size(), 6u);
}

TEST_F(D3dRibbon, CalcOnlyCountsWithoutDrawing) {
  calc_only = 1;
  auto trail = RibbonCamera::straightTrail(3);
  const int32_t triangles = gTrianglesPerFrame;
  trail->Draw();
  EXPECT_EQ(gTrianglesPerFrame - triangles, 6);
  EXPECT_TRUE(draws().empty());
}
// A refused selection (of a plain or an animated texture number) or draw ends the program with a report
// from the trails module quoting the call.
TEST_F(D3dRibbon, RefusedCallsReportFromTheTrailsModule) {
  constexpr int32_t SURFACE_LOST = static_cast<int32_t>(0x887601C2u);
  Bitmap animated;
  animated.textureSlot = 7;
  animated.frameCount = 1;
  gEffectBitmaps[5] = &animated;
  struct Case {
    int texture;
    bool refuseSelection;
    const char* text;
  } cases[] = {
      {3, true, "device->SetRenderState(D3DRENDERSTATE_TEXTUREHANDLE,dxTextureHandles[textureNo])"},
      {0x4005, true, "device->SetRenderState(D3DRENDERSTATE_TEXTUREHANDLE,dxTextureHandles[txt])"},
      {3, false,
       "device->DrawIndexedPrimitive( D3DPT_TRIANGLELIST,D3DVT_TLVERTEX, v,4,indices,currIndexNo, "
       "D3DDP_DONOTUPDATEEXTENTS)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto trail = RibbonCamera::straightTrail(c.texture);
    FatalCapture fatal;
    lastTextureNo = -1;
    (c.refuseSelection ? dev().textureHandleResult : dev().drawResult) = SURFACE_LOST;
    trail->Draw();
    dev().textureHandleResult = dev().drawResult = 0;
    EXPECT_TRUE(reportedFrom(fatal.fatalMessage(), "trails", c.text));
  }
  gEffectBitmaps[5] = nullptr;
}
}  // namespace
