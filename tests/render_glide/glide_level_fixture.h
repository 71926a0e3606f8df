// A fixture for the generated campaign levels drawn by the Glide-style build through its GL board (Mesa's
// software GL, headless) with the level viewer, and the comparisons of its frames.
#pragma once
#include "tests/render_d3d/frame_difference.h"
#include "tests/render_glide/shared_gl.h"
#include "tests/support/level_data_fixture.h"

#include <memory>
#include <string>
#include <vector>

#include "battlefield/grid.h"
#include "core/startup.h"
#include "render/glide/glide_internal.h"
#include "tools/levelview/levelview.h"
#include "tests/support/test_paths.h"

namespace glidetest {
using namespace enginetest;

using ::sharedGl;

inline const std::string kFailures = std::string(KV_BUILD_DIR) + "/render_glide_failures";

// This build's own golden picture tests/render_glide/golden/NAME-glide.png (written when missing or with
// KV_UPDATE_GOLDEN=1), and the software renderer's picture of the same view
// (tests/battlefield/golden/NAME.png) within the allowance.
inline std::string checkOwnGolden(const std::string& name, const std::vector<uint8_t>& actual, bool* updated) {
  return ::checkOwnGolden(std::string(KV_SOURCE_DIR) + "/tests/render_glide/golden/" + name + "-glide.png", kFailures,
                        name, name, actual, updated);
}

inline std::string checkAgainstSoft(const std::string& soft, const std::string& name, const std::vector<uint8_t>& actual,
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

}  // namespace glidetest
