// The small map on the sample levels with the robot marks and base bars over the game view, and the map's
// picture rules and hit test.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "battlefield/grid.h"
#include "battlefield/main_bases.h"
#include "core/startup.h"
#include "core/tables.h"
#include "engine3d/camera.h"
#include "logic/logic_loop.h"
#include "platform/input.h"
#include "platform/window.h"
#include "render/render.h"
#include "robots/parts.h"
#include "robots/placement.h"
#include "robots/player.h"
#include "robots/robot.h"
#include "robots/robot_parts.h"
#include "core/log.h"
#include "core/memory.h"
#include "tests/support/box_obstacle.h"
#include "tests/support/font_fixture.h"
#include "tests/support/golden.h"
#include "tests/support/interface_scene.h"
#include "tests/support/level_data_fixture.h"
#include "tests/support/player_colours.h"
#include "tests/support/small_map_box.h"
#include "tests/support/test_support.h"
#include "tools/formats/png_writer.h"
#include "tools/levelview/levelview.h"
#include "engine3d/pixel_format.h"
#include "ui/draw2d.h"
#include "ui/gameplay.h"
#include "ui/logicgfx.h"
#include "ui/main_window.h"
#include "ui/overlay_marks.h"
#include "ui/small_map.h"
#include "tests/logic/world_fixture.h"
#include "ui/view.h"
#include "ui/viewport.h"
#include "platform/platform.h"
#include "tests/support/test_paths.h"

