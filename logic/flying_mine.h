// Flying mines: thrown by a boostered mine spreader, they arm the mine countdown of the robot they strike.
#pragma once
#include <cstdint>

#include "logic/rockets.h"

class FlyingMine : public Rocket {
 public:
  FlyingMine(Robot* owner, int player, const float start[3], int heading, const float target[3]);
  void Draw() override;
  void AddLights(int* lightCount) override;
  void HitTheRobot(Robot* robot) override;
  void StartLight() override;
  void StartSound() override;
  void MoveSound(const float point[3]) override;
};

// Launches a mine from the robot's front, at its head's height from the logic, towards the point.
void launchFlyingMine(Robot* robot, const float target[3]);

extern RocketParams fmine_rocket;
extern float fmine_start_disp, fmine_start_level, fmine_level;
extern uint8_t fmine_flash_color[3];
extern int32_t hide_fmine;
// The mine countdown a struck robot gets.
extern int32_t mine_timeout;
