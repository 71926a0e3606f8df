// Effect sprites: a frame of an effect bitmap drawn additively at a world point.
#include "logic/effect_draw.h"

#include "logic/bitmap.h"
#include "render/render.h"
#include "logic/effect_look.h"

int32_t gEffectSpritesDrawn = 0;

namespace {
// What a sprite without a kind of its own shows (a rocket's body, a flying part): a small white flare.
constexpr int PLAIN_SPRITE = 17;

template <class Draw>
bool drawInColour(int kind, uint32_t colour, Draw&& draw, bool evenAtZeroAlpha = false) {
  if (kind < 0 || kind >= EFFECT_BITMAP_COUNT || !gEffectBitmaps[kind]) kind = PLAIN_SPRITE;
  Bitmap* bitmap = gEffectBitmaps[kind];
  const uint32_t alpha = colour >> 24;
  if (!bitmap) return false;
  // A build whose sprites are added weighed by their alpha draws nothing at alpha 0; its look is still
  // set and ended, so the board is left as after a drawn sprite.
  const bool shows = alpha != 0 || evenAtZeroAlpha || effectSpritesShowAtAlphaZero();
  // Sprites light up what lies behind them whatever pass they are drawn in: black is no light.
  const uint32_t savedState = gRenderState, savedColour = gConstantColor;
  gRenderState = (gRenderState & ~0x3FF00u) | RS_TRANSLUCENT | RS_ADDITIVE;
  // The caller's whole colour: glows, trails and smoke are tinted or greyed by it, not only faded.
  gConstantColor = colour;
  beginEffectLook(EffectLook::Sprite);
  const bool drawn = shows && draw(bitmap);
  endEffectLook(EffectLook::Sprite);
  gRenderState = savedState;
  gConstantColor = savedColour;
  if (drawn) ++gEffectSpritesDrawn;
  return drawn;
}
}  // namespace

bool drawEffectSprite(int kind, float x, float y, float z, float size, int frame, uint32_t colour,
                      bool evenAtZeroAlpha) {
  return drawInColour(
      kind, colour, [&](Bitmap* b) { return b->Draw(x, y, z, size, frame, true); }, evenAtZeroAlpha);
}

bool drawEffectSpriteSized(int kind, float x, float y, float z, float sizeA, float sizeB, int frame, uint32_t colour) {
  return drawInColour(kind, colour, [&](Bitmap* b) { return b->DrawSized(x, y, z, sizeA, sizeB, frame, true); });
}
