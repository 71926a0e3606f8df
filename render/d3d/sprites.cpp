// Bitmap sprites of the Direct3D-style build: one transformed-and-lit quad per sprite, drawn with the
// transparent blend and the constant colour, texture coordinates as fractions of the bitmap's texture.
#include "core/startup.h"
#include "engine3d/render_counters.h"
#include "logic/bitmap.h"
#include "logic/sprite_sized.h"
#include "render/d3d/dx_internal.h"
#include "ui/gameplay.h"

void bitmapTextureScale(int, float* s, float* t) {
  *s = 1.0f;
  *t = 1.0f;
}

float textureSpriteBorder() { return 0.0f; }

bool drawSpriteQuad(const SpriteQuad& q, int textureNo, SpriteKind kind, bool keepState) {
  const int slot = spriteTextureSlot(textureNo);
  if (!device || slot < 0) return false;
  dxFlushTriangles();
  const bool screen = kind == SpriteKind::ScreenClipped;
  if (!keepState) {
    dxBeginTransparent();
    dxRgbFromConstant();
    dxSetRenderState(PRS_SHADEMODE, PSHADE_FLAT);
    if (screen) {
      dxSetConstantColor(0x00FFFFFFu);
      dxSetColorKey();
      dxSetRenderState(PRS_COLORKEYENABLE, 1);
    } else {
      dxAlphaFromConstant();
      dxSetConstantColor(static_cast<uint32_t>(bitmap_effect_alpha & 0xFF) << 24 | 0x00FFFFFFu);
      dxSetRenderState(PRS_ZWRITEENABLE, 0);
    }
  } else if (!dxKeepDeviceStates) {
    dxApplyEngineState();
  }
  // A refused selection or draw reports from the sprite module with the call as its draw operation
  // words it: an animated texture's frame, a texture sprite's frame, or the bitmap's own slot.
  const char* selection = (textureNo & 0x4000) ? DX_ANIMATED_SELECTION_TEXT
                          : kind == SpriteKind::TextureSprite
                              ? "device->SetRenderState(D3DRENDERSTATE_TEXTUREHANDLE,dxTextureHandles[textureNo-frame])"
                              : "device->SetRenderState(D3DRENDERSTATE_TEXTUREHANDLE,dxTextureHandles[textureNo])";
  dxSelectTextureAt(slot, DxCallSite{"bitmap", __LINE__, selection});
  // Whoever set the constant (this function, a caller of its own states, or the engine's effect code that
  // describes its blend in the render-state word), the sprite takes it.
  uint32_t colour = dxConstantColour();
  // A texture sprite (frames of their own .3df files) takes its alpha from the adjustable whatever the
  // caller set; a bitmap, animated texture or not, keeps the caller's.
  if (kind == SpriteKind::TextureSprite)
    colour = static_cast<uint32_t>(bitmap_effect_alpha & 0xFF) << 24 | (colour & 0x00FFFFFFu);
  const float rhw = 12.0f / q.depth, sz = q.depth * dxZmul;
  const float xs[4] = {q.left, q.right, q.right, q.left}, ys[4] = {q.top, q.top, q.bottom, q.bottom};
  const float us[4] = {q.u0, q.u1, q.u1, q.u0}, vs[4] = {q.v0, q.v0, q.v1, q.v1};
  PlatTLVertex vv[4];
  for (int i = 0; i < 4; ++i) vv[i] = PlatTLVertex{xs[i], ys[i], sz, rhw, colour, 0, us[i], vs[i]};
  if (bitmap_test_mode) dxEndBlend();
  gTrianglesPerFrame += 2;
  dxUseQuadIndices();
  if (!calc_only)
    checkDxResultAt(device->DrawIndexedPrimitive(vv, 4, indices, currIndexNo),
                    DxCallSite{"bitmap", __LINE__,
                               "device->DrawIndexedPrimitive( D3DPT_TRIANGLELIST,D3DVT_TLVERTEX, vv,4,indices,currIndexNo, "
                               "D3DDP_DONOTCLIP|D3DDP_DONOTUPDATEEXTENTS)"});
  if (!keepState) {
    dxSetRenderState(PRS_COLORKEYENABLE, 0);
    dxEndBlend();
    if (!screen) dxSetRenderState(PRS_ZWRITEENABLE, 1);
    // Flat shading stays: what draws next sets its own.
    dxForgetEngineState();
  }
  return true;
}

void BitmapEffect::Draw() {
  dxSetRenderState(PRS_ZWRITEENABLE, 0);
  if (deleteCountdown == 0 && delay == 0) bitmap->Draw(position[0], position[1], position[2], size, frame, false);
  dxSetRenderState(PRS_ZWRITEENABLE, 1);
  dxForgetEngineState();
}

// A sized sprite is the square of its larger size here, as in the software build.
bool sizedSpritesStretch() { return false; }
