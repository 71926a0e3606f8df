// Registers the console commands of robots, players and the part catalogue (also run at start-up).
#pragma once
void registerRobotConsoleCommands();
// calcSight and moveMap.
void registerMapConsoleCommands();
