// Minimal stand-ins for the robot services the battlefield grid calls (see docs/standins.md).
#include "robots/base_services.h"

// No campaign record yet: nothing bought.
int campaignItemFlag(int) { return 0; }
