// What the heat-guided missile shows by the display frame: its glow sprite's animation frame and the small
// circle its smoke is laid on, the same for every missile in flight.
#include <vector>

#include "core/startup.h"
#include "core/tables.h"
#include "logic/bitmap.h"
#include "logic/rockets.h"
#include "logic/trails.h"
#include "tests/logic/world_fixture.h"

extern int32_t guided_rocket_glow_alpha;

using logictest::WorldTest;

namespace {
// An effect bitmap that keeps every draw asked of it.
struct SpriteCall {
  int slot;
  float x, y, z, size;
  int frame;
};
std::vector<SpriteCall> gSpriteCalls;

class RecordingBitmap : public Bitmap {
 public:
  explicit RecordingBitmap(int slot) : slot_(slot) {}
  bool Draw(float x, float y, float z, float size, int frame, bool) override {
    gSpriteCalls.push_back(SpriteCall{slot_, x, y, z, size, frame});
    return true;
  }

 private:
  int slot_;
};

class ShotLooks : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    initLookupTables();
    savedFrame_ = gFrameCounter;
    savedAlpha_ = guided_rocket_glow_alpha;
    savedDelay_ = trailed_rocket_trail_delay;
    guided_rocket_glow_alpha = 200;  // a glow of alpha 0 is never drawn
    trailed_rocket_trail_delay = 0.0f;
    for (int i = 0; i < EFFECT_BITMAP_COUNT; ++i) {
      delete gEffectBitmaps[i];
      gEffectBitmaps[i] = new RecordingBitmap(i);
    }
    gSpriteCalls.clear();
  }
  void TearDown() override {
    freeEffectBitmaps();
    gFrameCounter = savedFrame_;
    guided_rocket_glow_alpha = savedAlpha_;
    trailed_rocket_trail_delay = savedDelay_;
    WorldTest::TearDown();
  }
  // A missile over the open ground with a route to a far cell.
  static TrailedRocket* missile(float y) {
    const float start[3] = {1100.0f, y, -80.0f}, target[3] = {5100.0f, y, -60.0f};
    auto* t = new TrailedRocket(nullptr, 0, start, 0, target);
    EXPECT_FALSE(t->failed);
    return t;
  }
  int savedFrame_ = 0, savedAlpha_ = 0;
  float savedDelay_ = 0.0f;
};
}  // namespace

// The glow sprite plays its animation at half the display frame rate: frame = display frame counter / 2.
TEST_F(ShotLooks, TheHeatGuidedGlowFrameIsHalfTheDisplayFrame) {
  TrailedRocket* t = missile(2100.0f);
  t->glowKind = 28;
  for (const int display : {0, 1, 7, 38, 1001}) {
    SCOPED_TRACE(display);
    gFrameCounter = display;
    gSpriteCalls.clear();
    t->Draw();
    int glows = 0;
    for (const SpriteCall& c : gSpriteCalls) {
      if (c.slot != 28) continue;
      ++glows;
      EXPECT_EQ(c.frame, display / 2);
    }
    EXPECT_EQ(glows, 1);
  }
  delete t;
}

// Each update lays the smoke point on a circle of radius 20 round the missile at the angle
// ψ = 16 × (display frame counter & 15): two missiles updated in one display frame lay it at the same
// angle, however many updates came before.
TEST_F(ShotLooks, TheSmokeCirclePhaseFollowsTheDisplayFrame) {
  TrailedRocket* a = missile(2100.0f);
  TrailedRocket* b = missile(3100.0f);
  ASSERT_NE(a->smoke, nullptr);
  ASSERT_NE(b->smoke, nullptr);
  for (const int display : {0, 3, 3, 15, 16, 21, 250}) {
    SCOPED_TRACE(display);
    gFrameCounter = display;
    const int psi = (16 * (display & 15)) & 255;
    for (TrailedRocket* t : {a, b}) {
      t->UpdatePos();
      const float* p = t->smoke->lastPoint;
      EXPECT_NEAR(p[0] - t->pos[0], 20.0f * gCosTable[psi], 1e-3f);
      EXPECT_NEAR(p[1] - t->pos[1], 20.0f * gSinTable[psi], 1e-3f);
      EXPECT_FLOAT_EQ(p[2], t->pos[2] - 50.0f);
    }
  }
  delete a;
  delete b;
}
