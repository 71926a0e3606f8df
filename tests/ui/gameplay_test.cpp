// The game frame's switches: repeated display runs, battlefield-only and calculate-only frames, the
// no-draw mode, the earthquake and Esc while the door closes.
#include "core/log.h"
#include "engine3d/pixel_format.h"
#include "core/modes.h"
#include "core/startup.h"
#include "core/tables.h"
#include "logic/logic_loop.h"
#include "platform/input.h"
#include "platform/platform.h"
#include "platform/window.h"
#include "render/render.h"
#include "ui/camera_control.h"
#include "ui/door.h"
#include "ui/gameplay.h"
#include "game/gameplay_mode.h"
#include "ui/main_window.h"
#include "battlefield/level_data.h"
#include "robots/robot.h"
#include "ui/view.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace {
class GameFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    PlatformOptions o;
    o.forceHeadless = true;
    ASSERT_TRUE(platInit(o));
    gGamma = 1.0f;
    initGammaTable();
    openDisplay();
    // Recording mode: every run of the logic is exactly one logic frame.
    gInputMode = 1;
    gLogicRunning = true;
    gPaused = false;
    resetDoor();
    gPendingMode = 0;
    // No key held, no camera flight or request left by a test before: only these tests move the view.
    resetInputStateForTests();
    resetCameraControl();
    resetFrameHistoryForTests();
  }
  void TearDown() override {
    gInputMode = 0;
    gLogicRunning = false;
    register_stress = force_only_battlefield = calc_only = earthquake_delta = 0;
    gNoDrawMode = 0;
    gEarthquakeFrames = 0;
    gPendingMode = 0;
    resetDoor();
    // The last frame may have been a half-size one: later tests draw at full size.
    resetFrameHistoryForTests();
    closeDisplay();
    platShutdown();
  }
  struct Counts {
    uint32_t presents, logicFrames;
  };
  Counts tick() {
    const uint32_t p = platPresentCount(), l = gLogicFrame;
    gameDisplay();
    return {platPresentCount() - p, gLogicFrame - l};
  }
};

TEST_F(GameFrame, SwitchesDecideWhatIsShownAndWhetherTheLogicRuns) {
  struct Case {
    const char* name;
    int registerStress, onlyBattlefield, calcOnly, noDraw;
    uint32_t presents, logicFrames;
  } cases[] = {
      {"plain frame", 0, 0, 0, 0, 1, 1},
      {"register_stress 1", 1, 0, 0, 0, 1, 1},
      {"register_stress 3", 3, 0, 0, 0, 3, 1},
      {"force_only_battlefield", 0, 1, 0, 0, 0, 0},
      {"calc_only", 0, 0, 1, 0, 0, 1},
      {"no-draw mode", 0, 0, 0, 1, 0, 1},
      {"no-draw mode, stress 3", 3, 0, 0, 1, 0, 1},
  };
  for (const Case& c : cases) {
    register_stress = c.registerStress;
    force_only_battlefield = c.onlyBattlefield;
    calc_only = c.calcOnly;
    gNoDrawMode = static_cast<uint8_t>(c.noDraw);
    const Counts n = tick();
    EXPECT_EQ(n.presents, c.presents) << c.name;
    EXPECT_EQ(n.logicFrames, c.logicFrames) << c.name;
  }
}

TEST_F(GameFrame, TheEarthquakeShakesTheRotationAtMostItsStepAFrame) {
  earthquake_delta = 3;
  view.rotation = 100;
  gEarthquakeFrames = 5;
  // One shake step per drawn frame, for as many frames as the counter says.
  for (int frame = 1; frame <= 5; ++frame) {
    const int before = view.rotation;
    tick();
    EXPECT_EQ(gEarthquakeFrames, 5 - frame);
    const int step = static_cast<int>(view.rotation) - before;
    EXPECT_TRUE(step == 0 || step == 3 || step == -3) << "frame " << frame << " moved " << step;
  }
  tick();
  EXPECT_EQ(gEarthquakeFrames, 0);
}

