// Mesh files into MeshObjects: text and binary agree; bounds, normals and texel mapping of a cube.
#include "tests/engine3d/engine_fixture.h"

#include <cmath>
#include <cstring>

#include "core/vfs.h"
#include "battlefield/obstacles.h"
#include "engine3d/mesh_draw.h"
#include "robots/free_object.h"
#include "ui/gameplay.h"
#include "render/render_state.h"
#include "tests/support/blend_pass_stamps.h"
#include "tools/formats/mesh_shapes.h"

using namespace enginetest;
using namespace kv_formats;

namespace {
class MeshObjectTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    write("mat.txt", "# test materials\n\nmat,tex\nKEYBLACK_wall,tex2\n");
    loadMaterials("mat.txt", 0);
    for (auto& tc : gTextureScale) {
      tc[0] = 64;
      tc[1] = 64;
      tc[2] = 0;
      tc[3] = 0;
    }
  }
  MeshFileDesc cubeDesc() {
    MeshFileDesc desc;
    desc.sections.push_back(makeBox("cube", 100, 100, 100, "mat"));
    desc.materials = {{"mat", "tex"}};
    return desc;
  }
};
}  // namespace

TEST_F(MeshObjectTest, TextAndBinaryFormsLoadIdenticalRecords) {
  // Every generated shape, written both ways.
  std::vector<MeshSectionDesc> shapes = {makeBox("b", 100, 60, 40, "mat"), makePrism("p", 100, 80, 50, "mat"),
                                         makeCylinder("c", 40, 90, 12, "mat"), makeRock("r", 80, 5, "mat"),
                                         makeWall("w", 400, 30, 60, 3, "mat")};
  for (const auto& shape : shapes) {
    SCOPED_TRACE(shape.name);
    MeshFileDesc desc;
    desc.sections.push_back(shape);
    write("t.msh", writeTextMesh(desc));
    write("b.msh", writeBinaryMesh(desc));
    auto t = loadFirstMesh("t.msh");
    auto b = loadFirstMesh("b.msh");
    ASSERT_TRUE(t && b);
    ASSERT_EQ(t->vertexCount, static_cast<int>(shape.vertices.size()));
    ASSERT_EQ(t->vertexCount, b->vertexCount);
    ASSERT_EQ(t->faceCount, b->faceCount);
    EXPECT_EQ(std::memcmp(t->vertices, b->vertices, sizeof(Vertex) * t->vertexCount), 0);
    EXPECT_EQ(std::memcmp(t->normals, b->normals, sizeof(Vector3D) * t->vertexCount), 0);
    EXPECT_EQ(std::memcmp(t->faces, b->faces, sizeof(Face) * t->faceCount), 0);
    EXPECT_EQ(t->radius, b->radius);
    EXPECT_EQ(gFatalCount, 0);
  }
}

TEST_F(MeshObjectTest, CubeBoundsNormalsAndTexelsMatchHandValues) {
  MeshFileDesc desc = cubeDesc();
  write("cube.msh", writeTextMesh(desc));
  auto m = loadFirstMesh("cube.msh");
  ASSERT_TRUE(m);
  // A 100-unit cube standing on the ground: z runs from -100 (top) to 0.
  EXPECT_EQ(m->minX, -50.0f);
  EXPECT_EQ(m->maxX, 50.0f);
  EXPECT_EQ(m->minZ, -100.0f);
  EXPECT_EQ(m->maxZ, 0.0f);
  EXPECT_EQ(m->cx, 0.0f);
  EXPECT_EQ(m->cz, -50.0f);
  EXPECT_NEAR(m->radius, 50.0f * std::sqrt(3.0f), 1e-3);
  EXPECT_EQ(m->cellX, 0);
  EXPECT_EQ(m->faceCount, 12);
  // Each vertex belongs to one side only, so its normal is that side's outward axis: unit length,
  // one non-zero component, and the vertex lies 50 units out along it.
  const uint8_t dirOf[3][2] = {{0, 1}, {2, 3}, {4, 5}};
  for (int i = 0; i < m->vertexCount; ++i) {
    const Vertex& v = m->vertices[i];
    const Vector3D& n = m->normals[i];
    float p[3] = {v.x - m->cx, v.y - m->cy, v.z - m->cz};
    float nn[3] = {n.x, n.y, n.z};
    int axis = std::fabs(n.x) > 0.5f ? 0 : std::fabs(n.y) > 0.5f ? 1 : 2;
    for (int k = 0; k < 3; ++k) EXPECT_EQ(std::fabs(nn[k]), k == axis ? 1.0f : 0.0f) << i;
    EXPECT_EQ(p[axis] * nn[axis], 50.0f) << i;
    EXPECT_EQ(v.dir, dirOf[axis][nn[axis] < 0]) << i;
  }
  for (int j = 0; j < m->faceCount; ++j) {
    const Face& f = m->faces[j];
    const Vertex& a = m->vertices[f.a];
    EXPECT_NEAR(f.nx * f.nx + f.ny * f.ny + f.nz * f.nz, 1.0f, 1e-6);
    EXPECT_EQ((a.x - m->cx) * f.nx + (a.y - m->cy) * f.ny + (a.z - m->cz) * f.nz, 50.0f) << j;
  }
  // Texels: each side's corners (U, V) in {0, 1}, stored as v = 1 - V, scaled by the 64-texel slot.
  m->MapTextures();
  const auto& sv = desc.sections[0].vertices;
  for (int i = 0; i < m->vertexCount; ++i) {
    EXPECT_EQ(m->vertices[i].tu, static_cast<int16_t>(64 * sv[i].u)) << i;
    EXPECT_EQ(m->vertices[i].tv, static_cast<int16_t>(64 * (1 - sv[i].v))) << i;
    EXPECT_EQ(m->vertices[i].oow, 1.0f);
  }
  EXPECT_EQ(gFatalCount, 0);
}

