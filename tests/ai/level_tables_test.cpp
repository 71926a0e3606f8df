// The level set-ups' tables: each level's funds and the booster pick-ups it lays, as the level scripts
// give them, one row per level.
#include <gtest/gtest.h>

#include <vector>

#include "ai/computer_player.h"
#include "ai/level_ops.h"
#include "logic/booster.h"
#include "tests/ai/level_world_fixture.h"

namespace {
// Takes the world of the level tests, whose set-up and tear-down put back the adjustables and
// pending robot orders that each set-up may change.
class LevelTables : public aitest::LevelWorldTest {};

struct Funds {
  int player, funds;
};
// Cell and booster kind expected there; a kind of 0 reads as no booster in the count below.
struct Pickup {
  int x, y, kind;
};
struct LevelRow {
  // Side 0 is A and 1 is B, as the trace label shows.
  int side, level;  // the level's number, from 1
  std::vector<Funds> funds;
  std::vector<Pickup> pickups;
};
}  // namespace

TEST_F(LevelTables, EachSetUpGivesItsFundsAndLaysItsBoosters) {
  const LevelRow rows[] = {
      {0, 1, {{0, 1600}, {1, 1600}}, {}},
      {0, 2, {{0, 1500}, {1, 2300}}, {}},
      {0, 3, {{0, 1600}, {1, 3000}},
       {{7, 7, 2}, {20, 6, 2}, {17, 6, 2}, {7, 14, 2}, {35, 2, 3}, {33, 28, 3}, {27, 28, 3}, {33, 22, 3}, {27, 22, 3}}},
      {0, 4, {{0, 1600}, {1, 1600}}, {}},
      {0, 6, {{0, 550}, {1, 3000}}, {{9, 3, 2}, {42, 30, 3}}},
      {0, 7, {{0, 1600}, {1, 1600}, {2, 2000}}, {{25, 5, 1}, {24, 9, 1}, {33, 5, 1}, {32, 9, 1}}},
      {0, 8, {{0, 1600}, {1, 1600}}, {{20, 14, 3}, {19, 25, 3}}},
      {0, 9, {{0, 5000}, {1, 1600}}, {{37, 31, 3}, {21, 1, 3}, {22, 10, 2}, {6, 23, 1}}},
      {0, 10, {{0, 2400}, {1, 5000}, {2, 1600}, {3, 1600}}, {{2, 12, 3}, {36, 37, 3}}},
      {0, 11, {{0, 2400}, {1, 1600}, {2, 1600}, {3, 1600}}, {}},
      {0, 12, {{0, 5000}, {1, 2000}, {2, 2000}, {3, 2000}}, {{6, 29, 3}}},
      {0, 14, {{0, 3000}, {1, 15000}, {2, 3000}, {3, 3000}}, {{15, 10, 1}, {34, 10, 1}, {15, 13, 1}, {34, 13, 1}}},
      {0, 15, {{0, 3500}, {1, 15000}, {2, 3000}, {3, 3000}},
       {{10, 37, 3}, {46, 6, 3}, {47, 6, 3}, {46, 7, 3}, {47, 7, 3}, {46, 8, 3}, {47, 8, 3}}},
      {1, 1, {{0, 1600}, {1, 2350}}, {{9, 2, 2}}},
      {1, 2, {{0, 5000}, {1, 3000}}, {}},
      {1, 3, {{0, 1600}, {1, 2200}}, {}},
      {1, 4, {{0, 5000}, {1, 2700}}, {{35, 4, 3}, {9, 17, 3}}},
      {1, 6, {{0, 5000}, {1, 550}}, {{26, 34, 1}, {11, 15, 3}, {42, 2, 2}}},
      {1, 7, {{0, 5000}, {1, 3000}, {2, 3000}, {3, 3000}}, {{2, 2, 3}, {42, 1, 3}, {16, 27, 3}, {24, 27, 3}}},
      {1, 8, {{0, 9999}, {1, 2000}, {2, 3000}, {3, 3000}}, {{17, 15, 3}}},
      {1, 9, {{0, 5000}, {1, 2800}, {2, 3000}, {3, 3000}}, {{30, 12, 3}, {24, 11, 3}}},
  };
  // Each row builds its world anew at 50 by 50, so no booster, robot or player from an earlier row
  // is counted.
  for (const LevelRow& row : rows) {
    SCOPED_TRACE(std::string(row.side ? "B " : "A ") + std::to_string(row.level));
    abortGame();
    clearBattlefieldCells();
    setMapSize(50, 50);
    clearBattlefield();
    gdata.side = row.side;
    // The level is zero-based in the game data, so row A 3 runs level 2.
    gdata.level = row.level - 1;
    createLocalTransport();
    InitPlayers();
    // A value no set-up gives, so a player whose funds the set-up leaves alone cannot pass by
    // matching the start.
    for (int p = 0; p < 4; ++p) gPlayers[p]->funds = 12345;
    callLevelSetup();
    for (const Funds& f : row.funds) EXPECT_EQ(gPlayers[f.player]->funds, f.funds) << "player " << f.player;
    // Counting every laid cell shows the set-up lays no more than the listed ones, e.g. nine on A
    // 3.
    int laid = 0;
    for (int y = 0; y < 50; ++y)
      for (int x = 0; x < 50; ++x) laid += boosterKindAt(x, y) != 0;
    EXPECT_EQ(laid, static_cast<int>(row.pickups.size()));
    for (const Pickup& b : row.pickups) EXPECT_EQ(boosterKindAt(b.x, b.y), b.kind) << b.x << "," << b.y;
    // Puts back the adjustables this level's set-up changed before the next row runs.
    restoreLevelAdjustables();
  }
}
