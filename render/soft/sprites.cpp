// Bitmap sprites of the software build: the quad as two translucent triangles through the engine's
// render-state word, and the bitmap effect's bracket around its frame.
#include "engine3d/texture_slots.h"
#include "logic/bitmap.h"
#include "logic/sprite_sized.h"
#include "render/grvertex.h"
#include "render/render.h"

namespace {
constexpr uint32_t TRANSLUCENCY_AND_BLEND = 0x3FF00u;
}  // namespace

void bitmapTextureScale(int slot, float* s, float* t) {
  *s = gTextureScale[slot][0];
  *t = gTextureScale[slot][1];
}

float textureSpriteBorder() { return 0.001f; }

bool drawSpriteQuad(const SpriteQuad& quad, int textureNo, SpriteKind kind, bool keepState) {
  const int slot = spriteTextureSlot(textureNo);
  if (slot < 0) return false;
  GrVertex q[4] = {};
  const float xs[4] = {quad.left, quad.right, quad.right, quad.left};
  const float ys[4] = {quad.top, quad.top, quad.bottom, quad.bottom};
  const float us[4] = {quad.u0, quad.u1, quad.u1, quad.u0}, vs[4] = {quad.v0, quad.v0, quad.v1, quad.v1};
  for (int i = 0; i < 4; ++i) {
    q[i].x = xs[i];
    q[i].y = ys[i];
    q[i].z = quad.depth;
    q[i].oow = quad.oow;
    q[i].ooz = quad.oow;
    q[i].r = q[i].g = q[i].b = 255.0f;
    q[i].a = 255.0f;
    q[i].tmuvtx[0].oow = quad.oow;
    // Texel coordinates as the renderer takes them (the quad faces the camera: no perspective).
    q[i].tmuvtx[0].sow = us[i];
    q[i].tmuvtx[0].tow = vs[i];
  }
  if (!keepState) {
    if (kind == SpriteKind::ScreenClipped) {
      gRenderState = (gRenderState & ~0xFF00u) | 0x100u;
      gConstantColor = 0x00FFFFFFu;
    } else {
      gRenderState = (gRenderState & ~TRANSLUCENCY_AND_BLEND) | 0x100u | 0x20000u;
      gConstantColor = 0xFFFFFFFFu;
    }
  }
  if (bitmap_test_mode) gRenderState &= ~0xFF00u;
  selectTexture(slot);
  drawTriangle(&q[0], &q[1], &q[2]);
  drawTriangle(&q[0], &q[2], &q[3]);
  if (!keepState) gRenderState &= ~TRANSLUCENCY_AND_BLEND;
  return true;
}

void BitmapEffect::Draw() {
  gRenderState = (gRenderState & ~0x30000u) | 0x20000u;
  if (deleteCountdown == 0 && delay == 0) bitmap->Draw(position[0], position[1], position[2], size, frame, false);
  gRenderState &= ~0x30000u;
}

// The software build draws a sized sprite as the square of its larger size.
bool sizedSpritesStretch() { return false; }
