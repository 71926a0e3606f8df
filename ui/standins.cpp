// Minimal stand-ins for the in-game interface until its own code exists (see docs/standins.md).
#include "ui/gameplay.h"
#include "core/modes.h"

int RunShop() { return GUI_MODE_GAMEPLAY; }

#include "logic/world_hooks.h"
// No selection groups, no shop prompts, nothing prepared for drawing.
void prepareRobotsDraw() {}
void shopPromptOrdered() {}
void shopPromptRefused() {}

#include <cstdint>
// No small map yet: no press lands on it. No click marks are drawn yet.
int smallMapHitTest(uint16_t, int*, int*) { return 0; }
void setClickMark(int, int, int) {}
