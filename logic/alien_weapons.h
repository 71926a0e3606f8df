// The alien walker's shots: a pair of alien rockets that shoot small rockets ahead, and a fan of red bolts.
#pragma once
#include <cstdint>

#include "logic/rockets.h"
#include "logic/weapons2.h"

class Robot;

extern uint8_t alien_trail_color[3];
extern float alien_rocket_scale, alien_rocket_speed, alien_rocket_glow_displacement, alien_rocket_glow_level,
    alien_rocket_glow_size, alien_trail_start_scale, alien_trail_scale_mult, alien_rocket_amplitude,
    small_alien_rocket_range;
extern int32_t alien_disp_scale, alien_trail_update_every, alien_max_timeot, alien_min_timeout,
    alien_rocket_shoot_every, alien_rocket_shoot_spread;
extern float alien_laser_disp, alien_laser_level, alien_laser_range, alien_laser_level_adjust;
extern int32_t alien_laser_spread, alien_laser_angle_add, alien_laser_delay, alien_laser_alpha;
extern uint8_t alien_laser_flash_color[3];

// A guided rocket that flies level, weaves later and longer, and shoots small rockets ahead as it flies.
class AlienRocket : public GuidedRocket {
 public:
  AlienRocket(Robot* owner, int player, const float start[3], int heading, const float target[3], int boost);
  void Draw() override;
  void FlyStep() override;
  void InitFlight() override;
  void StartLight() override;
  void MoveEffects(const float point[3]) override;
  // Shoots one small rocket ahead, spread at random.
  void ShootSmallRocket();
  int32_t shotCounter = 0;
};

// The small rocket an alien rocket shoots: no owner, fights for player 3.
class AlienGuidedRocket : public GuidedRocket {
 public:
  AlienGuidedRocket(const float start[3], int heading, const float target[3]);
};

// The alien bolt: a laser bolt drawn as a red shot, heard only now and then.
class AlienLaser : public Laser {
 public:
  using Laser::Laser;
  void Draw() override;
  void AddLights(int* lightCount) override;
  void StartLight() override;
  void StartSound() override;
};

// The player the small alien rockets fight for.
constexpr int ALIEN_ROCKET_PLAYER = 3;

void fireAlienRockets(Robot* robot, int player, const float startA[3], const float startB[3], int heading,
                      const float target[3], uint8_t boostered);
void fireAlienLaser(Robot* robot, const float target[3], uint8_t boostered);
