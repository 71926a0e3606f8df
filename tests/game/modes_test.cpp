// The mode loop over the stand-in modes and the loading screen's progress bar.
#include "core/modes.h"
#include "game/modes.h"
#include "ui/loading_screen.h"
#include "core/adjust.h"
#include "core/ini.h"
#include "core/log.h"
#include "core/startup.h"
#include "core/tables.h"
#include "battlefield/main_bases.h"
#include "battlefield/weather.h"
#include "engine3d/pixel_format.h"
#include "platform/input.h"
#include "platform/platform.h"
#include "platform/window.h"
#include "render/render.h"
#include "ui/gameplay.h"
#include "ui/logicgfx.h"
#include "tests/engine3d/engine_fixture.h"
#include "tests/game/game_start_fixture.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {
uint32_t gFakeNow = 0;
uint32_t fakeClock() { return gFakeNow; }

std::vector<uint8_t> redTga() {
  std::vector<uint8_t> t(18, 0);
  t[2] = 2;
  t[12] = 640 & 255;
  t[13] = 640 >> 8;
  t[14] = 480 & 255;
  t[15] = 480 >> 8;
  t[16] = 24;
  t[17] = 0x20;
  for (int i = 0; i < 640 * 480; ++i) {
    t.push_back(0);
    t.push_back(0);
    t.push_back(255);
  }
  return t;
}

std::vector<std::string> modes;
int recordMode(int mode, int next) {
  modes.push_back(guiModeName(mode));
  return next;
}
int fakeLoading() { return recordMode(GUI_MODE_LOADING, GUI_MODE_MENU); }
int menuCalls = 0;
int fakeMenu() { return recordMode(GUI_MODE_MENU, ++menuCalls == 1 ? GUI_MODE_GAMEPLAY : GUI_MODE_QUIT); }
int fakeGameplay() { return recordMode(GUI_MODE_GAMEPLAY, 99); }  // a bad result goes to the menu
}  // namespace

TEST(Modes, LoopRunsModesUntilQuit) {
  ScopedTempDir dir;
  openDebugLogs();
  platSetClock(fakeClock);
  ModeFunction saved[16];
  std::copy(gModeFunctions, gModeFunctions + 16, saved);
  gModeFunctions[GUI_MODE_LOADING - 1] = fakeLoading;
  gModeFunctions[GUI_MODE_MENU - 1] = fakeMenu;
  gModeFunctions[GUI_MODE_GAMEPLAY - 1] = fakeGameplay;
  gQuitToLauncher = 1;
  gRunLauncherOnExit = 0;
  ModeMachine();
  std::copy(saved, saved + 16, gModeFunctions);
  platSetClock(nullptr);
  EXPECT_EQ(gRunLauncherOnExit, 1);
  gQuitToLauncher = gRunLauncherOnExit = 0;
  EXPECT_EQ(modes, (std::vector<std::string>{"GUI_MODE_LOADING", "GUI_MODE_MENU", "GUI_MODE_GAMEPLAY",
                                              "GUI_MODE_MENU"}));
  closeDebugLogsForTests();
  std::string log = dir.read("DEBUG.LOG");
  EXPECT_EQ(log.find("Launching GUI_MODE_LOADING...\nNew mode is GUI_MODE_MENU...\n"), 0u) << log;
  EXPECT_NE(log.find("New mode is GUI_MODE_QUIT...\n"), std::string::npos);
}

TEST(Modes, ProgressBarBoxes) {
  ScopedTempDir dir;
  std::vector<uint8_t> tga = redTga();
  dir.write("loading.tga", std::string(tga.begin(), tga.end()));
  PlatformOptions o;
  o.forceHeadless = true;
  ASSERT_TRUE(platInit(o));
  gGamma = 1.0f;
  initGammaTable();
  openDisplay();
  resetModesForTests();
  gLoadingActive = true;
  auto pixel = [](int x, int y) { return platLastFrame()[static_cast<size_t>(y) * 640 + x]; };
  const uint16_t grey = makeScreenPixel(64, 64, 64), red = makeScreenPixel(255, 0, 0);
  loadingStep("first");
  // No box filled: outlines at x = 169, 185, ... 457, each 14 wide, from y = 300 to 310.
  for (int i = 0; i < LOADING_STEPS; ++i) {
    int x = 169 + 16 * i;
    EXPECT_EQ(pixel(x, 300), grey) << i;
    EXPECT_EQ(pixel(x + 14, 310), grey) << i;
    EXPECT_EQ(pixel(x + 5, 305), red) << i;
  }
  EXPECT_EQ(pixel(168, 305), red);
  loadingStep("second");
  EXPECT_EQ(pixel(169 + 5, 305), makeScreenPixel(0, 255, 0));  // the first box is green
  EXPECT_EQ(pixel(185 + 5, 305), red);
  for (int i = 2; i < 25; ++i) loadingStep("more");
  EXPECT_EQ(pixel(169 + 16 * 18 + 5, 305), makeScreenPixel(255 * 18 / 19, 255 - 255 * 18 / 19, 0));
  gLoadingActive = false;
  resetModesForTests();
}

