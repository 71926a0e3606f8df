// The builds that draw effects by the engine's state word, which the effects set themselves: a look
// changes nothing on their devices.
#include "logic/effect_look.h"

void beginEffectLook(EffectLook) {}
void endEffectLook(EffectLook) {}
bool removedShotsShowBodies() { return true; }
