// The software renderer's display device: opening, the adjustables, pixel-format constants, drawTriangle.
#include "render/device_hooks.h"
#include "render/soft/soft_internal.h"
#include "render/render_state.h"

#include "core/adjust.h"
#include "core/log.h"
#include "core/startup.h"
#include "engine3d/clip.h"
#include "core/memory.h"
#include "engine3d/pixel_format.h"
#include "engine3d/texture_slots.h"
#include "platform/window.h"

#include <cmath>
#include <cstring>

uint16_t* gScreenPtr = nullptr;
int gScreenPitch = 0;

// Registered in this order: adjust.ini lists them so.
float wuc_zbuffer_multiplicator = 0.0f;
float nommx_light_mult = 0.0f;
uint8_t wuc_water_color[3] = {0, 0, 0};
uint8_t wuc_acid_color[3] = {0, 0, 0};
uint8_t wuc_ice_color[3] = {0, 0, 0};
int32_t disable_wuc_triangle = 0;
int32_t wuc_no_sync = 0;
static FloatAdjustable adj_wuc_zbuffer_multiplicator("wuc_zbuffer_multiplicator", &wuc_zbuffer_multiplicator);
static FloatAdjustable adj_nommx_light_mult("nommx_light_mult", &nommx_light_mult);
static ColorAdjustable adj_wuc_water_color("wuc_water_color", wuc_water_color);
static ColorAdjustable adj_wuc_acid_color("wuc_acid_color", wuc_acid_color);
static ColorAdjustable adj_wuc_ice_color("wuc_ice_color", wuc_ice_color);
static IntAdjustable adj_disable_wuc_triangle("disable_wuc_triangle", &disable_wuc_triangle);
static IntAdjustable adj_wuc_no_sync("wuc_no_sync", &wuc_no_sync);

uint16_t* gFrameBuffer = nullptr;
int16_t* gDepthBuffer = nullptr;
PixelPacking gPacking{0, 0, 0, 0};
bool gCanStretch = false;

namespace {
void* gFrameBlock = nullptr;
bool gStretchWanted = false;
}  // namespace

// Every colour follows the six values the display's format analysis leaves, read where it is made.
uint16_t packPixel(int r, int g, int b) { return makeScreenPixel(r, g, b); }

void computePixelPacking() {
  PixelPacking& p = gPacking;
  const int rs = gRedLoss, gs = gGreenLoss, bs = gBlueLoss;
  const uint32_t m = (((0xffu >> rs) << rs) << 16) | ((0xffu >> bs) << bs);
  p.rbMask = ((static_cast<uint64_t>(m) << 32) | m) >> 1;
  const uint32_t gm = ((0xffu >> gs) << gs) << 8;
  p.greenMask = ((static_cast<uint64_t>(gm) << 32) | gm) >> 1;
  // Worked in 64 bits: a red channel that loses nothing puts its bit at 32, past the word, so it is 0
  // (a 32-bit shift by 32 is undefined).
  p.add = static_cast<uint32_t>(uint64_t{1} << (32 - rs)) | (1u << gs);
  p.bigShift = bs + gs - 1;
}

void softSetCanStretch(bool on) {
  gStretchWanted = on;
  gCanStretch = on && gFrameBlock != nullptr;
}

