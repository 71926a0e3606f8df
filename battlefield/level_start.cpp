// The level start: single-player and network forms, the mode functions, the initial camera and the title.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "battlefield/level.h"
#include "battlefield/level_data.h"
#include "battlefield/level_io.h"
#include "battlefield/level_start_hooks.h"
#include "battlefield/main_bases.h"
#include "battlefield/obstacles.h"
#include "battlefield/weather.h"
#include "ui/camera_control.h"
#include "ui/door.h"
#include "ui/gameplay.h"
#include "battlefield/grid.h"
#include "core/lang.h"
#include "core/log.h"
#include "core/modes.h"
#include "ui/view.h"
#include "logic/logic.h"
#include "logic/logic_loop.h"
#include "logic/transport.h"
#include "logic/world_hooks.h"
#include "robots/player.h"
#include "robots/robot.h"
#include "core/sound/sound.h"
#include "logic/logic_rand.h"
#include "logic/world_hooks.h"
#include "net/lobby_game.h"
#include "net/lockstep.h"
#include "platform/input.h"
#include "platform/platform.h"

// The camera settings of the interface, kept with the display settings (ui/display_settings.cpp).
extern int32_t camera_view_angle;
extern float camera_z;
// The two views of the opening camera flight: above the local base, then above the map centre.
ViewParams gInitialCameraViews[2] = {};
void (*gStartGameSteps)(StartGameStage) = nullptr;

bool startLevel() {
  std::string path;
  if (gCreditsRunning) {
    path = "maps\\credits\\credits";
  } else if (gNetworkGame) {
    if (!mpLevelPath(gMpLevelName, &path)) return false;
  } else if (!campaignLevelPath(gdata.side, gdata.level, &path)) {
    return false;
  }
  char buffer[260];
  std::snprintf(buffer, sizeof(buffer), "%s", path.c_str());
  // The level load upper-cases the path in place; the steps after it take it so.
  loadLevel(buffer);
  loadLevelData(buffer);
  // Every robot of the game before is gone (StartGame aborted it): no cell may still name one, or the
  // placement would refuse the level's own robots there.
  std::memset(RobotMap, 0, sizeof(RobotMap));
  loadRobotPlacement(buffer);
  markObstacles();
  clearLevelAdjustable(&enable_rain);
  clearLevelAdjustable(&enable_snow);
  if (!gNetworkGame) {
    callLevelSetup();
  } else {
    // Every network game's log starts on a fresh connection, at the first line written after its level loaded.
    netLogClose();
    // The lobby decides every player's money and side, whatever the level's files and robots brought.
    for (int i = 0; i < PLAYER_COUNT; ++i) {
      if (!gPlayers[i]) continue;
      gPlayers[i]->funds = gMpFunds;
      gPlayers[i]->side = sessionPlayerSide(i);
    }
    // The peers' tables and counters come with networking; the bases of absent players go now.
    removeAbsentBases(gMpPlayerCount);
    // The statistics screen at the end shows this level's figures only: the robots the level placed
    // itself are none of the players' doing.
    resetRobotStatistics();
    // The game's clock starts with its counters, before the booster spots are read.
    gLevelStartTick = platTicks();
    applyMpUnits(gMpUnits);
  }
  loadBoosterSpots(buffer);
  for (MainBaseHitState& h : gMainBaseHits) h = MainBaseHitState{};
  // A quit question the last game left on the screen is not this level's: its first key would answer it.
  // Nor is a key-help panel left open: the level would start behind it and the pause stipple.
  gQuitQuestion = 0;
  gKeyHelpVisible = 0;
  return true;
}

int StartGame() {
  abortGame();
  debugLog("%s = %d\n", "gdata.side", gdata.side);
  debugLog("%s = %d\n", "gdata.level", gdata.level);
  createLocalTransport();
  InitPlayers();
  for (bool& noticed : gOutNoticed) noticed = false;
  if (!startLevel()) return 0;
  debugLog("InitLogicLoop\n");
  InitLogicLoop();
  debugLog("InitGameCamera\n");
  InitGameCamera();
  if (gStartGameSteps) gStartGameSteps(StartGameStage::BeforeLevelData);
  debugLog("updateLevelData\n");
  updateLevelData();
  debugLog("ready\n");
  gLogicRunning = true;
  if (gStartGameSteps) gStartGameSteps(StartGameStage::Running);
  InitGameCamera();
  if (gStartGameSteps) gStartGameSteps(StartGameStage::CameraPlaced);
  return 1;
}

int32_t gLevelStartedDirectly = 0;

int RunLoadLevel() {
  const int started = StartGame();
  // The menu closed the door on the way here; the level opens it.
  openDoor();
  if (started) {
    gLevelStartedDirectly = 1;
    // A campaign level is loaded behind the briefing room, which the campaign runs between its levels:
    // the talkers brief the player and the briefing's "play_level" starts the level. The briefing opens
    // as before a level, not as the menu of a game in progress.
    gInGame = 0;
    return GUI_MODE_BRIEFING;
  }
  // Index 16 is the end of the campaign (the outro has run): the campaign starts again from its first
  // level. Any other refusal keeps the player's place in the campaign.
  if (gdata.level == 16) gdata.level = 0;
  gInGame = 0;
  return GUI_MODE_MENU;
}

