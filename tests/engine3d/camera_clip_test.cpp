// Viewport, camera terms and projection; clipping against frustum planes; direct and clipped paths.
#include "tests/engine3d/engine_fixture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/sound/sound.h"
#include "core/sound/sound_internal.h"
#include "engine3d/camera.h"
#include "engine3d/clip.h"
#include "engine3d/mesh_draw.h"
#include "engine3d/render_counters.h"
#include "render/render_state.h"
#include "tools/formats/mesh_shapes.h"
#include "ui/view.h"

// Named for the file: the test files compiled as one unit keep their helpers apart.
namespace camera_clip_test {

using namespace enginetest;
using namespace kv_formats;

namespace {
std::vector<std::array<Vertex, 3>> gSeen;
void seeTriangle(const Vertex& a, const Vertex& b, const Vertex& c) { gSeen.push_back({a, b, c}); }

class CameraClipTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    gFovScaleX = 1.0f;
    gFovScaleY = 0.8f;
    useFullViewClipping();
    gSeen.clear();
    gTriangleObserver = seeTriangle;
  }
  void TearDown() override {
    gTriangleObserver = nullptr;
    view = ViewParams{0, 64, 3200, 3200, -2000};
    EngineTest::TearDown();
  }
  // The camera straight above the origin, 1000 units up, looking down (+z is down).
  void lookDown() {
    view = ViewParams{0, 0, 0, 0, -1000};
    setupCamera();
  }
};

double area(const Vertex& a, const Vertex& b, const Vertex& c) {
  return 0.5 * ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x));
}

Vertex at(float x, float y, float z) {
  Vertex v{};
  v.x = x, v.y = y, v.z = z;
  return v;
}
}  // namespace

TEST_F(CameraClipTest, ViewportFromViewSize) {
  struct Case {
    int size, x, y, w, h, stored;
  } cases[] = {{20, 283, 212, 75, 56, 30}, {300, 4, 4, 632, 472, 256}, {256, 4, 4, 632, 472, 256}, {128, 160, 120, 320, 240, 128}};
  for (const Case& c : cases) {
    gViewSize = c.size;
    updateViewport();
    EXPECT_EQ(gViewSize, c.stored);
    EXPECT_EQ(gViewX, c.x) << c.size;
    EXPECT_EQ(gViewY, c.y) << c.size;
    EXPECT_EQ(gViewWidth, c.w) << c.size;
    EXPECT_EQ(gViewHeight, c.h) << c.size;
    EXPECT_EQ(gViewChangeCountdown, 2);
  }
}

TEST_F(CameraClipTest, AxesEyeAndProjection) {
  lookDown();
  EXPECT_EQ(raCos, 1.0f);
  EXPECT_EQ(vaCos, 1.0f);
  EXPECT_EQ(gCamEye[2], -1000.0f);
  // A point to the right (+x) and down-screen (+y) of the ground point.
  Vertex v = at(100, 50, 0);
  projectVertex(v);
  EXPECT_NEAR(v.sx, 320 + gProjScaleX * 100 / 1000, 1e-3);
  EXPECT_NEAR(v.sy, 240 + gProjScaleY * 50 / 1000, 1e-3);
  EXPECT_NEAR(v.oow, 12.0f / 1000, 1e-7);
  // The view's ground point lands on the viewport centre for any rotation and tilt.
  for (int rot : {0, 17, 64, 200})
    for (int tilt : {0, 20, 50, -30}) {
      view = ViewParams{static_cast<uint8_t>(rot), static_cast<int8_t>(tilt), 3000, 5000, -1500};
      setupCamera();
      Vertex g = at(3000, 5000, 0);
      projectVertex(g);
      EXPECT_NEAR(g.sx, 320, 1e-2) << rot << " " << tilt;
      EXPECT_NEAR(g.sy, 240, 1e-2) << rot << " " << tilt;
    }
}

