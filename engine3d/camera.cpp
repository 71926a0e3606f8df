// The 3D viewport and the per-frame camera: axes, eye, projection coefficients and frustum planes.
#include "engine3d/camera.h"

#include <cmath>

#include "core/sound/sound.h"
#include "core/tables.h"
#include "render/render_state.h"
#include "ui/view.h"

int32_t gViewSize = 256;
float gViewScale = 1.0f;
uint8_t gViewChangeCountdown = 0;
uint8_t gViewChanged = 1;
float gFovScaleX = 1.0f, gFovScaleY = 0.8f;
// Computed from the scales by the clipping module's start-up (initClipping).
float gHalfFovX = 0.0f, gHalfFovY = 0.0f;
float gProjDepthScale = 12.0f;
int32_t gCamFreeAngles = 0;
float gCamRotOffset = 0.0f, gCamTiltOffset = 0.0f;

float raCos, raSin, vaCos, vaSin;
float vaSin_raSin, vaSin_raCos, vaCos_raSin, vaCos_raCos;
float gCamEye[3];
float gProjScaleX, gProjScaleY;
int32_t gProjCentreX, gProjCentreY;
float gScreenCentreX, gScreenCentreY;
float gProjScaleX12, gProjScaleY12;
float gCamXX, gCamXY, gCamXC, gCamYX, gCamYY, gCamYZ, gCamYC, gCamDC;
ClipPlane gClipPlanes[4];
CompactPlane left_clip_plane[4];

void updateHalfFov() {
  gHalfFovX = std::atan(0.5f * gFovScaleX);
  gHalfFovY = std::atan(0.5f * gFovScaleY);
}

void updateViewport() {
  // After clamping to 30..256, the view is size/256 of a 640x480 area centred on (320, 240): size
  // 128 gives 320x240 at (160, 120).
  if (gViewSize < 30) gViewSize = 30;
  if (gViewSize > 256) gViewSize = 256;
  gViewScale = static_cast<float>(gViewSize) * (1.0f / 256.0f);
  int s = gViewSize;
  int width = s * 640 >> 8, height = s * 480 >> 8;
  int x = 320 - (s * 640 >> 9), y = 240 - (s * 480 >> 9);
  // At full size the 640x480 view at (0, 0) is moved to start at 4 and cut to 632x472, which keeps
  // a 4-pixel border.
  if (x < 4) x = 4;
  if (y < 4) y = 4;
  if (x + width > 635) width = 636 - x;
  if (y + height > 475) height = 476 - y;
  gViewX = x;
  gViewY = y;
  gViewWidth = width;
  gViewHeight = height;
  // A new viewport forces the mesh visibility retest for the next two frames that pass through
  // takeMeshViewChange.
  gViewChangeCountdown = 2;
}

void forceMeshRetest() {
  // This only raises the countdown to one, so a pending count of 2 is left as it is.
  if (gViewChangeCountdown < 1) gViewChangeCountdown = 1;
}

void takeMeshViewChange(bool viewMoved) {
  gViewChanged = (viewMoved || gViewChangeCountdown > 0) ? 1 : 0;
  if (gViewChangeCountdown > 0) --gViewChangeCountdown;
}

