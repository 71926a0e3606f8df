// Golden frames of animated models at chosen frames and of the main-menu scenes, drawn by the engine
// through the software renderer and compared by checksum.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>

#include "core/log.h"
#include "tests/support/font_fixture.h"
#include "tests/support/golden.h"
#include "core/startup.h"
#include "core/vfs.h"
#include "engine3d/animat.h"
#include "engine3d/materials.h"
#include "engine3d/menu_scene.h"
#include "engine3d/scene.h"
#include "tests/support/sample_models.h"
#include "tests/support/test_support.h"
#include "tools/formats/animat_models.h"
#include "tools/formats/png_writer.h"
#include "tools/scene/model_view.h"
#include "tests/support/test_paths.h"

using namespace kv_formats;

namespace {
struct ModelCase {
  const char* name;
  const char* base;  // empty: the menu
  int anim, frame, angle;
  float scale;
  bool inscriptions = false;  // the menu with the sample fonts loaded, so the entries carry their texts
};

void PrintTo(const ModelCase& c, std::ostream* os) { *os << c.name; }

class ModelGolden : public ::testing::TestWithParam<ModelCase>, public sample_models::SampleModelTest {
 protected:
  void SetUp() override { setUpModels(); }
  void TearDown() override { tearDownModels(); }
};

TEST_P(ModelGolden, MatchesExpectedPicture) {
  const ModelCase& c = GetParam();
  SceneFrame frame;
  std::string error;
  bool ok;
  if (c.base[0]) {
    ModelView mv;
    mv.base = c.base;
    mv.anim = c.anim;
    mv.frame = c.frame;
    mv.angle = c.angle;
    mv.loadScale = c.scale;
    ok = renderModel(mv, &frame, &error);
  } else {
    if (c.inscriptions) {
      ASSERT_TRUE(loadSampleFontsForTests());
      // The letter size and spacing as the generator's adjustment table gives them.
      trumna_text_width = 2.0f, trumna_text_height = 40.0f, trumna_text_space = 1;
    }
    ok = renderMenu(c.frame, &frame, &error);
    if (c.inscriptions) {
      freeSampleFontsForTests();
      trumna_text_width = trumna_text_height = 0.0f, trumna_text_space = 0;
    }
  }
  ASSERT_TRUE(ok) << error << "\n" << log();
  ASSERT_EQ(fatals, 0) << log();
  ASSERT_EQ(frame.width, 640);
  ASSERT_EQ(frame.height, 480);
  const std::vector<uint8_t> actual = frame.rgb();
  const std::string golden = std::string(KV_SOURCE_DIR) + "/tests/render_soft/golden/" + c.name + ".png";
  // Something must be drawn: a black frame would match a black golden picture just as well.
  size_t lit = 0;
  for (uint8_t b : actual) lit += b != 0;
  EXPECT_GT(lit, 3000u);
  const GoldenCheck g = checkGoldenPicture(golden, std::string(KV_BUILD_DIR) + "/render_soft_failures", c.name,
                                           frame.width, frame.height, actual);
  if (g.result == GoldenResult::Updated) GTEST_SKIP() << g.message;
  if (g.result == GoldenResult::Mismatch) FAIL() << g.message;
}

const ModelCase kModels[] = {
    {"animat-walker-walk-f5", "robots\\kvwalker", 0, 5, 20, 2.0f},
    {"animat-walker-turn-f2", "robots\\kvwalker", 1, 2, 100, 2.0f},
    {"animat-base-r-f3", "effect\\base\\baza_r", 0, 3, 0, 1.5f},
    {"animat-taran-f4", "effect\\taran", 0, 4, 30, 1.5f},
    {"menu-scenes-f7", "", 0, 7, 0, 1.0f},
    {"menu-inscriptions-f7", "", 0, 7, 0, 1.0f, true},
};

INSTANTIATE_TEST_SUITE_P(Models, ModelGolden, ::testing::ValuesIn(kModels),
                         [](const ::testing::TestParamInfo<ModelCase>& info) {
                           std::string n = info.param.name;
                           for (char& ch : n)
                             if (ch == '-') ch = '_';
                           return n;
                         });
}  // namespace
