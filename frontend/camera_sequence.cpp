// Camera sequences: recording the current view, clearing, and the .seq text files.
#include "frontend/camera_sequence.h"
#include "core/console.h"
#include "core/log.h"
#include "core/vfs.h"
#include "platform/files.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {
// The four built-in positions: two rotations and two tilts, all over the same point.
CameraSequence builtInSequence() {
  CameraSequence s{};
  const uint8_t rotations[2] = {22, 150};
  const int8_t tilts[2] = {-35, 0};
  for (int i = 0; i < 4; ++i) s.entries[i] = {{rotations[i % 2], tilts[i / 2], 800.0f, 800.0f, -1800.0f}, 0};
  s.count = 4;
  return s;
}
}  // namespace

CameraSequence gCameraSequence = builtInSequence();

void resetCameraSequence() { gCameraSequence = builtInSequence(); }

void recordCamera(const char* seconds) {
  // The table holds 64 positions; a further one is refused rather than written past it.
  if (gCameraSequence.count >= CAMERA_SEQUENCE_MAX) {
    consolePrintf("camera sequence is full (%d positions)\n", CAMERA_SEQUENCE_MAX);
    return;
  }
  // Read in double precision: 1.05 seconds are 31.5 frames, which round to 32, not to 31.
  double t = std::strtod(seconds, nullptr);
  if (!(t >= 1.0)) t = 3.0;
  // Beyond a million seconds the frame count would not fit its 32 bits.
  if (t > 1.0e6) t = 1.0e6;
  CameraSequenceEntry& e = gCameraSequence.entries[gCameraSequence.count];
  e.view = view;
  e.timeout = static_cast<int32_t>(std::nearbyint(t * 30.0));
  ++gCameraSequence.count;
  consolePrintf("camera position %d recorded (timeout = %.2f seconds)\n", gCameraSequence.count, t);
}

void clearCameraSequence(const char*) {
  gCameraSequence.count = 0;
  consolePrintf("camera sequence cleared\n");
}

void saveCameraSequence(const char* name) {
  if (!name || !*name) {
    consolePrintf("Usage saveCameraSequence file_name\n");
    return;
  }
  // The name is a game path, as the loader takes it: '\\' or '/', any letter case.
  std::FILE* f = platOpenFile(name, "w");
  if (!f) {
    consolePrintf("Unable to open file '%s' for saving\n", name);
    return;
  }
  std::fprintf(f, "%d\n", gCameraSequence.count);
  for (int i = 0; i < gCameraSequence.count; ++i) {
    const CameraSequenceEntry& e = gCameraSequence.entries[i];
    std::fprintf(f, "%d %d %f %f %f %d\n", e.view.rotation, e.view.tilt, e.view.x, e.view.y, e.view.z, e.timeout);
  }
  // A write that did not reach the disk (a full disk, say) is no saved sequence.
  bool failed = std::ferror(f) != 0;
  if (std::fclose(f) != 0) failed = true;
  if (failed) {
    consolePrintf("Unable to write camera sequence file '%s'\n", name);
    return;
  }
  consolePrintf("camera sequence saved to file '%s'\n", name);
}

bool loadCameraSequence(const char* name) {
  if (!name || !*name) {
    consolePrintf("Usage loadCameraSequence file_name\n");
    return false;
  }
  VfsFile f(name, "rb");
  if (!f.IsOpen()) {
    consolePrintf("Unable to open file '%s' for loading.\n", name);
    return false;
  }
  // The whole file is read into a copy first: a file that ends before its entries leaves the sequence
  // in use untouched. The count's "\n" skips every blank after it, so an entry may follow on the same
  // line or after blank lines.
  int count = -1;
  if (f.Scanf("%d\n", &count) != 1 || count < 0) {
    debugLog("Camera sequence %s: bad entry count\n", name);
    consolePrintf("Unable to read camera sequence '%s'\n", name);
    return false;
  }
  // The table holds 64 positions: a longer file gives its first 64.
  if (count > CAMERA_SEQUENCE_MAX) {
    debugLog("Camera sequence %s: %d entries, the first %d kept\n", name, count, CAMERA_SEQUENCE_MAX);
    count = CAMERA_SEQUENCE_MAX;
  }
  // The entries past the new count keep what they held: a sequence of none still turns the menu camera
  // to its first entry.
  CameraSequence read = gCameraSequence;
  char line[200];
  for (int i = 0; i < count; ++i) {
    int rotation = 0, tilt = 0, timeout = 0;
    float x = 0, y = 0, z = 0;
    if (!f.Gets(line, sizeof line)) {
      debugLog("Camera sequence %s: ends before entry %d\n", name, i);
      consolePrintf("Unable to read camera sequence '%s'\n", name);
      return false;
    }
    // A line short of fields keeps 0 for the fields it lacks.
    std::sscanf(line, "%d %d %f %f %f %d", &rotation, &tilt, &x, &y, &z, &timeout);
    read.entries[i] = {{static_cast<uint8_t>(rotation), static_cast<int8_t>(tilt), x, y, z}, timeout};
  }
  read.count = count;
  gCameraSequence = read;
  consolePrintf("camera sequence loaded from file '%s'\n", name);
  consolePrintf("number of segments: %d\n", count);
  return true;
}
