// Booster pick-ups on the map: the level's table, taking a pick-up, and its return after the booster
// setting's time.
#include "logic/booster.h"

#include "battlefield/grid.h"
#include "battlefield/level_data.h"
#include "core/adjust.h"
#include "core/game_console.h"
#include "core/lang.h"
#include "core/log.h"
#include "core/sound/sound.h"
#include "core/sound/sound_internal.h"
#include "core/startup.h"
#include "logic/world_hooks.h"
#include "robots/player.h"
#include "robots/robot.h"

// The level's pick-ups in the order they were added; only the first gBoosterPickupCount entries
// are live.
BoosterPickup gBoosterPickups[BOOSTER_TABLE_SIZE];
int32_t gBoosterPickupCount = 0;
int32_t indestructible_time = 0;

namespace {
IntAdjustable adj_indestructible_time("indestructible_time", &indestructible_time);

// Setting 2 brings a pick-up back after 900 frames, and setting 3 on the next tick (a timer of 1).
// Any other setting gives -1, which tickBoosterPickups skips, so the pick-up stays gone.
int respawnTimeOfSetting() {
  switch (gMpBoosters) {
    case 2: return BOOSTER_RESPAWN_FRAMES;
    case 3: return 1;
    default: return -1;
  }
}

void announce(const Robot* robot, int text, int sample) {
  // Only the human player's robot gets the console text, but the sample plays at every robot's
  // position.
  if (robot->owner == human_player_nr) gameConsolePrint(languageText(text));
  playSampleAt(sample, 0, robot->pos, 0, sound_attenuation, sound_start_volume, sound_stop_volume, 0.0f);
}
}  // namespace

int boosterKindAt(int x, int y) {
  if (!isCellInMap(x, y)) return BOOSTER_NONE;
  // Reads only layer 0 of the battlefield; the masked bits are shifted down by 7 to give the kind.
  return static_cast<int>((Battlefield[0][y][x].flags & CELL_BOOSTER) >> 7);
}

void setBoosterKindAt(int x, int y, int kind) {
  if (!isCellInMap(x, y)) return;
  uint32_t& flags = Battlefield[0][y][x].flags;
  // Shifting and masking keep an oversized kind inside the booster bits, so the other cell flags
  // are never touched.
  flags = (flags & ~CELL_BOOSTER) | ((static_cast<uint32_t>(kind) << 7) & CELL_BOOSTER);
}

void addBoosterPickup(int x, int y, char code) {
  // With boosters off (setting 0), a pick-up is neither recorded nor marked on its cell.
  if (gMpBoosters == 0) return;
  if (!isCellInMap(x, y)) {
    debugLog("Booster pick-up at (%d, %d) outside the map skipped\n", x, y);
    return;
  }
  // The table holds one level's worth; further pick-ups are left off the map rather than written past it.
  if (gBoosterPickupCount >= BOOSTER_TABLE_SIZE) {
    debugLog("Booster pick-up at (%d, %d) skipped: the table holds %d\n", x, y, BOOSTER_TABLE_SIZE);
    return;
  }
  // The code is kept so that tickBoosterPickups can write the same kind back when the pick-up
  // returns.
  gBoosterPickups[gBoosterPickupCount++] = BoosterPickup{x, y, static_cast<uint8_t>(code), 0};
  setBoosterKindAt(x, y, boosterKindOfCode(code));
}

// Only the count is reset; the cells' booster bits stay as they are.
void clearBoosterPickups() { gBoosterPickupCount = 0; }

namespace {
void takePickup(int x, int y) {
  const int timer = respawnTimeOfSetting();
  // Every entry on the cell gets the timer, including duplicates added at the same place.
  for (int i = 0; i < gBoosterPickupCount; ++i)
    if (gBoosterPickups[i].x == x && gBoosterPickups[i].y == y) gBoosterPickups[i].respawnTimer = timer;
  setBoosterKindAt(x, y, BOOSTER_NONE);
}
}  // namespace

bool grantSpeedBoost(Robot* robot) {
  if (robot->speed_boosted) return false;
  robot->speed_boosted = 1;
  return true;
}

bool grantShield(Robot* robot) {
  if (robot->shield != 0) return false;
  robot->shield = indestructible_time;
  return true;
}

bool grantWeaponBoost(Robot* robot) {
  if (robot->boostered) return false;
  robot->boostered = 1;
  return true;
}

void pickUpBooster(Robot* robot, int x, int y) {
  if (!robot || robot->deleted)
    quitOnError("Robot assertion failed (%s: %d) %s = %p %s->deleted = %d\n", "booster", __LINE__, "robot",
                static_cast<void*>(robot), "robot", robot ? robot->deleted : 0);
  // The flag is held for the whole of the pick-up's handling and cleared again on the way out.
  gGameConsoleQuiet = 1;
  switch (boosterKindAt(x, y)) {
    case BOOSTER_SPEED:
      if (grantSpeedBoost(robot)) {
        takePickup(x, y);
        announce(robot, 10, 48);
      }
      break;
    case BOOSTER_SHIELD:
      if (robot->shield == 0) {
        takePickup(x, y);
        grantShield(robot);
        announce(robot, 12, 47);
      }
      break;
    case BOOSTER_WEAPON:
      if (grantWeaponBoost(robot)) {
        takePickup(x, y);
        announce(robot, 11, 49);
      }
      break;
    // A trap is never taken, so its cell keeps the mark and catches each robot that picks it up.
    case BOOSTER_TRAP:
      robot->caught = 1;
      if (robot->owner == human_player_nr) gameConsolePrint(languageText(13));
      break;
    default:
      break;
  }
  gGameConsoleQuiet = 0;
}

void tickBoosterPickups() {
  for (int i = 0; i < gBoosterPickupCount; ++i) {
    BoosterPickup& p = gBoosterPickups[i];
    // Timers of 0 (lying) and -1 (gone) are skipped. A timer of 900 counts down once per tick, and
    // the cell is marked again on the tick it reaches 0.
    if (p.respawnTimer <= 0) continue;
    if (--p.respawnTimer == 0) setBoosterKindAt(p.x, p.y, boosterKindOfCode(static_cast<char>(p.code)));
  }
}
