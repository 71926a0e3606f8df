// The Direct3D-style laser beam on the recording device: one quad whose corners add the laser texture at
// half strength, depth writes off around it, opaque Gouraud drawing afterwards.
#include "tests/render_d3d/d3d_fixture.h"

#include <algorithm>

#include "logic/beam_graphics.h"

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
}  // namespace
