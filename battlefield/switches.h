// Switch lights: the glow a pressed trigger shows, the level switches that level scripts place and
// drive, their model and the lists that keep them until the active-object list takes them over.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

class Animat;

// The short glow of a pressed trigger: it rises while the trigger is held, fades once it is released
// (or at once for a latching trigger), and is finished when its phase reaches 128.
class SwitchGlow {
 public:
  SwitchGlow(int cellX, int cellY, int angle);
  ~SwitchGlow();
  SwitchGlow(const SwitchGlow&) = delete;
  SwitchGlow& operator=(const SwitchGlow&) = delete;
  void Draw();
  void AddLights();
  void DrawGround() {}
  void UpdatePos();

  bool finished = false;
  float x, y;
  int32_t cellX, cellY;
  int32_t phase = 0;  // 0..128, an index into the 256-step sine table
  int32_t angle;
  int32_t light = -1;
  float groundHeight = 0;
  uint32_t spotColour = 0;
};

// A switch model with glow, light and sound; its owner (a level script) sets the phase.
class LevelSwitch {
 public:
  // At the cell centre with the default switch model; the light at switch_glow_level.
  LevelSwitch(int cellX, int cellY, int angle);
  // The owner's model, moved by (dx, dy) from the cell centre; light and model at the cell's level height.
  LevelSwitch(int cellX, int cellY, Animat* model, float dx, float dy);
  ~LevelSwitch();
  LevelSwitch(const LevelSwitch&) = delete;
  LevelSwitch& operator=(const LevelSwitch&) = delete;
  void Draw();
  void AddLights();
  void DrawGround() {}
  void UpdatePos();
  // Sample 110 when on is non-zero, else 111, at the light's position.
  void PlaySwitchSound(int on);

  float x, y;
  int32_t cellX, cellY;
  int32_t phase = 0;
  int32_t angle;
  int32_t light = -1;
  uint32_t spotColour = 0;
  Animat* model;
};

// The switch glow model (loaded by the logic graphics start-up) and the level switches' default
// model; null until loaded, and then nothing is drawn.
extern Animat* gSwitchGlowModel;
extern Animat* gDefaultSwitchModel;
// Loads the switch glow model ("effect\swglow" with its material list and animation); false when a
// file was refused (already reported).
bool loadSwitchGlowModel();

// The glows of pressed triggers, advanced each logic frame until they fade, and the placed level
// switches (the active-object list takes both over when it exists).
extern std::vector<std::unique_ptr<SwitchGlow>> gSwitchGlows;
extern std::vector<std::unique_ptr<LevelSwitch>> gLevelSwitches;
// One logic frame: every glow and level switch updates; finished glows go.
void updateSwitchGlows();
// A level switch kept in the list; the list owns it.
LevelSwitch* addLevelSwitch(std::unique_ptr<LevelSwitch> levelSwitch);
// Its owner takes it away (deleted at once).
void removeLevelSwitch(LevelSwitch* levelSwitch);
// The level ends: every glow and level switch goes.
void clearSwitchObjects();
// The display frame's passes over the kept glows and switches: light spots, then the models.
void addSwitchLights();
void drawSwitchObjects();
// Draws a switch or glow model at the place with a grey brightness 1..255 through the effect renderer,
// additive: each build its own device state.
void drawSwitchGlowModel(Animat* model, uint32_t grey, float x, float y, float z, int angle);

// The switch sounds (samples 110 and 111) at a world point through the positional sound.
void playSwitchSample(int sample, const float position[3]);
// Tests: sees every switch sound played (sample and position); null for none.
extern void (*gSwitchSoundObserver)(int sample, const float position[3]);
