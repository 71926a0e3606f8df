// The generator's meshes load as the game loads them: both forms agree, faces face outward, and the
// start level's background, material list and light file read without an error.
#include "tests/engine3d/engine_fixture.h"

#include <cstring>
#include <string>

#include "core/vfs.h"
#include "engine3d/level_lights.h"
#include "tests/support/test_paths.h"

using namespace enginetest;

namespace {
// The generated data lies in the build's pack; game paths are read through it.
class GeneratedDataTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_TRUE(mountBuildDataPack());
  }
  void TearDown() override {
    shutdownPackFiles();
    mountNoPacks();
    EngineTest::TearDown();
  }
  static std::string data(const std::string& rel) {
    std::string s = rel;
    for (char& c : s)
      if (c == '/') c = '\\';
    return s;
  }
};
}  // namespace

TEST_F(GeneratedDataTest, ElementsLoadWithOutwardFaces) {
  ASSERT_TRUE(loadMaterials(data("elements/kvbox.txt").c_str(), 1));
  for (const char* name : {"kvbox", "kvcrate", "kvprism", "kvtank", "kvrock", "kvwall"}) {
    SCOPED_TRACE(name);
    auto m = loadFirstMesh(data(std::string("elements/") + name + ".msh").c_str());
    ASSERT_TRUE(m);
    EXPECT_GT(m->faceCount, 0);
    // Standing on the ground: nothing below z = 0 beyond a rock's slight sink.
    EXPECT_LE(m->maxZ, 60.0f);
    if (std::strcmp(name, "kvwall") == 0) continue;  // the teeth are boxes of their own
    int outward = 0;
    for (int j = 0; j < m->faceCount; ++j) {
      const Face& f = m->faces[j];
      const Vertex& a = m->vertices[f.a];
      outward += (a.x - m->cx) * f.nx + (a.y - m->cy) * f.ny + (a.z - m->cz) * f.nz > 0;
    }
    EXPECT_EQ(outward, m->faceCount);
  }
  auto text = loadFirstMesh(data("elements/kvbox.msh").c_str());
  auto binary = loadFirstMesh(data("elements/kvboxb.msh").c_str());
  ASSERT_TRUE(text && binary);
  ASSERT_EQ(text->vertexCount, binary->vertexCount);
  EXPECT_EQ(std::memcmp(text->vertices, binary->vertices, sizeof(Vertex) * text->vertexCount), 0);
  EXPECT_EQ(std::memcmp(text->faces, binary->faces, sizeof(Face) * text->faceCount), 0);
  EXPECT_EQ(gFatalCount, 0) << log();
}

TEST_F(GeneratedDataTest, StartLevelBackgroundAndLights) {
  ASSERT_TRUE(loadMaterials(data("lev_01.txt").c_str(), 0));
  auto meshes = loadAllMeshes(data("lev_01.msh").c_str());
  ASSERT_EQ(meshes.size(), 7u);
  EXPECT_EQ(gFatalCount, 0) << log();
  // The ground faces up (towards negative z) everywhere.
  const MeshObject& ground = *meshes[0];
  for (int j = 0; j < ground.faceCount; ++j) EXPECT_LT(ground.faces[j].nz, 0.0f) << j;
  // Every clipped face list of the background fits the clipper's lists.
  for (const auto& m : meshes) EXPECT_LT(m->faceCount, 1500);
  // Level light files lie loose on the disk (the editor writes them).
  ASSERT_TRUE(loadLevelLights((std::string(KV_BUILD_DIR) + "/DATA/maps/lev_01/lev_01.lts").c_str()));
  EXPECT_EQ(gLevelLightCount, 6);
  EXPECT_GT(gLevelLights[0].range, 0.0f);
  gLevelLightCount = 0;
}
