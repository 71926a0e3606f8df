// The console commands of the logic: pause, remote lines, the stress loop and the light spots.
#include "battlefield/grid.h"
#include "battlefield/level_data.h"
#include "core/console.h"
#include "core/log.h"
#include "logic/actions.h"
#include "logic/beam_graphics.h"
#include "logic/console_commands.h"
#include "logic/logic_loop.h"
#include "logic/transport.h"
#include "platform/input.h"
#include "render/device_hooks.h"
#include "robots/player.h"

#include <cstdint>


uint8_t gRestartGameRequest = 0;

namespace {
void cmdPause(const char*) { gPaused = !gPaused; }

void cmdDoRemote(const char* argument) {
  uint8_t message[ACTION_REMOTE_SIZE];
  int n = buildRemoteCommandAction(message, argument);
  if (!gTransport || !gTransport->Send(message, n)) {
    consolePrintf("remote command not sent\n");
    return;
  }
  consolePrintf("remote command sent\n");
}

// Loads and unloads the levels until Escape is held. Typed only: it never arrives from another player
// (the table marks it), since it would stop this machine's part of the game for everyone.
// The campaign record keeps the level of the last pass. The Glide-style build gives the board's screen
// up for the loop and takes it back after Escape; in the other builds the device hook does nothing.
void cmdMemTest(const char*) {
  suspendDevice(true);
  for (int pass = 0;; pass = (pass + 1) % 5) {
    if (platKeyDown(KEY_ESCAPE)) {
      debugLog("oops\n");
      suspendDevice(false);
      return;
    }
    debugLog("bb abort\n");
    abortGame();
    debugLog("bb init sp\n");
    createLocalTransport();
    debugLog("bb init players\n");
    InitPlayers();
    debugLog("bb load\n");
    gdata.level = pass;
    startLevel();
    debugLog("bb update level data\n");
    updateLevelData();
    debugLog("it's still alive...\n");
    platPumpEvents();
  }
}
}  // namespace

void registerLogicConsoleCommands() {
  registerConsoleCommand("pause", cmdPause);
  registerConsoleCommand("doremote", cmdDoRemote);
  registerConsoleCommand("memTest", cmdMemTest, CONSOLE_LOCAL_ONLY);
  registerConsoleCommand("recalcSpot", [](const char*) { recalcSpotGeometry(); });
  registerConsoleCommand("restartGame", [](const char*) { gRestartGameRequest = 1; });
}

static ConsoleRegistration gLogicCommands(registerLogicConsoleCommands);
