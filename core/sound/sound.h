// The sound device's start and stop, the game samples, streams and music as the core's start-up uses them.
#pragma once

void initSound();
void shutdownSound();
void loadGameSamples();
void closeAllStreams();
void stopCdTrack();
