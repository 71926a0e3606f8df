// Registers the 3D engine's console commands (also run at start-up by a static registration).
#pragma once
void registerEngineConsoleCommands();
