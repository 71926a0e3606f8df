// The Direct3D-style display device: opening and closing, capabilities, texture formats, the shared buffers.
#include "render/d3d/dx_internal.h"
#include "render/device_hooks.h"

#include "core/adjust.h"
#include "core/ini.h"
#include "core/lang.h"
#include "core/log.h"
#include "core/memory.h"
#include "core/startup.h"
#include "core/tables.h"
#include "engine3d/pixel_format.h"
#include "platform/platform.h"
#include "platform/system.h"
#include "platform/window.h"
#include "ui/camera_control.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

uint16_t* gScreenPtr = nullptr;
int gScreenPitch = 0;
uint32_t gRenderState = 0;
uint32_t gConstantColor = 0;
uint8_t gAlphaIntensity = 0;
float gTextureScale[512][4];
int32_t gCurrentTexture = -1;
uint8_t gHalfResolution = 0;
uint8_t gGroundPass = 0;

PlatD3DDevice* device = nullptr;
PlatDeviceId gDeviceGuid{};
int dxOpen = 0;

int disable_mipmaps = 0, noBilinear = 0, minTextureWidth = 0, minTextureHeight = 0, modulateAlpha = 0;
bool force16BitTexture = false, squareTexturesOnly = false, noBlending = false, stipple = false;
bool forceModulateAlpha = false, noStipple = false, lowCostMode = false;
uint8_t dstBlendSrcAlpha = 0, dstBlendInvSrcAlpha = 0, dstBlendSrcColor = 0, dstBlendInvSrcColor = 0, dstBlendOne = 0,
        srcBlendSrcAlpha = 0;
int lowQualityTextures = 0, lowQualityGroundTextures = 0, textureMemoryUsed = 0;
uint8_t gPerspectiveCorrection = 1;
uint8_t gAppActive = 1;

// This device's own switch, registered by this build alone, after the display adjustables every build has.
int32_t disable_blending = 0;
static IntAdjustable adj_disable_blending("disable_blending", &disable_blending);

PlatTLVertex* dxVertices = nullptr;
uint16_t dxIndices[DX_MAX_INDICES];
uint32_t dxVertexMap[DX_MAX_VERTICES];

namespace {
PlatD3DDevice* gInstalledDevice = nullptr;  // from a test
PlatD3DDevice* gOwnedDevice = nullptr;      // the GL device we made
void* gVertexBlock = nullptr;
// This build's camera glides to a stop: its camera control lets the speeds die away by break_speed.
struct CameraGlides {
  CameraGlides() { gCameraGlides = true; }
} gCameraGlidesHere;
}  // namespace

void dxUseDevice(PlatD3DDevice* d) { gInstalledDevice = d; }

int gUseDeviceGuid = 0;

// "nomipmap", "guid:" with 32 hexadecimal digits (the device identifier: display index and kind) and
// "opt:" with the optimisation preset. The launcher always names the device; started without it, this
// build says so and refuses to start.
bool parseRendererSwitches(const char* cmd) {
  if (!cmd) cmd = "";
  disable_mipmaping = std::strstr(cmd, "nomipmap") ? 1 : 0;
  gDeviceGuid = PlatDeviceId{};
  gUseDeviceGuid = 0;
  if (const char* g = std::strstr(cmd, "guid:")) {
    gUseDeviceGuid = 1;
    debugLog("GUID: %s\n", g);
    g += 5;
    // The 32 characters after the switch are 16 pairs, each read as hexadecimal on its own: a pair read
    // stops at its first character that is no digit ("1G" is 0x01) and the pairs after it are still read;
    // a pair that gives no number, or lies past the end of the line, gives 0.
    const size_t len = std::strlen(g);
    for (int i = 0; i < 16; ++i) {
      char pair[3] = {0, 0, 0};
      for (int k = 0; k < 2; ++k)
        if (static_cast<size_t>(2 * i + k) < len) pair[k] = g[2 * i + k];
        else break;
      unsigned value = 0;
      if (std::sscanf(pair, "%x", &value) != 1) value = 0;
      gDeviceGuid.bytes[i] = static_cast<uint8_t>(value & 0xFF);
    }
  } else {
    platMessageBox("Run KORVANE.EXE instead", "Korvane Error", BOX_OK, BOX_ICON_INFORMATION);
    return false;
  }
  int preset = 0;
  if (const char* o = std::strstr(cmd, "opt:")) preset = std::atoi(o + 4);
  dxSetOptimizationMode(preset);
  return true;
}

