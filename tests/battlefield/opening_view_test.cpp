// Every generated campaign level, started as the game starts it, opens with its camera flight from above
// the local player's main base, which is on the screen, out to above the map's centre, over the map.
#include "tests/battlefield/sample_level_fixture.h"

#include <string>
#include <vector>

#include "battlefield/grid.h"
#include "battlefield/level_data.h"
#include "battlefield/main_bases.h"
#include "core/tables.h"
#include "engine3d/camera.h"
#include "robots/player.h"
#include "tools/levelview/levelview.h"
#include "ui/camera_control.h"
#include "ui/view.h"

using namespace enginetest;

namespace {
using OpeningView = SampleLevelTest;

TEST_F(OpeningView, EveryCampaignLevelOpensWithAFlightFromItsBaseOverTheMap) {
  // The campaign record names the level whose hooks (its trigger hook among them) answer later: it is
  // given back as it was.
  const auto savedRecord = gdata;
  // The lists come with the first load; every level they name is then started in turn.
  LevelViewSettings settings;
  settings.level = "lev_01";
  LevelView viewer;
  std::string error;
  ASSERT_TRUE(viewer.Load(settings, &error)) << error;
  std::vector<std::string> levels;
  for (int s = 0; s < 2; ++s)
    for (int i = 0; i < gCampaignLevelCount[s] && i < static_cast<int>(gCampaignLevels[s].size()); ++i)
      if (gCampaignLevels[s][static_cast<size_t>(i)].directory != "***")
        levels.push_back(gCampaignLevels[s][static_cast<size_t>(i)].name);
  ASSERT_GE(levels.size(), 2u);
  for (const std::string& level : levels) {
    SCOPED_TRACE(level);
    settings.level = level;
    ASSERT_TRUE(viewer.Load(settings, &error)) << error;
    const MainBase& base = gMainBases[human_player_nr & 3];
    // The game's level start left the flight under way from its first view.
    ASSERT_EQ(gCameraFlight.active, 1);
    EXPECT_EQ(gCameraFlight.progress, 0.0f);
    const ViewParams opening = gCameraFlight.start;
    EXPECT_EQ(opening.rotation, viewer.OpeningView().rotation);
    EXPECT_EQ(opening.x, base.position[0]);
    EXPECT_EQ(opening.y, base.position[1]);
    const ViewParams end = gCameraFlight.target;
    EXPECT_EQ(end.rotation, 128);
    EXPECT_GE(end.x, 0.0f);
    EXPECT_LE(end.x, 200.0f * static_cast<float>(map_size_x));
    EXPECT_GE(end.y, 0.0f);
    EXPECT_LE(end.y, 200.0f * static_cast<float>(map_size_y));

    // The own base stands on the opening screen.
    LevelViewFrame frame;
    viewer.Draw(opening, &frame);
    Vertex v{};
    v.x = base.position[0];
    v.y = base.position[1];
    v.z = base.position[2];
    ASSERT_GT(cameraDepth(v.x, v.y, v.z), 1.0f);
    projectVertex(v);
    EXPECT_GE(v.sx, static_cast<float>(gViewX));
    EXPECT_LT(v.sx, static_cast<float>(gViewX + gViewWidth));
    EXPECT_GE(v.sy, static_cast<float>(gViewY));
    EXPECT_LT(v.sy, static_cast<float>(gViewY + gViewHeight));
    // The flight's end looks at the map's centre: the point looked at is on the screen's middle column.
    viewer.Draw(end, &frame);
    Vertex c{};
    c.x = end.x;
    c.y = end.y;
    ASSERT_GT(cameraDepth(c.x, c.y, c.z), 1.0f);
    projectVertex(c);
    EXPECT_NEAR(c.sx, static_cast<float>(gViewX + gViewWidth / 2), 2.0f);
  }
  resetCameraControl();
  gdata = savedRecord;
}
}  // namespace
