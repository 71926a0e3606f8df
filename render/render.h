// The renderer operations: one interface, implemented once by each of the three renderers.
#pragma once
#include <cstdint>
#include "render/grvertex.h"

struct TextureSlot;

void openDisplay();
void closeDisplay();
void setTextureScale(int slot);
void downloadTexture(int slot, TextureSlot* texture);
void selectTexture(int slot);
void drawTriangle(GrVertex* a, GrVertex* b, GrVertex* c);
void createDynamicTexture(int slot);
void updateDynamicTexture(int slot, const void* texels);
void clearFrame();
void clearDepth();
void beginScene(int unused);
void endScene();
int lockFrame();
void unlockFrame();
void presentFrame();
int lockVideoFrame();
void unlockVideoFrame();
void flushRenderState();
void switchTextureBank(int bank);

// The 2D target every 2D routine writes through (set by lockFrame and lockVideoFrame).
extern uint16_t* gScreenPtr;
extern int gScreenPitch;