namespace {
void mouseTo(int x, int y) {
  InputMessage m{};
  m.message = MSG_MOUSEMOVE;
  m.x = x, m.y = y;
  trackInputState(&m);
}

class SmallMapLevel : public GeneratedLevelTest, public ::testing::WithParamInterface<const char*> {
 protected:
  void TearDown() override {
    clearInterfaceScene();
    GeneratedLevelTest::TearDown();
  }
};

// Camera at the level's start, two robots of each standing player, one of ours selected, one base hurt.
TEST_P(SmallMapLevel, MapRobotMarksAndBaseBarsOverTheGameView) {
  LevelView viewer;
  std::string error;
  LevelViewSettings settings;
  settings.level = GetParam();
  ASSERT_TRUE(viewer.Load(settings, &error)) << error;
  ASSERT_TRUE(loadSampleFontsForTests());
  InitMapTexture();  // the slot header again: the previous level's test emptied the slots
  uploadMapTexture();
  // Robots on open cells that the start view shows, two of each player, one of ours selected and hurt.
  const ViewParams camera = viewer.InitialView(0);
  ASSERT_GT(placeInterfaceScene(camera), 0);
  LevelViewFrame frame;
  viewer.Draw(camera, &frame);
  gFrameCounter = 16;
  drawSmallMap();
  flushSpans();
  mouseTo(5, 5);
  showInterfaceSceneRobots();
  ASSERT_TRUE(lockFrame());
  drawRobotMarks();
  drawSmallMapMarks();
  drawBaseStatus();
  unlockFrame();
  presentFrame();
  const std::vector<uint16_t>& f = platLastFrame();
  ASSERT_EQ(f.size(), 640u * 480u);
  // The camera frame sits on the map where the camera looks.
  const float s = raSin / 150.0f, c = raCos / 150.0f;
  const float A = camera.x - gMapWorldWidth * 0.5f, B = camera.y - gMapWorldHeight * 0.5f;
  const int px = static_cast<int>(std::lrint(0.5f + gMapCentreX + c * A - s * B));
  const int py = static_cast<int>(std::lrint(0.5f + gMapCentreY + s * A + c * B));
  EXPECT_EQ(f[static_cast<size_t>(py - 6) * 640 + px], makeScreenPixel(255, 255, 0));
  const std::string name = std::string("small-map-") + GetParam();
  const std::vector<uint8_t> rgb = kv_formats::rgbFromPixels16(f.data(), 640, 480, 640, 0xF800, 0x07E0, 0x001F);
  const GoldenCheck g = checkGoldenPicture(std::string(KV_SOURCE_DIR) + "/tests/ui/golden/" + name + ".png",
                                           std::string(KV_BUILD_DIR) + "/ui_failures", name, 640, 480, rgb);
  if (g.result == GoldenResult::Updated) GTEST_SKIP() << g.message;
  if (g.result == GoldenResult::Mismatch) FAIL() << g.message;
}

// The map alone over the start view: the picture the Direct3D-style build's test compares its own with.
TEST_P(SmallMapLevel, MapAloneOverTheStartView) {
  LevelView viewer;
  std::string error;
  LevelViewSettings settings;
  settings.level = GetParam();
  ASSERT_TRUE(viewer.Load(settings, &error)) << error;
  InitMapTexture();
  uploadMapTexture();
  viewer.SetWorldPasses({}, [] { drawSmallMap(); });
  LevelViewFrame frame;
  viewer.Draw(viewer.InitialView(0), &frame);
  const std::vector<uint8_t> rgb = frame.rgb();
  ASSERT_EQ(rgb.size(), 640u * 480u * 3u);
  // The red outline is drawn all round: some of it lies in each half of the map's box.
  const SmallMapBox b = smallMapBox();
  int redLeft = 0, redRight = 0;
  for (int y = b.y0; y <= b.y1; ++y)
    for (int x = b.x0; x <= b.x1; ++x) {
      const uint8_t* p = &rgb[(static_cast<size_t>(y) * 640 + x) * 3];
      if (p[0] > 180 && p[1] < 80 && p[2] < 80) ++(x < gMapCentreX ? redLeft : redRight);
    }
  EXPECT_GT(redLeft, 0);
  EXPECT_GT(redRight, 0);
  const std::string name = std::string("small-map-alone-") + GetParam();
  const GoldenCheck g = checkGoldenPicture(std::string(KV_SOURCE_DIR) + "/tests/ui/golden/" + name + ".png",
                                           std::string(KV_BUILD_DIR) + "/ui_failures", name, 640, 480, rgb);
  if (g.result == GoldenResult::Updated) GTEST_SKIP() << g.message;
  if (g.result == GoldenResult::Mismatch) FAIL() << g.message;
}

INSTANTIATE_TEST_SUITE_P(SampleLevels, SmallMapLevel, ::testing::Values("lev_01", "lev_b1"));

class SmallMapRules : public ::testing::Test {
 protected:
  void SetUp() override {
    clearBattlefieldCells();
    clearMainBases();
    setMapSize(32, 20);
    initLookupTables();
    gCutMap = 0;
    map_frame = 0;
    bases_blink = 0;
    on_map_base_size = 2;
    const uint8_t floor[3] = {40, 100, 40}, blocked[3] = {200, 200, 200};
    for (int k = 0; k < 3; ++k) map_color[k] = floor[k], on_map_color[k] = blocked[k];
    resetInputStateForTests();
    gInputMode = 1;
  }
  void TearDown() override {
    gInputMode = 0;
    resetInputStateForTests();
    clearMainBases();
    clearBattlefieldCells();
    bases_blink = on_map_base_size = 0;
  }
  std::vector<uint8_t> picture() {
    std::vector<uint8_t> p(MAP_PICTURE_SIZE * MAP_PICTURE_SIZE, 0xAA);
    buildMapPicture(p.data());
    return p;
  }
  static uint8_t at(const std::vector<uint8_t>& p, int row, int col) { return p[row * MAP_PICTURE_SIZE + col]; }
};

TEST_F(SmallMapRules, FloorOutlineBlockedCellsAndBasesInThePicture) {
  Battlefield[0][5][7].flags |= 0x1;
  Battlefield[0][6][7].flags |= 0x1 | 0x10;  // border cells are not marked
  gMainBases[1].state = BASE_ACTIVE;
  gMainBases[1].cellX = 0, gMainBases[1].cellY = 0;
  gPlayerMapColour[1] = 0x1C;
  gMainBases[2].state = BASE_FALLING;  // not yet landed: not on the map
  gMainBases[2].cellX = 20, gMainBases[2].cellY = 10;
  gPlayerMapColour[2] = 0x03;
  const std::vector<uint8_t> p = picture();
  const uint8_t floor = mapColourByte(map_color);
  EXPECT_EQ(floor, 44);
  EXPECT_EQ(at(p, 5, 7), mapColourByte(on_map_color));
  EXPECT_EQ(at(p, 6, 7), floor) << "a blocked border cell is not marked";
  EXPECT_EQ(at(p, 10, 10), floor);
  EXPECT_EQ(at(p, 19, 10), 224) << "bottom outline";
  EXPECT_EQ(at(p, 10, 31), 224) << "right outline";
  EXPECT_EQ(at(p, 40, 40), floor) << "outside the map the picture keeps the floor colour";
  // A base at (0, 0) of half size 2 fills cells (0, 0) .. (2, 2) only.
  EXPECT_EQ(at(p, 2, 2), 0x1C);
  EXPECT_EQ(at(p, 3, 2), floor);
  EXPECT_EQ(at(p, 10, 20), floor) << "a falling base is not in the picture";
  EXPECT_NEAR(gMapTexExtentS, 32 * 127.0f / 128.0f, 1e-4);
  EXPECT_NEAR(gMapTexExtentT, 20 * 127.0f / 128.0f, 1e-4);
  // The Direct3D-style build's extents: the picture's share of the 128-texel texture.
  EXPECT_EQ(gMapTexShareU, 32.0f / 128.0f);
  EXPECT_EQ(gMapTexShareV, 20.0f / 128.0f);
}

// Each upload builds its picture in a block of its own and gives it back once the renderer has taken the
// texels (without a texture slot only the picture's block is counted, no renderer's work blocks).
TEST_F(SmallMapRules, EachUploadBuildsItsPictureInABlockItGivesBack) {
  const int32_t savedSlot = mapTextureNo;
  const int32_t current = memoryCurrent(), peak = memoryPeak();
  mapTextureNo = -1;
  for (int upload = 0; upload < 2; ++upload) {
    setMemoryCountersForTests(current, current);
    uploadMapTexture();
    EXPECT_GE(memoryPeak() - current, MAP_PICTURE_SIZE * MAP_PICTURE_SIZE) << "upload " << upload;
    EXPECT_EQ(memoryCurrent(), current) << "upload " << upload << " gave its picture back";
  }
  setMemoryCountersForTests(current, peak);
  mapTextureNo = savedSlot;
}

TEST_F(SmallMapRules, AFrameThatDoesNotFitIsCutAtThePictureEdge) {
  setMapSize(126, 126);
  map_frame = 10;
  const std::vector<uint8_t> p = picture();  // the outline would reach texel 135: nothing is written past 127
  EXPECT_EQ(at(p, 10, 10), 224);
  EXPECT_EQ(gMapTexExtentS, 127.0f);
  EXPECT_EQ(gMapTexShareU, 1.0f) << "the whole texture, not wrapped round";
}

TEST_F(SmallMapRules, ACutMapShowsOnlyItsOpenRows) {
  setMapSize(40, 81);
  gCutMap = 1;
  gPlayableRows = 63;
  Battlefield[0][62][5].flags |= 0x1;
  Battlefield[0][70][5].flags |= 0x1;
  GroundMap[3][4].groundTile = 254;
  const std::vector<uint8_t> p = picture();
  EXPECT_EQ(at(p, 62, 5), mapColourByte(on_map_color));
  EXPECT_EQ(at(p, 70, 5), 0) << "no blocked cell below row 62 is marked";
  EXPECT_EQ(at(p, 63, 10), 0);
  EXPECT_EQ(at(p, 3, 4), 0) << "cut-away floor is black";
  EXPECT_EQ(at(p, 3, 5), mapColourByte(map_color));
  gCutMap = 0;
  gPlayableRows = 128;
}

// An opened cut map dawns: the ground light and the colours of the obstacles standing in the opened
// rows rise from dark to what they were, then stay; the obstacles of the rows open before keep theirs.
TEST_F(SmallMapRules, AnOpenedMapDawnsOverItsGroundAndItsObstacles) {
  setMapSize(40, 81);
  gCutMap = 1;
  gSmallMapOpened = 0;
  fadeOpenedMap();  // the fade notes the closed state
  kvtest::BoxObstacle opened(1000, 14000, 1200, 14200, -300), old(1000, 2000, 1200, 2200, -300);
  kvtest::ObstacleListScope scope({&opened.obstacle, &old.obstacle});
  for (kvtest::BoxObstacle* b : {&opened, &old})
    for (int i = 0; i < b->mesh.vertexCount; ++i) {
      Vertex& v = b->mesh.vertices[i];
      v.cr = 200, v.cg = 100, v.cb = 40;
    }
  GroundCell& g = GroundMap[70][5];
  const GroundCell savedGround = g;
  g.lightR = 200, g.lightG = 100, g.lightB = 40;
  const int32_t savedSpeed = dawn_speed;
  dawn_speed = 64;
  gSmallMapOpened = 1;
  // Levels 1, 65, 129; the step at 193 carries the level past 256, so that same call puts everything
  // back as it was (256) and lets the saved colours go.
  ScopedTempDir dir;
  openDebugLogs();
  const int levels[] = {1, 65, 129, 256};
  for (int f : levels) {
    SCOPED_TRACE(f);
    fadeOpenedMap();
    const uint8_t r = static_cast<uint8_t>(f * 200 / 256), gr = static_cast<uint8_t>(f * 100 / 256),
                  b = static_cast<uint8_t>(f * 40 / 256);
    EXPECT_EQ(g.lightR, r);
    EXPECT_EQ(g.lightG, gr);
    EXPECT_EQ(g.lightB, b);
    for (int i = 0; i < opened.mesh.vertexCount; ++i) {
      const Vertex& v = opened.mesh.vertices[i];
      ASSERT_EQ(v.cr, r) << i;
      ASSERT_EQ(v.cg, gr) << i;
      ASSERT_EQ(v.cb, b) << i;
      EXPECT_EQ(old.mesh.vertices[i].cr, 200) << "rows that were open do not fade";
    }
    if (f == 129) {
      // A colour the engine relights in the meantime is not kept: the fade sets what it saved.
      opened.mesh.vertices[0].cr = 7;
    }
  }
  closeDebugLogsForTests();
  const std::string log = dir.read("DEBUG.LOG");
  EXPECT_NE(log.find("Deleting light data\n"), std::string::npos) << "the last step frees the saved colours";
  fadeOpenedMap();  // the fade is over: nothing changes any more
  EXPECT_EQ(g.lightR, 200);
  EXPECT_EQ(opened.mesh.vertices[0].cr, 200);
  dawn_speed = savedSpeed;
  g = savedGround;
  gSmallMapOpened = 0;
  gCutMap = 0;
}

// A cut map with no rows past the closed ones still runs its dawn: it counts (none of) the opened rows'
// obstacle vertices, fades for its frames and frees what it saved, each with its log line.
TEST_F(SmallMapRules, AShortCutMapStillRunsItsDawn) {
  setMapSize(40, 50);
  gCutMap = 1;
  gSmallMapOpened = 0;
  fadeOpenedMap();
  const int32_t savedSpeed = dawn_speed;
  dawn_speed = 128;
  ScopedTempDir dir;
  openDebugLogs();
  gSmallMapOpened = 1;
  fadeOpenedMap();  // level 1, then 129
  closeDebugLogsForTests();
  EXPECT_NE(dir.read("DEBUG.LOG").find("Fading vertex no: 0\n"), std::string::npos);
  openDebugLogs();
  fadeOpenedMap();  // 129 becomes 257: the dawn ends
  closeDebugLogsForTests();
  EXPECT_NE(dir.read("DEBUG.LOG").find("Deleting light data\n"), std::string::npos);
  dawn_speed = savedSpeed;
  gSmallMapOpened = 0;
  fadeOpenedMap();
  gCutMap = 0;
}

// A cut map starts closed at every level start: played again in the same run (a restart after a loss),
// the camera's row limit is back to 59 and the opening dawns once more.
TEST_F(SmallMapRules, ACutMapStartsClosedAgainWhenTheLevelStartsAgain) {
  std::vector<GroundCell> savedGround(&GroundMap[0][0], &GroundMap[0][0] + MAX_MAP_SIZE * MAX_MAP_SIZE);
  const int32_t savedSpeed = dawn_speed;
  setMapSize(40, 81);
  gCutMap = 1;
  dawn_speed = 64;
  updateLevelData();
  EXPECT_EQ(gCutMapCameraRows, 59);
  openSmallMap();
  ASSERT_EQ(gCutMapCameraRows, 83);
  for (int i = 0; i < 8; ++i) fadeOpenedMap();  // the first dawn runs to its end
  updateLevelData();                             // the level starts again
  EXPECT_EQ(gCutMapCameraRows, 59);
  EXPECT_EQ(gSmallMapOpened, 0);
  EXPECT_EQ(gPlayableRows, 63);
  GroundMap[70][5].lightR = 200;
  openSmallMap();
  EXPECT_EQ(GroundMap[70][5].lightR, 0) << "the opened rows dawn from black again";
  // A level start while a dawn runs ends it: the old level's saved light is not put back.
  updateLevelData();
  GroundMap[70][5].lightR = 120;
  fadeOpenedMap();
  EXPECT_EQ(GroundMap[70][5].lightR, 120);
  EXPECT_EQ(gCutMapCameraRows, 59);
  std::copy(savedGround.begin(), savedGround.end(), &GroundMap[0][0]);
  dawn_speed = savedSpeed;
  gCutMap = 0;
  updateLevelData();
}

// The blinking base marks are 2D screen drawing: they reach the screen's edge beyond the 3D view's
// one-pixel frame, and only landed bases get them.
namespace {
// Draws the small map's marks over a black headless screen at that frame (rotation 0 on the 32 x 20
// map: cell (x, y) lands at (centre x - 22 + [341 x / 256], centre y - 14 + ...)) and returns the screen.
std::vector<uint16_t> drawMarksOnBlack(int frame) {
  PlatformOptions o;
  o.forceHeadless = true;
  EXPECT_TRUE(platInit(o));
  openDisplay();
  analysePixelFormat(PlatPixelMasks{0xF800, 0x07E0, 0x001F});
  const int savedView[4] = {gViewX, gViewY, gViewWidth, gViewHeight};
  const int savedFrame = gFrameCounter, savedCentre[2] = {gMapCentreX, gMapCentreY};
  const ViewParams savedCamera = view;
  Robot* const robots = gRobots;
  gRobots = nullptr;
  setViewport(1, 1, 638, 478);
  view = ViewParams{0, -40, 3200.0f, 2000.0f, -2000.0f};
  setupCamera();
  gFrameCounter = frame;
  gMapCentreX = 30, gMapCentreY = 14;
  std::vector<uint16_t> screen;
  EXPECT_EQ(lockFrame(), 1);
  if (gScreenPtr) {
    const int pitch = gScreenPitch / 2;
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) gScreenPtr[y * pitch + x] = 0;
    drawSmallMapMarks();
    screen.resize(640 * 480);
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) screen[y * 640 + x] = gScreenPtr[y * pitch + x];
    unlockFrame();
  }
  gRobots = robots;
  view = savedCamera;
  gFrameCounter = savedFrame;
  gMapCentreX = savedCentre[0], gMapCentreY = savedCentre[1];
  gViewX = savedView[0], gViewY = savedView[1], gViewWidth = savedView[2], gViewHeight = savedView[3];
  closeDisplay();
  platShutdown();
  return screen;
}
}  // namespace