TEST_F(MeshObjectTest, FileValuesTurnIntoWorldValues) {
  write("v.msh",
        "Mesh: tri\nVertices: 3\n"
        " X:1 Y:2 Z:10 U:3.25 V:1.25 nX:0 nY:0 nZ:0\n"
        " X:5 Y:2 Z:10 U:3.75 V:1.5 nX:0 nY:0 nZ:0\n"
        " X:1 Y:6 Z:10 U:3.5 V:1.75 nX:0 nY:0 nZ:0\n"
        "Faces: 1\n A:0 B:1 C:2 nX:0 nY:0 nZ:0 Smoothing: 0 Material: mat\n");
  auto m = loadFirstMesh("v.msh");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->vertices[0].z, -10.0f);
  EXPECT_EQ(m->vertices[0].v, 1.0f - 1.25f);
  EXPECT_EQ(m->colourKey, 0);
  // u in [3, 4) and v in (-1, 0]: one unit square, mapped as if it were [0, 1).
  m->MapTextures();
  // u is first snapped to hundredths by round(100u - 0.5) with ties to even: 3.25 gives 324.5, which
  // rounds to 324, so u = 3.24 and the texel is round(64 * 0.24) = 15; 3.75 gives 3.74 and 47.
  EXPECT_EQ(m->vertices[0].tu, 15);
  EXPECT_EQ(m->vertices[1].tu, 47);
  EXPECT_EQ(m->vertices[0].tv, 48);   // v = -0.25 in the square from -1: 64 * 0.75
  EXPECT_EQ(m->vertices[2].tv, 16);   // v = -0.75: 64 * 0.25
}

TEST_F(MeshObjectTest, KeyBlackOnlyFromTheFirstFace) {
  const char* tmpl =
      "Mesh: k\nVertices: 4\n"
      " X:0 Y:0 Z:0 U:0 V:0 nX:0 nY:0 nZ:0\n X:9 Y:0 Z:0 U:0 V:0 nX:0 nY:0 nZ:0\n"
      " X:0 Y:9 Z:0 U:0 V:0 nX:0 nY:0 nZ:0\n X:9 Y:9 Z:0 U:0 V:0 nX:0 nY:0 nZ:0\n"
      "Faces: 2\n A:0 B:1 C:2 nX:0 nY:0 nZ:0 Smoothing: 0 Material: %s\n"
      " A:1 B:3 C:2 nX:0 nY:0 nZ:0 Smoothing: 0 Material: %s\n";
  char text[1024];
  std::snprintf(text, sizeof text, tmpl, "KEYBLACK_wall", "mat");
  write("k1.msh", text);
  std::snprintf(text, sizeof text, tmpl, "mat", "KEYBLACK_wall");
  write("k2.msh", text);
  auto first = loadFirstMesh("k1.msh");
  auto second = loadFirstMesh("k2.msh");
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->colourKey, 1);
  EXPECT_EQ(second->colourKey, 0);
  // Faces are sorted by texture id after reading.
  EXPECT_LE(second->faces[0].texture, second->faces[1].texture);
}

