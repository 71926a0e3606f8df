// The Glide-style build's robot drawing: the board state of the shared robot passes (teleport fade,
// materialising flash, frozen look, overlays, the boostered glow), the shadow quad of the frame's shadow
// pass, and the two stop lights behind a robot whose legs carry them (red quads added to the frame).
#include <cmath>

#include "core/startup.h"
#include "core/tables.h"
#include "engine3d/clip.h"
#include "engine3d/level_lights.h"
#include "engine3d/materials.h"
#include "engine3d/mesh_draw.h"
#include "engine3d/mesh_types.h"
#include "engine3d/texture_slots.h"
#include "logic/beam_graphics.h"
#include "render/glide/glide_internal.h"
#include "robots/robot.h"
#include "robots/robot_draw.h"
#include "ui/view.h"

namespace {
// Two upright quads side by side, two triangles each, every face flagged for drawing.
Vertex gStopVertices[8];
Face gStopFaces[4];

// The faces and the corners' texel coordinates are made once, and again only when the stop texture's slot
// carries other scales than those they were made with; each call fills only the positions.
float gStopCornerScale[2] = {-1.0f, -1.0f};

void makeStopTemplate(int slot) {
  // The corners' texel coordinates over the whole picture (in 256ths, scaled to the slot's texels).
  static const int16_t kCorner[4][2] = {{4, 252}, {252, 252}, {252, 4}, {4, 4}};
  const bool known = slot >= 0 && slot < TEXTURE_SLOT_COUNT;
  const float su = known ? gTextureScale[slot][0] / 256.0f : 1.0f, sv = known ? gTextureScale[slot][1] / 256.0f : 1.0f;
  if (su == gStopCornerScale[0] && sv == gStopCornerScale[1]) return;
  gStopCornerScale[0] = su;
  gStopCornerScale[1] = sv;
  for (int quad = 0; quad < 2; ++quad) {
    const int base = quad * 4;
    for (int k = 0; k < 4; ++k) {
      Vertex& v = gStopVertices[base + k];
      v.tu = static_cast<int16_t>(std::lrint(kCorner[k][0] * su));
      v.tv = static_cast<int16_t>(std::lrint(kCorner[k][1] * sv));
    }
    const int tri[2][3] = {{base, base + 1, base + 2}, {base, base + 2, base + 3}};
    for (int t = 0; t < 2; ++t) gStopFaces[quad * 2 + t] = glideFlaggedFace(tri[t][0], tri[t][1], tri[t][2], stopTextureNo);
  }
}

void placeStopLight(int quad, float cx, float cy, float hx, float hy, float z) {
  const float xs[4] = {cx - hx, cx + hx, cx + hx, cx - hx}, ys[4] = {cy - hy, cy + hy, cy + hy, cy - hy};
  const float zs[4] = {z - stop_vert_size, z - stop_vert_size, z + stop_vert_size, z + stop_vert_size};
  for (int k = 0; k < 4; ++k) {
    Vertex& v = gStopVertices[quad * 4 + k];
    v.x = xs[k];
    v.y = ys[k];
    v.z = zs[k];
  }
}
}  // namespace

void drawStopLights(float x, float y, float z, int heading, int full) {
  const int d = (heading + 64) & 255;
  const float ax = stop_spread * gCosTable[d], ay = stop_spread * gSinTable[d];
  const float hx = stop_size * gCosTable[d], hy = stop_size * gSinTable[d];
  const int slot = textureSlotOf(static_cast<uint16_t>(stopTextureNo), static_cast<int>(gFrameCounter >> 1));
  makeStopTemplate(slot);
  placeStopLight(0, x - ax, y - ay, hx, hy, z);
  placeStopLight(1, x + ax, y + ay, hx, hy, z);
  glideAdditiveBlend();
  if (gGlide) gGlide->DepthMask(false);
  glideTintedTextureCombine();
  if (slot != gCurrentTexture) selectTexture(slot);
  const uint32_t alpha = full ? 255u : static_cast<uint32_t>(rear_light_alpha & 0xFF);
  // Red, modulating the texture; the additive blend weighs it by the constant's alpha.
  glideConstantAlphaCombine();
  if (gGlide) gGlide->ConstantColorValue(alpha << 24 | 0xFF0000u);
  ++gVertexStamp;
  glideWithOwnState([] { clipAndDrawFaceNoTexture(gStopFaces, 4, gStopVertices, 8, 1, 0xF, 0, 0); });
  glideTexturedGouraudCombine();
  if (gGlide) gGlide->DepthMask(true);
  glideOpaqueBlend();
}

namespace {
// The robot passes set the board themselves from their first step to their last (the shared passes still
// describe their states in the engine's word, which this build does not read).
bool gInRobotPass = false, gOwnStateBefore = false;

void enterRobotPass() {
  if (gInRobotPass) return;
  gOwnStateBefore = gGlideOwnState;
  gGlideOwnState = true;
  gInRobotPass = true;
}

void leaveRobotPass() {
  if (!gInRobotPass) return;
  gGlideOwnState = gOwnStateBefore;
  gInRobotPass = false;
}

// An effect texture that may be animated: its frame's slot, selected only on a change.
void selectEffectTexture(int32_t textureNo) {
  const int slot = textureSlotOf(static_cast<uint16_t>(textureNo), static_cast<int>(gFrameCounter >> 1));
  if (slot != gCurrentTexture) selectTexture(slot);
}

// Added to the frame, weighed by the constant's alpha, the texture tinted by the constant.
void addedTintedInConstant(uint32_t colour) {
  glideAdditiveBlend();
  glideConstantAlphaCombine();
  glideTintedTextureCombine();
  glideConstant(colour);
}
}  // namespace

