// The generated campaign levels started as the game starts them and drawn from their initial camera and
// from beside their gates through the software renderer (ground, lake beds, water, obstacles, main
// bases), compared with expected pictures by checksum.
#include "tests/battlefield/sample_level_fixture.h"
#include "tests/support/golden.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "battlefield/animated_obstacles.h"
#include "battlefield/grid.h"
#include "battlefield/level_data.h"
#include "battlefield/main_bases.h"
#include "battlefield/obstacles.h"
#include "core/adjust.h"
#include "core/vfs.h"
#include "engine3d/texture_slots.h"
#include "tools/levelview/levelview.h"
#include "tests/support/test_paths.h"

using namespace enginetest;

namespace {
using LevelFrames = SampleLevelTest;

struct LevelCase {
  const char* level;
  bool water;      // the initial view shows a lake
  bool obstacles;  // the initial view shows obstacles
};

class LevelFrame : public LevelFrames, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(LevelFrame, InitialViewMatchesExpectedPicture) {
  const LevelCase& c = GetParam();
  LevelViewSettings settings;
  settings.level = c.level;
  LevelView viewer;
  std::string error;
  ASSERT_TRUE(viewer.Load(settings, &error)) << error;
  // The initial camera looks straight down on the local player's base from the game's height.
  const ViewParams camera = viewer.InitialView(0);
  EXPECT_FLOAT_EQ(camera.x, gMainBases[0].position[0]);
  EXPECT_FLOAT_EQ(camera.y, gMainBases[0].position[1]);
  EXPECT_FLOAT_EQ(camera.z, -1750.0f);
  LevelViewFrame frame;
  viewer.Draw(camera, &frame);
  EXPECT_EQ(gFatalCount, 0) << log();
  ASSERT_EQ(frame.width, 640);
  ASSERT_EQ(frame.height, 480);
  EXPECT_GT(viewer.stats().groundTriangles, 0);
  if (c.water) {
    EXPECT_GT(viewer.stats().waterTriangles, 0);
  }
  if (c.obstacles) {
    EXPECT_GT(viewer.stats().obstacleTriangles, 0);
  }
  const std::vector<uint8_t> actual = frame.rgb();
  const std::string name = std::string(c.level) + "-initial";
  const std::string golden = std::string(KV_SOURCE_DIR) + "/tests/battlefield/golden/" + name + ".png";
  const GoldenCheck g = checkGoldenPicture(golden, std::string(KV_BUILD_DIR) + "/battlefield_failures", name,
                                           frame.width, frame.height, actual);
  if (g.result == GoldenResult::Updated) GTEST_SKIP() << g.message;
  if (g.result == GoldenResult::Mismatch) FAIL() << g.message;
}

const LevelCase kLevels[] = {
    {"lev_01", true, false},
    {"lev_a2", false, true},
    {"lev_b1", false, true},
    {"lev_b2", false, true},
    {"lev_b3", false, true},
    {"lev_b4", false, true},
    {"lev_b7", false, true},
    {"lev_b8", false, true},
    {"lev_b10", false, true},
    {"lev_b11", false, true},
    {"lev_b13", false, true},
    {"lev_b14", false, true},
    {"lev_b15", false, true},
    {"lev_02", false, true},
    {"lev_03", true, true},
    {"lev_04", false, true},
    {"lev_06", false, true},
    {"lev_07", false, true},
    {"lev_08", false, true},
    {"lev_a5", false, true},
    {"lev_b5", false, true},
    {"lev_b9", false, true},
    {"lev_a13", false, true},
    {"lev_b6", false, true},
    {"lev_b12", false, true},
    {"lev_a-16", false, true},
};

// Test names take letters, digits and underscores only: the alien level's directory holds a dash.
std::string testName(const char* level) {
  std::string name(level);
  for (char& c : name)
    if (c == '-') c = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Campaign, LevelFrame, ::testing::ValuesIn(kLevels),
                         [](const ::testing::TestParamInfo<LevelCase>& info) { return testName(info.param.level); });

// The machine levels' machines seen from a raised camera looking north at a cell: A5's fans and their
// sand lanes, B5's windy crossing, B9's rails with the lever beside them.
struct MachineView {
  const char* level;
  int cellX, cellY;
  const char* what;
};

class LevelMachineFrame : public LevelFrames, public ::testing::WithParamInterface<MachineView> {};

TEST_P(LevelMachineFrame, MachineViewMatchesExpectedPicture) {
  const MachineView& m = GetParam();
  LevelViewSettings settings;
  settings.level = m.level;
  LevelView viewer;
  std::string error;
  ASSERT_TRUE(viewer.Load(settings, &error)) << error;
  ViewParams camera{};
  camera.rotation = 0;
  camera.tilt = -40;
  camera.x = static_cast<float>(m.cellX) * 200.0f + 100.0f;
  camera.y = static_cast<float>(m.cellY) * 200.0f + 100.0f;
  camera.z = -1600.0f;
  LevelViewFrame frame;
  viewer.Draw(camera, &frame);
  EXPECT_EQ(gFatalCount, 0) << log();
  EXPECT_GT(viewer.stats().obstacleTriangles, 0);
  const std::string name = std::string(m.level) + "-" + m.what;
  const std::string golden = std::string(KV_SOURCE_DIR) + "/tests/battlefield/golden/" + name + ".png";
  const GoldenCheck g = checkGoldenPicture(golden, std::string(KV_BUILD_DIR) + "/battlefield_failures", name,
                                           frame.width, frame.height, frame.rgb());
  if (g.result == GoldenResult::Updated) GTEST_SKIP() << g.message;
  if (g.result == GoldenResult::Mismatch) FAIL() << g.message;
}

const MachineView kMachineViews[] = {
    {"lev_a5", 22, 29, "fans"},
    {"lev_b5", 12, 21, "wind"},
    {"lev_b9", 10, 11, "rails"},
    {"lev_a13", 24, 32, "rams"},
    {"lev_b12", 12, 41, "gates"},
    {"lev_a-16", 40, 65, "gates"},
};

INSTANTIATE_TEST_SUITE_P(Campaign, LevelMachineFrame, ::testing::ValuesIn(kMachineViews),
                         [](const ::testing::TestParamInfo<MachineView>& info) { return testName(info.param.level); });

// What a player first sees of a level: the view the game opens on, from the own base toward the map's
// centre (lev_01's base lies in a corner of the map, lev_b3's by the middle of an edge).
class LevelOpeningFrame : public LevelFrames, public ::testing::WithParamInterface<const char*> {};

TEST_P(LevelOpeningFrame, OpeningViewMatchesExpectedPicture) {
  LevelViewSettings settings;
  settings.level = GetParam();
  LevelView viewer;
  std::string error;
  ASSERT_TRUE(viewer.Load(settings, &error)) << error;
  LevelViewFrame frame;
  viewer.Draw(viewer.OpeningView(), &frame);
  EXPECT_EQ(gFatalCount, 0) << log();
  EXPECT_GT(viewer.stats().groundTriangles, 0);
  const std::string name = std::string(GetParam()) + "-opening";
  const std::string golden = std::string(KV_SOURCE_DIR) + "/tests/battlefield/golden/" + name + ".png";
  const GoldenCheck g = checkGoldenPicture(golden, std::string(KV_BUILD_DIR) + "/battlefield_failures", name,
                                           frame.width, frame.height, frame.rgb());
  if (g.result == GoldenResult::Updated) GTEST_SKIP() << g.message;
  if (g.result == GoldenResult::Mismatch) FAIL() << g.message;
}

INSTANTIATE_TEST_SUITE_P(Campaign, LevelOpeningFrame, ::testing::Values("lev_01", "lev_b3"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return testName(info.param); });

// Each campaign level's first gate seen from a raised camera that looks along the frame's side (from
// the south for a frame along x, from the west for one along y): standing closed in its frame, then
// raised once a robot has pressed its plate and the leaf has run to its open stop.
class LevelGateFrame : public LevelFrames, public ::testing::WithParamInterface<const char*> {
 protected:
  // Compares the frame with golden "<level>-<what>.png"; true when it matches.
  static bool matchesGolden(const std::string& name, const LevelViewFrame& frame, std::string* message) {
    const std::string golden = std::string(KV_SOURCE_DIR) + "/tests/battlefield/golden/" + name + ".png";
    const GoldenCheck g = checkGoldenPicture(golden, std::string(KV_BUILD_DIR) + "/battlefield_failures", name,
                                             frame.width, frame.height, frame.rgb());
    *message = g.message;
    return g.result != GoldenResult::Mismatch;
  }
};

TEST_P(LevelGateFrame, ClosedAndOpenGateMatchExpectedPictures) {
  LevelViewSettings settings;
  settings.level = GetParam();
  LevelView viewer;
  std::string error;
  ASSERT_TRUE(viewer.Load(settings, &error)) << error;
  AnimatedObstacle* gate = nullptr;
  for (int slot = 0; slot < MAX_OBSTACLES && !gate; ++slot)
    if (animatedObstacleKind(gObstacles[slot]) == ANIM_KIND_GATE) gate = static_cast<AnimatedObstacle*>(gObstacles[slot]);
  ASSERT_NE(gate, nullptr);
  int gx = 0, gy = 0;
  ASSERT_TRUE(gate->GateCell(&gx, &gy));
  const ViewParams camera = gateFrameCamera(gx, gy, (gate->rotation & 1) == 0);
  LevelViewFrame frame;
  // The leaf is the model's: hidden, the frame has fewer obstacle triangles.
  hide_animated_obstacle_parts = 1;
  viewer.Draw(camera, &frame);
  const int withoutLeaf = viewer.stats().obstacleTriangles;
  hide_animated_obstacle_parts = 0;
  viewer.Draw(camera, &frame);
  EXPECT_EQ(gFatalCount, 0) << log();
  EXPECT_GT(withoutLeaf, 0);
  EXPECT_GT(viewer.stats().obstacleTriangles, withoutLeaf);
  std::string closedMessage, openMessage;
  const bool closed = matchesGolden(std::string(GetParam()) + "-gate", frame, &closedMessage);
  gate->OnTrigger(0);
  for (int f = 0; f < 31; ++f) updateObstacles();
  ASSERT_EQ(gate->state, GATE_AT_2);
  viewer.Draw(camera, &frame);
  const bool open = matchesGolden(std::string(GetParam()) + "-gate-open", frame, &openMessage);
  EXPECT_TRUE(closed) << closedMessage;
  EXPECT_TRUE(open) << openMessage;
}

INSTANTIATE_TEST_SUITE_P(Campaign, LevelGateFrame, ::testing::Values("lev_01", "lev_a2", "lev_b1", "lev_b2"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// Across the river of lev_b1 from a raised, turned camera: the lowered bed under its water, the
// wall, the rocks, the boulder and the tunnel in one picture.
TEST_F(LevelFrames, RiverOverviewMatchesExpectedPicture) {
  LevelViewSettings settings;
  settings.level = "lev_b1";
  LevelView viewer;
  std::string error;
  ASSERT_TRUE(viewer.Load(settings, &error)) << error;
  const ViewParams camera = riverOverviewCamera();
  LevelViewFrame frame;
  viewer.Draw(camera, &frame);
  EXPECT_EQ(gFatalCount, 0) << log();
  EXPECT_GT(viewer.stats().groundTriangles, 100);
  EXPECT_GT(viewer.stats().waterTriangles, 0);
  EXPECT_GT(viewer.stats().obstacleTriangles, 0);
  const std::vector<uint8_t> actual = frame.rgb();
  const std::string golden = std::string(KV_SOURCE_DIR) + "/tests/battlefield/golden/lev_b1-river.png";
  const GoldenCheck g = checkGoldenPicture(golden, std::string(KV_BUILD_DIR) + "/battlefield_failures", "lev_b1-river",
                                           frame.width, frame.height, actual);
  if (g.result == GoldenResult::Updated) GTEST_SKIP() << g.message;
  if (g.result == GoldenResult::Mismatch) FAIL() << g.message;
}

// The lakes seen from above: lev_01's pond and lev_b1's river. The software build ORs the liquid's
// colour onto the lake bed, so open water shows bluer than red everywhere: a warm bed would show through
// as pink and purple blotches.
struct LakeView {
  const char* level;
  float x, y;  // world point the camera looks at, over open water
  const char* what;
};

class LevelLakeFrame : public LevelFrames, public ::testing::WithParamInterface<LakeView> {};

TEST_P(LevelLakeFrame, OpenWaterIsBlueAndMatchesExpectedPicture) {
  const LakeView& l = GetParam();
  LevelViewSettings settings;
  settings.level = l.level;
  LevelView viewer;
  std::string error;
  ASSERT_TRUE(viewer.Load(settings, &error)) << error;
  ViewParams camera{};
  camera.rotation = 0;
  camera.tilt = -40;
  camera.x = l.x;
  camera.y = l.y;
  camera.z = -1600.0f;
  LevelViewFrame frame;
  viewer.Draw(camera, &frame);
  EXPECT_EQ(gFatalCount, 0) << log();
  EXPECT_GT(viewer.stats().waterTriangles, 0);
  const std::vector<uint8_t> rgb = frame.rgb();
  // The middle of the picture lies on open water.
  int pixels = 0, notBlue = 0;
  for (int y = 200; y < 280; ++y)
    for (int x = 290; x < 350; ++x, ++pixels) {
      const uint8_t* p = &rgb[(static_cast<size_t>(y) * static_cast<size_t>(frame.width) + static_cast<size_t>(x)) * 3];
      notBlue += p[2] < p[0] + 16;
    }
  EXPECT_LT(notBlue, pixels / 20) << notBlue << " of " << pixels << " pixels of open water are not bluer than red";
  const std::string name = std::string(l.level) + "-" + l.what;
  const std::string golden = std::string(KV_SOURCE_DIR) + "/tests/battlefield/golden/" + name + ".png";
  const GoldenCheck g = checkGoldenPicture(golden, std::string(KV_BUILD_DIR) + "/battlefield_failures", name,
                                           frame.width, frame.height, rgb);
  if (g.result == GoldenResult::Updated) GTEST_SKIP() << g.message;
  if (g.result == GoldenResult::Mismatch) FAIL() << g.message;
}

const LakeView kLakeViews[] = {
    {"lev_01", 1100.0f, 2700.0f, "lake"},
    {"lev_b1", 2000.0f, 2100.0f, "lake"},
};

INSTANTIATE_TEST_SUITE_P(Campaign, LevelLakeFrame, ::testing::ValuesIn(kLakeViews),
                         [](const ::testing::TestParamInfo<LakeView>& info) { return testName(info.param.level); });

// A robot on lev_01's gate plate: the frame over the plate shows its glow, drawn last over the ground;
// the same frame without the press (and a cell without a trigger) shows none.
TEST_F(LevelFrames, PressedTriggerShowsItsGlow) {
  LevelViewSettings settings;
  settings.level = "lev_01";
  LevelView viewer;
  std::string error;
  ASSERT_TRUE(viewer.Load(settings, &error)) << error;
  const ViewParams camera = gatePlateCamera();
  LevelViewFrame plain;
  viewer.Draw(camera, &plain);
  EXPECT_EQ(viewer.stats().switchTriangles, 0);
  EXPECT_FALSE(viewer.PressTrigger(0, 0, 8));
  ASSERT_TRUE(viewer.PressTrigger(7, 6, 8));
  LevelViewFrame pressed;
  viewer.Draw(camera, &pressed);
  EXPECT_EQ(gFatalCount, 0) << log();
  EXPECT_GT(viewer.stats().switchTriangles, 0);
  // Around the plate only light is added (the glow and its light spot): no channel of a pixel gets darker. (Farther
  // out the gate the plate works has started to move.)
  ASSERT_EQ(plain.pixels.size(), pressed.pixels.size());
  int brighter = 0;
  for (int y = 120; y < 360; ++y)
    for (int x = 160; x < 480; ++x) {
      const size_t i = static_cast<size_t>(y) * static_cast<size_t>(plain.width) + static_cast<size_t>(x);
      for (uint32_t mask : {plain.redMask, plain.greenMask, plain.blueMask})
        EXPECT_GE(pressed.pixels[i] & mask, plain.pixels[i] & mask) << x << "," << y;
      brighter += pressed.pixels[i] != plain.pixels[i];
    }
  EXPECT_GT(brighter, 500);
  const std::vector<uint8_t> actual = pressed.rgb();
  const std::string golden = std::string(KV_SOURCE_DIR) + "/tests/battlefield/golden/lev_01-pressed.png";
  const GoldenCheck g = checkGoldenPicture(golden, std::string(KV_BUILD_DIR) + "/battlefield_failures", "lev_01-pressed",
                                           pressed.width, pressed.height, actual);
  if (g.result == GoldenResult::Updated) GTEST_SKIP() << g.message;
  if (g.result == GoldenResult::Mismatch) FAIL() << g.message;
}

// The viewer shows the ground as the game's level start leaves it: lit, then darkened under the
// obstacles' shadows. Some positions of each level lie in a shadow, so the check is not an empty one.
class LevelGround : public LevelFrames, public ::testing::WithParamInterface<const char*> {};

TEST_P(LevelGround, ViewerKeepsTheGameStartsGroundColours) {
  auto colours = [] {
    std::vector<uint8_t> c;
    for (int y = 0; y <= map_size_y; ++y)
      for (int x = 0; x <= map_size_x; ++x) c.insert(c.end(), {GroundMap[y][x].lightR, GroundMap[y][x].lightG, GroundMap[y][x].lightB});
    return c;
  };
  LevelViewSettings settings;
  settings.level = GetParam();
  LevelView viewer;
  std::string error;
  ASSERT_TRUE(viewer.Load(settings, &error)) << error;
  const std::vector<uint8_t> viewed = colours();
  // The game's own level start of the same level.
  ASSERT_TRUE(startLevel());
  const std::vector<uint8_t> started = colours();
  EXPECT_EQ(gFatalCount, 0) << log();
  EXPECT_EQ(viewed, started);
  calcGroundLights();
  const std::vector<uint8_t> unshaded = colours();
  ASSERT_EQ(unshaded.size(), started.size());
  int darker = 0;
  for (size_t i = 0; i < started.size(); ++i) darker += started[i] < unshaded[i];
  EXPECT_GT(darker, 0);
}

INSTANTIATE_TEST_SUITE_P(Campaign, LevelGround,
                         ::testing::Values("lev_01", "lev_a2", "lev_b1", "lev_b2", "lev_b3", "lev_b4", "lev_b7",
                                           "lev_b8", "lev_b10", "lev_b11", "lev_b13", "lev_b14", "lev_b15"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// A name the level lists do not hold is refused before anything of a level loads.
TEST_F(LevelFrames, UnknownLevelIsRefused) {
  LevelViewSettings settings;
  settings.level = "lev_zz";
  LevelView viewer;
  std::string error;
  EXPECT_FALSE(viewer.Load(settings, &error));
  EXPECT_NE(error.find("lev_zz"), std::string::npos) << error;
  EXPECT_EQ(gObstacleCount, 0);
}
}  // namespace

// Side A's levels 9 to 12, 14 and 15 from their initial cameras.
namespace {
const LevelCase kLaterSideALevels[] = {
    {"lev_09", false, true}, {"lev_10", false, false}, {"lev_11", false, true},
    {"lev_12", false, true}, {"lev_14", false, true},  {"lev_15", false, true},
};
INSTANTIATE_TEST_SUITE_P(LaterSideA, LevelFrame, ::testing::ValuesIn(kLaterSideALevels),
                         [](const ::testing::TestParamInfo<LevelCase>& info) { return std::string(info.param.level); });
}  // namespace
