// The gameplay mode's loop and the frame driver above the game frame of ui/gameplay.h.
#pragma once

// The gameplay mode: input messages to the game's handlers, a frame whenever the queue is empty.
int RunGameplay();
// The console's restartGame request: in a local game the door closes and the mode leaves for the
// level's reload; a network game only logs it. The request is cleared either way.
void answerRestartRequest();
// The frame of an idle loop pass: frame statistics, the display (repeated under register_stress), counter.
void gameFrame();
// The display of one frame, with the frame checksum a headless run asked for.
void gameDisplay();
