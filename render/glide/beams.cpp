// The Glide-style build's beams: the laser and eraser beams' quads projected by this build's camera
// straight into board vertices, texture coordinates in the slot's own scale premultiplied by each
// corner's oow, drawn added without depth writes; the eraser's jagged bolt through the effect clipper.
#include <cmath>

#include "core/cosmetic_rand.h"
#include "core/startup.h"
#include "engine3d/camera.h"
#include "engine3d/clip.h"
#include "engine3d/materials.h"
#include "engine3d/mesh_types.h"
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
  }
  return true;
}
}  // namespace

int buildBeamQuad(const float from[3], const float to[3], float width, float uPerLength, float scrollSpeed, float tOne,
                  float tTwo, int slot) {
  BeamEdgeEnd edge[4];
  if (!beamEdges(from, to, width, uPerLength, scrollSpeed, edge)) return 0;
  static const TmuResidency kUnscaled{0, 0, 256.0f, 256.0f, 0.0f, 0.0f};
  const TmuResidency& scale = slot >= 0 && slot < 512 ? gTmuResidency[slot] : kUnscaled;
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
  const int slot = textureSlotOf(static_cast<uint16_t>(laserTextureNo), static_cast<int>(gFrameCounter >> 1));
  if (slot != gCurrentTexture) selectTexture(slot);
  glideEmit(&gBeamD, &gBeamA, &gBeamB);
  glideEmit(&gBeamD, &gBeamC, &gBeamA);
  endEffectLook(EffectLook::Beam);
  ++gBeamsDrawn;
}

namespace {
// The eraser's width and t direction by the frame: wide and narrow in turn, the texture's t reversed
// every second pair of frames.
void eraserShape(float* width, float* tOne, float* tTwo) {
  const int phase = gFrameCounter & 3;
  *width = (phase & 1) ? 40.0f : 80.0f;
  *tOne = phase >= 2 ? 1.0f : 0.0f;
  *tTwo = phase >= 2 ? 0.0f : 1.0f;
}

// The eraser texture, an animated one by its frame, selected only on a change.
void selectEraserTexture() {
  const int slot = textureSlotOf(static_cast<uint16_t>(eraserTextureNo), static_cast<int>(gFrameCounter >> 1));
  if (slot != gCurrentTexture) selectTexture(slot);
}

void eraserState() {
  glideTintedTextureCombine();
  glideAdditiveBlend();
  glideConstantAlphaCombine();
  gGlide->ConstantColorValue(0x80FFFFFFu);
}

void eraserEnd() {
  gGlide->DepthMask(true);
  glideOpaqueBlend();
  gGlide->ConstantColorValue(0xFFFFFFFFu);
}

// Taken toward zero as any float stored into the field, after the modulo that keeps it inside the field.
int16_t texel(float c) { return static_cast<int16_t>(std::fmod(c, 32768.0f)); }
}  // namespace

void drawEraserBeam(const float from[3], const float to[3]) {
  if (!gGlide) return;
  float width = 80.0f, tOne = 0.0f, tTwo = 1.0f;
  eraserShape(&width, &tOne, &tTwo);
  const float a[3] = {from[0], from[1], from[2] - width * 0.5f};
  const float b[3] = {to[0], to[1], to[2] - width * 0.5f};
  if (!buildBeamQuad(a, b, width, 0.004f, 0.03125f, tOne, tTwo, eraserTextureNo)) return;
  eraserState();
  selectEraserTexture();
  gGlide->DepthMask(false);
  glideEmit(&gBeamD, &gBeamA, &gBeamB);
  glideEmit(&gBeamD, &gBeamC, &gBeamA);
  eraserEnd();
}

void drawEraserBolt(const float from[3], const float to[3]) {
  if (!gGlide) return;
  float width = 80.0f, tOne = 0.0f, tTwo = 1.0f;
  eraserShape(&width, &tOne, &tTwo);
  const float d[3] = {to[0] - from[0], to[1] - from[1], to[2] - from[2]};
  // The two inner points jump sideways each frame, across the beam on the ground's plane, by one draw,
  // in opposite directions, by up to a twentieth of its horizontal extent.
  const float r = static_cast<float>((cosmeticRand() & 15) - 8) / 160.0f;
  const float across[2] = {-d[1], d[0]};
  const float points[4][3] = {
      {from[0], from[1], from[2]},
      {from[0] + d[0] / 3.0f + r * across[0], from[1] + d[1] / 3.0f + r * across[1], from[2] + d[2] / 3.0f},
      {from[0] + 2.0f * d[0] / 3.0f - r * across[0], from[1] + 2.0f * d[1] / 3.0f - r * across[1],
       from[2] + 2.0f * d[2] / 3.0f},
      {to[0], to[1], to[2]}};
  // The scales of the slot the faces are drawn in (an animated texture's frame).
  const int frameSlot = textureSlotOf(static_cast<uint16_t>(eraserTextureNo), static_cast<int>(gFrameCounter >> 1));
  const int slot = frameSlot >= 0 && frameSlot < 512 ? frameSlot : 0;
  const float sScale = gTmuResidency[slot].sScale, tScale = gTmuResidency[slot].tScale;
  const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  static Vertex vertices[8];
  static Face faces[6];
  float side[3] = {0.0f, 0.0f, 0.0f};
  for (int k = 0; k < 4; ++k) {
    const float* p = points[k];
    if (k < 3) {
      const float e[3] = {gCamEye[0] - p[0], gCamEye[1] - p[1], gCamEye[2] - p[2]};
      const float next[3] = {points[k + 1][0] - p[0], points[k + 1][1] - p[1], points[k + 1][2] - p[2]};
      beamHalfSide(e, next, width, side);
    }
    const float u = -32.0f * static_cast<float>(gFrameCounter) + static_cast<float>(k) * 0.002f * sScale * length;
    for (int s = 0; s < 2; ++s) {
      Vertex& v = vertices[2 * k + s];
      v = Vertex{};
      const float sign = s == 0 ? -1.0f : 1.0f;
      v.x = p[0] + sign * side[0];
      v.y = p[1] + sign * side[1];
      v.z = p[2] + sign * side[2];
      v.tu = texel(u);
      v.tv = texel((s == 0 ? tOne : tTwo) * tScale);
    }
  }
  for (int k = 0; k < 3; ++k) {
    const int corners[2][3] = {{2 * k, 2 * k + 1, 2 * k + 2}, {2 * k + 1, 2 * k + 2, 2 * k + 3}};
    for (int j = 0; j < 2; ++j)
      faces[2 * k + j] = glideFlaggedFace(corners[j][0], corners[j][1], corners[j][2], eraserTextureNo);
  }
  eraserState();
  gGlide->DepthMask(false);
  ++gEffectCount;
  clipAndDrawEffectFace(faces, 6, vertices, 8, 1, 15, 0, 0);
  eraserEnd();
}
