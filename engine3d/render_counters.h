// The per-frame render counters the statistics overlay shows ("tpf") and resetRenderCounters clears.
#pragma once
#include <cstdint>

extern int32_t gTrianglesPerFrame;  // triangles handed to drawTriangle
extern int32_t gClippedTriangles;   // of those, triangles that went through a clipper
extern int32_t gEffectCount;        // effect draws (the force-field band, the buzzer's strip), one each
