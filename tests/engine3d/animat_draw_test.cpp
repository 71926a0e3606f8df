// Animated-model renderers: direct and clipped paths agree, back faces, view codes, frames, hiding.
#include "tests/engine3d/animat_fixture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <iterator>
#include <vector>

#include "engine3d/animat_road.h"
#include "engine3d/animat_shading.h"
#include "engine3d/camera.h"
#include "engine3d/clip.h"
#include "engine3d/materials.h"
#include "engine3d/mesh_draw.h"
#include "engine3d/mesh_object.h"
#include "logic/texture_sprite.h"
#include "render/render.h"
#include "ui/view.h"

using namespace enginetest;
using namespace kv_formats;

namespace {
struct Seen {
  float x, y, oow;
  float wx, wy, wz;
};
std::vector<std::array<Seen, 3>> gTriangles;
// The model whose world positions the triangles report: a vertex of its mesh takes the position the draw
// placed it at (the projecting road leaves the mesh's x, y, z alone); any other, the clipper's, its own.
const MeshObject* gSeenMesh = nullptr;
void seeTriangle(const Vertex& a, const Vertex& b, const Vertex& c) {
  std::array<Seen, 3> t;
  const Vertex* v[3] = {&a, &b, &c};
  for (int i = 0; i < 3; ++i) {
    Point3D w{v[i]->x, v[i]->y, v[i]->z, 0};
    if (gSeenMesh && v[i] >= gSeenMesh->vertices && v[i] < gSeenMesh->vertices + gSeenMesh->vertexCount)
      w = animatPlacedPositions()[v[i] - gSeenMesh->vertices];
    t[i] = Seen{v[i]->sx, v[i]->sy, v[i]->oow, w.x, w.y, w.z};
  }
  gTriangles.push_back(t);
}

class AnimatDrawTest : public AnimatTest {
 protected:
  void SetUp() override {
    AnimatTest::SetUp();
    gFovScaleX = 1.0f;
    gFovScaleY = 0.8f;
    useFullViewClipping();
    gTriangles.clear();
    gTriangleObserver = seeTriangle;
    gSeenMesh = nullptr;
    look(0, 40, -1500);
  }
  void TearDown() override {
    gTriangleObserver = nullptr;
    gSeenMesh = nullptr;
    view = ViewParams{0, 64, 3200, 3200, -2000};
    AnimatTest::TearDown();
  }
  void look(int rotation, int tilt, float distance) {
    view = ViewParams{static_cast<uint8_t>(rotation), static_cast<int8_t>(tilt), 0, 0, distance};
    setupCamera();
  }
  static std::vector<std::array<Seen, 3>> sorted(std::vector<std::array<Seen, 3>> t) {
    std::sort(t.begin(), t.end(), [](const auto& a, const auto& b) {
      for (int i = 0; i < 3; ++i) {
        if (a[i].x != b[i].x) return a[i].x < b[i].x;
        if (a[i].y != b[i].y) return a[i].y < b[i].y;
      }
      return false;
    });
    return t;
  }
};

TEST_F(AnimatDrawTest, DirectAndClippedDrawsProjectAlike) {
  Animat* a = load(threePartModel(), 1.0f);
  ASSERT_NE(a, nullptr) << log();
  for (int frame : {0, 1, 2}) {
    SCOPED_TRACE(frame);
    gTriangles.clear();
    ASSERT_EQ(a->Draw(0, 0, 0, 10, 0, frame, nullptr, -1), 1);
    ASSERT_EQ(a->outcode, 1024);  // wholly in view
    auto direct = sorted(gTriangles);
    gTriangles.clear();
    // The same placement handed to the clipper with every plane to test: nothing is cut.
    ASSERT_EQ(a->Draw(0, 0, 0, 10, 0, frame, nullptr, 15), 1);
    auto clipped = sorted(gTriangles);
    ASSERT_FALSE(direct.empty());
    ASSERT_EQ(direct.size(), clipped.size());
    for (size_t t = 0; t < direct.size(); ++t)
      for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(direct[t][i].x, clipped[t][i].x);
        EXPECT_FLOAT_EQ(direct[t][i].y, clipped[t][i].y);
        EXPECT_FLOAT_EQ(direct[t][i].oow, clipped[t][i].oow);
      }
  }
}

