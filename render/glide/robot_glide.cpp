// Robot drawing that only the Glide-style build has: the two stop lights behind a robot whose legs carry
// them, red quads across the robot added to the frame.
#include <cmath>

#include "core/startup.h"
#include "core/tables.h"
#include "engine3d/clip.h"
#include "engine3d/materials.h"
#include "engine3d/mesh_draw.h"
#include "engine3d/mesh_types.h"
#include "engine3d/texture_slots.h"
#include "logic/beam_graphics.h"
#include "render/glide/glide_internal.h"
#include "robots/robot_draw.h"

namespace {
// Two upright quads side by side, two triangles each, every face flagged for drawing.
Vertex gStopVertices[8];
Face gStopFaces[4];

void placeStopLight(int quad, float cx, float cy, float hx, float hy, float z, int slot) {
  // The corners' texel coordinates over the whole picture (in 256ths, scaled to the slot's texels).
  static const int16_t kCorner[4][2] = {{4, 252}, {252, 252}, {252, 4}, {4, 4}};
  const bool known = slot >= 0 && slot < TEXTURE_SLOT_COUNT;
  const float su = known ? gTextureScale[slot][0] / 256.0f : 1.0f, sv = known ? gTextureScale[slot][1] / 256.0f : 1.0f;
  const float xs[4] = {cx - hx, cx + hx, cx + hx, cx - hx}, ys[4] = {cy - hy, cy + hy, cy + hy, cy - hy};
  const float zs[4] = {z - stop_vert_size, z - stop_vert_size, z + stop_vert_size, z + stop_vert_size};
  for (int k = 0; k < 4; ++k) {
    Vertex& v = gStopVertices[quad * 4 + k];
    v.stamp = 0;
    v.x = xs[k];
    v.y = ys[k];
    v.z = zs[k];
    v.r = v.g = v.b = 255.0f;
    v.tu = static_cast<int16_t>(std::lrint(kCorner[k][0] * su));
    v.tv = static_cast<int16_t>(std::lrint(kCorner[k][1] * sv));
  }
  const int base = quad * 4;
  const int tri[2][3] = {{base, base + 1, base + 2}, {base, base + 2, base + 3}};
  for (int t = 0; t < 2; ++t) {
    Face& f = gStopFaces[quad * 2 + t];
    f = Face{};
    f.a = tri[t][0];
    f.b = tri[t][1];
    f.c = tri[t][2];
    f.texture = static_cast<uint16_t>(stopTextureNo);
    f.flags = 0x40;
  }
}
}  // namespace

void drawStopLights(float x, float y, float z, int heading, int full) {
  const int d = (heading + 64) & 255;
  const float ax = stop_spread * gCosTable[d], ay = stop_spread * gSinTable[d];
  const float hx = stop_size * gCosTable[d], hy = stop_size * gSinTable[d];
  const int slot = textureSlotOf(static_cast<uint16_t>(stopTextureNo), static_cast<int>(gFrameCounter >> 1));
  placeStopLight(0, x - ax, y - ay, hx, hy, z, slot);
  placeStopLight(1, x + ax, y + ay, hx, hy, z, slot);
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