// The word kept after the view belongs to it: a frame where only that word differs has moved the view.
TEST_F(GameFrame, TheWordKeptWithTheViewCountsAsAMove) {
  const ViewParams saved = view;
  const uint8_t savedRedraw = gForceRedraw;
  gForceRedraw = 0;
  EXPECT_TRUE(takeViewChange());  // the first frame never equals the last
  EXPECT_FALSE(takeViewChange());
  EXPECT_EQ(gCameraChanged, 0);
  view.word += 1;
  EXPECT_TRUE(takeViewChange());
  EXPECT_EQ(gCameraChanged, 1);
  EXPECT_FALSE(takeViewChange());
  view = saved;
  gForceRedraw = savedRedraw;
}

TEST(GameOverlay, CursorShapeFollowsTheSelectionAndAForeignRobotUnderTheMouse) {
  EXPECT_EQ(gameCursorShape(false, false), 1);
  EXPECT_EQ(gameCursorShape(true, false), 2);
  EXPECT_EQ(gameCursorShape(true, true), 3);
  EXPECT_EQ(gameCursorShape(false, true), 4);
}

TEST(GameOverlay, HalfResolutionWithoutThePackedColourPathOrWhileMovingInLowCostMode) {
  const uint8_t savedMmx = gMmxPresent;
  const int32_t savedMode = gLowQuality;
  struct Case {
    int mmx, lowCost, moved, onlyBattlefield;
    bool half;
  };
  const Case cases[] = {
      {0, 0, 0, 0, true},  {0, 0, 1, 0, true},  {0, 0, 0, 1, false}, {1, 0, 1, 0, false},
      {1, 1, 1, 0, true},  {1, 1, 0, 0, false}, {1, 2, 1, 0, false}, {1, 1, 1, 1, false},
  };
  for (const Case& c : cases) {
    gMmxPresent = static_cast<uint8_t>(c.mmx);
    gLowQuality = c.lowCost;
    EXPECT_EQ(halfResolutionFrame(c.moved != 0, c.onlyBattlefield != 0), c.half)
        << "mmx " << c.mmx << " low cost " << c.lowCost << " moved " << c.moved << " battlefield only " << c.onlyBattlefield;
  }
  gMmxPresent = savedMmx;
  gLowQuality = savedMode;
}

TEST_F(GameFrame, EscapeClosesTheDoorOnceAndTheModeEndsWhenItIsShut) {
  InputMessage esc{};
  esc.message = MSG_KEYDOWN;
  esc.param = KEY_ESCAPE;
  EXPECT_EQ(dispatchGameInput(esc), 0);
  EXPECT_EQ(gPendingMode, GUI_MODE_MENU);
  ASSERT_TRUE(gDoor.active);
  for (int i = 0; i < 4; ++i) tick();
  const int32_t advanced = door_advance;
  EXPECT_GT(advanced, 0);
  // A second Esc while the door is already closing leaves it where it is.
  EXPECT_EQ(dispatchGameInput(esc), 0);
  EXPECT_EQ(door_advance, advanced);
  EXPECT_EQ(gPendingMode, GUI_MODE_MENU);
  for (int i = 0; i < 40 && door_advance < 320; ++i) tick();
  EXPECT_EQ(door_advance, 320);
}

TEST_F(GameFrame, EnterAfterTheResultLeavesForTheEndOfTheLevel) {
  InputMessage enter{};
  enter.message = MSG_KEYDOWN;
  enter.param = KEY_RETURN;
  EXPECT_EQ(dispatchGameInput(enter), 0);
  EXPECT_EQ(gPendingMode, 0) << "Enter during the battle changes no mode";
  gGameResultText = "won";
  EXPECT_EQ(dispatchGameInput(enter), 0);
  EXPECT_EQ(gPendingMode, GUI_MODE_END_OF_LEVEL);
  gGameResultText = nullptr;
}
}  // namespace