void openDisplay() {
  resetSpanQueue();
  debugLog("Creating DirectDraw object\n");
  debugLog("Creating DirectDraw2 object\n");
  debugLog("Setting cooperative level\n");
  // The platform scales a 640x480 frame in software; a stretching blitter exists only when a test asks.
  gCanStretch = gStretchWanted;
  debugLog("Creating primary surface\n");
  debugLog("Retrieving back buffer\n");
  debugLog("Back buffer located in %s memory\n", "system");
  analysePixelFormat(platDisplayMasks());
  if (gCanStretch) debugLog("Creating small rendering surface in video memory\n");
  else debugLog("No hardware stretching available\n");

  computePixelPacking();
  debugLog("%s = %d\n", "_rbMask", 0);
  debugLog("%08x", static_cast<unsigned>(gPacking.rbMask >> 32));
  debugLog("%08x\n", static_cast<unsigned>(gPacking.rbMask));
  debugLog("%08x", static_cast<unsigned>(gPacking.greenMask >> 32));
  debugLog("%08x\n", static_cast<unsigned>(gPacking.greenMask));
  // _add in both halves, as the two masks.
  debugLog("%08x", static_cast<unsigned>(gPacking.add));
  debugLog("%08x\n", static_cast<unsigned>(gPacking.add));
  debugLog("%s = %d\n", "_bigShift", gPacking.bigShift);
  debugLog("%s = %d\n", "_add", static_cast<int>(gPacking.add));
  fillSurfacesBlack();

  releaseTextures();
  if (!gFrameBlock) {
    gFrameBlock = allocMemory(2 * FRAME_BYTES + 63, "..\\wuc.cpp", __LINE__);
    uintptr_t a = (reinterpret_cast<uintptr_t>(gFrameBlock) + 31) & ~static_cast<uintptr_t>(31);
    gFrameBuffer = reinterpret_cast<uint16_t*>(a);
    gDepthBuffer = reinterpret_cast<int16_t*>(a + FRAME_BYTES);
  }
  debugLog("Clear buffer\n");
  clearFrame();
  debugLog("Clear z-buffer\n");
  clearDepth();
  // As the game has always written it: no line feed, so the next line follows on the same line.
  debugLog("Done");
  gScreenPitch = FRAME_WIDTH * 2;
  gScreenPtr = gFrameBuffer;
  // Flips wait for the retrace unless the frame goes straight to the visible surface.
  platSetVsync(wuc_no_sync == 0);
  // The ramps are rebuilt in place: the one last chosen stays chosen.
  buildLiquidRamps();
  debugLog("Initialization complete\n");
}

// The desktop mode is the window's business; the frame block stays for the process.
void closeDisplay() {
  flushSpans();
  releaseTextures();
}

void drawTriangle(GrVertex* a, GrVertex* b, GrVertex* c) {
  // Before the display is open there is no frame for its spans.
  if (!gFrameBuffer) return;
  const float za = a->z, zb = b->z, zc = c->z;
  const float k = wuc_zbuffer_multiplicator;
  // The corners keep their depth whatever it is: the span routines keep each pixel's depth in the
  // buffer's range. A reciprocal depth of exactly zero is the drawing code's way of asking for no depth
  // at all (the menu inscriptions zero the scene's depth scale so their letters lie on the entries): it
  // is the nearest depth, where a tiny positive one is merely far away.
  auto depthOf = [k](float oow) { return oow == 0.0f ? 0.0f : k / oow; };
  a->z = depthOf(a->oow);
  b->z = depthOf(b->oow);
  c->z = depthOf(c->oow);
  rasterizeTriangle(a, b, c);
  a->z = za;
  b->z = zb;
  c->z = zc;
}

void flushRenderState() {}
void levelFogRead() {}
void setDisplayGamma(float) {}
void startDeviceState() { resetViewportAndSlots(); }
void suspendDevice(bool) {}
void drawSiteChanging() {}
void logRendererAlignments() {}
void switchTextureBank(int bank) { gSelectedTextureBanks = static_cast<uint32_t>(bank); }
void clearBumpTable(int) {}
void textureJoinedBank(int slot, const char* name) { uploadTexture(slot, name); }
// No colour keys here.
int textureLoadColorKey(const char*) { return 0; }
void textureLoadColorKeyDone(int) {}
// Every texture is taken as it loads; its banks change nothing here.
void textureJoinedMoreBanks(int, uint32_t) {}
void tileTextureLoaded(int, char*, IniFile*) {}
void groundTextureBankLoading(bool) {}
int bumpOptionValue() { return -1; }
void setBumpOption(int) {}
void drawClippedFaces(const uint32_t* list, int textureFrame, bool textured) {
  emitClippedFaces(list, textureFrame, textured);
}
bool clipProjectsWithoutDrawing() { return true; }
float clipTexCoordUnit() { return 1.0f; }
int textureFrameClock(int shift) { return gFrameCounter / (1 << shift); }
bool meshFacesLightOwnColours() { return false; }
bool meshCornersFromTable() { return false; }
bool clipKeepsGroupProjection() { return false; }
bool parseRendererSwitches(const char*) { return true; }

// The software build reports device failures with the engine's error names.
const char* dxErrorName(int32_t code) { return dxErrorNameIn(DxErrorTable::ENGINE, code); }
