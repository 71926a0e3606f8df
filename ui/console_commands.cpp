// The console commands of the game display: the door, the earthquake, the mouse, the camera, the
// small map and the side the local player plays.
#include "core/console.h"
#include "core/log.h"
#include "platform/input.h"
#include "robots/player.h"
#include "ui/console_commands.h"
#include "ui/door.h"
#include "ui/gameplay.h"
#include "ui/grid_markers.h"
#include "ui/logicgfx.h"
#include "ui/main_window.h"
#include "ui/view.h"

#include <cstdio>

extern int32_t camera_view_angle;
extern float camera_z;

namespace {
void cmdDoEarthquake(const char* argument) {
  int n = 0;
  parseConsoleInt(argument, &n);
  gEarthquakeFrames = n;
}

void cmdDumpMouse(const char*) {
  // The game's mouse: while keys.log records or plays, that is the recorded position, not the system's.
  int x = 0, y = 0;
  getMousePosition(&x, &y);
  consolePrintf("(%d,%d)\n", x, y);
}

void cmdSaveCamera(const char*) {
  // camera.pos is a developer's scratch file next to the program; a failure is reported and the
  // adjustables still take the view.
  std::FILE* f = std::fopen("camera.pos", "a");
  if (!f) {
    debugLog("saveCamera: cannot open camera.pos for appending\n");
    consolePrintf("Cannot open camera.pos\n");
  } else {
    std::fprintf(f, "ViewParams view = {%d,%d,%f,%f,%f};\n", view.rotation, view.tilt, view.x, view.y, view.z);
    if (std::fclose(f) != 0) consolePrintf("Cannot write camera.pos\n");
  }
  camera_rot_angle = view.rotation;
  camera_view_angle = view.tilt;
  camera_x = view.x;
  camera_y = view.y;
  camera_z = view.z;
}
// setSideA, setSideB: the local player plays the other side, and the shop offers that side's parts.
void setSide(int side) {
  Player* local = playerAt(human_player_nr);
  if (!local) {
    consolePrintf("Cannot find player: %d\n", human_player_nr);
    return;
  }
  local->side = side;
  resetShopParts();
  consolePrintf(side == 0 ? "You're now playing side A\n" : "You're now playing side B\n");
}
}  // namespace

void registerUiConsoleCommands() {
  registerConsoleCommand("open_door", [](const char*) { openDoor(); });
  registerConsoleCommand("close_door", [](const char*) { closeDoor(); });
  registerConsoleCommand("doEarthquake", cmdDoEarthquake);
  registerConsoleCommand("dumpMouse", cmdDumpMouse);
  registerConsoleCommand("saveCamera", cmdSaveCamera);
  registerConsoleCommand("reload_map_texture", [](const char*) { uploadMapTexture(); });
  registerConsoleCommand("testWeapons", testWeapons, CONSOLE_LOCAL_ONLY);
  registerConsoleCommand("setSideA", [](const char*) { setSide(0); });
  registerConsoleCommand("setSideB", [](const char*) { setSide(1); });
}

static ConsoleRegistration gUiCommands(registerUiConsoleCommands);
