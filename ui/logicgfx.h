// The interface and effect graphics start-up: graphics the logic and the display need beyond the level.
#pragma once
#include <cstdint>

extern int32_t mapTextureNo;
extern uint16_t gPlayerBoundColour[4], gPlayerFillColour[4];
extern uint8_t gPlayerMapColour[4];
extern float gPlayerBaseColour[4][3];
extern int32_t camera_rot_angle;
extern float camera_x, camera_y;

void InitGFX2();
// Reads the start level's background meshes into gBackgroundMeshes, lifted so the lowest point is at 0.
void loadBackground(const char* levelName);
void freeBackground();
// Splits "r,g,b" into three numbers; missing numbers read 0.
void parseColourTriple(const char* text, int rgb[3]);
