// One colour for each player on every screen: the robots, marks, small map and lobby take tessel.ini's
// fill colours and the network statistics take the levels' base colours, so the two must agree; and
// the side signs promise red robots for the first side and blue ones for the second.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "battlefield/main_bases.h"
#include "core/screen_pixel.h"
#include "engine3d/pixel_format.h"
#include "robots/robot_draw.h"
#include "tests/support/level_data_fixture.h"
#include "tools/levelview/levelview.h"
#include "ui/logicgfx.h"

namespace {
class PlayerColours : public GeneratedLevelTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(PlayerColours, TheBasesWearThePlayersColours) {
  LevelView viewer;
  std::string error;
  LevelViewSettings settings;
  settings.level = GetParam();
  ASSERT_TRUE(viewer.Load(settings, &error)) << error;
  loadPlayerColours();
  int bases = 0;
  for (int p = 0; p < MAIN_BASE_COUNT; ++p) {
    const MainBase& b = gMainBases[p];
    if (b.state == BASE_NONE) continue;
    ++bases;
    const int rgb[3] = {static_cast<int>(std::lrint(b.colour[0])), static_cast<int>(std::lrint(b.colour[1])),
                        static_cast<int>(std::lrint(b.colour[2]))};
    EXPECT_EQ(makeScreenPixel(rgb[0], rgb[1], rgb[2]), gPlayerFillColour[p])
        << "player " << p + 1 << ": base " << rgb[0] << "," << rgb[1] << "," << rgb[2];
  }
  EXPECT_GT(bases, 0);
  // The first side's robots are red, the second side's blue (the legs' tint per channel).
  int32_t first[3], second[3];
  robotTeamTint(0, first);
  robotTeamTint(1, second);
  EXPECT_GT(first[0], first[1]);
  EXPECT_GT(first[0], first[2]);
  EXPECT_GT(second[2], second[0]);
  EXPECT_GT(second[2], second[1]);
}

INSTANTIATE_TEST_SUITE_P(SampleLevels, PlayerColours, ::testing::Values("lev_01", "lev_b1"));
}  // namespace