TEST_F(SmallMapRules, BlinkingBaseMarksReachTheScreenEdgeForLandedBasesOnly) {
  bases_blink = 1;
  gMainBases[0].state = BASE_ACTIVE;  // cell (0, 0): a mark from (6, -2) to (10, 2)
  gMainBases[1].state = BASE_FALLING;
  gMainBases[1].cellX = 10, gMainBases[1].cellY = 5;  // would be at (21, 7)
  // The pulse at its brightest (frame 16): white marks.
  const std::vector<uint16_t> screen = drawMarksOnBlack(16);
  ASSERT_EQ(screen.size(), 640u * 480u);
  const uint16_t white = makeScreenPixel(255, 255, 255);
  EXPECT_EQ(screen[0 * 640 + 8], white) << "the screen's top row, outside the 3D view";
  EXPECT_EQ(screen[2 * 640 + 10], white);
  EXPECT_EQ(screen[7 * 640 + 21], 0) << "a falling base has no mark";
}

TEST_F(SmallMapRules, BlinkingBaseMarksPulseBetweenWhiteAndTheBaseRecordsColour) {
  SavedPlayerColours saved;
  saved.Save();
  setPlayerColours(0, "0,0,0", "255,0,0");
  // The level's .lgd record carries a colour of its own for the base, which the player's fill does not.
  gMainBases[0].state = BASE_ACTIVE;
  gMainBases[0].colour[0] = 0.0f, gMainBases[0].colour[1] = 40.0f, gMainBases[0].colour[2] = 200.0f;
  const struct {
    int blink;
    int frame;
    int r, g, b;  // half way (frame 0) each channel is [127.5 + colour / 2]
    int x, y;     // a pixel of the mark
  } cases[] = {{1, 0, 128, 148, 228, 8, 0}, {2, 0, 128, 148, 228, 9, 1}, {1, 48, 0, 40, 200, 10, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frame);
    bases_blink = c.blink;
    const std::vector<uint16_t> screen = drawMarksOnBlack(c.frame);
    ASSERT_EQ(screen.size(), 640u * 480u);
    EXPECT_EQ(screen[c.y * 640 + c.x], makeScreenPixel(c.r, c.g, c.b));
  }
  saved.Restore();
}