RobotLightRule robotLightRule() { return RobotLightRule::Engine; }

bool robotFoldsAsCubeModel() { return true; }

bool robotDrawKeepsItsColour() { return false; }

bool robotHiddenClearsItsColour() { return false; }

bool robotDrawsWithPlacementClipFlags() { return false; }

void robotLook(RobotLook step, uint32_t colour, int arg) {
  enterRobotPass();
  switch (step) {
    case RobotLook::TeleportFade:
      glideDepthMask(false);
      glideTransparentBlend();
      glideConstantAlphaCombine();
      glideConstant(colour);
      break;
    case RobotLook::Lit:
      glideTexturedGouraudCombine();
      break;
    case RobotLook::DepthTest:
      glideDepthFunction(PGR_CMP_LESS);
      break;
    case RobotLook::BirthTextured:
      // Added while it fades in and flashes; laid down opaque under the fading flash at the end.
      if (arg < 64) glideAdditiveBlend();
      else glideOpaqueBlend();
      glideConstant(colour);
      glideDepthMask(false);
      break;
    case RobotLook::BirthFlat:
      glideAdditiveBlend();
      glideFlatColorCombine();
      glideConstant(colour);
      break;
    case RobotLook::SightMark:
      // The lit models laid over the frame at a low constant alpha; the pass end puts the lit combine back.
      glideConstantAlphaCombine();
      glideFogOff();
      if (gGlide)
        gGlide->AlphaBlendFunction(PGR_BLEND_ONE, PGR_BLEND_ONE_MINUS_SRC_ALPHA, PGR_BLEND_ONE, PGR_BLEND_ZERO);
      glideConstant(0x60000000u);
      break;
    case RobotLook::Frozen:
      // The ice texture in the frozen grey, screened over the frame; the models draw without textures of
      // their own.
      glideTintedTextureCombine();
      glideConstant(colour);
      glideScreenBlend();
      selectEffectTexture(realIceTextureNo);
      break;
    case RobotLook::DrawEnd:
      glideOpaqueBlend();
      glideDepthMask(true);
      if (arg) glideTexturedGouraudCombine();
      leaveRobotPass();
      break;
    case RobotLook::EffectsBegin:
      glideDepthMask(false);
      break;
    case RobotLook::Eyes:
      glideFlatColorCombine();
      glideAdditiveBlend();
      glideConstantAlphaCombine();
      glideConstant(colour);
      break;
    case RobotLook::Infection:
      addedTintedInConstant(colour);
      break;
    case RobotLook::InfectionEnd:
      glideOpaqueBlend();
      break;
    case RobotLook::TeleportBeam:
      // The full beam: the texture itself added; the fading one weighed by its alpha.
      if (arg) glideTintedTextureCombine();
      else glideConstantAlphaCombine();
      glideConstant(colour);
      glideAdditiveBlend();
      break;
    case RobotLook::TeleportBeamEnd:
      if (arg) {
        glideOpaqueBlend();
        glideTexturedGouraudCombine();
      }
      break;
    case RobotLook::ChainFlash:
      glideTintedTextureCombine();
      glideAdditiveBlend();
      glideConstantAlphaCombine();
      glideConstant(colour);
      glideDepthMask(false);
      break;
    case RobotLook::ChainBig:
    case RobotLook::BlurGhost:
      glideConstant(colour);
      break;
    case RobotLook::ChainEnd:
      glideDepthMask(true);
      glideOpaqueBlend();
      break;
    case RobotLook::BlurBegin:
      glideAdditiveBlend();
      glideConstantAlphaCombine();
      glideDepthMask(false);
      glideTintedTextureCombine();
      break;
    case RobotLook::EffectsEnd:
      glideDepthMask(true);
      glideOpaqueBlend();
      glideTexturedGouraudCombine();
      leaveRobotPass();
      break;
    case RobotLook::GlowBegin:
      glideDepthMask(false);
      glideTintedTextureCombine();
      glideAdditiveBlend();
      glideConstant(0xFFFFFFFFu);
      break;
    case RobotLook::GlowEnd:
      glideTexturedGouraudCombine();
      glideDepthMask(true);
      glideOpaqueBlend();
      leaveRobotPass();
      break;
  }
}

void Robot::DrawShadow() {
  Robot* const r = this;
  int slot = -1;
  bool alien = false;
  const int placed = placeRobotShadow(r, view.tilt, &slot, &alien);
  if (placed == ROBOT_SHADOW_NONE) return;
  if (placed == ROBOT_SHADOW_PLACED) {
    const int grey = robotShadowTeleportGrey(r);
    if (grey == ROBOT_SHADOW_HIDDEN) return;
    if (grey >= 0) glideConstant(static_cast<uint32_t>(grey) * 0x010101u);
    // The walker's shadow, displaced from under it, would sink into the ground it crosses.
    if (alien) glideDepthFunction(PGR_CMP_ALWAYS);
    // The quad's corners had their stamps cleared when placed: the clipper projects them afresh without
    // a new frame stamp.
    // The quad's faces carry the slot: the clipper selects it, where it changes, for the faces it draws.
    clipAndDrawEffectFace(gShadowQuadFaces, 2, gShadowQuadVertices, 4, 1, 15, 0, 0);
    if (alien) glideDepthFunction(PGR_CMP_LESS);
  }
  glideConstant(0x00FFFFFFu);
}
