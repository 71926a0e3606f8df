// Switch lights: the glow a pressed trigger shows and the level switches that level scripts place and
// drive, both world objects of the active-object list, and their model.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "robots/free_object.h"

class Animat;

// The short glow of a pressed trigger: it rises while the trigger is held, fades once it is released
// (or at once for a latching trigger), and goes at the deletion pass after its phase reaches 128.
class SwitchGlow : public FreeObject {
 public:
  SwitchGlow(int cellX, int cellY, int angle);
  ~SwitchGlow() override;
  SwitchGlow(const SwitchGlow&) = delete;
  SwitchGlow& operator=(const SwitchGlow&) = delete;
  void Draw() override;
  void AddLights(int* lightCount) override;
  void DrawGround() override {}
  void UpdatePos() override;

  float x, y;
  int32_t cellX, cellY;
  int32_t phase = 0;  // 0..128, an index into the 256-step sine table
  int32_t angle;
  int32_t light = -1;
  float groundHeight = 0;
  uint32_t spotColour = 0;
};

// A switch model with glow, light and sound; its owner (a level script) sets the phase.
class LevelSwitch : public FreeObject {
 public:
  // At the cell centre with the default switch model; the light at switch_glow_level.
  LevelSwitch(int cellX, int cellY, int angle);
  // The owner's model, moved by (dx, dy) from the cell centre; light and model at the cell's level height.
  LevelSwitch(int cellX, int cellY, Animat* model, float dx, float dy);
  ~LevelSwitch() override;
  LevelSwitch(const LevelSwitch&) = delete;
  LevelSwitch& operator=(const LevelSwitch&) = delete;
  void Draw() override;
  void AddLights(int* lightCount) override;
  void DrawGround() override {}
  void UpdatePos() override;
  // Sample 110 when on is non-zero, else 111, at the light's position.
  virtual void PlaySwitchSound(int on);

  float x, y;
  int32_t cellX, cellY;
  int32_t phase = 0;
  int32_t angle;
  int32_t light = -1;
  uint32_t spotColour = 0;
  Animat* model;
  // The height the light stands at (or would, without a slot), the cell's level height included.
  float lightZ = 0.0f;
};

// The switch glow model (loaded by the logic graphics start-up) and the level switches' default
// model; null until loaded, and then nothing is drawn.
extern Animat* gSwitchGlowModel;
extern Animat* gDefaultSwitchModel;
// Takes the switch glow model that the effect models' start-up made ("effect\sw-glow"); the switches
// standing with the one it replaces take it. False for none.
bool useSwitchGlowModel(Animat* model);

// The glows of pressed triggers and the placed level switches on the active-object list, oldest first
// (those marked for the next deletion pass left out).
std::vector<SwitchGlow*> switchGlows();
std::vector<LevelSwitch*> levelSwitches();
// Puts a level switch on the active-object list, which owns it from then on.
LevelSwitch* addLevelSwitch(std::unique_ptr<LevelSwitch> levelSwitch);
// Its owner takes it away: it goes at the next deletion pass.
void removeLevelSwitch(LevelSwitch* levelSwitch);
// A level is loaded anew (the editor, the tools): every glow and level switch goes at once.
void clearSwitchObjects();
// The passes of a frame drawn without the other world objects (the level viewer): the glows' and
// switches' light spots, then their models.
void addSwitchLights();
void drawSwitchObjects();
// Draws a switch or glow model at the place with a grey brightness 1..255 through the effect renderer,
// additive: each build its own device state.
void drawSwitchGlowModel(Animat* model, uint32_t grey, float x, float y, float z, int angle);

// The switch sounds (samples 110 and 111) at a world point through the positional sound.
void playSwitchSample(int sample, const float position[3]);
// Tests: sees every switch sound played (sample and position); null for none.
extern void (*gSwitchSoundObserver)(int sample, const float position[3]);
