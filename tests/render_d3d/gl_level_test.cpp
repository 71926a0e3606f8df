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

// Measured with llvmpipe (mean channel difference / share beyond 48): lev_01 1.77 / 1.3%, lev_a2
// 3.99 / 3.3% (thin rails and sleepers are mostly edge pixels), lev_b1 2.60 / 1.4%, lev_b2 3.88 / 2.9%.
// The differences: texel offsets of half a texel on the ground tiles, perspective-correct against affine
// texturing, the software renderer's 16 shade levels against the vertex colour, edge pixels, the liquid
// (textured and blended by water_alpha here, an untextured colour mix there) and the pillars of the main
// bases (added here, merged bit by bit there, which lights them a little more). The main bases' plinths
// agree: grey, with yellow pillars. The allowances stand a little above, so a base drawn tinted and
// washed out again (lev_01 3.53 / 3.8%) fails. With the brighter level light every difference grows with
// the picture: lev_01 2.01 / 1.3%, lev_a2 3.37 / 3.0%, lev_b1 3.08 / 1.5%, lev_b2 5.76 / 3.0%.
const LevelCase kLevels[] = {
    {"lev_01", true, 2.5, 0.02},
    {"lev_a2", false, 5.0, 0.04},
    {"lev_b1", false, 3.5, 0.02},
    {"lev_b2", false, 6.5, 0.04},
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
  // Measured: mean 3.20, 1.7% beyond 48.
  compare("lev_b1-river", actual, 4.0, 0.025);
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
