// The Glide-style build's interface graphics inside the 3D pass: the small map, the production preview
// and the click mark, each with its board state set here and its quads sent as the board's triangles.
#include <cstdint>

#include "core/startup.h"
#include "engine3d/camera.h"
#include "engine3d/materials.h"
#include "engine3d/texture_slots.h"
#include "logic/beam_graphics.h"
#include "render/glide/glide_internal.h"
#include "ui/gameplay.h"
#include "ui/logicgfx.h"
#include "ui/overlay_marks.h"
#include "ui/small_map.h"
#include "ui/view.h"

namespace {
// A screen-space corner at depth oow (no texture).
PlatGrVertex corner(float x, float y, float oow) {
  PlatGrVertex v{};
  v.x = x + PLAT_GR_SNAP_BIAS;
  v.y = y + PLAT_GR_SNAP_BIAS;
  v.oow = oow;
  return v;
}
// The quad A, B, C, D as the triangles (A, B, C) and (A, C, D).
void emitQuad(const PlatGrVertex q[4]) {
  glideEmit(&q[0], &q[1], &q[2]);
  glideEmit(&q[0], &q[2], &q[3]);
}
// Selects the slot (an animated one by every second frame) only when it is not the current one.
void useSlot(int slot) {
  const int resolved = textureSlotOf(static_cast<uint16_t>(slot), static_cast<int>(gFrameCounter >> 1));
  if (resolved != gCurrentTexture) selectTexture(resolved);
}
}  // namespace

void drawSmallMap() {
  GrVertex m[4];
  if (!smallMapQuad(m, 1.0f)) return;
  glideTintedTextureCombine();
  // The vertices carry only position, depth and the texture extents premultiplied by their oow: the
  // colour comes from the constant.
  PlatGrVertex q[4];
  for (int k = 0; k < 4; ++k) {
    q[k] = corner(m[k].x, m[k].y, map_oow);
    q[k].tmuvtx[0].sow = m[k].tmuvtx[0].sow * map_oow;
    q[k].tmuvtx[0].tow = m[k].tmuvtx[0].tow * map_oow;
  }
  glideConstantAlphaCombine();
  glideScreenBlend();
  glideConstant((static_cast<uint32_t>(map_alpha) << 24) | 0x00FFFFFFu);
  glideDepthFunction(PGR_CMP_LESS);
  glideDepthMask(true);
  glideTintedTextureCombine();
  useSlot(mapTextureNo);
  emitQuad(q);
  glideOpaqueBlend();
  glideDepthFunction(PGR_CMP_LESS);
}

void drawPendingRobot() {
  int remaining = 0, total = 0;
  Robot* robot = pendingRobot(&remaining, &total);
  if (!robot) return;
  const int32_t saved[4] = {gViewX, gViewY, gViewWidth, gViewHeight};
  gViewX = 10, gViewY = 390, gViewWidth = 60, gViewHeight = 60;
  // The box's background, four pixels wider all round, at the farthest depth.
  const float far = 1.0f / 65535.0f;
  PlatGrVertex q[4] = {corner(6, 386, far), corner(74, 386, far), corner(74, 454, far), corner(6, 454, far)};
  glideFlatColorCombine();
  glideConstantAlphaCombine();
  glideTransparentBlend();
  glideConstant(0x50BD1006u);
  glideDepthFunction(PGR_CMP_ALWAYS);
  emitQuad(q);
  // Its border: outlines, not counted as triangles.
  q[0] = corner(10, 390, far), q[1] = corner(70, 390, far), q[2] = corner(70, 450, far), q[3] = corner(10, 450, far);
  glideConstant(0x80FF0000u);
  if (gGlide)
    for (int k = 0; k < 4; ++k) gGlide->DrawLine(&q[k], &q[(k + 1) & 3]);
  glideDepthMask(true);
  glideOpaqueBlend();
  glideDepthFunction(PGR_CMP_LESS);
  glideTintedTextureCombine();
  glideConstant(0x00FFFFFFu);
  // The models in white over their textures, under the state just set.
  glideWithOwnState([robot] { drawPendingRobotModel(robot); });
  const int progress = pendingProgress(remaining, total);
  // The build-up: yellow over the robot from the progress line down, never over the far background.
  const float line = static_cast<float>(395 + progress), depth = 0.001f;
  q[0] = corner(10, line, depth), q[1] = corner(70, line, depth), q[2] = corner(70, 450, depth);
  q[3] = corner(10, 450, depth);
  glideDepthFunction(PGR_CMP_GREATER);
  glideAdditiveBlend();
  glideFlatColorCombine();
  glideConstant(0x60FFFF00u);
  emitQuad(q);
  // The progress line, in the same colour drawn opaque.
  q[0].x = 11 + PLAT_GR_SNAP_BIAS;
  q[1].x = 68 + PLAT_GR_SNAP_BIAS;
  glideOpaqueBlend();
  glideDepthFunction(PGR_CMP_ALWAYS);
  glideFlatColorCombine();
  if (gGlide) gGlide->DrawLine(&q[0], &q[1]);
  gViewX = saved[0], gViewY = saved[1], gViewWidth = saved[2], gViewHeight = saved[3];
  glideDepthFunction(PGR_CMP_LESS);
  glideOpaqueBlend();
  setupCamera();
}

void drawClickMark() {
  int alpha = 0;
  float halfSize = 0.0f;
  if (!clickMarkFrame(&alpha, &halfSize)) return;
  // One white ring for both kinds: the kind's colour in the constant makes a move mark green and an
  // attack mark red.
  // An animated ring shows its frame's slot (every second frame); the mesh keeps the texture
  // coordinates it was given when the mark was set.
  if (clickMarkTextureNo < 0 || clickMarkTextureNo > 0xFFFF) return;
  const int slot = textureSlotOf(static_cast<uint16_t>(clickMarkTextureNo), static_cast<int>(gFrameCounter >> 1));
  if (slot < 0 || slot >= TEXTURE_SLOT_COUNT) return;
  glideTintedTextureCombine();
  glideConstantAlphaCombine();
  glideAdditiveBlend();
  glideDepthMask(false);
  glideDepthFunction(PGR_CMP_ALWAYS);
  const uint32_t colour = gClickMark.red ? 0x00FF0000u : 0x0000FF00u;
  glideConstant((static_cast<uint32_t>(alpha) << 24) | colour);
  if (slot != gCurrentTexture) selectTexture(slot);
  // The clipper's faces go out in the state set above.
  glideWithOwnState([&] { drawClickMarkMesh(halfSize); });
  glideOpaqueBlend();
  glideDepthMask(true);
  glideDepthFunction(PGR_CMP_LESS);
}
