// Explosions: the blast at a point and a destroyed robot's break-up into falling, fading parts.
#pragma once
#include <cstdint>

#include "robots/free_object.h"
#include "core/sound/sound.h"

class Animat;
class Robot;
class ExplosionTrail;

constexpr int EXPLOSION_MAX_BITMAPS = 128;
constexpr int EXPLOSION_MAX_PARTS = 128;

class Explosion : public FreeObject {
 public:
  explicit Explosion(const float centre[3]);
  void Draw() override {}
  void DrawGround() override {}
  void UpdatePos() override { deleteCountdown = 1; }

  int32_t lightAge = 0;
  int32_t frame = 0;
  int32_t lightSlot = -1;
  SoundHandle soundHandle{};
  float centre[3];
  int32_t flags = 0;
};

class RobotExplosion : public Explosion {
 public:
  explicit RobotExplosion(Robot* robot);
  ~RobotExplosion() override;
  void Draw() override;
  void UpdatePos() override;

  Animat* headModel = nullptr;
  Animat* legsModel = nullptr;
  int32_t legsParts = 0;
  int32_t partCount = 0;
  ExplosionTrail* partTrails[EXPLOSION_MAX_PARTS] = {};
  float offsets[EXPLOSION_MAX_PARTS][3] = {};
  float velocities[EXPLOSION_MAX_PARTS][3] = {};
  uint8_t alphas[EXPLOSION_MAX_PARTS] = {};
  int32_t updateCount = 1;
};

void spawnExplosion(const float point[3]);
void spawnRobotExplosion(Robot* robot);

extern int32_t explosion_trail_len, explosion_no, explosion_delay, explosion_speed, hide_explosion,
    robot_explosion_trail_update_every;
extern float explosion_spread, explosion_level, explosion_light_range, exp_start, exp_minz;
// A part's trail at this alpha or fainter is not drawn (a display adjustable).
extern int32_t alpha_threshold;
