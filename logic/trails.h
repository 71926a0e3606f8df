// Trails: rings of an object's recent positions, fed by their owner, fading by themselves once handed over.
#pragma once
#include <cstdint>

#include "robots/free_object.h"
#include "core/adjust.h"

constexpr int TRAIL_MAX_POINTS = 64;

class Trail : public FreeObject {
 public:
  Trail(int capacity, const float start[3]);
  void DrawGround() override {}
  void UpdatePos() override;
  // Moves the head to (x, y, z) by the adding rule; the kinds of trail leave it empty.
  virtual void SetHeadXYZ(float x, float y, float z);
  virtual void AddPoint(const float p[3]);
  virtual void Reset(const float p[3]);
  // The ring entries from the newest, i = 0 .. capacity - 1, skipping the faded ones.
  template <typename F>
  void ForEachDrawn(F f) const {
    for (int i = 0; i < capacity; ++i) {
      if (i < fadeAge) continue;
      f(i, points[(head + i) % capacity]);
    }
  }
  // The ring entry before entry i (one newer), whether drawn or not; null for the newest.
  const float* PreviousEntry(int i) const { return i > 0 ? points[(head + i - 1) % capacity] : nullptr; }

  int32_t addCount = 0;
  int32_t capacity;
  int32_t head = 0;
  int32_t fadeAge = 0;
  float points[TRAIL_MAX_POINTS][3];
  float lastPoint[3];
};

// The heat-guided missile's textured smoke ribbon.
class SmokeTrail : public Trail {
 public:
  SmokeTrail(int capacity, const float start[3], float size, int texture, float decay);
  void Draw() override;
  void UpdatePos() override;
  void SetHeadXYZ(float, float, float) override {}
  float size;
  int32_t texture;
  float decay;
  uint32_t colour = 0x0000FF;
};

// Fire sprites whose older points drift; the guided rockets' trail.
class FireTrail : public Trail {
 public:
  FireTrail(int capacity, const float start[3]);
  void Draw() override;
  void SetHeadXYZ(float, float, float) override {}
  void AddPoint(const float p[3]) override;
  void DrawScaled(float size, float factor);
  void DrawAlpha(int alpha);
  int32_t spriteKind = 0;  // the effect bitmap its sprites come from (set by the constructor)
  uint32_t colour = 0xA0A0A0;
  float drift[TRAIL_MAX_POINTS] = {};
};

// The sparse one-colour trail of a robot explosion's flying parts.
class ExplosionTrail : public FireTrail {
 public:
  using FireTrail::FireTrail;
  void Draw() override { DrawAlpha(128); }
};

// The infector's trail: grey sprites at its points only, shrinking by their own rule.
class InfectorTrail : public FireTrail {
 public:
  using FireTrail::FireTrail;
  void Draw() override;
};

// Hands a finished shot's trail to the active-object list, where it fades by itself. At a game's end
// (the list being emptied) it goes with its shot instead: added behind the emptying walk, it would
// outlive the game and be drawn, faded and freed in the next one.
void releaseTrail(Trail* trail);

extern float fire_trail_size, fire_trail2_size, fire_trail2_decay, fire_trail3_size, fire_trail3_decay;
extern int32_t fire_trail_alpha, fire_trail_intensity, trail_fact_sub, explosion_trail_intensity, exp_trail_every;
extern uint8_t exp_trail_color[3];
