// Side A, level 4: player 1 escorts the magneton across the map to the tunnel in a convoy that keeps its
// shape; the robots with the eighth head leave it three times to hold side posts. The human player wins
// when only the magneton is left and loses when it is destroyed or reaches the tunnel row.
#include <algorithm>

#include "ai/computer_player.h"
#include "ai/level_ops.h"
#include "ai/levels/level_hooks.h"
#include "ai/levels/script_kit.h"
#include "battlefield/grid.h"
#include "battlefield/level_data.h"
#include "core/console.h"
#include "logic/logic_loop.h"
#include "robots/legs.h"
#include "robots/production.h"
#include "robots/robot.h"

namespace {
int gFormationSet = 0;

struct Counts {
  int at[101] = {};  // robots at each phase up to 100
  int range(int lo, int hi) const {
    int n = 0;
    for (int p = lo; p <= hi && p <= 100; ++p) n += at[p];
    return n;
  }
  int posts[9] = {};  // 110-, 120-, 130-, 200-, 210-, 220-, 410-, 420-, 430-139/229/439 by tens
  int d300 = 0, d500 = 0;
};

// The three side-post stages: the phase each post starts at and its cell.
struct SidePost {
  int phase, x, y;
};
const SidePost kSidePosts[9] = {{110, 2, 34},  {120, 10, 34}, {130, 10, 38}, {200, 46, 37}, {210, 45, 33},
                                {220, 42, 36}, {410, 16, 29}, {420, 19, 34}, {430, 23, 21}};

int postIndex(int phase) {
  for (int i = 0; i < 9; ++i)
    if (phase >= kSidePosts[i].phase && phase <= kSidePosts[i].phase + 9) return i;
  return -1;
}

// Formation points lie on the map's inner cells: an offset large enough would put them off it, where
// no robot can stand, and the convoy would wait for ever.
void setTarget(Robot* r, int x, int y) {
  r->ai_data->targetX = std::clamp(x, 1, std::max(1, std::min(map_size_x, MAX_MAP_SIZE) - 2));
  r->ai_data->targetY = std::clamp(y, 1, std::max(1, std::min(map_size_y, MAX_MAP_SIZE) - 2));
}

void setStage(Robot* r, int phase, int dx, int dy) {
  aiSetPhase(r, phase);
  setTarget(r, r->ai_data->startX + dx, r->ai_data->startY + dy);
}

// Takes the first free post of a stage (first = 0, 3 or 6) for the robot; false when all three are taken.
bool takePost(Robot* r, Counts& c, int first) {
  for (int i = first; i < first + 3; ++i)
    if (c.posts[i] == 0) {
      c.posts[i] = 1;
      aiSetPhase(r, kSidePosts[i].phase);
      return true;
    }
  return false;
}

bool walkToTarget(Robot* r) {
  const int x = r->ai_data->targetX, y = r->ai_data->targetY;
  return walkStep(r, x, y, x, y);
}

void convoyStep(Robot* r, int player, Counts& c) {
  const int phase = r->ai_data->phase;
  switch (phase) {
    case 0: case 2: case 4: case 7: case 9: case 11: case 13: case 15: case 17: case 20: case 22:
      if (walkToTarget(r)) aiSetPhase(r, phase + 1);
      return;
    case 1: if (c.at[0] == 0) setStage(r, 2, 27, 47); return;
    case 3: if (c.at[2] == 0) setStage(r, 4, 10, 47); return;
    case 5:
      if (c.at[4] == 0) aiSetPhase(r, headDesc(r) == 108 ? 100 : 6);
      return;
    case 6:
      if (c.at[100] == 0 && c.posts[0] + c.posts[1] + c.posts[2] == 0) setStage(r, 7, 3, 47);
      return;
    case 8: if (c.at[7] == 0) setStage(r, 9, 3, 36); return;
    case 10: if (c.at[9] == 0) setStage(r, 11, 10, 36); return;
    case 12: if (c.at[11] == 0) setStage(r, 13, 19, 37); return;
    case 14: if (c.d300 == 0) setStage(r, 15, 43, 38); return;
    case 16: if (c.at[15] == 0) setStage(r, 17, 43, 30); return;
    case 18:
      if (c.at[17] == 0 && c.posts[6] + c.posts[7] + c.posts[8] == 0) {
        for (Robot* o = gRobots; o; o = o->next)
          if (o->owner == player && !o->to_be_removed && o->ai_data && headDesc(o) == 108) aiSetPhase(o, 400);
        c.at[17] = 1;  // nobody else at 18 moves on in this pass
        aiSetPhase(r, r->ai_data->phase + 1);
      }
      return;
    case 19: if (c.d500 == 0) setStage(r, 20, 27, 20); return;
    case 21:
      if (c.at[20] == 0) {
        aiSetPhase(r, 22);
        setTarget(r, 30, 1);
      }
      return;
    case 100: takePost(r, c, 0); return;
    case 140: if (c.at[14] > 0) aiSetPhase(r, 141); return;
    case 141: takePost(r, c, 3); return;
    case 400: takePost(r, c, 6); return;
    default: break;
  }
  const int post = postIndex(phase);
  if (post < 0) return;
  const SidePost& s = kSidePosts[post];
  if (phase == s.phase) {
    if (walkStep(r, s.x, s.y, s.x, s.y)) aiSetPhase(r, phase + 1);
  } else if (phase == s.phase + 1) {
    aiSetPhase(r, post < 3 ? 140 : post < 6 ? 300 : 500);
  }
}
}  // namespace

