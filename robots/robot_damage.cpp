// Damage, death and the per-side robot statistics.
#include <cmath>

#include "robots/robot.h"
#include "robots/player.h"
#include "battlefield/triggers.h"
#include "core/adjust.h"
#include "core/console.h"
#include "core/game_console.h"
#include "core/lang.h"
#include "core/log.h"
#include "core/sound/sound.h"
#include "logic/logic_loop.h"
#include "logic/net_log.h"
#include "logic/world_hooks.h"
#include "core/sound/sound_internal.h"
#include "platform/platform.h"

// Percent applied to every hit by scaledByBaseDamage, settable as the adjustable "base_damage"; at
// 0 every hit that is not removed outright or cancelled by a shield of 2 comes out as 1.
int32_t base_damage = 0;
static IntAdjustable adj_base_damage("base_damage", &base_damage);

// Indexed by StatisticsOwner(); an owner outside 0..3 is not counted.
int32_t gKillsByPlayer[4] = {}, gDeathsByPlayer[4] = {};
int32_t gHumanDeaths = 0, gOtherDeaths = 0;
// Lifetimes in whole seconds; a minimum of 0 means nothing has been recorded yet.
int32_t gHumanMinLifetime = 0, gHumanMaxLifetime = 0, gOtherMinLifetime = 0, gOtherMaxLifetime = 0;
int32_t gHumanMaxKills = 0, gOtherMaxKills = 0, gHumanShots = 0, gOtherShots = 0;
int32_t gDeathHintShown = 0;

// gDeathHintShown is not cleared here, so the death hint stays shown once.
void resetRobotStatistics() {
  for (int i = 0; i < 4; ++i) gKillsByPlayer[i] = gDeathsByPlayer[i] = gStatRobotsPlaced[i] = 0;
  gHumanDeaths = gOtherDeaths = 0;
  gHumanMinLifetime = gHumanMaxLifetime = gOtherMinLifetime = gOtherMaxLifetime = 0;
  gHumanMaxKills = gOtherMaxKills = gHumanShots = gOtherShots = 0;
}

namespace {
constexpr int LEGS_DESC_FRAGILE = 206;
constexpr int LEGS_DESC_IMMUNE = 216;
constexpr int HEAD_DESC_NUKE = 107;

// nearbyint uses the current rounding mode, by default to nearest with ties to even: 2.5 gives 2,
// 3.5 gives 4.
int roundToInt(double v) { return static_cast<int>(std::nearbyint(v)); }

// base_damage percent of the amount; a hit never rounds to nothing.
int scaledByBaseDamage(int amount) {
  // Example: amount 7 at base_damage 50 gives 3.5, which rounds to 4; amount 3 at base_damage 10
  // gives 0.3, rounds to 0 and is raised to 1.
  const int a = roundToInt(static_cast<double>(amount) * base_damage * 0.01);
  return a == 0 ? 1 : a;
}

// Shield 0 passes the amount, 2 removes it, any other value divides by 5 with a floor of 1: 23
// gives 4, 3 gives 1.
int afterShield(int amount, int shield) {
  if (shield == 0) return amount;
  if (shield == 2) return 0;
  const int a = amount / 5;
  return a < 1 ? 1 : a;
}

void creditKill(Robot* attacker) {
  if (!attacker) return;
  ++attacker->kills;
  const int p = attacker->StatisticsOwner();
  if (p >= 0 && p < 4) ++gKillsByPlayer[p];
}
}  // namespace

// last_hit_frame is stamped before the invulnerable, dying and removal checks, so those robots
// still record being hit.
void Robot::TakeDamage(Robot* attacker, int amount) {
  if (legs->definition->Desc == LEGS_DESC_IMMUNE) return;
  netLogPrintf("Robot %d/%d got damage %d from %d/%d\n", owner, number, amount, attacker ? attacker->owner : -1,
               attacker ? attacker->number : -1);
  last_hit_frame = static_cast<int32_t>(gLogicFrame);
  if (invulnerable_timer != 0 || dying || to_be_removed) return;
  // A cube with stop_counter at 30 ignores every amount except exactly 98765.
  if (legs->definition->Desc == LEGS_DESC_CUBE && stop_counter == 30 && amount != 98765) return;
  // Fragile legs that are following a route or walking a segment die on any hit that gets past the
  // shield.
  if (legs->definition->Desc == LEGS_DESC_FRAGILE && (legs->cur_route >= 0 || legs->segment_walking)) amount = 1000000;
  // A defending robot whose head can attack turns on its attacker and starts seeking it.
  if (attacker && head->CanAttackRobots() && behavior == BEH_DEFEND) {
    legs->rerouted = 0;
    target_id = attacker->id;
    behavior = BEH_DEFEND_SEEK;
    last_target_dist2 = 0;
    behavior_timer = 30;
  }
  if (amount == 12345678 && head->definition->Desc == HEAD_DESC_NUKE) {
    // The nuke goes off where the robot stands: the head's first shot arms it, the second sets it off.
    // One already counting down is only set off, never fired twice.
    if (nuke_countdown == -1) head->ShootAtPoint(pos);
    head->ShootAtPoint(pos);
    return;
  }
  // Example: 10 from a booster-2 attacker becomes 13, then 9 against a booster-5 target, before
  // base_damage and the shield.
  if (attacker && (attacker->booster == 2 || attacker->booster == 7)) amount = roundToInt(amount * 1.3);
  if (booster == 5 || booster == 8) amount = roundToInt(amount * 0.7);
  amount = scaledByBaseDamage(amount);
  const SoundHandle hit = playSampleAt(52, 0, pos, 0, sound_attenuation, sound_start_volume, sound_stop_volume, 0.0f);
  moveChannel(hit, pos);
  amount = afterShield(amount, shield);
  energy -= amount;
  // A frozen or mined robot dies from any hit that reaches here; energy left at exactly 0
  // survives.
  if (frozen_timer != 0 || mine_timer != 0 || energy < 0) {
    creditKill(attacker);
    energy = 0;
    dying = 1;
    Destroy();
  }
}

