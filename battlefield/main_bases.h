// Main bases: the four players' bases, their footprint, damage, lives, recharge, mines, explosions and drawing.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>

class Animat;

constexpr int MAIN_BASE_COUNT = 4;
constexpr uint32_t MAIN_BASE_CELL_FLAGS = 0x800003;  // blocked, main base, permanent
constexpr uint32_t MAIN_BASE_CLEAR_MASK = 0xff7ffffc;
constexpr int MAIN_BASE_MINE_CODE = -18;
constexpr int MAIN_BASE_LIVES = 3;

enum MainBaseState : uint8_t { BASE_NONE = 0, BASE_FALLING = 1, BASE_ACTIVE = 3 };

// One base record: the raw 140 bytes of the .lgd block (four of them).
#pragma pack(push, 1)
struct MainBase {
  uint8_t state;
  uint8_t unused1[11];
  float position[4];
  float fixed28;  // 3.0, kept for the file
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
#pragma pack(pop)
static_assert(sizeof(MainBase) == 140, "the .lgd block holds 140 bytes per base");
static_assert(offsetof(MainBase, energy) == 36 && offsetof(MainBase, cellX) == 128, "file offsets");

// A view set above a main base carries the bits of the base position's fourth value in its word.
inline int32_t mainBaseViewWord(const MainBase& base) { return std::bit_cast<int32_t>(base.position[3]); }

struct MainBaseHitState {
  uint8_t flag;
  int32_t lastHitFrame;
  int32_t mineCountdown;
};

extern MainBase gMainBases[MAIN_BASE_COUNT];
extern MainBaseHitState gMainBaseHits[MAIN_BASE_COUNT];
extern int32_t gMainBaseFrame;
extern int32_t gLastAlarmFrame;
extern int32_t gLastDamagedBase;
extern uint8_t gNoHitFlash;
extern Animat* gBaseRings[3];
extern Animat* gBaseTops[4];

// Adjustables.
extern int32_t initial_base_energy, recharger_timeout, recharge_speed, mine_base_damage, base_alpha;
extern int32_t log_mainbase_events, bua_timeout, main_base_god_mode, alarm_sound_delay;
extern float main_base_radius, main_base_level, main_base_displacement_x, main_base_displacement_y;
extern float cukierek_level, cukierek_rotate_speed, main_base_load_scale, cukierek_load_scale, main_base_timeout_level;

void InitMainBase();
// A player number outside 0..3 is refused (logged) by every entry point that takes one.
void placeMainBase(int player, int cellX, int cellY, int energy, int falling);
void moveMainBase(int player, int cellX, int cellY);
void markMainBases();
void updateMainBases();
int mainBaseDamage(const float point[3], int excluded, int percent);
void explodeMainBase(int player);
// Draws every placed base's top and an active base's rings: each build its own (the device state and the
// ring colours differ), both through drawMainBaseModels.
void drawMainBases();
// How a build draws the bases' models: the ring colour of each ring model (0xAARRGGBB, the alpha from
// base_alpha), and whether the top is an effect model in topColour or a lit model in white.
struct MainBaseLook {
  uint32_t ringColour[3];
  // Set: the top is drawn as an effect in topColour. Clear: as a model in the pass's constant colour,
  // white until a ring was drawn, then the last ring's.
  bool topAsEffect;
  uint32_t topColour;
  // Set: the rings of a base share the alpha of their colour (each gets alpha / lives), so rings added
  // over one another give one ring's brightness where their faces coincide.
  bool shareRingAlpha = false;
  // A build that sets its own blend state per kind of model switches it here (null: no switch).
  void (*beforeRings)() = nullptr;
  void (*beforeTop)() = nullptr;
  // A build whose device takes the colour of each model as well as the engine's constant is handed it
  // here (null: the engine's constant alone).
  void (*setColour)(uint32_t argb) = nullptr;
  // Set: a base in no state is left as it is (its drawn-as-active byte kept), where the engine's drawing
  // clears that byte.
  bool keepFlagOfEmptyBase = false;
  // Set: the constant colour stays the last model's (the drawing that follows sets its own). Clear: the
  // colour found is given back.
  bool keepLastColour = false;
};
// Each build's folder of the life-ring models (ending in a backslash): the Direct3D-style build tints
// white ring models per life, the others draw the coloured ones of effect\base\.
const char* mainBaseRingFolder();
// The work both builds share: lights, ring and top models, positions, angles and frames.
void drawMainBaseModels(const MainBaseLook& look);
// The running mine countdowns in seconds above their bases, from the current camera.
void drawMainBaseTimeouts();
// The 18 light bytes of a base: `animat_ambient` in every group plus the active dynamic lights that reach
// it, each sum taken to the nearest whole number and held to 0..255.
void mainBaseLight(const MainBase& b, uint8_t light[18]);
// Empties the four records and hit states and releases the base models InitMainBase made (tests, tools).
void clearMainBases();
// Destroys the ring and top models InitMainBase made, unless a reset of every model already did.
void releaseMainBaseModels();
