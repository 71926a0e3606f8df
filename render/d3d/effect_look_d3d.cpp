// The Direct3D-style build draws effects by the engine's state word and its own device calls: a look
// changes nothing on its device, and an infector shot being removed shows nothing more.
#include "logic/effect_look.h"

void beginEffectLook(EffectLook) {}
void endEffectLook(EffectLook) {}
bool removedShotsShowBodies() { return false; }
bool rocketGlowRisesByItsVerticalDisplacement() { return true; }