// A wholly visible draw projects each placed vertex into its screen fields only: the mesh vertices keep
// the world positions the last clipped draw gave them, and the placed positions go to the side table.
TEST_F(AnimatDrawTest, TheProjectingRoadLeavesTheMeshPositionsAlone) {
  // As in a game: no watcher of the drawn triangles (a watcher is shown the world positions).
  const TriangleObserver watcher = gTriangleObserver;
  gTriangleObserver = nullptr;
  struct Restore {
    TriangleObserver w;
    ~Restore() { gTriangleObserver = w; }
  } restore{watcher};
  Animat* a = load(threePartModel(), 1.0f);
  ASSERT_NE(a, nullptr) << log();
  Vertex* verts = a->mesh->vertices;
  const int n = a->mesh->vertexCount;
  constexpr float UNSET = 123456.0f;
  for (int i = 0; i < n; ++i) verts[i].x = UNSET;
  ASSERT_EQ(a->Draw(0, 0, 0, 10, 0, 1, nullptr, 15), 1);  // through the clipper
  std::vector<Point3D> clipped(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) clipped[static_cast<size_t>(i)] = Point3D{verts[i].x, verts[i].y, verts[i].z, 0};
  ASSERT_EQ(a->Draw(30, 0, 0, 10, 0, 1, nullptr, -1), 1);
  ASSERT_EQ(a->outcode, 1024);
  int checked = 0;
  for (int i = 0; i < n; ++i) {
    const Point3D& c = clipped[static_cast<size_t>(i)];
    EXPECT_EQ(verts[i].x, c.x) << i;
    EXPECT_EQ(verts[i].y, c.y) << i;
    EXPECT_EQ(verts[i].z, c.z) << i;
    if (c.x == UNSET || verts[i].stamp != gVertexStamp) continue;
    // Placed 30 units further along x than by the clipped draw.
    const Point3D& w = animatPlacedPositions()[i];
    EXPECT_NEAR(w.x, c.x + 30.0f, 1e-3f) << i;
    EXPECT_NEAR(w.y, c.y, 1e-3f) << i;
    EXPECT_NEAR(w.z, c.z, 1e-3f) << i;
    ++checked;
  }
  EXPECT_GT(checked, 0);
}

// Whether a drawn triangle of the cube faces the eye: its plane normal, turned away from the cube's
// centre (50 above the placement point), against the way to the eye.
bool faceTowardsEye(const std::array<Seen, 3>& t) {
  const float e1[3] = {t[1].wx - t[0].wx, t[1].wy - t[0].wy, t[1].wz - t[0].wz};
  const float e2[3] = {t[2].wx - t[0].wx, t[2].wy - t[0].wy, t[2].wz - t[0].wz};
  float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
  const float away[3] = {t[0].wx, t[0].wy, t[0].wz + 50.0f};
  if (n[0] * away[0] + n[1] * away[1] + n[2] * away[2] < 0)
    for (float& v : n) v = -v;
  const float toEye[3] = {gCamEye[0] - t[0].wx, gCamEye[1] - t[0].wy, gCamEye[2] - t[0].wz};
  return n[0] * toEye[0] + n[1] * toEye[1] + n[2] * toEye[2] > 0.0f;
}

TEST_F(AnimatDrawTest, OnlyFacesTurnedTowardsTheEyeAreDrawn) {
  Animat* a = load(cubeModel(), 1.0f);
  ASSERT_NE(a, nullptr) << log();
  gSeenMesh = a->mesh;
  for (int rotation : {0, 50, 128, 200})
    for (int tilt : {20, 50})
      for (int code : {-1, 15}) {
        SCOPED_TRACE(testing::Message() << rotation << " " << tilt << " " << code);
        look(rotation, tilt, -1200);
        // The exact per-face test (frame 1 is not the rest pose): every face drawn faces the eye.
        gTriangles.clear();
        ASSERT_EQ(a->DrawMark(0, 0, 0, 0, 0, 1, nullptr, code), 1);
        const auto exact = gTriangles;
        EXPECT_GE(exact.size(), 2u);
        EXPECT_LE(exact.size(), 6u);
        for (const auto& t : exact) EXPECT_TRUE(faceTowardsEye(t));
        // The cheaper tests (against the part's origin) draw at least those faces and never all.
        for (int frame : {0, 1}) {
          gTriangles.clear();
          ASSERT_EQ(a->Draw(0, 0, 0, 0, 0, frame, nullptr, code), 1);
          size_t towards = 0;
          for (const auto& t : gTriangles) towards += faceTowardsEye(t);
          EXPECT_GE(towards, frame == 1 ? exact.size() : 2u);
          EXPECT_LT(gTriangles.size(), 12u);
        }
      }
  // Once the normals are reset every face passes the tests: all twelve are drawn.
  a->ResetNormals();
  gTriangles.clear();
  ASSERT_EQ(a->Draw(0, 0, 0, 0, 0, 0, nullptr, -1), 1);
  EXPECT_EQ(gTriangles.size(), 12u);
}

