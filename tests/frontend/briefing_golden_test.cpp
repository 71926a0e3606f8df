// Golden frames of the briefing drawn by the software renderer from the generated data: the room, the
// talkers' portraits and the talk window with a speech, and with a list under the mouse.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "battlefield/level_data.h"
#include "core/adjust.h"
#include "core/lang.h"
#include "core/memory.h"
#include "core/modes.h"
#include "core/sound/sound.h"
#include "core/startup.h"
#include "core/tables.h"
#include "core/vfs.h"
#include "frontend/briefing.h"
#include "frontend/menu_screens.h"
#include "frontend/end_of_level.h"
#include "frontend/intro.h"
#include "frontend/talk_choices.h"
#include "frontend/talk_script.h"
#include "frontend/talk_window.h"
#include "platform/input.h"
#include "platform/platform.h"
#include "platform/window.h"
#include "render/render.h"
#include "tests/support/cursor_pictures.h"
#include "tests/frontend/frame_golden.h"
#include "tests/support/font_fixture.h"
#include "tests/support/golden.h"
#include "tests/support/test_support.h"
#include "tools/formats/png_writer.h"
#include "ui/camera_control.h"
#include "ui/door.h"
#include "ui/draw2d.h"
#include "ui/gameplay.h"
#include "ui/main_window.h"
#include "ui/view.h"
#include "tests/support/test_paths.h"

namespace {
class BriefingGolden : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::make_unique<ScopedTempDir>();
    ASSERT_TRUE(mountBuildDataPack(*dir_)) << "the generated data pack is needed";
    dir_->write("adjust.ini", readWholeFile((std::string(KV_BUILD_DIR) + "/DATA/adjust.ini")));
    loadAdjustables(ADJUST_READ_ONLY);
    PlatformOptions o;
    o.forceHeadless = true;
    ASSERT_TRUE(platInit(o));
    platSetDisplayMasks(PlatPixelMasks{0xF800, 0x07E0, 0x001F});
    gGamma = 1.0f;
    initGammaTable();
    openDisplay();
    ASSERT_TRUE(loadSampleFontsForTests());
    LoadMouseSprites();
    InitLanguageSystem();
    resetInputStateForTests();
    gInputMode = 1;
    resetDoor();
    resetTalkChoices();
    resetTalkWindow();
    resetBriefing();
    clearDialogVariables();
    // The briefing's openings that earlier screens ask for (the intro's way to the menu, a network
    // game's results, the advisor's report) are not this test's.
    gIntroToMenu = 0;
    gShowNetResults = 0;
    gAdvisorHasReport = 0;
    gTalkWindow = TalkWindow{};
    savedData_ = gdata;
    gdata = GameData{};
    gdata.money = 2500000;
    gInGame = 0;
  }
  void TearDown() override {
    resetBriefing();
    resetInputStateForTests();
    shutdownLanguageSystem();
    releaseCursorPictures();
    freeSampleFontsForTests();
    closeDisplay();
    platShutdown();
    gInputMode = 0;
    shutdownPackFiles();
    mountNoPacks();
    // The side and level chosen here would send the next test's talk to the other side's files.
    gdata = savedData_;
    dir_.reset();
  }
  void mouseTo(int x, int y) {
    InputMessage m{};
    m.message = MSG_MOUSEMOVE;
    m.x = x, m.y = y;
    trackInputState(&m);
  }
  // Frames until the window is open (the texts show once it is), then the picture.
  void expectGolden(const std::string& name) {
    for (int i = 0; i < 12; ++i) drawBriefingFrame();
    expectFrameGolden(name);
  }
  // Files of the pack written loose into the test's directory; the pack is then let go, so talk files
  // written beside them are the ones read.
  void copyFromPackAndUnmount(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
      std::string packName = name;
      std::replace(packName.begin(), packName.end(), '/', '\\');
      VfsFile f(packName.c_str(), "rb");
      ASSERT_TRUE(f.IsOpen()) << name;
      std::string bytes(static_cast<size_t>(f.Size()), '\0');
      ASSERT_TRUE(f.ReadExact(bytes.data(), static_cast<int>(bytes.size()))) << name;
      dir_->write(name, bytes);
    }
    shutdownPackFiles();
    mountNoPacks();
  }
  void loosePortraitsOfSideA() {
    static const char* const kNames[] = {"leader", "pres", "advsr", "spy", "proffs", "robo"};
    std::vector<std::string> pictures;
    for (int i = 0; i < 6; ++i) {
      pictures.push_back(std::string("briefing/A/") + kNames[i] + ".tga");
      if (i == 0) continue;
      pictures.push_back(std::string("briefing/A/s_") + kNames[i] + ".tga");
      pictures.push_back(std::string("briefing/A/g_") + kNames[i] + ".tga");
    }
    copyFromPackAndUnmount(pictures);
  }
  std::unique_ptr<ScopedTempDir> dir_;
  GameData savedData_{};
};

