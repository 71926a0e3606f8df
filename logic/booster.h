// Pick-ups lying on battlefield cells: speed boosters, shields and weapon boosters, taken by the robot
// that walks onto them and put back after the game's booster setting allows.
#pragma once
#include <cstdint>

class Robot;

constexpr int BOOSTER_TABLE_SIZE = 64;
constexpr int BOOSTER_RESPAWN_FRAMES = 900;
// Cell kinds (bits 7 to 9 of the cell flags).
enum BoosterKind : int { BOOSTER_NONE = 0, BOOSTER_SPEED = 1, BOOSTER_SHIELD = 2, BOOSTER_WEAPON = 3, BOOSTER_TRAP = 4 };

struct BoosterPickup {
  int32_t x, y;
  int32_t code;
  // 0 lying on the map; > 0 frames until it returns; -1 gone for good.
  int32_t respawnTimer;
};

extern BoosterPickup gBoosterPickups[BOOSTER_TABLE_SIZE];
extern int32_t gBoosterPickupCount;
// The value a shield pick-up gives the robot's shield.
extern int32_t indestructible_time;

// The booster kind marked on a cell (0 outside the map).
int boosterKindAt(int x, int y);
// Writes a kind into a cell's booster bits, keeping the other flags.
void setBoosterKindAt(int x, int y, int kind);
// The robot on (x, y) takes what lies there, as far as it has not got that boost already.
void pickUpBooster(Robot* robot, int x, int y);
// Console grants: give one boost to a robot as if it had picked it up (no cell, no record changes).
// Return false when the robot already has it.
bool grantSpeedBoost(Robot* robot);
bool grantShield(Robot* robot);
bool grantWeaponBoost(Robot* robot);
