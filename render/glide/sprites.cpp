// Bitmap sprites of the Glide-style build: the clipped quad as two board triangles through the pixel
// pipeline (depth tested, never copied into the frame buffer), in the screen blend with the constant
// colour, or chroma-keyed for the screen-clipped kind; callers that keep their state set the board
// themselves; the bitmap effect's depth-write bracket.
#include "engine3d/render_counters.h"
#include "logic/bitmap.h"
#include "logic/sprite_sized.h"
#include "render/glide/glide_internal.h"

// The board's coordinates run over the slot's own ranges (256 along the longer side).
void bitmapTextureScale(int slot, float* s, float* t) {
  *s = gTextureScale[slot][0];
  *t = gTextureScale[slot][1];
}

float textureSpriteBorder() { return 0.001f; }

bool drawSpriteQuad(const SpriteQuad& q, int textureNo, SpriteKind kind, bool keepState) {
  const int slot = spriteTextureSlot(textureNo);
  if (!gGlide || slot < 0 || !(q.depth > 0.0f)) return false;
  const bool screen = kind == SpriteKind::ScreenClipped;
  const float oow = 12.0f / q.depth;
  const float xs[4] = {q.left, q.right, q.right, q.left}, ys[4] = {q.top, q.top, q.bottom, q.bottom};
  const float us[4] = {q.u0, q.u1, q.u1, q.u0}, vs[4] = {q.v0, q.v0, q.v1, q.v1};
  PlatGrVertex v[4] = {};
  for (int i = 0; i < 4; ++i) {
    v[i].x = xs[i] + PLAT_GR_SNAP_BIAS;
    v[i].y = ys[i] + PLAT_GR_SNAP_BIAS;
    v[i].oow = oow;
    // White: the sprite's own combines never read it, and a caller's Gouraud combine then shows the
    // texel itself.
    v[i].r = v[i].g = v[i].b = v[i].a = 255.0f;
    // Coordinates clipped at the view's edges were moved along before they are multiplied by oow.
    v[i].tmuvtx[0].sow = us[i] * oow;
    v[i].tmuvtx[0].tow = vs[i] * oow;
    v[i].tmuvtx[1].sow = v[i].tmuvtx[0].sow;
    v[i].tmuvtx[1].tow = v[i].tmuvtx[0].tow;
  }
  if (keepState) {
    // The caller set the board; it may still let the engine's constant (a sprite's alpha) through.
    glideFollowConstant();
  } else {
    glideScreenBlend();
    glideTintedTextureCombine();
    if (screen) {
      gGlide->ConstantColorValue(0x00FFFFFFu);
      // Black texels of a screen-clipped sprite are not drawn at all.
      gGlide->ChromakeyValue(0);
      glideChromaKey(true);
    } else {
      glideConstantAlphaCombine();
      gGlide->ConstantColorValue(static_cast<uint32_t>(bitmap_effect_alpha & 0xFF) << 24 | 0x00FFFFFFu);
      gGlide->DepthMask(false);
    }
  }
  if (slot != gCurrentTexture) selectTexture(slot);
  if (bitmap_test_mode) {
    glideOpaqueBlend();
  }
  glideEmit(&v[0], &v[1], &v[2]);
  glideEmit(&v[0], &v[2], &v[3]);
  if (!keepState) {
    glideChromaKey(false);
    glideOpaqueBlend();
    if (!screen) gGlide->DepthMask(true);
  }
  return true;
}

void BitmapEffect::Draw() {
  if (gGlide) gGlide->DepthMask(false);
  if (deleteCountdown == 0 && delay == 0) bitmap->Draw(position[0], position[1], position[2], size, frame, false);
  if (gGlide) gGlide->DepthMask(true);
}

// A sized sprite keeps its width and height apart here.
bool sizedSpritesStretch() { return true; }
