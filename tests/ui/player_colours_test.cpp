// One colour for each player on every screen: the marks, small map and lobby take tessel.ini's fill
// colours and the network statistics take the levels' base colours, so the two must agree.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "battlefield/main_bases.h"
#include "core/screen_pixel.h"
#include "engine3d/pixel_format.h"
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
}

INSTANTIATE_TEST_SUITE_P(SampleLevels, PlayerColours, ::testing::Values("lev_01", "lev_b1"));
}  // namespace
