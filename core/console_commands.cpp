// The console's command table and the commands that need nothing beyond the core. Rows are walked in
// order: the first match runs, and completion offers the names in this order.
#include "core/adjust.h"
#include "core/console.h"
#include "core/log.h"
#include "core/startup.h"
#include "ui/door.h"

#include <cstring>

namespace {
// list, help, hilve, '?': every name, or those that hold the pattern.
void cmdList(const char* pattern) {
  bool all = !*pattern;
  int n = 0;
  if (all) consolePrintf("List of adjustables\n");
  else consolePrintf("List of adjustables mathing pattern '%.60s'\n", pattern);
  for (Adjustable* a = gAdjustables; a; a = a->next)
    if (all || std::strstr(a->name, pattern)) consolePrintf("    %d. %s\n", ++n, a->name);
  if (all) consolePrintf("List of commands\n");
  else consolePrintf("List of commands mathing pattern '%.60s'\n", pattern);
  for (int i = 0; i < gConsoleCommandCount; ++i)
    if (all || std::strstr(gConsoleCommands[i].name, pattern)) consolePrintf("    %d. %s\n", ++n, gConsoleCommands[i].name);
  if (n >= 16) consolePrintf("You can narrow down your query by typing: list (substring of command)\n");
}

void cmdQuit(const char*) { quitOnError("Quit on debugger request\n"); }

void cmdDebugDump(const char*) {
  for (int i = 0; i <= gConsoleLine && i < CONSOLE_LOG_LINES; ++i)
    if (gConsoleLog[i][0]) debugLog("%s\n", gConsoleLog[i]);
  consolePrintf("Debugger log dumped\n");
}

void cmdShowValues(const char* pattern) {
  char value[256];
  for (Adjustable* a = gAdjustables; a; a = a->next) {
    if (*pattern && !std::strstr(a->name, pattern)) continue;
    a->PrintValue(value, sizeof value);
    consolePrintf("    %s", value);
  }
}

void cmdDummy(const char*) { consolePrintf("The robots are fine. It is the humans we are worried about.\n"); }

void cmdRobot(const char*) {
  consolePrintf("Robot specific functions:\n");
  consolePrintf("    reloadTime time\n");
  consolePrintf("    boosteredReloadTime time\n");
  consolePrintf("    shootRange range\n");
}

void cmdNothing(const char*) {}
}  // namespace

const ConsoleCommand gConsoleCommands[] = {
    {"list", 1, cmdList},
    {"help", 1, cmdList},
    {"hilve", 1, cmdList},
    {"'?'", 1, cmdList},
    {"quit", 1, cmdQuit},
    {"exit", 1, cmdQuit},
    {"ddump", 1, cmdDebugDump},
    {"showVals", 1, cmdShowValues},
    {"dummy", 1, cmdDummy},
    {"robot", 1, cmdRobot},
    {"perspectiveCorrection", 1, cmdNothing},
    {"fogScale", 1, cmdNothing},
    {"fogColor", 1, cmdNothing},
    {"close_door", 1, [](const char*) { closeDoor(); }},
    {"open_door", 1, [](const char*) { openDoor(); }},
};
const int gConsoleCommandCount = static_cast<int>(sizeof gConsoleCommands / sizeof gConsoleCommands[0]);
