// Text variables: statistics, records, prices and settings as the talk texts and the report show them.
#include "frontend/text_variables.h"
#include "battlefield/level_data.h"
#include "core/lang.h"
#include "core/log.h"
#include "core/sound/sound_internal.h"
#include "core/startup.h"
#include "engine3d/texture_slots.h"
#include "frontend/talk_choices.h"
#include "frontend/talk_window.h"
#include "frontend/menu.h"
#include "ui/camera_control.h"
#include "ui/gameplay.h"

#include <cmath>
#include <cstdio>
#include <cstring>

// Stays null until the end of a level installs it; levelFigure then reads every statistic as 0
// from its zero-filled figures.
void (*gLevelTextFigures)(LevelTextFigures* out) = nullptr;

// formatMoney groups the digits into a 32-byte buffer, and the dollar sign is added in front;
// snprintf truncates to size.
void formatMoneyValue(char* out, size_t size, long long value) {
  char digits[32];
  formatMoney(digits, sizeof digits, value);
  std::snprintf(out, size, "$%s", digits);
}

namespace {
void printInt(char* out, size_t size, int value) { std::snprintf(out, size, "%d", value); }

// Negative counts clamp to zero; for example, 3725 seconds prints as 1:02:05, with the hours left
// unpadded.
void printTime(char* out, size_t size, int seconds) {
  if (seconds < 0) seconds = 0;
  std::snprintf(out, size, "%d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
}

// Clamps to 0..100 before printing with a leading tilde, so 150 prints ~100 and -5 prints ~0.
void printGauge(char* out, size_t size, long value) {
  if (value < 0) value = 0;
  if (value > 100) value = 100;
  std::snprintf(out, size, "~%ld", value);
}

void printText(char* out, size_t size, int number) { std::snprintf(out, size, "%s", languageText(number)); }

// n * 100 / total, 0 with nothing counted.
int percentOf(int n, int total) { return total > 0 ? static_cast<int>(static_cast<long long>(n) * 100 / total) : 0; }

// The statistics and records of the last won level. Before a side's first win there is no record to
// show (the table's entry before the side's first one belongs to nobody).
bool levelFigure(char* out, size_t size, const char* name) {
  // Only these three names are checked here; at level 0 they print undefined without asking the
  // hook.
  static const char* const kRecords[] = {"time_record", "energy_record", "efficiency_record"};
  for (const char* r : kRecords)
    if (!std::strcmp(name, r) && gdata.level == 0) {
      std::snprintf(out, size, "undefined");
      return true;
    }
  // Zero-filled so that a missing hook leaves every figure at 0.
  LevelTextFigures f{};
  if (gLevelTextFigures) gLevelTextFigures(&f);
  // Rebuilt from f on each call, so percentages and divisions reflect the latest figures; the
  // first entry whose name matches wins.
  const struct {
    const char* name;
    char form;  // d plain, t time, m money, l lives text, p percent
    int value;
  } kFigures[] = {
      {"playing_time", 't', f.playingTime},
      {"time_record", 't', f.timeRecord},
      {"time_bonus", 'm', f.timeBonus},
      {"rbe", 'l', f.mainBaseLives},
      {"energy_record", 'l', f.livesRecord},
      {"energy_bonus", 'm', f.livesBonus},
      {"robos_produced", 'd', f.robotsProduced},
      {"robos_destroyed", 'd', f.robotsLost},
      {"efficiency", 'p', f.efficiency},
      {"efficiency_record", 'p', f.efficiencyRecord},
      {"efficiency_bonus", 'm', f.efficiencyBonus},
      {"OWN_LEAST_RESISTANT", 'd', f.ownLeastResistant},
      {"ENEMY_LEAST_RESISTANT", 'd', f.enemyLeastResistant},
      {"OWN_MOST_RESISTANT", 'd', f.ownMostResistant / 60},
      {"ENEMY_MOST_RESISTANT", 'd', f.enemyMostResistant / 60},
      {"OWN_BEST_SHOOTER", 'd', f.ownBestShooter},
      {"ENEMY_BEST_SHOOTER", 'd', f.enemyBestShooter},
      {"OWN_SHOTS_TOTAL", 'd', f.ownShots},
      {"ENEMY_SHOTS_TOTAL", 'd', f.enemyShots},
      {"ENEMIES_KILLED", 'd', f.enemiesKilled},
      {"ENEMIES_KILLED_PERCENT", 'd', percentOf(f.enemiesKilled, f.enemyRobots)},
      {"OWN_KILLED", 'd', f.ownKilled},
      {"OWN_KILLED_PERCENT", 'd', percentOf(f.ownKilled, f.ownRobots)},
      {"PERCENTAGE", 'd', f.banditPercentage < 0 ? -f.banditPercentage : f.banditPercentage},
  };
  for (const auto& e : kFigures) {
    if (std::strcmp(name, e.name) != 0) continue;
    switch (e.form) {
      case 't': printTime(out, size, e.value); break;
      case 'm': formatMoneyValue(out, size, e.value); break;
      // The lives count selects a language text offset from 570, so a value of 3 prints text 573.
      case 'l': printText(out, size, 570 + e.value); break;
      // The doubled percent sign prints a literal one, so 85 becomes "85 %".
      case 'p': std::snprintf(out, size, "%d %%", e.value); break;
      default: printInt(out, size, e.value); break;
    }
    return true;
  }
  // False lets expandTextVariable go on to its other names.
  return false;
}
}  // namespace

// A zero size returns without writing, leaving out untouched. Otherwise the level figures are
// tried first, then prices, spinners, graphics settings and gauges, in that order.
void expandTextVariable(char* out, size_t size, const char* name) {
  if (!size) return;
  if (levelFigure(out, size, name)) return;
  if (!std::strcmp(name, "SPY_PRICE")) return formatMoneyValue(out, size, gSpyPrice);
  if (!std::strcmp(name, "PRICE")) return formatMoneyValue(out, size, gPurchase.price);
  if (!std::strcmp(name, "side_a_level")) {
    // The spinner value is followed by a fixed suffix: 1 for side a and 3 for side b. The value is
    // whatever gSpinnerA or gSpinnerB currently holds.
    std::snprintf(out, size, "*%d,1", gSpinnerA);
    return;
  }
  if (!std::strcmp(name, "side_b_level")) {
    std::snprintf(out, size, "*%d,3", gSpinnerB);
    return;
  }
  for (const char* n : {"shadows", "mipmaps", "filtering", "bump"})
    if (!std::strcmp(name, n)) return printText(out, size, 802);
  if (!std::strcmp(name, "scroll_speed")) return printGauge(out, size, scroll_speed);
  if (!std::strcmp(name, "zoom_speed")) return printGauge(out, size, zoom_speed);
  if (!std::strcmp(name, "rotate_speed")) return printGauge(out, size, rotate_speed);
  if (!std::strcmp(name, "sound_fx_volume")) return printGauge(out, size, gSoundFxVolume);
  if (!std::strcmp(name, "music_volume")) return printGauge(out, size, gMusicVolume);
  if (!std::strcmp(name, "sound_reverse")) return printText(out, size, reverse_stereo ? 531 : 530);
  // Without MMX the low-quality path is the only one, so there is no setting to show.
  if (!std::strcmp(name, "lowquality"))
    return printText(out, size, gMmxPresent ? 800 + (gLowQuality ? 1 : 0) : 802);
  // Maps gamma 0.5 to 0 and 2.5 to 100; for example, 1.0 gives (0.5 × 50) = 25. lrint rounds, and
  // printGauge clamps anything outside.
  if (!std::strcmp(name, "gamma"))
    return printGauge(out, size, std::lrint((static_cast<double>(gamma_correction) - 0.5) * 50.0));
  // Reached only when no name above matched.
  std::snprintf(out, size, "undefined");
}
