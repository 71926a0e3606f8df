// The thrown and area weapon heads: nitrogen grenades, oiler, nuke, magnet, disturber, mine spreader, alien.
#pragma once
#include <cstdint>

#include "robots/robot_head.h"

// Two barrels used in turn.
class Head_NitrogenGrenades : public RobotHead {
 public:
  explicit Head_NitrogenGrenades(HeadDefinition* def) : RobotHead(def, "Head_NitrogenGrenades") {}
  int GetClassId() const override { return 15; }
  bool ShootAtPoint(const float point[4]) override;
  bool ShootAtRobot(Robot* target) override;
  int32_t barrel = 0;
};

class Head_Oiler : public RobotHead {
 public:
  explicit Head_Oiler(HeadDefinition* def) : RobotHead(def, "Head_Oiler") {}
  int GetClassId() const override { return 16; }
  bool ShootAtPoint(const float point[4]) override;
  bool ShootAtRobot(Robot* target) override;
  bool CanTarget(Robot* other) override;
};

// The robot blows itself up: the first shot arms it, the second goes off.
class Head_Nuke : public RobotHead {
 public:
  explicit Head_Nuke(HeadDefinition* def) : RobotHead(def, "Head_Nuke") {}
  int GetClassId() const override { return 17; }
  bool ShootAtPoint(const float point[4]) override;
  bool ShootAtRobot(Robot* target) override;
  bool CanRetarget() override { return false; }
};

class Head_Magnetic : public RobotHead {
 public:
  explicit Head_Magnetic(HeadDefinition* def) : RobotHead(def, "Head_Magnetic") {}
  int GetClassId() const override { return 18; }
  void StartReload() override;
  bool ShootAtPoint(const float point[4]) override;
  bool ShootAtRobot(Robot* target) override;
};

class Head_Disturber : public RobotHead {
 public:
  explicit Head_Disturber(HeadDefinition* def) : RobotHead(def, "Head_Disturber") {}
  int GetClassId() const override { return 20; }
  bool ShootAtPoint(const float point[4]) override;
  bool ShootAtRobot(Robot* target) override;
  float GetShootRange() override;
};

class Head_MineSpreader : public RobotHead {
 public:
  explicit Head_MineSpreader(HeadDefinition* def) : RobotHead(def, "Head_MineSpreader") {}
  int GetClassId() const override { return 22; }
  bool ShootAtPoint(const float point[4]) override;
  bool ShootAtRobot(Robot* target) override;
  bool CanSeeCell(float, float) override { return true; }
  bool CanTarget(Robot* other) override;
  bool CanRetarget() override { return false; }
  bool IsUntargetable(Robot* other) override;
  float GetShootRange() override;
};

// The alien walker's weapon: a rocket pair and a laser; it sees only ahead.
class Head_Alien : public RobotHead {
 public:
  explicit Head_Alien(HeadDefinition* def) : RobotHead(def, "Head_Alien") {}
  bool ShootAtPoint(const float point[4]) override;
  bool ShootAtRobot(Robot* target) override;
  bool CanSeeRobot(Robot* other) override;
};

// The head of that class name among the heads above, or null.
RobotHead* createAreaHead(HeadDefinition* def, const char* className);

extern int32_t nuke_earth_quake_len, magnetic_shoot_frame, magnetic_damage;
extern float mine_boostered_range, alien_rocket_spread, alien_rocket_level;
