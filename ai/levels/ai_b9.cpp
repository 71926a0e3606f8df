// Side B, level 9: the opponent mans nine posts, one robot each, and gathers every further robot in an
// assembly area; three waiting there shell the human player's base. A ram runs slowly on its rails and
// turns back whenever a robot steps onto the floor switch or off it.
#include "ai/levels/ai_b9.h"

#include <cstdio>
#include <memory>

#include "ai/computer_player.h"
#include "ai/level_objects.h"
#include "ai/level_ops.h"
#include "ai/levels/level_hooks.h"
#include "ai/levels/script_kit.h"
#include "battlefield/grid.h"
#include "battlefield/level_data.h"
#include "battlefield/main_bases.h"
#include "battlefield/switches.h"
#include "battlefield/taran.h"
#include "logic/logic_loop.h"
#include "logic/logic_rand.h"
#include "robots/player.h"
#include "robots/production.h"
#include "robots/robot.h"

namespace {
// The ram by its identity: it is found again each time, so a ram gone before the script is not touched.
uint32_t gB9TaranId = 0;

const int kPosts[9][2] = {{13, 4}, {12, 2}, {15, 6}, {7, 8}, {7, 4}, {23, 19}, {11, 15}, {13, 20}, {15, 25}};
// The booster pick-up of kind 3 in the cell flags (bits 7 to 9).
constexpr int kBoosterKind3 = 0x180;

LevelSwitch* levelSwitch() {
  for (LevelSwitch* s : levelSwitches())
    if (s->cellX == B9_SWITCH_X && s->cellY == B9_SWITCH_Y) return s;
  return nullptr;
}
}  // namespace

Taran* b9Taran() {
  FreeObject* o = gB9TaranId != 0 ? findFreeObject(gB9TaranId) : nullptr;
  return o && o->deleteCountdown <= 0 ? static_cast<Taran*>(o) : nullptr;
}

void setupB9() {
  std::snprintf(gHeadsMask, sizeof gHeadsMask, "%s", "++++++--");
  std::snprintf(gLegsMask, sizeof gLegsMask, "%s", "++-+----");
  const int funds[4] = {5000, 2800, 3000, 3000};
  for (int p = 0; p < 4; ++p)
    if (Player* player = playerAt(p)) player->funds = funds[p];
  Taran* taran = createTaran(1, 10);
  gB9TaranId = taran ? taran->id : 0;
  if (taran) taran->SetSpeed(0.005f);
  for (const auto& c : {std::pair{30, 12}, {24, 11}})
    if (isCellInMap(c.first, c.second)) {
      uint32_t& flags = Battlefield[0][c.second][c.first].flags;
      flags = (flags & ~CELL_BOOSTER) | kBoosterKind3;
    }
  addLevelSwitch(std::make_unique<LevelSwitch>(B9_SWITCH_X, B9_SWITCH_Y, 0));
}

void triggerB9(int x, int y, int release) {
  if (x != B9_SWITCH_X || y != B9_SWITCH_Y) return;
  if (Taran* t = b9Taran()) {
    t->Reverse();
    levelTrace("b9: frame %u switch %s: ram on segment %d at %.3f now runs %s\n", gLogicFrame,
               release ? "released" : "pressed", t->segment, static_cast<double>(t->t),
               t->direction > 0.0f ? "forward" : "backward");
  }
  if (LevelSwitch* s = levelSwitch()) {
    s->phase = release ? 0 : GLOW_FULL;
    s->PlaySwitchSound(release ? 0 : 1);
  }
}

void thinkB9(int player) {
  if (player >= 2) return;
  int live = 0;
  for (Robot* r = gRobots; r; r = r->next)
    if (r->owner == player && !r->to_be_removed) ++live;
  if (getQueueLength(player) + live < 12 && !gProductionRequest.pending[player]) {
    static const int kLegs[4] = {0, 1, 3, 4};
    const int head = LogicRand() % 3;
    const int legs = kLegs[LogicRand() % 4];
    const int booster = LogicRand() % 4;
    requestRobot(player, head, legs, booster);
  }
  int posted[9] = {}, waiting = 0;
  for (Robot* r = gRobots; r; r = r->next) {
    if (r->owner != player || !r->ai_data) continue;
    const int phase = r->ai_data->phase;
    if (phase >= 100 && phase < 190 && phase % 10 <= 9) ++posted[(phase - 100) / 10];
    if (phase == 1001) ++waiting;
  }
  for (Robot* r = gRobots; r; r = r->next) {
    if (r->owner != player || r->to_be_removed || !r->ai_data) continue;
    const int phase = r->ai_data->phase;
    if (phase == -1) {
      // The assembly first; a free post, when there is one, overrides it.
      aiSetPhase(r, 1000);
      int post = 0;
      while (post < 9 && posted[post] > 0) ++post;
      if (post < 9) {
        ++posted[post];
        aiSetPhase(r, 100 + 10 * post);
      }
    } else if (phase >= 100 && phase < 190 && phase % 10 == 0) {
      const int* c = kPosts[(phase - 100) / 10];
      if (walkStep(r, c[0], c[1], c[0], c[1])) aiSetPhase(r, phase + 1);
    } else if (phase >= 100 && phase < 190 && phase % 10 == 1) {
      aiDefend(r);
      aiSetPhase(r, phase + 1);
    } else if (phase == 1000) {
      if (walkStep(r, 14, 19, 19, 20)) aiSetPhase(r, 1001);
    } else if (phase == 1001) {
      if (waiting > 2) aiSetPhase(r, 1002);
    } else if (phase == 1002) {
      shellBaseStep(r, true);
    }
  }
}
