// The oiler's can and the slick it leaves: oil (or glue) on the cells round the burst for a while.
#pragma once
#include <cstdint>

#include "robots/free_object.h"

class OilCanister : public FreeObject {
 public:
  OilCanister(int owner, const float start[3], const float target[3], bool boostered);
  void Draw() override;
  void DrawGround() override {}
  void UpdatePos() override;

  int32_t owner;
  float pos[4];
  float dir[3];
  float hSpeed, vSpeed;
  int32_t state = -1;
  uint8_t boostered;
  uint32_t lastHitId = 0;
  int32_t visible = 0;
};

class OilSplash : public FreeObject {
 public:
  // Marks the cells at once; the destructor takes the oil away again.
  OilSplash(int owner, const float point[3], bool boostered);
  ~OilSplash() override;
  void Draw() override {}
  void DrawGround() override;
  void UpdatePos() override;

  int32_t cellRect[4];
  int32_t life;
  int32_t birthFrame;
  float pos[4];
  uint8_t amount;
  uint8_t boostered;
  int32_t owner;
  float centre[3];  // the centre vertex: the burst point's 128-unit square's middle, at the burst's ground height
  float rimScale[16];
};

// The heading is the shot's (the robot's heading and head turn); the canister flies straight at its target
// and does not read it.
void throwOil(int owner, const float start[3], int heading, const float target[3], uint8_t boostered);

extern int32_t oil_range, oil_timeout, oil_max_frame, oil_grenade_timeout;
extern float oil_scale, oil_grow_scale, oil_height_scale, oil_light_mult;
