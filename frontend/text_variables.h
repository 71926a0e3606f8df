// Text variables: the live values talk texts and the report show in place of a marked name.
#pragma once
#include <cstddef>

// Holds the longest value (a language text).
constexpr size_t TEXT_VARIABLE_SIZE = 1024;

// Writes the value of the variable name into out; "undefined" for an unknown name.
void expandTextVariable(char* out, size_t size, const char* name);
// "$1 234 567".
void formatMoneyValue(char* out, size_t size, long long value);

// The figures of the last won level and the records come from the end of the level; it installs this
// hook. Without one the statistics read 0.
struct LevelTextFigures {
  int playingTime, timeRecord, timeBonus, mainBaseLives, livesRecord, livesBonus;
  int robotsProduced, robotsLost, efficiency, efficiencyRecord, efficiencyBonus;
  int ownLeastResistant, enemyLeastResistant, ownMostResistant, enemyMostResistant;
  int ownBestShooter, enemyBestShooter, ownShots, enemyShots;
  int enemiesKilled, enemyRobots, ownKilled, ownRobots;
  int banditPercentage;
};
extern void (*gLevelTextFigures)(LevelTextFigures* out);
