// The main window, input pump and the subsystem shutdown of the in-game interface.
#pragma once
#include "platform/input.h"

bool InitMainWindow();
void shutdownSubsystems();
void LoadMouseSprites();
void openKeysLog();
// Takes the next input message for a mode's loop (recording or playing back keys.log as set).
bool peekInputMessage(InputMessage* message, bool remove);
