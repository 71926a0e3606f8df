// The Direct3D-style alien bolt on the recording device: its model is added in the bolt's grey, and where
// the view's edge cuts it the clipped faces take that grey too, flat; afterwards lit drawing is back.
#include "tests/render_d3d/d3d_model_fixture.h"

#include <map>

#include "engine3d/render_counters.h"
#include "logic/alien_weapons.h"
#include "logic/effect_models.h"

namespace {
class D3dAlienLaser : public D3dModel {
 protected:
  void SetUp() override {
    D3dModel::SetUp();
    savedScale_ = alien_laser_load_scale;
    savedAlpha_ = alien_laser_alpha;
    alien_laser_load_scale = 2.0f;
    alien_laser_alpha = 256;
    const ScopedTempDir& files = modelDir();
    files.write("effect/shot.txt", files.read("robots/kvwalker.txt"));
    files.write("effect/shot.msh", files.read("robots/kvwalker.msh"));
    files.write("effect/shot.msa", files.read("robots/kvwalker.msa"));
    ASSERT_TRUE(loadEffectModel(EffectModel::Shot)) << log();
    shot_ = effectModel(EffectModel::Shot);
    ASSERT_NE(shot_, nullptr);
    lookAtOrigin(2500.0f);
  }
  void TearDown() override {
    alien_laser_load_scale = savedScale_;
    alien_laser_alpha = savedAlpha_;
    dxColorMask = 0;
    D3dModel::TearDown();
  }
  // The shading states set since the last clear, in order.
  std::vector<uint32_t> shading() const {
    std::vector<uint32_t> out;
    for (const auto& [state, value] : states())
      if (state == PRS_SHADEMODE) out.push_back(value);
    return out;
  }
  Animat* shot_ = nullptr;
  float savedScale_ = 0.0f;
  int32_t savedAlpha_ = 0;
};

// The bolt is a lit model: its faces cut by the view's edge keep their own light with the constant's
// alpha, as wholly in view, and do not turn to the bolt's grey at the edge.
TEST_F(D3dAlienLaser, ClippedFacesKeepTheirLightAndLitDrawingComesBack) {
  // The bolt flies along x (heading 0): its model is drawn at angle 128, which places it at heading 192.
  const int angle = 192;
  float edge = 0.0f;
  while (edge < 10000.0f && shot_->SetPlacement(edge, 0.0f, 0.0f, angle, 0, 0) == 1024) edge += 50.0f;
  ASSERT_NE(shot_->SetPlacement(edge, 0.0f, 0.0f, angle, 0, 0), 1024);
  ASSERT_NE(shot_->SetPlacement(edge, 0.0f, 0.0f, angle, 0, 0), 0);
  // The start is given up-positive and the constructor adds 50 to the world's down-positive z: the bolt
  // is drawn at height 0.
  const float start[3] = {edge, 0.0f, 50.0f}, target[3] = {edge + 1000.0f, 0.0f, 50.0f};
  // A grey that no light sum of a whole channel (0 or 255) can match.
  alien_laser_alpha = 100;
  auto* bolt = new AlienLaser(nullptr, 0, start, 0, target);
  const uint32_t grey = static_cast<uint32_t>(bolt->Brightness() * alien_laser_alpha / 256);
  ASSERT_GT(grey, 0u);
  // As the frame's lit drawing leaves the colour state.
  dxSetConstantColor(0xFFFFFFFFu);
  dxRgbFromVertices();
  const int clipped = gClippedTriangles;
  dev().calls.clear();
  bolt->Draw();
  dxFlushTriangles();
  const auto d = draws();
  ASSERT_FALSE(d.empty());
  EXPECT_GT(gClippedTriangles, clipped) << "the clip road";
  for (const PlatDeviceCall* c : d)
    for (uint16_t i : c->indices) {
      ASSERT_EQ(c->vertices[i].color >> 24, 0xFFu);
      ASSERT_NE(c->vertices[i].color & 0x00FFFFFFu, grey * 0x010101u) << "not the constant's grey";
    }
  // Flat for the bolt, Gouraud again after it; lit colours take their light again.
  EXPECT_EQ(shading(), (std::vector<uint32_t>{PSHADE_FLAT, PSHADE_GOURAUD}));
  EXPECT_EQ(dxColorMask & 0x00FFFFFFu, 0x00FFFFFFu);
  // As the laser bolt: depth writes on and no blend after it, the constant white again.
  std::map<uint32_t, uint32_t> last;
  for (const PlatDeviceCall& c : dev().calls)
    if (c.kind == PlatDeviceCall::SetRenderState) last[c.a] = c.b;
  EXPECT_EQ(last[PRS_ZWRITEENABLE], 1u);
  EXPECT_EQ(last[PRS_ALPHABLENDENABLE], 0u);
  EXPECT_EQ(gConstantColor, 0xFFFFFFFFu);
  delete bolt;
}
}  // namespace
