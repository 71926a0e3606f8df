// Shared state of the two clipping pipelines (general clip-and-draw and the static-mesh pipeline).
#pragma once
#include <cstdint>

#include "engine3d/clip.h"

namespace clipdetail {
// The most caller vertices one call can track (indices below the pool bit).
constexpr int MAX_CALLER_VERTICES = 0x8000;

struct ClipCall {
  Face* faces = nullptr;
  int faceCount = 0;
  Vertex* vertices = nullptr;
  int vertexCount = 0;
  float nx = 0, ny = 0, nz = 0, d = 0;
  uint8_t bit = 0;
  bool overflow = false;
};
extern ClipCall gCall;
// Use counts and the inside bit of the current plane, kept beside the vertices rather than in their
// oow bytes: a byte count wraps for vertices shared by more than 255 faces.
extern uint16_t gUse[MAX_CALLER_VERTICES];
extern uint8_t gInside[MAX_CALLER_VERTICES];
extern uint16_t gPoolUse[CLIP_POOL_SIZE];
extern uint8_t gPoolInside[CLIP_POOL_SIZE];
extern uint32_t gFaceListIn[CLIP_LIST_SIZE];
extern uint32_t gFaceListOut[CLIP_LIST_SIZE];

inline Vertex& vertexAt(uint32_t i) {
  return (i & CLIP_POOL_BIT) ? clipPoolVertices()[i & 0x7FFF] : gCall.vertices[i];
}
inline Face& faceAt(uint32_t i) { return (i & CLIP_POOL_BIT) ? clipPoolFaces()[i & 0x7FFF] : gCall.faces[i]; }
inline uint16_t& useOf(uint32_t i) { return (i & CLIP_POOL_BIT) ? gPoolUse[i & 0x7FFF] : gUse[i]; }
inline uint8_t& insideOf(uint32_t i) { return (i & CLIP_POOL_BIT) ? gPoolInside[i & 0x7FFF] : gInside[i]; }

// Starts a call: checks the sizes against the list and index limits, clears the counts.
bool beginCall(Face* faces, int faceCount, Vertex* vertices, int vertexCount, const char* who);
// Appends a face-list entry; false (and the overflow flag with a log line) when the list is full.
bool pushEntry(uint32_t*& out, const uint32_t* outStart, uint32_t entry);
// One pass over a list; classify: 0 none, 1 inside at >= threshold, 2 inside at > threshold.
uint32_t* clipPass(const uint32_t* listIn, uint32_t* listOut, int classify, bool faceMask);
// Projects every used vertex (caller's, with common vertices, then the pool's).
void projectUsed();
}  // namespace clipdetail