// Unlike TakeDamage: no boosters, sound, behaviour switch or mine check, and to_be_removed is set
// before Die, so no explosion or removal sound follows.
void Robot::ApplyDamage(Robot* attacker, int amount) {
  if (legs->definition->Desc == LEGS_DESC_IMMUNE) return;
  last_hit_frame = static_cast<int32_t>(gLogicFrame);
  if (dying || to_be_removed || invulnerable_timer != 0) return;
  amount = afterShield(scaledByBaseDamage(amount), shield);
  energy -= amount;
  if (frozen_timer != 0 || energy < 0) {
    creditKill(attacker);
    energy = 0;
    to_be_removed = 1;
    dying = 1;
    Die();
  }
}

// The to_be_removed guard keeps Die and the explosion from running twice for one robot.
void Robot::Destroy() {
  if (to_be_removed) return;
  Die();
  playSampleAt(50, 0, pos, 0, sound_attenuation, sound_start_volume, sound_stop_volume, 0.0f);
  spawnRobotExplosion(this);
  to_be_removed = 1;
}

namespace {
// Unsigned subtraction keeps the elapsed ticks right across a wrap of the tick counter.
uint32_t lifetimeSeconds(const Robot* r) { return (platTicks() - r->creation_tick) / 1000u; }
void foldLifetime(int32_t lifetime, int32_t* minimum, int32_t* maximum) {
  // The first recorded lifetime always replaces a minimum of 0.
  if (*minimum == 0 || lifetime < *minimum) *minimum = lifetime;
  if (lifetime > *maximum) *maximum = lifetime;
}
}  // namespace

void Robot::Die() {
  if (!gDeathHintShown) {
    gDeathHintShown = 1;
    showHint("Your robo died, but the money is back, so you can build another one.\n");
  }
  createSoul(this);
  const int32_t lifetime = static_cast<int32_t>(lifetimeSeconds(this));
  const int p = StatisticsOwner();
  if (p >= 0 && p < 4) ++gDeathsByPlayer[p];
  // Only deaths of the human player's robots print the console message.
  if (owner == human_player_nr) {
    ++gHumanDeaths;
    foldLifetime(lifetime, &gHumanMinLifetime, &gHumanMaxLifetime);
    gameConsolePrint(languageText(15));
  } else {
    ++gOtherDeaths;
    foldLifetime(lifetime, &gOtherMinLifetime, &gOtherMaxLifetime);
  }
  // The cell left is the one the stepping on and off was told of: where the position lies, not the legs' cell.
  fireTrigger(positionCell(pos[0]), positionCell(pos[1]), 1);
  if (owner >= 0)
    if (Player* pl = playerAt(owner)) ++pl->robotsLost;
  RecordLifetime();
  clearStrategy(this);
}

void Robot::RecordLifetime() {
  const int32_t lifetime = static_cast<int32_t>(lifetimeSeconds(this));
  if (owner == human_player_nr) foldLifetime(lifetime, &gHumanMinLifetime, &gHumanMaxLifetime);
  else foldLifetime(lifetime, &gOtherMinLifetime, &gOtherMaxLifetime);
  // The four values are printed in the order human minimum, human maximum, other maximum, other
  // minimum.
  consolePrintf("robo died, statistics updated with time %d.\nnew values = %d %d %d %d", lifetime, gHumanMinLifetime,
                gHumanMaxLifetime, gOtherMaxLifetime, gOtherMinLifetime);
  debugLog("robo died, statistics updated with time %d.\nnew values = %d %d %d %d", lifetime, gHumanMinLifetime,
           gHumanMaxLifetime, gOtherMaxLifetime, gOtherMinLifetime);
}
