// The sound device's start and stop, the game samples, streams and music as the core's start-up uses them.
#pragma once

void initSound();
void shutdownSound();
void loadGameSamples();
void closeAllStreams();
void stopCdTrack();
// CD audio and the mixer: started by the graphics start-up; a second call does nothing.
void InitCdAudio();
