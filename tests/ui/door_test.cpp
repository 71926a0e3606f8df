// The door's motion, drawing, title and hint line.
#include "battlefield/level_data.h"
#include "core/memory.h"
#include "core/startup.h"
#include "platform/platform.h"
#include "core/log.h"
#include "tests/support/font_fixture.h"
#include "tests/support/test_support.h"
#include "tests/ui/ui_fixture.h"
#include "tools/formats/interface_pictures.h"
#include "ui/door.h"
#include "ui/fonts.h"

#include <chrono>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <vector>

class Door : public UiFrame {
 protected:
  void SetUp() override {
    UiFrame::SetUp();
    savedMode_ = gInputMode;
    gInputMode = 1;  // record mode: a step on every call
    // The sample door picture in the screen's format.
    const std::vector<uint8_t> rgb = kv_formats::doorPictureRgb();
    gDoor.width = 640;
    gDoor.height = 480;
    gDoor.picture = static_cast<uint16_t*>(allocMemory(640 * 480 * 2, __FILE__, __LINE__));
    for (size_t i = 0; i < 640 * 480; ++i) gDoor.picture[i] = makeScreenPixel(rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2]);
    gDoor.strip = static_cast<uint16_t*>(allocMemory(DOOR_STRIP_ROWS * 640 * 2, __FILE__, __LINE__));
    std::memcpy(gDoor.strip, gDoor.picture + DOOR_STRIP_TOP * 640, DOOR_STRIP_ROWS * 640 * 2);
    resetDoor();
  }
  void TearDown() override {
    freeDoorBitmap();
    resetDoor();
    gInputMode = savedMode_;
    UiFrame::TearDown();
  }
  int savedMode_ = 0;
};

TEST_F(Door, ClosingAcceleratesAndSnapsShutAfterFifteenSteps) {
  closeDoor();
  const int expected[] = {1, 5, 12, 22, 35, 51, 70, 92, 117, 145, 176, 210, 247, 287, 330};
  for (int position : expected) {
    stepDoor();
    EXPECT_EQ(door_advance, position);
    if (position <= 320) drawDoor();
  }
  drawDoor();
  EXPECT_EQ(door_advance, 320);
  EXPECT_EQ(door_dx, 0);
  EXPECT_EQ(gDoor.active, 1);
  stepDoor();
  EXPECT_EQ(door_advance, 320);  // stays closed until opened
  // Closed, the whole picture is on the screen.
  EXPECT_EQ(std::memcmp(frame_.data(), gDoor.picture, 640 * 480 * 2), 0);
}

TEST_F(Door, OpeningMovesOutAndTheDoorGoesIdle) {
  openDoor();
  int steps = 0;
  while (gDoor.active && steps < 100) {
    stepDoor();
    drawDoor();
    ++steps;
  }
  EXPECT_EQ(steps, 15);  // the 15th step takes it below 0 and its draw makes it idle
  EXPECT_EQ(door_advance, 0);
  // An idle door draws nothing.
  frame_.assign(frame_.size(), 0);
  drawDoor();
  EXPECT_EQ(painted(), 0);
}

TEST_F(Door, LiveModeStepsOnlyEveryThirtyMilliseconds) {
  gInputMode = 0;
  closeDoor();
  gDoor.lastTick = platTicks();
  stepDoor();
  EXPECT_EQ(door_advance, 0);
  gDoor.lastTick = platTicks() - 31;
  stepDoor();
  EXPECT_EQ(door_advance, 1);
}

TEST_F(Door, TheHalvesShowTheirHalvesOfThePicture) {
  closeDoor();
  door_advance = 100;
  drawDoor();
  EXPECT_EQ(px(0, 0), gDoor.picture[220]);
  EXPECT_EQ(px(99, 300), gDoor.picture[300 * 640 + 319]);
  EXPECT_EQ(px(540, 10), gDoor.picture[10 * 640 + 320]);
  EXPECT_EQ(px(100, 10), 0);
  EXPECT_EQ(px(539, 10), 0);
}

TEST_F(Door, ASmallPictureIsDrawnAsFarAsItGoes) {
  freeDoorBitmap();
  gDoor.width = 400;
  gDoor.height = 100;
  gDoor.picture = static_cast<uint16_t*>(allocMemory(400 * 100 * 2, __FILE__, __LINE__));
  for (int i = 0; i < 400 * 100; ++i) gDoor.picture[i] = 0x1111;
  closeDoor();
  door_advance = 320;
  drawDoor();
  EXPECT_EQ(painted(), 2 * 80 * 100);
  // Titles clip to the picture, not to the screen.
  ASSERT_TRUE(loadSampleFontsForTests());
  printOnDoor(gFontBigfont, 380, 90, "WWWW", -1);
  EXPECT_EQ(gScreenPtr, frame_.data());
  EXPECT_EQ(gTextTargetWidth, 640);
  freeSampleFontsForTests();
}