// A model drawn from both sides hands over the faces turned towards the eye before those turned away:
// where the two sides meet at the outline their depths tie, and the first drawn keeps the pixel.
TEST_F(AnimatDrawTest, BothSidesDrawTheNearSideFirst) {
  Animat* a = load(cubeModel(), 1.0f);
  ASSERT_NE(a, nullptr) << log();
  gSeenMesh = a->mesh;
  a->ResetNormals();
  for (int rotation : {0, 50, 128, 200})
    for (int tilt : {20, 50})
      for (int frame : {0, 1})      // the rest pose and the part-wise road
        for (int code : {-1, 15}) {  // wholly in view, and through the clipper
          SCOPED_TRACE(testing::Message() << rotation << " " << tilt << " " << frame << " " << code);
          look(rotation, tilt, -1200);
          gTriangles.clear();
          ASSERT_EQ(a->Draw(0, 0, 0, 0, 0, frame, nullptr, code), 1);
          EXPECT_EQ(gTriangles.size(), 12u);
          size_t towards = 0;
          while (towards < gTriangles.size() && faceTowardsEye(gTriangles[towards])) ++towards;
          EXPECT_GE(towards, 2u);
          for (size_t t = towards; t < gTriangles.size(); ++t) EXPECT_FALSE(faceTowardsEye(gTriangles[t])) << t;
        }
  // The clip road leaves every drawn face flagged, as the scattered draw expects.
  for (int j = 0; j < a->mesh->faceCount; ++j) EXPECT_EQ(a->mesh->faces[j].flags, 0x40) << j;
}

TEST_F(AnimatDrawTest, ViewCodesAndTheHiddenSwitch) {
  Animat* a = load(threePartModel(), 1.0f);
  ASSERT_NE(a, nullptr) << log();
  EXPECT_EQ(a->SetPlacement(0, 0, 0, 64, 0, 0), 1024);
  EXPECT_EQ(a->SetPlacement(100000, 0, 0, 64, 0, 0), 0);
  EXPECT_EQ(a->SetPlacementScaled(0, 0, 0, 64, 0, 0, 1, 1, 1), 15);  // never "wholly inside"
  EXPECT_EQ(a->SetPlacementScaled(100000, 0, 0, 64, 0, 0, 1, 1, 1), 0);
  // Each placement is a new transform: the vertex stamp moves on, so no vertex keeps an older one.
  for (const bool scaled : {false, true}) {
    const uint32_t stamp = gVertexStamp;
    if (scaled)
      a->SetPlacementScaled(0, 0, 0, 64, 0, 0, 1, 1, 1);
    else
      a->SetPlacement(0, 0, 0, 64, 0, 0);
    EXPECT_NE(gVertexStamp, stamp) << scaled;
  }
  // Slide the model sideways until it crosses one side plane only.
  int single = 0;
  for (float x = 0; x < 5000 && !single; x += 10) {
    int code = a->SetPlacement(x, 0, 0, 64, 0, 0);
    if (code != 1024 && code != 0) single = code;
  }
  EXPECT_TRUE(single == 1 || single == 2) << single;
  gTriangles.clear();
  EXPECT_EQ(a->Draw(100000, 0, 0, 0, 0, 0, nullptr, -1), 0);
  EXPECT_TRUE(gTriangles.empty());
  gHideAnimats = 1;
  EXPECT_EQ(a->Draw(0, 0, 0, 0, 0, 0, nullptr, -1), 0);
  EXPECT_EQ(a->DrawEffect(0, 0, 0, 0, 0, 0, nullptr, -1), 0);
  EXPECT_EQ(a->DrawScaledNoTexture(0, 0, 0, 0, 0, 0, nullptr, 1, 1, 1, -1), 0);
  EXPECT_TRUE(gTriangles.empty());
  // The visibility tests are the renderers' first steps: hidden models are wholly out of sight.
  EXPECT_EQ(a->SetPlacement(0, 0, 0, 64, 0, 0), 0);
  EXPECT_EQ(a->SetPlacementScaled(0, 0, 0, 64, 0, 0, 1, 1, 1), 0);
  gHideAnimats = 0;
  EXPECT_EQ(a->SetPlacement(0, 0, 0, 64, 0, 0), 1024);
}

