// The launcher's run: from the data directory, through the sheet, to the started game.
#include "launcher/launcher.h"
#include "launcher/gamma_handover.h"
#include "launcher/launcher_settings.h"
#include "platform/files.h"
#include "platform/gl_devices.h"
#include "platform/system.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

bool glideBuildAvailable(const std::string& dataDir) {
  return access((dataDir + "/" + gameProgramName(0)).c_str(), X_OK) == 0;
}

int launcherRun(const std::string& given, const std::vector<SheetDevice>& devices, bool devicesListed) {
  // Without a display there is nothing to choose with; the game builds themselves run headless.
  if (!sheetDisplayAvailable()) {
    std::fprintf(stderr,
                 "korvane: no display for the settings window; start a build in %s directly "
                 "(for example %s/kv_soft)\n",
                 given.c_str(), given.c_str());
    return 2;
  }
  char cwd[4096];
  if (!getcwd(cwd, sizeof cwd)) return 2;
  const std::string previous = cwd;
  // The game's path is built from the directory entered below, so it must not be relative to the
  // directory the launcher was started in.
  const std::string dataDir = !given.empty() && given[0] == '/' ? given : previous + "/" + given;
  if (chdir(dataDir.c_str()) != 0) {
    std::fprintf(stderr, "korvane: cannot enter the data directory %s\n", dataDir.c_str());
    return 2;
  }
  // A launcher or game killed while it replaced a file here left its temporary file behind; one of a set
  // of files the game was putting in place is put in place first, as the game's start does.
  platFinishInterruptedFileSets(".");
  platRemoveStaleTempFiles(".");
  loadLanguageTable();
  loadLauncherSettings();
  // The rendering page lists the devices as it opens; a list that cannot be made is said at once.
  if (!devicesListed) showLauncherNotice("Unable to enumerate DirectDraw drivers");
  const SheetChoice choice = showSettingsSheet(devices, glideBuildAvailable(dataDir));
  if (choice.applied) {
    saveLauncherSettings();
    handOverGammaSettings();
    // A Direct3D choice with no valid selection takes the first device; with none listed, the primary
    // device's identifier, all zero.
    uint8_t id[16] = {};
    const int n = static_cast<int>(devices.size());
    if (n > 0) std::memcpy(id, devices[choice.deviceIndex >= 0 && choice.deviceIndex < n ? choice.deviceIndex : 0].id, 16);
    const GameCommand command = buildGameCommand(dataDir, choice.mode, id, gLauncherSettings);
    if (platStartProgram(command.program.c_str(), command.arguments.c_str()) < 0) {
      std::string text = "Unable to execute program file \n" + command.program;
      if (!command.arguments.empty()) text += " " + command.arguments;
      showLauncherError(text.c_str());
    }
  }
  freeLanguageTable();
  // The launcher ends here: a directory it cannot return to changes nothing, and nothing is said.
  [[maybe_unused]] const int back = chdir(previous.c_str());
  return 0;
}

int LauncherMain(int, char**) {
  std::vector<PlatGlDevice> found;
  const bool listed = platListGlDevices(&found);
  std::vector<SheetDevice> devices;
  for (const PlatGlDevice& d : found) {
    SheetDevice s;
    s.description = d.description;
    std::memcpy(s.id, d.id.bytes, sizeof s.id);
    devices.push_back(s);
  }
  return launcherRun(platExecutableDir() + "/DATA", devices, listed);
}
