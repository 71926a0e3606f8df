// The software build draws effects by the engine's state word, which the effects set themselves: a look
// changes nothing there.
#include "logic/effect_look.h"

// Both ends are empty, so a look's begin and end leave the blend, depth and colour state exactly
// as the effect set it.
void beginEffectLook(EffectLook) {}
void endEffectLook(EffectLook) {}
bool removedShotsShowBodies() { return true; }
void endRemovedShot() {}
void endLitEffect() {}
void endWhiteEffect() {}
void beginInfectorDraw(uint32_t) {}
void beginInfectorGlows(uint32_t) {}
void endInfectorGlows(bool) {}
void endRocketGlow(bool) {}
bool rocketGlowRisesByItsVerticalDisplacement() { return false; }
bool trailedRocketPlacedAtItsHeight() { return false; }
// Alpha and each colour byte at 255.
uint32_t trailedRocketBodyColour() { return 0xFFFFFFFFu; }
bool trailedRocketBodyKeepsTheDrawState() { return true; }
// Each answer here is a constant, so the caller's choice is fixed for this build for the whole
// run.
bool pulseFadeRounds() { return false; }
bool pipePulsesByCosine() { return false; }
bool weaponDrawsEndTheirBlend() { return false; }
bool effectTexturesLoadClickRing() { return false; }
bool speedPickUpTurnsByFrameCounter() { return true; }
bool patchTexturesAnimate() { return true; }
bool slickTexturesAnimate() { return true; }
bool effectSpritesShowAtAlphaZero() { return false; }
bool fadedExplosionTrailShows() { return false; }
// These switches discard their flag and change no draw state.
void scaledTrailDepthWrites(bool) {}
void spriteTrailColours(bool) {}
void laserSmokeColours(bool) {}
