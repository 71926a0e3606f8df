// The in-game interface of the Glide-style build through its GL board (llvmpipe, headless): the small map
// over the start view with the robot selection marks and the bases' status panel over it, against the
// software build's picture of the same scene (tests/ui/golden/small-map-LEVEL.png) over the whole frame and
// inside the map's quad.
#include "tests/render_glide/glide_level_fixture.h"
#include "tests/support/interface_scene.h"

#include <cstdio>
#include <string>

#include "battlefield/main_bases.h"
#include "engine3d/camera.h"
#include "logic/logic_loop.h"
#include "platform/input.h"
#include "robots/parts.h"
#include "robots/placement.h"
#include "robots/player.h"
#include "robots/robot.h"
#include "tests/support/font_fixture.h"
#include "ui/draw2d.h"
#include "ui/gameplay.h"
#include "tools/formats/png_writer.h"
#include "ui/logicgfx.h"
#include "ui/main_window.h"
#include "ui/overlay_marks.h"
#include "ui/small_map.h"
#include "ui/view.h"
#include "tests/support/test_paths.h"

// Named for the file: the test files compiled as one unit keep their helpers apart.
namespace glide_interface_gl_test {

namespace {
using namespace glidetest;

struct InterfaceCase {
  const char* level;
  double mean, outside;  // allowed over the whole frame
  double quadMean;       // allowed inside the map's quad
};

// Whether the pixel's centre lies inside the convex quad (either winding).
bool insideQuad(const GrVertex q[4], float x, float y) {
  int positive = 0, negative = 0;
  for (int k = 0; k < 4; ++k) {
    const GrVertex& a = q[k];
    const GrVertex& b = q[(k + 1) & 3];
    const float cross = (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
    positive += cross > 0.0f;
    negative += cross < 0.0f;
  }
  return positive == 0 || negative == 0;
}

// The map's floor colour: green well above red and blue.
bool mapGreen(const uint8_t* p) { return p[1] > p[0] + 24 && p[1] > p[2] + 24; }

class GlideInterfaceGl : public GlideLevel, public ::testing::WithParamInterface<InterfaceCase> {
 protected:
  void SetUp() override {
    GlideLevel::SetUp();
    savedFrameCounter_ = gFrameCounter;
  }
  void TearDown() override {
    clearInterfaceScene();
    // The marks blink by the display frame the test sets; the effects drawn after animate by it too.
    gFrameCounter = savedFrameCounter_;
    GlideLevel::TearDown();
  }
  int savedFrameCounter_ = 0;
};

TEST_P(GlideInterfaceGl, MapMarksAndBasePanelMatchTheSoftwarePicture) {
  const InterfaceCase& c = GetParam();
  LevelView viewer;
  ASSERT_TRUE(load(viewer, c.level, true));  // two units, as the game opens the board
  ASSERT_TRUE(loadSampleFontsForTests());
  InitMapTexture();
  uploadMapTexture();
  // The software picture's scene, the camera set explicitly to the level's start view.
  const ViewParams camera = viewer.InitialView(0);
  ASSERT_GT(placeInterfaceScene(camera), 0);
  InputMessage m{};
  m.message = MSG_MOUSEMOVE;
  m.x = m.y = 5;
  trackInputState(&m);
  // The map in the 3D pass, then the marks and the panel written through the back-buffer lock before the
  // viewer presents the frame.
  viewer.SetWorldPasses({}, [] {
    gFrameCounter = 16;
    drawSmallMap();
    showInterfaceSceneRobots();
    if (lockFrame()) {
      drawRobotMarks();
      drawSmallMapMarks();
      drawBaseStatus();
      unlockFrame();
    }
  });
  const std::vector<uint8_t> actual = draw(viewer, camera);
  ASSERT_EQ(actual.size(), 640u * 480u * 3u);
  const std::string name = std::string("small-map-") + c.level;
  std::vector<uint8_t> soft;
  int w = 0, h = 0;
  ASSERT_TRUE(kv_formats::readPngRgb(std::string(KV_SOURCE_DIR) + "/tests/ui/golden/" + name + ".png", &w, &h, &soft));
  ASSERT_EQ(w, 640);
  ASSERT_EQ(h, 480);
  // The measure: the mean channel difference (0..255) and the share of pixels with a channel more than 48
  // apart, over the frame and inside the box the map's quad can cover.
  const FrameDifference all = frameDifference(actual, soft);
  // Inside the map's quad (its pixels' centres): the mean channel difference, and of the pixels that
  // show the map's green floor in the software picture, the share that show it here. The map is blended
  // over the view in this build, so the floor is lighter; a map left undrawn shows the ground instead.
  GrVertex quad[4];
  ASSERT_TRUE(smallMapQuad(quad, 1.0f));
  std::vector<uint8_t> a, b;
  int floor = 0, floorHere = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      if (!insideQuad(quad, x + 0.5f, y + 0.5f)) continue;
      const size_t i = (static_cast<size_t>(y) * 640 + x) * 3;
      a.insert(a.end(), actual.begin() + i, actual.begin() + i + 3);
      b.insert(b.end(), soft.begin() + i, soft.begin() + i + 3);
      if (mapGreen(&soft[i])) {
        ++floor;
        floorHere += mapGreen(&actual[i]);
      }
    }
  ASSERT_GT(floor, 100) << "the software picture shows the map";
  const FrameDifference inQuad = frameDifference(a, b);
  const double shown = static_cast<double>(floorHere) / floor;
  std::printf("%s-glide against the software picture: frame mean %.2f, beyond 48 %.2f%%; map quad mean %.2f, "
              "floor shown %.1f%% of %d pixels\n",
              name.c_str(), all.mean, all.outside * 100.0, inQuad.mean, shown * 100.0, floor);
  EXPECT_LT(all.mean, c.mean);
  EXPECT_LT(all.outside, c.outside);
  EXPECT_LT(inQuad.mean, c.quadMean);
  EXPECT_GT(shown, 0.9);
  bool updated = false;
  const std::string own = checkOwnGolden(name, actual, &updated);
  if (updated) GTEST_SKIP() << own;
  EXPECT_EQ(own, "");
}

// Measured with llvmpipe on a board of two units (as the game opens it, the ground embossed): lev_01
// frame 3.58 / 4.02%, quad 50.03 with 97.5% of the floor shown; lev_b1 frame 5.29 / 3.99%, quad 6.80 with
// 100%. The map is screen-blended here, so over lev_01's water it is much lighter than the software
// build's; what a map left undrawn or sampled from an empty unit breaks is the floor's share (0% before
// the map's texture went whole into both units). The rest of the frame differs by the paler bases, the
// smoother water and the emboss of this build.
const InterfaceCase kCases[] = {{"lev_01", 5.0, 0.06, 55.0}, {"lev_b1", 6.5, 0.06, 10.0}};

INSTANTIATE_TEST_SUITE_P(SampleLevels, GlideInterfaceGl, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<InterfaceCase>& info) {
                           return std::string(info.param.level);
                         });
}  // namespace

}  // namespace glide_interface_gl_test
