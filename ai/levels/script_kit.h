// Small pieces the level scripts share: which robots a script moves, part numbers, cells, the shop and
// funds a set-up writes, and the orders no common step covers.
#pragma once

class Robot;

// A live robot of the player that has its AI record.
bool isScriptRobot(const Robot* r, int player);
// The catalogue Desc of a robot's legs (-1 without them).
int legsDesc(const Robot* r);
// Both shop masks (eight positions each).
void setShopMasks(const char* heads, const char* legs);
void setPlayerFunds(int player, int funds);
// A pick-up of the kind (1 to 7) in the cell's flags, with no record in the pick-up list; off the map nothing.
void markBoosterCell(int x, int y, int kind);
// Whether the human player's main base still stands, and its cell.
bool humanBaseStands();
bool humanBaseCell(int* x, int* y);
// A cell is open while bit 0 of its flags is clear; a cell off the map is never open.
bool cellOpen(int x, int y);
// Keeps a goal on the map's inner cells (the outermost rows and columns are the blocked border).
void clampToInnerCells(int* x, int* y);
// A walk step that moves the robot on to its next phase once it stands in the rectangle.
void walkOn(Robot* r, int x1, int y1, int x2, int y2);
inline void walkOn(Robot* r, int x, int y) { walkOn(r, x, y, x, y); }
// Shells the human player's main base: a seeking robot keeps any target it can choose, a ground-shooting
// one turns on an enemy in sight, any other is ordered to shoot at the base's cell.
void shellBaseStep(Robot* r);
// Runs away from its enemies (traced like the other orders when it was not running already).
void aiEscape(Robot* r);
// How many of the player's robots in production, and alive, pass the test (null: all of them).
int countQueuedRobots(int player, bool (*match)(const Robot*));
int countLiveRobots(int player, bool (*match)(const Robot*));
