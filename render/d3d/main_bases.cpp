// The Direct3D-style build's main bases: the rings tinted one colour per life, the top an effect model,
// all drawn transparent with depth tested but not written.
#include "battlefield/main_bases.h"
#include "render/d3d/dx_internal.h"

namespace {
// Ring model k (baza_g, baza_y, baza_r) is drawn in colour k.
constexpr uint32_t RING_TINT[3] = {0x00FFFF, 0xFFFFFF, 0xFF00FF};
}  // namespace

void drawMainBases() {
  dxFlushTriangles();
  dxRgbFromConstant();
  DX_CHECK(dxSetRenderState(PRS_SHADEMODE, PSHADE_FLAT));
  dxBeginTransparent();
  dxSetConstantColor(0xFFFFFFFFu);
  DX_CHECK(dxSetRenderState(PRS_ZENABLE, 1));
  DX_CHECK(dxSetRenderState(PRS_ZWRITEENABLE, 0));
  const uint32_t alpha = static_cast<uint32_t>(base_alpha & 0xFF) << 24;
  MainBaseLook look{{alpha | RING_TINT[0], alpha | RING_TINT[1], alpha | RING_TINT[2]}, true, alpha | 0xFFFFFFu};
  dxKeepDeviceStates = true;
  dxColourFromConstant = true;
  drawMainBaseModels(look);
  dxFlushTriangles();
  dxKeepDeviceStates = false;
  dxColourFromConstant = false;
  dxEndBlend();
  DX_CHECK(dxSetRenderState(PRS_ZWRITEENABLE, 1));
  dxRgbFromVertices();
  DX_CHECK(dxSetRenderState(PRS_SHADEMODE, PSHADE_GOURAUD));
  // The next engine draw sets its states afresh.
  dxForgetEngineState();
}
