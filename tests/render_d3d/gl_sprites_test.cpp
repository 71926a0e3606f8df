// Effect sprites drawn by the Direct3D-style build through the GL device (llvmpipe): the generated effect
// bitmaps loaded as the game's effect start-up loads them, a spread of sprites and bitmap effects over a
// level's ground, against a golden frame of its own.
#include "tests/render_d3d/gl_level_fixture.h"

#include "engine3d/camera.h"
#include "logic/bitmap.h"
#include "logic/effect_draw.h"
#include "logic/effect_look.h"
#include "logic/effects.h"
#include "robots/free_object.h"

namespace {
using namespace enginetest;

class GlSprites : public GlLevel {
 protected:
  void TearDown() override {
    markAllFreeObjectsDeleted();
    deleteFreeObjects();
    freeEffectBitmaps();
    GlLevel::TearDown();
  }
  LevelView viewer_;
  std::string error_;
};

TEST_F(GlSprites, EffectBitmapsOverTheGround) {
  LevelViewSettings settings;
  settings.level = "lev_b1";
  ASSERT_TRUE(viewer_.Load(settings, &error_)) << error_;
  InitEffectBitmaps();
  const int kinds[] = {2, 5, 6, 7, 8, 10, 12, 26, 32};
  for (int k : kinds) ASSERT_NE(gEffectBitmaps[k], nullptr) << k;
  const ViewParams camera = viewer_.InitialView(0);
  const std::vector<uint8_t> plain = draw(viewer_, camera);

  // Bitmap effects a few logic frames into their animations, and sprites drawn by the effects.
  for (int i = 0; i < 4; ++i) {
    const float point[3] = {camera.x - 300.0f + 200.0f * i, camera.y + 150.0f, -120.0f};
    spawnBitmapEffect(point, kinds[i * 2], 0);
  }
  for (int f = 0; f < 5; ++f) updateFreeObjects();
  int drawn = 0;
  viewer_.SetWorldPasses({}, [&] {
    for (FreeObject* o = gFreeObjects; o; o = o->next) o->Draw();
    for (int i = 0; i < 5; ++i)
      drawn += drawEffectSprite(kinds[i + 4], camera.x - 400.0f + 200.0f * i, camera.y - 250.0f, -150.0f, 160.0f, i,
                                0xC0FFFFFFu)
                   ? 1
                   : 0;
  });
  const std::vector<uint8_t> actual = draw(viewer_, camera);
  EXPECT_EQ(drawn, 5);
  EXPECT_EQ(gFatalCount, 0) << log();
  // The sprites lighten what lies behind them.
  long plainSum = 0, spriteSum = 0;
  for (size_t i = 0; i < actual.size(); ++i) {
    plainSum += plain[i];
    spriteSum += actual[i];
  }
  EXPECT_GT(spriteSum, plainSum + 100000);
  bool updated = false;
  const std::string own = checkOwnGlGolden("sprites-effects", actual, &updated);
  if (updated) GTEST_SKIP() << own;
  EXPECT_EQ(own, "");
}

// Trails, smoke and clouds are laid on under the screen glow's look: they lighten what lies behind them,
// less than the same sprites added, and never wash it out to white.
TEST_F(GlSprites, ScreenGlowSpritesLightenLessThanAdded) {
  LevelViewSettings settings;
  settings.level = "lev_b1";
  ASSERT_TRUE(viewer_.Load(settings, &error_)) << error_;
  InitEffectBitmaps();
  const ViewParams camera = viewer_.InitialView(0);
  const std::vector<uint8_t> plain = draw(viewer_, camera);
  const int kinds[] = {5, 7, 8, 12, 32};
  const auto sprites = [&](bool screen) {
    viewer_.SetWorldPasses({}, [&] {
      if (screen) beginEffectLook(EffectLook::ScreenGlow);
      for (int row = 0; row < 2; ++row)
        for (int i = 0; i < 5; ++i)
          drawEffectSprite(kinds[i], camera.x - 400.0f + 200.0f * i, camera.y - 250.0f + 300.0f * row, -150.0f,
                           220.0f, i, 0xFFE0E0E0u);
      if (screen) endEffectLook(EffectLook::ScreenGlow);
    });
    return draw(viewer_, camera);
  };
  const std::vector<uint8_t> added = sprites(false), screened = sprites(true);
  EXPECT_EQ(gFatalCount, 0) << log();
  long plainSum = 0, addedSum = 0, screenSum = 0;
  for (size_t i = 0; i < plain.size(); ++i) {
    plainSum += plain[i];
    addedSum += added[i];
    screenSum += screened[i];
  }
  EXPECT_GT(screenSum, plainSum + 100000) << "the sprites lighten the view";
  EXPECT_LT(screenSum, addedSum) << "less than added";
  bool updated = false;
  const std::string own = checkOwnGlGolden("sprites-screen-glow", screened, &updated);
  if (updated) GTEST_SKIP() << own;
  EXPECT_EQ(own, "");
}
}  // namespace
