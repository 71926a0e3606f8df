// The Direct3D-style build draws effects by the engine's state word and its own device calls. A look
// changes how a translucent word becomes device states: the screen glow's additive blend is the
// transparent one, the infector's trail is also keyed on black, a robot's flying parts are blended by
// their alpha in the constant's white, the grenade adds without touching depth writes, a rocket's body
// drawn by the word is opaque, the alien bolt's model takes colour and alpha from the constant where the
// clipper draws it, the oil slick is screened over the ground, the effect faces (bolts, pulses, bands,
// the pipe) take colour and alpha from the constant, flat. An infector shot being removed shows nothing
// more.
#include "logic/effect_look.h"
#include "render/d3d/dx_internal.h"

namespace {
constexpr int MAX_LOOKS = 16;
EffectLook gLooks[MAX_LOOKS];
int gLookDepth = 0;  // may pass MAX_LOOKS: the looks past it are counted, not kept
// The colour mask the debris pass replaced.
uint32_t gMaskBeforeDebris = 0;
// The colour mask a sprite trail replaced.
uint32_t gMaskBeforeTrail = 0;
// The colour mask the infector's glows replaced.
uint32_t gMaskBeforeGlows = 0;
// Whether drawing kept the device's states before the slick.
bool gKeepBeforeSlick = false;

void rs(uint32_t state, uint32_t value) { dxSetRenderState(state, value); }
}  // namespace

EffectLook dxEffectLook() {
  // A sprite inside another look keeps that look's state.
  for (int i = (gLookDepth < MAX_LOOKS ? gLookDepth : MAX_LOOKS) - 1; i >= 0; --i)
    if (gLooks[i] != EffectLook::Sprite) return gLooks[i];
  return EffectLook::Count;
}

void beginEffectLook(EffectLook look) {
  // The fire trail and the tornado are drawn as screen glows here; what each leaves behind it is its own
  // (endEffectDrawing).
  const bool screen = look == EffectLook::FireTrail || look == EffectLook::Whirl;
  if (gLookDepth < MAX_LOOKS) gLooks[gLookDepth] = screen ? EffectLook::ScreenGlow : look;
  ++gLookDepth;
  if (look == EffectLook::FireTrail || look == EffectLook::KeyedGlow) {
    // A sprite trail opens with its blend (the infector's with black keyed out) and without depth
    // writes, also when none of its points is drawn: its word turned into states now, which its
    // sprites then keep.
    dxFlushTriangles();
    dxForgetEngineState();
    dxApplyEngineState();
  }
  if (look == EffectLook::Debris) {
    // The parts take colour and alpha from the constant alone, flat.
    gMaskBeforeDebris = dxColorMask;
    dxColorMask = 0;
    rs(PRS_SHADEMODE, PSHADE_FLAT);
  } else if (look == EffectLook::Faces) {
    // Bolts, pulses, bands and the pipe: red, green, blue and alpha from the constant, flat.
    dxRgbFromConstant();
    rs(PRS_SHADEMODE, PSHADE_FLAT);
    dxAlphaFromConstant();
  } else if (look == EffectLook::LitGlow) {
    // Flat, red, green and blue and the alpha from the constant (the bolt's grey); the lit model keeps its
    // own light under the constant's alpha on both roads.
    dxRgbFromConstant();
    rs(PRS_SHADEMODE, PSHADE_FLAT);
    dxAlphaFromConstant();
  } else if (look == EffectLook::AddedKeepDepth) {
    // The grenade: red, green, blue and alpha from the constant, flat.
    dxRgbFromConstant();
    rs(PRS_SHADEMODE, PSHADE_FLAT);
    dxAlphaFromConstant();
  } else if (look == EffectLook::Slick) {
    // Oil on the ground: its lit vertices times the texture screened over the ground (the sheen only
    // lightens), opaque white alpha; the decal pass around it has turned the depth test and writes off.
    dxFlushTriangles();
    dxRgbFromVertices();
    rs(PRS_SHADEMODE, PSHADE_GOURAUD);
    dxAlphaFromConstant();
    dxSetConstantColor(0xFFFFFFFFu);
    dxBeginTransparent();
    gKeepBeforeSlick = dxKeepDeviceStates;
    dxKeepDeviceStates = true;
  }
}

// The state an effect drawing leaves behind it: the glows, the screen glows and the robot's flying parts
// end with depth writes on and no blend; a fire trail or the infector's trail turns depth writes back on
// and keeps its blend; the nitrogen grenade ends its blend and leaves depth writes alone. The next drawing
// by the word then sets its states afresh, so an object after them that sets neither (the oil can) draws
// opaque and writes depth.
namespace {
void endEffectDrawing(EffectLook look) {
  bool depthOn = false, endBlend = false;
  switch (look) {
    case EffectLook::Glow:
    case EffectLook::ScreenGlow:
    case EffectLook::Whirl:
    case EffectLook::LitGlow:
    case EffectLook::Debris: depthOn = endBlend = true; break;
    case EffectLook::FireTrail:
    case EffectLook::KeyedGlow: depthOn = true; break;
    case EffectLook::AddedKeepDepth: endBlend = true; break;
    default: return;
  }
  dxFlushTriangles();
  if (depthOn) rs(PRS_ZWRITEENABLE, 1);
  if (endBlend) dxEndBlend();
  dxForgetEngineState();
}
}  // namespace

