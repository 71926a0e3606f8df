// The Direct3D-style build's robot shadows (a textured quad on the ground, multiplied into the frame)
// and the stop lights of the legs that have them (two red quads behind the robot, added to the frame).
#include <cmath>
#include <cstdlib>

#include "core/log.h"
#include "core/tables.h"
#include "engine3d/camera.h"
#include "engine3d/clip.h"
#include "engine3d/level_lights.h"
#include "engine3d/mesh_draw.h"
#include "logic/beam_graphics.h"
#include "render/d3d/dx_internal.h"
#include "robots/grid_services.h"
#include "robots/parts.h"
#include "robots/robot.h"
#include "robots/robot_draw.h"
#include "robots/robot_head.h"
#include "robots/robot_parts.h"
#include "ui/view.h"

namespace {
constexpr int CUBE_LEGS_DESC = 215;  // carries its head inside: no shadow
// Robots lying flat on the screen show no shadow: at or beyond this tilt either way.
constexpr int SHADOW_TILT_LIMIT = 62;
// The pass's colour: the shadow texel alone decides how much it darkens.
constexpr uint32_t SHADOW_PASS_COLOUR = 0x00FFFFFFu;

float cosOf(int a) { return gCosTable[a & 255]; }
float sinOf(int a) { return gSinTable[a & 255]; }

int legsDescOf(const Robot* r) { return r->legs && r->legs->definition ? r->legs->definition->Desc : 0; }

// Eight vertices and four faces: the two lights' quads, texture coordinates across the whole texture.
Vertex gStopVertices[8];
Face gStopFaces[4];

void setStopCorner(Vertex& v, float x, float y, float z, int slot, int corner) {
  static const int kU[4] = {0, 1, 1, 0}, kV[4] = {1, 1, 0, 0};
  v.stamp = 0;
  v.x = x;
  v.y = y;
  v.z = z;
  v.r = v.g = v.b = 255.0f;
  const bool valid = slot >= 0 && slot < DX_TEXTURE_SLOTS;
  v.tu = static_cast<int16_t>(kU[corner] * (valid ? std::lrint(gTextureScale[slot][0]) - 1 : 0));
  v.tv = static_cast<int16_t>(kV[corner] * (valid ? std::lrint(gTextureScale[slot][1]) - 1 : 0));
}
}  // namespace

void robotDrawShadow(Robot* r) {
  if (!r->draw.visible || !r->legs || !r->head) return;
  const int desc = legsDescOf(r);
  if (desc == CUBE_LEGS_DESC) return;
  const bool alien = desc == ALIEN_LEGS_DESC;
  if (view.tilt > -SHADOW_TILT_LIMIT && view.tilt < SHADOW_TILT_LIMIT) {
    const float x = r->pos[0], y = r->pos[1];
    // A shadow well outside a side of the view is not drawn; the walker's, displaced, is always tried.
    if (!alien)
      for (const CompactPlane& p : left_clip_plane)
        if (-(p.nx * x + p.ny * y + p.d) > robot_shadow_bound) return;
    const float size = alien ? alien_shadow_size : 100.0f;
    const int angle = (r->heading + 64 + r->head->head_turn + (alien ? 128 : 0)) & 255;
    const float a = size * cosOf(angle), b = size * sinOf(angle);
    const PartDefinition* owner = alien ? static_cast<const PartDefinition*>(r->legs->definition)
                                        : static_cast<const PartDefinition*>(r->head->definition);
    const int slot = owner ? owner->shadowTexture : -1;
    float cx = x, cy = y, k = 1.0f;
    if (alien) {
      const int h = r->heading;
      cx += alien_shadow_disp2 * cosOf(h) + alien_shadow_disp * cosOf(h + 64);
      cy += alien_shadow_disp2 * sinOf(h) + alien_shadow_disp * sinOf(h + 64);
      k = alien_shadow_deform;
    }
    if (slot >= 0 && slot < DX_TEXTURE_SLOTS) {
      const float p = k * b, q = k * a;
      const float corners[4][2] = {{cx - a + p, cy - b - q}, {cx + a + p, cy + b - q}, {cx + a - p, cy + b + q},
                                   {cx - a - p, cy - b + q}};
      placeShadowQuad(corners, GetGroundHeight(cx, cy) - shd_level, slot);
      ++gVertexStamp;
      if (r->teleport_phase != 0) {
        debugLog("%s = %d\n", "teleport_phase", static_cast<int>(r->teleport_phase));
        const int e = std::abs(static_cast<int>(r->teleport_phase));
        if (e < 64) {
          // Hidden in the first half of the phase, fading in over the second.
          const int g = 8 * e - 256;
          if (g < 0) return;
          gConstantColor = static_cast<uint32_t>(g) << 16 | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(g);
        }
      }
      // The walker's shadow, displaced from under it, would sink into the ground it crosses.
      if (alien) DX_CHECK(dxSetRenderState(PRS_ZENABLE, 0));
      ++gVertexStamp;
      selectTexture(slot);
      clipAndDrawEffectFace(gShadowQuadFaces, 2, gShadowQuadVertices, 4, 1, 15, 0, 0);
      dxFlushTriangles();
      if (alien) DX_CHECK(dxSetRenderState(PRS_ZENABLE, 1));
    }
  }
  gConstantColor = SHADOW_PASS_COLOUR;
}

