// The weapon effects' board passes of the Glide-style build: each look's blend, colour and alpha
// combines, depth writes and chroma key, set around the shared effect drawing, which sends no board state
// of its own; the constant colour the effect sets follows to the board.
#include "render/glide/effects_glide.h"

#include "render/glide/glide_internal.h"

namespace {
// The nitrogen grenade and the alien bolt end with the textured Gouraud combine; the other looks leave
// their combines for what draws next to set (the slick draws in that combine), and the laser bolt, the
// pulse and the nuke bomb put the lit combine back after their look themselves (endLitEffect).
// The oil can and the heat-guided missile's body draw opaque, writing depth, and send nothing after. Only the laser beam and the infector's bodies switch a key off
// (the infector's trail leaves it on for its glows, which black texels cannot change).
struct After {
  bool chromaOff = false, gouraud = false, nothing = false, chromaOffAgain = false, constantSent = false;
};
constexpr After GOURAUD{false, true, false};
constexpr After NOTHING{false, false, true};
// The quads and strips of the bolts, pulses, pipes and bands, and the laser beam: each names its constant
// among the states it sets, so it goes out whatever the board holds.
constexpr After CONSTANT_SENT{false, false, false, false, true};
constexpr After BEAM{true, false, false, false, true};
// The infector's bodies: the key off before them and once more after them; they drew opaque with depth
// writes on, so nothing else goes back.
constexpr After KEY_OFF_AROUND{true, false, true, true};
constexpr GlideEffectLook row(GlideEffectBlend blend, GlideEffectCombine combine, bool constantAlpha,
                              bool depthWritesOff, bool chromaKey = false, bool whiteAfter = false,
                              bool onGround = false, bool depthUntouched = false, After after = {}) {
  return GlideEffectLook{blend,    combine,        constantAlpha,   depthWritesOff, chromaKey, whiteAfter,
                         onGround, depthUntouched, after.chromaOff, after.gouraud,  false,     false,
                         after.nothing, after.chromaOffAgain, after.constantSent};
}
// A look that sets only what its drawing names and leaves it for its caller.
constexpr GlideEffectLook bare(GlideEffectBlend blend, bool constantAlpha, bool chromaKey, bool opaqueAfter) {
  return GlideEffectLook{blend, GlideEffectCombine::Tinted, constantAlpha, true,  chromaKey, false, false,
                         false, false,                      false,         true,  opaqueAfter, false,
                         false, false};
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
    bare(B::Screen, true, true, false),                     // KeyedGlow
    // The beam sets its white before drawing and leaves it so: nothing to send after it.
    row(B::Additive, C::Tinted, true, true, false, false, false, false, BEAM),  // Beam
    row(B::Additive, C::Tinted, true, true, false, false, false, false, CONSTANT_SENT),  // Faces
    row(B::Transparent, C::Tinted, true, true),             // Debris
    row(B::Opaque, C::Flat, false, false, false, false, false, false, KEY_OFF_AROUND),  // FlatBody
    row(B::Screen, C::TexturedGouraud, true, false, false, false, true, true),  // Slick
    row(B::Opaque, C::Tinted, false, false, false, false, false, false, NOTHING),  // Solid
    row(B::Opaque, C::Tinted, false, true),                 // Body
    // The nitrogen grenade's glow turns depth writes off itself: in the free-object pass a soul, a dust
    // cloud or a rocket before it switches them back on, and its glow would cut its shape out of the
    // translucent objects drawn after it behind it.
    row(B::Additive, C::Tinted, true, true, false, false, false, false, GOURAUD),  // AddedKeepDepth
    // The alien bolt as the laser's bolt: its texture tinted by its fading grey, added; the lit combine and
    // the white constant again afterwards.
    row(B::Additive, C::Tinted, true, true, false, true, false, false, GOURAUD),  // LitGlow
    bare(B::Screen, true, false, false),                    // FireTrail
    bare(B::Screen, false, false, true),                    // Whirl
    row(B::Opaque, C::Tinted, false, false),                // BodyAfterTrail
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
  if (l.bare) {
    setCombine(l.combine);
    if (l.constantAlpha) glideConstantAlphaCombine();
    setBlend(l.blend);
    if (l.chromaKey) {
      gGlide->ChromakeyValue(0);
      glideChromaKey(true);
    }
    gGlide->DepthMask(!l.depthWritesOff);
    return;
  }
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
  } else if (l.chromaOff) {
    glideChromaKey(false);
  }
  setBlend(l.blend);
}

