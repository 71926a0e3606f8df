// The interface graphics drawn inside the Direct3D-style build's scene: the small map blended over the
// view, the production preview's box and frame blended on the device in front of the world with its
// progress line opaque over them, and the click mark added without the depth test.
#include <cstdint>

#include "battlefield/main_bases.h"
#include "core/startup.h"
#include "engine3d/camera.h"
#include "engine3d/materials.h"
#include "engine3d/render_counters.h"
#include "engine3d/texture_slots.h"
#include "logic/beam_graphics.h"
#include "render/d3d/dx_internal.h"
#include "robots/robot.h"
#include "ui/gameplay.h"
#include "ui/logicgfx.h"
#include "ui/overlay_marks.h"
#include "ui/small_map.h"
#include "ui/view.h"

namespace {
// Only the texture selections and the small map's and the box's draws are checked: a refused state, frame
// line or progress line leaves the picture slightly off, not a missing map.
void rs(uint32_t state, uint32_t value) { dxSetRenderState(state, value); }

// Sends four ready corners as the two triangles (0, 1, 2) and (0, 2, 3); a refused draw ends the program
// with the module's report when it is checked.
void drawQuad(const PlatTLVertex v[4], bool checked, int line) {
  gTrianglesPerFrame += 2;
  static const uint16_t quad[6] = {0, 1, 2, 0, 2, 3};
  for (int i = 0; i < 6; ++i) indices[i] = quad[i];
  currIndexNo = 6;
  if (calc_only || !device) return;
  const int32_t result = device->DrawIndexedPrimitive(v, 4, indices, currIndexNo);
  if (checked) checkDxResultAt(result, DxCallSite{"logicgfx", line, DX_QUAD_DRAW_TEXT});
}

// A screen rectangle from (x0, y0) to (x1, y1), exclusive, in one colour, in front of the world.
void screenRect(float x0, float y0, float x1, float y1, uint32_t colour, float rhw, bool checked = false,
                int line = 0) {
  const float xs[4] = {x0, x1, x1, x0}, ys[4] = {y0, y0, y1, y1};
  PlatTLVertex v[4];
  for (int i = 0; i < 4; ++i) v[i] = PlatTLVertex{xs[i], ys[i], 0.0f, rhw, colour, 0, 0.0f, 0.0f};
  drawQuad(v, checked, line);
}

// What the world's drawing after these expects: colours from the vertices, Gouraud shading.
void litAgain() {
  dxRgbFromVertices();
  rs(PRS_SHADEMODE, PSHADE_GOURAUD);
  dxForgetEngineState();
}
}  // namespace

void drawSmallMap() {
  GrVertex m[4];
  if (!smallMapQuad(m, 1.0f)) return;
  dxFlushTriangles();
  dxRgbFromConstant();
  rs(PRS_SHADEMODE, PSHADE_FLAT);
  const uint32_t colour = static_cast<uint32_t>(map_alpha & 0xFF) << 24 | 0x00FFFFFFu;
  PlatTLVertex v[4];
  // The corners run (0, 0), (U, 0), (U, V), (0, V) over the picture's share of the texture.
  const float tu[4] = {0.0f, gMapTexShareU, gMapTexShareU, 0.0f};
  const float tv[4] = {0.0f, 0.0f, gMapTexShareV, gMapTexShareV};
  for (int i = 0; i < 4; ++i) {
    dxConvertVertex(m[i], &v[i]);
    v[i].sz = 0.0f;
    v[i].color = colour;
    v[i].tu = tu[i];
    v[i].tv = tv[i];
  }
  dxAlphaFromConstant();
  dxBeginTransparent();
  dxSetConstantColor(colour);
  rs(PRS_ZENABLE, 1);
  rs(PRS_ZWRITEENABLE, 1);
  dxRgbFromConstant();
  rs(PRS_SHADEMODE, PSHADE_FLAT);
  // An animated map texture names its sprite: its current frame's slot is selected.
  const int slot = textureSlotOf(static_cast<uint16_t>(mapTextureNo), static_cast<int>(gFrameCounter >> 1));
  dxSelectTextureAt(slot, DxCallSite{"logicgfx", __LINE__,
                                     (mapTextureNo & 0x4000) ? DX_ANIMATED_SELECTION_TEXT
                                                             : "device->SetRenderState(D3DRENDERSTATE_TEXTUREHANDLE,"
                                                               "dxTextureHandles[mapTextureNo])"});
  // Sampled as every other texture, under the filtering the device was set up with.
  drawQuad(v, true, __LINE__);
  dxEndBlend();
  rs(PRS_ZENABLE, 1);
  litAgain();
}

