// The console commands of the battlefield and the campaign record: base damage, the map size, the
// level's light, the part masks and the campaign record printout.
#include "battlefield/console_commands.h"
#include "battlefield/grid.h"
#include "battlefield/level_data.h"
#include "battlefield/level_io.h"
#include "battlefield/main_bases.h"
#include "battlefield/obstacle_hooks.h"
#include "core/console.h"
#include "core/ini.h"
#include "core/lang.h"
#include "core/log.h"
#include "engine3d/level_lights.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
void cmdDamageBase(const char* argument) {
  char f[2][CONSOLE_FIELD_SIZE] = {"0", "100"};
  char given[2][CONSOLE_FIELD_SIZE];
  int n = splitConsoleArgument(argument, given, 2);
  for (int i = 0; i < n; ++i) std::memcpy(f[i], given[i], sizeof f[i]);
  consolePrintf("argument = '%s'\n", argument);
  consolePrintf("nr = '%s' val = '%s'\n", f[0], f[1]);
  // A number that cannot be read is base 0, as any console number; a read one indexes the four main
  // bases, and one outside them (or past the long range) would read past the table.
  char* end = nullptr;
  errno = 0;
  const long nr = std::strtol(f[0], &end, 10);
  int percent = 0;
  if (end != f[0] && (errno == ERANGE || nr < 0 || nr >= MAIN_BASE_COUNT)) {
    consolePrintf("Bad parameters!\n");
    return;
  }
  parseConsoleInt(f[1], &percent);
  mainBaseDamage(gMainBases[nr].position, -1, percent);
}

void cmdChangeMapSize(const char* argument) {
  if (!gEditorActive) return;  // a level-editing aid only
  int n = 0;
  parseConsoleInt(argument, &n);
  // The map becomes n + 1 cells a side, and the grids hold MAX_MAP_SIDE: the ground passes run over the
  // vertex rows and columns up to the map size, the lighting one column further.
  if (n > MAX_MAP_SIDE - 1) n = MAX_MAP_SIDE - 1;
  if (n > map_size_x + 1) {
    setMapSize(n + 1, n + 1);  // always fits after the cap above
  } else {
    consolePrintf("New size must be greater than %d\n", map_size_x + 1);
  }
}

void cmdSetLightSource(const char* argument) {
  float x = 0, y = 0, z = 0;
  if (std::sscanf(argument, "%f,%f,%f", &x, &y, &z) != 3) {
    consolePrintf("Usage: setLightSource x,y,z\n");
    return;
  }
  gSunPosition[0] = x;
  gSunPosition[1] = y;
  gSunPosition[2] = z;
  char path[300];
  std::snprintf(path, sizeof path, "%s.ini", gLevelPath);
  bool written = WriteIniFloat(path, "shadow", "lightX", x) && WriteIniFloat(path, "shadow", "lightY", y) &&
                 WriteIniFloat(path, "shadow", "lightZ", z);
  if (!written) consolePrintf("Cannot write %.200s\n", path);
  consolePrintf("Computing shadows - please wait\n");
  computeLevelLighting();
  consolePrintf("Ready n' waiting\n");
}

void cmdEnableAllParts(const char*) {
  std::snprintf(gHeadsMask, sizeof gHeadsMask, "++++++++");
  std::snprintf(gLegsMask, sizeof gLegsMask, "++++++++");
}

const char* yesNo(uint8_t v, const char* yes, const char* no) { return v ? yes : no; }

void cmdDgd(const char*) {
  consolePrintf("Side: %c Level: %d Money: %d\n", gdata.side ? 'B' : 'A', gdata.level, gdata.money);
  // The nine inventions are the boosters 0 to 8, named by texts 732 to 740 as everywhere else in the game.
  for (int i = 0; i < 9; ++i)
    consolePrintf("%s %s %s\n", languageText(732 + i), yesNo(gdata.boosterAvailable[i], "available", "not available"),
                  yesNo(gdata.boosterOwned[i], "owned", "not owned"));
  for (int i = 0; i < 8; ++i)
    consolePrintf("upgrade %d: %s %s\n", i + 1, yesNo(gdata.upgradeAvailable[i], "available", "not available"),
                  yesNo(gdata.upgradeOwned[i], "owned", "not owned"));
  for (int i = 0; i < 3; ++i)
    consolePrintf("secret %d: %s %s\n", i + 1, yesNo(gdata.secretAvailable[i], "available", "not available"),
                  yesNo(gdata.secretOwned[i], "owned", "not owned"));
}
}  // namespace

void registerBattlefieldConsoleCommands() {
  registerConsoleCommand("damageBase", cmdDamageBase);
  registerConsoleCommand("changeMapSize", cmdChangeMapSize);
  registerConsoleCommand("setLightSource", cmdSetLightSource);
  registerConsoleCommand("enable_all_parts", cmdEnableAllParts);
  registerConsoleCommand("dgd", cmdDgd);
}

static ConsoleRegistration gBattlefieldCommands(registerBattlefieldConsoleCommands);
