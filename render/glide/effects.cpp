// The weapon effects' board passes of the Glide-style build: each look's blend, colour and alpha
// combines, depth writes and chroma key, set around the shared effect drawing, which sends no board state
// of its own; the constant colour the effect sets follows to the board.
#include "render/glide/effects_glide.h"

#include "render/glide/glide_internal.h"

namespace {
constexpr GlideEffectLook row(GlideEffectBlend blend, GlideEffectCombine combine, bool constantAlpha,
                              bool depthWritesOff, bool chromaKey = false, bool whiteAfter = false,
                              bool onGround = false, bool depthUntouched = false) {
  return GlideEffectLook{blend, combine, constantAlpha, depthWritesOff, chromaKey, whiteAfter, onGround, depthUntouched};
}
using B = GlideEffectBlend;
using C = GlideEffectCombine;
// In the order of EffectLook. The oil slick is screened over the ground with no depth test (drawn after
// the ground at the ground's own heights, its fan of faces would fight the ground's triangles) and leaves
// the depth writes as the ground's pass has them.
constexpr GlideEffectLook kLooks[static_cast<int>(EffectLook::Count)] = {
    row(B::Additive, C::Tinted, true, true),                // Glow
    row(B::Additive, C::Tinted, true, true),                // Sprite (alone)
    row(B::Screen, C::Tinted, true, true),                  // ScreenGlow
    row(B::Screen, C::Tinted, true, true, true),            // KeyedGlow
    row(B::Additive, C::Tinted, true, true, false, true),   // Beam
    row(B::Additive, C::Tinted, true, true, false, true),   // Faces
    row(B::Transparent, C::Tinted, true, true),             // Debris
    row(B::Opaque, C::Flat, false, false),                  // FlatBody
    row(B::Screen, C::TexturedGouraud, true, false, false, false, true, true),  // Slick
    row(B::Opaque, C::Tinted, false, false, false, true),   // Solid
    row(B::Opaque, C::Tinted, false, true),                 // Body
    row(B::Additive, C::Tinted, true, false, false, false, false, true),  // AddedKeepDepth
    row(B::Additive, C::TexturedGouraud, true, true),       // LitGlow
};

// Looks in force, innermost last; whether each kept its caller's state (a sprite inside a look).
constexpr int MAX_DEPTH = 16;
bool gKept[MAX_DEPTH];
EffectLook gLooks[MAX_DEPTH];
int gDepth = 0;
bool gOuterOwn = false, gOuterFollow = false;

void setBlend(GlideEffectBlend b) {
  switch (b) {
    case B::Opaque: glideOpaqueBlend(); break;
    case B::Additive: glideAdditiveBlend(); break;
    case B::Screen: glideScreenBlend(); break;
    case B::Transparent: glideTransparentBlend(); break;
  }
}
void setCombine(GlideEffectCombine c) {
  switch (c) {
    case C::Tinted: glideTintedTextureCombine(); break;
    case C::Flat: glideFlatColorCombine(); break;
    case C::TexturedGouraud: glideTexturedGouraudCombine(); break;
  }
}

void apply(const GlideEffectLook& l) {
  setCombine(l.combine);
  if (l.constantAlpha) glideConstantAlphaCombine();
  // The slick lies on the ground, drawn after it in its pass, and would fight the ground's depths.
  gGlide->DepthBufferFunction(l.onGround ? PGR_CMP_ALWAYS : PGR_CMP_LESS);
  // Set either way (unless the look leaves it): a pass before may have left writes off, and an opaque
  // body must write its depth.
  if (!l.depthUntouched) gGlide->DepthMask(!l.depthWritesOff);
  if (l.chromaKey) {
    gGlide->ChromakeyValue(0);
    glideChromaKey(true);
  } else {
    glideChromaKey(false);
  }
  setBlend(l.blend);
}

void restore(const GlideEffectLook& l) {
  glideOpaqueBlend();
  if (l.onGround) gGlide->DepthBufferFunction(PGR_CMP_LESS);
  if (!l.depthUntouched) gGlide->DepthMask(true);
  // A keyed trail leaves its key on: the infector that drew it switches it off with its next look.
  glideTexturedGouraudCombine();
  if (l.whiteAfter) gGlide->ConstantColorValue(0xFFFFFFFFu);
}
}  // namespace

uint32_t glideScreenConstant(uint32_t argb) {
  const uint32_t a = argb >> 24;
  auto channel = [&](int shift) { return (((argb >> shift) & 0xFFu) * a + 127u) / 255u << shift; };
  return 0xFF000000u | channel(16) | channel(8) | channel(0);
}

const GlideEffectLook& glideEffectLook(EffectLook look) {
  const int i = static_cast<int>(look);
  return kLooks[i >= 0 && i < static_cast<int>(EffectLook::Count) ? i : 0];
}

void beginEffectLook(EffectLook look) {
  if (!gGlide) return;
  if (gDepth == 0) {
    gOuterOwn = gGlideOwnState;
    gOuterFollow = gGlideFollowConstant;
  }
  const bool keep = look == EffectLook::Sprite && gDepth > 0;
  if (gDepth >= 0 && gDepth < MAX_DEPTH) {
    gKept[gDepth] = keep;
    gLooks[gDepth] = look;
  }
  ++gDepth;
  if (!keep) apply(glideEffectLook(look));
  // The screen blend weighs by colour, not alpha: a sprite's fade goes into its colour there.
  if (gGlide->State().blend[1] == PGR_BLEND_ONE_MINUS_SRC_COLOR) gConstantColor = glideScreenConstant(gConstantColor);
  gGlideOwnState = true;
  // The effects change their constant between the models and sprites they draw: each change goes out.
  gGlideFollowConstant = true;
  glideFollowConstant();
}

void endEffectLook(EffectLook look) {
  if (!gGlide || gDepth == 0) return;
  --gDepth;
  const bool kept = gDepth >= 0 && gDepth < MAX_DEPTH && gKept[gDepth];
  if (!kept) {
    restore(glideEffectLook(look));
    // A trail drawn inside a rocket's look: the rocket's state again for what it draws next.
    for (int i = gDepth - 1; i >= 0; --i)
      if (i >= 0 && i < MAX_DEPTH && !gKept[i]) {
        apply(glideEffectLook(gLooks[i]));
        break;
      }
  }
  if (gDepth == 0) {
    gGlideOwnState = gOuterOwn;
    gGlideFollowConstant = gOuterFollow;
  }
}

int glideEffectLookDepth() { return gDepth; }

bool removedShotsShowBodies() { return false; }
void endRemovedShot() { glideChromaKey(false); }
bool rocketGlowRisesByItsVerticalDisplacement() { return true; }
bool trailedRocketPlacedAtItsHeight() { return false; }
bool pulseFadeRounds() { return false; }
bool fadedTrailPointKeepsItsMidpoint() { return false; }
bool pipePulsesByCosine() { return true; }
bool effectTexturesLoadClickRing() { return true; }
