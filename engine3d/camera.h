// The 3D viewport, the camera terms of each frame, the projection and the four frustum side planes.
#pragma once
#include <cstdint>

#include "engine3d/mesh_types.h"

struct ClipPlane {
  float nx, ny, nz, d;
  float length;
  uint8_t bit;
};
struct CompactPlane {
  float nx, ny, nz, d;
};

extern int32_t gViewSize;
// The view's size against the full window (the clamped view size / 256). Nothing reads it: the
// hardware builds' rain and snow take the weather's own screen-size factor (1.0) instead.
extern float gViewScale;
extern uint8_t gViewChangeCountdown;
extern uint8_t gViewChanged;
extern float gFovScaleX, gFovScaleY, gHalfFovX, gHalfFovY;
extern float gProjDepthScale;
extern int32_t gCamFreeAngles;
extern float gCamRotOffset, gCamTiltOffset;

extern float raCos, raSin, vaCos, vaSin;
extern float vaSin_raSin, vaSin_raCos, vaCos_raSin, vaCos_raCos;
extern float gCamEye[3];
extern float gProjScaleX, gProjScaleY;
extern int32_t gProjCentreX, gProjCentreY;
extern float gScreenCentreX, gScreenCentreY;  // the centres with the renderer's pixel offset
extern float gProjScaleX12, gProjScaleY12;
// Transform coefficients (see setupCamera).
extern float gCamXX, gCamXY, gCamXC, gCamYX, gCamYY, gCamYZ, gCamYC, gCamDC;
extern ClipPlane gClipPlanes[4];
extern CompactPlane left_clip_plane[4];  // left, right, top, bottom

void updateViewport();
void setupCamera();
// A mesh set down, moved or newly made, or the frustum's angles changed: the stored visibility of the
// meshes no longer stands, so the next drawn frame retests them even when the view stands still.
void forceMeshRetest();
// The frame driver's visibility switch: set for a frame whose view moved and while the countdown runs
// (which it counts down); clear otherwise, so the meshes keep the visibility of their last test.
void takeMeshViewChange(bool viewMoved);
// The field-of-view half angles from the scales (the clipping initialiser runs it too).
void updateHalfFov();

// Depth F·(P - eye) of a world point.
inline float cameraDepth(float x, float y, float z) {
  return vaSin_raSin * x + vaSin_raCos * y + vaCos * z + gCamDC;
}
// Projects the world point (x, y, z) into sx, sy, oow of the vertex.
inline void projectPoint(Vertex& v, float x, float y, float z) {
  float oow = gProjDepthScale / cameraDepth(x, y, z);
  v.oow = oow;
  v.sx = (gCamXX * x - gCamXY * y + gCamXC) * oow + gScreenCentreX;
  v.sy = (gCamYX * x - gCamYZ * z + gCamYY * y + gCamYC) * oow + gScreenCentreY;
}
// Projects the vertex's own world position into its sx, sy, oow.
inline void projectVertex(Vertex& v) { projectPoint(v, v.x, v.y, v.z); }