void restore(const GlideEffectLook& l) {
  if (l.bare) {
    // The fire and infector trails leave their screen blend (fog off) and combines, the infector's key
    // too, for the drawing after them to replace; the tornado puts the opaque blend back.
    if (l.opaqueAfter) glideOpaqueBlend();
    gGlide->DepthMask(true);
    return;
  }
  if (l.nothingAfter) {
    if (l.chromaOffAfter) glideChromaKey(false);
    return;
  }
  glideOpaqueBlend();
  if (l.onGround) gGlide->DepthBufferFunction(PGR_CMP_LESS);
  if (!l.depthUntouched) gGlide->DepthMask(true);
  if (l.gouraudAfter) glideTexturedGouraudCombine();
  if (l.whiteAfter) gGlide->ConstantColorValue(0xFFFFFFFFu);
}
}  // namespace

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
  // The constant goes to the board as the effect set it: under the screen blend, which reads no alpha,
  // its colour alone weighs the texels.
  gGlideOwnState = true;
  if (!keep && glideEffectLook(look).constantSent) gGlide->ConstantColorValue(gConstantColor);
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
void endLitEffect() {
  if (gGlide) glideTexturedGouraudCombine();
}
void endWhiteEffect() {
  if (gGlide) gGlide->ConstantColorValue(0xFFFFFFFFu);
}
void beginInfectorDraw(uint32_t colour) {
  if (!gGlide) return;
  glideTintedTextureCombine();
  gGlide->ConstantColorValue(colour);
}
void beginInfectorGlows(uint32_t glow) {
  if (!gGlide) return;
  // Sent once, the glow's colour with it; each glow sprite then keeps this state.
  const uint32_t saved = gConstantColor;
  gConstantColor = glow;
  beginEffectLook(EffectLook::Glow);
  gConstantColor = saved;
}
void endInfectorGlows(bool bodiesFollow) {
  if (!gGlide || gDepth == 0) return;
  if (!bodiesFollow) {
    endEffectLook(EffectLook::Glow);
    return;
  }
  // The bodies' look sets depth writes, the key, the blend and the combine next: nothing to put back.
  --gDepth;
  if (gDepth == 0) {
    gGlideOwnState = gOuterOwn;
    gGlideFollowConstant = gOuterFollow;
  }
}
void endRocketGlow(bool) {}
bool rocketGlowRisesByItsVerticalDisplacement() { return true; }
bool trailedRocketPlacedAtItsHeight() { return false; }
uint32_t trailedRocketBodyColour() { return 0x00FFFFFFu; }
bool trailedRocketBodyKeepsTheDrawState() { return false; }
bool pulseFadeRounds() { return false; }
bool pipePulsesByCosine() { return true; }
bool weaponDrawsEndTheirBlend() { return true; }
bool effectTexturesLoadClickRing() { return true; }
bool speedPickUpTurnsByFrameCounter() { return false; }
bool patchTexturesAnimate() { return true; }
bool slickTexturesAnimate() { return true; }
bool effectSpritesShowAtAlphaZero() { return false; }
bool fadedExplosionTrailShows() { return true; }
void spriteTrailColours(bool) {}
void laserSmokeColours(bool) {}
void scaledTrailDepthWrites(bool on) {
  if (gGlide) gGlide->DepthMask(on);
}
