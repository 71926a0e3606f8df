// Services of the interface, the computer players, the effects and the network that the logic frame,
// the lockstep turn and the robots call.
#pragma once
#include <cstdint>

class Robot;

// Interface.
void showHint(const char* text);
void prepareRobotsDraw();
void purgeGroups();
void stepDoor();
void shopPromptOrdered();
void shopPromptRefused();
// Computer players and level scripts.
void resetGroupCounters();
void findRobotGroups();
void assignStrategy(Robot* robot);
void clearStrategy(Robot* robot);
int checkLevelOutcome();
// Gives every adjustable a level's set-up changed its value from the file back.
void restoreLevelAdjustables();
int deployBaseOfPlayer(int player);
void fixDeployedRobotOwner(Robot* robot);
void frameB12();
void frameA13();
void frameAlien();
// Battlefield and effects.
void createSoul(Robot* robot);
void spawnRobotExplosion(Robot* robot);
void tickBoosterPickups();
// Network session and console.
int isPlayerOut(int player);
void setPlayerOut(int player);
const char* sessionPlayerName(int player);
// The local player's own name (mp.dat's, else language text 1117): the chat's sender outside a network
// game, which has no session names.
const char* localPlayerName();
// Ends the network side of a game (frame thread, socket) once the local player is out.
void endNetworkSession();
extern int32_t gCreditsRunning;
