// The operations the level scripts share, their dispatch and the campaign's rule tweaks.
#pragma once

class Robot;

void boostRobotsInRect(int x, int y, int width, int height);
void shieldRobotsInRect(int x, int y, int width, int height);
// Orders a move to a random cell of the rectangle (corners in any order, held to the map's cells).
void sendRobotToRandomCell(Robot* robot, int x1, int y1, int x2, int y2);
int isRobotInRect(const Robot* robot, int x1, int y1, int x2, int y2);
int countRobotsInRect(int player, int x1, int y1, int x2, int y2);
int checkLevelOutcome();
int callLevelTrigger(int x, int y, int release);
void callLevelSetup();
int deployBaseOfPlayer(int player);
void fixDeployedRobotOwner(Robot* robot);

// Building blocks of the think hooks.
// Fight step: attack the nearest visible enemy, or go idle when there is none while seeking.
void fightStep(Robot* r);
// Hunt step: attack the nearest enemy the head finds, unless already seeking and destroying.
void huntStep(Robot* r);
// Siege step: shoot the ground at the human player's main base unless already shooting the ground.
void siegeStep(Robot* r);
// Walk step: send the robot into the rectangle unless it walks; true when it stands inside.
bool walkStep(Robot* r, int x1, int y1, int x2, int y2);
bool isShootingGround(const Robot* r);
// The catalogue Desc of a robot's head (-1 without one).
int headDesc(const Robot* r);
