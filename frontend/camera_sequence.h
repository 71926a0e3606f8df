// Camera sequences: the list of camera positions of the menu screens and the briefing fly-overs, and
// their .seq text files.
#pragma once
#include <cstdint>
#include "ui/view.h"

constexpr int CAMERA_SEQUENCE_MAX = 64;

struct CameraSequenceEntry {
  ViewParams view;
  int32_t timeout;  // 30ths of a second
};

struct CameraSequence {
  CameraSequenceEntry entries[CAMERA_SEQUENCE_MAX];
  int32_t count;
};

extern CameraSequence gCameraSequence;

// Back to the four built-in positions.
void resetCameraSequence();
// The console commands; each prints its outcome on the adjustment console.
void recordCamera(const char* seconds);
void clearCameraSequence(const char* unused);
void saveCameraSequence(const char* name);
// Reads through the packs, then the disk. A missing or malformed file leaves the sequence as it was.
bool loadCameraSequence(const char* name);