namespace {
class GameStart : public GameStartTest {};
}  // namespace

// The game's start-up selects the texture bank of an ordinary level, as a level load does.
TEST_F(GameStart, StartUpSelectsTheOrdinaryLevelsTextureBank) {
  write("maps/levels.txt", "1\nlev_01\n0\n");  // one level in the lists, not the generated ones
  gSelectedTextureBanks = 0;
  InitGame();
  EXPECT_EQ(enginetest::gFatalCount, 0) << log();
  EXPECT_TRUE(logHas("Initialization time"));
  EXPECT_EQ(gSelectedTextureBanks, 1u);
}

// The software build shows no weather: its start-up leaves the push table, the fall direction and the
// ready flag as they were.
TEST_F(GameStart, TheSoftwareStartUpLeavesTheWeatherTablesAlone) {
  float savedPush[256][3], savedFall[3];
  std::memcpy(savedPush, gWeatherPush, sizeof savedPush);
  std::memcpy(savedFall, gFallDirection, sizeof savedFall);
  const int32_t savedReady = gWeatherQuadsReady;
  for (auto& p : gWeatherPush) p[0] = p[1] = p[2] = 9.0f;
  gFallDirection[0] = gFallDirection[1] = gFallDirection[2] = 0.0f;
  gWeatherQuadsReady = 0;
  InitGame();
  const float push[3] = {gWeatherPush[1][0], gWeatherPush[1][1], gWeatherPush[1][2]};
  const float fall[3] = {gFallDirection[0], gFallDirection[1], gFallDirection[2]};
  const int32_t ready = gWeatherQuadsReady;
  std::memcpy(gWeatherPush, savedPush, sizeof savedPush);
  std::memcpy(gFallDirection, savedFall, sizeof savedFall);
  gWeatherQuadsReady = savedReady;
  EXPECT_EQ(enginetest::gFatalCount, 0) << log();
  for (float v : push) EXPECT_EQ(v, 9.0f);
  for (float v : fall) EXPECT_EQ(v, 0.0f);
  EXPECT_EQ(ready, 0);
}

// The start-up fills the loading bar: twenty steps, the last box lit by the last of them.
TEST_F(GameStart, StartUpFillsTheLoadingBar) {
  resetModesForTests();
  gLoadingActive = true;
  InitGame();
  const int steps = gLoadingStepCount;
  gLoadingActive = false;
  resetModesForTests();
  EXPECT_EQ(enginetest::gFatalCount, 0) << log();
  EXPECT_EQ(steps, LOADING_STEPS + 1);
}

// The start-up reads the shops' offer from the file the side selection reads too, so a first start
// offers in the shop what a later start does.
TEST_F(GameStart, StartUpReadsTheShopsOfferFromTheLevelFile) {
  gSideHeadCount[0] = gSideHeadCount[1] = gSideLegsCount[0] = gSideLegsCount[1] = 0;
  InitGame();
  EXPECT_EQ(enginetest::gFatalCount, 0) << log();
  const int startUp[4] = {gSideHeadCount[0], gSideHeadCount[1], gSideLegsCount[0], gSideLegsCount[1]};
  IniFile levelIni("level1.ini");
  InitHeadsLegs(levelIni);
  const int sideSelection[4] = {gSideHeadCount[0], gSideHeadCount[1], gSideLegsCount[0], gSideLegsCount[1]};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(startUp[i], 8) << i;
    EXPECT_EQ(sideSelection[i], startUp[i]) << i;
  }
}

