// The launcher: chooses a game build and starts it.
#pragma once

int launcherMain(int argc, char** argv);
