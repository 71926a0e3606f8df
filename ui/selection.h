// Mouse picking, robot selection, the six selection groups and the orders the mouse gives.
#pragma once
#include <cstdint>

class Robot;
class MeshObject;
class Obstacle;

// Flags of a press, as the handlers take them: the button and the modifiers held.
constexpr uint16_t PRESS_LEFT = 1, PRESS_RIGHT = 2, PRESS_SHIFT = 4, PRESS_CONTROL = 8;

extern int32_t map_click_moves, weird_mouse_behavior, click_tollerancy;

// The drag box that the robot marks draw: mode 0 none, 1 replacing, 2 additive (Ctrl at the press).
extern uint8_t gDragMode;
extern int32_t gPressPos[2], gDragPos[2];
extern bool gClickPending;

// The editor's log, which the end of a drag box writes to; installed by the program's start (none: the
// line is not written).
extern void (*gSelectionEditorLog)(const char* text);

void onMouseButtonDown(uint16_t flags);
void onMouseButtonUp();
void onMouseMove(uint16_t flags);
// Every frame: the live drag box selects the local player's robots under it.
void updateDragSelection();
// True while a press has become a drag box (edge scrolling pauses then).
bool selectionDragRunning();

void orderAttack(Robot* target);
void orderShootGround(int x, int y);
// Sends ACTION_MOVE to cell (x, y) with the local selection (an empty mask when nothing is selected).
void orderMove(int x, int y);
// 16 bytes: bit (n mod 8) of byte n / 8 for each selected robot number n of the local player.
void selectionMask(uint8_t mask[16]);
// Whether the local player has a robot selected.
bool localSelectionExists();

void storeGroup(int group);
void recallGroup(int group);
void purgeGroups();
// The members of a group (robot ids) and their count; for tests and the interface.
int groupSize(int group);

// Picking: the nearest mesh face under a screen point (world point and mesh), the cell under a world
// point refined over the ground's triangles, and the edge test they share.
bool pickMesh(MeshObject* list, int sx, int sy, float* wx, float* wy, float* wz, MeshObject** mesh);
// The world point where the mouse ray meets the ground plane (z = 0); false when it never does.
bool pickGroundPlane(int sx, int sy, float* wx, float* wy);
void pickGroundCell(int* cellX, int* cellY, float worldX, float worldY);
// The nearest obstacle of the list (linked by next) that the mouse ray meets; of two at the same
// distance the earlier one. False, and *obstacle untouched, when the ray meets none.
bool pickNearestObject(Obstacle* list, int sx, int sy, Obstacle** obstacle);
// The world point of the battlefield under a screen point: the nearest obstacle face the mouse ray meets,
// wherever the ground lies, else the ground plane's point. False when the ray meets neither.
bool pickBattlefield(int sx, int sy, float* wx, float* wy, float* wz);
bool isLeftOfEdge(float px, float py, float ax, float ay, float bx, float by);
// The direction of the mouse ray through a screen point (not normalised), from the camera's eye.
void mouseRayDirection(int sx, int sy, float dir[3]);

// Tests' start only: no press, no drag, groups empty. The game never calls it: groups live for the whole
// program, and a new game leaves them to the purge of robots that are gone.
void resetSelectionState();
