// Frame operations of the Direct3D-style renderer: clears, scene brackets, 2D locks, flips, the focus check.
#include "render/d3d/dx_internal.h"
#include "render/activation.h"

#include "core/log.h"
#include "platform/platform.h"
#include "platform/window.h"

#include <vector>

bool frameLocked = false, videoFrameLocked = false, noFocus = false, dxSceneOpen = false;
int surfaceRecoveryFrames = 0;

namespace {
// The render target as the CPU sees it while locked, and the visible surface (the last flipped frame).
std::vector<uint16_t> gLockedFrame(640 * 480), gPrimary(640 * 480);
bool gLockWrites = false;
// Whether the frame's lock is the read lock's own.
bool gReadLockTaken = false;
// The device's colour count right after a lock's pixels went back into the render target (0: none
// since). While it holds, reading the target back would give gLockedFrame again (the 16-bit round trip
// is exact), so the flip presents the locked copy instead of reading the whole frame once more.
uint64_t gWrittenSerial = 0;
PlatPixelMasks gWrittenMasks{};

int32_t readInto(std::vector<uint16_t>& frame) {
  const PlatPixelMasks m = platDisplayMasks();
  return device->ReadFrame(frame.data(), 1280, m.red, m.green, m.blue);
}

// Takes the frame last written back from a lock as the visible one when nothing touched the render
// target since; the bits outside the channels are dropped as the read-back would drop them.
bool presentWrittenFrame() {
  if (gWrittenSerial == 0 || videoFrameLocked || device->ColourSerial() != gWrittenSerial) return false;
  const PlatPixelMasks m = platDisplayMasks();
  if (m.red != gWrittenMasks.red || m.green != gWrittenMasks.green || m.blue != gWrittenMasks.blue) return false;
  gPrimary.swap(gLockedFrame);
  const auto keep = static_cast<uint16_t>(m.red | m.green | m.blue);
  if (keep != 0xFFFFu)
    for (uint16_t& p : gPrimary) p &= keep;
  return true;
}
}  // namespace

void clearFrame() {
  if (!device) return;
  dxFlushTriangles();
  DX_CHECK_TEXT(device->Clear(0, 0, 640, 480, false, true), "viewport->Clear(1,&r,D3DCLEAR_ZBUFFER)");
  device->Clear(0, 0, 640, 480, true, false);
}

void clearDepth() {
  if (!device) return;
  dxFlushTriangles();
  device->Clear(0, 0, 640, 480, false, true);
}

int beginScene(int) {
  if (!device) return 0;
  if (!gAppActive) {
    noFocus = true;
    return 0;
  }
  if (noFocus) return 0;
  if (device->BeginScene() != PDD_OK) return 0;
  dxSceneOpen = true;
  // A scene starts with lit colours taken from the vertices: a drawing that sets no colour state of its
  // own (a viewer's model or mesh) is lit, not painted in the constant.
  dxRgbFromVertices();
  return 1;
}

void endScene() {
  if (!device) return;
  dxFlushTriangles();
  dxSceneOpen = false;
  DX_CHECK(device->EndScene());
}

int lockFrameMode(int mode) {
  if (!device) return 0;
  if (frameLocked) {
    // Taken over a read lock: what is drawn now goes back into the frame at the unlock, which is then the
    // writer's to make (the reader's own unlock leaves it).
    if (gReadLockTaken) {
      gLockWrites = true;
      gReadLockTaken = false;
    }
    return 1;
  }
  if (mode == 1) {
    if (!gAppActive) {
      noFocus = true;
      return 0;
    }
    if (noFocus) return 0;
  }
  dxFlushTriangles();
  const int32_t read = readInto(gLockedFrame);
  // Mode 1 (every screen) fails quietly: nothing is drawn into the frame. Mode 0 (the editor's file list)
  // is the write lock whose refusal ends the program.
  if (mode != 1) DX_CHECK_TEXT(read, "renderSurface->Lock(NULL,&ddsd,DDLOCK_WAIT|DDLOCK_WRITEONLY,NULL)");
  if (read != PDD_OK) return 0;
  gWrittenSerial = 0;
  frameLocked = true;
  gLockWrites = true;
  gScreenPtr = gLockedFrame.data();
  gScreenPitch = 1280;
  return 1;
}

