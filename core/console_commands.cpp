// The console's command table and the commands that need nothing beyond the core. Rows are walked in
// order: the first match runs, and completion offers the names in this order. Rows owned by other
// subsystems get their handlers through registerConsoleCommand; a row nobody registered says so.
#include "core/adjust.h"
#include "core/console.h"
#include "core/ini.h"
#include "core/log.h"
#include "core/startup.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {
// list, help, hilve, '?': every name, or those that hold the pattern.
void cmdList(const char* pattern) {
  // An empty pattern lists every adjustable and every command; any other pattern keeps only the
  // names that contain it as a substring.
  bool all = !*pattern;
  int n = 0;
  if (all) consolePrintf("List of adjustables\n");
  else consolePrintf("List of adjustables mathing pattern '%s'\n", pattern);
  // One counter numbers both lists, so the command numbers carry on from the adjustables: with 10
  // matching adjustables and 8 matching commands the last line is "18." and the hint below is
  // printed.
  for (Adjustable* a = gAdjustables; a; a = a->next)
    if (all || std::strstr(a->name, pattern)) consolePrintf("    %d. %s\n", ++n, a->name);
  if (all) consolePrintf("List of commands\n");
  else consolePrintf("List of commands mathing pattern '%s'\n", pattern);
  for (int i = 0; i < gConsoleCommandCount; ++i)
    if (all || std::strstr(gConsoleCommands[i].name, pattern)) consolePrintf("    %d. %s\n", ++n, gConsoleCommands[i].name);
  // The hint depends on the combined count: 16 or more names of both kinds together.
  if (n >= 16) consolePrintf("You can narrow down your query by typing: list (substring of command)\n");
}

// A requested quit, not a failure: the fatal exit with its text, ending with code 0.
void cmdQuit(const char*) { quitOnRequest("Quit on debugger request\n"); }

void cmdDebugDump(const char*) {
  // A network thread's print may scroll the log meanwhile.
  {
    // The lock covers only the copy into the debug log, so the confirmation below is printed after
    // it has been released.
    auto lock = lockConsole();
    for (int i = 0; i <= gConsoleLine && i < CONSOLE_LOG_LINES; ++i)
      if (gConsoleLog[i][0]) debugLog("%s\n", gConsoleLog[i]);
  }
  consolePrintf("Debugger log dumped\n");
}

// Works like list's filter: an empty pattern shows every adjustable. The format adds no line end,
// so each line ends as PrintValue wrote it into the 256-byte buffer.
void cmdShowValues(const char* pattern) {
  char value[256];
  for (Adjustable* a = gAdjustables; a; a = a->next) {
    if (*pattern && !std::strstr(a->name, pattern)) continue;
    a->PrintValue(value, sizeof value);
    consolePrintf("    %s", value);
  }
}

void cmdDummy(const char*) { consolePrintf("The robots are fine. It is the humans we are worried about.\n"); }

// Prints help text only and changes nothing.
void cmdRobot(const char*) {
  consolePrintf("Robot specific functions:\n");
  consolePrintf("    reloadTime time\n");
  consolePrintf("    boosteredReloadTime time\n");
  consolePrintf("    shootRange range\n");
}

// Rows given this handler are accepted and do nothing, unlike rows that still have a null handler.
void cmdNothing(const char*) {}

void cmdSetIni(const char* argument) {
  char f[3][CONSOLE_FIELD_SIZE];
  // Only the first three fields are taken, so the value cannot hold a comma. For "video,gamma,1,5"
  // the fields are "video", "gamma" and "1", and ",5" is dropped.
  if (splitConsoleArgument(argument, f, 3) < 3) {
    consolePrintf("Usage: setINI section,key,value\n");
    return;
  }
  if (!WriteIniString("tessel.ini", f[0], f[1], f[2])) consolePrintf("Cannot write tessel.ini\n");
}

void cmdGetIni(const char* argument) {
  char f[2][CONSOLE_FIELD_SIZE];
  if (splitConsoleArgument(argument, f, 2) < 2) {
    consolePrintf("Usage: getINI section,key\n");
    return;
  }
  // IniFile's constructor ends the program when tessel.ini cannot be opened, so getINI needs the
  // file to exist.
  IniFile ini("tessel.ini");
  ini.SelectSection(f[0]);
  char value[256];
  // A key missing from the section prints as "(unspecified)", and so does a section that does not
  // exist.
  ini.GetString(f[1], value, sizeof value, "(unspecified)");
  consolePrintf("%s=%s\n", f[1], value);
}

void cmdSetProductionTime(const char* argument) {
  int n = 0;
  // n stays 0 when the argument is not a number, so the message then reports 0.
  parseConsoleInt(argument, &n);
  consolePrintf("production time set to %d\n", n);
}
}  // namespace

// Fills up to maxFields fields and returns how many were filled. Empty argument text gives 0.
int splitConsoleArgument(const char* argument, char (*fields)[CONSOLE_FIELD_SIZE], int maxFields) {
  if (!argument || !*argument) return 0;
  int count = 0;
  const char* p = argument;
  while (count < maxFields) {
    while (*p == ',') ++p;
    if (!*p) break;
    const size_t len = std::strcspn(p, ",");
    // A field too long for its slot makes the whole call return 0 rather than a partial count, so
    // callers print their usage line.
    if (len >= static_cast<size_t>(CONSOLE_FIELD_SIZE)) return 0;
    std::memcpy(fields[count], p, len);
    fields[count][len] = 0;
    ++count;
    p += len;
  }
  return count;
}