// Each frame's camera is the sound listener: distances run from the view point, pan from the eye.
TEST_F(CameraClipTest, SoundsAreHeardFromTheFramesCamera) {
  const float savedPanLevel = sound_pan_level;
  sound_pan_level = 2500;
  gWorldSoundsMuted = 0;
  const struct {
    uint8_t rotation;
    float x, y, z, heightWeight;
    int volume;      // 200 - round(0.00015 d2), at most 0
    double panSign;  // right of the camera is positive
  } cases[] = {
      {0, 10000, 8000, 0, 0.0f, -400, 1},      // 2000 to the side: d2 4e6
      {128, 10000, 8000, 0, 0.0f, -400, -1},   // the camera turned round hears it on the other side
      {0, 8000, 8000, 0, 1.0f, -259, 0},       // straight below the view point, 1750 down
      {0, 8000, 8000, -1750, 1.0f, 0, 0},      // at the view point itself
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.rotation) + " " + std::to_string(c.x) + " " + std::to_string(c.z));
    view = ViewParams{c.rotation, 0, 8000, 8000, -1750};
    setupCamera();
    const float where[3] = {c.x, c.y, c.z};
    const VolumePan vp = computeVolumePan(where, 1.0f, 0.0f, c.heightWeight);
    EXPECT_EQ(vp.volume, c.volume);
    // Eye 1750 above the view point (no tilt): side 2000 against depth 1750.
    const double pan = c.panSign * 2500.0 * 2000.0 / std::sqrt(2000.0 * 2000.0 + 1750.0 * 1750.0);
    EXPECT_NEAR(vp.pan, pan, 2.0);
  }
  sound_pan_level = savedPanLevel;
}

TEST_F(CameraClipTest, PointOnTheLeftPlaneProjectsToTheLeftEdge) {
  view = ViewParams{30, 20, 1000, 2000, -1200};
  setupCamera();
  // Walk from the eye along the left plane's boundary direction: -sin(h) R + cos(h) F.
  float R[3] = {raCos, -raSin, 0}, F[3] = {vaSin_raSin, vaSin_raCos, vaCos};
  float s = std::sin(gHalfFovX), c = std::cos(gHalfFovX);
  Vertex p = at(gCamEye[0] + 800 * (-s * R[0] + c * F[0]), gCamEye[1] + 800 * (-s * R[1] + c * F[1]),
                gCamEye[2] + 800 * (-s * R[2] + c * F[2]));
  projectVertex(p);
  EXPECT_NEAR(p.sx, static_cast<float>(gViewX), 1e-2);
  EXPECT_NEAR(gClipPlanes[0].nx * p.x + gClipPlanes[0].ny * p.y + gClipPlanes[0].nz * p.z + gClipPlanes[0].d, 0.0f, 1e-2);
  EXPECT_EQ(gClipPlanes[3].bit, 8);
  EXPECT_EQ(left_clip_plane[1].nx, gClipPlanes[1].nx);
}

