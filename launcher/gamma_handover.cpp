// On this platform there is nothing to hand over: the board's gamma values lived in a registry that
// does not exist here, so no values are captured, gamma.cfg is neither written nor changed, and the
// Glide build finds nothing to restore. The call stays so the order of the start-up is kept.
#include "launcher/gamma_handover.h"

void handOverGammaSettings() {}
