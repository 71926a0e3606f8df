// The ribbon trail of the software build: the shared quads through the triangle routine, added to the
// frame with the intensity of each corner's alpha.
#include "engine3d/render_counters.h"
#include "logic/beam_graphics.h"
#include "logic/bitmap.h"
#include "logic/ribbon_trail.h"
#include "render/grvertex.h"
#include "render/render.h"

namespace {
GrVertex corner(const RibbonCorner& c, float u, float v, int slot) {
  // The texture's own texel scale, as every quad handed straight to the triangle routine gives it.
  return screenTexelVertex(c.sx, c.sy, c.rhw, c.alpha, u * effectTextureWidth(slot), v * effectTextureHeight(slot));
}
}  // namespace

void drawRibbonTrail(SmokeTrail& trail) {
  // This build draws in the trail's own colour whatever its texture, and leaves that colour as it is.
  const uint32_t colour = trail.colour | 0xFF000000u;
  RibbonQuad quads[TRAIL_MAX_POINTS];
  const int n = buildRibbonQuads(trail, ribbonGameView(), quads);
  // This renderer draws textured triangles only: an untextured ribbon is counted but not drawn.
  const int slot = trail.texture >= 0 ? spriteTextureSlot(trail.texture) : -1;
  if (slot >= 0 && slot != gCurrentTexture) selectTexture(slot);
  gRenderState |= RS_TRANSLUCENT | RS_ADDITIVE;
  gConstantColor = colour;
  gAlphaIntensity = 1;
  static const float kU[4] = {0.0f, 1.0f, 0.0f, 1.0f}, kV[4] = {0.0f, 0.0f, 1.0f, 1.0f};
  // Each triangle goes out with the luminance bit, cleared again after it.
  auto out = [&](GrVertex* a, GrVertex* b, GrVertex* c) {
    ++gTrianglesPerFrame;
    if (slot < 0) return;
    gRenderState |= RS_LUMINANCE;
    drawTriangle(a, b, c);
    gRenderState &= ~RS_LUMINANCE;
    ++gRibbonTrianglesDrawn;
  };
  for (int q = 0; q < n; ++q) {
    GrVertex v[4];
    for (int i = 0; i < 4; ++i) v[i] = corner(quads[q].v[i], kU[i], kV[i], slot < 0 ? 0 : slot);
    if (quads[q].tris & RIBBON_TRI_032) out(&v[0], &v[3], &v[2]);
    if (quads[q].tris & RIBBON_TRI_013) out(&v[0], &v[1], &v[3]);
  }
  // The ribbon leaves the blending off and the constant white, whatever the caller had set.
  gRenderState &= ~(RS_TRANSLUCENT | RS_ADDITIVE);
  gConstantColor = 0xFFFFFFFFu;
}
