// A fixture for the generated campaign levels drawn by the Direct3D-style build through the GL device
// (llvmpipe, headless) with the level viewer, and the comparisons of its frames.
#pragma once
#include "tests/render_d3d/frame_difference.h"
#include "tests/support/level_data_fixture.h"
#include "tests/support/shared_gl_device.h"

#include <string>
#include <vector>

#include "engine3d/pixel_format.h"
#include "render/d3d/dx_internal.h"
#include "render/d3d/ground_d3d.h"
#include "tools/levelview/levelview.h"
#include "tests/support/test_paths.h"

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

