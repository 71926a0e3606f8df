// Side A, level 12: the opponent does not fight. Its robots, all placed at the start, are sped up and
// kept running away; it never builds.
#include "ai/computer_player.h"
#include "ai/levels/level_hooks.h"
#include "ai/levels/script_kit.h"
#include "robots/robot.h"

void setupA12() {
  setShopMasks("+++++++-", "++-+++--");
  setPlayerFunds(0, 5000);
  for (int p = 1; p < 4; ++p) setPlayerFunds(p, 2000);
  markBoosterCell(6, 29, 3);
}

void thinkA12(int player) {
  if (player != 0 && player != 1) return;
  for (Robot* r = gRobots; r; r = r->next) {
    if (!isScriptRobot(r, player) || r->ai_data->phase != -1) continue;
    r->speed_boosted = 1;
    aiEscape(r);
  }
}
