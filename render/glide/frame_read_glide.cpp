// The Glide-style build's read-back of the finished frame (the talk window's screenshot key, the intro's
// saved screen) and the board state of the intro's blackouts and of the file-list screen.
#include "render/glide/glide_internal.h"

namespace {
bool gReadLocked = false;
// What the 2D target held before a read lock: given back when the board refused it.
uint16_t* gReadSavedPtr = nullptr;
int gReadSavedPitch = 0;
}  // namespace

// A read-only lock of the back buffer, taken while the program is in the background too (the board keeps
// its buffers then). A refused lock leaves no pointer to read through: that read is skipped.
void lockFrameForRead() {
  gReadSavedPtr = gScreenPtr;
  gReadSavedPitch = gScreenPitch;
  gReadLocked = false;
  gScreenPtr = nullptr;
  if (!gGlide) return;
  gLfbInfo.size = 20;
  if (!gGlide->LfbLock(PGR_LFB_READ_ONLY, PGR_BUFFER_BACKBUFFER, PGR_LFBWRITEMODE_ANY, PGR_ORIGIN_UPPER_LEFT, false,
                       &gLfbInfo)) {
    ++gLfbLockFailures;
    return;
  }
  gReadLocked = true;
  gScreenPtr = static_cast<uint16_t*>(gLfbInfo.lfbPtr);
  gScreenPitch = static_cast<int>(gLfbInfo.strideInBytes);
}

// The 2D target goes back to what the caller held before the read lock (a write lock it goes on drawing
// through, or none), whether the board gave the read lock or refused it.
void unlockFrameForRead() {
  if (gReadLocked) {
    gReadLocked = false;
    if (gGlide) gGlide->LfbUnlock(PGR_LFB_READ_ONLY, PGR_BUFFER_BACKBUFFER);
  }
  gScreenPtr = gReadSavedPtr;
  gScreenPitch = gReadSavedPitch;
}

void blendingModeKey() {}

// The engine's constant and state word as the other builds reset them, and on the board the tinted
// texture combine, a white constant and the opaque blend, so nothing a screen left set tints what follows.
void resetBlackoutState() {
  gConstantColor = 0xFFFFFFFFu;
  gRenderState &= ~0xFF00u;
  if (!gGlide) return;
  glideTintedTextureCombine();
  gGlide->ConstantColorValue(0xFFFFFFFFu);
  glideOpaqueBlend();
}

// The file-list screen's frame: a white constant, the opaque blend and depth always passing (left so
// after the screen); its 2D goes into the frame only while the program is active.
int beginFileListFrame() {
  if (!gGlide) return 1;
  gGlide->ConstantColorValue(0xFFFFFFFFu);
  glideOpaqueBlend();
  gGlide->DepthBufferFunction(PGR_CMP_ALWAYS);
  return gAppActive ? 1 : 0;
}