// The engine's frames lock with mode 1.
int lockFrame() { return lockFrameMode(1); }

void unlockFrame() {
  if (!frameLocked) return;
  frameLocked = false;
  // A lock still held when the display closed ends with the display: there is no render target left to
  // take the locked copy back.
  if (gLockWrites && device) {
    const PlatPixelMasks m = platDisplayMasks();
    const int32_t res = device->WriteFrame(gLockedFrame.data(), 1280, m.red, m.green, m.blue);
    DX_CHECK_TEXT(res, "renderSurface->Unlock(NULL)");
    gWrittenSerial = res == PDD_OK ? device->ColourSerial() : 0;
    gWrittenMasks = m;
  }
  gLockWrites = false;
  // Whichever lock this ends, a read lock's included, no read lock is left standing.
  gReadLockTaken = false;
  gScreenPtr = nullptr;
}

void lockFrameForRead() {
  gReadLockTaken = false;
  if (frameLocked || !device) return;
  dxFlushTriangles();
  frameLocked = true;
  gReadLockTaken = true;
  gLockWrites = false;
  // A frame that cannot be read back is fatal: the screenshot and the intro's saved screen need it.
  const PlatPixelMasks m = platDisplayMasks();
  DX_CHECK_TEXT(device->ReadFrame(gLockedFrame.data(), 1280, m.red, m.green, m.blue),
                "renderSurface->Lock(NULL,&ddsd,DDLOCK_WAIT|DDLOCK_READONLY,NULL)");
  gWrittenSerial = 0;
  gScreenPtr = gLockedFrame.data();
  gScreenPitch = 1280;
}

// Ends only a read lock of its own: a frame someone had locked for writing stays locked.
void unlockFrameForRead() {
  if (!frameLocked || !gReadLockTaken) return;
  gReadLockTaken = false;
  frameLocked = false;
  gLockWrites = false;
}

void dxCheckFocus() {
  if (!noFocus) return;
  // Still in the background: the GL framebuffer and textures are never lost, so there is nothing to test
  // or restore; the present shows nothing and waits half a second, as the other builds' presents do there.
  if (!gAppActive) {
    platSleep(500);
    return;
  }
  const bool lastNoFocus = noFocus;
  // The GL framebuffer is never lost: the surfaces are always intact again.
  const int bad = 0;
  debugLog("%s = %d\n", "bad", bad);
  if (surfaceRecoveryFrames > 0) --surfaceRecoveryFrames;
  noFocus = false;
  debugLog("%s = %d\n", "lastNoFocus", lastNoFocus ? 1 : 0);
  debugLog("%s = %d\n", "noFocus", noFocus ? 1 : 0);
  if (lastNoFocus && !noFocus) dxRestoreTextures();
}

// While inactive, the scene and the locks answer 0; the focus check restores the display afterwards.
void setAppActive(int active) {
  if (active && !gAppActive) gRendererRestored = 1;
  gAppActive = active ? 1 : 0;
}

void presentFrame() {
  if (!device) return;
  dxCheckFocus();
  if (noFocus) return;
  dxFlushTriangles();
  if (!presentWrittenFrame()) readInto(gPrimary);
  gWrittenSerial = 0;
  device->Flip();
  platPresentFrame(gPrimary.data(), 640, 480, 1280);
}
// A present after a refused scene or frame lock waits by itself while the program is in the background.
bool presentWaitsInBackground() { return true; }

int lockVideoFrame() {
  if (videoFrameLocked) return 1;
  videoFrameLocked = true;
  gScreenPtr = gPrimary.data();
  gScreenPitch = 1280;
  return 1;
}

// A decoded video frame went straight into the visible surface: the window shows it now.
void unlockVideoFrame() {
  if (!videoFrameLocked) return;
  videoFrameLocked = false;
  platPresentFrame(gPrimary.data(), 640, 480, 1280);
}