void drawStopLights(float x, float y, float z, int heading, int brake) {
  const int a = (heading + 64) & 255;
  const float sx = stop_spread * cosOf(a), sy = stop_spread * sinOf(a);
  const float wx = stop_size * cosOf(a), wy = stop_size * sinOf(a);
  const float zl = z - stop_vert_size, zh = z + stop_vert_size;
  const int slot = stopTextureNo;
  const float centres[2][2] = {{x - sx, y - sy}, {x + sx, y + sy}};
  for (int light = 0; light < 2; ++light) {
    const float lx = centres[light][0], ly = centres[light][1];
    Vertex* v = &gStopVertices[light * 4];
    setStopCorner(v[0], lx - wx, ly - wy, zl, slot, 0);
    setStopCorner(v[1], lx + wx, ly + wy, zl, slot, 1);
    setStopCorner(v[2], lx + wx, ly + wy, zh, slot, 2);
    setStopCorner(v[3], lx - wx, ly - wy, zh, slot, 3);
    Face* f = &gStopFaces[light * 2];
    const int b = light * 4;
    f[0].a = b, f[0].b = b + 1, f[0].c = b + 2;
    f[1].a = b, f[1].b = b + 2, f[1].c = b + 3;
    for (int i = 0; i < 2; ++i) {
      f[i].texture = static_cast<uint16_t>(slot >= 0 ? slot : 0);
      f[i].flags = 0x40;
    }
  }
  dxFlushTriangles();
  dxBeginAdditive();
  DX_CHECK(dxSetRenderState(PRS_ZWRITEENABLE, 0));
  dxRgbFromConstant();
  DX_CHECK(dxSetRenderState(PRS_SHADEMODE, PSHADE_FLAT));
  selectTexture(slot);
  const uint32_t alpha = brake ? 255u : static_cast<uint32_t>(rear_light_alpha) & 255u;
  const uint32_t savedColour = gConstantColor;
  gConstantColor = alpha << 24 | 0x00FF0000u;
  dxSetConstantColor(gConstantColor);
  ++gVertexStamp;
  // The quads keep the stop texture just selected and take the constant's red.
  dxWithOwnStates([] { clipAndDrawFaceNoTexture(gStopFaces, 4, gStopVertices, 8, 1, 15, 0, 0); });
  gConstantColor = savedColour;
  dxRgbFromVertices();
  DX_CHECK(dxSetRenderState(PRS_SHADEMODE, PSHADE_GOURAUD));
  DX_CHECK(dxSetRenderState(PRS_ZWRITEENABLE, 1));
  dxEndBlend();
}
