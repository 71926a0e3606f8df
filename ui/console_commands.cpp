// The console commands of the game display: the door, the earthquake, the mouse, the camera and the
// small map.
#include "core/console.h"
#include "core/log.h"
#include "platform/input.h"
#include "ui/console_commands.h"
#include "ui/door.h"
#include "ui/gameplay.h"
#include "ui/grid_markers.h"
#include "ui/logicgfx.h"
#include "ui/view.h"

#include <cstdio>

extern int32_t camera_view_angle;
extern float camera_z;

namespace {
void cmdDoEarthquake(const char* argument) {
  int n = 0;
  parseConsoleInt(argument, &n);
  gEarthquakeCounter = n;
}

void cmdDumpMouse(const char*) {
  int x = 0, y = 0;
  platGetCursor(&x, &y);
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
}  // namespace

void registerUiConsoleCommands() {
  registerConsoleCommand("open_door", [](const char*) { openDoor(); });
  registerConsoleCommand("close_door", [](const char*) { closeDoor(); });
  registerConsoleCommand("doEarthquake", cmdDoEarthquake);
  registerConsoleCommand("dumpMouse", cmdDumpMouse);
  registerConsoleCommand("saveCamera", cmdSaveCamera);
  registerConsoleCommand("reload_map_texture", [](const char*) { uploadMapTexture(); });
}

static ConsoleRegistration gUiCommands(registerUiConsoleCommands);
