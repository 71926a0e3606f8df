// The generated campaign levels drawn by the Direct3D-style build through the GL device (llvmpipe):
// the battlefield tests' cameras, against the software renderer's pictures of the same views and
// against the device's own golden pictures.
#include "tests/support/level_data_fixture.h"
#include "tests/render_d3d/frame_difference.h"
#include "tests/support/shared_gl_device.h"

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

class GlLevel : public GeneratedLevelTest {
 protected:
  void SetUp() override {
    GeneratedLevelTest::SetUp();
    std::string why;
    PlatD3DDevice* gl = sharedSoftwareGlDevice(&why);
    if (!gl) GTEST_SKIP() << "no OpenGL 3.3 context can be made here: " << why;
    dxUseDevice(gl);
  }
  void TearDown() override {
    if (device) {
      closeDisplay();
      dxUseDevice(nullptr);
    }
    GeneratedLevelTest::TearDown();
  }
  // Draws the view as the level viewer does, with this build's depth scale and point sampling (the
  // software renderer samples the nearest texel).
  std::vector<uint8_t> draw(LevelView& viewer, const ViewParams& camera) {
    dxSetFiltering(0);
    dxZmul = 1.0f / 60000.0f;
    lastTextureNo = -1;
    gDxGround = DxGroundCounters{};
    LevelViewFrame frame;
    viewer.Draw(camera, &frame);
    endScene();
    EXPECT_EQ(frame.width, 640);
    EXPECT_EQ(frame.height, 480);
    return frame.rgb();
  }
  // Compares with the software renderer's picture (tests/battlefield/golden/NAME.png) within the
  // allowance and with the device's own golden picture.
  void compare(const std::string& name, const std::vector<uint8_t>& actual, double mean, double outside) {
    EXPECT_EQ(checkAgainstSoftPicture(std::string(KV_SOURCE_DIR) + "/tests/battlefield/golden/" + name + ".png",
                                      name, actual, mean, outside),
              "");
    bool updated = false;
    const std::string own = checkOwnGlGolden(name, actual, &updated);
    if (updated) GTEST_SKIP() << own;
    EXPECT_EQ(own, "");
  }
};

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

// Measured with llvmpipe (mean channel difference / share beyond 48): lev_01 4.35 / 4.0%, lev_a2
// 5.56 / 3.8% (6.91 / 5.2% since its rail line: thin rails and sleepers are mostly edge pixels), lev_b1 5.25 / 4.2%, lev_b2 6.46 / 4.2%. The differences: texel offsets of half a texel on
// the ground tiles, perspective-correct against affine texturing, the software renderer's 16 shade
// levels against the vertex colour, edge pixels, and the liquid: textured and blended by water_alpha
// here, an untextured colour mix there. The allowances stand a little above.
const LevelCase kLevels[] = {
    {"lev_01", true, 5.5, 0.05},
    {"lev_a2", false, 7.5, 0.06},
    {"lev_b1", false, 6.5, 0.05},
    {"lev_b2", false, 7.5, 0.05},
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
  // Measured: mean 4.68, 3.4% beyond 48.
  compare("lev_b1-river", actual, 6.0, 0.045);
}
}  // namespace
