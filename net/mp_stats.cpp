// The network game's statistics screen: a box per player with its figures, and the playing time.
#include "net/mp_stats.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "battlefield/main_bases.h"
#include "core/lang.h"
#include "core/screen_pixel.h"
#include "frontend/talk_window.h"
#include "logic/logic_loop.h"
#include "logic/world_hooks.h"
#include "net/lobby_game.h"
#include "net/lockstep.h"
#include "net/mp_window.h"
#include "platform/platform.h"
#include "robots/robot.h"
#include "ui/draw2d.h"
#include "ui/fonts.h"
#include "render/render.h"

StatsBox gStatsBoxes[STATS_BOX_MAX] = {};
int32_t gStatsBoxCount = 0;
uint32_t gStatsOpenTick = 0;
MultiplayerStats gMultiplayerStats = {};

namespace {
// Rounds to the nearest integer and clamps to one colour byte, so 300.4 gives 255, -2.0 gives 0
// and 127.6 gives 128.
int channel(float c) {
  const long v = std::lrint(c);
  return v < 0 ? 0 : v > 255 ? 255 : static_cast<int>(v);
}

// Rows y1..y2, each from its left colour to its right one; the left edge runs from the top-left corner
// (the player's colour) to black, the right edge from half that colour to black.
void fillStatsGradient(const StatsBox& b, const float colour[3]) {
  // An empty or inverted box draws nothing; this also keeps the per-row division below from
  // dividing by a zero height.
  if (b.x1 >= b.x2 || b.y1 >= b.y2) return;
  int32_t left[3], right[3], leftStep[3], rightStep[3];
  for (int i = 0; i < 3; ++i) {
    const int top = channel(colour[i]);
    // Colours run in 16.16 fixed point and step down each row, so the last row reaches black: with
    // a top of 200 and a height of 100, the left steps by -2 and the right starts at 100 and steps
    // by -1.
    left[i] = top * 65536;
    right[i] = (top / 2) * 65536;
    leftStep[i] = (0 - top) * 65536 / (b.y2 - b.y1);
    rightStep[i] = (0 - top / 2) * 65536 / (b.y2 - b.y1);
  }
  // Both y1 and y2 are drawn, so the box fills height plus one rows.
  for (int y = b.y1; y <= b.y2; ++y) {
    drawGradientSpan(b.x1, b.x2, b.x1, b.x2, y, left[0], left[1], left[2], right[0], right[1], right[2]);
    for (int i = 0; i < 3; ++i) left[i] += leftStep[i], right[i] += rightStep[i];
  }
}

// The language text holds one %s: anything else is shown plainly rather than handed to printf.
void formatTimeLine(char* out, size_t size, const char* time) {
  const char* format = languageText(906);
  // The text is used as a format only when it holds "%s" and exactly one '%' in all; a "%%" or any
  // other conversion falls back to the plain time.
  const char* s = std::strstr(format, "%s");
  size_t percents = 0;
  for (const char* c = format; *c; ++c) percents += *c == '%';
  if (s && percents == 1) std::snprintf(out, size, format, time);
  else std::snprintf(out, size, "%s", time);
}

void drawStatsBox(const StatsBox& b, const MultiplayerStatsPlayer& p) {
  fillStatsGradient(b, p.colour);
  drawRect(b.x1, b.y1, b.x2, b.y2, makeScreenPixel(mpg_players_frame[0], mpg_players_frame[1], mpg_players_frame[2]));
  char values[6][32];
  std::snprintf(values[0], sizeof values[0], "%s", p.name);
  // Clamped to 0..3 so that it picks one of the four texts 570..573.
  const int lives = p.baseLives < 0 ? 0 : p.baseLives > 3 ? 3 : p.baseLives;
  std::snprintf(values[1], sizeof values[1], "%s", languageText(570 + lives));
  std::snprintf(values[2], sizeof values[2], "%d", p.placed);
  std::snprintf(values[3], sizeof values[3], "%d", p.lost);
  std::snprintf(values[4], sizeof values[4], "%d", p.destroyed);
  formatKillRatio(values[5], sizeof values[5], p.placed, p.lost, p.destroyed);
  for (int r = 0; r < 6; ++r) {
    // Six rows 20 pixels apart, the first 25 below the top edge: each label starts 10 pixels in
    // from the left, and each value ends 10 pixels in from the right.
    const int y = b.y1 + 25 + 20 * r;
    drawShadowText(b.x1 + 10, y, languageText(900 + r), 1, 0);
    drawShadowText(b.x2 - 10 - gFontEusml1.TextWidth(values[r]), y, values[r], 2, 0);
  }
}
}  // namespace

