// Weapon effects whose Direct3D-style look differs from the engine's: the disturb rings tinted with their
// own colour over the faces' own textures.
#include "engine3d/animat.h"
#include "logic/disturber.h"
#include "render/d3d/dx_internal.h"

namespace {
void rs(uint32_t state, uint32_t value) { DX_CHECK(dxSetRenderState(state, value)); }
}  // namespace

void drawDisturbRingModel(Animat* ring, const float centre[3], float scale, int, uint32_t, uint32_t ownColour) {
  dxFlushTriangles();
  rs(PRS_ZWRITEENABLE, 0);
  dxBeginAdditive();
  dxRgbFromConstant();
  rs(PRS_SHADEMODE, PSHADE_FLAT);
  dxAlphaFromConstant();
  dxSetConstantColor(ownColour);
  const uint32_t saved = gConstantColor;
  gConstantColor = dxVertexColor;
  dxWithOwnStates([&] {
    ring->DrawScaledEffect(centre[0], centre[1], centre[2], 0, 0, 0, nullptr, scale, scale, scale, -1);
  });
  gConstantColor = saved;
  dxEndBlend();
  rs(PRS_ZWRITEENABLE, 1);
}
