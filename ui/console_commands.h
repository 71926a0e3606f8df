// Registers the game display's console commands (also run at start-up by a static registration).
#pragma once
void registerUiConsoleCommands();
// The shop's selection back to the first head and legs of the local player's side (the shop owns it).
void resetShopParts();
// testWeapons: each of the test slots holds a robot that fires at three points around a random spot;
// an empty slot gets a new test robot of player 0 there when the cell is free.
constexpr int TEST_ROBOT_SLOTS = 100;
void testWeapons(const char* unused);
// Empties the test slots (the robots stay); the number of slots whose robot still lives.
void clearTestRobots();
int testRobotCount();
