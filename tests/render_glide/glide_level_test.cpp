// The generated campaign levels drawn by the Glide-style build through its GL board (Mesa's software
// GL, headless) with the level viewer: the ground, lake beds, water and cell markers, against the
// software renderer's pictures of the same views and against this build's own golden pictures.
#include "tests/render_d3d/frame_difference.h"
#include "tests/support/level_data_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "battlefield/grid.h"
#include "battlefield/ground_tiles.h"
#include "core/startup.h"
#include "engine3d/texture_slots.h"
#include "render/glide/glide_internal.h"
#include "tools/formats/png_writer.h"
#include "tools/levelview/levelview.h"
#include "ui/grid_markers.h"
#include "ui/overlay_marks.h"
#include "render/ground_view.h"

// The level viewer sets the software renderer's switches, which this build does not have.
float wuc_zbuffer_multiplicator = 0.0f;
int32_t disable_wuc_triangle = 0;

namespace {
using namespace enginetest;

PlatGlideDevice* sharedGl(std::string* why) {
  static std::unique_ptr<PlatGlideDevice> device;
  static std::string reason;
  static bool tried = false;
  if (!tried) {
    tried = true;
    device.reset(platCreateGlideGlDevice(2, true, &reason));
  }
  *why = reason;
  return device.get();
}

const std::string kFailures = std::string(KV_BUILD_DIR) + "/render_glide_failures";

// This build's own golden picture tests/render_glide/golden/NAME-glide.png (written when missing or with
// KV_UPDATE_GOLDEN=1), and the software renderer's picture of the same view
// (tests/battlefield/golden/NAME.png) within the allowance.
std::string checkOwnGolden(const std::string& name, const std::vector<uint8_t>& actual, bool* updated) {
  return ::checkOwnGolden(std::string(KV_SOURCE_DIR) + "/tests/render_glide/golden/" + name + "-glide.png", kFailures,
                        name, name, actual, updated);
}

std::string checkAgainstSoft(const std::string& soft, const std::string& name, const std::vector<uint8_t>& actual,
                             double mean, double outside) {
  return ::checkAgainstSoftPng(std::string(KV_SOURCE_DIR) + "/tests/battlefield/golden/" + soft + ".png", kFailures,
                             name, name, actual, mean, outside);
}

class GlideLevel : public GeneratedLevelTest {
 protected:
  void SetUp() override {
    GeneratedLevelTest::SetUp();
    std::string why;
    PlatGlideDevice* gl = sharedGl(&why);
    if (!gl) GTEST_SKIP() << "no OpenGL 3.3 context can be made here: " << why;
    glideUseDevice(gl);
  }
  void TearDown() override {
    if (gGlide) closeDisplay();
    glideUseDevice(nullptr);
    disable_voodoo2 = 0;
    walk_test_mode = 0;
    gDisableBump = 0;
    GeneratedLevelTest::TearDown();
  }
  bool load(LevelView& viewer, const char* level, bool twoUnits) {
    disable_voodoo2 = twoUnits ? 0 : 1;
    LevelViewSettings settings;
    settings.level = level;
    std::string error;
    const bool ok = viewer.Load(settings, &error);
    EXPECT_TRUE(ok) << error;
    return ok;
  }
  // The view as the level viewer draws it, point-sampled without mipmaps (as the software renderer).
  std::vector<uint8_t> draw(LevelView& viewer, const ViewParams& camera) {
    gMipmapping = 0;
    gFiltering = 0;
    flushRenderState();
    gCurrentTexture = -1;
    LevelViewFrame frame;
    viewer.Draw(camera, &frame);
    EXPECT_EQ(frame.width, 640);
    EXPECT_EQ(frame.height, 480);
    return frame.rgb();
  }
  void compare(const std::string& soft, const std::string& name, const std::vector<uint8_t>& actual, double mean,
               double outside) {
    EXPECT_EQ(checkAgainstSoft(soft, name, actual, mean, outside), "");
    bool updated = false;
    const std::string own = checkOwnGolden(name, actual, &updated);
    if (updated) GTEST_SKIP() << own;
    EXPECT_EQ(own, "");
  }
};

struct LevelCase {
  const char* level;
  bool water;
  double mean, outside;
};

class GlideLevelInitial : public GlideLevel, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(GlideLevelInitial, InitialViewMatchesTheSoftwarePicture) {
  const LevelCase& c = GetParam();
  LevelView viewer;
  if (!load(viewer, c.level, false)) return;
  const std::vector<uint8_t> actual = draw(viewer, viewer.InitialView(0));
  EXPECT_EQ(gFatalCount, 0) << log();
  EXPECT_GT(viewer.stats().groundTriangles, 0);
  if (c.water) {
    EXPECT_GT(viewer.stats().waterTriangles, 0);
  }
  compare(std::string(c.level) + "-initial", std::string(c.level) + "-initial", actual, c.mean, c.outside);
}

// Measured with llvmpipe (mean channel difference / share beyond 48): lev_01 4.44 / 4.0%, lev_a2
// 5.96 / 3.9%, lev_b1 5.33 / 4.2%, lev_b2 6.89 / 4.2%. The differences: texel centres half a texel
// apart on the ground tiles, perspective-correct against affine texturing, the software renderer's 16
// shade levels against the iterated colour, edge pixels, the liquid (textured and screen-blended here,
// an untextured colour mix there) and the main bases (white rings here until this build draws its own).
// The allowances stand a little above. With the brighter level light every difference grows with the
// picture: lev_01 4.92 / 4.0%, lev_a2 5.88 / 3.9%, lev_b1 6.04 / 4.2%, lev_b2 8.93 / 4.1%.
const LevelCase kLevels[] = {
    {"lev_01", true, 5.5, 0.05},
    {"lev_a2", false, 7.0, 0.05},
    {"lev_b1", false, 6.5, 0.05},
    {"lev_b2", false, 10.0, 0.05},
};

INSTANTIATE_TEST_SUITE_P(Campaign, GlideLevelInitial, ::testing::ValuesIn(kLevels),
                         [](const ::testing::TestParamInfo<LevelCase>& info) { return std::string(info.param.level); });

// Across the river of lev_b1: lake bed, the water's screen blend, cells at the view's edge through the
// clipper; once with one texture unit and once with two (levels split between the units).
TEST_F(GlideLevel, RiverOverviewMatchesTheSoftwarePicture) {
  // The ordinary passes with both units; the emboss passes have their own tests below.
  gDisableBump = 1;
  for (bool twoUnits : {false, true}) {
    LevelView viewer;
    if (!load(viewer, "lev_b1", twoUnits)) return;
    EXPECT_EQ(gVoodoo2, twoUnits ? 1 : 0);
    const std::vector<uint8_t> actual = draw(viewer, riverOverviewCamera());
    EXPECT_EQ(gFatalCount, 0) << log();
    EXPECT_GT(viewer.stats().waterTriangles, 0);
    // Measured: one unit mean 5.13, 3.7% beyond 48; two units 4.64, 3.5%.
    compare("lev_b1-river", twoUnits ? "lev_b1-river-tmu2" : "lev_b1-river", actual, 6.5, 0.045);
    closeDisplay();
  }
}

// Mean absolute channel difference of two frames of one view.
double meanDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  if (a.size() != b.size() || a.empty()) return 255.0;
  double sum = 0.0;
  for (size_t i = 0; i < a.size(); ++i) sum += std::abs(int{a[i]} - int{b[i]});
  return sum / static_cast<double>(a.size());
}

