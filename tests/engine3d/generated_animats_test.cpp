// The generator's animated models and menu scenes load from the build's pack as the game loads them.
#include <string>
#include "tests/engine3d/animat_fixture.h"

#include <fstream>
#include <sstream>

#include "core/vfs.h"
#include "engine3d/menu_scene.h"
#include "engine3d/mesh_object.h"
#include "engine3d/scene.h"
#include "tests/support/test_paths.h"

using namespace enginetest;

namespace {
class GeneratedAnimatsTest : public AnimatTest {
 protected:
  void SetUp() override {
    AnimatTest::SetUp();
    ASSERT_TRUE(mountBuildDataPack());
  }
  void TearDown() override {
    resetMenuSceneForTests();
    shutdownPackFiles();
    mountNoPacks();
    AnimatTest::TearDown();
  }
};

TEST_F(GeneratedAnimatsTest, SampleModelsLoad) {
  struct Model {
    const char *list, *mesh, *vue;
    int parts;
    float scale;
  };
  const Model models[] = {
      {"effect\\base\\baza_g.txt", "effect\\base\\baza_g.msh", "effect\\base\\baza_g.vue", 2, 1.0f},
      {"effect\\base\\baza_y.txt", "effect\\base\\baza_y.msh", "effect\\base\\baza_y.vue", 2, 1.0f},
      {"effect\\base\\baza_r.txt", "effect\\base\\baza_r.msh", "effect\\base\\baza_r.vue", 2, 1.0f},
      {"effect\\romb\\romb-1.txt", "effect\\romb\\romb-1.msh", "effect\\romb\\romb.vue", 1, 1.0f},
      {"effect\\romb\\romb-4.txt", "effect\\romb\\romb-4.msh", "effect\\romb\\romb.vue", 1, 1.0f},
      {"effect\\taran.txt", "effect\\taran.msh", "effect\\taran.vue", 2, 1.0f},
      {"robots\\kvwalker.txt", "robots\\kvwalker.msh", "robots\\kvwalker.vue", 2, 1.0f},
  };
  for (const Model& m : models) {
    SCOPED_TRACE(m.mesh);
    ASSERT_TRUE(loadMaterials(m.list, 0));
    // Created as the bases create theirs, with rest frame 80, beyond the animation: the last frame rests.
    Animat* a = createAnimat(m.mesh, m.vue, m.scale, 80);
    ASSERT_NE(a, nullptr) << log();
    EXPECT_EQ(a->partCount, m.parts);
    EXPECT_GT(a->frameCount[0], 1);
    EXPECT_EQ(a->restFrame, a->frameCount[0] - 1);
    // Near the ground in every frame (a swinging foot may dip a little; the renderers seat the model).
    for (int f = 0; f < a->frameCount[0]; ++f) {
      EXPECT_GE(a->Bounds(0, f)->lowZ, -15.0f) << f;
      EXPECT_LE(a->Bounds(0, f)->lowZ, 20.0f) << f;
    }
  }
  EXPECT_EQ(gFatalCount, 0) << log();
}

TEST_F(GeneratedAnimatsTest, MenuScenesLoadWithLooseLightFiles) {
  // The light files lie loose beside the pack, as the game reads them from the disk.
  for (const char* name : {"trumna", "a", "b"}) {
    std::ifstream in(std::string(KV_BUILD_DIR) + "/DATA/effect/" + name + ".lts");
    ASSERT_TRUE(in.good()) << name;
    std::stringstream text;
    text << in.rdbuf();
    write(std::string("effect/") + name + ".lts", text.str());
  }
  ASSERT_TRUE(initMenuScene()) << log();
  EXPECT_EQ(gFatalCount, 0) << log();
  EXPECT_EQ(MenuScene[3]->objects[0]->vertexCount, 4);  // the inscription quad
  EXPECT_GE(MenuScene[1]->objectCount, 2);             // logo b ends with its fire
  for (int slot = 1; slot <= 5; ++slot) EXPECT_GT(MenuScene[slot]->lightCount, 0) << slot;
}
}  // namespace