// One triangle against the plane x >= -500: kept, cut into two, cut to one, or dropped.
TEST_F(CameraClipTest, TrianglesClipAgainstOnePlane) {
  lookDown();
  left_clip_plane[0] = CompactPlane{1, 0, 0, 500};
  struct Case {
    const char* what;
    float x[3], y[3];
    int faces;
    double keptArea;
  } cases[] = {
      {"inside", {0, 100, 100}, {0, 0, 100}, 1, 5000},
      {"one vertex out", {-1000, 0, 0}, {0, 0, 100}, 2, 37500},
      {"two vertices out", {0, -1000, -1000}, {0, 100, 0}, 1, 12500},
      {"three out", {-600, -900, -900}, {0, 0, 100}, 0, 0},
      {"lying on the plane", {-500, -500, -500}, {0, 100, 100}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Vertex v[3];
    for (int i = 0; i < 3; ++i) v[i] = at(c.x[i], c.y[i], 0);
    Face f{};
    f.a = 0, f.b = 1, f.c = 2;
    f.flags = 0x40;
    f.texture = 9;
    double original = area(v[0], v[1], v[2]);
    // The result is the final list's face count.
    EXPECT_EQ(clipAndDrawFaceNoTexture(&f, 1, v, 3, 1, 1, 1, 1), c.faces);
    ASSERT_NE(gClipFinalList, nullptr);
    int n = 0;
    double sum = 0;
    for (const uint32_t* e = gClipFinalList; *e != CLIP_LIST_END; ++e, ++n) {
      const Face& g = (*e & CLIP_POOL_BIT) ? clipPoolFaces()[*e & 0x7FFF] : (&f)[*e];
      auto vx = [&](int32_t i) -> const Vertex& {
        return (i & CLIP_POOL_BIT) ? clipPoolVertices()[i & 0x7FFF] : v[i];
      };
      double a = area(vx(g.a), vx(g.b), vx(g.c));
      EXPECT_GT(a * original, 0) << "winding kept";
      sum += a;
      EXPECT_EQ(g.texture, 9);
      for (int32_t i : {g.a, g.b, g.c}) EXPECT_GE(vx(i).x, -500.01f);
    }
    EXPECT_EQ(n, c.faces);
    EXPECT_NEAR(std::fabs(sum), c.keptArea, 0.5);
  }
  EXPECT_TRUE(gSeen.empty());  // noDraw
}

// A call that draws nothing (noDraw) still projects and stamps the vertices it kept, in this build.
TEST_F(CameraClipTest, ACallThatDrawsNothingStillProjects) {
  lookDown();
  Vertex v[3] = {at(0, 0, 0), at(100, 0, 0), at(100, 100, 0)};
  for (Vertex& x : v) x.stamp = 0, x.sx = -7.0f;
  Face f{};
  f.a = 0, f.b = 1, f.c = 2;
  f.flags = 0x40;
  ++gVertexStamp;
  EXPECT_EQ(clipAndDrawFaceNoTexture(&f, 1, v, 3, 1, 0, 1, 1), 1);
  for (const Vertex& x : v) {
    EXPECT_EQ(x.stamp, gVertexStamp);
    EXPECT_NE(x.sx, -7.0f);
  }
  EXPECT_TRUE(gSeen.empty());
}

// The texture phase the next call draws with is half the frame counter, rounded toward zero as the mesh
// pipeline's phase is, also for a counter that has wrapped below zero.
TEST_F(CameraClipTest, TheClipPhaseIsHalfTheFrameCounter) {
  lookDown();
  const int32_t savedFrame = gFrameCounter, savedPhase = gClipPhase;
  Vertex v[3] = {at(0, 0, 0), at(100, 0, 0), at(100, 100, 0)};
  Face f{};
  f.a = 0, f.b = 1, f.c = 2;
  f.flags = 0x40;
  for (const auto& [counter, phase] : {std::pair{7, 3}, std::pair{-3, -1}, std::pair{-4, -2}}) {
    gFrameCounter = counter;
    clipAndDrawFaceNoTexture(&f, 1, v, 3, 1, 1, 1, 1);
    EXPECT_EQ(gClipPhase, phase) << counter;
  }
  gFrameCounter = savedFrame;
  gClipPhase = savedPhase;
}

TEST_F(CameraClipTest, NewVerticesInterpolateColourAndTexture) {
  lookDown();
  left_clip_plane[0] = CompactPlane{1, 0, 0, 500};
  Vertex v[3] = {at(-1000, 0, 0), at(0, 0, 0), at(0, 100, 0)};
  v[0].r = 0, v[1].r = 200, v[2].r = 200;
  v[0].u = 0, v[1].u = 64, v[2].u = 64;
  Face f{};
  f.a = 0, f.b = 1, f.c = 2;
  f.flags = 0x40;
  clipAndDrawFaceNoTexture(&f, 1, v, 3, 1, 1, 0, 1);
  ASSERT_EQ(gClipVertexCount, 2);
  for (int i = 0; i < 2; ++i) {
    const Vertex& n = clipPoolVertices()[i];
    EXPECT_NEAR(n.x, -500, 1e-3);
    EXPECT_NEAR(n.r, 100, 1e-3);  // halfway from 0 to 200
    EXPECT_NEAR(n.u, 32, 1e-3);
    EXPECT_EQ(n.stamp, gVertexStamp);  // projected
  }
  EXPECT_EQ(gSeen.size(), 2u);
}

TEST_F(CameraClipTest, SwitchesAndEmptyMask) {
  lookDown();
  Vertex v[3] = {at(-10, 0, 0), at(10, 0, 0), at(0, 10, 0)};
  Face f{};
  f.a = 0, f.b = 1, f.c = 2;
  f.flags = 0x40;
  clipping = 0;
  clipAndDrawFace(&f, 1, v, 3, 1, 15, 0, 1);
  EXPECT_TRUE(gSeen.empty());
  clipping = 1;
  clipping_first_part_only = 1;
  clipAndDrawFace(&f, 1, v, 3, 1, 15, 0, 1);
  EXPECT_TRUE(gSeen.empty());
  clipping_first_part_only = 0;
  int before = gTrianglesPerFrame;
  clipAndDrawFace(&f, 1, v, 3, 1, 0, 0, 1);
  EXPECT_EQ(gSeen.size(), 1u);
  EXPECT_EQ(gTrianglesPerFrame, before + 1);
}

// Full pools stop the object with a log line instead of writing past their ends.
TEST_F(CameraClipTest, FullPoolsStopDrawingTheObject) {
  lookDown();
  left_clip_plane[0] = CompactPlane{1, 0, 0, 500};
  // x0 < -500 puts one vertex outside (two new faces), twoOut puts a second one out (one new face).
  auto run = [&](int count, float x0, bool twoOut) {
    std::vector<Vertex> v;
    std::vector<Face> f;
    for (int i = 0; i < count; ++i) {
      float y = static_cast<float>(i % 100) * 3, z = static_cast<float>(i / 100);
      v.push_back(at(x0, y, z));
      v.push_back(at(0, y, z));
      v.push_back(at(twoOut ? x0 : 0, y + 2, z));
      Face g{};
      g.a = 3 * i, g.b = 3 * i + 1, g.c = 3 * i + 2;
      g.flags = 0x40;
      f.push_back(g);
    }
    gSeen.clear();
    clipAndDrawFace(f.data(), count, v.data(), static_cast<int>(v.size()), 1, 1, 0, 1);
  };
  run(1023, -1000, false);  // 2046 new vertices, faces and list entries: fits
  EXPECT_EQ(gClipOverflow, 0);
  EXPECT_EQ(gSeen.size(), 2046u);
  run(1100, -1000, true);  // 2200 new vertices: the pool is full
  EXPECT_EQ(gClipOverflow, 1);
  EXPECT_TRUE(gSeen.empty());
  EXPECT_TRUE(logHas("clip pool full")) << log();
  run(2100, 100, false);  // wholly inside, but more faces than a list holds
  EXPECT_EQ(gClipOverflow, 1);
  EXPECT_TRUE(gSeen.empty());
  EXPECT_TRUE(logHas("face list full")) << log();
}

// A draw before the start-up tables gave the clipper its pool is refused and logged as such, not as a
// mesh too large to clip.
TEST_F(CameraClipTest, ADrawWithoutTheClipPoolIsRefusedForThatReason) {
  lookDown();
  std::vector<Vertex> v = {at(-10, 0, 0), at(10, 0, 0), at(0, 10, 0)};
  Face f{};
  f.a = 0, f.b = 1, f.c = 2;
  f.flags = 0x40;
  void* const pool = gClipVertices;
  gClipVertices = nullptr;
  clipAndDrawFace(&f, 1, v.data(), 3, 1, 1, 0, 1);
  gClipVertices = pool;
  EXPECT_EQ(gClipOverflow, 1);
  EXPECT_TRUE(gSeen.empty());
  EXPECT_TRUE(logHas("clipAndDrawFace: clip pool not allocated, not drawn")) << log();
  EXPECT_FALSE(logHas("too many to clip")) << log();
  // With the pool back the same triangle is drawn.
  clipAndDrawFace(&f, 1, v.data(), 3, 1, 1, 0, 1);
  EXPECT_EQ(gClipOverflow, 0);
  EXPECT_EQ(gSeen.size(), 1u);
}

// A mesh wholly in view: the direct path, the general clipper and the mesh pipeline project the same.
TEST_F(CameraClipTest, DirectAndClipPathsProjectIdenticalVertices) {
  write("mat.txt", "mat,tex\n");
  loadMaterials("mat.txt", 0);
  MeshFileDesc desc;
  desc.sections.push_back(makeRock("rock", 150, 3, "mat"));
  write("rock.msh", writeTextMesh(desc));
  auto mesh = loadFirstMesh("rock.msh");
  ASSERT_TRUE(mesh);
  mesh->Translate(3200, 3300, 0);
  mesh->Update();
  view = ViewParams{10, 40, 3200, 3200, -2500};
  setupCamera();
  gViewChanged = 1;
  for (int i = 0; i < mesh->vertexCount; ++i) mesh->vertices[i].cr = static_cast<uint8_t>(i * 5);
  obstacle_lights = 0;
  mesh->Draw();
  ASSERT_EQ(mesh->outcode, 0x400);
  auto direct = gSeen;
  ASSERT_FALSE(direct.empty());
  for (int path = 0; path < 2; ++path) {
    SCOPED_TRACE(path);
    gSeen.clear();
    ++gVertexStamp;
    if (path == 0) {
      clipAndDrawFace(mesh->faces, mesh->faceCount, mesh->vertices, mesh->vertexCount, 0, 0, 0, 0);
    } else {
      drawMeshFaces(mesh->faces, mesh->faceCount, mesh->vertices, mesh->vertexCount, 15);
    }
    ASSERT_EQ(gSeen.size(), direct.size());
    for (size_t t = 0; t < direct.size(); ++t)
      for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(gSeen[t][k].sx, direct[t][k].sx);
        EXPECT_EQ(gSeen[t][k].sy, direct[t][k].sy);
        EXPECT_EQ(gSeen[t][k].oow, direct[t][k].oow);
        EXPECT_EQ(gSeen[t][k].u, direct[t][k].u);
        if (path == 1) {
          EXPECT_EQ(gSeen[t][k].r, direct[t][k].r);
        }
      }
  }
}

