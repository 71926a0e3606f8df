// Obstacle meshes drawn close by the Glide-style build through its GL board (Mesa's software GL,
// headless): lev_01's first gate in its frame and the walls beside it, against the software renderer's
// picture of the same view and this build's own golden.
#include "tests/render_glide/glide_level_fixture.h"

#include <string>
#include <vector>

#include "battlefield/animated_obstacles.h"
#include "battlefield/obstacles.h"
#include "tools/levelview/levelview.h"

namespace {
using namespace glidetest;

// Measured with llvmpipe (mean channel difference / share of pixels beyond 48): 2.54 / 0.02%: texel
// centres half a texel apart, perspective-correct against affine texturing, the software renderer's shade
// levels against the iterated colour, edge pixels. The allowance stands a little above.
TEST_F(GlideLevel, ObstacleMeshesByTheGateMatchTheSoftwarePicture) {
  LevelView viewer;
  if (!load(viewer, "lev_01", false)) return;
  AnimatedObstacle* gate = nullptr;
  for (int slot = 0; slot < MAX_OBSTACLES && !gate; ++slot)
    if (animatedObstacleKind(gObstacles[slot]) == ANIM_KIND_GATE) gate = static_cast<AnimatedObstacle*>(gObstacles[slot]);
  ASSERT_NE(gate, nullptr);
  int gx = 0, gy = 0;
  ASSERT_TRUE(gate->GateCell(&gx, &gy));
  // The software renderer's view of its gate test.
  const std::vector<uint8_t> actual = draw(viewer, gateFrameCamera(gx, gy, (gate->rotation & 1) == 0));
  EXPECT_EQ(gFatalCount, 0) << log();
  EXPECT_GT(viewer.stats().obstacleTriangles, 0);
  compare("lev_01-gate", "lev_01-gate", actual, 3.5, 0.01);
}

}  // namespace
