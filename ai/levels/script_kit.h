// Small pieces the level scripts share: which robots a script moves, part numbers, cells, the shop and
// funds a set-up writes, the orders no common step covers, and console notes.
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
// one turns on an enemy in sight, any other is ordered to shoot at the base's cell. With onlyWhileTargeted,
// a seeking robot that chooses no target goes for the base only while it still holds its old target.
// Without a human base (a player number outside the four) no order is given at the base.
void shellBaseStep(Robot* r, bool onlyWhileTargeted = false);
// Runs away from its enemies (traced like the other orders when it was not running already).
void aiEscape(Robot* r);
// How many of the player's robots in production, and alive, pass the test (null: all of them).
int countQueuedRobots(int player, bool (*match)(const Robot*));
int countLiveRobots(int player, bool (*match)(const Robot*));
// The robot's phase (-1 without AI data).
int phaseOf(const Robot* r);
// The robot's legs have a current route.
bool hasRoute(const Robot* r);
// Guard step: the robot attacks what ChooseTarget finds (unless already seeking that robot); with nothing
// to fight it walks into the rectangle, and on arrival its phase advances by 1.
void guardStep(Robot* r, int x1, int y1, int x2, int y2);
// The guard step without the phase advance: true when the robot, with nothing to fight, stands inside.
bool guardArrives(Robot* r, int x1, int y1, int x2, int y2);
// Ground shots at the human player's main base cell (the order is given whatever the robot is doing).
void shellHumanBase(Robot* r);
// The hunt step for every robot of the player (what the scripts do once the human base is gone).
void huntWithAll(int player);
// The four players' funds of a level's set-up.
void setFunds(const int (&funds)[4]);
// The player's queue length plus its live robots.
int robotTotal(int player);
// Prints a line on the console and, in the battle runner, into its trace.
void scriptNote(const char* format, ...) __attribute__((format(printf, 1, 2)));
