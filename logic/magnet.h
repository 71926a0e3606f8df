// The magnetic head's throw: the victim is lifted, flung away from the shooter, spun and bounced.
#pragma once
#include <cstdint>

#include "robots/free_object.h"

class Robot;

class Magnet : public FreeObject {
 public:
  // Deals magneton_damage to the victim at once; the throw starts when the object enters the list.
  Magnet(Robot* attacker, Robot* victim, bool deadly);
  void Draw() override {}
  void DrawGround() override {}
  void UpdatePos() override;
  void PostUpdate() override;

  // Both robots by id: either may be removed while the throw waits or runs.
  uint32_t attackerId;
  uint32_t victimId;
  float startPos[3];
  float direction[3];
  float hSpeed;
  float vSpeed;
  int32_t stopped = 0;
  int32_t rotSpeed;
  int32_t deadly;
  int32_t bounces = 0;

 private:
  void Hit(Robot* victim, Robot* attacker);
  bool Move(Robot* victim, const float to[3]);
};

// Builds the magnet and holds it small_attract_delay frames in a delayed spawn.
void fireMagnet(Robot* attacker, Robot* victim, uint8_t boostered);
// True when the cell under the point is blocked in either layer.
bool isBlockedAt(float x, float y);
// True when the point or one of its four neighbours illegal_pos_radius away is blocked.
bool isIllegalPosition(float x, float y, float z);
// The nearest cell within maxRing rings of (cx, cy) whose layer has no robot and no block, rings outward,
// each ring row by row; false when there is none.
bool nearestFreeCell(int layer, int cx, int cy, int maxRing, int* outX, int* outY);

extern float illegal_pos_radius, small_magnet_hspeed, small_magnet_hdecel, small_magnet_vspeed,
    small_magnet_vdecel, small_magnet_bounce, small_magnet_stop_level;
extern int32_t small_magnet_rot_speed, small_magnet_rot_decel, magneton_damage, magneton_jebut_damage,
    small_attract_delay;