TEST_F(MeshObjectTest, VertexLimitAndUnknownMaterials) {
  auto triangles = [](int count) {
    MeshBuilder b("many");
    for (int i = 0; i < count; ++i) {
      float x = static_cast<float>(i % 60) * 10, y = static_cast<float>(i / 60) * 10;
      int a = b.vertex(x, y, 0, 0, 0), c = b.vertex(x + 5, y, 0, 0, 0), d = b.vertex(x, y + 5, 0, 0, 0);
      b.triangle(a, c, d, "mat", x, y, 100);
    }
    MeshFileDesc desc;
    desc.sections.push_back(b.section());
    return desc;
  };
  write("ok.msh", writeBinaryMesh(triangles(1365)));  // 4095 vertices
  auto ok = loadFirstMesh("ok.msh");
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->vertexCount, 4095);
  EXPECT_EQ(gFatalCount, 0);
  MeshFileDesc big = triangles(1366);  // 4098 vertices
  write("big.msh", writeTextMesh(big));
  EXPECT_EQ(loadFirstMesh("big.msh"), nullptr);
  EXPECT_TRUE(logHas("Zbyt duzo vertexow w obiekcie"));
  rearm();
  std::string text = writeTextMesh(triangles(1));
  text.replace(text.find("Material: mat"), 13, "Material: nosuch");
  write("unknown.msh", text);
  EXPECT_EQ(loadFirstMesh("unknown.msh"), nullptr);
  EXPECT_TRUE(logHas("Texture not found: 'nosuch'"));
}

// The binary form's reserved word after a face's indices is not read: whatever it holds, the faces load.
TEST_F(MeshObjectTest, TheReservedFaceWordIsNotRead) {
  MeshFileDesc marked = cubeDesc();
  for (MeshFaceDesc& f : marked.sections[0].faces) f.reserved = 0x1234;
  write("plain.msh", writeBinaryMesh(cubeDesc()));
  write("marked.msh", writeBinaryMesh(marked));
  auto plain = loadFirstMesh("plain.msh");
  auto loaded = loadFirstMesh("marked.msh");
  ASSERT_TRUE(plain && loaded) << log();
  ASSERT_EQ(loaded->faceCount, plain->faceCount);
  EXPECT_EQ(std::memcmp(loaded->faces, plain->faces, sizeof(Face) * plain->faceCount), 0);
  EXPECT_EQ(gFatalCount, 0);
}

TEST_F(MeshObjectTest, VertexWithoutFaceStopsTheLoad) {
  write("lone.msh",
        "Mesh: lone\nVertices: 4\n"
        " X:0 Y:0 Z:0 U:0 V:0 nX:0 nY:0 nZ:0\n X:9 Y:0 Z:0 U:0 V:0 nX:0 nY:0 nZ:0\n"
        " X:0 Y:9 Z:0 U:0 V:0 nX:0 nY:0 nZ:0\n X:50 Y:50 Z:0 U:0 V:0 nX:0 nY:0 nZ:0\n"
        "Faces: 1\n A:0 B:1 C:2 nX:0 nY:0 nZ:0 Smoothing: 0 Material: mat\n");
  auto m = loadFirstMesh("lone.msh");
  EXPECT_EQ(gFatalCount, 1);
  EXPECT_TRUE(logHas("calcFaceNormals"));
}

TEST_F(MeshObjectTest, CloneRotateTranslate) {
  write("cube.msh", writeTextMesh(cubeDesc()));
  auto m = loadFirstMesh("cube.msh");
  ASSERT_TRUE(m);
  m->userWord = 77;
  MeshObject* c = m->Clone();
  ASSERT_NE(c->vertices, m->vertices);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(c->vertices) % 32, 0u);
  EXPECT_EQ(reinterpret_cast<const void*>(c->faces), reinterpret_cast<const void*>(c->texels + 2 * m->vertexCount));
  EXPECT_EQ(std::memcmp(c->vertices, m->vertices, sizeof(Vertex) * m->vertexCount), 0);
  EXPECT_EQ(std::memcmp(c->faces, m->faces, sizeof(Face) * m->faceCount), 0);
  EXPECT_EQ(c->userWord, 77);
  EXPECT_EQ(c->radius, m->radius);
  ASSERT_NE(c->commonIndices, nullptr);
  EXPECT_EQ(c->commonIndices[5], 0);
  // A quarter turn: x' = -y, y' = x; then a move.
  c->Rotate(64);
  c->Translate(200, 400, 0);
  c->Update();
  for (int i = 0; i < m->vertexCount; ++i) {
    EXPECT_NEAR(c->vertices[i].x, -m->vertices[i].y + 200, 1e-3);
    EXPECT_NEAR(c->vertices[i].y, m->vertices[i].x + 400, 1e-3);
  }
  EXPECT_EQ(c->cellX, 1);
  EXPECT_EQ(c->cellY, 2);
  // The original is untouched.
  EXPECT_EQ(m->minX, -50.0f);
  c->~MeshObject();
  freeMemory(c);
}

