// Render states of the Direct3D-style renderer: blending and its fall-backs, the constant colour,
// texture filtering, perspective correction, the start-up optimisation presets.
#include "render/d3d/dx_internal.h"
#include "render/render_state.h"

#include "core/console.h"
#include "core/log.h"
#include "core/startup.h"
#include "engine3d/texture_slots.h"

#include <cmath>
#include <cstdlib>

uint32_t& dxVertexColor = gConstantColor;
uint32_t dxColorMask = 0;
uint8_t dxStippledAlpha = 0;
bool forceAdditiveBlend = false;
int additiveSrcBlend = PBLEND_SRCALPHA;
int multiplicativeDestBlend = PBLEND_INVSRCCOLOR;
uint8_t optimizationMode = 0;

namespace {
void rs(uint32_t state, uint32_t value) { dxSetRenderState(state, value); }

bool stippleFallback() { return noBlending && (stipple || blending_mode == 2); }

// The constant-colour step last taken: the constant, the mask and the stippled-alpha flag it saw, and
// what it made of them.
struct ConstantStep {
  uint32_t seen = 0, seenMask = 0, colour = 0, base = 0, alpha = 0;
  uint8_t seenStippled = 0;
};
ConstantStep gStep;

void takeSetStep(uint32_t colour) {
  gStep.colour = colour;
  gStep.alpha = colour & 0xFF000000u;
  gStep.base = colour & ~dxColorMask;
  gStep.seen = gConstantColor;
  gStep.seenMask = dxColorMask;
  gStep.seenStippled = dxStippledAlpha;
}

// Brings the step up to the constant and the mask as they stand: a constant stored by the shared drawing
// code (or a flag changed other than by the blending steps) is taken as set then, a changed mask gives a
// new constant part.
const ConstantStep& currentStep() {
  if (gConstantColor != gStep.seen || dxStippledAlpha != gStep.seenStippled) {
    takeSetStep(dxStippledAlpha ? (gConstantColor & 0x00FFFFFFu) | 0x80000000u : gConstantColor);
  } else if (dxColorMask != gStep.seenMask) {
    gStep.base = gStep.colour & ~dxColorMask;
    gStep.seenMask = dxColorMask;
  }
  return gStep;
}

void beginStippled() {
  if (!stippleFallback()) return;
  rs(PRS_STIPPLEDALPHA, 1);
  currentStep();
  // The constant and its alpha go to half; the constant part of lit colours keeps what it had until the
  // next colour or mask step.
  dxVertexColor = (dxVertexColor & 0x00FFFFFFu) | 0x80000000u;
  gStep.seen = gStep.colour = dxVertexColor;
  gStep.alpha = 0x80000000u;
  dxStippledAlpha = 1;
  gStep.seenStippled = 1;
}
}  // namespace

void dxBeginAlphaBlend() {
  rs(PRS_ALPHABLENDENABLE, 1);
  rs(PRS_SRCBLEND, PBLEND_SRCALPHA);
  rs(PRS_DESTBLEND, PBLEND_INVSRCALPHA);
}

void dxBeginPremultiplied() {
  beginStippled();
  rs(PRS_ALPHABLENDENABLE, 1);
  rs(PRS_SRCBLEND, PBLEND_ONE);
  rs(PRS_DESTBLEND, PBLEND_INVSRCALPHA);
}

void dxBeginAdditive() {
  beginStippled();
  if ((srcBlendSrcAlpha && dstBlendOne) || forceAdditiveBlend) {
    rs(PRS_ALPHABLENDENABLE, 1);
    rs(PRS_SRCBLEND, static_cast<uint32_t>(additiveSrcBlend));
    rs(PRS_DESTBLEND, PBLEND_ONE);
    rs(PRS_COLORKEYENABLE, 0);
    return;
  }
  if (blending_mode == 2) {
    rs(PRS_COLORKEYENABLE, 1);
    dxBeginAlphaBlend();
  } else if (blending_mode == 3) {
    rs(PRS_COLORKEYENABLE, 1);
    dxBeginPremultiplied();
  } else {
    rs(PRS_ALPHABLENDENABLE, 0);
    rs(PRS_COLORKEYENABLE, 1);
  }
}