// The static-mesh pipeline against each side plane alone: small meshes across it, a corner exactly on
// the inside threshold or on the plane, two faces sharing vertices, and a corner lit through the common
// vertex it stands for. Drawn triangles are counted and the red of every drawn corner compared: static
// red plus the direction term, new corners halfway along the cut edges.
TEST_F(CameraClipTest, MeshPipelineClipsEachPlaneAndLightsBeforeCutting) {
  lookDown();
  gDirectionalLight[0] = DirectionalTerm{10, 20, 30, 0};
  constexpr float T = CLIP_INSIDE;
  constexpr int NONE = -1;
  struct Case {
    const char* what;
    std::vector<std::array<float, 2>> at;  // (distance from the plane, place along it)
    std::vector<int> red;                  // static red of each corner
    std::vector<std::array<int, 3>> faces;
    int commonOf;                          // a corner lit through a common vertex of static red 50
    int drawn;
    std::vector<float> reds;               // every drawn corner's red, sorted
  };
  const Case cases[] = {
      {"wholly inside", {{100, 0}, {100, 100}, {200, 0}}, {250, 0, 0}, {{0, 1, 2}}, NONE, 1, {10, 10, 255}},
      {"wholly outside", {{-100, 0}, {-100, 100}, {-200, 0}}, {0, 0, 0}, {{0, 1, 2}}, NONE, 0, {}},
      {"one corner inside", {{100, 0}, {-100, 0}, {-100, 100}}, {0, 200, 200}, {{0, 1, 2}}, NONE, 1, {10, 110, 110}},
      {"two corners inside", {{100, 0}, {100, 100}, {-100, 0}}, {0, 0, 200}, {{0, 1, 2}}, NONE, 2,
       {10, 10, 10, 110, 110, 110}},
      {"a corner on the threshold, the others outside", {{T, 0}, {-100, 0}, {-100, 100}}, {0, 0, 0}, {{0, 1, 2}}, NONE,
       0, {}},
      {"a corner on the threshold, the others inside", {{T, 0}, {100, 0}, {100, 100}}, {200, 0, 0}, {{0, 1, 2}}, NONE,
       2, {10, 10, 10, 210, 210, 210}},
      {"a corner on the plane, the others inside", {{0, 0}, {100, 0}, {100, 100}}, {200, 0, 0}, {{0, 1, 2}}, NONE, 2,
       {10, 10, 10, 210, 210, 210}},
      {"a quad of two faces across the plane", {{-100, 0}, {100, 0}, {100, 100}, {-100, 100}}, {200, 0, 0, 200},
       {{0, 1, 2}, {0, 2, 3}}, NONE, 3, {10, 10, 10, 10, 110, 110, 110, 110, 110}},
      {"an inside corner lit through its common vertex", {{100, 0}, {100, 100}, {-100, 0}}, {0, 0, 200}, {{0, 1, 2}},
       0, 2, {10, 10, 60, 110, 135, 135}},
  };
  const CompactPlane planes[4] = {{1, 0, 0, 0}, {-1, 0, 0, 0}, {0, 1, 0, 0}, {0, -1, 0, 0}};
  for (int p = 0; p < 4; ++p) {
    const CompactPlane camera = left_clip_plane[p];
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "plane " << p << ": " << c.what);
      left_clip_plane[p] = planes[p];
      const float nx = planes[p].nx, ny = planes[p].ny;
      std::vector<Vertex> v;
      for (size_t i = 0; i < c.at.size(); ++i) {
        const float s = c.at[i][0], t = c.at[i][1];
        Vertex w = at(s * nx - t * ny, s * ny + t * nx, 0);
        w.cr = static_cast<uint8_t>(c.red[i]);
        v.push_back(w);
      }
      Vertex shared = at(0, 0, 0);
      shared.cr = 50;
      if (c.commonOf != NONE) {
        gCommonVertexOwners[0] = &shared;
        v[static_cast<size_t>(c.commonOf)].common = 1;
      }
      std::vector<Face> f;
      for (const auto& k : c.faces) {
        Face g{};
        g.a = k[0], g.b = k[1], g.c = k[2];
        g.nz = -1.0f;  // facing the eye above
        f.push_back(g);
      }
      gSeen.clear();
      ++gVertexStamp;
      drawMeshFaces(f.data(), static_cast<int>(f.size()), v.data(), static_cast<int>(v.size()), 1 << p);
      EXPECT_EQ(static_cast<int>(gSeen.size()), c.drawn);
      std::vector<float> reds;
      for (const auto& tri : gSeen)
        for (const Vertex& corner : tri) {
          reds.push_back(corner.r);
          EXPECT_EQ(corner.g, 20.0f);
          // Every drawn corner is on the plane's inside or on the plane itself.
          EXPECT_GE(corner.x * nx + corner.y * ny, -1e-3f);
        }
      std::sort(reds.begin(), reds.end());
      ASSERT_EQ(reds.size(), c.reds.size());
      for (size_t i = 0; i < reds.size(); ++i) EXPECT_NEAR(reds[i], c.reds[i], 1e-3) << i;
      gCommonVertexOwners[0] = nullptr;
    }
    left_clip_plane[p] = camera;
  }
}

