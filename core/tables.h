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
// 1/sqrt(x) from the float's bit pattern refined by two Newton steps. For x = 0 the result is large but
// finite, so a zero vector scaled by it stays zero.
float fastInvSqrt(float x);
void initGammaTable();
