// Game-logic entry points used by the core.
#pragma once

// Puts the game's mouse position (the one recording and playback use) at a screen position.
void setMousePosition(int x, int y);