TEST_F(SmallMapRules, HitTestGivesTheCellAndTheRightButtonMovesTheCamera) {
  view = ViewParams{0, -40, 1000.0f, 1000.0f, -2000.0f};
  setupCamera();
  gMapCentreX = 500, gMapCentreY = 200;
  gMapWorldWidth = 32 * 200.0f, gMapWorldHeight = 20 * 200.0f;
  int cx = 0, cy = 0;
  struct Case {
    int mx, my;
    int result, cellX, cellY;
  } cases[] = {
      {500, 200, 1, 16, 10},             // the centre
      {500 - 21, 200 - 13, 1, 0, 0},     // near the top-left corner
      {500 - 22, 200, 0, 0, 0},          // left of the map
      {500 + 22, 200, 0, 0, 0},          // the far edge is outside
  };
  for (const Case& c : cases) {
    mouseTo(c.mx, c.my);
    cx = cy = 0;
    EXPECT_EQ(smallMapHitTest(&cx, &cy), c.result) << c.mx << "," << c.my;
    if (c.result == 1) {
      EXPECT_EQ(cx, c.cellX);
      EXPECT_EQ(cy, c.cellY);
    }
  }
  InputMessage press{};
  press.message = MSG_RBUTTONDOWN;
  press.x = 510, press.y = 190;
  trackInputState(&press);
  EXPECT_EQ(smallMapHitTest(&cx, &cy), 2);
  EXPECT_EQ(cx, -1);
  EXPECT_EQ(cy, -1);
  EXPECT_FLOAT_EQ(view.x, 32 * 100.0f + 10 * 150.0f);
  EXPECT_FLOAT_EQ(view.y, 20 * 100.0f - 10 * 150.0f);

  // The game's input takes a right press on the map the same way.
  press.x = 490, press.y = 205;
  trackInputState(&press);
  EXPECT_EQ(dispatchGameInput(press), 0);
  EXPECT_FLOAT_EQ(view.x, 32 * 100.0f - 10 * 150.0f);
  EXPECT_FLOAT_EQ(view.y, 20 * 100.0f + 5 * 150.0f);
}
}  // namespace