namespace {
InputMessage keyDown(uint32_t key) {
  InputMessage m{};
  m.message = MSG_KEYDOWN;
  m.param = key;
  return m;
}
uint32_t letterKey(char c) { return KEY_A + static_cast<uint32_t>(c - 'A'); }

TEST_F(GameFrame, PauseStopsTheLogicAndTheSecondPressGoesOn) {
  ASSERT_EQ(dispatchGameInput(keyDown(letterKey('P'))), 0);
  EXPECT_TRUE(gPaused);
  EXPECT_EQ(tick().logicFrames, 0u);
  dispatchGameInput(keyDown(letterKey('P')));
  EXPECT_FALSE(gPaused);
  EXPECT_EQ(tick().logicFrames, 1u);
}

TEST_F(GameFrame, CheatKeysWinOnlyWithAHeldAndNeverInANetworkGame) {
  win_the_game = 0;
  dispatchGameInput(keyDown(letterKey('T')));
  EXPECT_EQ(win_the_game, 0) << "T alone";
  InputMessage a = keyDown(letterKey('A'));
  trackInputState(&a);
  gNetworkGame = 1;
  dispatchGameInput(keyDown(letterKey('T')));
  EXPECT_EQ(win_the_game, 0) << "network game";
  gNetworkGame = 0;
  dispatchGameInput(keyDown(letterKey('T')));
  EXPECT_EQ(win_the_game, 1);
  win_the_game = 0;
  resetInputStateForTests();
}

TEST_F(GameFrame, KeysOfTheCommandTable) {
  // Space opens the shop at once, the door reset.
  closeDoor();
  EXPECT_EQ(dispatchGameInput(keyDown(KEY_SPACE)), GUI_MODE_SHOP);
  EXPECT_FALSE(gDoor.active);
  // Q: the recording label's word; during playback also the no-draw mode.
  const uint8_t label = gRecordLabel;
  gInputMode = 2;
  dispatchGameInput(keyDown(letterKey('Q')));
  EXPECT_NE(gRecordLabel, label);
  EXPECT_EQ(gNoDrawMode, 1);
  gInputMode = 1;
  dispatchGameInput(keyDown(letterKey('Q')));
  EXPECT_EQ(gRecordLabel, label);
  EXPECT_EQ(gNoDrawMode, 1) << "only playback toggles the no-draw mode";
  gNoDrawMode = 0;
  // O (single step) acts only with the console unlocked.
  const int lock = qy_lock;
  qy_lock = 0;
  gSingleStep = false;
  dispatchGameInput(keyDown(letterKey('O')));
  EXPECT_FALSE(gSingleStep);
  qy_lock = 2860521;
  dispatchGameInput(keyDown(letterKey('O')));
  EXPECT_TRUE(gSingleStep);
  gSingleStep = false;
  qy_lock = lock;
  // F1: the key help (and the pause stipple).
  dispatchGameInput(keyDown(KEY_F1));
  EXPECT_EQ(gKeyHelpVisible, 1);
  dispatchGameInput(keyDown(KEY_F1));
  EXPECT_EQ(gKeyHelpVisible, 0);
}
// R (console unlocked) swaps the retrace wait between 2 and 0 and back, flipping the value 2 of any other
// wait (1 and 3 trade places); locked it does nothing.
TEST_F(GameFrame, RSwapsTheRetraceWaitBetweenTwoAndZero) {
  const int savedSwap = gSwapInterval, lock = qy_lock;
  qy_lock = 2860521;
  gSwapInterval = 2;
  const int expected[] = {0, 2, 0};
  for (const int e : expected) {
    dispatchGameInput(keyDown(letterKey('R')));
    EXPECT_EQ(gSwapInterval, e);
  }
  const struct {
    int before, after;
  } others[] = {{1, 3}, {3, 1}, {6, 4}};
  for (const auto& c : others) {
    gSwapInterval = c.before;
    dispatchGameInput(keyDown(letterKey('R')));
    EXPECT_EQ(gSwapInterval, c.after) << c.before;
  }
  gSwapInterval = 0;
  qy_lock = 0;
  dispatchGameInput(keyDown(letterKey('R')));
  EXPECT_EQ(gSwapInterval, 0) << "locked";
  qy_lock = lock;
  gSwapInterval = savedSwap;
}

// F4 turns the camera half round; with Ctrl it flies to base 3 instead (none here: no flight).
TEST_F(GameFrame, F4TurnsTheCameraRoundAndWithCtrlGoesToTheFourthBase) {
  view.rotation = 20;
  gCameraFlight.active = 0;
  dispatchGameInput(keyDown(KEY_F1 + 3));
  ASSERT_EQ(gCameraFlight.active, 1);
  EXPECT_EQ(gCameraFlight.target.rotation, 148);
  gCameraFlight.active = 0;
  InputMessage ctrl = keyDown(KEY_CONTROL);
  trackInputState(&ctrl);
  dispatchGameInput(keyDown(KEY_F1 + 3));
  EXPECT_EQ(gCameraFlight.active, 0);
  resetInputStateForTests();
  resetCameraControl();
}

// Keys as the window delivers them, through SDL's own queue, handed to the game as its loop does.
void pushSdlKeys(std::initializer_list<std::pair<SDL_Keycode, bool>> keys, uint16_t modifiers) {
  for (const auto& [key, down] : keys) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.sym = key;
    e.key.keysym.mod = key == SDLK_LALT && !down ? 0 : modifiers;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
  }
}
void runGameMessages() {
  InputMessage m;
  while (peekInputMessage(&m, true) && m.message != MSG_QUIT) dispatchGameInput(m);
}