TEST_F(CameraClipTest, MeshVisibilityOutcodes) {
  lookDown();
  gViewChanged = 1;
  MeshObject m;
  m.radius = 50;
  struct Case {
    float x, y;
    int outcode;
  } cases[] = {{0, 0, 0x400}, {-800, 0, 0}, {-500, 0, 1}, {500, 0, 2}, {0, -400, 4}, {0, 400, 8}, {-500, 400, 9}};
  for (const Case& c : cases) {
    m.cx = c.x, m.cy = c.y, m.cz = 0;
    testMeshVisibility(m);
    EXPECT_EQ(m.outcode, c.outcode) << c.x << "," << c.y;
  }
  // Without a view change the stored outcode stands.
  gViewChanged = 0;
  m.cx = 0, m.cy = 0;
  testMeshVisibility(m);
  EXPECT_EQ(m.outcode, 9);
  gViewChanged = 1;
}

}  // namespace camera_clip_test

// A program starts with the view's half angles computed from its start-up field-of-view scales: checked
// in a fresh run of this program, before any test could have moved them.
TEST(ClipStartUp, HalfAnglesFollowTheStartUpScales) {
  const std::string savedStyle = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const bool same = gHalfFovX == std::atan(0.5f * gFovScaleX) && gHalfFovY == std::atan(0.5f * gFovScaleY) &&
                          gFovScaleX == 1.0f && gFovScaleY == 0.8f;
        std::exit(same ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  GTEST_FLAG_SET(death_test_style, savedStyle);
}
