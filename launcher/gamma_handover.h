// The launcher's side of handing the Glide board's gamma settings over to the Glide build.
#pragma once
#include <string>

#include "platform/settings_store.h"

// In the data directory, the launcher's working directory.
constexpr const char* GAMMA_CONFIG_FILE = "gamma.cfg";

// Runs after the settings are saved, whatever build was chosen, before the game starts: removes the
// driver's gamma environment variables, writes its three values into gamma.cfg and deletes them.
void handOverGammaSettings();
// gamma.cfg's three lines "%d, %s\n" (found flag, value text), R, G, B.
std::string gammaConfigText(const PlatBoardGamma values[3]);
