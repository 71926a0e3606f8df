// Side A, level 6: the opponent waits, then shells the human player's base (its robots come out of base 1
// here); once the base is gone its robots take up posts and hunt the human player's robots.
#include "ai/computer_player.h"
#include "ai/level_ops.h"
#include "ai/levels/level_hooks.h"
#include "ai/levels/script_kit.h"
#include "logic/booster.h"
#include "battlefield/level_data.h"
#include "battlefield/main_bases.h"
#include "robots/player.h"
#include "robots/production.h"
#include "robots/robot.h"

namespace {
// Think calls the opponent skips before acting. The set-up sets 80, and each thinkA6 call only
// counts one down and returns, so no phase runs until it reaches 0.
int gStartDelay = 0;
// Only the first five entries are used, one per post. A post once claimed stays claimed until the
// next set-up, even if its robot dies, so each post is handed out at most once per level.
int gPostTaken[50] = {};

// Posts by first phase 30, 40, ..., 70.
const int kPosts[5][2] = {{9, 25}, {17, 13}, {35, 10}, {32, 14}, {32, 4}};
}  // namespace

void setupA6() {
  setShopMasks("++++-+--", "++-+----");
  setPlayerFunds(0, 550);
  setPlayerFunds(1, 3000);
  gMainBases[0].lives = 1;
  gMainBases[1].lives = 1;
  // The flags outlive a level, so a restart must clear them or the posts would stay claimed.
  for (int& taken : gPostTaken) taken = 0;
  setBoosterKindAt(9, 3, 2);
  gStartDelay = 80;
  setBoosterKindAt(42, 30, 3);
}

void thinkA6(int player) {
  if (gStartDelay > 0) {
    scriptNote("not doing ai %d\n", gStartDelay);
    --gStartDelay;
    return;
  }
  Robot* quarry = nullptr;
  for (Robot* r = gRobots; r; r = r->next)
    if (r->owner == human_player_nr && !r->to_be_removed) quarry = r;
  for (Robot* r = gRobots; r; r = r->next) {
    if (r->owner != player || r->to_be_removed || !r->ai_data) continue;
    const int phase = r->ai_data->phase;
    if (phase == -1) {
      const int h = human_player_nr;
      // Without a valid human base index the robot gets no order but still moves on to phase 0 and
      // waits there.
      if (h >= 0 && h < MAIN_BASE_COUNT) aiOrderShootGround(r, gMainBases[h].cellX, gMainBases[h].cellY);
      aiSetPhase(r, 0);
    } else if (phase == 0) {
      if (!humanBaseStands()) aiSetPhase(r, 1);
    } else if (phase == 1) {
      int post = 0;
      while (post < 5 && gPostTaken[post]) ++post;
      if (post == 5) {
        aiSetPhase(r, 100);
      } else {
        gPostTaken[post] = 1;
        aiSetPhase(r, 30 + post * 10);
      }
    } else if (phase >= 30 && phase <= 70 && phase % 10 == 0) {
      const int* cell = kPosts[(phase - 30) / 10];
      if (walkStep(r, cell[0], cell[1], cell[0], cell[1])) aiSetPhase(r, phase + 1);
    } else if (phase == 31) {
      aiDefend(r);
      aiSetPhase(r, 32);
    } else if (phase == 41 || phase == 51 || phase == 61 || phase == 71) {
      aiSetPhase(r, 100);
    } else if (phase == 100) {
      // The quarry is the last live human robot in the list. The order is only given again once
      // the robot has dropped out of seek-and-destroy.
      if (quarry && r->behavior != BEH_SEEK_AND_DESTROY) aiOrderAttack(r, quarry);
    }
  }
}
