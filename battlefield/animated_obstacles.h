// Animated obstacles: gates, fans, machines and spot lamps whose body is an Animat, and the obstacle sound grouping.
#pragma once
#include <cstdint>

#include "battlefield/obstacle_defs.h"
#include "battlefield/obstacles.h"
#include "core/sound/sound.h"

class Animat;
class Robot;

constexpr int MAX_ANIMATED_OBSTACLE_DEFS = 256;
// Cell flags a closed gate puts on layer 0 of its gate cell.
constexpr uint32_t GATE_CLOSED_FLAGS = 0x8800021;
// Frames a gate released by its last trigger stays open.
constexpr int GATE_HOLD_FRAMES = 100;
constexpr float GATE_CLOSED_HEIGHT = -200.0f;

enum AnimatedKind : uint8_t { ANIM_KIND_OTHER = 0, ANIM_KIND_SPOT = 1, ANIM_KIND_SWITCHED = 2, ANIM_KIND_GATE = 3 };
enum GateState : int32_t {
  GATE_RUNNING_TO_1 = 0, GATE_AT_1 = 1, GATE_RUNNING_TO_2 = 2, GATE_AT_2 = 3, GATE_FROZEN = -1
};

class AnimatedObstacleDef : public ObstacleDef {
 public:
  // Made by createAnimatedObstacleDef: registered first, then loaded (see ObstacleDef::Create).
  AnimatedObstacleDef() = default;
  // path is "elements\" + element (upper-cased in place); companionElement may be null or empty.
  void Load(char* path, const char* name, int xsize, int ysize, const char* companionElement);
  ~AnimatedObstacleDef() override;

  void CheckBlended() override;
  void Draw() override;
  int IsActive() override { return active; }
  int CreateObstacle(int x, int y, int level, int rotation, int unlisted) override;
  void SaveSettings() override;
  void LoadFreeAreaMask() override;

  uint8_t kind = ANIM_KIND_OTHER;
  ObstacleDef* companion = nullptr;
  Animat* model = nullptr;
  int32_t modelRegistryIndex = -1;
  uint32_t modelRegistrySerial = 0;  // the entry's serial when the model took it
  float editScale = 1.0f;
  float loadScale = 1.0f;
  uint8_t angle = 0;
  float modelLevel = 0.0f;
  float dispX[4] = {0, 0, 0, 0}, dispY[4] = {0, 0, 0, 0};
  float lightLevel = -100.0f;
  uint8_t ambient = 0;
  uint8_t active = 0;
  int32_t frame1 = 0, frame2 = 0;
  float centre[3] = {0, 0, 0};
  // False when the model could not be loaded (the error is already reported): such a definition makes no obstacles.
  bool ok = false;
};

class AnimatedObstacle : public Obstacle {
 public:
  AnimatedObstacle();
  ~AnimatedObstacle() override;
  static void* operator new(size_t size);
  static void operator delete(void* block);

  void CalcLighting() override;
  void FetchCommonColours() override;
  void DrawAll() override;
  void DrawOpaque(int pass) override;
  int IsAnimated() override { return 1; }
  void Place(int slot, int x, int y, int level, int rotation, int unlisted) override;
  void ResetCommonVertices() override;
  void RegisterCommonVertices() override;
  void AccumulateNormals() override;
  void NormalizeNormals() override;
  void CastShadow() override;
  void ClearVertexLinks() override;
  float HitDistance(float dx, float dy, float dz) override;
  int SizeX() override { return 0; }
  int SizeY() override { return 0; }
  void PasteMask() override;
  void PasteFreeArea() override;
  void Tick() override;
  void OnTrigger(int release) override;
  void AddToHeightGrids() override;
  virtual void Prepare() {}

  AnimatedObstacleDef* Def() const { return static_cast<AnimatedObstacleDef*>(def); }
  // The gate cell by rotation; false when it lies off the grid.
  bool GateCell(int* x, int* y) const;
  // The six-direction light for the model: the static sums plus the active dynamic lights.
  void ModelLight(uint8_t out[18]) const;