void setupA4() {
  setShopMasks("++++----", "+--+----");
  setPlayerFunds(0, 1600);
  setPlayerFunds(1, 1600);
  setLevelAdjustable(&computer_prod_time, 600);
  setLevelAdjustable(&global_prod_time, 450);
  gFormationSet = 0;
}

void thinkA4(int player) {
  if (player > 1) return;
  cancelRequest(player);
  int n = 0;
  Robot* magneton = nullptr;
  for (Robot* r = gRobots; r; r = r->next) {
    if ((r->owner != player && r->owner != 2) || r->to_be_removed) continue;
    ++n;
    if (headDesc(r) == 105) magneton = r;
  }
  if (!magneton) {
    scriptNote("no magneton\n");
    win_the_game = 2;
    return;
  }
  if (n == 1) {
    win_the_game = 1;
    return;
  }
  if (magneton->legs->cell.y == 1) {
    scriptNote("magneton in the tunnel\n");
    win_the_game = 2;
    return;
  }
  int escorts = 0;
  for (Robot* r = gRobots; r; r = r->next)
    if (r->owner == player && !r->to_be_removed && headDesc(r) == 109) ++escorts;
  if (escorts <= 2) magneton->owner = 2;
  magneton->passive = 1;

  Counts c;
  for (Robot* r = gRobots; r; r = r->next) {
    if (r->owner != player || r->to_be_removed || !r->ai_data) continue;
    const int phase = r->ai_data->phase;
    if (phase >= 0 && phase <= 100) ++c.at[phase];
    const int post = postIndex(phase);
    if (post >= 0) ++c.posts[post];
    if (headDesc(r) == 108) {
      if (phase < 300) ++c.d300;
      if (phase < 500) ++c.d500;
    }
  }

  const int mx = magneton->legs->cell.x, my = magneton->legs->cell.y;
  for (Robot* r = gRobots; r; r = r->next) {
    if (r->owner != player || r->to_be_removed || !r->ai_data) continue;
    if (r->selected) consolePrintf("r->ai_data->phase = %d\n", r->ai_data->phase);
    if (!gFormationSet) {
      r->ai_data->startX = r->legs->cell.x - mx;
      r->ai_data->startY = r->legs->cell.y - my;
      setTarget(r, r->ai_data->startX + 27, r->ai_data->startY + 45);
      aiSetPhase(r, 0);
    } else {
      convoyStep(r, player, c);
    }
  }
  gFormationSet = 1;
}
