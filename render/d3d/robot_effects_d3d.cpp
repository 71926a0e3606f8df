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
// The pass's colour: the shadow texel alone decides how much it darkens.
constexpr uint32_t SHADOW_PASS_COLOUR = 0x00FFFFFFu;

float cosOf(int a) { return gCosTable[a & 255]; }
float sinOf(int a) { return gSinTable[a & 255]; }

// A corner of a stop light in the shield template: only its place changes (the template keeps its
// texture coordinates and colour).
void setStopCorner(Vertex& v, float x, float y, float z) {
  v.x = x;
  v.y = y;
  v.z = z;
}
}  // namespace

void Robot::DrawShadow() {
  Robot* const r = this;
  int slot = -1;
  bool alien = false;
  const int placed = placeRobotShadow(r, view.tilt, &slot, &alien);
  if (placed == ROBOT_SHADOW_NONE) return;
  if (placed == ROBOT_SHADOW_PLACED) {
    ++gVertexStamp;
    const int grey = robotShadowTeleportGrey(r);
    if (grey == ROBOT_SHADOW_HIDDEN) return;
    if (grey >= 0) gConstantColor = static_cast<uint32_t>(grey) * 0x010101u;
    // The walker's shadow, displaced from under it, would sink into the ground it crosses.
    if (alien) dxSetRenderState(PRS_ZENABLE, 0);
    ++gVertexStamp;
    // The quad's faces carry the shadow texture: the face drawer selects it, and a refused selection
    // leaves one shadow without its texture rather than ending the game.
    clipAndDrawEffectFace(gShadowQuadFaces, 2, gShadowQuadVertices, 4, 1, 15, 0, 0);
    dxFlushTriangles();
    if (alien) dxSetRenderState(PRS_ZENABLE, 1);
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
  // The first two quads of the shield template: vertices 0 to 7, faces 0 to 3.
  for (int light = 0; light < 2; ++light) {
    const float lx = centres[light][0], ly = centres[light][1];
    Vertex* v = &gShieldTemplate.vertices[light * 4];
    setStopCorner(v[0], lx - wx, ly - wy, zl);
    setStopCorner(v[1], lx + wx, ly + wy, zl);
    setStopCorner(v[2], lx + wx, ly + wy, zh);
    setStopCorner(v[3], lx - wx, ly - wy, zh);
  }
  dxFlushTriangles();
  dxBeginAdditive();
  dxSetRenderState(PRS_ZWRITEENABLE, 0);
  dxRgbFromConstant();
  dxSetRenderState(PRS_SHADEMODE, PSHADE_FLAT);
  {
    static constexpr DxCallSite STOP{"robot", __LINE__,
                                     "device->SetRenderState(D3DRENDERSTATE_TEXTUREHANDLE,dxTextureHandles[stopTextureNo])"};
    const TextureSelectionSite site(STOP);
    selectTexture(slot);
  }
  const uint32_t alpha = brake ? 255u : static_cast<uint32_t>(rear_light_alpha) & 255u;
  // The red stays the constant after the lights: the robot's own drawing that follows sets what it needs.
  gConstantColor = alpha << 24 | 0x00FF0000u;
  dxSetConstantColor(gConstantColor);
  ++gVertexStamp;
  // The quads keep the stop texture just selected and take the constant's red.
  dxWithOwnStates([] { clipAndDrawFaceNoTexture(gShieldTemplate.faces, 4, gShieldTemplate.vertices, 8, 1, 15, 0, 0); });
  dxRgbFromVertices();
  dxSetRenderState(PRS_SHADEMODE, PSHADE_GOURAUD);
  dxSetRenderState(PRS_ZWRITEENABLE, 1);
  dxEndBlend();
}
