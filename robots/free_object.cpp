// The active-object list and the delayed sound.
#include "robots/free_object.h"
#include "robots/base_services.h"
#include "core/memory.h"
#include "core/sound/sound.h"

// Head of the active list, null when it is empty. Members belong to the list: deleteFreeObjects is
// what unlinks and deletes them.
FreeObject* gFreeObjects = nullptr;
namespace {
uint32_t gNextFreeObjectId = 1;
}

void* FreeObject::operator new(size_t size) { return allocMemory(size, "..\\freeobj", __LINE__); }
void FreeObject::operator delete(void* block) { freeMemory(block); }

FreeObject::FreeObject() : id(gNextFreeObjectId++) {
  // After 4294967295 the counter wraps to 0 and is put back to 1, so no object made by this
  // constructor gets id 0.
  if (gNextFreeObjectId == 0) gNextFreeObjectId = 1;
}

void addFreeObject(FreeObject* object) {
  object->prev = nullptr;
  object->next = gFreeObjects;
  if (gFreeObjects) gFreeObjects->prev = object;
  gFreeObjects = object;
}

void unlinkFreeObject(FreeObject* o) {
  // With no prev, the object is taken as the head only when gFreeObjects names it; otherwise the
  // head is left as it is.
  if (o->prev) o->prev->next = o->next;
  else if (gFreeObjects == o) gFreeObjects = o->next;
  if (o->next) o->next->prev = o->prev;
  o->prev = o->next = nullptr;
}

void updateFreeObjects() {
  for (FreeObject* o = gFreeObjects; o;) {
    o->UpdatePos();
    o = o->next;
  }
}

void postUpdateFreeObjects() {
  for (FreeObject* o = gFreeObjects; o; o = o->next) o->PostUpdate();
}

void deleteFreeObjects() {
  for (FreeObject* o = gFreeObjects; o;) {
    // Read before the delete below, which frees o.
    FreeObject* next = o->next;
    // Objects at -1 or 0 are skipped; one at 2 becomes 1 in this pass and is destroyed in the
    // next.
    if (o->deleteCountdown > 0 && --o->deleteCountdown <= 0) {
      unlinkFreeObject(o);
      delete o;
    }
    o = next;
  }
}

void lastPostUpdateFreeObjects() {
  for (FreeObject* o = gFreeObjects; o; o = o->next) o->LastPostUpdate();
}

void markAllFreeObjectsDeleted() {
  for (FreeObject* o = gFreeObjects; o; o = o->next) o->deleteCountdown = 1;
}

int freeObjectCount() {
  int n = 0;
  for (FreeObject* o = gFreeObjects; o; o = o->next) ++n;
  return n;
}

FreeObject* findFreeObject(uint32_t id) {
  for (FreeObject* o = gFreeObjects; o; o = o->next)
    if (o->id == id) return o;
  return nullptr;
}

DelayedSound::DelayedSound(int d, int s) : delay(d), sample(s) {}

void DelayedSound::UpdatePos() {
  // With delay 2 the calls go 2 to 1, then 1 to 0, and the third plays the sample and marks the
  // object for the next deletion pass.
  if (delay <= 0) {
    deleteCountdown = 1;
    playSample(sample, 0, 0, 0);
  } else {
    --delay;
  }
}

// The main bases' alarm: a sound played again after a delay.
void addDelayedSound(int sample, int delayFrames) { addFreeObject(new DelayedSound(delayFrames, sample)); }