void noteMultiplayerStats() {
  MultiplayerStats& s = gMultiplayerStats;
  // Resetting first leaves any figure that is not set below at zero.
  s = MultiplayerStats{};
  s.playerCount = gNetPlayerCount;
  s.levelStartTick = gLevelStartTick;
  // A logic frame is due every 32 ms of play.
  s.playedMs = gLogicFrame * 32u;
  // All four slots are filled whatever the player count; only playerCount decides how many are
  // drawn.
  for (int p = 0; p < STATS_BOX_MAX; ++p) {
    MultiplayerStatsPlayer& out = s.players[p];
    std::snprintf(out.name, sizeof out.name, "%s", sessionPlayerName(p));
    const MainBase& base = gMainBases[p];
    // A base in state BASE_NONE counts as no lives, whatever its lives field holds.
    out.baseLives = base.state == BASE_NONE ? 0 : base.lives;
    for (int i = 0; i < 3; ++i) out.colour[i] = base.colour[i];
    out.placed = gStatRobotsPlaced[p];
    out.lost = gDeathsByPlayer[p];
    out.destroyed = gKillsByPlayer[p];
  }
}

void openMultiplayerStats() { gStatsOpenTick = platTicks(); }

int layoutStatsBoxes(int n, StatsBox boxes[STATS_BOX_MAX], int* bottom) {
  if (n < 1 || n > STATS_BOX_MAX) return 0;
  const int hx = mpg_stats_size_x / 2, hy = mpg_stats_size_y / 2;
  // Box centres indexed by player count: one box in the top middle; two side by side; three as two
  // on top and one in the bottom middle; four as a two-by-two grid.
  const int centres[STATS_BOX_MAX][STATS_BOX_MAX][2] = {
      {{mpg_stats_x2, mpg_stats_y1}},
      {{mpg_stats_x1, mpg_stats_y1}, {mpg_stats_x3, mpg_stats_y1}},
      {{mpg_stats_x1, mpg_stats_y1}, {mpg_stats_x3, mpg_stats_y1}, {mpg_stats_x2, mpg_stats_y2}},
      {{mpg_stats_x1, mpg_stats_y1}, {mpg_stats_x3, mpg_stats_y1}, {mpg_stats_x1, mpg_stats_y2}, {mpg_stats_x3, mpg_stats_y2}},
  };
  for (int k = 0; k < n; ++k) {
    const int cx = centres[n - 1][k][0], cy = centres[n - 1][k][1];
    boxes[k] = StatsBox{k, cx - hx, cy - hy, cx + hx, cy + hy};
  }
  *bottom = (n <= 2 ? mpg_stats_y1 : mpg_stats_y2) + hy;
  return n;
}

void formatKillRatio(char* out, size_t size, int32_t placed, int32_t lost, int32_t destroyed) {
  // Destroyed 5 and lost 2 give "2.50"; lost 0 with placed 3 gives "1.00"; all zero gives "0.00".
  const double ratio = lost != 0 ? static_cast<double>(destroyed) / lost : placed != 0 ? 1.0 : 0.0;
  std::snprintf(out, size, "%.2f", ratio);
}

void formatPlayingTime(char* out, size_t size, uint32_t seconds) {
  // 3725 seconds give "1:02:05"; the hours are not padded.
  std::snprintf(out, size, "%u:%02u:%02u", seconds / 3600u, seconds / 60u % 60u, seconds % 60u);
}

void drawMultiplayerStats() {
  // Without a screen nothing is drawn, and gStatsBoxCount keeps its earlier value.
  if (!gScreenPtr) return;
  int bottom = 0;
  const int n = layoutStatsBoxes(gMultiplayerStats.playerCount, gStatsBoxes, &bottom);
  // A player count outside 1..4 (no game was noted) shows no boxes and no time: only the OK item.
  gStatsBoxCount = n;
  if (n == 0) return;
  // The layout numbers box k as player k, so the boxes show the first n slots of the noted stats.
  for (int k = 0; k < n; ++k) drawStatsBox(gStatsBoxes[k], gMultiplayerStats.players[gStatsBoxes[k].player]);
  char time[32], line[160];
  // Milliseconds are cut down to whole seconds.
  formatPlayingTime(time, sizeof time, gMultiplayerStats.playedMs / 1000u);
  formatTimeLine(line, sizeof line, time);
  drawShadowTextCentred(320, bottom + 22, line, 2, 0);
}
