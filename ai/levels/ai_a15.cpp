// Side A, level 15: the opponent mans a list of posts, one robot each: three guards by its base, two
// posts in its north-east yard and three beside the yard's gate, which all storm out when the gate opens
// (the first two also once the gate's two neighbours are manned). Two robots contest a cell in the
// south; every further robot gathers by the base and, four at a time, shells ours.
#include "ai/computer_player.h"
#include "ai/level_ops.h"
#include "ai/levels/level_hooks.h"
#include "ai/levels/script_kit.h"
#include "logic/logic_rand.h"
#include "robots/robot.h"

namespace {
constexpr int kPassageX = 42, kPassageY = 18;
constexpr int kMiddleX = 28, kMiddleY = 34;
constexpr int kArmy = 16;
constexpr int kGeneralHeads[5] = {8, 9, 10, 11, 15};
constexpr int kGeneralLegs[4] = {8, 11, 12, 13};

template <int Desc>
bool hasHead(const Robot* r) {
  return headDesc(r) == Desc;
}
int countOf(int player, bool (*match)(const Robot*)) {
  return countQueuedRobots(player, match) + countLiveRobots(player, match);
}

struct Counts {
  int h109, h110, h115, h114, all;
  int post[9];  // posts 10 to 80 by tens; 0 unused
  int gathered, at73, at83, middle;
};

// The guard step: fight what the head can choose, else walk on to the cell.
void guardStep(Robot* r, int x, int y) {
  if (Robot* t = r->ChooseTarget()) {
    if (!(r->behavior == BEH_SEEK_AND_DESTROY && r->Target() == t)) aiOrderAttack(r, t);
    return;
  }
  walkOn(r, x, y);
}

void defendThenNext(Robot* r) {
  aiDefend(r);
  aiSetPhase(r, r->ai_data->phase + 1);
}

// A robot fresh from the base takes the first post that fits it, else joins the middle or the gathering.
void choosePost(Robot* r, Counts& c) {
  const int head = headDesc(r);
  if (head == 115) r->boostered = 1;
  int phase = 1000;
  if (c.post[7] == 0 && head == 114) phase = 70;
  else if (c.post[8] == 0 && head == 114) phase = 80;
  else if (c.post[1] == 0 && head == 109) phase = 10;
  else if (c.post[2] == 0 && head == 110) phase = 20;
  else if (c.post[3] == 0) phase = 30;
  else if (c.post[4] == 0) phase = 40;
  else if (c.post[5] == 0) phase = 50;
  else if (c.post[6] == 0) phase = 60;
  else if (c.middle < 2) phase = 2000;
  if (phase >= 40 && phase <= 60) r->boostered = 1;
  if (phase < 100) ++c.post[phase / 10];
  else if (phase == 2000) ++c.middle;
  aiSetPhase(r, phase);
}

void act(Robot* r, Counts& c) {
  const int phase = r->ai_data->phase;
  switch (phase) {
    case -1: choosePost(r, c); break;
    case 10: guardStep(r, 6, 6); break;
    case 11: guardStep(r, 6, 7); break;
    case 20: guardStep(r, 4, 15); break;
    case 30: guardStep(r, 6, 3); break;
    case 40: guardStep(r, 44, 8); break;
    case 50: guardStep(r, 42, 8); break;
    case 60:
    case 70:
    case 80: guardStep(r, 43, 7); break;
    case 61: guardStep(r, 47, 17); break;
    case 71: guardStep(r, 43, 17); break;
    case 81: guardStep(r, 41, 17); break;
    case 12:
    case 21:
    case 31:
    case 41:
    case 51:
    case 62:
    case 72:
    case 82: defendThenNext(r); break;
    case 42:
    case 52:
      if (c.at73 > 0 && c.at83 > 0) aiSetPhase(r, phase + 1);
      if (cellOpen(kPassageX, kPassageY)) aiSetPhase(r, 1002);
      break;
    case 63:
    case 73:
    case 83:
      if (cellOpen(kPassageX, kPassageY)) aiSetPhase(r, 1002);
      break;
    case 1000: walkOn(r, 7, 4, 9, 6); break;
    case 1001:
      if (c.gathered > 3) aiSetPhase(r, 1002);
      break;
    case 43:
    case 53:
    case 1002: shellBaseStep(r); break;
    case 2000:
      if (cellOpen(kMiddleX, kMiddleY)) guardStep(r, kMiddleX, kMiddleY);
      else walkOn(r, kMiddleX - 1, kMiddleY - 1, kMiddleX + 1, kMiddleY + 1);
      break;
    case 2001:
      aiDefend(r);
      if (cellOpen(kMiddleX, kMiddleY)) aiSetPhase(r, 2000);
      break;
    default: break;
  }
}
}  // namespace

void setupA15() {
  setShopMasks("++++++++", "++++++++");
  setPlayerFunds(0, 3500);
  setPlayerFunds(1, 15000);
  setPlayerFunds(2, 3000);
  setPlayerFunds(3, 3000);
  static constexpr int kPickUps[7][2] = {{10, 37}, {46, 6}, {47, 6}, {46, 7}, {47, 7}, {46, 8}, {47, 8}};
  for (const auto& cell : kPickUps) markBoosterCell(cell[0], cell[1], 3);
}

void thinkA15(int player) {
  if (player != 0 && player != 1) return;
  Counts c = {};
  c.h109 = countOf(player, hasHead<109>);
  c.h110 = countOf(player, hasHead<110>);
  c.h115 = countOf(player, hasHead<115>);
  c.h114 = countOf(player, hasHead<114>);
  c.all = countOf(player, nullptr);
  for (const Robot* r = gRobots; r; r = r->next) {
    if (!isScriptRobot(r, player)) continue;
    const int phase = r->ai_data->phase;
    if (phase >= 10 && phase <= 89) ++c.post[phase / 10];
    if (phase == 1001) ++c.gathered;
    if (phase == 73) ++c.at73;
    if (phase == 83) ++c.at83;
    if (phase >= 2000 && phase <= 2099) ++c.middle;
  }
  if (!gProductionRequest.pending[player]) {
    if (c.h109 == 0) {
      requestRobot(player, 9, 8, LogicRand() % 4);
    } else if (c.h110 == 0) {
      requestRobot(player, 10, 8, LogicRand() % 4);
    } else if (c.h115 == 0) {
      requestRobot(player, 15, 8, 3);
    } else if (c.h114 < 2) {
      requestRobot(player, 14, 8, 0);
    } else if (c.all < kArmy) {
      const int head = kGeneralHeads[LogicRand() % 5];
      requestRobot(player, head, kGeneralLegs[LogicRand() % 4], 0);
    }
  }
  if (!humanBaseStands()) {
    for (Robot* r = gRobots; r; r = r->next)
      if (isScriptRobot(r, player)) huntStep(r);
    return;
  }
  for (Robot* r = gRobots; r; r = r->next)
    if (isScriptRobot(r, player)) act(r, c);
}
