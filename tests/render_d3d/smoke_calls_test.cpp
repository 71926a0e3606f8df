// The storm's smoke cloud of the Direct3D-style build on the recording device: the generated nuke-cloud
// model drawn transparent in one tint that fades with the cloud's age, depth writes off around it.
#include "tests/render_d3d/d3d_fixture.h"

#include <algorithm>

#include "battlefield/weather.h"
#include "core/vfs.h"
#include "engine3d/animat.h"
#include "engine3d/camera.h"
#include "engine3d/clip.h"
#include "engine3d/materials.h"
#include "engine3d/texture_slots.h"
#include "robots/free_object.h"
#include "tests/support/sample_effect_models.h"
#include "ui/view.h"

namespace {
class D3dSmoke : public D3dRecording {
 protected:
  void SetUp() override {
    D3dRecording::SetUp();
    initLookupTables();
    ASSERT_TRUE(mountBuildDataPack(dir_));
    ASSERT_TRUE(loadNukeCloudModel());
    gViewSize = 256;
    updateViewport();
    initClipping();
    clipping = 1;
    view = ViewParams{0, -40, 1000.0f, 1000.0f, -1500.0f};
    setupCamera();
    smoke_color[0] = 200, smoke_color[1] = 160, smoke_color[2] = 100;
    dev().calls.clear();
  }
  void TearDown() override {
    smoke_color[0] = smoke_color[1] = smoke_color[2] = 0;
    smoke_pos[0] = smoke_pos[1] = 0;
    sample_effect_models::unloadEffectScene();
    D3dRecording::TearDown();
  }
  // A new cloud of the given strength and a life of 100 frames over cell (5, 5): the newest free object.
  static FreeObject* startCloud(int alpha) {
    smoke_alpha = alpha;
    smoke_timeout = 100;
    smoke_pos[0] = 5, smoke_pos[1] = 5;
    startSmoke();
    return gFreeObjects;
  }
};

TEST_F(D3dSmoke, TheCloudIsOneTintWithoutDepthWrites) {
  drawStormSmoke(1000.0f, 1000.0f, -50.0f, 1.0f, 128);
  const auto d = draws();
  ASSERT_FALSE(d.empty());
  const uint32_t tint = 0xFF000000u | (200u * 128 >> 8) << 16 | (160u * 128 >> 8) << 8 | (100u * 128 >> 8);
  for (const PlatDeviceCall* c : d)
    for (uint16_t i : c->indices) ASSERT_EQ(c->vertices[i].color, tint);
  const RS s = states();
  ASSERT_FALSE(s.empty());
  EXPECT_EQ(s.front(), std::make_pair(uint32_t{PRS_ZWRITEENABLE}, 0u));
  const auto at = [&](uint32_t state, uint32_t value) {
    return std::find(s.begin(), s.end(), std::make_pair(state, value)) - s.begin();
  };
  EXPECT_LT(at(PRS_SHADEMODE, PSHADE_FLAT), at(PRS_ALPHABLENDENABLE, 0));
  EXPECT_LT(at(PRS_ALPHABLENDENABLE, 1), at(PRS_ALPHABLENDENABLE, 0));
  // Opaque drawing, then depth writes, are back afterwards, and Gouraud shading.
  EXPECT_EQ(s.back(), std::make_pair(uint32_t{PRS_SHADEMODE}, uint32_t{PSHADE_GOURAUD}));
  EXPECT_LT(at(PRS_ALPHABLENDENABLE, 0), at(PRS_ZWRITEENABLE, 1));
  EXPECT_LT(at(PRS_ZWRITEENABLE, 1), static_cast<long>(s.size()));
}

TEST_F(D3dSmoke, AFadedOrTimelessCloudDrawsNothing) {
  // A cloud fades with its age: at the start of its life its strength is smoke_alpha.
  ASSERT_NE(startCloud(2), nullptr);
  gFreeObjects->Draw();
  EXPECT_TRUE(dev().calls.empty());
  // A timeout of 0 would divide by zero: such a cloud is not drawn.
  smoke_alpha = 200;
  smoke_timeout = 0;
  gFreeObjects->Draw();
  EXPECT_TRUE(dev().calls.empty());
  smoke_timeout = 100;
  gFreeObjects->Draw();
  EXPECT_FALSE(draws().empty());
  // A negative timeout fades by the same formula: at age 0 the strength is smoke_alpha, so it is drawn.
  dev().calls.clear();
  smoke_timeout = -10;
  gFreeObjects->Draw();
  EXPECT_FALSE(draws().empty());
  smoke_alpha = 0;
  smoke_timeout = 0;
}

// A cloud's tint strength is held at 256: with smoke_alpha 512 each channel is its colour byte, where
// (byte × 512) >> 8 would pass 255 and carry into the next channel and the alpha.
TEST_F(D3dSmoke, AStrengthPastTheFullTintIsHeldAtIt) {
  FreeObject* cloud = startCloud(512);
  ASSERT_NE(cloud, nullptr);
  cloud->Draw();
  const auto d = draws();
  ASSERT_FALSE(d.empty());
  for (const PlatDeviceCall* c : d)
    for (uint16_t i : c->indices) ASSERT_EQ(c->vertices[i].color, 0xFFC8A064u) << std::hex << c->vertices[i].color;
  smoke_alpha = 0;
  smoke_timeout = 0;
}
}  // namespace