void dxCheckResult(int32_t res, int position) {
  if (res == PDD_OK) return;
  if (res == PDDERR_OUTOFMEMORY || res == PDDERR_OUTOFVIDEOMEMORY || res == PD3DERR_ZBUFF_NEEDS_VIDEOMEMORY) {
    debugLog("Error at position: %d\n", position);
    errorBox("%s", languageText(1002));
    return;
  }
  checkDxResult(res, DX_SOURCE_PATH, __LINE__, "res");
}

void dxInitVertexBuffer() {
  if (!gVertexBlock) {
    gVertexBlock = allocMemory(DX_MAX_VERTICES * sizeof(PlatTLVertex) + 31, __FILE__, __LINE__);
    const uintptr_t a = (reinterpret_cast<uintptr_t>(gVertexBlock) + 31) & ~static_cast<uintptr_t>(31);
    dxVertices = reinterpret_cast<PlatTLVertex*>(a);
  }
  std::memset(dxVertices, 0, DX_MAX_VERTICES * sizeof(PlatTLVertex));
  std::memset(dxVertexMap, 0, sizeof dxVertexMap);
}

void logRendererAlignments() {
  dxInitVertexBuffer();
  debugLog("dxVertices alignment %d\n", static_cast<int>(reinterpret_cast<uintptr_t>(dxVertices) % 32));
}

void dxCheckBlendCaps(const PlatDeviceCaps& caps) {
  dstBlendSrcAlpha = caps.blendSrcAlpha;
  dstBlendInvSrcAlpha = caps.blendInvSrcAlpha;
  dstBlendSrcColor = caps.blendSrcColor;
  dstBlendInvSrcColor = caps.blendInvSrcColor;
  dstBlendOne = caps.blendOne;
  srcBlendSrcAlpha = caps.srcBlendSrcAlpha;
  modulateAlpha = caps.modulateAlpha ? 8 : 0;
  const struct {
    uint8_t have;
    const char* line;
  } checks[] = {{dstBlendSrcAlpha, "ERROR:     DSTBLEND_SRCALPHA not supported\n"},
                {dstBlendInvSrcAlpha, "ERROR:     DSTBLEND_INVSRCALPHA not supported\n"},
                {srcBlendSrcAlpha, "ERROR:     SRCBLEND_SRCALPHA not supported\n"},
                {dstBlendSrcColor, "ERROR:     DSTBLEND_SRCCOLOR not supported\n"},
                {dstBlendInvSrcColor, "ERROR:     DSTBLEND_INVSRCCOLOR not supported\n"},
                {dstBlendOne, "ERROR:     DSTBLEND_ONE not supported\n"}};
  for (const auto& c : checks)
    if (!c.have) {
      debugLog("%s", c.line);
      noBlending = true;
    }
  if (!caps.stippledAlpha) {
    debugLog("No support for stippled alpha\n");
    stipple = false;
  } else {
    debugLog("Support for stippled alpha found\n");
    if (noBlending) stipple = true;
  }
  // Flat stippling alone is enough.
  if (caps.flatStippledAlpha) {
    debugLog("Support for flat stippled alpha found\n");
    if (noBlending) stipple = true;
  }
  if (noStipple) stipple = false;
  if (disable_blending) {
    noBlending = true;
    dstBlendSrcAlpha = dstBlendInvSrcAlpha = dstBlendSrcColor = dstBlendInvSrcColor = dstBlendOne = 0;
  }
  debugLog("%s = %d\n", "noBlending", noBlending ? 1 : 0);
  debugLog("%s = %d\n", "stipple", stipple ? 1 : 0);
  debugLog("%s = %d\n", "disable_mipmaps", disable_mipmaps);
  debugLog("%s = %d\n", "modulateAlpha", modulateAlpha);
  debugLog("%s = %d\n", "forceModulateAlpha", forceModulateAlpha ? 1 : 0);
  if (forceModulateAlpha) modulateAlpha = 1;
}