// With no light offset both units read the bump at the same place: the shade is one half everywhere and
// the tile pass doubles it back, so the emboss passes give the picture of the ordinary passes. With the
// game's offsets the plain bump's ridges show, and the view still matches the software picture.
TEST_F(GlideLevel, BumpPassesEmbossTheGroundAndAreFlatWithoutOffset) {
  const float saved[2] = {bump_lx, bump_ly};
  LevelView viewer;
  if (!load(viewer, "lev_b1", true)) return;
  ASSERT_TRUE(glideBumpPassesOn());
  const ViewParams camera = riverOverviewCamera();
  gDisableBump = 1;
  const std::vector<uint8_t> ordinary = draw(viewer, camera);
  gDisableBump = 0;
  bump_lx = bump_ly = 0.0f;
  const std::vector<uint8_t> flat = draw(viewer, camera);
  bump_lx = bump_ly = 6.0f;
  const std::vector<uint8_t> embossed = draw(viewer, camera);
  bump_lx = saved[0];
  bump_ly = saved[1];
  EXPECT_EQ(gFatalCount, 0) << log();
  // Measured: flat against ordinary 1.22 (the tile pass samples with level blending); embossed against
  // flat 3.43. Against the software picture, which has no emboss: mean 7.20, 4.1% beyond 48 (8.80, 5.2%
  // with the brighter level light).
  const double flatDiff = meanDifference(flat, ordinary), embossDiff = meanDifference(embossed, flat);
  EXPECT_LT(flatDiff, 1.5);
  EXPECT_GT(embossDiff, 2.0 * flatDiff);
  compare("lev_b1-river", "lev_b1-river-bump", embossed, 10.0, 0.06);
}

