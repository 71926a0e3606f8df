// Rockets: the projectile base, its parameter sets, the guided rocket pair and the heat-guided missile.
#pragma once
#include <cstdint>

#include "robots/free_object.h"
#include "battlefield/route_search.h"
#include "core/adjust.h"
#include "core/sound/sound.h"
#include "logic/effect_look.h"

class Robot;
class FireTrail;
class SmokeTrail;

// Damage, horizontal speed, boostered horizontal speed and turn speed of one kind of shot.
struct RocketParams {
  int32_t fp = 0;
  float hs = 0.0f;
  float bhs = 0.0f;
  int32_t ts = 0;
};

// A parameter set as one adjustable: "fp:%d hs:%f bhs:%f ts:%d" in adjust.ini, "fp= hs= bs= ts=" on the console.
class RocketParamsAdjustable : public Adjustable {
 public:
  RocketParamsAdjustable(const char* name, RocketParams* record) : Adjustable(name, record) {}
  void SetValue(const char* text, char* message, size_t messageSize) override;
  void PrintValue(char* buffer, size_t size) override;
  void WriteLine(char* buffer, size_t size) override;
  void Load(IniFile& ini) override;
  void LineNotWritten() override;
  RocketParams* Record() const { return static_cast<RocketParams*>(variable); }
};
// Parses "fp:%d hs:%f bhs:%f ts:%d"; fields that do not parse keep their value.
void parseRocketParams(const char* text, RocketParams* out);

extern RocketParams guided_rocket, alien_guided_rocket, trailed_rocket, chain_gun_params;
extern int32_t log_rocket, timeout_to_ignore_building, log_test_hitting, rocket_robot_hit_dist;
extern float rocket_explosion_displacement;
extern float guided_rocket_amplitude;
extern int32_t super_booster;
extern int32_t trailed_rocket_final_timeout;
extern float trailed_rocket_trail_delay, trailed_vert_accuracy, trailed_vert_speed, trailed_dest_height;
extern int32_t log_trailed_rocket;

// A shot flying as a single point; z is stored negated (stored = -world z).
class Rocket : public FreeObject {
 public:
  Rocket(Robot* owner, int player, const float start[3], int heading, const float target[3]);
  ~Rocket() override;
  void Draw() override {}
  void DrawGround() override {}
  void UpdatePos() override;
  void PostUpdate() override;
  virtual void HitTheGround(float point[3]);
  virtual void HitTheObstacle(float point[3]);
  virtual void HitTheRobot(Robot* robot);
  virtual void SteerStep(uint8_t wanted);
  virtual void FlyStep();
  virtual void InitFlight();
  virtual void StartLight();
  virtual void StartSound() {}
  virtual void MoveEffects(const float point[3]);
  virtual void MoveSound(const float point[3]) { (void)point; }
  virtual void StopEffects();
  // Empty in every kind; the destructor calls this base version before the effects stop.
  virtual void OnDestroy() {}
  Robot* Owner() const;

  float pos[3];
  // The position's fourth component: a flying mine carries its robot's; the flight never reads it.
  float posW = 0.0f;
  int32_t heading;
  float target[3];
  int32_t player;
  int32_t age = 0;
  int32_t stepsPerUpdate = 1;
  float flightDistance = 0.0f;
  float travelled = 0.0f;
  float hSpeed = 0.0f;
  float vSpeed = 0.0f;
  RocketParams* params;
  SoundHandle soundHandle{};
  uint8_t boostered = 0, ignoreTerrain = 0, pierce = 0;
  // Robots are remembered by id: the firing robot and the one a piercing shot hit last.
  uint32_t ownerId = 0;
  uint32_t lastHitRobotId = 0;
  int32_t lightSlot = -1;
  // Adds a constructed shot to the world and starts its flight, light and sound.
  static void Launch(Rocket* shot, bool boostered);
};


