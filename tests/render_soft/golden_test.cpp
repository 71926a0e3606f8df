// Golden frames: each scene under both colour paths and both pixel formats, compared by checksum.
#include "tests/support/golden.h"
#include "tools/formats/png_writer.h"
#include "tools/scene/scene.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include "tests/support/test_paths.h"

namespace {
// One golden case: the scene file name, the value given as the mmx override (0 or 1) and the pixel
// format given as the pixel format override (565 or 555).
struct GoldenCase {
  const char* scene;
  int mmx;
  int format;
};

// Builds the key used for the golden file name and the failure output; for example {"wrap", 1,
// 565} gives "wrap-mmx1-565".
std::string caseName(const GoldenCase& c) {
  return std::string(c.scene) + "-mmx" + std::to_string(c.mmx) + "-" + std::to_string(c.format);
}

// Readable case names in the test log.
void PrintTo(const GoldenCase& c, std::ostream* os) { *os << caseName(c); }

class GoldenFrame : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenFrame, MatchesExpectedPicture) {
  const GoldenCase& c = GetParam();
  const std::string name = caseName(c);
  std::string text;
  // The scene text is read from the source tree; a missing file stops the case before anything is
  // rendered.
  ASSERT_TRUE(loadTextFile(std::string(KV_SOURCE_DIR) + "/tests/render_soft/scenes/" + c.scene + ".txt", &text));
  SceneOverrides ov;
  ov.mmx = c.mmx;
  ov.pixelFormat = c.format;
  SceneFrame frame;
  std::string error;
  // On failure the runner's error text is printed with the assertion.
  ASSERT_TRUE(runScene(text, ov, &frame, &error)) << error;
  // Every golden is 640 by 480, so a frame of any other size fails here before any comparison.
  ASSERT_EQ(frame.width, 640);
  ASSERT_EQ(frame.height, 480);
  const std::vector<uint8_t> actual = frame.rgb();
  const std::string golden = std::string(KV_SOURCE_DIR) + "/tests/render_soft/golden/" + name + ".png";

  // Failure output goes under the build tree, keyed by the same case name.
  const GoldenCheck g = checkGoldenPicture(golden, std::string(KV_BUILD_DIR) + "/render_soft_failures", name,
                                           frame.width, frame.height, actual);
  // Only the Updated and Mismatch results change the outcome: Updated skips the case with its
  // message, Mismatch fails it, and any other result passes.
  if (g.result == GoldenResult::Updated) GTEST_SKIP() << g.message;
  if (g.result == GoldenResult::Mismatch) FAIL() << g.message;
}

// Not every scene runs all four combinations; liquid, for example, runs only with mmx 0.
const GoldenCase kCases[] = {
    {"opaque_depth", 0, 565}, {"opaque_depth", 1, 565}, {"opaque_depth", 0, 555}, {"opaque_depth", 1, 555},
    {"translucent", 0, 565},  {"translucent", 1, 565},  {"translucent", 0, 555},  {"translucent", 1, 555},
    {"half_res", 0, 565},     {"half_res", 1, 565},     {"half_res", 0, 555},     {"half_res", 1, 555},
    {"liquid", 0, 565},       {"liquid", 0, 555},       {"wrap", 0, 565},         {"wrap", 1, 565},
    {"equal_depth", 0, 565},  {"equal_depth", 1, 565},  {"minified", 0, 565},     {"minified", 1, 565},
    {"offscreen", 0, 565},    {"offscreen", 1, 555},
    // The generated battlefield: ground, lake beds, water, acid, ice, a freezing and a flipped cell,
    // animated tiles, from several cameras.
    {"ground_start", 1, 565}, {"ground_start", 0, 565}, {"ground_overview", 1, 565}, {"ground_overview", 0, 555},
    {"ground_turned", 1, 565}, {"ground_waves", 1, 565}, {"ground_freezing", 1, 565},
};

INSTANTIATE_TEST_SUITE_P(Scenes, GoldenFrame, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<GoldenCase>& info) {
                           std::string n = caseName(info.param);
                           // Test names may hold only letters, digits and underscores, so
                           // "wrap-mmx1-565" is registered as "wrap_mmx1_565".
                           for (char& ch : n)
                             if (ch == '-') ch = '_';
                           return n;
                         });
}  // namespace
