// The laser beam of the builds that draw through the engine's triangles: the shared beam projection,
// drawn translucent and additive by the render-state word.
#include "core/startup.h"
#include "engine3d/materials.h"
#include "engine3d/texture_slots.h"
#include "logic/beam_graphics.h"
#include "logic/effect_look.h"
#include "render/grvertex.h"
#include "render/render.h"

namespace {
GrVertex grVertex(const BeamCorner& c) {
  // Texels, as every quad handed straight to the renderer gives them (not divided by the depth: that
  // left the whole beam sampling the texture's dark first texel).
  return screenTexelVertex(c.sx, c.sy, c.oow, 255.0f, c.s, c.t);
}
}  // namespace

void drawLaserBeam(const float start[3], const float end[3]) {
  if (!projectBeamQuad(start, end, 50.0f, laserTextureNo, 0.001f, 0.375f, 0.0f, 1.0f)) return;
  gRenderState = (gRenderState & ~0xFF00u) | RS_TRANSLUCENT;
  gAlphaIntensity = 0;
  gConstantColor = 0xFFFFFFFFu;
  const int slot = textureSlotOf(static_cast<uint16_t>(laserTextureNo), static_cast<int>(gFrameCounter >> 1));
  if (slot != gCurrentTexture) selectTexture(slot);
  gRenderState = (gRenderState & ~0x30000u) | RS_ADDITIVE;
  GrVertex c0 = grVertex(gBeamQuad[0]), c1 = grVertex(gBeamQuad[1]);
  GrVertex c2 = grVertex(gBeamQuad[2]), c3 = grVertex(gBeamQuad[3]);
  beginEffectLook(EffectLook::Beam);
  drawTriangle(&c3, &c0, &c1);
  drawTriangle(&c3, &c2, &c0);
  gTrianglesPerFrame += 2;
  endEffectLook(EffectLook::Beam);
  ++gBeamsDrawn;
  gRenderState &= ~0x3FF00u;
}