// The hardware builds' set-up of the weather (their start-up's first step): the push table and the fall
// direction.
TEST(Modes, TheHardwareWeatherSetUpFillsThePushTable) {
  float savedPush[256][3], savedFall[3];
  std::memcpy(savedPush, gWeatherPush, sizeof savedPush);
  std::memcpy(savedFall, gFallDirection, sizeof savedFall);
  const int32_t savedReady = gWeatherQuadsReady;
  for (auto& p : gWeatherPush) p[0] = p[1] = p[2] = 9.0f;
  gFallDirection[0] = gFallDirection[1] = gFallDirection[2] = 0.0f;
  setUpWeatherQuads();
  EXPECT_FLOAT_EQ(gWeatherPush[1][0], 1.0f);
  EXPECT_FLOAT_EQ(gWeatherPush[1][1], 0.0f);
  EXPECT_FLOAT_EQ(gWeatherPush[1][2], -0.4f);
  EXPECT_FLOAT_EQ(gWeatherPush[5][2], -1.0f);
  EXPECT_FLOAT_EQ(gWeatherPush[200][0], 0.0f);
  EXPECT_FLOAT_EQ(gFallDirection[0], -0.3f);
  EXPECT_FLOAT_EQ(gFallDirection[1], -0.2f);
  EXPECT_FLOAT_EQ(gFallDirection[2], 1.0f);
  EXPECT_EQ(gWeatherQuadsReady, 1);
  std::memcpy(gWeatherPush, savedPush, sizeof savedPush);
  std::memcpy(gFallDirection, savedFall, sizeof savedFall);
  gWeatherQuadsReady = savedReady;
}

namespace {
int quitAtOnce() { return GUI_MODE_QUIT; }
}  // namespace

// Before it returns, the mode loop pauses a second so the last sounds and the screen settle; a run
// without a display pauses too.
TEST(Modes, PausesASecondBeforeReturningWithoutADisplay) {
  PlatformOptions o;
  o.forceHeadless = true;
  ASSERT_TRUE(platInit(o));
  ASSERT_TRUE(platIsHeadless());
  ModeFunction saved[16];
  std::copy(gModeFunctions, gModeFunctions + 16, saved);
  gModeFunctions[GUI_MODE_LOADING - 1] = quitAtOnce;
  const auto start = std::chrono::steady_clock::now();
  ModeMachine();
  const auto took = std::chrono::steady_clock::now() - start;
  std::copy(saved, saved + 16, gModeFunctions);
  EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(took).count(), 1000);
}

// A quit asked for from outside the program (the window's close, a termination signal) ends the loop
// without the second's pause, so the program ends soon after it was asked; the program's own quit (the
// menu's exit) still pauses.
TEST(Modes, AQuitAskedForFromOutsideSkipsThePause) {
  PlatformOptions o;
  o.forceHeadless = true;
  ASSERT_TRUE(platInit(o));
  platSetClock(fakeClock);  // platSleep counts the milliseconds asked for and returns at once
  ModeFunction saved[16];
  std::copy(gModeFunctions, gModeFunctions + 16, saved);
  gModeFunctions[GUI_MODE_LOADING - 1] = quitAtOnce;
  enum How { OWN, CLOSE, SIGNAL };
  const struct {
    How how;
    const char* name;
    uint64_t pause;
  } cases[] = {{OWN, "the program's own quit", 1000}, {CLOSE, "the window's close", 0}, {SIGNAL, "SIGTERM", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platClearInput();
    if (c.how == CLOSE) platSetInputScriptText("0 close\n");
    if (c.how == SIGNAL) {
      // Raised only while the platform's own handler would take it (a default one would end the tests).
      struct sigaction current {};
      ASSERT_EQ(sigaction(SIGTERM, nullptr, &current), 0);
      ASSERT_NE(current.sa_handler, SIG_DFL);
      raise(SIGTERM);
    }
    platPumpEvents();
    EXPECT_EQ(platQuitFromOutside(), c.how != OWN);
    const uint64_t before = platSleptMilliseconds();
    ModeMachine();
    EXPECT_EQ(platSleptMilliseconds() - before, c.pause);
  }
  std::copy(saved, saved + 16, gModeFunctions);
  platClearInput();
  platSetClock(nullptr);
  platShutdown();
}

// The loading leads to the main menu, on a first start (no side played yet) as on a returning player's.
TEST_F(GameStart, LoadingLeadsToTheMainMenu) {
  const int savedSide = gLastSidePlayed;
  for (int side : {0, 2}) {
    gLastSidePlayed = side;
    const int stepsBefore = gLoadingStepCount;
    EXPECT_EQ(RunLoading(), GUI_MODE_MENU) << "LastSidePlayed " << side;
    // The loading mode sets its flag and counts its steps on; it frees only its picture.
    EXPECT_TRUE(gLoadingActive);
    EXPECT_GT(gLoadingStepCount, stepsBefore);
  }
  gLastSidePlayed = savedSide;
  gLoadingActive = false;
  resetModesForTests();
  EXPECT_EQ(enginetest::gFatalCount, 0) << log();
}