// The ground's calls to the board with the emboss passes on: every shade pass (unit 1 on its own
// coordinates, both units sourcing the bump copies) is followed by a tile pass that draws exactly the same
// triangles again, where the first pass left the depth, into the frame times two.
TEST_F(GlideLevel, EachShadePassIsFollowedByTheSameTrianglesInTheTilePass) {
  std::string why;
  PlatGlideDevice* gl = sharedGl(&why);
  LevelView viewer;
  if (!load(viewer, "lev_b1", true)) return;
  draw(viewer, riverOverviewCamera());
  gl->calls.clear();
  gl->recording = true;
  drawGround();
  gl->recording = false;
  struct Pass {
    bool shade;
    std::vector<std::vector<int64_t>> triangles;
    std::vector<std::vector<int64_t>> sources, blends, depthTests;
  };
  std::vector<Pass> passes;
  for (const PlatGlideCall& c : gl->calls) {
    if (c.name == "grHints") passes.push_back(Pass{c.args[1] == PGR_STWHINT_ST_DIFF_TMU1, {}, {}, {}, {}});
    if (passes.empty()) continue;
    if (c.name == "grDrawTriangle") passes.back().triangles.push_back(c.args);
    if (c.name == "grTexSource") passes.back().sources.push_back(c.args);
    if (c.name == "grAlphaBlendFunction") passes.back().blends.push_back(c.args);
    if (c.name == "grDepthBufferFunction") passes.back().depthTests.push_back(c.args);
  }
  gl->calls.clear();
  ASSERT_GT(passes.size(), 10u);
  ASSERT_EQ(passes.size() % 2, 0u);
  size_t drawn = 0;
  for (size_t i = 0; i < passes.size(); i += 2) {
    SCOPED_TRACE(i);
    const Pass& shade = passes[i];
    const Pass& tile = passes[i + 1];
    ASSERT_TRUE(shade.shade);
    ASSERT_FALSE(tile.shade);
    EXPECT_EQ(tile.triangles, shade.triangles);
    drawn += shade.triangles.size();
    ASSERT_FALSE(shade.blends.empty());
    EXPECT_EQ(shade.blends[0], (std::vector<int64_t>{PGR_BLEND_ONE, PGR_BLEND_ZERO, PGR_BLEND_ONE, PGR_BLEND_ZERO}));
    ASSERT_FALSE(tile.blends.empty());
    EXPECT_EQ(tile.blends[0],
              (std::vector<int64_t>{PGR_BLEND_DST_COLOR, PGR_BLEND_SRC_COLOR, PGR_BLEND_ONE, PGR_BLEND_ZERO}));
    ASSERT_FALSE(tile.depthTests.empty());
    EXPECT_EQ(tile.depthTests[0][0], PGR_CMP_EQUAL);
    for (const auto& s : shade.sources)
      EXPECT_EQ(s[3], s[0] == PGR_TMU0 ? PGR_TEXFMT_ALPHA_INTENSITY_88 : PGR_TEXFMT_INTENSITY_8);
    if (!shade.triangles.empty()) {
      EXPECT_FALSE(shade.sources.empty());
    }
  }
  EXPECT_GT(drawn, 100u);
  // The ground ends opaque and depth-tested less-than.
  EXPECT_EQ(gl->State().depthFunc, PGR_CMP_LESS);
}

// The walk-test markers over lev_01's blocked cells and two pick-ups: light is added where they stand.
TEST_F(GlideLevel, CellMarkersAddLightOverTheGround) {
  LevelView viewer;
  if (!load(viewer, "lev_01", false)) return;
  const ViewParams camera = viewer.InitialView(0);
  loadMarkModels();
  const std::vector<uint8_t> plain = draw(viewer, camera);
  // Two pick-ups (a speed booster and a kind-3 one) on cells in the middle of the view.
  const int r = (VisibleGround.firstRow + VisibleGround.lastRow) / 2;
  const int c = (VisibleGround.rowFirst[r] + VisibleGround.rowLast[r]) / 2;
  Battlefield[0][r][c].flags = (Battlefield[0][r][c].flags & ~0x380u) | (1u << 7);
  Battlefield[0][r][c + 2].flags = (Battlefield[0][r][c + 2].flags & ~0x380u) | (3u << 7);
  viewer.SetWorldPasses({}, [] {
    walk_test_mode = 1;
    drawCellMarkers();
    walk_test_mode = 0;
  });
  const std::vector<uint8_t> marked = draw(viewer, camera);
  EXPECT_EQ(gFatalCount, 0) << log();
  long before = 0, after = 0, changed = 0;
  for (size_t i = 0; i < plain.size(); ++i) {
    before += plain[i];
    after += marked[i];
    changed += plain[i] != marked[i];
  }
  EXPECT_GT(after, before);
  EXPECT_GT(changed, 1000);
  bool updated = false;
  const std::string own = checkOwnGolden("lev_01-markers", marked, &updated);
  if (updated) GTEST_SKIP() << own;
  EXPECT_EQ(own, "");
}
}  // namespace
