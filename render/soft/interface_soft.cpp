// The interface graphics drawn inside the 3D pass by the software and Direct3D-style builds through the
// engine's render-state word: the small map, the production preview and the click mark.
#include <cstdint>

#include "battlefield/main_bases.h"
#include "core/startup.h"
#include "engine3d/camera.h"
#include "engine3d/pixel_format.h"
#include "engine3d/texture_slots.h"
#include "logic/beam_graphics.h"
#include "render/render.h"
#include "render/soft/soft_internal.h"
#include "robots/robot.h"
#include "ui/draw2d.h"
#include "ui/gameplay.h"
#include "ui/logicgfx.h"
#include "ui/overlay_marks.h"
#include "ui/small_map.h"
#include "ui/view.h"

void drawSmallMap() {
  GrVertex m[4];
  if (!smallMapQuad(m, gHalfResFrame ? 0.5f : 1.0f)) return;
  gRenderState &= ~0x3FF00u;
  gConstantColor = (static_cast<uint32_t>(map_alpha) << 24) | 0xFFFFFFu;
  gAlphaIntensity = 0;
  if (gCurrentTexture != mapTextureNo) selectTexture(mapTextureNo);
  drawTriangle(&m[0], &m[1], &m[2]);
  drawTriangle(&m[0], &m[2], &m[3]);
  gTrianglesPerFrame += 2;
  gRenderState &= ~0x3FF00u;
}

void drawPendingRobot() {
  int remaining = 0, total = 0;
  Robot* robot = pendingRobot(&remaining, &total);
  if (!robot) return;
  const int32_t saved[4] = {gViewX, gViewY, gViewWidth, gViewHeight};
  const int half = gHalfResFrame ? 1 : 0;
  const int x = half ? 5 : 10, y = half ? 195 : 390, w = half ? 30 : 60, h = half ? 30 : 60, b = half ? 2 : 4;
  gViewX = x, gViewY = y, gViewWidth = w, gViewHeight = h;
  // The box goes straight into the memory frame, under the model: in a half-resolution frame that is the
  // quarter the frame's end doubles onto the screen, so the box is doubled with the rest.
  if (pointAtMemoryFrame()) {
    fillRect(x - b, y - b, x + w + b, y + h + b, makeScreenPixel(189, 16, 6));
    const uint16_t frame = makeScreenPixel(155, 101, 0);
    drawVLineOn(gScreenPtr, gScreenPitch, x, y, y + h, frame);
    drawVLineOn(gScreenPtr, gScreenPitch, x + w, y, y + h, frame);
    drawHLineOn(gScreenPtr, gScreenPitch, x, y, x + w, frame);
    drawHLineOn(gScreenPtr, gScreenPitch, x, y + h, x + w, frame);
  }
  gRenderState &= ~0x3FF00u;
  gConstantColor = 0x00FFFFFFu;
  drawPendingRobotModel(robot);
  const int progress = pendingProgress(remaining, total);
  const int row = half ? (395 + progress) / 2 : 395 + progress;
  if (row < SCREEN_HEIGHT && pointAtMemoryFrame())
    drawHLineOn(gScreenPtr, gScreenPitch, gViewX, row, gViewX + gViewWidth, makeScreenPixel(155, 101, 0));
  gRenderState &= ~0xFF00u;
  gViewX = saved[0], gViewY = saved[1], gViewWidth = saved[2], gViewHeight = saved[3];
  setupCamera();
}

void drawClickMark() {
  int alpha = 0;
  float halfSize = 0.0f;
  if (!clickMarkFrame(&alpha, &halfSize)) return;
  gConstantColor = (static_cast<uint32_t>(alpha) << 24) | 0xFFFFFFu;
  gRenderState = (gRenderState & ~0x3FF00u) | 0x100u | 0x20000u;
  gAlphaIntensity = 0;
  // The mark in the red texture on a foreign base, else in the green one, white with the fading alpha;
  // nothing before the effect textures are loaded.
  const int slot = gClickMark.red ? clickRedTextureNo : clickGreenTextureNo;
  if (slot <= 0 || slot >= TEXTURE_SLOT_COUNT) {
    gRenderState &= ~0x3FF00u;
    return;
  }
  if (slot != gCurrentTexture) selectTexture(slot);
  drawClickMarkMesh(halfSize);
  gRenderState &= ~0x3FF00u;
}