bool parseConsoleInt(const char* text, int* value) {
  if (!text) return false;
  char* end = nullptr;
  errno = 0;
  // Digits may be followed by other text: "12abc" gives 12. When nothing is parsed or the value is
  // out of range, *value is left untouched.
  long v = std::strtol(text, &end, 10);
  // The int32 bounds matter where long is wider than int.
  if (end == text || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return false;
  *value = static_cast<int>(v);
  return true;
}

// All names in row order; boostWeapon stands twice and the second row is never reached.
ConsoleCommand gConsoleCommands[CONSOLE_COMMAND_COUNT] = {
    {"list", 1, cmdList, 0},
    {"help", 1, cmdList, 0},
    {"hilve", 1, cmdList, 0},
    {"'?'", 1, cmdList, 0},
    {"pause", 1, nullptr, 0},
    {"quit", 1, cmdQuit, CONSOLE_LOCAL_ONLY},
    {"exit", 1, cmdQuit, CONSOLE_LOCAL_ONLY},
    {"ddump", 1, cmdDebugDump, 0},
    {"saveCamera", 1, nullptr, 0},
    {"showVals", 1, cmdShowValues, 0},
    {"doEarthquake", 1, nullptr, 0},
    {"selectAll", 1, nullptr, 0},
    {"selectNone", 1, nullptr, 0},
    {"showStatistics", 1, nullptr, 0},
    {"showHeads", 1, nullptr, 0},
    {"setShootingRange", 1, nullptr, 0},
    {"setReloadTime", 1, nullptr, 0},
    {"setINI", 1, cmdSetIni, 0},
    {"getINI", 1, cmdGetIni, 0},
    {"setSideA", 1, nullptr, 0},
    {"setSideB", 1, nullptr, 0},
    {"player", 1, nullptr, 0},
    {"boostSpeed", 1, nullptr, 0},
    {"boostDefense", 1, nullptr, 0},
    {"boostWeapon", 1, nullptr, 0},
    {"setShopLooping", 1, nullptr, 0},
    {"setGammaCorrection", 1, nullptr, 0},
    {"testWeapons", 1, nullptr, 0},
    {"restartGame", 1, nullptr, 0},
    {"shoot", 1, nullptr, 0},
    {"calcSight", 1, nullptr, 0},
    {"rlog", 1, nullptr, 0},
    {"walkDump", 1, nullptr, 0},
    {"reload_map_texture", 1, nullptr, 0},
    {"open_door", 1, nullptr, 0},
    {"close_door", 1, nullptr, 0},
    {"doremote", 1, nullptr, 0},
    {"setProductionTime", 1, cmdSetProductionTime, 0},
    {"setRange", 1, nullptr, 0},
    {"damageBase", 1, nullptr, 0},
    {"dumpMouse", 1, nullptr, 0},
    {"recordCamera", 1, nullptr, 0},
    {"saveCameraSequence", 1, nullptr, 0},
    {"loadCameraSequence", 1, nullptr, 0},
    {"clearCameraSequence", 1, nullptr, 0},
    {"showDialog", 1, nullptr, 0},
    {"showFrames", 1, nullptr, 0},
    {"dumpHGT", 1, nullptr, 0},
    {"enable_all_parts", 1, nullptr, 0},
    {"dgd", 1, nullptr, 0},
    {"sd", 1, nullptr, 0},
    {"doDamage", 1, nullptr, 0},
    {"dummy", 1, cmdDummy, 0},
    {"boostWeapon", 1, nullptr, 0},
    {"setFOV", 1, nullptr, 0},
    {"setAlpha1", 1, nullptr, 0},
    {"setLightSource", 1, nullptr, 0},
    {"robot", 1, cmdRobot, 0},
    {"recalcShadow", 1, nullptr, 0},
    {"setDisplaySize", 1, nullptr, 0},
    {"perspectiveCorrection", 1, cmdNothing, 0},
    {"recalcSpot", 1, nullptr, 0},
    {"fogScale", 1, cmdNothing, 0},
    {"fogColor", 1, cmdNothing, 0},
    {"changeMapSize", 1, nullptr, 0},
    {"moveMap", 1, nullptr, 0},
    {"memTest", 1, nullptr, CONSOLE_LOCAL_ONLY},
    {"makeAlien", 1, nullptr, 0},
};
const int gConsoleCommandCount = CONSOLE_COMMAND_COUNT;

// Every row with the name gets the handler, so a name listed twice gets it in both rows. Flags are
// ORed in and never cleared. An unknown name is logged and gives false.
bool registerConsoleCommand(const char* name, ConsoleHandler handler, uint32_t flags) {
  bool found = false;
  for (ConsoleCommand& c : gConsoleCommands) {
    if (std::strcmp(c.name, name) != 0) continue;
    c.handler = handler;
    c.flags |= flags;
    found = true;
  }
  if (!found) debugLog("Console command '%s' is not in the table\n", name);
  return found;
}