// A door picture lower than the title band keeps the rows of the band it has, and a new title erases
// the old one there; a picture that ends above the band keeps nothing and the title stays.
TEST_F(Door, ALowPictureKeepsTheTitleBandRowsItHas) {
  ASSERT_TRUE(loadSampleFontsForTests());
  const struct {
    int height, titleY;
    bool erased;
  } cases[] = {{161, 120, true}, {100, 95, true}, {60, 59, false}, {20, 19, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.height);
    freeDoorBitmap();
    gDoor.width = 640;
    gDoor.height = c.height;
    const size_t n = static_cast<size_t>(640) * c.height;
    gDoor.picture = static_cast<uint16_t*>(allocMemory(n * 2, __FILE__, __LINE__));
    for (size_t i = 0; i < n; ++i) gDoor.picture[i] = static_cast<uint16_t>(0x0841 * (i % 7));
    const std::vector<uint16_t> clean(gDoor.picture, gDoor.picture + n);
    keepDoorStrip();
    EXPECT_TRUE(std::equal(clean.begin(), clean.end(), gDoor.picture)) << "keeping the band changes nothing";
    printOnDoor(gFontBigfont, 300, c.titleY, "WWWW", makeScreenPixel(255, 255, 255));
    ASSERT_FALSE(std::equal(clean.begin(), clean.end(), gDoor.picture)) << "the title is printed";
    restoreDoorStrip();
    EXPECT_EQ(std::equal(clean.begin(), clean.end(), gDoor.picture), c.erased);
  }
  freeSampleFontsForTests();
}

TEST_F(Door, HintsShowOnlyOnTheFirstSinglePlayerLevelBeforeTwoRestarts) {
  const int32_t savedLevel = gdata.level, savedRestarts = gRestartCount;
  const struct {
    int level, restarts;
    bool shown;
  } cases[] = {{0, 0, true}, {0, 1, true}, {0, 2, false}, {1, 0, false}};
  for (const auto& c : cases) {
    gdata.level = c.level;
    gRestartCount = c.restarts;
    showHint("Drag to select");
    EXPECT_EQ(gHintText != nullptr, c.shown) << c.level << " " << c.restarts;
  }
  showHint(nullptr);
  EXPECT_EQ(gHintText, nullptr);
  gdata.level = savedLevel;
  gRestartCount = savedRestarts;
}

TEST_F(Door, GoldenThreeStepsOfTheClosingDoorWithTheTitle) {
  ASSERT_TRUE(loadSampleFontsForTests());
  showLevelTitleOnDoor("Outpost Kestrel");
  closeDoor();
  for (int step = 0; step < 9; ++step) stepDoor();  // 117
  drawDoor();
  expectGolden("door-117");
  frame_.assign(frame_.size(), 0);
  stepDoor();
  stepDoor();  // 176
  drawDoor();
  expectGolden("door-176");
  frame_.assign(frame_.size(), 0);
  for (int step = 0; step < 4; ++step) stepDoor();
  drawDoor();  // closed: the title in full
  expectGolden("door-closed");
  // A new title replaces the old one completely, also where the old one ran past the plate.
  showLevelTitleOnDoor("Glass River");
  drawDoor();
  expectGolden("door-closed-second-title");
  showLevelTitleOnDoor(nullptr);
  EXPECT_EQ(std::memcmp(gDoor.picture + DOOR_STRIP_TOP * 640, gDoor.strip, DOOR_STRIP_ROWS * 640 * 2), 0);
  freeSampleFontsForTests();
}

TEST_F(Door, WaitForDoorSleepsOnlyWhatIsLeftOfTheCloseTime) {
  ScopedTempDir dir;
  openDebugLogs();
  const int32_t saved = door_sleep;
  door_sleep = 40;
  closeDoor();
  waitForDoor();
  gDoor.closeTime = platTicks() - 1000;  // long closed: no sleep
  waitForDoor();
  door_sleep = saved;
  closeDebugLogsForTests();
  const std::string log = dir.read("DEBUG.LOG");
  size_t first = log.find("wait for door\n");
  ASSERT_NE(first, std::string::npos) << log;
  size_t time = log.find("time: ", first);
  ASSERT_NE(time, std::string::npos) << log;
  size_t second = log.find("wait for door\n", time);
  ASSERT_NE(second, std::string::npos);
  EXPECT_EQ(log.find("time: ", second), std::string::npos) << log;
  const int left = std::atoi(log.c_str() + time + 6);
  EXPECT_GT(left, 0);
  EXPECT_LE(left, 40);
}

// A suite of its own: the headless platform stays headless for the rest of its process.
class DoorHeadless : public Door {};

TEST_F(DoorHeadless, AHeadlessRunStartsTheVideoWithoutWaitingForTheDoor) {
  ScopedTempDir dir;
  openDebugLogs();
  PlatformOptions o;
  o.forceHeadless = true;
  ASSERT_TRUE(platInit(o));
  const int32_t saved = door_sleep;
  door_sleep = 20000;  // a wait this long would show however loaded the machine is
  closeDoor();
  const auto start = std::chrono::steady_clock::now();
  waitForDoor();
  const auto waited = std::chrono::steady_clock::now() - start;
  door_sleep = saved;
  platShutdown();
  closeDebugLogsForTests();
  EXPECT_LT(waited, std::chrono::seconds(10));
  // The log still says what a watched run would have waited.
  const std::string log = dir.read("DEBUG.LOG");
  const size_t time = log.find("wait for door\ntime: ");
  ASSERT_NE(time, std::string::npos) << log;
  EXPECT_GT(std::atoi(log.c_str() + time + 20), 10000);
}