void endEffectLook(EffectLook look) {
  if (gLookDepth > 0) --gLookDepth;
  if (look == EffectLook::AddedKeepDepth) {
    // The grenade gives red, green and blue back to the vertices, Gouraud-shaded, before its blend ends.
    dxFlushTriangles();
    dxRgbFromVertices();
    rs(PRS_SHADEMODE, PSHADE_GOURAUD);
  }
  endEffectDrawing(look);
  if (look == EffectLook::Debris) {
    dxColorMask = gMaskBeforeDebris;
    rs(PRS_SHADEMODE, PSHADE_GOURAUD);
  } else if (look == EffectLook::LitGlow || look == EffectLook::Faces) {
    // The bolt and the pulse give red, green and blue back to the vertices with Gouraud shading; so do
    // the bands and the pipe, for the lit drawing after them that sets neither.
    if (look == EffectLook::Faces) {
      // The faces end with depth writes on and no blend: an object after them that sets neither (the
      // oil can) draws opaque and writes depth.
      dxFlushTriangles();
      rs(PRS_ZWRITEENABLE, 1);
      dxEndBlend();
      dxForgetEngineState();
    }
    dxRgbFromVertices();
    rs(PRS_SHADEMODE, PSHADE_GOURAUD);
  } else if (look == EffectLook::Slick) {
    dxFlushTriangles();
    dxKeepDeviceStates = gKeepBeforeSlick;
    dxEndBlend();
    dxForgetEngineState();
  }
}

bool removedShotsShowBodies() { return false; }
bool rocketGlowRisesByItsVerticalDisplacement() { return false; }
bool trailedRocketPlacedAtItsHeight() { return true; }
uint32_t trailedRocketBodyColour() { return 0x00FFFFFFu; }
bool trailedRocketBodyKeepsTheDrawState() { return false; }
bool pulseFadeRounds() { return true; }
void endLitEffect() {}
// The constant the effect left (white after the bolt and the zigzag) through the set step: half alpha
// under the stippled fall-back, in the constant itself.
void endWhiteEffect() { dxSetConstantColor(gConstantColor); }
// The shot's colour as the constant, red, green and blue taken from it, flat: what its trails and, for a
// shot being removed, the drawing after it find.
void beginInfectorDraw(uint32_t colour) {
  dxRgbFromConstant();
  rs(PRS_SHADEMODE, PSHADE_FLAT);
  dxSetConstantColor(colour);
}
void endRocketGlow(bool depthFirst) {
  if (depthFirst) {
    endEffectDrawing(EffectLook::Glow);
    return;
  }
  dxFlushTriangles();
  dxEndBlend();
  rs(PRS_ZWRITEENABLE, 1);
  dxForgetEngineState();
}
// The glows draw by the engine's state word, each as a sprite.
// The infector's glows: no depth writes, colour and alpha from the constant (the mask 0), flat, the glow's
// colour, added; its sprites then draw under these states, which its word (translucent, additive) asks
// for too.
void beginInfectorGlows(uint32_t glow) {
  dxFlushTriangles();
  rs(PRS_ZWRITEENABLE, 0);
  gMaskBeforeGlows = dxColorMask;
  dxColorMask = 0;
  rs(PRS_SHADEMODE, PSHADE_FLAT);
  dxSetConstantColor(glow);
  dxBeginAdditive();
}
// The bodies' pass after the glows sets its own states; without it (no bullet model) the mask and Gouraud
// shading come back for the lit drawing after the shot, which sets neither.
void endInfectorGlows(bool bodiesFollow) {
  dxFlushTriangles();
  if (bodiesFollow) return;
  dxColorMask = gMaskBeforeGlows;
  rs(PRS_SHADEMODE, PSHADE_GOURAUD);
}

void spriteTrailColours(bool begin) {
  if (begin) {
    // The sprites take colour and alpha from the constant alone, flat.
    gMaskBeforeTrail = dxColorMask;
    dxRgbFromConstant();
    dxAlphaFromConstant();
    rs(PRS_SHADEMODE, PSHADE_FLAT);
  } else {
    // The mask and Gouraud shading back for the lit drawing after the trail, which sets neither.
    dxColorMask = gMaskBeforeTrail;
    rs(PRS_SHADEMODE, PSHADE_GOURAUD);
  }
}
void laserSmokeColours(bool begin) {
  if (begin) {
    dxRgbFromConstant();
    rs(PRS_SHADEMODE, PSHADE_FLAT);
  } else {
    // Colours from the vertices and Gouraud shading again for the lit drawing after the laser, which
    // sets neither, as after the beam.
    dxFlushTriangles();
    dxRgbFromVertices();
    rs(PRS_SHADEMODE, PSHADE_GOURAUD);
  }
}
bool pipePulsesByCosine() { return true; }
bool weaponDrawsEndTheirBlend() { return true; }
bool effectTexturesLoadClickRing() { return true; }
bool speedPickUpTurnsByFrameCounter() { return false; }
bool patchTexturesAnimate() { return true; }
bool slickTexturesAnimate() { return true; }
bool effectSpritesShowAtAlphaZero() { return true; }
bool fadedExplosionTrailShows() { return false; }
void scaledTrailDepthWrites(bool) {}