// A clone's one block holds vertices, normals, common indices, texels and faces back to back: 92 bytes a
// vertex, then the faces at once, whatever the vertex count leaves of a 32-byte line.
TEST_F(MeshObjectTest, CloneBlockPutsTheFacesStraightAfterTheTexels) {
  for (int count : {1, 2, 3, 5}) {
    SCOPED_TRACE(count);
    MeshBuilder b("strip");
    for (int i = 0; i < count; ++i) {
      float x = static_cast<float>(i) * 10;
      int a = b.vertex(x, 0, 0, 0, 0), c = b.vertex(x + 5, 0, 0, 0, 0), d = b.vertex(x, 5, 0, 0, 0);
      b.triangle(a, c, d, "mat", x, 0, 100);
    }
    MeshFileDesc desc;
    desc.sections.push_back(b.section());
    write("strip.msh", writeBinaryMesh(desc));
    auto m = loadFirstMesh("strip.msh");
    ASSERT_TRUE(m);
    const int n = m->vertexCount;
    ASSERT_EQ(n, 3 * count);
    MeshObject* c = m->Clone();
    const uint8_t* base = reinterpret_cast<const uint8_t*>(c->vertices);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(base) % 32, 0u);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(c->normals), base + n * sizeof(Vertex));
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(c->commonIndices), base + n * (sizeof(Vertex) + sizeof(Vector3D)));
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(c->texels),
              base + n * (sizeof(Vertex) + sizeof(Vector3D) + sizeof(int32_t)));
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(c->faces), base + 92 * n);
    EXPECT_EQ(std::memcmp(c->faces, m->faces, sizeof(Face) * m->faceCount), 0);
    EXPECT_EQ(c->texels[2 * n - 1], 0.0f);
    EXPECT_EQ(c->commonIndices[n - 1], 0);
    c->~MeshObject();
    freeMemory(c);
  }
}

// The game frame's stamps grow every frame, whatever the frame drew: a frame with the ground hidden and no
// animated model still re-projects every mesh, and a stamp never goes back below one already given out.
TEST(FrameStamps, TheStampGrowsEveryFrameAndNeverGoesBack) {
  const uint32_t savedStamp = gVertexStamp, savedPasses = gDrawPassCounter;
  const struct {
    uint32_t passes, otherDraws;
  } frames[] = {{0, 0}, {0, 0}, {3, 0}, {0, 500}, {10, 2}, {0, 0}};
  uint32_t lastUsed = gVertexStamp;
  for (const auto& f : frames) {
    newTransformGeneration();
    // The frame's first pass runs under a stamp that no vertex of the frame before holds.
    EXPECT_GT(gVertexStamp, lastUsed) << f.passes << " passes, " << f.otherDraws << " other draws";
    gDrawPassCounter += f.passes;
    gVertexStamp += f.otherDraws;
    const uint32_t highest = gVertexStamp;
    stampPastBlend();
    EXPECT_GE(gVertexStamp, highest);
    EXPECT_GT(gVertexStamp, gDrawPassCounter);
    // Whatever follows the pass draws under the stamp as it stands.
    lastUsed = gVertexStamp;
  }
  gVertexStamp = savedStamp;
  gDrawPassCounter = savedPasses;
}

// The frame's start puts the pass counter two past the stamp and moves the stamp on by one; before the
// robots the stamp goes to the pass counter + 1, and stays where it is when it is there already.
TEST(FrameStamps, TheFramesStartAndTheRobotsSetTheStamps) {
  const uint32_t savedStamp = gVertexStamp, savedPasses = gDrawPassCounter;
  for (const uint32_t start : {1u, 77u, 100000u}) {
    gVertexStamp = start;
    gDrawPassCounter = 5;
    newTransformGeneration();
    EXPECT_EQ(gVertexStamp, start + 1);
    EXPECT_EQ(gDrawPassCounter, start + 2);
    gDrawPassCounter += 4;  // four passes
    stampPastBlend();
    EXPECT_EQ(gVertexStamp, start + 7);
    gVertexStamp = start + 50;  // moved on past the counter by the pass's own draws
    stampPastBlend();
    EXPECT_EQ(gVertexStamp, start + 50);
  }
  gVertexStamp = savedStamp;
  gDrawPassCounter = savedPasses;
}

// The blended pass starts a transform generation of its own, and the free objects draw past it.
TEST(FrameStamps, TheBlendedPassStartsAFreshGeneration) { kvtest::expectFreshStampsInTheFreeObjectPass(); }
TEST(FrameStamps, TheHideSwitchesActInsideThePasses) { kvtest::expectTheHideSwitchesActInsideThePasses(); }
