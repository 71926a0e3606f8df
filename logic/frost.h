// Frost on a body of water: the ice spreads a ring of cells per frame, holds, then thaws ring by ring.
#pragma once
#include <cstdint>

#include "robots/free_object.h"

constexpr int FROST_QUEUE_SIZE = 16384;

class GroundPatch : public FreeObject {
 public:
  GroundPatch(int cx, int cy);
  ~GroundPatch() override;
  void Draw() override {}
  void DrawGround() override {}
  void UpdatePos() override;
  int IsGroundPatch() override { return 1; }

  int32_t timeout;
  int32_t bbox[4] = {100000, 100000, 0, 0};
  int32_t startX, startY;
  uint8_t frozenDone = 0;
  uint8_t thawing = 0;
  // Born on ice another patch froze: its thaw first takes in the ice connected to its start cell.
  uint8_t bornFrozen = 0;

 private:
  void FreezeStep();
  void ThawStep();
  void StartThaw();
  bool Enqueue(int x, int y);
  void WidenBox(int x, int y);
  void NextRing();
  // Cells by row and column: every cell of a 128 x 128 map has its byte.
  uint8_t visited[128][128] = {};
  int16_t queue[FROST_QUEUE_SIZE];
  int32_t writeIndex = 0, readIndex = 0, ringEnd = 0;
};

// A nitrogen burst at a point: water there starts to freeze; on ice every frost patch is renewed.
void freezeAt(const float point[2]);

extern int32_t nitro_timeout;
