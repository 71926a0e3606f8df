// The Direct3D-style build draws effects by the engine's state word and its own device calls: of the
// looks only the screen glow changes its device state (the word's additive blend becomes the transparent
// one), and an infector shot being removed shows nothing more.
#include "logic/effect_look.h"
#include "render/d3d/dx_internal.h"

int dxScreenGlowLooks = 0;

void beginEffectLook(EffectLook look) {
  if (look == EffectLook::ScreenGlow) ++dxScreenGlowLooks;
}
void endEffectLook(EffectLook look) {
  if (look == EffectLook::ScreenGlow && dxScreenGlowLooks > 0) --dxScreenGlowLooks;
}
bool removedShotsShowBodies() { return false; }
bool rocketGlowRisesByItsVerticalDisplacement() { return true; }
