// The ribbon trail of the Glide-style build: the shared quads as board vertices through the board's
// utility clipper, tinted by the trail colour, added by each corner's alpha, without depth writes.
#include "engine3d/render_counters.h"
#include "engine3d/texture_slots.h"
#include "logic/bitmap.h"
#include "logic/ribbon_trail.h"
#include "render/glide/glide_internal.h"

namespace {
PlatGrVertex boardCorner(const RibbonCorner& c, float u, float v, const TmuResidency& scale) {
  PlatGrVertex g{};
  // Plain screen coordinates: the utility clipper cuts them to the clip window and adds the snapping bias.
  g.x = c.sx;
  g.y = c.sy;
  g.oow = c.rhw;
  g.ooz = c.rhw;
  g.r = g.g = g.b = 255.0f;
  g.a = c.alpha;
  for (auto& t : g.tmuvtx) {
    t.sow = u * scale.sScale * c.rhw;
    t.tow = v * scale.tScale * c.rhw;
  }
  return g;
}
}  // namespace

void drawRibbonTrail(SmokeTrail& trail) {
  if (!gGlide) return;
  glideWithOwnState([&] {
    glideDepthMask(false);
    const uint32_t colour = ribbonColour(trail);
    int slot = -1;
    if (trail.texture >= 0) {
      glideTintedTextureCombine();
      slot = spriteTextureSlot(trail.texture);
      if (slot >= 0 && slot != gCurrentTexture) selectTexture(slot);
      glideConstant(colour);
    } else {
      glideFlatColorCombine();
      glideConstant(0xFF0000FFu);
    }
    glideAdditiveBlend();
    glideIteratedAlphaCombine();

    static const TmuResidency kUnscaled{0, 0, 256.0f, 256.0f, 0.0f, 0.0f, false};
    const TmuResidency& scale = slot >= 0 && slot < 512 ? gTmuResidency[slot] : kUnscaled;
    RibbonQuad quads[TRAIL_MAX_POINTS];
    const int n = buildRibbonQuads(trail, ribbonGameView(), quads);
    static const float kU[4] = {0.0f, 1.0f, 0.0f, 1.0f}, kV[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    for (int q = 0; q < n; ++q) {
      PlatGrVertex p[4];
      for (int i = 0; i < 4; ++i) p[i] = boardCorner(quads[q].v[i], kU[i], kV[i], scale);
      auto out = [&](int a, int b, int c) {
        // In wireframe the ribbon draws nothing, though its triangles still count.
        if (wireframe) {
          ++gTrianglesPerFrame;
          return;
        }
        gGlide->DrawTriangleWithClip(&p[a], &p[b], &p[c]);
        ++gTrianglesPerFrame;
        ++gRibbonTrianglesDrawn;
      };
      if (quads[q].tris & RIBBON_TRI_032) out(0, 3, 2);
      if (quads[q].tris & RIBBON_TRI_013) out(0, 1, 3);
    }

    glideDepthMask(true);
    glideOpaqueBlend();
    glideDepthFunction(PGR_CMP_LESS);
    glideTexturedGouraudCombine();
    glideConstant(0xFFFFFFFFu);
  });
}
