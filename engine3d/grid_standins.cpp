// Minimal stand-ins for the camera terms and the level light list (see docs/standins.md).
#include "engine3d/camera.h"
#include "engine3d/level_lights.h"

// A camera looking straight down from above the origin with a 90-degree field of view.
float raCos = 1.0f, raSin = 0.0f, vaCos = 1.0f, vaSin = 0.0f;
float gCamEye[3] = {0.0f, 0.0f, -1000.0f};
float gProjScaleX = 320.0f, gProjScaleY = 240.0f;
int gViewWidth = 640, gViewHeight = 480;

LightSource gLevelLights[MAX_LEVEL_LIGHTS];
int32_t gLevelLightCount = 0;
