// The launcher's side of handing the Glide board's gamma settings over to the Glide build.
#pragma once

// Runs after the settings are saved, whatever build was chosen, before the game starts.
void handOverGammaSettings();
