// Where the weather's particles land on the screen: the projection and visibility tests both hardware
// builds' weather drawing share (their vertices differ, their geometry does not).
#pragma once
#include <cmath>
#include <cstdint>

#include "battlefield/weather.h"
#include "engine3d/camera.h"

// A world point on screen: false behind the camera; d receives its depth.
inline bool projectWeatherPoint(float x, float y, float z, float* sx, float* sy, float* d) {
  *d = cameraDepth(x, y, z);
  if (!(*d > 0.0f)) return false;
  const float oow = gProjDepthScale / *d;
  *sx = (gCamXX * x - gCamXY * y + gCamXC) * oow + gScreenCentreX;
  *sy = (gCamYX * x - gCamYZ * z + gCamYY * y + gCamYC) * oow + gScreenCentreY;
  return true;
}

// Strictly inside the frame shrunk by the margin on every side.
inline bool insideWeatherFrame(float sx, float sy, float margin) {
  return sx > margin + 2.0f && sx < 638.0f - margin && sy > margin + 2.0f && sy < 478.0f - margin;
}

// Where a drop was one logic frame ago, on screen and inside the frame shrunk by w. Its depth is not
// tested (only that it is not zero): only where it lands on screen.
inline bool weatherStreakTail(const WeatherParticle& p, float w, float* px, float* py) {
  const float pd = cameraDepth(p.x - p.vx, p.y - p.vy, p.z - p.vz);
  if (!(std::fabs(pd) > 0.0f)) return false;
  const float oow = gProjDepthScale / pd;
  *px = (gCamXX * (p.x - p.vx) - gCamXY * (p.y - p.vy) + gCamXC) * oow + gScreenCentreX;
  *py = (gCamYX * (p.x - p.vx) - gCamYZ * (p.z - p.vz) + gCamYY * (p.y - p.vy) + gCamYC) * oow + gScreenCentreY;
  return insideWeatherFrame(*px, *py, w);
}
