// An animated texture entry for a test: the material table's entry set to a texture object of the given
// first slot and frame count for the scope, the entry's former object put back after it.
#pragma once
#include "engine3d/materials.h"
#include "logic/texture_sprite.h"

namespace kvtest {
class ScopedAnimatedEntry {
 public:
  ScopedAnimatedEntry(int entry, int firstSlot, int frameCount) : entry_(entry), saved_(bmpEffects[entry]) {
    sprite_.firstSlot = firstSlot;
    sprite_.frameCount = frameCount;
    bmpEffects[entry] = &sprite_;
  }
  ~ScopedAnimatedEntry() { bmpEffects[entry_] = saved_; }
  ScopedAnimatedEntry(const ScopedAnimatedEntry&) = delete;
  ScopedAnimatedEntry& operator=(const ScopedAnimatedEntry&) = delete;

 private:
  int entry_;
  TextureSprite* saved_;
  TextureSprite sprite_;
};
}  // namespace kvtest