void setupCamera() {
  // A point whose right offset over depth is half gFovScaleX lands at the view's edge, which
  // matches updateHalfFov's atan(0.5 x scale).
  gProjScaleX = static_cast<float>(gViewWidth) / gFovScaleX;
  gProjScaleY = static_cast<float>(gViewHeight) / gFovScaleY;
  gProjCentreY = gViewY + gViewHeight / 2;
  gProjCentreX = gViewX + gViewWidth / 2;
  gScreenCentreX = static_cast<float>(gProjCentreX) + gPixelCentreOffset;
  gScreenCentreY = static_cast<float>(gProjCentreY) + gPixelCentreOffset;
  gProjScaleX12 = gProjScaleX / 12.0f;
  gProjScaleY12 = gProjScaleY / 12.0f;

  if (gCamFreeAngles) {
    // Free angles are measured in units of 3.14/128 radians, so 256 units make about one turn.
    float ra = (static_cast<float>(view.rotation) + gCamRotOffset) * 3.14f * 0.0078125f;
    float va = (static_cast<float>(view.tilt) + gCamTiltOffset) * 3.14f * 0.0078125f;
    raCos = std::cos(ra);
    raSin = std::sin(ra);
    vaCos = std::cos(va);
    vaSin = std::sin(va);
  } else {
    raCos = gCosTable[view.rotation];
    raSin = gSinTable[view.rotation];
    // The tilt is taken as its low byte to index the tables.
    vaCos = gCosTable[static_cast<uint8_t>(view.tilt)];
    vaSin = gSinTable[static_cast<uint8_t>(view.tilt)];
  }
  vaCos_raSin = raSin * vaCos;
  vaCos_raCos = vaCos * raCos;
  vaSin_raSin = raSin * vaSin;
  vaSin_raCos = vaSin * raCos;

  const float vx = view.x, vy = view.y, vz = view.z;
  const float R[3] = {raCos, -raSin, 0.0f};
  const float U[3] = {vaCos_raSin, vaCos_raCos, -vaSin};
  const float F[3] = {vaSin_raSin, vaSin_raCos, vaCos};
  // The eye sits vz along F from the point (vx, vy, 0).
  gCamEye[0] = vx + vz * vaSin_raSin;
  gCamEye[1] = vy + vz * vaSin_raCos;
  gCamEye[2] = vz * vaCos;

  // Every coefficient carries 1/gProjDepthScale, which cancels the gProjDepthScale in
  // projectPoint's oow. That gives sx = centre + scaleX·R·(P - eye)/depth, and sy likewise with U.
  // R and U are perpendicular to F, so the eye's offset along F drops out. Because |F| is 1,
  // gCamDC makes the depth zero at the eye.
  const float k = 1.0f / gProjDepthScale;
  gCamDC = -(vaSin_raSin * vx + vaSin_raCos * vy) - vz;
  gCamXX = raCos * gProjScaleX * k;
  gCamXY = raSin * gProjScaleX * k;
  gCamXC = (raSin * vy - raCos * vx) * gProjScaleX * k;
  gCamYX = vaCos_raSin * gProjScaleY * k;
  gCamYY = vaCos_raCos * gProjScaleY * k;
  gCamYZ = vaSin * gProjScaleY * k;
  gCamYC = -(vaCos_raSin * vx + vaCos_raCos * vy) * gProjScaleY * k;

  const float cx = std::cos(gHalfFovX), sx = std::sin(gHalfFovX);
  const float cy = std::cos(gHalfFovY), sy = std::sin(gHalfFovY);
  // Each side-plane normal is given in the camera's R, U, F axes and leans from a side axis toward
  // F by the half angle. The loop turns it into world terms and passes the plane through the eye.
  const float local[4][3] = {{cx, 0, sx}, {-cx, 0, sx}, {0, cy, sy}, {0, -cy, sy}};
  for (int p = 0; p < 4; ++p) {
    ClipPlane& cp = gClipPlanes[p];
    float a = local[p][0], b = local[p][1], c = local[p][2];
    cp.nx = a * R[0] + b * U[0] + c * F[0];
    cp.ny = a * R[1] + b * U[1] + c * F[1];
    cp.nz = a * R[2] + b * U[2] + c * F[2];
    cp.d = -(cp.nx * gCamEye[0] + cp.ny * gCamEye[1] + cp.nz * gCamEye[2]);
    cp.length = std::sqrt(cp.nx * cp.nx + cp.ny * cp.ny + cp.nz * cp.nz);
    // Each plane gets one bit: 1, 2, 4 or 8. left_clip_plane keeps only the plane terms.
    cp.bit = static_cast<uint8_t>(1 << p);
    left_clip_plane[p] = CompactPlane{cp.nx, cp.ny, cp.nz, cp.d};
  }

  // Sounds in the world are heard from this frame's camera.
  SoundListener l;
  l.vx = vx, l.vy = vy, l.vz = vz;
  l.ex = gCamEye[0], l.ey = gCamEye[1], l.ez = gCamEye[2];
  l.cr = raCos, l.sr = raSin, l.ct = vaCos, l.st = vaSin;
  setSoundListener(l);
}
