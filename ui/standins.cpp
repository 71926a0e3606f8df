// Minimal stand-ins for the in-game interface until its own code exists (see docs/standins.md).
#include "ui/gameplay.h"
#include "core/modes.h"

int RunShop() { return GUI_MODE_GAMEPLAY; }
// No shop selection to put back to the side's first parts.
void resetShopParts() {}

#include "logic/world_hooks.h"
// No selection groups, no shop prompts, nothing prepared for drawing.
void prepareRobotsDraw() {}
void purgeGroups() {}
void shopPromptOrdered() {}
void shopPromptRefused() {}
