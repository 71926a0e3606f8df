// World objects of the Direct3D-style build whose device state it sets itself: the main bases (rings
// added as in the software build, the top an effect model drawn transparent, depth tested but not
// written), the switch glows and the spot lamps' beams (additive, the constant colour on every vertex).
#include "battlefield/animated_obstacles.h"
#include "battlefield/main_bases.h"
#include "battlefield/switches.h"
#include "engine3d/animat.h"
#include "render/d3d/dx_internal.h"

namespace {
// The ring models are coloured per life already (green, yellow, red pillars on a grey plinth), so they
// are drawn untinted, as the software build draws them. That build merges a translucent pixel into the
// frame, so the plinth that every ring repeats shows once; here the rings are added, each at its share
// of base_alpha, which gives the same plinth. A tint per life would need white ring models (over the
// coloured ones it mixed a lavender plinth), and the screen blend (ONE, INVSRCCOLOR) of three stacked
// rings washed them out.
void beginRings() { dxBeginAdditive(); }
// The top keeps the transparent blend of this build.
void beginTop() { dxBeginTransparent(); }
}  // namespace

void drawMainBases() {
  dxFlushTriangles();
  dxRgbFromConstant();
  DX_CHECK(dxSetRenderState(PRS_SHADEMODE, PSHADE_FLAT));
  dxBeginTransparent();
  dxSetConstantColor(0xFFFFFFFFu);
  DX_CHECK(dxSetRenderState(PRS_ZENABLE, 1));
  DX_CHECK(dxSetRenderState(PRS_ZWRITEENABLE, 0));
  const uint32_t ring = (static_cast<uint32_t>(base_alpha & 0xFF) << 24) | 0xFFFFFFu;
  const MainBaseLook look{{ring, ring, ring}, true, ring, true, beginRings, beginTop};
  dxWithOwnStates([&] { drawMainBaseModels(look); });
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
  dxWithOwnStates([&] { model->DrawEffect(x, y, z, angle, 0, 0, nullptr, -1); });
  gConstantColor = savedColour;
  // The game frame's object pass would put the opaque state back after its list; the glows are drawn
  // one by one here, so each puts it back itself.
  dxEndBlend();
  DX_CHECK(dxSetRenderState(PRS_ZWRITEENABLE, 1));
}

void drawSpotBeam(const SpotBeam& beam, uint32_t colour, bool effectsPass) {
  // A device that cannot blend shows no beam rather than a solid cone.
  if (noBlending) return;
  dxFlushTriangles();
  if (effectsPass) DX_CHECK(dxSetRenderState(PRS_ZWRITEENABLE, 0));
  dxRgbFromConstant();
  DX_CHECK(dxSetRenderState(PRS_SHADEMODE, PSHADE_FLAT));
  dxSetConstantColor(colour);
  dxBeginAdditive();
  const uint32_t savedColour = gConstantColor;
  gConstantColor = dxVertexColor;
  if (!hide_animated_obstacle_parts) {
    dxWithOwnStates([&] {
      if (beam.scale != 1.0f)
        beam.model->DrawScaled(beam.x, beam.y, beam.z, beam.angle, 0, beam.frame, nullptr, beam.scale, beam.scale,
                               beam.scale, -1);
      else
        beam.model->DrawEffect(beam.x, beam.y, beam.z, beam.angle, 0, beam.frame, nullptr, -1);
    });
  }
  gConstantColor = savedColour;
  dxRgbFromVertices();
  DX_CHECK(dxSetRenderState(PRS_SHADEMODE, PSHADE_GOURAUD));
  dxEndBlend();
  if (effectsPass) DX_CHECK(dxSetRenderState(PRS_ZWRITEENABLE, 1));
  dxForgetEngineState();
}
