// Main bases: the four base records (also the whole .lgd file) and what the level start calls.
#pragma once
#include <cstdint>

struct MainBase {
  uint8_t state;  // 0 none or destroyed, 1 falling, 3 active
  uint8_t unused1[11];
  float position[4];
  float scale;
  uint8_t unused32[4];
  int32_t energy;
  int32_t lives;
  float colour[3];
  uint8_t unused56[72];
  int32_t cellX;
  int32_t cellY;
  uint8_t unused136;
  uint8_t drawnActive;
  uint8_t unused138[2];
};
static_assert(sizeof(MainBase) == 140, "MainBase is 140 bytes");

struct MainBaseHitState {
  uint8_t flag;
  int32_t lastHitFrame;
  int32_t mineCountdown;
};

constexpr int MAIN_BASE_COUNT = 4;
extern MainBase gMainBases[MAIN_BASE_COUNT];
extern MainBaseHitState gMainBaseHits[MAIN_BASE_COUNT];
extern int32_t initial_base_energy;

void placeMainBase(int player, int cellX, int cellY, int energy, int falling);
