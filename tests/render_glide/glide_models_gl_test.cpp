// Animated models at chosen frames and the main-menu scenes drawn by the Glide-style build into its GL
// board (llvmpipe, headless), against the software renderer's pictures of the same frames and this
// build's own goldens.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/log.h"
#include "core/startup.h"
#include "engine3d/animat.h"
#include "engine3d/texture_slots.h"
#include "render/glide/glide_internal.h"
#include "tests/render_d3d/frame_difference.h"
#include "tests/support/sample_models.h"
#include "tests/support/shared_gl_device.h"
#include "tools/formats/png_writer.h"
#include "tools/scene/model_view.h"
#include "tests/support/test_paths.h"

// The scene tool sets this software-renderer setting, which nothing reads in this build.
float nommx_light_mult = 0.0f;

namespace {
struct ModelCase {
  const char* name;  // the software renderer's picture in tests/render_soft/golden
  const char* base;  // empty: the menu
  int anim, frame, angle;
  float scale;
  double mean, outside;  // allowed mean channel difference and share of pixels more than 48 apart
};

class GlideGlModel : public ::testing::TestWithParam<ModelCase>, public sample_models::SampleModelTest {
 protected:
  void SetUp() override {
    std::string why;
    PlatGlideDevice* gl = sharedGlideGlDevice(&why);
    if (!gl) GTEST_SKIP() << "no OpenGL 3.3 context can be made here: " << why;
    glideUseDevice(gl);
    setUpModels();
  }
  void TearDown() override {
    if (gGlide) closeDisplay();
    glideUseDevice(nullptr);
    tearDownModels();
  }
};

TEST_P(GlideGlModel, MatchesTheSoftwarePicture) {
  const ModelCase& c = GetParam();
  SceneFrame frame;
  std::string error;
  bool ok;
  gCurrentTexture = -1;
  if (c.base[0]) {
    ModelView mv;
    mv.base = c.base;
    mv.anim = c.anim;
    mv.frame = c.frame;
    mv.angle = c.angle;
    mv.loadScale = c.scale;
    ok = renderModel(mv, &frame, &error);
  } else {
    ok = renderMenu(c.frame, &frame, &error);
  }
  ASSERT_TRUE(ok) << error << "\n" << log();
  ASSERT_EQ(fatals, 0) << log();
  ASSERT_EQ(frame.width, 640);
  const std::vector<uint8_t> actual = kv_formats::rgbFromPixels16(frame.pixels.data(), frame.width, frame.height,
                                                                  frame.width, frame.redMask, frame.greenMask,
                                                                  frame.blueMask);
  size_t lit = 0;
  for (uint8_t b : actual) lit += b != 0;
  EXPECT_GT(lit, 3000u);
  const std::string failures = std::string(KV_BUILD_DIR) + "/render_glide_failures";
  EXPECT_EQ(checkAgainstSoftPng(std::string(KV_SOURCE_DIR) + "/tests/render_soft/golden/" + c.name + ".png", failures,
                                c.name, c.name, actual, c.mean, c.outside),
            "");
  bool updated = false;
  const std::string own = checkOwnGolden(std::string(KV_SOURCE_DIR) + "/tests/render_glide/golden/" + c.name +
                                             "-glide.png",
                                         failures, c.name, c.name, actual, &updated);
  if (updated) GTEST_SKIP() << own;
  EXPECT_EQ(own, "");
}

// Measured with llvmpipe (mean channel difference / share beyond 48): walker walk 2.21 / 1.44%, walker
// turn 2.36 / 1.76%, base ring 3.60 / 3.08%, menu 2.92 / 3.34%: edge pixels, half-texel offsets, the
// software renderer's shade levels against the iterated colour; in the menu also the fire, added here as
// the texture times a mid grey, the scene coordinates' half-texel residency offsets, and the side signs'
// name plates, whose thin pale letters the board filters and the software renderer samples texel by
// texel. The allowances stand a little above.
const ModelCase kModels[] = {
    {"animat-walker-walk-f5", "robots\\kvwalker", 0, 5, 20, 2.0f, 3.0, 0.02},
    {"animat-walker-turn-f2", "robots\\kvwalker", 1, 2, 100, 2.0f, 3.0, 0.02},
    {"animat-base-r-f3", "effect\\base\\baza_r", 0, 3, 0, 1.5f, 4.5, 0.035},
    {"menu-scenes-f7", "", 0, 7, 0, 1.0f, 3.3, 0.038},
};

INSTANTIATE_TEST_SUITE_P(Models, GlideGlModel, ::testing::ValuesIn(kModels),
                         [](const ::testing::TestParamInfo<ModelCase>& info) {
                           std::string n = info.param.name;
                           for (char& ch : n)
                             if (ch == '-') ch = '_';
                           return n;
                         });
// The menu on the layer's recording fake: every entry and logo leaves the solid state (opaque blend,
// lit texture, depth tested less-than and written); the fire goes out in a mid grey; in wireframe each
// scene face is sent as its three edges instead.
class GlideMenuCalls : public ::testing::Test, public sample_models::SampleModelTest {
 protected:
  void SetUp() override {
    dev_ = std::make_unique<PlatGlideDevice>(2);
    dev_->recording = true;
    glideUseDevice(dev_.get());
    setUpModels();
  }
  void TearDown() override {
    closeDisplay();
    glideUseDevice(nullptr);
    tearDownModels();
    wireframe = 0;
  }
  std::unique_ptr<PlatGlideDevice> dev_;
};

TEST_F(GlideMenuCalls, MenuScenesLeaveTheSolidStateAndWireframeSendsEdges) {
  size_t triangles = 0;
  for (int wire : {0, 1}) {
    SCOPED_TRACE(wire);
    wireframe = wire;
    dev_->calls.clear();
    SceneFrame frame;
    std::string error;
    ASSERT_TRUE(renderMenu(7, &frame, &error)) << error << "\n" << log();
    ASSERT_EQ(fatals, 0) << log();
    const PlatGlideState& s = dev_->State();
    EXPECT_EQ(s.blend[0], PGR_BLEND_ONE);
    EXPECT_EQ(s.blend[1], PGR_BLEND_ZERO);
    EXPECT_EQ(s.colorComb[2], PGR_COMBINE_LOCAL_ITERATED);
    EXPECT_EQ(s.colorComb[3], PGR_COMBINE_OTHER_TEXTURE);
    EXPECT_EQ(s.depthFunc, PGR_CMP_LESS);
    EXPECT_TRUE(s.depthMask);
    bool grey = false;
    for (const PlatGlideCall& c : dev_->of("grConstantColorValue")) grey |= static_cast<uint32_t>(c.args[0]) == 0xFF808080u;
    EXPECT_TRUE(grey);
    if (wire == 0) {
      triangles = dev_->of("grDrawTriangle").size();
      EXPECT_GT(triangles, 0u);
      EXPECT_TRUE(dev_->of("grDrawLine").empty());
    } else {
      EXPECT_TRUE(dev_->of("grDrawTriangle").empty());
      EXPECT_EQ(dev_->of("grDrawLine").size(), 3 * triangles);
    }
  }
}
}  // namespace
