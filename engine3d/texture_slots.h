// The 512 texture slots: loading a texture file into a slot and handing it to the renderer; graphics start-up.
#pragma once
#include "core/texture_slot.h"

extern TextureSlot gTextureSlots[TEXTURE_SLOT_COUNT];

// Slots counting down from 511 for effect textures, sprites and run-time textures.
extern int32_t gTopTextureSlot;
extern uint8_t gGraphicsStarted;
// loadTexture calls so far (shown in its log line).
extern int32_t gTexturesLoaded;

// Render counters, shown by the statistics overlay and zeroed by resetRenderCounters: triangles handed
// to the renderer ("tpf"), clipped triangles, effects drawn (engine3d/render_counters.h), and one that
// the software build does not advance.
extern int32_t gTrianglesPerFrame, gClippedTriangles, gEffectCount, gRenderCounter4;

// Adjustables of the module.
extern int32_t wireframe;
extern float& gamma_correction;  // gGamma
extern float fog_table_scale;
extern uint8_t fog_color[3];

void loadTexture(int slot, const char* path);
void uploadTexture(int slot, const char* path);
// Fills the packed words of an NCC table from its Y, I and Q values.
void packNccTable(NccTable* table);
// Clamps gamma to 0..20 and stores it in gamma_correction.
void applyGammaCorrection(float gamma);
void resetRenderCounters();
// Graphics start-up (declared for the interface in engine3d/engine.h).
void InitGFX();
// InitGFX's viewport (1, 1, 638, 478) and empty slot table with 511 as the next top-down slot; a build
// whose board keeps its own clip window and texture memory does its own steps in their place.
void resetViewportAndSlots();
// Tests only: back to the state before InitGFX; every kept slot number (below) goes back to -1.
void resetTextureSlotsForTests();
// A slot number a loader takes from the top once and keeps from one load to the next (a shadow cast at
// run time, the weather's pictures, the small map). The tests' reset hands every slot out again, so a
// kept number would name a slot that now holds another texture: the reset sets each one back to -1 and
// its loader takes a new slot at its next run. Declared once, at namespace scope, next to the number.
class KeptTextureSlot {
 public:
  explicit KeptTextureSlot(int32_t* slot);
};
// Tests only: called with what downloadTexture receives, just before it does (it may change the
// record as a renderer converting in place would).
using TextureDownloadObserver = void (*)(int slot, TextureSlot* record);
void setTextureDownloadObserverForTests(TextureDownloadObserver observer);
