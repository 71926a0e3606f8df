// The launcher: shows the settings sheet and starts the chosen build of the game.
#pragma once
#include "launcher/settings_sheet.h"

#include <string>
#include <vector>

int LauncherMain(int argc, char** argv);

// One run in the given data directory (a relative one is taken from the current directory) with the
// given device list: read the texts and settings, show
// the sheet, and when it is confirmed save the settings, hand the gamma settings over and start the game.
// Returns 0 (also when the game could not be started: the user was told); 2 when no window can be shown
// or the data directory cannot be entered. devicesListed false: the devices could not be listed at all
// (the user is told before the sheet shows, which then offers no device).
int launcherRun(const std::string& dataDir, const std::vector<SheetDevice>& devices, bool devicesListed = true);

// Whether the Glide build is there to be started.
bool glideBuildAvailable(const std::string& dataDir);
