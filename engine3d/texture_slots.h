// The 512 texture slots: loading a texture file into a slot and handing it to the renderer.
#pragma once
#include "engine3d/texture_slot.h"

// Slots counting down from 511 for effect textures, sprites and run-time textures.
extern int32_t gTopTextureSlot;

void loadTexture(int slot, const char* path);
void uploadTexture(int slot, const char* path);
void applyGammaCorrection(float gamma);
void resetRenderCounters();
void markTextureInBank(int slot);
