// The generated start level and sample elements, lit by the generated light file, drawn through the
// engine's mesh drawing into the software renderer and compared with expected pictures by checksum.
#include "tests/engine3d/engine_fixture.h"
#include "tests/support/golden.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>

#include "core/vfs.h"
#include "engine3d/dynamic_lights.h"
#include "engine3d/level_lights.h"
#include "engine3d/texture_slots.h"
#include "tools/formats/png_writer.h"
#include "tools/meshview/meshview.h"
#include "tests/support/start_level_scene.h"
#include "tests/support/test_paths.h"

using namespace enginetest;

namespace {
struct GoldenView {
  const char* name;
  MeshViewCamera camera;
  bool flash;  // a red dynamic light beside the tank
};

void PrintTo(const GoldenView& v, std::ostream* os) { *os << v.name; }

class MeshGolden : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The pictures must show the generated textures, not the fixture's stand-in for missing ones.
    setMissingTextureStandInForTests(nullptr);
    resetTextureSlotsForTests();
    ASSERT_TRUE(mountBuildDataPack());
  }
  void TearDown() override {
    shutdownPackFiles();
    mountNoPacks();
    resetTextureSlotsForTests();
    EngineTest::TearDown();
  }
};

class MeshGoldenFrame : public MeshGolden, public ::testing::WithParamInterface<GoldenView> {};

TEST_P(MeshGoldenFrame, MatchesExpectedPicture) {
  const GoldenView& v = GetParam();
  MeshView viewer;
  std::string error;
  ASSERT_TRUE(viewer.Load(startLevelScene(v.flash), &error)) << error;
  ASSERT_EQ(gLevelLightCount, 6);
  MeshViewFrame frame;
  viewer.Draw(v.camera, &frame);
  EXPECT_EQ(gFatalCount, 0) << log();
  ASSERT_EQ(frame.width, 640);
  ASSERT_EQ(frame.height, 480);
  EXPECT_GT(viewer.trianglesDrawn(), 100);
  const std::vector<uint8_t> actual = frame.rgb();
  const std::string golden = std::string(KV_SOURCE_DIR) + "/tests/engine3d/golden/" + v.name + ".png";

  const GoldenCheck g = checkGoldenPicture(golden, std::string(KV_BUILD_DIR) + "/engine3d_failures", v.name,
                                           frame.width, frame.height, actual);
  if (g.result == GoldenResult::Updated) GTEST_SKIP() << g.message;
  if (g.result == GoldenResult::Mismatch) FAIL() << g.message;
}

// Two cameras on lamp 1 (from the north, and from the south-west as the game's overview turns),
// and one on the tank lamp with a dynamic light.
const GoldenView kViews[] = {
    {"lev01-lamp1-rot0", MeshViewCamera{0, -40, 5200, 4300, -3200}, false},
    {"lev01-lamp1-rot160", MeshViewCamera{160, -45, 5200, 4300, -3500}, false},
    {"lev01-lamp1-flash", MeshViewCamera{96, -30, 5600, 4400, -2200}, true},
};

INSTANTIATE_TEST_SUITE_P(Views, MeshGoldenFrame, ::testing::ValuesIn(kViews),
                         [](const ::testing::TestParamInfo<GoldenView>& info) {
                           std::string n = info.param.name;
                           for (char& ch : n)
                             if (ch == '-') ch = '_';
                           return n;
                         });

// Static lighting comes from the light's side: the vertices of the rock under lamp 1 that face the
// lamp are brighter than those that face away, and the lamp's warm colour shows (more red than blue).
TEST_F(MeshGolden, RockIsLitFromTheLampSide) {
  MeshView viewer;
  std::string error;
  ASSERT_TRUE(viewer.Load(startLevelScene(false), &error)) << error;
  const LightSource& lamp = gLevelLights[0];
  const MeshObject* rock = nullptr;
  for (const auto& m : viewer.meshes())
    if (std::fabs(m->cx - lamp.x) < 400 && std::fabs(m->cy - lamp.y) < 400 && m->faceCount < 1000) rock = m.get();
  ASSERT_NE(rock, nullptr);
  double towards = 0, away = 0, red = 0, blue = 0;
  int nTowards = 0, nAway = 0;
  for (int i = 0; i < rock->vertexCount; ++i) {
    const Vertex& v = rock->vertices[i];
    const Vector3D& n = rock->normals[i];
    const float dot = (lamp.x - v.x) * n.x + (lamp.y - v.y) * n.y + (lamp.z - v.z) * n.z;
    if (dot > 0) {
      towards += v.cg, ++nTowards;
      red += v.cr, blue += v.cb;
    } else {
      away += v.cg, ++nAway;
    }
  }
  ASSERT_GT(nTowards, 0);
  ASSERT_GT(nAway, 0);
  EXPECT_GT(towards / nTowards, away / nAway + 20.0);
  EXPECT_GT(red, blue);
}

// The generated background's shapes stand on its hills: no bottom vertex floats above the ground and
// none lies deeper in it than a fifth of the shape's height.
TEST_F(MeshGolden, BackgroundShapesStandOnTheGround) {
  MeshViewSettings s;
  MeshViewItem ground;
  ground.mesh = "lev_01.msh";
  ground.materials = "lev_01.txt";
  s.items.push_back(ground);
  MeshView viewer;
  std::string error;
  ASSERT_TRUE(viewer.Load(s, &error)) << error;
  ASSERT_EQ(viewer.meshes().size(), 7u);
  const MeshObject& terrain = *viewer.meshes()[0];
  for (size_t k = 1; k < viewer.meshes().size(); ++k) {
    SCOPED_TRACE(k);
    const MeshObject& m = *viewer.meshes()[k];
    const float height = m.maxZ - m.minZ;
    float deepest = 0;
    for (int i = 0; i < m.vertexCount; ++i) {
      const Vertex& v = m.vertices[i];
      if (v.z < m.maxZ - 1.0f) continue;  // only the bottom
      float z;
      ASSERT_TRUE(meshSurfaceZ(terrain, v.x, v.y, &z));
      EXPECT_GE(v.z, z - 1.0f) << "floats at " << v.x << "," << v.y;
      deepest = std::max(deepest, v.z - z);
    }
    EXPECT_LT(deepest, height / 5) << "sunk into the hill";
  }
}
}  // namespace

// The viewer names the file it could not open instead of drawing an empty frame; the game's tolerance
// of a missing light file does not hide a mistyped name from its user.
TEST_F(MeshGolden, MissingFilesAreReportedByName) {
  struct Case {
    const char* mesh;
    const char* materials;
    const char* lights;
    const char* named;
  };
  const Case cases[] = {
      {"nosuch.msh", "lev_01.txt", "", "nosuch.msh"},
      {"lev_01.msh", "nosuch.txt", "", "nosuch.txt"},
      {"lev_01.msh", "lev_01.txt", "maps\\nosuch.lts", "maps\\nosuch.lts"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.named);
    resetMaterialsForTests();
    MeshViewSettings s;
    MeshViewItem item;
    item.mesh = c.mesh;
    item.materials = c.materials;
    s.items.push_back(item);
    s.lights = c.lights;
    MeshView viewer;
    std::string error;
    EXPECT_FALSE(viewer.Load(s, &error));
    EXPECT_NE(error.find(c.named), std::string::npos) << error;
  }
  EXPECT_EQ(gFatalCount, 0) << log();
}
