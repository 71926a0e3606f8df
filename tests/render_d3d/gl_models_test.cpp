// Animated models at chosen frames and the main-menu scenes drawn by the engine into the GL device
// (llvmpipe), against the software renderer's pictures of the same frames and the device's own goldens.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "core/log.h"
#include "core/startup.h"
#include "engine3d/animat.h"
#include "engine3d/materials.h"
#include "render/d3d/dx_internal.h"
#include "tests/render_d3d/frame_difference.h"
#include "tests/support/sample_models.h"
#include "tests/support/shared_gl_device.h"
#include "tools/formats/png_writer.h"
#include "tests/support/test_support.h"
#include "tools/scene/model_view.h"
#include "tests/support/test_paths.h"

namespace {
struct ModelCase {
  const char* name;  // the software renderer's picture in tests/render_soft/golden
  const char* base;  // empty: the menu
  int anim, frame, angle;
  float scale;
  double mean, outside;  // allowed mean channel difference and share of pixels more than 48 apart
};

class GlModel : public ::testing::TestWithParam<ModelCase>, public sample_models::SampleModelTest {
 protected:
  void SetUp() override {
    std::string why;
    PlatD3DDevice* gl = sharedSoftwareGlDevice(&why);
    if (!gl) GTEST_SKIP() << "no OpenGL 3.3 context can be made here: " << why;
    dxUseDevice(gl);
    setUpModels();
    writeSampleVideoSettings();
  }
  void TearDown() override {
    if (device) {
      endScene();
      closeDisplay();
      dxUseDevice(nullptr);
    }
    tearDownModels();
  }
};

TEST_P(GlModel, MatchesTheSoftwarePicture) {
  const ModelCase& c = GetParam();
  SceneFrame frame;
  std::string error;
  bool ok;
  dxZmul = 1.0f / 40000.0f;
  lastTextureNo = -1;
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
  EXPECT_EQ(checkAgainstSoftPicture(std::string(KV_SOURCE_DIR) + "/tests/render_soft/golden/" + c.name + ".png",
                                    c.name, actual, c.mean, c.outside),
            "");
  bool updated = false;
  const std::string own = checkOwnGlGolden(c.name, actual, &updated);
  if (updated) GTEST_SKIP() << own;
  EXPECT_EQ(own, "");
}

// Measured with llvmpipe (mean channel difference / share beyond 48): walker walk 2.12 / 1.25%, walker
// turn 2.23 / 1.43%, base ring 3.52 / 2.85%, taran 2.51 / 1.93%, menu 2.04 / 1.74%: edge pixels, half-texel
// offsets, the software renderer's shade levels against the vertex colour, its OR translucency against
// blending; in the menu also the side signs' name plates, whose thin pale letters the device filters and
// the software renderer samples texel by texel. The allowances stand a little above.
const ModelCase kModels[] = {
    {"animat-walker-walk-f5", "robots\\kvwalker", 0, 5, 20, 2.0f, 3.0, 0.02},
    {"animat-walker-turn-f2", "robots\\kvwalker", 1, 2, 100, 2.0f, 3.0, 0.02},
    {"animat-base-r-f3", "effect\\base\\baza_r", 0, 3, 0, 1.5f, 4.5, 0.035},
    {"animat-taran-f4", "effect\\taran", 0, 4, 30, 1.5f, 3.5, 0.025},
    {"menu-scenes-f7", "", 0, 7, 0, 1.0f, 2.4, 0.02},
};

INSTANTIATE_TEST_SUITE_P(Models, GlModel, ::testing::ValuesIn(kModels),
                         [](const ::testing::TestParamInfo<ModelCase>& info) {
                           std::string n = info.param.name;
                           for (char& ch : n)
                             if (ch == '-') ch = '_';
                           return n;
                         });
}  // namespace