// The GL device offers one texture format: 32-bit colour with alpha, which every slot format is
// converted into once at download. There is no palettized format, so textures are never 8-bit.
void dxEnumTextureFormats() {
  std::memset(dxTextureHandles, 0, sizeof dxTextureHandles);
  debugLog("Enumerating texture formats\n");
  debugLog("format %d: %d bpp (%d,%d,%d), %dR bpp, %dG bpp, %dB bpp, %d alpha bpp\n", 0, 32, 0xFF0000, 0xFF00, 0xFF,
           8, 8, 8, 8);
  debugLog("No palettized texture format\n");
  force16BitTexture = true;
  debugLog("No alpha texture format\n");
  // The one format holds alpha, so it is no 16-bit RGB format either.
  debugLog("No rgb16 texture format\n");
  lastTextureNo = -1;
  dxGetVideoMemory();
  uint32_t total = 0, free = 0;
  DX_CHECK_TEXT(device->AvailableTextureMemory(&total, &free),
                "directDraw2->GetAvailableVidMem(&dc,(LPDWORD)&total,(LPDWORD)&free)");
  if (total == 0) total = 1000000000u;
  if (free == 0) free = 1000000000u;
  debugLog("Texture memory: %d, free: %d\n", static_cast<int>(total), static_cast<int>(free));
  const uint32_t k = 2;
  if (free < 2097152u * k && lowQualityTextures) {
    debugLog("Video card has not enough texture memory. Switching to low quality texture mode\n");
    debugLog("We're lucky! Battlefield textures fit...\n");
    if (free < 400000u * k) dxCheckResult(PDDERR_OUTOFVIDEOMEMORY, 11);
  }
}

// The texture memory the device reported at the last measure: all of it and what was free.
uint32_t mtotal = 0, mfree = 0;

void dxGetVideoMemory() {
  static constexpr DxCallSite SITE{"dxsupp", 71, "directDraw2->GetAvailableVidMem(&dc,(LPDWORD)&mtotal,(LPDWORD)&mfree)"};
  const int32_t result = device->AvailableTextureMemory(&mtotal, &mfree);
  checkDxResultAt(result, SITE);
  if (result != PDD_OK) return;  // the report has ended the program: there is nothing to measure
  // Without 8-bit textures the same textures take twice the memory. The flag is only ever set here: the
  // display's opening clears it.
  const uint32_t need = 2097152u * (force16BitTexture ? 2u : 1u);
  if (mfree < need) lowQualityTextures = 1;
}

