// The Direct3D-style laser beam on the recording device: one quad whose corners add the laser texture at
// half strength, depth writes off around it, opaque Gouraud drawing afterwards.
#include "tests/render_d3d/d3d_fixture.h"

#include <algorithm>

#include "engine3d/render_counters.h"
#include "logic/beam_graphics.h"
#include "tests/support/fatal_capture.h"
#include "ui/gameplay.h"

namespace {
class D3dLaserBeam : public D3dRecording {
 protected:
  void SetUp() override {
    D3dRecording::SetUp();
    initLookupTables();
    lookAtOrigin(1500.0f);
    dev().calls.clear();
  }
  long where(uint32_t state, uint32_t value) {
    const RS s = states();
    return std::find(s.begin(), s.end(), std::make_pair(state, value)) - s.begin();
  }
};

TEST_F(D3dLaserBeam, TheBeamsCornersCarryHalfAlpha) {
  const float a[3] = {-300.0f, 0.0f, -50.0f}, b[3] = {300.0f, 100.0f, -50.0f};
  const int32_t before = gBeamsDrawn;
  drawLaserBeam(a, b);
  EXPECT_EQ(gBeamsDrawn, before + 1);
  const auto d = draws();
  ASSERT_EQ(d.size(), 1u);
  ASSERT_EQ(d[0]->vertices.size(), 4u);
  for (const PlatTLVertex& v : d[0]->vertices) EXPECT_EQ(v.color, 0x80FFFFFFu);
  EXPECT_EQ(d[0]->indices, (std::vector<uint16_t>{0, 3, 2, 0, 1, 3}));
  // Edge B (the last two corners here) at v = 1, edge A at v = 0.
  EXPECT_FLOAT_EQ(d[0]->vertices[0].tv, 0.0f);
  EXPECT_GT(d[0]->vertices[3].tv, 0.0f);
  const RS s = states();
  EXPECT_LT(where(PRS_ZWRITEENABLE, 0), where(PRS_ZWRITEENABLE, 1));
  EXPECT_LT(where(PRS_ALPHABLENDENABLE, 1), static_cast<long>(s.size()));
  EXPECT_EQ(s.back(), std::make_pair(uint32_t{PRS_SHADEMODE}, uint32_t{PSHADE_GOURAUD}));
}

// The beam is added to what lies behind it (source alpha, one), not blended like a screen, and its
// states come in their order: flat shading, the blend, no colour key, no depth writes, then the quad,
// depth writes again and the blend ended.
TEST_F(D3dLaserBeam, TheBeamIsAddedWithoutDepthWritesInItsOrder) {
  const float a[3] = {-300.0f, 0.0f, -50.0f}, b[3] = {300.0f, 100.0f, -50.0f};
  drawLaserBeam(a, b);
  const auto& calls = dev().calls;
  const auto at = [&](uint32_t state, uint32_t value, size_t from = 0) {
    for (size_t i = from; i < calls.size(); ++i)
      if (calls[i].kind == PlatDeviceCall::SetRenderState && calls[i].a == state && calls[i].b == value) return i;
    return calls.size();
  };
  size_t draw = calls.size();
  for (size_t i = 0; i < calls.size(); ++i)
    if (calls[i].kind == PlatDeviceCall::Draw) draw = std::min(draw, i);
  ASSERT_LT(draw, calls.size());
  // The blend in force at the draw.
  uint32_t src = 0, dst = 0, enabled = 0, zwrite = 1;
  for (size_t i = 0; i < draw; ++i) {
    if (calls[i].kind != PlatDeviceCall::SetRenderState) continue;
    if (calls[i].a == PRS_SRCBLEND) src = calls[i].b;
    if (calls[i].a == PRS_DESTBLEND) dst = calls[i].b;
    if (calls[i].a == PRS_ALPHABLENDENABLE) enabled = calls[i].b;
    if (calls[i].a == PRS_ZWRITEENABLE) zwrite = calls[i].b;
  }
  EXPECT_EQ(enabled, 1u);
  EXPECT_EQ(src, uint32_t{PBLEND_SRCALPHA});
  EXPECT_EQ(dst, uint32_t{PBLEND_ONE});
  EXPECT_EQ(zwrite, 0u);
  const size_t flat = at(PRS_SHADEMODE, PSHADE_FLAT), blend = at(PRS_ALPHABLENDENABLE, 1);
  EXPECT_LT(flat, blend);
  EXPECT_LT(blend, at(PRS_ZWRITEENABLE, 0));
  EXPECT_LT(at(PRS_ZWRITEENABLE, 0), draw);
  EXPECT_GT(at(PRS_ZWRITEENABLE, 1, draw), draw);
  EXPECT_LT(at(PRS_ZWRITEENABLE, 1, draw), at(PRS_ALPHABLENDENABLE, 0, draw));
  EXPECT_LT(at(PRS_ALPHABLENDENABLE, 0, draw), calls.size());
}

// A beam wholly outside the view touches nothing; with calc_only the states and the count are kept
// but nothing is drawn.
TEST_F(D3dLaserBeam, AnUnseenBeamTouchesNothingAndCalcOnlyDrawsNothing) {
  const float a[3] = {-300.0f, 0.0f, -50.0f}, b[3] = {300.0f, 100.0f, -50.0f};
  const float farA[3] = {90000.0f, 0.0f, -50.0f}, farB[3] = {90600.0f, 100.0f, -50.0f};
  const int triangles = gTrianglesPerFrame;
  drawLaserBeam(farA, farB);
  EXPECT_TRUE(dev().calls.empty());
  EXPECT_EQ(gTrianglesPerFrame, triangles);
  const int32_t savedCalcOnly = calc_only;
  calc_only = 1;
  drawLaserBeam(a, b);
  calc_only = savedCalcOnly;
  EXPECT_TRUE(draws().empty());
  EXPECT_EQ(gTrianglesPerFrame, triangles + 2);
  EXPECT_LT(where(PRS_ZWRITEENABLE, 0), where(PRS_ZWRITEENABLE, 1));
  EXPECT_LT(where(PRS_ZWRITEENABLE, 1), static_cast<long>(states().size()));
}
// A refused selection or draw of the beam ends the program with a report from the eraser's module quoting
// the call; a refused depth, shading or key state does not.
TEST_F(D3dLaserBeam, RefusedCallsReportFromTheErasersModule) {
  constexpr int32_t SURFACE_LOST = static_cast<int32_t>(0x887601C2u);
  const float a[3] = {-300.0f, 0.0f, -50.0f}, b[3] = {300.0f, 100.0f, -50.0f};
  {
    FatalCapture fatal;
    lastTextureNo = -1;
    dev().textureHandleResult = SURFACE_LOST;
    drawLaserBeam(a, b);
    dev().textureHandleResult = 0;
    EXPECT_TRUE(reportedFrom(fatal.fatalMessage(), "eraser1",
                             "device->SetRenderState(D3DRENDERSTATE_TEXTUREHANDLE,dxTextureHandles[laserTextureNo])"));
  }
  {
    FatalCapture fatal;
    dev().drawResult = SURFACE_LOST;
    drawLaserBeam(a, b);
    dev().drawResult = 0;
    EXPECT_TRUE(reportedFrom(fatal.fatalMessage(), "eraser1",
                             "device->DrawIndexedPrimitive( D3DPT_TRIANGLELIST,D3DVT_TLVERTEX, vv,4,indices,currIndexNo, "
                             "D3DDP_DONOTCLIP|D3DDP_DONOTUPDATEEXTENTS)"));
  }
  for (const uint32_t state : {uint32_t{PRS_ZWRITEENABLE}, uint32_t{PRS_SHADEMODE}, uint32_t{PRS_COLORKEYENABLE}}) {
    SCOPED_TRACE(state);
    FatalCapture fatal;
    dev().stateResult = SURFACE_LOST;
    dev().failingState = state;
    drawLaserBeam(a, b);
    dev().stateResult = 0;
    EXPECT_EQ(fatal.exitCount(), 0);
  }
}
}  // namespace
