// Dynamic light slots, their allocation and the per-frame active lists; the light-spot template.
#include "engine3d/dynamic_lights.h"

#include <cstring>

#include "core/adjust.h"
#include "core/log.h"
#include "core/startup.h"
#include "engine3d/materials.h"
#include "logic/texture_sprite.h"

DynamicLight gDynamicLights[DYNAMIC_LIGHT_COUNT];
DynamicLight* gActiveLights[DYNAMIC_LIGHT_COUNT];
int32_t gActiveLightCount = 0;
DynamicLight* gAllActiveLights[DYNAMIC_LIGHT_COUNT];
int32_t gAllActiveLightCount = 0;
Vertex gSpotQuadVertices[4];
Face gSpotQuadFaces[2];
int32_t flash_test_mode = 0;
int32_t flash_alpha = 0;
static IntAdjustable gAdjFlashTestMode("flash_test_mode", &flash_test_mode);
static IntAdjustable gAdjFlashAlpha("flash_alpha", &flash_alpha);

void InitSpots();  // the light-spot table of the effects

// Clearing every slot sets range2 to 0, which marks every slot free.
void resetDynamicLightsForTests() {
  std::memset(gDynamicLights, 0, sizeof(gDynamicLights));
  gActiveLightCount = gAllActiveLightCount = 0;
}

// Slot 0 is never handed out. A slot counts as free while range2 is at most 10, so the caller must
// raise range2 above 10, or the next call hands out the same slot again.
int allocLight() {
  for (int i = 1; i < DYNAMIC_LIGHT_COUNT; ++i) {
    DynamicLight& l = gDynamicLights[i];
    if (l.range2 <= 10.0f) {
      l.startFrame = gFrameCounter;
      l.kind = 2;
      return i;
    }
  }
  // Large fights fill the table: the newcomer goes without a light rather than ending the game.
  debugLog("MAX_LIGHTS - zbyt mala stala...: no light\n");
  return -1;
}

void buildActiveLightList() {
  gActiveLightCount = 0;
  gAllActiveLightCount = 0;
  for (DynamicLight& l : gDynamicLights) {
    // Only a reach squared above 100 makes a light active; a slot between 10 and 100 is neither
    // free nor listed.
    if (!(l.range2 > 100.0f)) continue;
    // The weights 30, 59 and 11 sum to 100. Example: white at r = g = b = 255 gives 25500 / 12750
    // = 2.
    l.luminance = (30.0f * l.r + 59.0f * l.g + 11.0f * l.b) / 12750.0f;
    // Kind 1 lights the ground only, so it enters the all-lights list but not the model list.
    if (l.kind != 1) gActiveLights[gActiveLightCount++] = &l;
    gAllActiveLights[gAllActiveLightCount++] = &l;
  }
}

void initLightEffects() {
  InitSpots();
  const TextureSprite* spot = bmpEffects[8];
  // Without the effect sprite, both faces use texture 0.
  uint16_t texture = static_cast<uint16_t>(spot ? spot->firstSlot : 0);
  const int32_t tri[2][3] = {{0, 1, 2}, {0, 2, 3}};
  for (int f = 0; f < 2; ++f) {
    gSpotQuadFaces[f].a = tri[f][0];
    gSpotQuadFaces[f].b = tri[f][1];
    gSpotQuadFaces[f].c = tri[f][2];
    gSpotQuadFaces[f].texture = texture;
    gSpotQuadFaces[f].flags = 0x40;
    gSpotQuadFaces[f].spare = 1;  // the mark of the engine's quad templates
  }
  // Texture corners are inset to 4 and 252 within 256.
  const int16_t corners[4][2] = {{4, 4}, {252, 4}, {252, 252}, {4, 252}};
  for (int i = 0; i < 4; ++i) {
    gSpotQuadVertices[i].tu = corners[i][0];
    gSpotQuadVertices[i].tv = corners[i][1];
  }
}
