// kv_scene's level pictures: the generated level's flags and obstacles land in the cells they belong to.
#include <string>
#include <gtest/gtest.h>

#include "battlefield/grid.h"
#include "battlefield/obstacles.h"
#include "battlefield/obstacle_defs.h"
#include "core/startup.h"
#include "core/vfs.h"
#include "tests/support/test_support.h"
#include "tools/scene/level_view.h"
#include "tests/support/test_paths.h"

namespace {
const uint8_t* pixel(const LevelPicture& p, int x, int y) { return &p.rgb[(static_cast<size_t>(y) * p.width + x) * 3]; }
}  // namespace

TEST(LevelView, FlagsAndObstaclesOfTheGeneratedLevel) {
  ScopedTempDir dir;
  ASSERT_TRUE(mountBuildDataPack(dir));
  std::string error;
  ASSERT_TRUE(loadLevelForView(std::string(KV_BUILD_DIR) + "/DATA/maps/lev_01/lev_01", &error)) << error;
  const LevelPicture flags = drawLevelFlags();
  ASSERT_EQ(flags.width, 24 * 12 * 2 + 12);
  ASSERT_EQ(flags.height, 20 * 12);
  // Cell centres, away from the marks drawn in the corners: the wall blocks (red) on both layers,
  // the pond is blue, the acid green, the border grey.
  auto centre = [&](int layer, int cx, int cy) { return pixel(flags, layer * (24 * 12 + 12) + cx * 12 + 6, cy * 12 + 9); };
  EXPECT_EQ(centre(0, 3, 2)[0], 200);
  EXPECT_EQ(centre(1, 3, 2)[0], 200);
  EXPECT_GT(centre(0, 5, 13)[2], 200);
  EXPECT_EQ(centre(0, 16, 4)[1], 200);
  EXPECT_EQ(centre(1, 16, 4)[1], 200);
  EXPECT_EQ(centre(0, 0, 7)[0], 128);
  EXPECT_EQ(centre(0, 6, 4)[0], 0);
  const LevelPicture top = drawLevelObstacles();
  ASSERT_EQ(top.width, 240);
  // The wall (slot 0) is drawn in its cells; open ground around it keeps the grass colours.
  const uint8_t* wall = pixel(top, 35, 25);
  const uint8_t* grass = pixel(top, 65, 45);
  EXPECT_GT(wall[0], wall[1]);
  EXPECT_GT(grass[1], grass[0]);
  deleteAllObstacles();
  removeObstacleDefs();
  shutdownPackFiles();
  mountNoPacks();
}