// A draw that ends outside the view (found out there, or given code 0) sets up no light: the light groups
// and heading rows of the last drawn model stay in force.
TEST_F(AnimatDrawTest, AHiddenDrawLeavesTheLastLightSetUp) {
  Animat* a = load(threePartModel(), 1.0f);
  ASSERT_NE(a, nullptr) << log();
  const AnimatLighting before = saveAnimatLighting();
  uint8_t drawn[18], hidden[18];
  for (int k = 0; k < 18; ++k) {
    drawn[k] = static_cast<uint8_t>(16 * (k % 16));
    hidden[k] = static_cast<uint8_t>(255 - 16 * (k % 16));
  }
  struct Case {
    float x;
    int code;
  };
  for (const Case c : {Case{100000, -1}, Case{0, 0}}) {
    SCOPED_TRACE(c.code);
    ASSERT_EQ(a->Draw(0, 0, 0, 10, 0, 0, drawn, -1), 1);
    const AnimatLighting left = saveAnimatLighting();
    EXPECT_EQ(a->Draw(c.x, 0, 0, 100, 0, 0, hidden, c.code), 0);
    const AnimatLighting after = saveAnimatLighting();
    EXPECT_TRUE(std::equal(std::begin(left.light), std::end(left.light), std::begin(after.light)));
    EXPECT_TRUE(std::equal(std::begin(left.positive), std::end(left.positive), std::begin(after.positive)));
    EXPECT_TRUE(std::equal(std::begin(left.negative), std::end(left.negative), std::begin(after.negative)));
    EXPECT_EQ(after.sinRow, left.sinRow);
    EXPECT_EQ(after.cosRow, left.cosRow);
    EXPECT_EQ(after.light[1], drawn[1] >> 4);
  }
  restoreAnimatLighting(before);
}

TEST_F(AnimatDrawTest, FramesWrapAndTheTopHeightNeedsNoDraw) {
  Animat* a = load(threePartModel(), 1.0f);
  ASSERT_NE(a, nullptr) << log();
  auto drawn = [&](int frame) {
    gTriangles.clear();
    a->Draw(0, 0, 0, 0, 0, frame, nullptr, -1);
    return sorted(gTriangles);
  };
  auto last = drawn(2);
  auto minusOne = drawn(-1);
  ASSERT_EQ(last.size(), minusOne.size());
  for (size_t t = 0; t < last.size(); ++t) EXPECT_FLOAT_EQ(last[t][0].x, minusOne[t][0].x);
  auto first = drawn(0);
  auto count = drawn(3);
  ASSERT_EQ(first.size(), count.size());
  for (size_t t = 0; t < first.size(); ++t) EXPECT_FLOAT_EQ(first[t][0].y, count[t][0].y);
  // The top height a draw leaves equals what the model alone gives.
  for (int frame : {0, 1, 2}) {
    a->Draw(0, 0, -25, 0, 0, frame, nullptr, -1);
    EXPECT_FLOAT_EQ(a->topHeight, a->TopHeightAt(-25, 0, frame));
  }
}

TEST_F(AnimatDrawTest, WeldedVerticesShareTheirPlaceButKeepTheirMapping) {
  Animat* a = load(threePartModel(), 1.0f);
  ASSERT_NE(a, nullptr) << log();
  ASSERT_EQ(a->Draw(0, 0, 0, 0, 0, 1, nullptr, -1), 1);
  int checked = 0;
  for (int i = 0; i < a->mesh->vertexCount; ++i) {
    const int c = a->commonOf[i];
    const Vertex& v = a->mesh->vertices[i];
    if (c < 0 || v.stamp != gVertexStamp || a->mesh->vertices[c].stamp != gVertexStamp) continue;
    const Vertex& w = a->mesh->vertices[c];
    EXPECT_EQ(v.sx, w.sx);
    EXPECT_EQ(v.sy, w.sy);
    EXPECT_EQ(v.u, static_cast<float>(v.tu));
    EXPECT_EQ(w.u, static_cast<float>(w.tu));
    ++checked;
  }
  EXPECT_GT(checked, 0);
}

// Every vertex a triangle hands over carries its own texture mapping, whichever of two welded vertices the
// draw reached first: the model's boxes weld three differently mapped vertices at each corner, and with
// each box's faces listed last side first a draw reaches a welded vertex before the one it is welded to.
int gDrawnVertices = 0;
int gForeignMappings = 0;
void seeMapping(const Vertex& a, const Vertex& b, const Vertex& c) {
  for (const Vertex* v : {&a, &b, &c}) {
    ++gDrawnVertices;
    if (v->u != static_cast<float>(v->tu) || v->v != static_cast<float>(v->tv)) ++gForeignMappings;
  }
}

