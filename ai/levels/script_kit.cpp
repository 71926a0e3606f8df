// What the side A level scripts share: the small set-up writes and console notes.
#include "ai/levels/script_kit.h"

#include <cstdarg>
#include <cstdio>

#include "battlefield/level_data.h"
#include "battlefield/main_bases.h"
#include "ai/computer_player.h"
#include "core/console.h"
#include "robots/player.h"
#include "robots/production.h"

void setShopMasks(const char* heads, const char* legs) {
  std::snprintf(gHeadsMask, sizeof gHeadsMask, "%s", heads);
  std::snprintf(gLegsMask, sizeof gLegsMask, "%s", legs);
}

void setFunds(int player, int32_t funds) {
  if (Player* p = playerAt(player)) p->funds = funds;
}

bool humanBaseStands() {
  const int h = human_player_nr;
  return h >= 0 && h < MAIN_BASE_COUNT && gMainBases[h].state != 0;
}

void scriptNote(const char* format, ...) {
  char line[160];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  consolePrintf("%s", line);
  if (gAiTrace) {
    char traced[176];
    std::snprintf(traced, sizeof traced, "ai: note %s", line);
    gAiTrace(traced);
  }
}
