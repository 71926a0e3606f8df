// Leg kinds that move in ways of their own: rolling, jumping, teleporting, flying and hovering.
#pragma once
#include "robots/legs.h"

extern float kangaroo_dust_scale, kangaroo_center_disp;
extern int32_t kangaroo_dust_start_frame, kangaroo_start, kangaroo_end, kangaroo_sound_start_frame;
extern int32_t kangaroo_frame_count;
extern float propeller_height, propeller_fly_height, jetpack_height, jetpack_fly_height, hovercraft_height;
extern int32_t teleport_timeout, teleport_disapear_time, teleport_apear_time;
extern float jetpack_min_flame_level, jetpack_flame_level, jetfire_displacement;
extern int32_t initial_cubek_timeout;

// Folds into a cube (the robot's stop_counter 30) to roll from cell to cell; stands open as a cross that
// also holds its four straight neighbours.
class Legs_Cube : public RobotLegs {
 public:
  Legs_Cube(LegsDefinition* d, const char* n);
  // Off the grid through its own Hide: the base destructor's Hide no longer reaches this kind's.
  ~Legs_Cube() override;
  void Update() override;
  void StartWalk() override { frame = 0; }
  void ContinueWalk(bool standStill) override;
  void StopWalk() override {}
  bool TurnsToWalk() override { return false; }
  bool CanEndSegment() override { return frame == 0; }
  int FindPath(RoutePoint goal, int mode) override;
  bool AllowsShooting() override;
  bool CanStopWalking() override;
  float GetDrawOffsetX() override;
  float GetDrawOffsetY() override;
  void Hide() override;
  void Show() override;
  void SetSegment(const RoutePoint* from, const RoutePoint* to) override;
  bool CanAcceptMove() override { return !segment_walking; }
  bool IsFlying() override { return true; }
  // The bare legs' data: the roll is read back from the segment's ends.
  void Serialize(Archive& ar) override;

  RoutePoint roll_to = {0, 0, 0};
  RoutePoint roll_from = {0, 0, 0};
  int32_t roll_pause = 0;
};

// Jumps, also over several cells along a row or column, with a pause on the ground between jumps.
class Legs_Kangaroo : public RobotLegs {
 public:
  Legs_Kangaroo(LegsDefinition* d, const char* n);
  ~Legs_Kangaroo() override;
  int GetClassId() const override { return 35; }
  void StartWalk() override { frame = 0; }
  void ContinueWalk(bool standStill) override;
  void StopWalk() override {}
  void UpdateHeight() override;
  bool CanEndSegment() override { return frame == 0; }
  int FindPath(RoutePoint goal, int mode) override;
  bool CanStep(int layer, int x1, int y1, int x2, int y2) override;
  bool CanStepIgnoringRobots(int layer, int x1, int y1, int x2, int y2) override;
  bool AllowsShooting() override { return true; }
  bool CanStopWalking() override { return frame == 0; }
  void Hide() override;
  void Show() override;
  void SetSegment(const RoutePoint* from, const RoutePoint* to) override;
  void EndSegment() override { long_jump = 0; }
  bool CanAcceptMove() override { return !segment_walking; }

  uint8_t long_jump = 0;
  float jump_speed = 0.0f;
  int32_t jump_to_x = 0, jump_to_y = 0;
  int32_t jump_delay = 0;
  int32_t take_off_x = 0, take_off_y = 0;
  int32_t take_off_marked = 0;

 private:
  bool TunnelFreeBetween(int x1, int y1, int x2, int y2);
};

// Vanishes, and at phase 90 of 180 reappears on the next route cell.
class Legs_Teleport : public RobotLegs {
 public:
  Legs_Teleport(LegsDefinition* d, const char* n);
  int GetClassId() const override { return 38; }
  // The legs' fields, then teleport_timeout.
  void Serialize(Archive& archive) override;
  void StartWalk() override {}
  void ContinueWalk(bool standStill) override;
  void StopWalk() override;
  bool CanEndSegment() override;
  int FindPath(RoutePoint goal, int mode) override;
  bool AllowsShooting() override { return !segment_walking; }
  void SetSegment(const RoutePoint* from, const RoutePoint* to) override;
  void EndSegment() override;
  bool CanAcceptMove() override { return !segment_walking; }

  int32_t teleport_timeout;
  RoutePoint destination = {0, 0, 0};
  int32_t phase = 0;
};

// Legs that climb to a flying height and move only once they are there.
class FlyingLegs : public RobotLegs {
 public:
  using RobotLegs::RobotLegs;
  void StartWalk() override {}
  void ContinueWalk(bool standStill) override;
  void StopWalk() override {}
  bool IsFlying() override { return true; }

  int32_t prev_route_sign = 0;
  float fly_z = 0.0f;

 protected:
  void ClimbTowardsFlyZ();
  // Restarts the engine sound when a route starts or ends, else keeps it on the robot.
  void EngineSound(int idleSample, int routeSample);
};

class Legs_Propeller : public FlyingLegs {
 public:
  Legs_Propeller(LegsDefinition* d, const char* n);
  int GetClassId() const override { return 40; }
  void UpdateHeight() override;
  void SetSegment(const RoutePoint* from, const RoutePoint* to) override;

  uint8_t silent_engine = 0;
};

// Not a registered class: the propeller's identity, its own walking sound and no engine.
class Legs_Antigrav : public Legs_Propeller {
 public:
  Legs_Antigrav(LegsDefinition* d, const char* n);
};

class Legs_JetPack : public FlyingLegs {
 public:
  Legs_JetPack(LegsDefinition* d, const char* n);
  int GetClassId() const override { return 39; }
  void UpdateHeight() override;
  void SetSegment(const RoutePoint* from, const RoutePoint* to) override;
  bool CanEnterCell(int x, int y) override;
  void DrawEffects() override;
};

class Legs_Hovercraft : public RobotLegs {
 public:
  Legs_Hovercraft(LegsDefinition* d, const char* n);
  int GetClassId() const override { return 37; }
  void StartWalk() override {}
  void ContinueWalk(bool standStill) override;
  void StopWalk() override {}
  void UpdateHeight() override;
  bool IsFlying() override { return true; }
};

class Animat;
// The jet-flame model (effect\jetflame): loaded by the interface graphics start-up (loadJetflameModel, which
// always looks again), or else by the first flame drawn. A missing file is fatal (the model loaders).
bool loadJetflameModel();
Animat* jetflameModel();
// Each build's drawing of the flame model at a point: translucent and additive, in white.
void drawJetFlame(Animat* flame, float x, float y, float z, int angle, int frame);
// The jet-pack flame's height for legs drawn at z: it bobs with the legs model's seat in the animation's
// frame (none without a model), raised by jetpack_flame_level.
float jetFlameHeight(const Animat* legsModel, int anim, int frame, float z);