class Animat;
// Where and how a rocket's body is drawn.
struct RocketBody {
  float x = 0.0f, y = 0.0f, z = 0.0f;
  int angle = 0;
  uint32_t colour = 0;
  EffectLook look = EffectLook::Body;
  // Drawn scaled by `scale` on all three axes (the alien rocket's body).
  bool scaled = false;
  float scale = 1.0f;
  // The rocket's trail was drawn just before the body.
  bool afterTrail = false;
  // The engine's builds draw it in the render state and constant colour as they stand (`colour` unused).
  bool keepsState = false;
};
// A rocket's body model in its colour, drawn by the build (each defines it); the engine's builds draw it
// in the given look (a body after its trail writing depth), the Direct3D-style build solid, writing depth
// in the solid look and after a trail (whose drawing ends with depth writes back on).
void drawRocketBodyModel(Animat* model, const RocketBody& body);
void drawRocketBodyEngine(Animat* model, const RocketBody& body);

class GuidedRocket : public Rocket {
 public:
  GuidedRocket(Robot* owner, int player, const float start[3], int heading, const float target[3], int boost);
  ~GuidedRocket() override;
  void Draw() override;
  void AddLights(int* lightCount) override;
  void HitTheRobot(Robot* robot) override;
  void FlyStep() override;
  void StartLight() override;
  void StartSound() override;
  void MoveEffects(const float point[3]) override;
  void MoveSound(const float point[3]) override;
  void StopEffects() override;
  void SpawnSubRockets();
  // The sideways weave: amplitude times `side`, phase phi in 256 steps (x by cos phi, y by sin phi).
  void Weave(float amplitude, int phi);

  uint32_t glowColour = 0;
  int32_t spin = 0;
  float side = 0.0f;
  FireTrail* trail = nullptr;
  int32_t boost = 0;
  int32_t superBoost = 0;
  int32_t glowKind = 16;
  uint32_t trailColour = 0xFFFF00;
};

constexpr int TRAILED_ROUTE_SIZE = 512;

// The heat-guided missile: flies a planned route over the grid at a kept height, leaving smoke.
class TrailedRocket : public FreeObject {
 public:
  TrailedRocket(Robot* owner, int player, const float start[3], int heading, const float target[3]);
  ~TrailedRocket() override;
  void Draw() override;
  void AddLights(int* lightCount) override;
  void DrawGround() override {}
  void UpdatePos() override;
  void PostUpdate() override;

  SmokeTrail* smoke = nullptr;
  float pos[3];
  float destHeight;
  int32_t heading;
  int32_t player;
  float hSpeed;
  SoundHandle soundHandle{};
  int32_t lightSlot = -1;
  int32_t glowKind = 12;
  uint32_t ownerId = 0;
  uint8_t failed = 0;
  RoutePoint route[TRAILED_ROUTE_SIZE];
  int32_t waypoint = -1;
};

extern uint8_t gSilentRocketTest, gRocketPathFailed;

void fireGuidedRockets(Robot* owner, int player, const float startA[3], const float startB[3], int heading,
                       const float target[3], bool boostered);
void fireTrailedRocket(Robot* owner, int player, const float start[3], int heading, const float target[3]);
// Cuts a heat-guided missile's planned route of *n points to its two ends when they see each other.
void shortenRocketRoute(RoutePoint* route, int32_t* n);

// The nearest robot of another player within the 7 x 7 cells around the point (cell order, layer 0 then 1).
Robot* findNearestEnemyRobot(int player, float x, float y, float* dist2);
// One steering step of a heading towards the wanted one (a tie turns +1).
int steerOneStep(int heading, int wanted);
// The display-frame counter that turns the trailed rockets' smoke circle, back at its start.
void resetEffectDisplayFrameForTests();
// Whether a point hits an obstacle cell, or the terrain (both with the 40/160 band rule).
bool rocketHitsObstacle(float x, float y);
bool rocketHitsTerrain(float x, float y, float z);
