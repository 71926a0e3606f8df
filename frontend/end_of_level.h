// The end of a campaign level: level statistics, the high-score table and bonuses.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "battlefield/level_start_hooks.h"

// The figures of the level being played (the robot counts, losses, lifetimes and shots live beside the
// robots: gRobotsProducedHuman/Other, gHumanDeaths, ...) and the results of the last won level.
struct LevelStatistics {
  uint32_t startTick = 0;
  int32_t playingTime = 0;  // seconds, set when a level is won
  int32_t timeBonus = 0;
  int32_t efficiencyBonus = 0;
  int32_t livesBonus = 0;
  int32_t efficiency = 0;  // percent
  int32_t mainBaseLives = 0;
  int32_t level = -1;  // the level index those results belong to (-1 none yet)
  // The robots' counts of the last won level, kept here because the next level's start resets the
  // counters before its briefing shows them.
  int32_t ownRobots = 0, ownLost = 0, enemyRobots = 0, enemiesKilled = 0;
  int32_t ownMinLifetime = 0, ownMaxLifetime = 0, enemyMinLifetime = 0, enemyMaxLifetime = 0;
  int32_t ownMaxKills = 0, enemyMaxKills = 0, ownShots = 0, enemyShots = 0;
};
extern LevelStatistics gLevelStatistics;

constexpr int HIGH_SCORE_LEVELS = 16;
constexpr int HIGH_SCORE_ENTRIES = 2 * HIGH_SCORE_LEVELS;
// Records per side and level, indexed side * 16 + level index.
struct HighScoreTable {
  int32_t time[HIGH_SCORE_ENTRIES] = {};
  int32_t efficiency[HIGH_SCORE_ENTRIES] = {};
  int32_t lives[HIGH_SCORE_ENTRIES] = {};
};
extern HighScoreTable gHighScores;

constexpr int32_t BONUS_BEATEN = 3000000;
constexpr int32_t BONUS_EQUALLED = 1000000;

// Reads hiscores.dat's records into out as the file gives them; a record the file does not give whole
// keeps out's values from where it breaks off. False when any record was not read whole.
bool parseHiscores(const char* data, size_t size, HighScoreTable* out);
std::string formatHiscores(const HighScoreTable& table);
// Writes the table through a temporary file and a rename.
bool writeHiscores(const char* path, const HighScoreTable& table);
void loadHiscores();

void resetLevelStatistics();
// The figures of the last won level and its records, for the talk texts' variables.
struct LevelTextFigures;
void levelTextFigures(LevelTextFigures* out);
// Scores a won level from the figures given; fills gLevelStatistics' results and returns the sum of
// the three bonuses. Split from the mode so that it can be checked without a running game.
int32_t scoreWonLevel(int side, int level, int32_t playingTime, int32_t ownRobots, int32_t ownLost,
                      int32_t mainBaseLives);
// The level that follows a won one (16: the campaign is over).
int nextCampaignLevel(int level);


// The interface's and campaign's steps of a single-player level start, each at its stage.
void startGameCampaignSteps(StartGameStage stage);

int RunEndOfLevel();
int RunMultiplayerQuit();

extern int32_t gAdvisorHasReport;
