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
// to the renderer ("tpf"), clipped triangles, and two that the software build does not advance.
extern int32_t gTrianglesPerFrame, gClippedTriangles, gRenderCounter3, gRenderCounter4;

// Adjustables of the module.
extern int32_t wireframe;
extern float gamma_correction;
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
// Tests only: back to the state before InitGFX.
void resetTextureSlotsForTests();
// Tests only: called with what downloadTexture receives, just before it does (it may change the
// record as a renderer converting in place would).
using TextureDownloadObserver = void (*)(int slot, TextureSlot* record);
void setTextureDownloadObserverForTests(TextureDownloadObserver observer);
