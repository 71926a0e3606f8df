// The network game's statistics screen: the figures of the game that ended, their layout and drawing.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int STATS_BOX_MAX = 4;
struct StatsBox {
  int32_t player, x1, y1, x2, y2;
};
extern StatsBox gStatsBoxes[STATS_BOX_MAX];
extern int32_t gStatsBoxCount;
extern uint32_t gStatsOpenTick;

// What the screen shows of a player. It is taken when the game ends, because the menu loads its own
// map (bases, players) before the screen opens.
constexpr int STATS_NAME_SIZE = 16;
struct MultiplayerStatsPlayer {
  char name[STATS_NAME_SIZE];
  int32_t baseLives;  // 0 when the base is gone
  float colour[3];    // the base's colour, 0..255
  int32_t placed, lost, destroyed;
};
struct MultiplayerStats {
  int32_t playerCount;
  uint32_t levelStartTick;
  // The game time played when the game was left: its logic frames, so every machine counts the same
  // moment alike whatever its loading time or clock.
  uint32_t playedMs;
  MultiplayerStatsPlayer players[STATS_BOX_MAX];
};
extern MultiplayerStats gMultiplayerStats;

// Takes the figures of the network game from the running level (names, bases, robot counters).
void noteMultiplayerStats();
// Notes the opening tick (the time shown is the game time noted when the game was left).
void openMultiplayerStats();
// The boxes of n players and the layout's bottom edge; 0 for n outside 1..4 (boxes and bottom untouched).
int layoutStatsBoxes(int n, StatsBox boxes[STATS_BOX_MAX], int* bottom);
// "%.2f" of destroyed / lost; 1 when nothing was lost but something placed, else 0.
void formatKillRatio(char* out, size_t size, int32_t placed, int32_t lost, int32_t destroyed);
// "h:mm:ss".
void formatPlayingTime(char* out, size_t size, uint32_t seconds);
// The menu's overlay hook of the screen: every box and the playing time, anew each frame.
void drawMultiplayerStats();
