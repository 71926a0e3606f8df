// Minimal stand-ins for the 3D engine's start-up until its own code exists (see docs/standins.md).
#include "engine3d/engine.h"
#include "render/render.h"

// Each of the three animat limits starts at zero.
int maxAnimatParts = 0, maxAnimatVertices = 0, maxAnimatFaces = 0;

void InitGFX() { openDisplay(); }
void initShadingTables() {}
void removeAllAnimats() {}

#include "engine3d/texture_slots.h"
#include "core/log.h"

TextureSlot gTextureSlots[TEXTURE_SLOT_COUNT];
// The top-down slot count starts at 511, the highest of the 512 slots.
int32_t gTopTextureSlot = 511;

// Only logs the slot and path; neither a slot record nor a bank record is written.
void loadTexture(int slot, const char* path) { debugLog("Texture %d (%s): no texture loader yet\n", slot, path); }
void uploadTexture(int, const char*) {}
void applyGammaCorrection(float) {}
void resetRenderCounters() {}
void markTextureInBank(int) {}
#include "engine3d/render_counters.h"
int32_t gTrianglesPerFrame = 0;
int32_t gClippedFacesPerFrame = 0;
