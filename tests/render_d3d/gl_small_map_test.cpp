// The small map drawn by the Direct3D-style build through the GL device (llvmpipe) with the game's
// bilinear filtering on, against the software renderer's picture of the same view inside the map's box.
#include <string>
#include "tests/render_d3d/gl_level_fixture.h"
#include "tests/support/small_map_box.h"

#include <cstdio>

#include "tools/formats/png_writer.h"
#include "ui/gameplay.h"
#include "ui/small_map.h"
#include "tests/support/test_paths.h"

namespace {
using namespace enginetest;

struct MapCase {
  const char* level;
  double mean, outside;  // allowed mean channel difference and share of pixels more than 48 apart
};

class GlSmallMap : public GlLevel, public ::testing::WithParamInterface<MapCase> {};

TEST_P(GlSmallMap, MatchesTheSoftwarePictureInsideItsBox) {
  LevelViewSettings settings;
  const MapCase& c = GetParam();
  settings.level = c.level;
  LevelView viewer;
  std::string error;
  ASSERT_TRUE(viewer.Load(settings, &error)) << error;
  InitMapTexture();
  uploadMapTexture();
  viewer.SetWorldPasses({}, [] { drawSmallMap(); });
  // As the game draws: bilinear filtering is the display's start-up setting.
  dxSetFiltering(1);
  dxZmul = 1.0f / 60000.0f;
  lastTextureNo = -1;
  LevelViewFrame frame;
  viewer.Draw(viewer.InitialView(0), &frame);
  endScene();
  dxSetFiltering(0);
  const std::vector<uint8_t> actual = frame.rgb();
  ASSERT_EQ(actual.size(), 640u * 480u * 3u);
  EXPECT_EQ(gFatalCount, 0) << log();
  const std::string name = std::string("small-map-alone-") + c.level;
  std::vector<uint8_t> soft;
  int w = 0, h = 0;
  ASSERT_TRUE(kv_formats::readPngRgb(std::string(KV_SOURCE_DIR) + "/tests/ui/golden/" + name + ".png", &w, &h, &soft));
  ASSERT_EQ(w, 640);
  ASSERT_EQ(h, 480);
  // The measure: inside the box the map can cover, the mean channel difference and the share of
  // pixels with a channel more than 48 apart. The texels are 1.33 pixels wide, so a filtered map
  // smears every outline and cell mark.
  const SmallMapBox box = smallMapBox();
  const FrameDifference d = frameDifference(cropToBox(actual, box), cropToBox(soft, box));
  std::printf("%s inside the map's box against the software renderer: mean %.2f, beyond 48: %.2f%%\n",
              name.c_str(), d.mean, d.outside * 100.0);
  EXPECT_LT(d.mean, c.mean);
  EXPECT_LT(d.outside, c.outside);
  bool updated = false;
  const std::string own = checkOwnGlGolden(name, actual, &updated);
  if (updated) GTEST_SKIP() << own;
  EXPECT_EQ(own, "");
}

// Measured with llvmpipe: lev_01 6.14 / 2.5%, lev_b1 1.06 / 0.2%; most of it is the ground around the map
// (filtered here, nearest texel there) and the software quad's ragged right edge. Before the map's
// coordinates took the slot's scale and its sampling the nearest texel, half the map was shown twice as
// large and smeared, without its right and bottom outline: lev_01 6.82 / 5.0%, lev_b1 4.11 / 6.6%. The
// brighter level light raises the ground's share: lev_01 9.02 / 2.5%, lev_b1 1.06 / 0.2%. The map is blended
// over the world here (the transparent blend adds it to what lies under it; the software build mixes it by
// its alpha): over lev_01's lake it comes out lighter, 17.66 / 22.4%; over lev_b1's dark corner 1.06 / 0.2%.
// The map is sampled under the device's filtering like every other texture (the software build takes the
// nearest texel): its 1.33-pixel cells and outline soften, lev_01 17.34 / 22.5%, lev_b1 2.79 / 4.3%. The
// quad spans the picture's whole share of the texture (its last texel row and column no longer cut):
// lev_01 17.63 / 22.4%, lev_b1 3.15 / 3.6%.
const MapCase kMaps[] = {{"lev_01", 20.0, 0.25}, {"lev_b1", 3.5, 0.06}};

INSTANTIATE_TEST_SUITE_P(SampleLevels, GlSmallMap, ::testing::ValuesIn(kMaps),
                         [](const ::testing::TestParamInfo<MapCase>& info) { return std::string(info.param.level); });
}  // namespace
