// Minimal stand-ins for the game logic until its own code exists (see docs/standins.md).
#include "engine3d/texture_slots.h"
#include "logic/texture_sprite.h"
#include "core/log.h"

// Takes one slot from the top for a single fixed frame; the real sprite reads its ini and frames.
TextureSprite::TextureSprite(const char* name, float) {
  firstSlot = gTopTextureSlot > 0 ? gTopTextureSlot-- : 0;
  textureNo = firstSlot;
  frameCount = -1;
  debugLog("Texture sprite %s: no sprite loader yet (slot %d)\n", name, firstSlot);
}

#include "logic/ground_effects.h"

#include "logic/base_services.h"
// Hit flashes do nothing until the effects exist.
void spawnHitFlash(float, float, float) {}

