// Golden frames of the one-armed bandit.
#include "tests/frontend/menu_golden_fixture.h"

#include "frontend/bandit.h"
#include "frontend/end_of_level.h"
#include "robots/robot.h"

namespace {
class EndScreensGolden : public MenuGolden {
 protected:
  void TearDown() override {
    gLevelStatistics = LevelStatistics{};
    gHighScores = HighScoreTable{};
    gBandit = BanditState{};
    resetRobotStatistics();
    MenuGolden::TearDown();
  }
};
}  // namespace

TEST_F(EndScreensGolden, BanditWinningRow) {
  // The three plus symbols under the reels, all stopped; the pay line lit in its blink colour.
  gBandit = BanditState{};
  const int positions[3] = {3, 9, 6};  // +15, +10, +5 on the strip
  for (int r = 0; r < 3; ++r) {
    gBandit.position[r] = positions[r];
    gBandit.symbol[r] = BANDIT_STRIP[positions[r]];
    gBandit.percentage += banditSymbolEffect(gBandit.symbol[r]);
  }
  gBandit.currentReel = 3;
  gBandit.gameOver = 1;
  gBandit.win = 2;
  gBandit.blinkCount = 5;
  gFrameCounter = 100;
  gBandit.blinkStart = 100;
  drawBandit();
  presentFrame();
  compareLastFrame("bandit-winning-row");
}

TEST_F(EndScreensGolden, BanditRunning) {
  gBandit = BanditState{};
  // The first reel stopped on -15, the other two still running.
  gBandit.position[0] = 4;
  gBandit.symbol[0] = BANDIT_STRIP[4];
  gBandit.percentage = banditSymbolEffect(gBandit.symbol[0]);
  gBandit.currentReel = 1;
  gBandit.position[1] = 17, gBandit.position[2] = 26;
  gFrameCounter = 100;
  drawBandit();
  presentFrame();
  compareLastFrame("bandit-running");
}
