// The program's own distance and direction model of positional sound: volume and pan from the camera.
#include "core/sound/sound_internal.h"
#include "core/tables.h"

#include <cmath>
#include <cstring>

using namespace sound_state;

namespace {
// Rounds to the nearest integer (ties to even), holding values far outside the volume range; a value
// that is not a number (a position of infinities) gives `ifNan`.
int64_t roundClamped(double v, int64_t ifNan) {
  if (std::isnan(v)) return ifNan;
  if (!(v > -1e9)) return -1000000000;
  if (!(v < 1e9)) return 1000000000;
  return static_cast<int64_t>(std::nearbyint(v));
}
}  // namespace

VolumePan computeVolumePan(const float position[3], float attenuation, float distanceOffset, float heightWeight) {
  if (gWorldSoundsMuted) return VolumePan{-10000, 0};
  const SoundListener& l = listener;
  float x = position[0], y = position[1], z = position[2];
  float dx = x - l.vx, dy = y - l.vy, dz = z - l.vz;
  float d2 = dx * dx + dy * dy + heightWeight * dz * dz - distanceOffset;
  if (d2 < 0) d2 = 0;
  // The distance term in double precision, as the constant is written (0.00015 is no float).
  int64_t volume = 200 - roundClamped(0.00015 * attenuation * d2, 1000000000);
  if (volume > 0) volume = 0;

  float px = x - l.ex, py = y - l.ey, pz = z - l.ez;
  float a = l.sr * px + l.cr * py;
  float side = l.cr * px - l.sr * py;
  float up = l.ct * a - l.st * pz;
  float depth = l.st * a + l.ct * pz;
  float n = side * side + up * up + depth * depth;
  float r = fastInvSqrt(n);
  int64_t pan = roundClamped(sound_pan_level * side * r, 0);
  if (reverse_stereo) pan = -pan;
  return VolumePan{static_cast<int32_t>(volume), clampPan(pan)};
}
