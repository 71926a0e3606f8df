// Minimal stand-ins for the robot services the battlefield grid calls (see docs/standins.md).
#include "robots/grid_services.h"
#include "robots/base_services.h"

void drawPulseRings(float, float, float, float) {}

// No campaign record yet: nothing bought.
int campaignItemFlag(int) { return 0; }
