// Animated effect textures in the Glide-style build: the laser beam, the freezing cloud, the oil canister
// and the oil and glue slicks select the slot of the animation's frame (the display frame counter / 2,
// counted back from the animation's base slot), as the eraser's beam does.
#include "tests/render_glide/vertex_recorder.h"

#include <functional>
#include <string>

#include "engine3d/materials.h"
#include "engine3d/texture_slots.h"
#include "logic/beam_graphics.h"
#include "logic/nitrogen.h"
#include "logic/oil.h"
#include "robots/free_object.h"
#include "tests/support/sample_effect_models.h"

namespace glide_patch_textures_test {
class GlidePatchTextures : public glidecalls::BoardCallTest {
 protected:
  void SetUp() override {
    BoardCallTest::SetUp();
    ASSERT_TRUE(::mountBuildDataPack(dir()));
    ASSERT_TRUE(sample_effect_models::loadAreaModelsWithSampleValues(dir(), &saved_));
    view = ViewParams{0, -40, 1000.0f, 400.0f, -1500.0f};
    setupCamera();
    savedLaser_ = laserTextureNo;
    for (int i = 0; i < 3; ++i) savedPatches_[i] = realPatchTextures[i];
    savedSprite_ = bmpEffects[SPRITE];
    savedFrame_ = gFrameCounter;
    sprite_.frameCount = 3;
    sprite_.firstSlot = 12;
    bmpEffects[SPRITE] = &sprite_;
  }
  void TearDown() override {
    bmpEffects[SPRITE] = savedSprite_;
    laserTextureNo = savedLaser_;
    for (int i = 0; i < 3; ++i) realPatchTextures[i] = savedPatches_[i];
    gFrameCounter = savedFrame_;
    gRenderState = 0;
    gConstantColor = 0xFFFFFFFFu;
    sample_effect_models::unloadEffectScene();
    sample_effect_models::restoreAdjustables(dir(), saved_);
    BoardCallTest::TearDown();
  }
  static constexpr int SPRITE = 402;
  TextureSprite sprite_;  // loads nothing: its frames are set here
  TextureSprite* savedSprite_ = nullptr;
  int32_t savedLaser_ = 0, savedPatches_[3] = {0, 0, 0};
  uint32_t savedFrame_ = 0;
  std::string saved_;
};

TEST_F(GlidePatchTextures, EachEffectSelectsTheSlotOfItsAnimationsFrame) {
  static const float air[3] = {1000.0f, 1000.0f, -150.0f}, ground[3] = {1000.0f, 1000.0f, 0.0f};
  const int animated = ANIMATED_TEXTURE_BIT | SPRITE;
  struct Case {
    const char* name;
    int32_t* texture;
    std::function<void()> draw;
  };
  const Case cases[] = {
      {"laser beam", &laserTextureNo,
       [] {
         const float from[3] = {800.0f, 1000.0f, -100.0f}, to[3] = {1200.0f, 1000.0f, -100.0f};
         drawLaserBeam(from, to);
       }},
      {"freezing cloud", &realIceTextureNo,
       [] {
         NitrogenCloud cloud(ground);
         for (int i = 0; i < 10; ++i) cloud.UpdatePos();
         // Looked at from afar: the model, which selects its own textures, draws nothing after the cloud's.
         const ViewParams near = view;
         view = ViewParams{0, -40, 20000.0f, 20000.0f, -1500.0f};
         setupCamera();
         cloud.Draw();
         view = near;
         setupCamera();
       }},
      {"oil can", &realOilTextureNo,
       [] {
         OilCanister can(0, air, ground, false);
         can.Draw();
       }},
      {"oil slick", &realOilTextureNo,
       [] {
         // Born five frames before it is drawn, so it has grown.
         const uint32_t frame = gFrameCounter;
         gFrameCounter = frame - 5;
         OilSplash slick(0, ground, false);
         gFrameCounter = frame;
         slick.DrawGround();
       }},
      {"glue slick", &realGlueTextureNo,
       [] {
         // Born five frames before it is drawn, so it has grown.
         const uint32_t frame = gFrameCounter;
         gFrameCounter = frame - 5;
         OilSplash slick(0, ground, true);
         gFrameCounter = frame;
         slick.DrawGround();
       }},
  };
  for (const Case& c : cases) {
    const int32_t plain = *c.texture;
    *c.texture = animated;
    for (uint32_t frame : {100u, 102u, 105u}) {
      SCOPED_TRACE(std::string(c.name) + " at frame " + std::to_string(frame));
      gCurrentTexture = -1;
      dev_->calls.clear();
      gFrameCounter = frame;
      c.draw();
      EXPECT_EQ(gCurrentTexture, sprite_.firstSlot - static_cast<int>((frame / 2) % 3));
    }
    *c.texture = plain;
  }
  markAllFreeObjectsDeleted();
  deleteFreeObjects();
}
}  // namespace glide_patch_textures_test
