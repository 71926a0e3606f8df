// hiscores.dat: the mission records that a won level's time, efficiency and base lives are scored on.
#include "tools/gen/gen.h"

#include "frontend/end_of_level.h"

namespace {
// One row per level: time record (seconds), efficiency record (percent), base lives record. The
// times grow with the levels' size; the efficiency a careful player reaches falls as the enemy grows.
struct LevelRecord {
  int time, efficiency, lives;
};
constexpr LevelRecord SIDE_A[HIGH_SCORE_LEVELS] = {
    {420, 80, 3}, {540, 75, 3}, {660, 75, 3}, {720, 70, 3}, {780, 70, 2}, {840, 65, 2}, {900, 65, 2}, {960, 60, 2},
    {1020, 60, 2}, {1080, 55, 2}, {1140, 55, 2}, {1200, 50, 1}, {1260, 50, 1}, {1320, 45, 1}, {1380, 45, 1},
    {1800, 40, 1}};
constexpr LevelRecord SIDE_B[HIGH_SCORE_LEVELS] = {
    {480, 80, 3}, {600, 75, 3}, {660, 75, 3}, {720, 70, 3}, {780, 70, 2}, {840, 65, 2}, {900, 65, 2}, {960, 60, 2},
    {1020, 60, 2}, {1080, 55, 2}, {1140, 55, 2}, {1200, 50, 1}, {1260, 50, 1}, {1320, 45, 1}, {1380, 45, 1},
    {1800, 40, 1}};

void writeHiscoresData(GenContext& ctx) {
  HighScoreTable t;
  for (int i = 0; i < HIGH_SCORE_LEVELS; ++i) {
    t.time[i] = SIDE_A[i].time, t.efficiency[i] = SIDE_A[i].efficiency, t.lives[i] = SIDE_A[i].lives;
    const int k = HIGH_SCORE_LEVELS + i;
    t.time[k] = SIDE_B[i].time, t.efficiency[k] = SIDE_B[i].efficiency, t.lives[k] = SIDE_B[i].lives;
  }
  ctx.writeData("hiscores.dat", formatHiscores(t));
}
}  // namespace

GEN_STEP(hiscores, 48, writeHiscoresData);
