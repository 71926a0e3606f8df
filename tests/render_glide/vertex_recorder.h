// The layer's recording fake that also keeps the board vertices of every triangle and the depth mask in
// force for it, and an observer of the triangles the engine hands over, for the board-call tests.
#pragma once
#include <vector>

#include "engine3d/mesh_types.h"
#include "platform/glide_device.h"

namespace glidecalls {
class VertexRecorder : public PlatGlideDevice {
 public:
  using PlatGlideDevice::PlatGlideDevice;
  std::vector<PlatGrVertex> triangles;  // three per triangle
  std::vector<bool> depthWrites;        // the depth mask in force for each triangle

 protected:
  void DrawTriangles(const PlatGrVertex* v, int count, bool lines) override {
    if (lines) return;
    for (int i = 0; i < count; ++i) triangles.push_back(v[i]);
    depthWrites.push_back(State().depthMask);
  }
};

// What the engine handed over for each triangle, in order (gTriangleObserver = seeTriangle).
inline std::vector<Vertex> gEngineVertices;
inline void seeTriangle(const Vertex& a, const Vertex& b, const Vertex& c) {
  gEngineVertices.push_back(a);
  gEngineVertices.push_back(b);
  gEngineVertices.push_back(c);
}
}  // namespace glidecalls
