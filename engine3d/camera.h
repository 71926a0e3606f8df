// The per-frame camera terms that drawing and the ground projection read.
#pragma once

// Rotation and tilt sines and cosines, the eye point and the projection of the current frame.
extern float raCos, raSin, vaCos, vaSin;
extern float gCamEye[3];
extern float gProjScaleX, gProjScaleY;
extern int gViewWidth, gViewHeight;
