// Nitrogen grenades: lobbed, bouncing grenades that burst into a freezing cloud.
#pragma once
#include <cstdint>

#include "robots/free_object.h"

// Moves along a lobbed arc, hurts each enemy it passes once, bounces on solid ground, then counts
// down and bursts. The burst freezes nearby enemies and, unless the grenade landed in water or
// acid, leaves a cloud.
class NitrogenGrenade : public FreeObject {
 public:
  NitrogenGrenade(int owner, const float start[3], const float target[3], bool boostered);
  void Draw() override;
  void DrawGround() override {}
  void UpdatePos() override;

  int32_t owner;
  float pos[4];
  float dir[2];
  float hSpeed, vSpeed;
  // -1 while flying; after landing, the number of frames counted toward burstDelay.
  int32_t state = -1;
  int32_t burstDelay = 0;
  uint8_t boostered;
  int32_t spin = 0;
  // The id of the enemy hurt while in contact, or 0 when no enemy is near.
  uint32_t lastHitId = 0;
  int32_t visible = 0;

 private:
  void Fly();
  void Burst();
};

// A picture-only cloud that fades and grows until its life runs out.
class NitrogenCloud : public FreeObject {
 public:
  explicit NitrogenCloud(const float point[3]);
  void Draw() override;
  void DrawGround() override {}
  void UpdatePos() override;

  // The frames left; these set both the brightness and the elapsed time used for the growth.
  int32_t life;
  float pos[4];
};

void throwGrenade(int owner, const float start[3], int heading, const float target[3], uint8_t boostered);

extern int32_t nitro_cloud_timeout, cloud_alpha_scale, grenade_timeout, grenade_range, freeze_timeout;
extern float nitro_cloud_level, cloud_start_scale, cloud_scale_add, cloud_max_scale;
