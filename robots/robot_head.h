// The weapon part of a robot: aiming, reloading, sight, target choice, and the weapon heads' shots.
#pragma once
#include <cstdint>
#include "robots/parts.h"
#include "battlefield/route_search.h"

struct EnemyListEntry;

class RobotHead : public RobotPart {
 public:
  RobotHead(HeadDefinition* def, const char* className);
  HeadDefinition* Def() const { return static_cast<HeadDefinition*>(definition); }
  int GetClassId() const override { return 7; }
  const char* GetClassName() const override { return className; }
  // The part's fields, then the 44-byte block from the spare byte to hold.
  void Serialize(Archive& archive) override;

  void Update() override;
  virtual bool ShootAtPoint(const float point[4]);
  virtual bool ShootAtRobot(Robot* target);
  virtual void SetTargetPoint(const float point[4]);
  virtual void TurnToTarget();
  // Two hooks every head class leaves empty; nothing calls them.
  virtual void SpareHookA() {}
  virtual void SpareHookB() {}
  virtual bool CanShootNow();
  virtual bool IsReloaded() { return after_shot == 0; }
  virtual void StartReload();
  virtual bool CanSeeCell(float x, float y);
  virtual bool HasLineOfFire(float x, float y);
  virtual bool CanSeeRobot(Robot* other);
  virtual bool CanTarget(Robot* other);
  virtual bool CanAttackRobots() { return true; }
  virtual bool CanRetarget() { return true; }
  virtual bool IsUntargetable(Robot* other);
  virtual void GetTargetArea(RoutePoint* out, RoutePoint target);
  virtual void ScanEnemies(EnemyListEntry* list, int count);
  // Bit 0 (seen) or bit 1 (not seen) of every entry, by CanSeeRobot.
  void MarkSightFlags(EnemyListEntry* list, int count);
  // The shoot range squared (callers compare it with squared distances).
  virtual float GetShootRange();
  virtual Robot* FindNearestEnemy(Robot* self, float* value);

  uint8_t spare = 0;
  uint8_t head_turn = 0;
  uint8_t head_flag = 1;
  uint8_t aiming = 0;
  float aim_point[4] = {0, 0, 0, 0};
  int32_t reload = 0;
  int32_t reload_total = 0;
  int32_t anim_length = 0;
  int32_t after_shot = 0;
  int32_t scan_countdown = 0;
  int32_t hold = 0;
};

// The chain gun: an instant hit on the robot, or damage to a base and a spark at a ground point.
class Head_UltraChainGun : public RobotHead {
 public:
  explicit Head_UltraChainGun(HeadDefinition* def) : RobotHead(def, "Head_UltraChainGun") {}
  int GetClassId() const override { return 8; }
  bool ShootAtPoint(const float point[4]) override;
  bool ShootAtRobot(Robot* target) override;
};

// A pair of guided rockets from the two tubes.
class Head_RocketLauncher : public RobotHead {
 public:
  explicit Head_RocketLauncher(HeadDefinition* def) : RobotHead(def, "Head_RocketLauncher") {}
  int GetClassId() const override { return 9; }
  bool ShootAtPoint(const float point[4]) override;
  bool ShootAtRobot(Robot* target) override;
};

// Heat-guided missiles that fly a route over the grid; they see every robot that is not camouflaged.
class Head_HeatGuided : public RobotHead {
 public:
  explicit Head_HeatGuided(HeadDefinition* def) : RobotHead(def, "Head_HeatGuided") {}
  int GetClassId() const override { return 10; }
  bool ShootAtPoint(const float point[4]) override;
  bool ShootAtRobot(Robot* target) override;
  bool CanSeeCell(float x, float y) override;
  bool HasLineOfFire(float x, float y) override;
  bool CanSeeRobot(Robot* other) override;
  void ScanEnemies(EnemyListEntry* list, int count) override;
};

// The trace of the sight scan's draw names one fixed site for every head, so the network debug logs of
// two builds (or of a build whose head sources moved about) still compare line by line.
inline constexpr const char* HEAD_SCAN_TRACE_MODULE = "head";
inline constexpr int HEAD_SCAN_TRACE_LINE = 72;

// Builds the head class the name stands for; another name (the archive's blank of the base class) gets
// the base, which never fires.
RobotHead* createHeadOfClass(HeadDefinition* def, const char* className);

// Head adjustables.
extern float ground_level_to_shoot, guided_rocket_spread, guided_rocket_level, trailed_rocket_level;
extern float ground_spark_level;
extern int32_t after_shot_return_time, base_reload_time, buzzer_const_frame, buzzer_shoot_timeout;
extern int32_t targetting_tollerancy;

// Angular distance of two 256-step angles, and n turn steps of c towards a (a tie turns +1).
int angleDistance256(int a, int b);
uint8_t turnSteps(uint8_t c, int a, int n);
// The 256-step direction from one point to another, rounded (ties to even).
int headingTo(float fromX, float fromY, float toX, float toY);
extern float oil_threshold;
extern int32_t show_robot_sight;