// Alt+F4 is not F4 and Alt+Enter is not Enter: Alt combinations never reach the key table nor the
// game's keys, so the camera stays and a finished level is not left.
TEST_F(GameFrame, AltCombinationsFromTheWindowNeitherTurnTheCameraNorLeaveTheLevel) {
  platClearInput();
  platSetInputScriptText((std::to_string(platPresentCount() + 100000) + " quit\n").c_str());
  view.rotation = 20;
  gCameraFlight.active = 0;
  pushSdlKeys({{SDLK_LALT, true}, {SDLK_F4, true}}, KMOD_LALT);
  runGameMessages();
  EXPECT_EQ(gCameraFlight.active, 0);
  EXPECT_FALSE(isKeyDown(KEY_F1 + 3));
  EXPECT_FALSE(isKeyDown(KEY_MENU));
  pushSdlKeys({{SDLK_F4, false}, {SDLK_LALT, false}}, KMOD_LALT);
  runGameMessages();
  const char* savedResult = gGameResultText;
  gGameResultText = "over";
  pushSdlKeys({{SDLK_RETURN, true}, {SDLK_RETURN, false}}, KMOD_RALT);
  runGameMessages();
  EXPECT_EQ(gPendingMode, 0) << "Alt+Enter left the finished level";
  // The same keys without Alt act.
  pushSdlKeys({{SDLK_RETURN, true}, {SDLK_RETURN, false}}, 0);
  runGameMessages();
  EXPECT_EQ(gPendingMode, GUI_MODE_END_OF_LEVEL);
  gGameResultText = savedResult;
  gPendingMode = 0;
  resetDoor();
  pushSdlKeys({{SDLK_F4, true}, {SDLK_F4, false}}, 0);
  runGameMessages();
  EXPECT_EQ(gCameraFlight.active, 1);
  gCameraFlight.active = 0;
  platClearInput();
  resetInputStateForTests();
  resetCameraControl();
}