void dxBeginTransparent() {
  beginStippled();
  if (blending_mode == 1) {
    dxBeginAdditive();
  } else if (blending_mode == 2) {
    rs(PRS_COLORKEYENABLE, 1);
    dxBeginAlphaBlend();
  } else if (blending_mode == 3) {
    rs(PRS_COLORKEYENABLE, 1);
    dxBeginPremultiplied();
  } else if (dstBlendInvSrcColor) {
    rs(PRS_ALPHABLENDENABLE, 1);
    rs(PRS_SRCBLEND, PBLEND_ONE);
    rs(PRS_DESTBLEND, PBLEND_INVSRCCOLOR);
    rs(PRS_COLORKEYENABLE, 0);
  } else {
    rs(PRS_COLORKEYENABLE, 1);
  }
}

void dxBeginMultiplicative() {
  if (dstBlendInvSrcColor) {
    rs(PRS_ALPHABLENDENABLE, 1);
    rs(PRS_SRCBLEND, PBLEND_ZERO);
    rs(PRS_DESTBLEND, static_cast<uint32_t>(multiplicativeDestBlend));
    rs(PRS_COLORKEYENABLE, 0);
  } else {
    rs(PRS_COLORKEYENABLE, 1);
  }
}

void dxEndBlend() {
  if (stippleFallback()) {
    rs(PRS_STIPPLEDALPHA, 0);
    // The constant keeps the half alpha the fall-back gave it until drawing code sets it again.
    currentStep();
    dxStippledAlpha = 0;
    gStep.seenStippled = 0;
  }
  rs(PRS_ALPHABLENDENABLE, 0);
  rs(PRS_COLORKEYENABLE, 0);
}

void dxSetConstantColor(uint32_t c) {
  dxVertexColor = dxStippledAlpha ? (c & 0x00FFFFFFu) | 0x80000000u : c;
  takeSetStep(dxVertexColor);
}

uint32_t dxConstantColour() { return currentStep().colour; }
uint32_t dxColorBase() { return currentStep().base; }
uint32_t dxColorAlpha() { return currentStep().alpha; }

namespace {
// A mask step gives lit colours a new constant part, whether or not the mask changed.
void takeMaskStep() {
  currentStep();
  gStep.base = gStep.colour & ~dxColorMask;
}
}  // namespace

void dxRgbFromConstant() {
  dxColorMask &= 0xFF000000u;
  takeMaskStep();
}

void dxAlphaFromConstant() {
  dxColorMask &= 0x00FFFFFFu;
  takeMaskStep();
}

void dxRgbFromVertices() {
  dxColorMask |= 0x00FFFFFFu;
  takeMaskStep();
}

uint32_t dxLitColor(float r, float g, float b, uint32_t mask, uint32_t base) {
  // Channels round to nearest; out-of-range values saturate.
  auto ch = [](float v) -> uint32_t {
    if (!(v > 0.0f)) return 0;
    if (v >= 255.0f) return 255;
    return static_cast<uint32_t>(std::nearbyint(v));
  };
  const uint32_t lit = ch(r) << 16 | ch(g) << 8 | ch(b);
  return base | (lit & mask);
}

uint32_t dxLitColor(float r, float g, float b) { return dxLitColor(r, g, b, dxColorMask, dxColorBase()); }

