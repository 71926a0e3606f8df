// A timer object that holds a built world object outside the active-object list and adds it later.
#pragma once
#include "robots/free_object.h"

class DelayedSpawn : public FreeObject {
 public:
  // Takes ownership of held (not yet in the list) until it is spawned or destroyed.
  DelayedSpawn(FreeObject* held, int delay);
  // An object still held when the spawn itself is destroyed (a level's end) goes with it.
  ~DelayedSpawn() override;
  void Draw() override {}
  void DrawGround() override {}
  void UpdatePos() override;
  void PostUpdate() override;

  FreeObject* held;
  int32_t delay;
  uint8_t spawned = 0;
};

// Builds a DelayedSpawn for the object and puts it into the active-object list.
DelayedSpawn* spawnDelayed(FreeObject* held, int delay);
