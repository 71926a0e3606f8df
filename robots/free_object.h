// World objects besides robots (shots, effects, timers) and the active-object list that owns them.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/memory.h"

class FreeObject {
 public:
  FreeObject();
  virtual ~FreeObject() = default;
  // World objects come from the game allocator: its counters and new_stress fill cover them.
  static void* operator new(size_t size);
  static void operator delete(void* block);
  virtual void Draw() = 0;
  virtual void AddLights(int* lightCount) {}
  virtual void DrawShadow() {}
  virtual void DrawGround() = 0;
  virtual void UpdatePos() = 0;
  virtual void PostUpdate() {}
  virtual void LastPostUpdate() {}
  virtual int IsGroundPatch() { return 0; }

  // <= 0 alive; n > 0 destroyed in the n-th deletion pass from now.
  int32_t deleteCountdown = -1;
  FreeObject* prev = nullptr;
  FreeObject* next = nullptr;
  // A stable identity for objects that remember other objects (never compare pointers across frames).
  uint32_t id = 0;
};

extern FreeObject* gFreeObjects;

// Inserts at the head of the list.
void addFreeObject(FreeObject* object);
// Takes a member off the list without deleting it.
void unlinkFreeObject(FreeObject* object);
// UpdatePos of every member from the head; objects created meanwhile wait for the next frame.
void updateFreeObjects();
void postUpdateFreeObjects();
// Counts positive countdowns down; destroys and unlinks members that reach 0.
void deleteFreeObjects();
void lastPostUpdateFreeObjects();
// Each build's shadow pass of the game frame, after the ground: the members' DrawShadow darkening what
// lies under them (the software build has no shadow pass).
void drawShadowPass();
// Marks every member for deletion at the next pass.
void markAllFreeObjectsDeleted();
int freeObjectCount();
// The live member with that id, or null.
FreeObject* findFreeObject(uint32_t id);

// Plays a sample (no position) after a number of logic frames.
class DelayedSound : public FreeObject {
 public:
  DelayedSound(int delay, int sample);
  void Draw() override {}
  void DrawGround() override {}
  void UpdatePos() override;
  int32_t delay;
  int32_t sample;
};
