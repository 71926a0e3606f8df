// Steps the side B level scripts share on top of the common script operations.
#pragma once

class Robot;

// The human player's main base is gone (or the human player has no base slot).
bool humanBaseGone();
// Sets the cell's booster kind (flag bits 7-9) without a record in the pick-up list; off-map cells are
// left alone.
void setCellBooster(int x, int y, unsigned bits);
// Bit 0 of the cell's layer-0 flag word is clear: no obstacle and no robot stands there. Off-map cells are
// never open.
bool isCellOpen(int x, int y);
// Guard step: the robot attacks what ChooseTarget finds (unless already seeking that robot); with nothing
// to fight it walks into the rectangle, and on arrival its phase advances by 1.
void guardStep(Robot* r, int x1, int y1, int x2, int y2);
// The guard step without the phase advance: true when the robot, with nothing to fight, stands inside.
bool guardArrives(Robot* r, int x1, int y1, int x2, int y2);
// Walk step with the phase advance: sent into the rectangle unless walking; the phase advances by 1
// on arrival.
void walkPhaseStep(Robot* r, int x1, int y1, int x2, int y2);
// The robot's phase (-1 without AI data).
int phaseOf(const Robot* r);
// Ground shots at the human player's main base cell (the order is given whatever the robot is doing).
void shellHumanBase(Robot* r);
// The hunt step for every robot of the player (what the scripts do once the human base is gone).
void huntWithAll(int player);
// The shop's masks and the four players' funds of a level's set-up.
void setShopMasks(const char* heads, const char* legs);
void setFunds(const int (&funds)[4]);
// placeRobot for the set-ups: a cell that already holds a robot gives way to the nearest open cell (rings
// of growing size, each row by row; logged), so two robots never share a cell. Null when nothing is placed.
Robot* placeRobotOnFreeCell(int player, int x, int y, int head, int legs, int booster);
// The player's queue length plus its live robots.
int robotTotal(int player);
// The robot's legs have a current route.
bool hasRoute(const Robot* r);
