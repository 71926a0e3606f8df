// The Glide-style build's laser beam: its quad projected by this build's camera straight into board
// vertices, texture coordinates in the slot's own scale premultiplied by each corner's oow, drawn added
// in the laser texture without depth writes.
#include "engine3d/camera.h"
#include "engine3d/render_counters.h"
#include "logic/beam_graphics.h"
#include "logic/effect_look.h"
#include "render/glide/effects_glide.h"
#include "render/glide/glide_internal.h"
#include "render/render.h"

PlatGrVertex gBeamA, gBeamB, gBeamC, gBeamD;

namespace {
// A corner on the board: the camera's projection with the board's snapping bias, s and t in the slot's
// texel range over the corner's depth.
bool boardCorner(const BeamEdgeEnd& e, float t, const TmuResidency& scale, PlatGrVertex* out) {
  const float depth = cameraDepth(e.p[0], e.p[1], e.p[2]);
  // The side planes leave a corner behind the eye possible; such a beam is not drawn.
  if (!(depth > 1.0f)) return false;
  const float oow = gProjDepthScale / depth;
  *out = PlatGrVertex{};
  out->x = (gCamXX * e.p[0] - gCamXY * e.p[1] + gCamXC) * oow + gScreenCentreX + PLAT_GR_SNAP_BIAS;
  out->y = (gCamYX * e.p[0] - gCamYZ * e.p[2] + gCamYY * e.p[1] + gCamYC) * oow + gScreenCentreY + PLAT_GR_SNAP_BIAS;
  out->oow = oow;
  out->r = out->g = out->b = out->a = 255.0f;
  for (auto& u : out->tmuvtx) {
    u.sow = e.u * scale.sScale * oow;
    u.tow = t * scale.tScale * oow;
    u.oow = oow;
  }
  return true;
}
}  // namespace

int buildBeamQuad(const float from[3], const float to[3], float width, float uPerLength, float scrollSpeed, float tOne,
                  float tTwo, int slot) {
  BeamEdgeEnd edge[4];
  if (!beamEdges(from, to, width, uPerLength, scrollSpeed, edge)) return 0;
  static const TmuResidency kUnscaled{0, 0, 256.0f, 256.0f, 0.0f, 0.0f};
  const TmuResidency& scale = slot >= 0 && slot < 512 && gTmuResidency[slot].sScale > 0.0f ? gTmuResidency[slot] : kUnscaled;
  PlatGrVertex d, c, b, a;
  if (!boardCorner(edge[0], tOne, scale, &d) || !boardCorner(edge[1], tOne, scale, &c) ||
      !boardCorner(edge[2], tTwo, scale, &b) || !boardCorner(edge[3], tTwo, scale, &a))
    return 0;
  gBeamA = a;
  gBeamB = b;
  gBeamC = c;
  gBeamD = d;
  return 1;
}

void drawLaserBeam(const float start[3], const float end[3]) {
  if (!gGlide || !buildBeamQuad(start, end, 50.0f, 0.001f, 0.375f, 0.0f, 1.0f, laserTextureNo)) return;
  gConstantColor = 0xFFFFFFFFu;
  beginEffectLook(EffectLook::Beam);
  if (laserTextureNo != gCurrentTexture) selectTexture(laserTextureNo);
  glideEmit(&gBeamD, &gBeamA, &gBeamB);
  glideEmit(&gBeamD, &gBeamC, &gBeamA);
  endEffectLook(EffectLook::Beam);
  ++gBeamsDrawn;
}
