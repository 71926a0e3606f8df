// A small open battlefield for side A's level scripts: their trace lines collected, side A, the human
// player 0 and no verdict left from a test before.
#pragma once
#include <string>
#include <vector>

#include "ai/computer_player.h"
#include "battlefield/main_bases.h"
#include "tests/ai/level_world_fixture.h"

namespace sidea {
inline std::vector<std::string> gTrace;
inline void collect(const char* line) { gTrace.push_back(line); }

class ScriptTest : public aitest::LevelWorldTest {
 protected:
  void SetUp() override {
    LevelWorldTest::SetUp();
    gTrace.clear();
    gAiTrace = collect;
    gdata.side = 0;
    human_player_nr = 0;
    win_the_game = 0;
  }
  void TearDown() override {
    gAiTrace = nullptr;
    win_the_game = 0;
    restoreFileAdjustables();
    LevelWorldTest::TearDown();
  }
  static void placeBase(int i, int x, int y) {
    gMainBases[i].state = 1;
    gMainBases[i].cellX = x;
    gMainBases[i].cellY = y;
  }
  static int phase(const Robot* r) { return r->ai_data->phase; }
};
}  // namespace sidea
