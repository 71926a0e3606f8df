// Flying mines: thrown by a boostered mine spreader, they arm the mine countdown of the robot they strike.
#pragma once
#include <cstdint>

#include "logic/rockets.h"

class FlyingMine : public Rocket {
 public:
  FlyingMine(Robot* owner, int player, const float start[3], int heading, const float target[3]);
  // From the game allocator under the mine module's own name.
  static void* operator new(size_t size);
  static void operator delete(void* block) { freeMemory(block); }
  void Draw() override;
  void AddLights(int* lightCount) override;
  void HitTheRobot(Robot* robot) override;
  void StartLight() override;
  void StartSound() override;
  void MoveSound(const float point[3]) override;
  // The glow's picture over the mine, the same in every build (each sets its device state around it);
  // brightness 0..255 goes in as the picture's alpha.
  void DrawGlowShape() const;
  // The glow's brightness by the share of the flight travelled: 255 until fmine_decay_start, then
  // falling to fmine_final_alpha at the end (clamped to 0..255).
  uint32_t GlowLevel() const;
};

// Each build's drawing of a flying mine's glow: its device state around FlyingMine::DrawGlowShape.
void drawFlyingMineGlow(const FlyingMine& mine);

// Launches a mine from the robot's front, at its head's height from the logic, towards the point.
void launchFlyingMine(Robot* robot, const float target[3]);

extern RocketParams fmine_rocket;
extern float fmine_start_disp, fmine_start_level, fmine_level;
extern uint8_t fmine_flash_color[3];
extern int32_t hide_fmine;
extern float fmine_decay_start, fmine_final_alpha;
// The mine countdown a struck robot gets.
extern int32_t mine_timeout;
