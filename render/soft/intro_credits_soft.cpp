// The software build's read-back of the finished frame (the memory frame read in place), its blackout
// state and its frame of the credits scene.
#include "frontend/credits.h"
#include "render/render.h"

void lockFrameForRead() { lockFrame(); }
void unlockFrameForRead() { unlockFrame(); }

void blendingModeKey() {}

void resetBlackoutState() {
  gConstantColor = 0xFFFFFFFFu;
  gRenderState &= ~0xFF00u;
}

void runCreditsScene() { runCreditsSceneSoftware(); }
