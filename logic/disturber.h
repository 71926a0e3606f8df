// Disturber rings (malfunction or berserk for enemy robots, damage to bases) and the blast waves of a base.
#pragma once
#include <cstdint>

#include "robots/free_object.h"

class Robot;
class Animat;

// A disturb ring's model drawn by the build: softColour (white at the ring's alpha) is the software look
// in the given texture, ownColour the ring's own colour at the same alpha. Each build defines it.
void drawDisturbRingModel(Animat* ring, const float centre[3], float scale, int texture, uint32_t softColour,
                          uint32_t ownColour);
// The software look: the untextured model in the selected texture, added in the colour.
void drawDisturbRingEngine(Animat* ring, const float centre[3], float scale, int texture, uint32_t colour);

class Disturber : public FreeObject {
 public:
  Disturber(Robot* shooter, const float point[3], bool boostered, float growth);
  ~Disturber() override;
  void Draw() override;
  void DrawGround() override {}
  void UpdatePos() override;
  void PostUpdate() override;

  float scale;
  float centre[3];
  int32_t alpha;
  int32_t light = -1;
  float growth;
  uint8_t boostered;
  uint8_t baseHit = 0;
  uint32_t colour = 0;
  // The shooter by id; 0 once it is removed.
  uint32_t shooterId;
  int32_t shooterOwner;
};

class MegaDisturber : public FreeObject {
 public:
  MegaDisturber(int player, const float position[3], float height, float growth);
  ~MegaDisturber() override;
  void Draw() override;
  void DrawGround() override {}
  void UpdatePos() override;

  float scale;
  float centre[3];
  int32_t alpha;
  int32_t light = -1;
  float growth;
  int32_t player;
  float endScale;
  uint8_t baseDone[4];
};

void fireDisturber(Robot* shooter, const float point[3], uint8_t boostered);
void fireMegaDisturber(int player, const float position[3], float height, float growth);
// A ring's effect where it ends: bases in range, or else the enemy robots of the 5 x 5 cells round the point.
void disturbArea(int owner, float x, float y, float range2, uint8_t boostered);

// Set around the one wave of a blast that may blow up other bases.
extern uint8_t gMegaWaveBlowsBases;
// The owner number last given to a berserk robot; each new one takes the next lower number. Every game
// starts it at ROGUE_OWNER_START, so the first berserk robot is -2: -1 is the neutral owner, and a count
// carried over from the games played before would differ between the machines of a network game.
extern int32_t gNextRogueOwner;
constexpr int32_t ROGUE_OWNER_START = -1;
// Radius of the disturb ring model at size 1 (its largest x): the wave's band follows it. Set when the
// effect models load; 100 (the sample model's) before.
extern float gDisturbModelRadius;

extern int32_t mega_disturber_end_scale, disturber_alpha, initial_beserk_timeout, initial_malfunction_timeout,
    disturber_main_base_power, disturb_ring_no, disturb_ring_delay, mega_disturber_damage, blow_up_power;
extern float disturber_start_scale, disturber_end_scale, disturber_scale_add, disturber_level,
    disturber_light_scale, disturber_kill_range, disturb_ring_scale, mega_disturber_kill_range,
    mega_disturber_level;
extern uint8_t disturb_base_color[3], mega_disturb_color[3], disturb_color[3];
