// Golden frame of the statistics screen after a network game: four boxes with fixed figures over the menu.
#include "tests/frontend/menu_golden_fixture.h"

#include <cstdio>

#include "core/lang.h"
#include "frontend/end_of_level.h"
#include "net/mp_stats.h"

namespace {
class NetworkStatsGolden : public MenuGolden {
 protected:
  void SetUp() override {
    MenuGolden::SetUp();
    InitLanguageSystem();
  }
  void TearDown() override {
    gMultiplayerStats = MultiplayerStats{};
    gStatsBoxCount = 0;
    shutdownLanguageSystem();
    MenuGolden::TearDown();
  }
};

void setPlayer(int p, const char* name, int lives, float r, float g, float b, int placed, int lost, int destroyed) {
  MultiplayerStatsPlayer& s = gMultiplayerStats.players[p];
  std::snprintf(s.name, sizeof s.name, "%s", name);
  s.baseLives = lives;
  s.colour[0] = r, s.colour[1] = g, s.colour[2] = b;
  s.placed = placed, s.lost = lost, s.destroyed = destroyed;
}
}  // namespace

TEST_F(NetworkStatsGolden, FourPlayersAfterAnHour) {
  gMultiplayerStats = MultiplayerStats{};
  gMultiplayerStats.playerCount = 4;
  setPlayer(0, "Hosting", 3, 220.0f, 40.0f, 30.0f, 12, 2, 3);  // 1.50
  setPlayer(1, "Joining", 0, 40.0f, 90.0f, 230.0f, 4, 0, 5);   // lost nothing: 1.00
  setPlayer(2, "Marta", 2, 30.0f, 200.0f, 60.0f, 0, 0, 0);     // nothing at all: 0.00
  setPlayer(3, "Ondrej", 1, 230.0f, 210.0f, 40.0f, 27, 19, 8);
  showNetworkResults();
  EXPECT_EQ(gMenuOverlayHook, &drawMultiplayerStats);
  gMultiplayerStats.playedMs = 3725 * 1000 + 999;  // 1:02:05
  expectGolden("network-statistics");
  EXPECT_EQ(gStatsBoxCount, 4);
}

TEST_F(NetworkStatsGolden, LeavingTheGameOpensTheScreenWithTheTimeFixed) {
  gMultiplayerStats = MultiplayerStats{};
  gMultiplayerStats.playerCount = 1;
  showNetworkResults();
  // The time runs up to the opening: drawing later does not move it.
  const uint32_t opened = gStatsOpenTick;
  EXPECT_LE(static_cast<int32_t>(opened - platTicks()), 0);
  drawMainMenu();
  EXPECT_EQ(gStatsOpenTick, opened);
  EXPECT_EQ(gStatsBoxCount, 1);
}