void dxSetTextureFilter() {
  gFiltering = (gFiltering && !noBilinear) ? 1 : 0;
  gMipmapping = (gMipmapping && !disable_mipmaps) ? 1 : 0;
  if (gFiltering) {
    DX_CHECK_TEXT(dxSetRenderState(PRS_TEXTUREMAG, PFILTER_LINEAR),
                  "device->SetRenderState(D3DRENDERSTATE_TEXTUREMAG,D3DFILTER_LINEAR)");
    if (gMipmapping)
      DX_CHECK_TEXT(dxSetRenderState(PRS_TEXTUREMIN, PFILTER_MIPLINEAR),
                    "device->SetRenderState(D3DRENDERSTATE_TEXTUREMIN,D3DFILTER_MIPLINEAR)");
    else
      DX_CHECK_TEXT(dxSetRenderState(PRS_TEXTUREMIN, PFILTER_LINEAR),
                    "device->SetRenderState(D3DRENDERSTATE_TEXTUREMIN,D3DFILTER_LINEAR)");
  } else {
    DX_CHECK_TEXT(dxSetRenderState(PRS_TEXTUREMAG, PFILTER_NEAREST),
                  "device->SetRenderState(D3DRENDERSTATE_TEXTUREMAG,D3DFILTER_NEAREST)");
    if (gMipmapping)
      DX_CHECK_TEXT(dxSetRenderState(PRS_TEXTUREMIN, PFILTER_MIPNEAREST),
                    "device->SetRenderState(D3DRENDERSTATE_TEXTUREMIN,D3DFILTER_MIPNEAREST)");
    else
      DX_CHECK_TEXT(dxSetRenderState(PRS_TEXTUREMIN, PFILTER_NEAREST),
                    "device->SetRenderState(D3DRENDERSTATE_TEXTUREMIN,D3DFILTER_NEAREST)");
  }
}

void dxSetFiltering(uint8_t on) {
  gFiltering = on;
  dxSetTextureFilter();
}

void dxSetMipmapping(uint8_t on) {
  gMipmapping = on;
  dxSetTextureFilter();
}

void dxSetPerspective(int on) {
  gPerspectiveCorrection = static_cast<uint8_t>(on);
  if (on == 0)
    DX_CHECK_TEXT(dxSetRenderState(PRS_TEXTUREPERSPECTIVE, 0), "device->SetRenderState(D3DRENDERSTATE_TEXTUREPERSPECTIVE,0)");
  else
    DX_CHECK_TEXT(dxSetRenderState(PRS_TEXTUREPERSPECTIVE, 1), "device->SetRenderState(D3DRENDERSTATE_TEXTUREPERSPECTIVE,1)");
}

namespace {
// The argument as "%d" reads it: blanks skipped, a sign and decimal digits, the number taken as a long
// (held at its ends) and kept to an int's low 32 bits, so 4294967296 reads as 0.
bool readsAsInt(const char* text, int* value) {
  if (!text) return false;
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (end == text) return false;
  *value = static_cast<int>(static_cast<uint32_t>(static_cast<unsigned long>(v)));
  return true;
}

// The adjustment console's switch: a number sets perspective correction, anything else shows it.
void cmdPerspectiveCorrection(const char* argument) {
  int on = 0;
  if (readsAsInt(argument, &on)) dxSetPerspective(on);
  else consolePrintf("perspectiveCorrection=%d\n", gPerspectiveCorrection);
}
void registerD3dConsoleCommands() { registerConsoleCommand("perspectiveCorrection", cmdPerspectiveCorrection); }
ConsoleRegistration gD3dCommands(registerD3dConsoleCommands);
}  // namespace

void dxSetOptimizationMode(int preset) {
  optimizationMode = static_cast<uint8_t>(preset & 0xFF);
  debugLog("Optimization: %d\n", preset);
  switch (optimizationMode) {
    case 0: blending_mode = 0; break;
    case 2:
      disable_mipmaping = 1;
      blending_mode = 2;
      break;
    case 3:
      gLowQuality = 0;
      blending_mode = 1;
      break;
    case 4:
      blending_mode = 1;
      forceAdditiveBlend = true;
      noStipple = true;
      gLowQuality = 0;
      additiveSrcBlend = PBLEND_ONE;
      break;
    default: break;
  }
}

// Filtering, mipmapping and wire frame reach the device inside a scene of their own.
void flushRenderState() {
  if (!device || beginScene(0) == 0) return;
  dxSetMipmapping(gMipmapping ? 1 : 0);
  dxSetFiltering(gFiltering ? 1 : 0);
  dxSetRenderState(PRS_FILLMODE, wireframe ? PFILL_WIREFRAME : PFILL_SOLID);
  endScene();
}
