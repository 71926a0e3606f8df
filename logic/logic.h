// Game-logic entry points used by the core.
#pragma once

// Puts the recorded-input cursor at a screen position.
void setMousePosition(int x, int y);
