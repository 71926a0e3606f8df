// Frame buffers and presentation: clears, scene brackets, the 2D lock, flips and half-resolution doubling.
#include "render/soft/soft_internal.h"
#include "render/activation.h"

#include "platform/input.h"
#include "platform/platform.h"
#include "platform/window.h"
#include "core/log.h"
#include "ui/main_window.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

uint8_t gHalfResolution = 0;
uint8_t gGroundPass = 0;
uint8_t gFrameNeedsDoubling = 0;

namespace {
// The surfaces of the display: the visible one, its back buffer and the small stretch source.
// They never get lost here, but a test can pretend they did so the recovery path stays honest.
std::vector<uint16_t> gPrimary, gBack, gRenderSurface;
bool gLost = false;

void ensureSurfaces() {
  if (gPrimary.empty()) {
    gPrimary.assign(FRAME_PIXELS, 0);
    gBack.assign(FRAME_PIXELS, 0);
    gRenderSurface.assign(320 * 240, 0);
  }
}

uint16_t* targetSurface() {
  ensureSurfaces();
  return wuc_no_sync ? gPrimary.data() : gBack.data();
}

// B is read from the game's key state, which a played-back keys.log drives, so a recorded B freezes the
// played-back picture too.
bool clearsDisabled() { return disable_wuc_triangle != 0 || isKeyDown(0x42); }

// Each of the 240x320 picture pixels becomes a 2x2 block of the surface.
void doubleInto(uint16_t* dst, int dstPitchPixels) {
  for (int y = 0; y < 240; ++y) {
    const uint16_t* src = gFrameBuffer + y * FRAME_WIDTH;
    uint16_t* d0 = dst + (2 * y) * dstPitchPixels;
    uint16_t* d1 = d0 + dstPitchPixels;
    for (int x = 0; x < 320; ++x) {
      const uint16_t p = src[x];
      d0[2 * x] = d0[2 * x + 1] = p;
      d1[2 * x] = d1[2 * x + 1] = p;
    }
  }
}

// The stretching blitter: the 320x240 surface scaled onto the whole target.
void stretchOnto(uint16_t* target) {
  for (int y = 0; y < 240; ++y)
    std::memcpy(&gRenderSurface[static_cast<size_t>(y) * 320], gFrameBuffer + y * FRAME_WIDTH, 640);
  for (int y = 0; y < FRAME_HEIGHT; ++y) {
    const uint16_t* s = &gRenderSurface[static_cast<size_t>(y / 2) * 320];
    uint16_t* d = target + y * FRAME_WIDTH;
    for (int x = 0; x < FRAME_WIDTH; ++x) d[x] = s[x / 2];
  }
}

void putPictureOnTarget(uint16_t* target) {
  if (gCanStretch) stretchOnto(target);
  else doubleInto(target, FRAME_WIDTH);
}
}  // namespace

void fillSurfacesBlack() {
  ensureSurfaces();
  std::fill(gBack.begin(), gBack.end(), uint16_t{0});
  std::fill(gPrimary.begin(), gPrimary.end(), uint16_t{0});
}

void softSimulateLostSurfaces() { gLost = true; }
const uint16_t* softVisibleSurface() {
  ensureSurfaces();
  return gPrimary.data();
}

// Before the display is open there are no buffers to clear.
void clearDepth() {
  if (!gDepthBuffer || clearsDisabled()) return;
  if (gHalfResolution) {
    for (int y = 0; y < 240; ++y) std::fill_n(gDepthBuffer + y * FRAME_WIDTH, 320, int16_t{0x7fff});
  } else {
    std::fill_n(gDepthBuffer, FRAME_PIXELS, int16_t{0x7fff});
  }
}

void clearFrame() {
  if (!gFrameBuffer || clearsDisabled()) return;
  clearDepth();
  if (gHalfResolution) {
    for (int y = 0; y < 240; ++y) std::memset(gFrameBuffer + y * FRAME_WIDTH, 0, 640);
  } else {
    std::memset(gFrameBuffer, 0, FRAME_BYTES);
  }
}

int beginScene(int) { return 1; }
void endScene() { gFrameNeedsDoubling = 1; }

namespace {
// The 2D target back on the memory frame, without drawing the queue (nothing to do without a frame).
void aimAtMemoryFrame() {
  if (!gFrameBuffer) return;
  gScreenPtr = gFrameBuffer;
  gScreenPitch = FRAME_WIDTH * 2;
}
}  // namespace

bool pointAtMemoryFrame() {
  if (!gFrameBuffer) return false;
  flushSpans();
  aimAtMemoryFrame();
  return true;
}

int lockFrame() {
  // Before the display is open there is no frame to draw into.
  if (!gFrameBuffer) return 0;
  uint16_t* target = targetSurface();
  if (!gHalfResolution) return pointAtMemoryFrame() ? 1 : 0;
  flushSpans();
  // Doubling by hand needs the target; the stretching blitter needs its source and the target only while
  // there is a picture to stretch (after that the target is locked as it is).
  if (gLost && (!gCanStretch || gFrameNeedsDoubling)) return 0;
  // Without flips the target is the surface the window was last given.
  if (wuc_no_sync) platPresentedFrameChanges();
  if (gFrameNeedsDoubling) {
    putPictureOnTarget(target);
    gFrameNeedsDoubling = 0;
  }
  gScreenPtr = target;
  gScreenPitch = FRAME_WIDTH * 2;
  return 1;
}

// Nothing was locked at full resolution; the surface needs no unlock here either.
void unlockFrame() {}

// The software build's frame is its own memory: nothing to give up while the application is inactive.
void setAppActive(int) {}

// The memory frame is presented whatever the program's activity, without a wait of its own.
bool presentWaitsInBackground() { return false; }

void presentFrame() {
  // Before the display is open there is no frame to present.
  if (!gFrameBuffer) return;
  flushSpans();
  if (gLost) {
    // The surfaces are restored; this frame is dropped and the next one tries again.
    gLost = false;
    platSleep(300);
    return;
  }
  // Without flips the target is the visible surface, written here and presented at once.
  uint16_t* target = targetSurface();
  if (gHalfResolution) {
    if (gFrameNeedsDoubling) putPictureOnTarget(target);
  } else {
    std::memcpy(target, gFrameBuffer, FRAME_BYTES);
  }
  if (!wuc_no_sync) std::swap(gPrimary, gBack);
  // The window shows the visible surface; without flips it is shown as drawn. The visible surface stays
  // as it is until the next present (the next frame goes to the back surface), so no copy of it is made.
  platPresentKeptFrame(gPrimary.data(), FRAME_WIDTH, FRAME_HEIGHT, FRAME_WIDTH * 2);
  gCurrentTexture = -1;
  gFrameNeedsDoubling = 0;
  // Back on the memory frame so 2D code that draws without locking never writes into a swapped surface.
  aimAtMemoryFrame();
}

int lockVideoFrame() {
  ensureSurfaces();
  if (gLost) return 0;
  platPresentedFrameChanges();
  gScreenPtr = gPrimary.data();
  gScreenPitch = FRAME_WIDTH * 2;
  return 1;
}

// A decoded video frame went straight into the visible surface; the window shows it now. Queued
// triangles stay queued for the next lock or present.
void unlockVideoFrame() {
  ensureSurfaces();
  platPresentKeptFrame(gPrimary.data(), FRAME_WIDTH, FRAME_HEIGHT, FRAME_WIDTH * 2);
  aimAtMemoryFrame();
}
