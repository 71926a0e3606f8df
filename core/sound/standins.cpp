// Minimal stand-ins for sound until the sound code exists (see docs/standins.md): the game runs silent.
#include "core/sound/sound.h"
#include "core/log.h"

void initSound() { debugLog("Sound: not built yet, running silent\n"); }
void shutdownSound() {}
void loadGameSamples() {}
void closeAllStreams() {}
void stopCdTrack() {}
void InitCdAudio() {}
