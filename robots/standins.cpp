// Minimal stand-ins for robots and players until their own code exists (see docs/standins.md).
#include "robots/robots.h"

void InitPartDefinitions() {}
