// The production queues: ring buffers of 256 entries per player, at most 255 robots each.
#include "robots/production.h"
#include "robots/base_services.h"
#include "robots/parts.h"
#include "robots/player.h"
#include "robots/robot.h"
#include "battlefield/level_data.h"
#include "core/adjust.h"
#include "core/log.h"
#include "core/sound/sound.h"

// One queue per player slot. head is the entry being built, tail the next free entry, and length
// the number of entries between them; both indices wrap at QUEUE_RING.
ProductionQueue gProductionQueues[4] = {};
// prod_cost_1/prod_time_1 and prod_cost_2/prod_time_2 are two points of a price-to-time line that
// getProductionTime uses. All of these values are registered below as adjustables under their own
// names.
int32_t global_prod_time = 0, computer_prod_time = 0, prod_cost_1 = 0, prod_time_1 = 0, prod_cost_2 = 0,
        prod_time_2 = 0, immediate_production = 0;
static IntAdjustable adj_global_prod_time("global_prod_time", &global_prod_time);
static IntAdjustable adj_computer_prod_time("computer_prod_time", &computer_prod_time);
static IntAdjustable adj_prod_cost_1("prod_cost_1", &prod_cost_1);
static IntAdjustable adj_prod_time_1("prod_time_1", &prod_time_1);
static IntAdjustable adj_prod_cost_2("prod_cost_2", &prod_cost_2);
static IntAdjustable adj_prod_time_2("prod_time_2", &prod_time_2);
static IntAdjustable adj_immediate_production("immediate_production", &immediate_production);

namespace {
// Returns null for a slot outside 0..3, so every public function below answers false, 0 or null
// for such a slot.
ProductionQueue* queueOf(int player) { return player >= 0 && player < 4 ? &gProductionQueues[player] : nullptr; }
}  // namespace

int getBoosterCost(int booster) {
  if (booster == -1) return 0;
  if (booster == 6) return 300;
  if (booster == 7 || booster == 8) return 150;
  return 50;
}

// Metal costs of head and legs plus the booster. With the cost-reduction item outside network
// games, integer division cuts a tenth: 455 becomes 409.
int getRobotCost(int head, int legs, int booster) {
  int sum = getBoosterCost(booster) + gHeadDefs[head]->MetalCost + gLegsDefs[legs]->MetalCost;
  if (!gNetworkGame && campaignItemFlag(ITEM_COST_REDUCTION)) sum = sum * 9 / 10;
  return sum;
}

bool canAffordRobot(int player, int head, int legs, int booster) {
  const Player* p = playerAt(player);
  return p && p->funds >= getRobotCost(head, legs, booster);
}

// Linear through the two points, extrapolated beyond them. Example: (100, 50) and (300, 150) with
// price 200 gives 50 + 100*100/200 = 100 turns.
int getProductionTime(int player, int head, int legs, int booster) {
  if (immediate_production) return 1;
  if (gNetworkGame) return global_prod_time;
  const int price = getRobotCost(head, legs, booster);
  // Two equal prices give no line: every robot takes the first point's time.
  const int span = prod_cost_2 - prod_cost_1;
  int t = span == 0 ? prod_time_1 : prod_time_1 + (price - prod_cost_1) * (prod_time_2 - prod_time_1) / span;
  if (player == human_player_nr && campaignItemFlag(ITEM_PRODUCTION_SPEEDUP)) t = t * 9 / 10;
  // Only non-human players on side 0 in levels 9, 13 and 14 get shorter times; network games have
  // already returned above.
  if (player != human_player_nr && gdata.side == 0) {
    if (gdata.level == 9) t = t / 3;
    else if (gdata.level == 13 || gdata.level == 14) t = t * 6 / 10;
  }
  return t;
}

// Every check comes before the payment, so a refused order changes nothing.
bool enqueueRobot(int player, int head, int legs, int booster) {
  ProductionQueue* q = queueOf(player);
  if (!q || !isValidHeadIndex(head) || !isValidLegsIndex(legs) || booster < -1 || booster > 8) return false;
  if (!canAffordRobot(player, head, legs, booster)) return false;
  // A full ring would wrap round and look empty: refuse instead.
  if (q->length >= QUEUE_MAX) {
    debugLog("Player %d production queue full\n", player);
    return false;
  }
  const int price = getRobotCost(head, legs, booster);
  gPlayers[player]->funds -= price;
  debugLog("Player %d enqueued robot for %d\n", player, price);
  // The robot exists from the moment it is ordered, unlinked. Its stored price is what
  // cancelProduction refunds.
  Robot* r = CreateRobot(player, head, legs, booster);
  r->owner = player;
  r->price = price;
  const int t = getProductionTime(player, head, legs, booster);
  q->robot[q->tail] = r;
  q->remaining[q->tail] = t;
  // total keeps the starting time, so getQueueFront can report progress next to remaining.
  q->total[q->tail] = t;
  q->tail = (q->tail + 1) % QUEUE_RING;
  ++q->length;
  return true;
}

int getQueueLength(int player) {
  const ProductionQueue* q = queueOf(player);
  return q ? q->length : 0;
}

Robot* getQueueFront(int player, int* remaining, int* total) {
  const ProductionQueue* q = queueOf(player);
  if (!q || q->length == 0) return nullptr;
  if (remaining) *remaining = q->remaining[q->head];
  if (total) *total = q->total[q->head];
  return q->robot[q->head];
}

// Like dequeueRobot, this counts the front down while it is unfinished, so calling both in one
// turn spends two ticks.
Robot* peekFinishedRobot(int player) {
  ProductionQueue* q = queueOf(player);
  if (!q || q->length == 0) return nullptr;
  if (q->remaining[q->head] <= 0) return q->robot[q->head];
  --q->remaining[q->head];
  return nullptr;
}

// Each call on an unfinished front spends one tick and returns null. With t = 3 the robot comes
// out on the fourth call, or on the second when immediate_production gives t = 1.
Robot* dequeueRobot(int player) {
  ProductionQueue* q = queueOf(player);
  if (!q || q->length == 0) return nullptr;
  if (q->remaining[q->head] > 0) {
    --q->remaining[q->head];
    return nullptr;
  }
  Robot* r = q->robot[q->head];
  q->robot[q->head] = nullptr;
  q->head = (q->head + 1) % QUEUE_RING;
  --q->length;
  return r;
}

void forEachQueuedRobot(int player, void (*function)(Robot*, void*), void* context) {
  const ProductionQueue* q = queueOf(player);
  if (!q) return;
  for (int i = 0, at = q->head; i < q->length; ++i, at = (at + 1) % QUEUE_RING) function(q->robot[at], context);
}

namespace {
// Deletes every queued robot. With refund set, each robot's price goes back to its player first.
void emptyQueue(int player, bool refund) {
  ProductionQueue& q = gProductionQueues[player];
  for (int i = 0, at = q.head; i < q.length; ++i, at = (at + 1) % QUEUE_RING) {
    if (refund)
      if (Player* p = playerAt(player)) p->funds += q.robot[at]->price;
    delete q.robot[at];
    q.robot[at] = nullptr;
  }
  q.head = q.tail = q.length = 0;
}
}  // namespace

void cancelProduction(int player) {
  const ProductionQueue* q = queueOf(player);
  if (!q || q->length == 0) return;
  // The sample plays only for the human player's cancel, and only when there was something to
  // cancel.
  if (player == human_player_nr) playSample(113, 0, 0, 0);
  emptyQueue(player, true);
}

void clearProductionQueues() {
  // Clears the queues without refunds.
  for (int p = 0; p < 4; ++p) emptyQueue(p, false);
}