TEST_F(BriefingGolden, PresidentOpensTheFirstBriefing) {
  gdata.side = 0;
  loadBriefingPortraits();
  mouseTo(420, 200);
  selectTalker(TALKER_PRESIDENT);
  ASSERT_STREQ(gTalkWindow.label, "R_first");
  expectGolden("briefing-president");
}

TEST_F(BriefingGolden, ProfessorsBoosterListUnderTheMouse) {
  gdata.side = 1;
  gdata.level = 1;
  for (int i = 0; i < 6; ++i) gdata.boosterAvailable[i] = 1;
  gdata.boosterOwned[1] = 1;
  loadBriefingPortraits();
  selectTalker(TALKER_PROFESSOR);
  executeChoice("P_boosters");
  ASSERT_STREQ(gTalkWindow.label, "P_boosters");
  // The mouse over the first entry: it is drawn in the highlight font.
  mouseTo(gTalkWindow.left + 60, gTalkWindow.bottom + 10 - gTalkWindow.choicesHeight - 6);
  expectGolden("briefing-professor-boosters");
  EXPECT_EQ(gTalkWindow.hover, 0);
}
// Leaving the briefing asks the game view for a full clear, so the room's pixels never stay where the
// game draws nothing.
TEST_F(BriefingGolden, LeavingAsksTheGameViewForAFullClear) {
  const uint8_t redraw = gForceRedraw, fullClear = gForceFullClear, changed = gCameraChanged;
  gForceRedraw = gForceFullClear = gCameraChanged = 0;
  InputMessage quit{};
  quit.message = MSG_QUIT;
  platPostMessage(quit);
  EXPECT_EQ(RunBriefing(), GUI_MODE_QUIT);
  EXPECT_EQ(gForceRedraw, 1);
  EXPECT_EQ(gForceFullClear, 2);
  EXPECT_EQ(gCameraChanged, 1);
  gForceRedraw = redraw, gForceFullClear = fullClear, gCameraChanged = changed;
}

// Leaving the briefing lets the world's sounds be heard again, whatever they were when it began.
TEST_F(BriefingGolden, LeavingUnmutesTheWorldSounds) {
  const uint8_t saved = gWorldSoundsMuted;
  gWorldSoundsMuted = 1;
  InputMessage quit{};
  quit.message = MSG_QUIT;
  platPostMessage(quit);
  EXPECT_EQ(RunBriefing(), GUI_MODE_QUIT);
  EXPECT_EQ(gWorldSoundsMuted, 0);
  gWorldSoundsMuted = saved;
}

