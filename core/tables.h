// Gamma, float-clamp, sine and cosine tables and the clipping pool.
#pragma once
#include <cstdint>

extern uint8_t gGammaTable[256];
extern float gFloatClamp[512];
extern float gSinTable[256];
extern float gCosTable[256];
extern void* gClipVertices;  // room for 2048 Vertex records
extern void* gClipFaces;     // room for 2048 Face records

void initLookupTables();
void initGammaTable();
