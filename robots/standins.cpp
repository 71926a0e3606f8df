// Minimal stand-ins for robots and players until their own code exists (see docs/standins.md).
#include "robots/robots.h"
#include "core/modes.h"


int RunLoadGame() { return GUI_MODE_MENU; }
