// The clock that what is drawn follows.
#pragma once
#include <cstdint>

// Milliseconds for blinking, tooltips and console scrolling. A game recorded into keys.log or played
// back from it runs a logic frame per game frame, so its pictures count 32 ms a game frame and a
// playback shows the recording's pictures; a live game follows the clock.
uint32_t drawingTicks();