// A briefing whose opening talk shows the level preview gives the camera flight back as it found it when
// it ends: entered from a running game whose flight had arrived, the game view's camera stays where the
// player had it; entered in front of a level (the level's opening flight set up, not yet begun), the
// level still opens with that flight from its start.
TEST_F(BriefingGolden, LeavingDoesNotCarryThePreviewsFlightIntoTheGame) {
  gdata.side = 0;
  gdata.level = 3;
  // The talker pictures from the data, beside talk files whose opening talks open and advance the preview.
  loosePortraitsOfSideA();
  // The robo opens a briefing in a game, the president one in front of a level started directly.
  const std::string preview = "TALKER\nOPEN_LEVEL_PREVIEW\nADVANCE_LEVEL_PREVIEW\n  >>x\n    on\n";
  dir_->write("a-robo.dlg", ":menu\n" + preview);
  dir_->write("a-presid.dlg", ":R_briefing\n" + preview);
  const CameraFlight savedFlight = gCameraFlight;
  const ViewParams savedView = view;
  const uint8_t savedInGame = gInGame;
  ViewParams from{}, to{};
  from.x = 1000.0f, to.x = 5000.0f, to.y = 3000.0f;
  struct Case {
    const char* name;
    const char* opening;
    uint8_t inGame, active;
    float progress;
    ViewParams view;
  };
  for (const Case& c : {Case{"from a game, the flight arrived", "menu", 1, 0, 1.0f, to},
                        Case{"in front of a level, its opening flight", "R_briefing", 0, 1, 0.0f, from}}) {
    SCOPED_TRACE(c.name);
    gCameraFlight = CameraFlight{};
    gCameraFlight.start = from;
    gCameraFlight.target = to;
    gCameraFlight.active = c.active;
    gCameraFlight.progress = c.progress;
    view = c.view;
    gInGame = c.inGame;
    gLevelStartedDirectly = c.inGame ? 0 : 1;
    gTalkWindow.label[0] = 0;
    InputMessage quit{};
    quit.message = MSG_QUIT;
    platPostMessage(quit);
    EXPECT_EQ(RunBriefing(), GUI_MODE_QUIT);
    EXPECT_STREQ(gTalkWindow.label, c.opening) << "the opening talk with the preview ran";
    EXPECT_EQ(gCameraFlight.active, c.active);
    EXPECT_EQ(gCameraFlight.progress, c.progress);
    EXPECT_EQ(gCameraFlight.start.x, from.x);
    EXPECT_EQ(gCameraFlight.target.x, to.x);
    EXPECT_EQ(view.x, c.view.x);
  }
  gInGame = savedInGame;
  gCameraFlight = savedFlight;
  view = savedView;
}

// The robo's opening talk chooses to go back to the game at once, while the door is still down from the
// start; the first pass takes a message, so the door is not stepped before its test. With a mouse move
// the briefing leaves for the game; a close request in that same pass ends it with the quit mode, not
// the mode the talk chose.
TEST_F(BriefingGolden, AQuitInThePassTheDoorComesDownIsNotLost) {
  gdata.side = 0;
  gdata.level = 3;
  loosePortraitsOfSideA();
  dir_->write("a-robo.dlg", ":menu\nTALKER\nGOTO return_to_game\n");
  const uint8_t savedInGame = gInGame;
  for (const auto& [message, result] : {std::pair{MSG_MOUSEMOVE, GUI_MODE_GAMEPLAY}, std::pair{MSG_QUIT, GUI_MODE_QUIT}}) {
    SCOPED_TRACE(message == MSG_QUIT ? "close request" : "mouse move");
    // Each briefing starts as the first: a talk window still showing "menu" would close on "menu".
    resetDoor();
    resetTalkChoices();
    resetTalkWindow();
    resetBriefing();
    gTalkWindow = TalkWindow{};
    gInGame = 1;
    InputMessage m{};
    m.message = message;
    m.x = 600, m.y = 20;
    platPostMessage(m);
    EXPECT_EQ(RunBriefing(), result);
    EXPECT_EQ(gNextBriefingMode, GUI_MODE_GAMEPLAY) << "the talk chose the game";
    platClearInput();
  }
  gInGame = savedInGame;
}

// The screen buffer is taken for the run of the briefing and given back when it ends.
TEST_F(BriefingGolden, TheScreenBufferLivesAsLongAsTheBriefing) {
  const int32_t before = memoryCurrent();
  InputMessage quit{};
  quit.message = MSG_QUIT;
  platPostMessage(quit);
  EXPECT_EQ(RunBriefing(), GUI_MODE_QUIT);
  EXPECT_GE(memoryPeak(), before + static_cast<int32_t>(BRIEFING_SCREEN_BYTES));
  EXPECT_EQ(gBriefingScreenBuffer, nullptr);
  EXPECT_EQ(memoryCurrent(), before) << "the buffer and the portraits are given back";
}