int RunReloadLevel() {
  const int started = StartGame();
  openDoor();
  if (!started) return GUI_MODE_MENU;
  return gdata.level == 15 ? GUI_MODE_BRIEFING : GUI_MODE_GAMEPLAY;
}


namespace {
// A lobby game this machine cannot start: back to the menu, which shows the reason (the first one given
// counts), and the log says so.
int refuseLobbyGame(const char* reason) {
  debugLog("The network game did not start\n");
  if (reason) refuseNetworkStart(reason);
  return GUI_MODE_MENU;
}
}  // namespace

int StartNetworkGame() {
  // A level that the lists do not hold is refused before anything of the running game is touched.
  takeOverLobbySettings();
  std::string path;
  if (!mpLevelPath(gMpLevelName, &path)) return refuseLobbyGame("The map of this game is not on this machine.");
  abortGame();
  gLogicRandState = 0;
  int32_t ourPlayer = -1, playerCount = 0;
  if (!startLobbyNetworkSession(&ourPlayer, &playerCount)) {
    // The session gave its reason.
    endNetworkSession();
    gNetworkGame = 0;
    return refuseLobbyGame(nullptr);
  }
  gNetworkGame = 1;
  gMpPlayerCount = playerCount;
  InitNetworkPlayers(ourPlayer);
  for (bool& noticed : gOutNoticed) noticed = false;
  if (!startLevel()) {
    // The handshake may have marked the logic running meanwhile; ended with the session, it marks nothing
    // more.
    endNetworkSession();
    gNetworkGame = 0;
    gLogicRunning = false;
    return refuseLobbyGame("The map of this game cannot be loaded.");
  }
  createNetLogic();
  InitLogicLoop();
  InitGameCamera();
  updateLevelData();
  gLogicRunning = true;
  if (!startFrameThread()) {
    // No turn would ever come: back to the menu, as when the level cannot start.
    endNetworkSession();
    gNetworkGame = 0;
    gLogicRunning = false;
    return refuseLobbyGame("The game's network thread cannot start.");
  }
  const MainBase& own = gMainBases[(ourPlayer >= 0 && ourPlayer < MAIN_BASE_COUNT) ? ourPlayer : 0];
  view.rotation = 0;
  view.x = own.position[0];
  view.y = own.position[1];
  view.z = -1000.0f;
  view.word = mainBaseViewWord(own);
  openDoor();
  setMusicMode(MUSIC_GAME, 0);
  return GUI_MODE_GAMEPLAY;
}

void InitGameCamera() {
  const int p = (human_player_nr >= 0 && human_player_nr < MAIN_BASE_COUNT) ? human_player_nr : 0;
  const MainBase& b = gMainBases[p];
  ViewParams first{};
  first.rotation = 0;
  first.tilt = static_cast<int8_t>(camera_view_angle);
  first.x = b.position[0];
  first.y = b.position[1];
  first.z = -1750.0f;
  first.word = mainBaseViewWord(b);
  ViewParams second{};
  second.rotation = 128;
  second.tilt = -45;
  second.x = static_cast<float>((map_size_x / 2) * 200);
  second.y = static_cast<float>((map_size_y / 2) * 200);
  second.z = camera_z * 1.5f;
  gInitialCameraViews[0] = first;
  gInitialCameraViews[1] = second;
  // The level opens with a flight from above the own base out over the map's centre. The view itself
  // keeps what it held until the flight's first step.
  gCameraFlight.progress = 0.0f;
  gCameraFlight.start = first;
  gCameraFlight.target = second;
  gCameraFlight.active = 1;
  setMousePosition(320, 240);
  platSetCursor(320, 240);
}

std::string levelTitleText(int index) {
  const char* format = nullptr;
  int shown = index;
  if (index == 15) format = languageText(508);
  else if (index == 16) format = languageText(509);
  else if (index == -3) {
    format = languageText(991);
    shown = 0;
  } else if (index < 0) return std::string();
  else format = languageText(505);
  char text[256];
  // The text may hold one %d for the level number; anything else in it is printed as it stands.
  const char* pct = format;
  int conversions = 0;
  bool safe = true;
  while ((pct = std::strchr(pct, '%')) != nullptr) {
    if (pct[1] == '%') { pct += 2; continue; }
    if (pct[1] == 'd' && conversions == 0) { ++conversions; pct += 2; continue; }
    safe = false;
    break;
  }
  if (safe)
    std::snprintf(text, sizeof(text), format, shown + 1);
  else
    std::snprintf(text, sizeof(text), "%s", format);
  return text;
}

void showLevelTitle(int index) {
  const std::string text = levelTitleText(index);
  showLevelTitleOnDoor(text.empty() ? nullptr : text.c_str());
}