void drawPendingRobot() {
  int remaining = 0, total = 0;
  Robot* robot = pendingRobot(&remaining, &total);
  if (!robot) return;
  const int32_t saved[4] = {gViewX, gViewY, gViewWidth, gViewHeight};
  const int x = 10, y = 390, w = 60, h = 60, b = 4;
  gViewX = x, gViewY = y, gViewWidth = w, gViewHeight = h;
  dxFlushTriangles();
  // The box, blended over the world without writing depth.
  rs(PRS_SHADEMODE, PSHADE_FLAT);
  rs(PRS_TEXTUREHANDLE, 0);
  dxBeginAlphaBlend();
  rs(PRS_ZWRITEENABLE, 0);
  rs(PRS_COLORKEYENABLE, 0);
  rs(PRS_TEXTUREHANDLE, 0);
  const float farRhw = 1.0f / 65535.0f;
  screenRect(x - b, y - b, x + w + b, y + h + b, 0x50BD1006u, farRhw, true, __LINE__);
  // Its frame: the view window's outline as a line list.
  const uint32_t frame = 0x80FF0000u;
  const float fx[4] = {static_cast<float>(x), static_cast<float>(x + w), static_cast<float>(x + w),
                       static_cast<float>(x)};
  const float fy[4] = {static_cast<float>(y), static_cast<float>(y), static_cast<float>(y + h),
                       static_cast<float>(y + h)};
  PlatTLVertex outline[4];
  for (int i = 0; i < 4; ++i) outline[i] = PlatTLVertex{fx[i], fy[i], 0.0f, farRhw, frame, 0, 0.0f, 0.0f};
  lastTextureNo = -1;
  static const uint16_t OUTLINE_INDICES[8] = {0, 1, 1, 2, 2, 3, 3, 0};
  if (!calc_only) device->DrawLineList(outline, 4, OUTLINE_INDICES, 8);
  rs(PRS_ZWRITEENABLE, 1);
  dxEndBlend();
  rs(PRS_ZENABLE, 1);
  // The robot flat, white as the constant: its lit models keep their own light and take the constant's
  // alpha; faces the clipper cuts take the constant's white.
  dxRgbFromConstant();
  rs(PRS_SHADEMODE, PSHADE_FLAT);
  dxSetConstantColor(0x00FFFFFFu);
  gRenderState &= ~0x3FF00u;
  gConstantColor = 0x00FFFFFFu;
  dxForgetEngineState();
  drawPendingRobotModel(robot);
  dxFlushTriangles();
  // The progress line, opaque yellow over the model.
  const int row = 395 + pendingProgress(remaining, total);
  dxEndBlend();
  rs(PRS_ZENABLE, 0);
  rs(PRS_SHADEMODE, PSHADE_FLAT);
  rs(PRS_TEXTUREHANDLE, 0);
  lastTextureNo = -1;
  const PlatTLVertex progress[2] = {
      PlatTLVertex{static_cast<float>(x + 1), static_cast<float>(row), 0.0f, 0.001f, 0x60FFFF00u, 0, 0.0f, 0.0f},
      PlatTLVertex{static_cast<float>(x + w - 2), static_cast<float>(row), 0.0f, 0.001f, 0x60FFFF00u, 0, 0.0f, 0.0f}};
  if (!calc_only) device->DrawLineList(progress, 2, nullptr, 2);
  rs(PRS_ZENABLE, 1);
  gRenderState &= ~0xFF00u;
  gViewX = saved[0], gViewY = saved[1], gViewWidth = saved[2], gViewHeight = saved[3];
  dxEndBlend();
  // Flat and coloured by the constant it stays: whatever draws next sets its own shading and colours.
  dxForgetEngineState();
  setupCamera();
}

void drawClickMark() {
  int alpha = 0;
  float halfSize = 0.0f;
  if (!clickMarkFrame(&alpha, &halfSize)) return;
  // One mark texture, tinted red on a foreign base and green elsewhere by the constant.
  const int slot = clickMarkTextureNo;
  dxFlushTriangles();
  dxRgbFromConstant();
  rs(PRS_SHADEMODE, PSHADE_FLAT);
  dxAlphaFromConstant();
  dxBeginAdditive();
  rs(PRS_ZWRITEENABLE, 0);
  rs(PRS_ZENABLE, 0);
  dxSetConstantColor(static_cast<uint32_t>(alpha & 0xFF) << 24 | (gClickMark.red ? 0x00FF0000u : 0x0000FF00u));
  dxSelectTextureAt(slot, DxCallSite{"logicgfx", __LINE__,
                                     "device->SetRenderState(D3DRENDERSTATE_TEXTUREHANDLE,dxTextureHandles[clickMarkTextureNo])"});
  dxWithOwnStates([&] { drawClickMarkMesh(halfSize); });
  dxEndBlend();
  rs(PRS_ZWRITEENABLE, 1);
  rs(PRS_ZENABLE, 1);
  litAgain();
}