// Every pass of the briefing's loop pauses 20 ms, 420 ms with slomo, also in a headless run: here one
// pass takes the quit and pauses before the loop ends.
TEST_F(BriefingGolden, EveryPassPausesAndSlomoPausesLonger) {
  Adjustable* slomo = findAdjustable("slomo");
  ASSERT_NE(slomo, nullptr);
  char saved[32], message[128];
  slomo->PrintValue(saved, sizeof saved);
  slomo->SetValue("1", message, sizeof message);
  InputMessage quit{};
  quit.message = MSG_QUIT;
  platPostMessage(quit);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(RunBriefing(), GUI_MODE_QUIT);
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  EXPECT_GE(took.count(), 420);
  slomo->SetValue(saved, message, sizeof message);
}

// Moving the mouse does not freeze the room: moves that pile up between two passes come as one, so the
// loop draws again at once instead of spending a pass (and its pause) on every one of them.
TEST_F(BriefingGolden, MovingTheMouseKeepsTheRoomDrawn) {
  for (int i = 0; i < 100; ++i) {
    InputMessage move{};
    move.message = MSG_MOUSEMOVE;
    move.x = 100 + i, move.y = 200;
    platPostMessage(move);
  }
  // The briefing's reader finds one move, at the last place: a pass a move would be 100 passes (and
  // 100 pauses of 20 ms) before the room is drawn again.
  InputMessage first{};
  ASSERT_TRUE(peekInputMessage(&first, true));
  EXPECT_EQ(first.message, MSG_MOUSEMOVE);
  EXPECT_EQ(first.x, 199);
  platClearInput();
  for (int i = 0; i < 100; ++i) {
    InputMessage move{};
    move.message = MSG_MOUSEMOVE;
    move.x = 100 + i, move.y = 200;
    platPostMessage(move);
  }
  const uint32_t base = platPresentCount();
  const std::string script = std::to_string(base + 3) + " quit\n";
  platSetInputScriptText(script.c_str());
  const int framesBefore = gFrameCounter;
  EXPECT_EQ(RunBriefing(), GUI_MODE_QUIT);
  EXPECT_GE(gFrameCounter - framesBefore, 3);
  int x = 0, y = 0;
  platGetCursor(&x, &y);
  EXPECT_EQ(x, 199);
}

// A talker's picture missing from the data ends the program, as every picture the game cannot do
// without.
TEST_F(BriefingGolden, AMissingPortraitEndsTheProgram) {
  shutdownPackFiles();
  mountNoPacks();
  gdata.side = 1;
  EXPECT_EXIT(loadBriefingPortraits(), ::testing::ExitedWithCode(EXIT_FATAL), "Unable to open TGA file briefing.B.leader.tga");
}

// A held button steps a setting towards its own end only: the left one down to 0, the right one up to
// 100; a value beyond the other end steps back from where it is, and both buttons held cancel out.
TEST_F(BriefingGolden, HeldButtonsStepASettingTowardsTheirOwnEnd) {
  const int32_t savedZoom = zoom_speed;
  const int savedMusic = gMusicVolume;
  std::snprintf(gTalkWindow.choices[0].target, sizeof gTalkWindow.choices[0].target, "%s", "zoom_speed");
  std::snprintf(gTalkWindow.choices[1].target, sizeof gTalkWindow.choices[1].target, "%s", "music_volume");
  auto button = [](uint32_t message) {
    InputMessage m{};
    m.message = message;
    trackInputState(&m);
  };
  struct Case {
    bool left, right;
    int32_t before, after;
  } cases[] = {
      {true, false, 150, 149}, {true, false, 0, 0},    {true, false, 40, 39},
      {false, true, -5, -4},   {false, true, 100, 100}, {false, true, 40, 41}, {true, true, 40, 40},
  };
  for (int choice = 0; choice < 2; ++choice) {
    int32_t& value = choice == 0 ? zoom_speed : gMusicVolume;
    gTalkWindow.hover = choice;
    for (const Case& c : cases) {
      button(c.left ? MSG_LBUTTONDOWN : MSG_LBUTTONUP);
      button(c.right ? MSG_RBUTTONDOWN : MSG_RBUTTONUP);
      value = c.before;
      adjustHeldBriefingSetting();
      EXPECT_EQ(value, c.after) << gTalkWindow.choices[choice].target << " from " << c.before << " left "
                                << c.left << " right " << c.right;
    }
  }
  button(MSG_LBUTTONUP);
  button(MSG_RBUTTONUP);
  zoom_speed = savedZoom;
  gMusicVolume = savedMusic;
  applyVolumeSettings();
}
}  // namespace
