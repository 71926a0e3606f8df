// The streamed-sound record and the operations beyond updateStreams and closeAllStreams.
#pragma once
#include <cstdint>
#include <cstdio>

struct SoundStream {
  FILE* file;          // positioned at the next byte of sound data
  uint32_t remaining;  // bytes not yet read in this pass
  uint32_t total;      // length of the sound data
  uint32_t buffer;     // the device's looping ring
  uint32_t voice;      // the voice that plays it
  uint32_t rate;
  int bits;            // 8 or 16: chooses the silence value
  uint32_t bufferSize; // each half is bufferSize / 2
  int32_t lastHalf;
  uint32_t dataStart;
  uint8_t looping, finished, ending;
};

// Refills length bytes of the ring from offset: 1 when silence had to be written, else 0.
int fillStreamHalf(SoundStream& stream, uint32_t length, uint32_t offset);
// Opens a mono PCM WAV file as a stream and starts it (the operation the game itself never calls).
bool openStream(const char* path, bool looping, uint32_t bufferSize);
int streamCount();

class SoundDevice;
// The open device (nullptr when the game is silent): the video player streams its sound through it.
SoundDevice* soundOutputDevice();