// Whose robots the map marks: those the local player's robots have spotted, whether or not the view shows
// them this frame.
class SmallMapRobots : public logictest::WorldTest {};

TEST_F(SmallMapRobots, RobotsShowOnceSpottedWhateverTheView) {
  human_player_nr = 0;
  struct Case {
    int owner;
    uint8_t spotted;
    uint8_t inView;
    int allVisible;
    bool shown;
  };
  const Case cases[] = {
      {0, 1, 0, 0, true},   // our own (spotted by the marking), out of the view
      {1, 1, 0, 0, true},   // an enemy our robots have seen, out of the view
      {1, 0, 1, 0, false},  // an enemy nobody spotted, though the view shows it
      {1, 0, 0, 0, false},  // an enemy nobody spotted, out of the view
      {-1, 1, 0, 0, true},  // a spotted robot without a player
      {-1, 0, 1, 0, false}, // an unspotted robot without a player
      {2, 0, 0, 1, true},   // the debug switch shows everyone
  };
  const int32_t savedAll = all_visible;
  for (const Case& c : cases) {
    Robot* r = robotAt(c.owner < 0 ? 1 : c.owner, 5, 5);
    ASSERT_NE(r, nullptr);
    r->owner = c.owner;
    r->spotted = c.spotted;
    r->draw.visible = c.inView;
    all_visible = c.allVisible;
    EXPECT_EQ(robotShownOnSmallMap(r), c.shown)
        << "owner " << c.owner << " spotted " << int(c.spotted) << " in view " << int(c.inView);
    r->to_be_removed = 1;  // dying: still on the battlefield until it is deleted
    EXPECT_EQ(robotShownOnSmallMap(r), c.shown) << "a dying robot keeps its mark";
    removeDeadRobots();
  }
  all_visible = savedAll;
}