  Obstacle* companion = nullptr;
  Animat* model = nullptr;
  float modelX = 0.0f, modelY = 0.0f, modelZ = 0.0f;
  int32_t angle = 0;
  // 0 is no channel (startChannel's own "none"); the grouping also leaves 0.
  SoundHandle soundHandle = 0;
  int32_t animFrame = 0;
  float staticLight[18] = {};
  int32_t state = GATE_AT_1;
  int32_t targetState = GATE_AT_1;
  int32_t triggerCount = 0;
  int32_t paused = 0;
  int32_t holdCountdown = 0;
  // Set by a level script that takes the obstacle over (the fans of the wind level); the obstacle's own
  // step does not read it.
  int32_t animationFlag = 0;
};

// A spot lamp's light beam: the lamp's model at its place, angle, frame and scale.
struct SpotBeam {
  Animat* model;
  float x, y, z;
  int angle;
  int frame;
  float scale;
};
// Adds the beam in the constant colour (0xAARRGGBB): the hardware builds' light beam, drawn by the level
// editor's obstacle drawing (effectsPass false) and by the game's effects pass; the software build draws none.
void drawSpotBeam(const SpotBeam& beam, uint32_t colour, bool effectsPass);

class SpotObstacle : public AnimatedObstacle {
 public:
  // Takes its lights: the main one (types 0 and 2) or four circling ones (types 1 and 3).
  explicit SpotObstacle(int type);
  ~SpotObstacle() override;
  void DrawAll() override;
  void DrawOpaque(int pass) override;
  void DrawEffects() override;
  void AddLights() override;
  void Prepare() override;
  // The beam's place, angle, frame and scale; false without a model.
  bool Beam(SpotBeam* out) const;
  // The beam colour of the effects pass by the spot's type, alpha spot_alpha.
  uint32_t BeamColour() const;

  int32_t spotType = 0;
  int32_t lowVertex = 0, highVertex = 0, lowPart = 0, highPart = 0;
  float spotX = 0.0f, spotY = 0.0f;
  int32_t lights[5] = {-1, -1, -1, -1, -1};
  uint8_t flashColour[3] = {0, 0, 0};
};

extern AnimatedObstacleDef* gAnimatedObstacleDefs[MAX_ANIMATED_OBSTACLE_DEFS];
extern int32_t gAnimatedObstacleDefCount;

// Robot services a closing gate calls (tests may replace it): deal damage with no attacker.
extern void (*gGateCrushRobot)(Robot* robot, float damage);
// Tests: sees every sound an animated obstacle plays (sample and position); null for none.
extern void (*gAnimatedSoundObserver)(int sample, const float position[3]);

// The spot type a spot definition's name gives: "2" four circling lights, "3" pulsing, "4" four circling spots.
int spotTypeOfName(const char* name);
// The kind an upper-cased element path gives.
uint8_t animatedKindOfPath(const char* path);

void removeAnimatedObstacleDefs();
// Every definition's tuning into obstcls.ini: the plain ones have none, the animated ones write their keys.
void saveObstacleTuning();
// One sound per cluster of like obstacles, from the cluster's centre; run once after a level is loaded.
void optimizeObstacleSounds();

// Adjustables.
extern int32_t hide_animated_obstacle_parts;
extern float animated_obstacle_dynamic_light_mult;
extern float animated_obstacle_static_light_mult;
extern float static_sound_identity_dist;
extern float spotlight_range, spotlight_level;
extern int32_t spot_frame_disp;
extern int32_t spot4_frame_disp;
extern float spot4_radius, spot4_range, spot4_level, spot4_full;
extern float spot3_start_val, spot3_amplitude;
extern uint8_t spot_color[3], spot4_color[3], spot3_color[3];
extern int32_t spot_alpha;
extern uint8_t spot3_flash_color[3], spot_flash_color[3];

// For the triggers: the kind of an animated obstacle's definition (0 for any other obstacle), and
// setting its state (the switched kind is set to 2 when a trigger takes it).
int animatedObstacleKind(Obstacle* obstacle);
void setAnimatedObstacleState(Obstacle* obstacle, int state);
