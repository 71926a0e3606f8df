// The generated campaign levels drawn by the Direct3D-style build through the GL device (llvmpipe):
// the battlefield tests' cameras, against the software renderer's pictures of the same views and
// against the device's own golden pictures.
#include "tests/render_d3d/gl_level_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "battlefield/grid.h"
#include "battlefield/main_bases.h"
#include "core/adjust.h"
#include "engine3d/texture_slots.h"
#include "render/d3d/dx_internal.h"
#include "render/d3d/ground_d3d.h"
#include "tools/formats/png_writer.h"
#include "tools/levelview/levelview.h"

namespace {
using namespace enginetest;

struct LevelCase {
  const char* level;
  bool water;
  double mean, outside;  // allowed mean channel difference and share of pixels more than 48 apart
};

class GlLevelInitial : public GlLevel, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(GlLevelInitial, InitialViewMatchesTheSoftwarePicture) {
  const LevelCase& c = GetParam();
  LevelViewSettings settings;
  settings.level = c.level;
  LevelView viewer;
  std::string error;
  ASSERT_TRUE(viewer.Load(settings, &error)) << error;
  const std::vector<uint8_t> actual = draw(viewer, viewer.InitialView(0));
  EXPECT_EQ(gFatalCount, 0) << log();
  EXPECT_GT(viewer.stats().groundTriangles, 0);
  EXPECT_GT(gDxGround.quads, 0);
  if (c.water) {
    EXPECT_GT(viewer.stats().waterTriangles, 0);
  }
  compare(std::string(c.level) + "-initial", actual, c.mean, c.outside);
}

// Measured with llvmpipe (mean channel difference / share beyond 48): lev_01 4.06 / 3.9%, lev_a2
// 4.61 / 4.1% (thin rails and sleepers are mostly edge pixels), lev_b1 5.13 / 4.0%, lev_b2 6.91 / 4.1%.
// The differences: texel offsets of half a texel on the ground tiles, perspective-correct against affine
// texturing, the software renderer's 16 shade levels against the vertex colour, edge pixels, the liquid
// (textured and blended by water_alpha here, an untextured colour mix there) and, most of it, the main
// bases: this build tints white ring models per life through its transparent blend (the first life's
// plinth and band magenta, then white and cyan bands), where the software build draws the coloured ring
// models. The allowances stand a little above.
const LevelCase kLevels[] = {
    {"lev_01", true, 4.5, 0.045},
    {"lev_a2", false, 5.0, 0.045},
    {"lev_b1", false, 5.5, 0.045},
    {"lev_b2", false, 7.5, 0.045},
};

INSTANTIATE_TEST_SUITE_P(Campaign, GlLevelInitial, ::testing::ValuesIn(kLevels),
                         [](const ::testing::TestParamInfo<LevelCase>& info) { return std::string(info.param.level); });

// Across the river of lev_b1: lake bed, translucent water, cells at the view's edge through the clipper.
TEST_F(GlLevel, RiverOverviewMatchesTheSoftwarePicture) {
  LevelViewSettings settings;
  settings.level = "lev_b1";
  LevelView viewer;
  std::string error;
  ASSERT_TRUE(viewer.Load(settings, &error)) << error;
  const ViewParams camera = riverOverviewCamera();
  const std::vector<uint8_t> actual = draw(viewer, camera);
  EXPECT_EQ(gFatalCount, 0) << log();
  EXPECT_GT(viewer.stats().waterTriangles, 0);
  EXPECT_GT(gDxGround.clipBatches, 0);
  // Measured: mean 4.86, 3.3% beyond 48 (the main bases' tints, as above).
  compare("lev_b1-river", actual, 5.5, 0.04);
}
}  // namespace

namespace {
// A robot on lev_01's gate plate: the glow is added over the ground in the constant grey of its phase.
TEST_F(GlLevel, PressedTriggerGlowMatchesTheSoftwarePicture) {
  LevelViewSettings settings;
  settings.level = "lev_01";
  LevelView viewer;
  std::string error;
  ASSERT_TRUE(viewer.Load(settings, &error)) << error;
  const ViewParams camera = gatePlateCamera();
  const std::vector<uint8_t> plain = draw(viewer, camera);
  ASSERT_TRUE(viewer.PressTrigger(7, 6, 8));
  const std::vector<uint8_t> pressed = draw(viewer, camera);
  EXPECT_EQ(gFatalCount, 0) << log();
  EXPECT_GT(viewer.stats().switchTriangles, 0);
  // Only light is added around the plate.
  long before = 0, after = 0;
  for (size_t i = 0; i < plain.size(); ++i) before += plain[i], after += pressed[i];
  EXPECT_GT(after, before);
  // Measured: mean 1.15, 0.03% beyond 48.
  compare("lev_01-pressed", pressed, 2.5, 0.005);
}
}  // namespace
