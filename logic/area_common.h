// What the thrown and area weapons share: sounds at a point, ring lights, fading, the lobbed throw and
// the effect models.
#pragma once
#include <cstdint>

// Plays a sample at a world point with the sound adjustables; the handle is not kept.
void effectSoundAt(int sample, const float point[3]);
// 0x00RRGGBB from a colour adjustable's three bytes.
uint32_t packRgb(const uint8_t rgb[3]);
// A colour word: alpha's low byte over rgb's three bytes, (alpha << 24) | rgb as the effects shift it in.
uint32_t withAlphaByte(uint32_t rgb, int alpha);
// Takes a light slot lit in a colour with the outer reach scale² (full strength 0.5625 of that);
// -1 when every slot is taken (the effect then goes without its light).
int takeRingLight(const float centre[3], uint32_t rgb, float reach);
// Sets a taken light's colour, each byte times alpha / 256, and its reach; nothing for slot -1.
void setRingLight(int slot, uint32_t rgb, int alpha, float reach);
// Frees a taken light (its reach goes to 0); nothing for slot -1.
// Only the reach of a ring's light (its colour stays as set).
void setRingReach(int slot, float reach);
void freeRingLight(int slot);
// round(alpha0 × (1 - (scale - start) / (end - start))); 0 when start and end are equal.
int fadedAlpha(int alpha0, float scale, float start, float end);
// LogicRand() mod n as C's remainder gives it, a negative n from adjust.ini too; 0 for a divisor of 0
// (the draw is still made, traced with the caller's file and line).
int logicRandMod(int n, const char* file, int line);
#define LogicRandMod(n) logicRandMod((n), __FILE__, __LINE__)

// The area weapons' effect models, loaded by the graphics start-up in the order the game keeps them.
enum AreaModel {
  AREA_MODEL_GRENADE,  // "effect\grenade.msh": the oil can, and the grenade's placement shape
  AREA_MODEL_DISTURB,  // "effect\disturb.msh": the disturber's ring and the base's blast wave
  AREA_MODEL_GRANAT,   // "effect\granat.msh": the nitrogen grenade
  AREA_MODEL_CLOUD,    // "effect\cl.msh": the freezing cloud
  AREA_MODEL_QLKA,     // "effect\qlka.msh": the nuke bomb's ball
  AREA_MODEL_COUNT
};
class Animat;
// Loads the models (and the nuke-cloud model that the blast rings share with the storm) of the effect
// models' table when they are not loaded (the graphics start-up loads the whole table first). Sets
// gDisturbModelRadius from the disturb model. False when one could not be made.
bool loadAreaEffectModels();
// A loaded model, or null.
Animat* areaModel(AreaModel which);
// The largest x of a model's vertices in its first frame, at its load scale (0 for none).
float modelLargestX(const Animat* model);
extern float grenade_load_scale, nitrogrenade_load_scale, cloud_load_scale, qlka_load_scale;

// A lobbed throw from S at T: the unit direction (ground or three-dimensional), the ground speed and the
// vertical speed (stored z, gravity 3.0 per frame). A target on the start point throws straight up.
struct LobbedThrow {
  float dir[3];
  float hSpeed;
  float vSpeed;
};
LobbedThrow lobThrow(const float start[3], const float target[3], bool threeD);
constexpr float THROW_GRAVITY = 3.0f;
