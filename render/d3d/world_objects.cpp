// World objects of the Direct3D-style build whose device state it sets itself: the main bases (rings
// tinted one colour per life, the top an effect model, drawn transparent with depth tested but not
// written) and the switch glows (additive, the constant grey as every vertex colour).
#include "battlefield/main_bases.h"
#include "battlefield/switches.h"
#include "engine3d/animat.h"
#include "render/d3d/dx_internal.h"

namespace {
// Ring model k (baza_g, baza_y, baza_r) is drawn in colour k.
constexpr uint32_t RING_TINT[3] = {0x00FFFF, 0xFFFFFF, 0xFF00FF};

// Engine draws under states the caller set, coloured by the constant; afterwards the next engine draw
// sets its states afresh.
template <typename Draw>
void withOwnStates(Draw draw) {
  dxKeepDeviceStates = true;
  dxColourFromConstant = true;
  draw();
  dxFlushTriangles();
  dxKeepDeviceStates = false;
  dxColourFromConstant = false;
  dxForgetEngineState();
}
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
  const MainBaseLook look{{alpha | RING_TINT[0], alpha | RING_TINT[1], alpha | RING_TINT[2]}, true,
                          alpha | 0xFFFFFFu};
  withOwnStates([&] { drawMainBaseModels(look); });
  dxEndBlend();
  DX_CHECK(dxSetRenderState(PRS_ZWRITEENABLE, 1));
  dxRgbFromVertices();
  DX_CHECK(dxSetRenderState(PRS_SHADEMODE, PSHADE_GOURAUD));
}

void drawSwitchGlowModel(Animat* model, uint32_t grey, float x, float y, float z, int angle) {
  dxFlushTriangles();
  DX_CHECK(dxSetRenderState(PRS_ZWRITEENABLE, 0));
  dxBeginAdditive();
  dxAlphaFromConstant();
  dxSetConstantColor(0xFF000000u | grey << 16 | grey << 8 | grey);
  const uint32_t savedColour = gConstantColor;
  gConstantColor = dxVertexColor;
  withOwnStates([&] { model->DrawEffect(x, y, z, angle, 0, 0, nullptr, -1); });
  gConstantColor = savedColour;
  // The game frame's object pass would put the opaque state back after its list; the glows are drawn
  // one by one here, so each puts it back itself.
  dxEndBlend();
  DX_CHECK(dxSetRenderState(PRS_ZWRITEENABLE, 1));
}
