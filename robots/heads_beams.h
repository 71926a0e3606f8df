// The beam and pulse weapon heads: laser, pulse gun, eraser, holo (tornado), infector, buzzer and force field.
#pragma once
#include <cstdint>

#include "robots/robot_head.h"

class Head_Laser : public RobotHead {
 public:
  explicit Head_Laser(HeadDefinition* def) : RobotHead(def, "Head_Laser") {}
  int GetClassId() const override { return 12; }
  bool ShootAtPoint(const float point[4]) override;
  bool ShootAtRobot(Robot* target) override;
};

class Head_PulseGun : public RobotHead {
 public:
  explicit Head_PulseGun(HeadDefinition* def) : RobotHead(def, "Head_PulseGun") {}
  int GetClassId() const override { return 14; }
  bool ShootAtPoint(const float point[4]) override;
  bool ShootAtRobot(Robot* target) override;
};

// Unboostered, the eraser picks only robots next to it or in the middle of a step.
class Head_Eraser : public RobotHead {
 public:
  explicit Head_Eraser(HeadDefinition* def) : RobotHead(def, "Head_Eraser") {}
  int GetClassId() const override { return 13; }
  bool ShootAtPoint(const float point[4]) override;
  bool ShootAtRobot(Robot* target) override;
  bool CanSeeRobot(Robot* other) override;
  bool CanTarget(Robot* other) override;
  void GetTargetArea(RoutePoint* out, RoutePoint target) override;
  void ScanEnemies(EnemyListEntry* list, int count) override;
};

class Head_Holo : public RobotHead {
 public:
  explicit Head_Holo(HeadDefinition* def) : RobotHead(def, "Head_Holo") {}
  int GetClassId() const override { return 23; }
  bool ShootAtPoint(const float point[4]) override;
  bool ShootAtRobot(Robot* target) override;
  bool CanTarget(Robot* other) override;
  bool IsUntargetable(Robot* other) override;
};

// Two barrels: both at once, or in turn when boostered.
class Head_Infector : public RobotHead {
 public:
  explicit Head_Infector(HeadDefinition* def) : RobotHead(def, "Head_Infector") {}
  int GetClassId() const override { return 21; }
  bool ShootAtPoint(const float point[4]) override;
  bool ShootAtRobot(Robot* target) override;
  bool IsUntargetable(Robot* other) override;
  // The head's fields, then the barrel toggle as a word.
  void Serialize(Archive& archive) override;
  uint8_t toggle = 0;
};

class Head_Buzzer : public RobotHead {
 public:
  explicit Head_Buzzer(HeadDefinition* def) : RobotHead(def, "Head_Buzzer") {}
  int GetClassId() const override { return 19; }
  bool ShootAtPoint(const float point[4]) override;
  bool ShootAtRobot(Robot* target) override;
  float GetShootRange() override;
};

constexpr int FORCE_FIELD_MAX_LINKS = 4;

class ForceField;

// Never shoots: links its robot with nearby force-field robots of its player. Each link keeps its partner
// and its band: the link is dropped (the band's countdown set) before either robot can be removed, so
// neither is ever freed while the head holds it.
class Head_ForceField : public RobotHead {
 public:
  explicit Head_ForceField(HeadDefinition* def) : RobotHead(def, "Head_ForceField") {}
  int GetClassId() const override { return 11; }
  bool ShootAtPoint(const float*) override { return false; }
  bool ShootAtRobot(Robot*) override { return false; }
  bool CanAttackRobots() override { return false; }
  void Update() override;
  void PostUpdate() override;
  void UpdateLinks();
  bool LinksTo(const Robot* partner) const;
  void DropLink(int i);
  Robot* linked[FORCE_FIELD_MAX_LINKS] = {};
  ForceField* fields[FORCE_FIELD_MAX_LINKS] = {};
  int32_t linkCount = 0;
  int32_t countdown = 0;
};

// The heads above for their class names, or null.
RobotHead* createBeamHead(HeadDefinition* def, const char* className);

extern float eraser_level, eraser_spread, eraser_displacement, boostered_buzzer_range, force_field_tollerance1,
    force_field_tollerance2, tornado_displacement, tornado_spread;
extern int32_t buzzer_timeout, forcefield_timeout;
// Force-field partners refused because the head had no room for another link.
extern int32_t gForceFieldLinksRefused;
