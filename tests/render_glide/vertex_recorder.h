// The layer's recording fake that also keeps the board vertices of every triangle and the depth mask in
// force for it, an observer of the triangles the engine hands over, and the fixture of the board-call
// tests.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine3d/camera.h"
#include "engine3d/clip.h"
#include "engine3d/mesh_types.h"
#include "engine3d/texture_slots.h"
#include "platform/glide_device.h"
#include "render/glide/glide_internal.h"
#include "tests/engine3d/animat_fixture.h"
#include "ui/view.h"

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

// The recording fake (of the given kind) opened as the board; the camera 1500 units back over the origin,
// 40 steps down.
template <class Device>
class BoardCallTestOn : public enginetest::AnimatTest {
 protected:
  void SetUp() override {
    AnimatTest::SetUp();
    gFovScaleX = 1.0f;
    gFovScaleY = 0.8f;
    useFullViewClipping();
    view = ViewParams{0, 40, 0, 0, -1500};
    setupCamera();
    dev_ = std::make_unique<Device>(1);
    glideUseDevice(dev_.get());
    openDisplay();
  }
  void TearDown() override {
    gTriangleObserver = nullptr;
    closeDisplay();
    glideUseDevice(nullptr);
    wireframe = 0;
    gFogEnabled = gFogActive = 0;
    view = ViewParams{0, 64, 3200, 3200, -2000};
    AnimatTest::TearDown();
  }
  int count(const std::string& name) const { return static_cast<int>(dev_->of(name).size()); }
  std::unique_ptr<Device> dev_;
};
class BoardCallTest : public BoardCallTestOn<VertexRecorder> {};
}  // namespace glidecalls
