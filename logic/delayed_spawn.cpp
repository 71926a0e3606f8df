// The delayed spawn: counts down, then hands its object to the active-object list.
#include "logic/delayed_spawn.h"

DelayedSpawn::DelayedSpawn(FreeObject* h, int d) : held(h), delay(d) {}

DelayedSpawn::~DelayedSpawn() {
  if (!spawned) delete held;
}

DelayedSpawn* spawnDelayed(FreeObject* held, int delay) {
  DelayedSpawn* s = new DelayedSpawn(held, delay);
  addFreeObject(s);
  return s;
}

void DelayedSpawn::UpdatePos() {
  if (spawned) return;
  if (delay > 0) {
    --delay;
    return;
  }
  deleteCountdown = 1;
  // A held object already marked for deletion is left to PostUpdate, which destroys it.
  if (held->deleteCountdown < 0) {
    addFreeObject(held);
    spawned = 1;
  }
}

void DelayedSpawn::PostUpdate() {
  if (spawned) return;
  held->PostUpdate();
  if (held->deleteCountdown >= 0) {
    delete held;
    held = nullptr;
    spawned = 1;
    deleteCountdown = 1;
  }
}
