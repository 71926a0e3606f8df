// The console commands of the front end: the camera sequences and the talk scripts.
#include "frontend/console_commands.h"
#include "core/console.h"
#include "frontend/camera_sequence.h"
#include "frontend/talk_script.h"

void registerFrontendConsoleCommands() {
  registerConsoleCommand("recordCamera", recordCamera);
  registerConsoleCommand("clearCameraSequence", clearCameraSequence);
  registerConsoleCommand("saveCameraSequence", saveCameraSequence);
  registerConsoleCommand("loadCameraSequence", [](const char* name) { loadCameraSequence(name); });
  registerConsoleCommand("showDialog", showDialog);
  registerConsoleCommand("sd", executeChoice);
}

static ConsoleRegistration gFrontendCommands(registerFrontendConsoleCommands);
