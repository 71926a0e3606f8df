// The Glide-style ground passes' clipper call on the layer's recording fake: with no cell at the view's
// edge the lake bed and the floor still make it (it sets the clipped textures' clock), the liquid does not.
#include "battlefield/grid.h"
#include "battlefield/ground_tiles.h"
#include "core/tables.h"
#include "engine3d/camera.h"
#include "engine3d/clip.h"
#include "engine3d/render_counters.h"
#include "logic/ground_effects.h"
#include "render/glide/glide_internal.h"
#include "render/ground_view.h"
#include "render/soft/ground_internal.h"
#include "tests/engine3d/engine_fixture.h"
#include "tests/support/ground_corner.h"
#include "ui/gameplay.h"
#include "ui/view.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {
constexpr int SLOT = 5, WATER_SLOT = 7;

// A 2 x 2 cell corner of the grid, every corner inside the view, cell (0, 0) a lake bed (its liquid
// surface is not set up: the water pass has no face at all).
class GlideGroundClip : public enginetest::EngineTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    dev_ = std::make_unique<PlatGlideDevice>(2, 4u << 20);
    glideUseDevice(dev_.get());
    openDisplay();
    savedBump_ = gDisableBump;
    gDisableBump = GetParam() ? 0 : 1;
    groundtest::setUpGroundCorner(SLOT, WATER_SLOT);
    LiquidTriangleMap[0][0] = 3;
    GroundMap[0][0].liquidTile = 1;
    hide_ground = hide_bottom = hide_water = ground_bottom_only = ground_no_clipping = 0;
    oow_mult = 1.0f;
    savedClipping_ = clipping;
    clipping = 1;
    initClipping();
    groundtest::setUpGroundCamera();
    dev_->recording = true;
    dev_->calls.clear();
  }
  void TearDown() override {
    clipping = savedClipping_;
    gDisableBump = savedBump_;
    std::memset(GroundMap, 0, sizeof(GroundMap));
    std::memset(LiquidTriangleMap, 0, sizeof(LiquidTriangleMap));
    std::memset(&gTileCatalogue[0], 0, sizeof(TILE_DATA) * 2);
    VisibleGround = VisibleGroundArea{};
    closeDisplay();
    glideUseDevice(nullptr);
    EngineTest::TearDown();
  }
  std::unique_ptr<PlatGlideDevice> dev_;
  int32_t savedClipping_ = 0;
  uint8_t savedBump_ = 0;
};

// With no cell at the view's edge the lake bed's and the floor's passes still make their clipper call
// (with or without the emboss passes): it draws nothing and sets the clipped textures' clock, the frame
// counter halved. The liquid's pass calls the clipper only for faces of its own: the clock stays.
TEST_P(GlideGroundClip, TheFloorsClipperCallRunsWithNoEdgeCellAndSetsTheTextureClock) {
  const int32_t savedFrame = gFrameCounter, savedPhase = gClipPhase;
  const struct {
    const char* pass;
    void (*draw)();
    int32_t phase;
    bool cells;  // the pass has cells of its own in view
  } passes[] = {{"lake bed", [] { drawBottom(); }, 7, true},
                {"floor", [] { drawGround(); }, 7, true},
                {"water", [] { drawWater(); }, 99, false}};
  for (const auto& p : passes) {
    SCOPED_TRACE(p.pass);
    gFrameCounter = 15;
    gClipPhase = 99;
    const int32_t clipped = gClippedTriangles;
    dev_->calls.clear();
    p.draw();
    EXPECT_EQ(gClipPhase, p.phase);
    EXPECT_EQ(gClippedTriangles, clipped) << "no cell went through the clipper";
    if (p.cells) {
      EXPECT_FALSE(dev_->of("grDrawTriangle").empty()) << "the cells in view are drawn as before";
    }
  }
  // With the clipping of the edge cells switched off there is no clipper call at all.
  ground_no_clipping = 1;
  gClipPhase = 99;
  drawBottom();
  drawGround();
  EXPECT_EQ(gClipPhase, 99);
  gFrameCounter = savedFrame;
  gClipPhase = savedPhase;
}

INSTANTIATE_TEST_SUITE_P(BumpPasses, GlideGroundClip, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Emboss" : "Plain"; });

}  // namespace