void openDisplay() {
  // The display's settings file is open while the display opens; none of its keys is read yet. A missing
  // file ends the game there.
  IniFile video("video.ini");
  if (!video.IsOpen()) return;
  video.SelectSection("Direct3D");
  lowQualityTextures = lowQualityGroundTextures = textureMemoryUsed = 0;
  minTextureWidth = minTextureHeight = 0;
  lowCostMode = false;
  debugLog("Creating DirectDraw object\n");
  if (gInstalledDevice) {
    device = gInstalledDevice;
  } else if (!device) {
    std::string why;
    gOwnedDevice = platCreateGlDevice(gDeviceGuid, &why);
    if (!gOwnedDevice) {
      debugLog("No OpenGL 3.3 device: %s\n", why.c_str());
      errorBox("%s", languageText(1003));
      return;
    }
    device = gOwnedDevice;
  }
  dxOpen = 1;
  debugLog("Creating DirectDraw2 object\n");
  debugLog("Setting cooperative level\n");
  debugLog("shared gdi: %d\n", 0);  // the window never shares its surface with the desktop's drawing
  debugLog("GL renderer: %s\n", device->Renderer().c_str());
  debugLog("Creating primary surface\n");
  debugLog("Retrieving back buffer\n");
  debugLog("Back buffer located in %s memory\n", "video");
  analysePixelFormat(platDisplayMasks());
  debugLog("Creating Z-buffer ");
  debugLog("in video memory\n");
  debugLog("Creating D3DDevice\n");
  const PlatDeviceCaps caps = device->Caps();
  disable_mipmaps = (!caps.mipNearest || disable_mipmaping) ? 1 : 0;
  if (disable_mipmaps) debugLog("No hardware support for mipmaping\n");
  noBilinear = caps.linear ? 0 : 1;
  if (noBilinear) debugLog("No hardware support for bilinear texture filtering\n");
  // OpenGL states no such capability: drawing the next frame may always start once the last one was
  // handed to the window, which is what the flag would say.
  debugLog("D3DDEVCAPS_CANRENDERAFTERFLIP=%d\n", 1);
  if (caps.nonLocalVidMem) {
    debugLog("AGP detected - great!!!\n");
    force16BitTexture = true;
  }
  dxCheckBlendCaps(caps);
  debugLog("Creating viewport\n");
  dxInitVertexBuffer();
  dxForgetEngineState();
  frameLocked = videoFrameLocked = noFocus = dxSceneOpen = false;
  if (beginScene(0) == 1) {
    device->SetRenderState(PRS_CULLMODE, PCULL_NONE);
    DX_CHECK_TEXT(device->SetRenderState(PRS_TEXTUREHANDLE, 0), "device->SetRenderState(D3DRENDERSTATE_TEXTUREHANDLE,NULL)");
    DX_CHECK_TEXT(device->SetRenderState(PRS_SPECULARENABLE, 0),
                  "device->SetRenderState(D3DRENDERSTATE_SPECULARENABLE,FALSE)");
    device->SetRenderState(PRS_LASTPIXEL, 0);
    if (modulateAlpha) device->SetRenderState(PRS_TEXTUREMAPBLEND, PTBLEND_MODULATEALPHA);
    if (stipple) device->SetRenderState(PRS_STIPPLEDALPHA, 1);
    endScene();
  }
  dxEnumTextureFormats();
  dxSetConstantColor(0x00FFFFFF);
  gFiltering = 1;
  dxSetTextureFilter();
  dxSetPerspective(1);
  gMipmapping = 1;
  dxSetTextureFilter();
  squareTexturesOnly = caps.squareOnly;
  minTextureWidth = caps.minTextureWidth;
  minTextureHeight = caps.minTextureHeight;
  if (squareTexturesOnly) debugLog("This 3D cards supports only square textures...very bad\n");
  if (minTextureWidth || minTextureHeight) debugLog("Min texture size: %dx%d\n", minTextureWidth, minTextureHeight);
  debugLog("%s = %d\n", "force16BitTexture", force16BitTexture ? 1 : 0);
  debugLog("%s = %d\n", "lowCostMode", lowCostMode ? 1 : 0);
}

void closeDisplay() {
  debugLog("%s = %d\n", "dxOpen", dxOpen);
  if (!dxOpen) return;
  dxFlushTriangles();
  releaseAllTexturesQuietly();
  gResidentBank = -1;
  dxSceneOpen = false;
  if (gOwnedDevice) {
    delete gOwnedDevice;
    gOwnedDevice = nullptr;
  }
  device = nullptr;
  dxOpen = 0;
}

// The Direct3D-style build names its device failures from its own table.
const char* dxErrorName(int32_t code) { return dxErrorNameIn(DxErrorTable::DIRECT3D, code); }