// The software build has no blending fall-back: B with Shift and the console unlocked leaves the
// adjustable as it is.
// Behind the menus the level takes no input: the camera keys leave the view alone there, in the no-draw
// mode as in a drawn frame, and turn it in the game's own frames.
TEST_F(GameFrame, TheMenusBackdropTakesNoCameraInput) {
  const int32_t savedSpeed = rotate_speed, savedDoom = doom_view;
  const float savedFactor = rotate_speed_factor;
  rotate_speed = 50;
  rotate_speed_factor = 0.04f;
  doom_view = 0;
  InputMessage del = keyDown(KEY_DELETE);
  trackInputState(&del);
  for (int noDraw : {1, 0}) {
    for (int backdrop : {1, 0}) {
      resetCameraControl();
      view.rotation = 100;
      gNoDrawMode = static_cast<uint8_t>(noDraw);
      gMenuBackdropFrame = static_cast<uint8_t>(backdrop);
      displayFrame(false);
      displayFrame(false);
      gMenuBackdropFrame = 0;
      if (backdrop) {
        EXPECT_EQ(view.rotation, 100) << "no-draw " << noDraw;
      } else {
        EXPECT_NE(view.rotation, 100) << "no-draw " << noDraw;
      }
    }
  }
  gNoDrawMode = 0;
  resetInputStateForTests();
  resetCameraControl();
  rotate_speed = savedSpeed;
  rotate_speed_factor = savedFactor;
  doom_view = savedDoom;
}

TEST_F(GameFrame, ShiftBIsNoGameKey) {
  const int lock = qy_lock;
  const int32_t savedMode = blending_mode;
  blending_mode = 2;
  qy_lock = 2860521;
  InputMessage shift = keyDown(KEY_SHIFT);
  trackInputState(&shift);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(dispatchGameInput(keyDown(letterKey('B'))), 0);
    EXPECT_EQ(blending_mode, 2);
  }
  resetInputStateForTests();
  qy_lock = lock;
  blending_mode = savedMode;
}

// While the quit question shows, a key that is not the answer only takes the question away: it does
// nothing of its own, and the next key acts again.
TEST_F(GameFrame, AnyOtherKeyOnlyClearsTheQuitQuestion) {
  const uint8_t shadows = gShadows;
  gQuitQuestion = 1;
  dispatchGameInput(keyDown(letterKey('S')));
  EXPECT_EQ(gQuitQuestion, 0);
  EXPECT_EQ(gShadows, shadows);
  EXPECT_EQ(gPendingMode, 0);
  dispatchGameInput(keyDown(letterKey('S')));
  EXPECT_NE(gShadows, shadows);
  gShadows = shadows;
}

// S switches the shadows off from any value that has them on (korvane.ini may give 2), and on as 1.
TEST_F(GameFrame, KeySSwitchesTheShadowsOffFromAnyOnValue) {
  const int shadows = gShadows;
  const struct {
    int before, after;
  } cases[] = {{1, 0}, {0, 1}, {2, 0}, {3, 0}, {-1, 0}};
  for (const auto& c : cases) {
    gShadows = c.before;
    dispatchGameInput(keyDown(letterKey('S')));
    EXPECT_EQ(gShadows, c.after) << c.before;
  }
  gShadows = shadows;
}
}  // namespace

// Every robot of the list is placed for the frame; one whose parts are not attached is not drawn (its
// placement reads neither part) and the robots after it are still placed.
TEST(RobotPlacement, ARobotWithoutItsPartsIsHiddenAndTheOthersArePlaced) {
  Robot* const savedList = gRobots;
  Robot bare(0), alsoBare(1);
  bare.draw.visible = 1;
  alsoBare.draw.visible = 1;
  bare.next = &alsoBare;
  alsoBare.prev = &bare;
  gRobots = &bare;
  prepareRobotsDraw();
  gRobots = savedList;
  EXPECT_EQ(bare.draw.visible, 0);
  EXPECT_EQ(alsoBare.draw.visible, 0);
}
