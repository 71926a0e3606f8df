// Real meshes through the engine's mesh drawing into the GL device: the generated start level with its
// elements, seen as the engine's mesh golden test sees it, against the software renderer's pictures.
// The mesh viewer is the software build's tool; the few software-renderer settings it writes are
// defined here, where nothing reads them.
#include <string>
#include "tests/engine3d/engine_fixture.h"
#include "tests/render_d3d/d3d_fixture.h"
#include "tests/render_d3d/frame_difference.h"
#include "tests/support/shared_gl_device.h"
#include "tests/support/start_level_scene.h"
#include "tools/formats/png_writer.h"
#include "tools/meshview/meshview.h"

#include "engine3d/level_lights.h"
#include "engine3d/texture_slots.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include "tests/support/test_paths.h"

float wuc_zbuffer_multiplicator = 0.0f;
float nommx_light_mult = 0.0f;
int32_t disable_wuc_triangle = 0;

namespace {
using namespace enginetest;

class GlMesh : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    std::string why;
    PlatD3DDevice* gl = sharedSoftwareGlDevice(&why);
    if (!gl) GTEST_SKIP() << "no OpenGL 3.3 context can be made here: " << why;
    dxUseDevice(gl);
    setMissingTextureStandInForTests(nullptr);
    resetTextureSlotsForTests();
    ASSERT_TRUE(mountBuildDataPack());
  }
  void TearDown() override {
    if (device) {
      closeDisplay();
      dxUseDevice(nullptr);
    }
    shutdownPackFiles();
    mountNoPacks();
    resetTextureSlotsForTests();
    EngineTest::TearDown();
  }
};

struct MeshCase {
  const char* golden;  // the software renderer's picture of the view (tests/engine3d/golden)
  MeshViewCamera camera;
  bool flash;
  double mean, outside;  // allowed mean channel difference and share of pixels more than 48 apart
};

class GlMeshView : public GlMesh, public ::testing::WithParamInterface<MeshCase> {};

TEST_P(GlMeshView, MatchesTheSoftwarePicture) {
  const MeshCase& c = GetParam();
  const MeshViewSettings s = startLevelScene(c.flash);
  MeshView viewer;
  std::string error;
  ASSERT_TRUE(viewer.Load(s, &error)) << error;
  // Point sampling and the depth scale of a level: view depths up to 40000 in [0, 1].
  dxSetFiltering(0);
  dxZmul = 1.0f / 40000.0f;
  lastTextureNo = -1;
  MeshViewFrame frame;
  viewer.Draw(c.camera, &frame);
  endScene();
  EXPECT_EQ(gFatalCount, 0) << log();
  EXPECT_GT(viewer.trianglesDrawn(), 100);
  ASSERT_EQ(frame.width, 640);
  const std::vector<uint8_t> actual = frame.rgb();
  int w = 0, h = 0;
  std::vector<uint8_t> soft;
  ASSERT_TRUE(kv_formats::readPngRgb(std::string(KV_SOURCE_DIR) + "/tests/engine3d/golden/" + c.golden + ".png", &w,
                                     &h, &soft));
  ASSERT_EQ(soft.size(), actual.size());
  const FrameDifference d = frameDifference(actual, soft);
  const double mean = d.mean, outside = d.outside;
  std::printf("%s against the software renderer: mean %.2f, beyond 48: %.2f%%\n", c.golden, mean, outside * 100);
  if (mean > c.mean || outside > c.outside) {
    const std::string dir = std::string(KV_BUILD_DIR) + "/render_d3d_failures";
    std::filesystem::create_directories(dir);
    kv_formats::writePngRgb(dir + "/" + c.golden + "-gl-actual.png", 640, 480, actual.data());
    ADD_FAILURE() << c.golden << ": mean " << mean << " (allowed " << c.mean << "), beyond 48 " << outside
                  << " (allowed " << c.outside << ")";
  }
}

// The views of the engine's mesh golden test. Measured with llvmpipe (mean channel difference / share
// beyond 48): rot0 5.25 / 0.53%, rot160 5.82 / 0.78%, flash 5.20 / 0.88%. The differences are texel
// offsets on the ground tiles, edge pixels, perspective-correct against affine texturing of the large
// ground triangles, and the software renderer's 16 shade levels against the device's vertex colour.
const MeshCase kMeshCases[] = {
    {"lev01-lamp1-rot0", MeshViewCamera{0, -40, 5200, 4300, -3200}, false, 7.0, 0.012},
    {"lev01-lamp1-rot160", MeshViewCamera{160, -45, 5200, 4300, -3500}, false, 7.5, 0.015},
    {"lev01-lamp1-flash", MeshViewCamera{96, -30, 5600, 4400, -2200}, true, 7.0, 0.015},
};

INSTANTIATE_TEST_SUITE_P(Views, GlMeshView, ::testing::ValuesIn(kMeshCases),
                         [](const ::testing::TestParamInfo<MeshCase>& info) {
                           std::string n = info.param.golden;
                           for (char& ch : n)
                             if (ch == '-') ch = '_';
                           return n;
                         });
}  // namespace
