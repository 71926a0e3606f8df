// Every generated campaign level, started as the game starts it, opens on a view of its own map: the
// point looked at lies over the map and the local player's main base is on the screen.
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
#include "ui/view.h"

using namespace enginetest;

namespace {
using OpeningView = SampleLevelTest;

TEST_F(OpeningView, EveryCampaignLevelOpensOnItsMapWithTheOwnBaseInView) {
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
    // The game's level start left the view it opens on.
    const ViewParams opening = view;
    EXPECT_EQ(opening.rotation, viewer.OpeningView().rotation);
    EXPECT_EQ(opening.x, viewer.OpeningView().x);
    EXPECT_EQ(opening.y, viewer.OpeningView().y);
    EXPECT_GE(opening.x, 0.0f);
    EXPECT_LE(opening.x, 200.0f * static_cast<float>(map_size_x));
    EXPECT_GE(opening.y, 0.0f);
    EXPECT_LE(opening.y, 200.0f * static_cast<float>(map_size_y));
    // The player's side of the map lies behind: the view looks toward the centre, not away from it.
    const MainBase& base = gMainBases[human_player_nr & 3];
    const float towardX = static_cast<float>((map_size_x / 2) * 200) - base.position[0];
    const float towardY = static_cast<float>((map_size_y / 2) * 200) - base.position[1];
    const float lookX = -gSinTable[opening.rotation], lookY = -gCosTable[opening.rotation];
    EXPECT_GE(lookX * towardX + lookY * towardY, 0.0f);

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
    // In the lower half: the rest of the screen shows the way into the map.
    EXPECT_GE(v.sy, static_cast<float>(gViewY + gViewHeight / 2));
    EXPECT_LT(v.sy, static_cast<float>(gViewY + gViewHeight));
    // Down the middle of the screen, from its centre to its lower edge, the ground is the map's: the
    // points behind the one looked at lie inside the map for as long as they are on the screen.
    const float mapX = 200.0f * static_cast<float>(map_size_x), mapY = 200.0f * static_cast<float>(map_size_y);
    for (float t = 0.0f; t <= 4000.0f; t += 50.0f) {
      Vertex g{};
      g.x = opening.x - lookX * t;
      g.y = opening.y - lookY * t;
      g.z = base.position[2];
      if (!(cameraDepth(g.x, g.y, g.z) > 1.0f)) break;
      projectVertex(g);
      if (g.sy >= static_cast<float>(gViewY + gViewHeight)) break;
      const bool inside = g.x >= 0.0f && g.x <= mapX && g.y >= 0.0f && g.y <= mapY;
      if (!inside) {
        ADD_FAILURE() << "screen row " << g.sy << " shows (" << g.x << ", " << g.y << "), outside the map";
        break;
      }
    }
  }
}
}  // namespace
