// The generated effect models of the battlefield's level objects (taran, jet flame, cell marker, booster
// pick-ups, shop booster tokens, rolling cube): each loads from the generated pack and draws where it
// stands, in its own colours.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <ostream>
#include <string>

#include "core/memory.h"
#include "core/vfs.h"
#include "engine3d/animat.h"
#include "engine3d/level_lights.h"
#include "engine3d/mesh_object.h"
#include "engine3d/texture_slots.h"
#include "render/soft/soft_internal.h"
#include "tests/support/sample_models.h"
#include "tools/scene/model_view.h"
#include "tests/support/test_paths.h"

// Named for the file: the test files compiled as one unit keep their helpers apart.
namespace level_effect_models_test {

namespace {
struct EffectModelCase {
  const char* base;
  float loadScale;
  float distance;
  int frame;
  int minLit;      // pixels the model must cover in the 640x480 frame
  char dominant;   // 'r', 'g' or 'b': the channel that leads in the drawn pixels' sum; 0 no test
  bool centred = true;  // false: built off its origin for the game's pivot (the taran)
};

void PrintTo(const EffectModelCase& c, std::ostream* os) { *os << c.base; }

class LevelEffectModels : public ::testing::TestWithParam<EffectModelCase>, public sample_models::SampleModelTest {
 protected:
  void SetUp() override {
    setUpModels();
    // The models as the generator packed them (packs are read before the disk).
    std::ofstream("kvpak.lst") << (std::string(KV_BUILD_DIR) + "/DATA/kvdata.big\n");
    shutdownPackFiles();
    loadPackList();
    ASSERT_EQ(mountedPackCount(), 1);
  }
  void TearDown() override {
    shutdownPackFiles();
    mountNoPacks();
    tearDownModels();
  }
};

using LevelEffectModelsShadow = LevelEffectModels;

TEST_P(LevelEffectModels, LoadAndDrawWhereTheyStand) {
  const EffectModelCase& c = GetParam();
  ModelView mv;
  mv.base = c.base;
  mv.frame = c.frame;
  mv.loadScale = c.loadScale;
  mv.distance = c.distance;
  SceneFrame frame;
  std::string error;
  ASSERT_TRUE(renderModel(mv, &frame, &error)) << error << "\n" << log();
  ASSERT_EQ(fatals, 0) << log();
  const std::vector<uint8_t> rgb = frame.rgb();
  int lit = 0, left = frame.width, right = -1, top = frame.height, bottom = -1;
  long sum[3] = {0, 0, 0};
  for (int y = 0; y < frame.height; ++y)
    for (int x = 0; x < frame.width; ++x) {
      const uint8_t* p = &rgb[(static_cast<size_t>(y) * frame.width + x) * 3];
      if (p[0] + p[1] + p[2] < 24) continue;
      ++lit;
      for (int k = 0; k < 3; ++k) sum[k] += p[k];
      left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
    }
  EXPECT_GE(lit, c.minLit) << c.base;
  // The camera looks at the model's origin: the picture holds the middle of the frame.
  if (!c.centred) return;
  EXPECT_LE(left, frame.width / 2);
  EXPECT_GE(right, frame.width / 2);
  EXPECT_LE(top, frame.height / 2 + 40);
  EXPECT_GE(bottom, frame.height / 2 - 40);
  const int lead = c.dominant == 'r' ? 0 : c.dominant == 'g' ? 1 : 2;
  if (c.dominant) {
    for (int k = 0; k < 3; ++k) {
      if (k == lead) continue;
      EXPECT_GT(sum[lead], sum[k]) << c.base << " channel " << k;
    }
  }
}

const EffectModelCase kModels[] = {
    {"effect\\jetflame", 1.0f, -600.0f, 2, 1500, 'r'},
    {"effect\\boost_1", 1.0f, -600.0f, 5, 1500, 'b'},
    {"effect\\boost_2", 1.0f, -600.0f, 5, 1500, 'g'},
    {"effect\\boost_3", 1.0f, -600.0f, 5, 1500, 'r'},
    {"effect\\boost_4", 1.0f, -600.0f, 5, 1500, 'r'},
    {"effect\\aliensp", 1.0f, -600.0f, 5, 1500, 'b'},
    {"effect\\speed", 1.0f, -600.0f, 0, 1500, 'b'},
    {"effect\\turnspd", 1.0f, -600.0f, 0, 1500, 'r'},
    {"effect\\firepwr", 1.0f, -600.0f, 0, 1500, 'r'},
    {"effect\\range", 1.0f, -600.0f, 0, 1500, 'g'},
    {"effect\\b-ffreq", 1.0f, -600.0f, 0, 1500, 'r'},
    {"effect\\b-shield", 1.0f, -600.0f, 0, 1500, 'b'},
    {"effect\\b-cloak", 1.0f, -600.0f, 0, 1500, 'b'},
    {"effect\\b-maxwep", 1.0f, -600.0f, 0, 1500, 'r'},
    {"effect\\b-maxdef", 1.0f, -600.0f, 0, 1500, 'g'},
    {"effect\\taran", 1.0f, -1500.0f, 4, 4000, 0, false},
};

// The taran's shadow picture: its top view, bright (darkening) under the carriage and the ram, clear
// beside it, with the generated shadow settings.
TEST_F(LevelEffectModelsShadow, TheTaranCastsItsTopView) {
  gLoadScale = 1.0f;
  loadMaterials("effect\\taran.txt", 0);
  Animat* taran = createAnimat("effect\\taran.msh", "effect\\taran.msa", 1.0f);
  ASSERT_NE(taran, nullptr) << log();
  const int slot = 300;
  ASSERT_EQ(castAnimatShadow(taran, 0, 0, 0.0012f, 0.0f, -11.52f, slot), slot);
  // Cast again into the same slot: the renderer's block is replaced by one of the same size, and the
  // picture's own buffer is given back each time, so nothing stays held.
  const int32_t memoryBefore = memoryCurrent();
  ASSERT_EQ(castAnimatShadow(taran, 0, 0, 0.0012f, 0.0f, -11.52f, slot), slot);
  EXPECT_EQ(memoryCurrent(), memoryBefore);
  const TextureSlot& t = gTextureSlots[slot];
  ASSERT_EQ(t.width, 32u);
  ASSERT_EQ(t.format, TEXFMT_INTENSITY_8);
  // The picture's buffer was the cast's own: the renderer keeps its copy, the slot record no pointer.
  EXPECT_EQ(t.data, nullptr);
  const TextureDescriptor& d = gTextureDescriptors[slot];
  ASSERT_EQ(gTextureLoaded[slot], 1);
  const uint8_t* texels = d.texels;
  // The carriage's middle (the ram runs along the picture's x), its ram points, and the sides. The blur
  // runs in place from the upper left, so the clear texels there still weigh on the middle (0x72, not the
  // full 0x7F), the left ram point is faint, the right one carries the trail, and the side below keeps a
  // trace while the side above is clear.
  EXPECT_EQ(texels[17 * 32 + 16], 0x72);
  EXPECT_EQ(texels[17 * 32 + 4], 20);
  EXPECT_EQ(texels[17 * 32 + 28], 51);
  EXPECT_EQ(texels[4 * 32 + 16], 0);
  EXPECT_EQ(texels[28 * 32 + 16], 5);
  EXPECT_EQ(fatals, 0) << log();
}

// The taran's shadow mask and the ground shadow of a mesh whose faces project onto the same mask points
// (the light straight above, far up; the vertices on the shadow plane) cover the same mask cells.
TEST_F(LevelEffectModelsShadow, TaranMaskRasterisesAsTheGroundShadows) {
  gLoadScale = 1.0f;
  loadMaterials("effect\\taran.txt", 0);
  Animat* taran = createAnimat("effect\\taran.msh", "effect\\taran.msa", 1.0f);
  ASSERT_NE(taran, nullptr) << log();
  // Large enough that the model spreads over many mask rows and columns, and some faces are cut by the edges.
  const float scale = 0.012f, offsetU = 60.0f, offsetV = 40.0f;
  std::vector<uint8_t> animatMask(65536);
  animatShadowMask(taran, 0, 0, scale, offsetU, offsetV, animatMask.data());
  MeshObject* flat = taran->mesh->Clone();
  ASSERT_NE(flat, nullptr);
  for (int i = 0; i < flat->vertexCount; ++i) {
    const Point3D b = taran->PlacedVertex(i, 0, 0);
    flat->vertices[i].x = (0.5f - b.x * scale) * 32.0f + offsetU;
    flat->vertices[i].y = (b.y * scale + 0.5f) * 32.0f + offsetV;
    flat->vertices[i].z = gShadowPlaneZ;
  }
  gShadowMapWidth = gShadowMapHeight = 128;
  const float span = static_cast<float>((gShadowMapWidth - 1) * 200);
  std::vector<uint8_t> groundMask(65536, 0);
  gShadowBuffer = groundMask.data();
  castShadow(flat, 0.0f, 0.0f, -1e6f, span, span);
  gShadowBuffer = nullptr;
  for (int i = 0; i < flat->vertexCount; ++i) {
    EXPECT_FLOAT_EQ(flat->vertices[i].sx, flat->vertices[i].x) << i;
    EXPECT_FLOAT_EQ(flat->vertices[i].sy, flat->vertices[i].y) << i;
  }
  flat->~MeshObject();
  freeMemory(flat);
  int covered = 0, differ = 0;
  for (int i = 0; i < 65536; ++i) {
    covered += animatMask[static_cast<size_t>(i)] != 0;
    differ += (animatMask[static_cast<size_t>(i)] != 0) != (groundMask[static_cast<size_t>(i)] != 0);
  }
  EXPECT_GT(covered, 200);
  EXPECT_EQ(differ, 0);
  EXPECT_EQ(fatals, 0) << log();
}

INSTANTIATE_TEST_SUITE_P(Generated, LevelEffectModels, ::testing::ValuesIn(kModels),
                         [](const ::testing::TestParamInfo<EffectModelCase>& info) {
                           std::string n = info.param.base;
                           std::string out;
                           for (char ch : n.substr(n.find('\\') + 1)) out += (ch == '-' ? '_' : ch);
                           return out;
                         });
}  // namespace

}  // namespace level_effect_models_test
