// World objects of the Direct3D-style build whose device state it sets itself: the main bases (white
// rings tinted per life and the top, in the constant's colour through the transparent blend, depth tested
// but not written), the switch glows and the spot lamps' beams (additive, the constant colour on every
// vertex).
#include "battlefield/animated_obstacles.h"
#include "battlefield/main_bases.h"
#include "battlefield/switches.h"
#include "engine3d/animat.h"
#include "render/d3d/dx_internal.h"

namespace {
// The life rings' tints, read with the ring model of the same index: the first ring drawn magenta, then
// white, then cyan.
constexpr uint32_t RING_RGB[3] = {0x00FFFFu, 0xFFFFFFu, 0xFF00FFu};

// Each ring's and the top's colour is the build's constant (half alpha under the stippled fall-back)
// and the one the effect models draw with.
void setBaseColour(uint32_t argb) {
  dxSetConstantColor(argb);
}
}  // namespace

// The white ring models, tinted per life.
const char* mainBaseRingFolder() { return "effect\\base\\w\\"; }

void drawMainBases() {
  dxFlushTriangles();
  dxRgbFromConstant();
  dxSetRenderState(PRS_SHADEMODE, PSHADE_FLAT);
  dxBeginTransparent();
  dxSetConstantColor(0xFFFFFFFFu);
  dxSetRenderState(PRS_ZENABLE, 1);
  dxSetRenderState(PRS_ZWRITEENABLE, 0);
  const uint32_t alpha = static_cast<uint32_t>(base_alpha & 0xFF) << 24;
  MainBaseLook look{{alpha | RING_RGB[0], alpha | RING_RGB[1], alpha | RING_RGB[2]}, true, alpha | 0xFFFFFFu};
  look.setColour = setBaseColour;
  look.keepFlagOfEmptyBase = true;
  look.keepLastColour = true;
  dxWithOwnStates([&] { drawMainBaseModels(look); });
  dxEndBlend();
  dxSetRenderState(PRS_ZWRITEENABLE, 1);
  dxRgbFromVertices();
  dxSetRenderState(PRS_SHADEMODE, PSHADE_GOURAUD);
}

void drawSwitchGlowModel(Animat* model, uint32_t grey, float x, float y, float z, int angle) {
  dxFlushTriangles();
  dxSetRenderState(PRS_ZWRITEENABLE, 0);
  dxBeginAdditive();
  dxAlphaFromConstant();
  dxSetConstantColor(0xFF000000u | grey << 16 | grey << 8 | grey);
  dxWithOwnStates([&] { model->DrawEffect(x, y, z, angle, 0, 0, nullptr, -1); });
  // The additive blend stays in force, for the object pass to end after its list; depth writes come back
  // only outside that pass. The next object drawn by the engine's word sets its own blend again.
  dxSetRenderState(PRS_ZWRITEENABLE, dxNoDepthWrites ? 0 : 1);
  dxForgetEngineState();
}

void drawSpotBeam(const SpotBeam& beam, uint32_t colour, bool effectsPass) {
  // A device that cannot blend shows no beam rather than a solid cone.
  if (noBlending) return;
  dxFlushTriangles();
  if (effectsPass) dxSetRenderState(PRS_ZWRITEENABLE, 0);
  dxRgbFromConstant();
  dxSetRenderState(PRS_SHADEMODE, PSHADE_FLAT);
  dxSetConstantColor(colour);
  dxBeginAdditive();
  if (!hide_animated_obstacle_parts) {
    dxWithOwnStates([&] {
      if (beam.scale != 1.0f)
        beam.model->DrawScaled(beam.x, beam.y, beam.z, beam.angle, 0, beam.frame, nullptr, beam.scale, beam.scale,
                               beam.scale, -1);
      else
        beam.model->DrawEffect(beam.x, beam.y, beam.z, beam.angle, 0, beam.frame, nullptr, -1);
    });
  }
  // The lamp's own drawing ends its blend before the colours and shading come back; the effects pass
  // puts them back first and then ends the blend and turns depth writes on again.
  if (!effectsPass) dxEndBlend();
  dxRgbFromVertices();
  dxSetRenderState(PRS_SHADEMODE, PSHADE_GOURAUD);
  if (effectsPass) {
    dxEndBlend();
    dxSetRenderState(PRS_ZWRITEENABLE, 1);
  }
  dxForgetEngineState();
}