TEST_F(AnimatDrawTest, WeldedVerticesAreDrawnWithTheirOwnMapping) {
  AnimatModelDesc d = threePartModel();
  for (MeshSectionDesc& s : d.mesh.sections)
    if (s.kind == MeshSectionKind::Mesh) std::reverse(s.faces.begin(), s.faces.end());
  Animat* a = load(d, 1.0f);
  ASSERT_NE(a, nullptr) << log();
  int differentlyMapped = 0;
  for (int i = 0; i < a->mesh->vertexCount; ++i) {
    const int c = a->commonOf[i];
    if (c < 0) continue;
    const Vertex &v = a->mesh->vertices[i], &w = a->mesh->vertices[c];
    if (v.tu != w.tu || v.tv != w.tv) ++differentlyMapped;
  }
  ASSERT_GT(differentlyMapped, 0);
  gTriangleObserver = seeMapping;
  gDrawnVertices = gForeignMappings = 0;
  for (int rotation = 0; rotation < 256; rotation += 32)
    for (int tilt : {20, 60, 100}) {
      look(rotation, tilt, -1500);
      for (int frame : {0, 1, 2}) {
        SCOPED_TRACE(rotation * 1000 + tilt * 10 + frame);
        ASSERT_EQ(a->Draw(0, 0, 0, 10, 0, frame, nullptr, -1), 1);
        ASSERT_EQ(a->outcode, 1024);  // the direct roads
        EXPECT_EQ(gForeignMappings, 0);
        gForeignMappings = 0;
      }
    }
  EXPECT_GT(gDrawnVertices, 0);
}

TEST_F(AnimatDrawTest, ScatteredPartsCarryTheirOwnAlpha) {
  Animat* a = load(threePartModel(), 1.0f);
  ASSERT_NE(a, nullptr) << log();
  // A clipped draw flags the faces the scattered draw shows.
  ASSERT_EQ(a->Draw(0, 0, 0, 0, 0, 0, nullptr, 15), 1);
  const size_t flagged = gTriangles.size();
  gTriangles.clear();
  const Point3D offsets[3] = {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};
  const uint8_t alpha[3] = {40, 120, 250};
  a->DrawScattered(0, 0, 0, -64, offsets, alpha, 0.0f);
  EXPECT_EQ(gTriangles.size(), flagged);
  for (int p = 0; p < 3; ++p) {
    const Face& f = a->mesh->faces[a->faceStarts[p]];
    float av;
    std::memcpy(&av, &a->mesh->vertices[f.a].commonIndex, 4);
    EXPECT_EQ(av, static_cast<float>(alpha[p])) << p;
  }
  // With no offset and no spin the rest pose stands at the placement: world = (x + X, y - Y, z - Z)
  // at heading index 0 (angle -64).
  const Vertex& v = a->mesh->vertices[0];
  const Point3D& r = a->restPositions[0];
  EXPECT_NEAR(v.x, r.x, 1e-3f);
  EXPECT_NEAR(v.y, -r.y, 1e-3f);
  EXPECT_NEAR(v.z, -r.z, 1e-3f);
}
}  // namespace

namespace {
TEST_F(AnimatDrawTest, AnimatedTextureFacesCycleDownwardsThroughTheirSprite) {
  Animat* a = load(threePartModel(), 1.0f);
  ASSERT_NE(a, nullptr) << log();
  // Every face draws from an animated material: a sprite of four frames in slots 100 down to 97.
  TextureSprite sprite;  // loads nothing: its frames are set here
  sprite.frameCount = 4;
  sprite.firstSlot = 100;
  TextureSprite* saved = bmpEffects[300];
  bmpEffects[300] = &sprite;
  const uint16_t id = ANIMATED_TEXTURE_BIT | 300;
  for (int j = 0; j < a->mesh->faceCount; ++j) a->mesh->faces[j].texture = a->faceRecords[j].texture = id;
  const struct {
    uint32_t frame;
    int slot;
  } steps[] = {{0, 100}, {1, 99}, {3, 97}, {4, 100}, {6, 98}};
  for (int code : {-1, 15})
    for (const auto& s : steps) {
      gAnimatTextureFrame = s.frame;
      gCurrentTexture = -1;
      ASSERT_EQ(a->Draw(0, 0, 0, 0, 0, 0, nullptr, code), 1);
      EXPECT_EQ(gCurrentTexture, s.slot) << s.frame << " " << code;
    }
  gAnimatTextureFrame = 0;
  bmpEffects[300] = saved;
}
}  // namespace
