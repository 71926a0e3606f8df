// The intro: reading intro.scr, the intro mode with its videos, script and Escape watcher, the side
// selection and the screen fades.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "battlefield/level_data.h"
#include "core/adjust.h"
#include "core/memory.h"
#include "core/modes.h"
#include "core/startup.h"
#include "core/tables.h"
#include "core/vfs.h"
#include "frontend/avi.h"
#include "frontend/frontend.h"
#include "frontend/intro.h"
#include "frontend/talk_script.h"
#include "frontend/talk_window.h"
#include "ui/fonts.h"
#include "platform/input.h"
#include "platform/platform.h"
#include "platform/window.h"
#include "render/render.h"
#include "tests/support/font_fixture.h"
#include "tests/support/test_support.h"
#include "tests/frontend/video_screen.h"
#include "ui/camera_control.h"
#include "ui/door.h"
#include "ui/main_window.h"
#include "tests/support/test_paths.h"

namespace {
std::vector<IntroCommand> parse(const std::string& text) { return parseIntroScript(text.data(), text.size()); }

TEST(IntroScriptReading, CommandsArgumentsAndTextLines) {
  const auto c = parse(
      "fadein: intro\\a.tga extra\n"
      "\n"
      "nonsense words\n"
      "textpos,center\n"
      "text: Two lines\\\n"
      "joined here\n"
      "president_text:Hello\r\n"
      "timeout 250\n"
      "black\n");
  ASSERT_EQ(c.size(), 6u);
  EXPECT_EQ(c[0].name, "fadein");
  EXPECT_EQ(c[0].argument, "intro\\a.tga");
  EXPECT_EQ(c[1].name, "textpos");
  EXPECT_EQ(c[1].argument, "center");
  EXPECT_EQ(c[2].name, "text");
  EXPECT_EQ(c[2].argument, " Two lines\njoined here\n");  // the blank after the colon stays; the joined line keeps its line feed
  EXPECT_EQ(c[3].argument, "Hello");
  EXPECT_EQ(c[4].argument, "250");
  EXPECT_EQ(c[5].name, "black");
  EXPECT_EQ(c[5].argument, "");
}

TEST(IntroScriptReading, ContinuedTextsStayInsideTheLineBuffer) {
  std::string script = "text: start\\\n";
  for (int i = 0; i < 20; ++i) script += std::string(900, 'a' + i % 26) + "\\\n";
  script += "end\nblack\n";
  const auto c = parse(script);
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ(c[0].argument.size(), static_cast<size_t>(INTRO_LINE - 1));
  EXPECT_EQ(c[1].name, "black");
  // A backslash on the last line of the file joins nothing; every further backslash still becomes a line
  // feed that ends the text there.
  const struct {
    const char* script;
    const char* text;
  } ends[] = {{"text: dangling\\", " dangling\n"},
              {"text: one\\two\\", " one\n"},
              {"text: a\\\nb\\c\\", " a\nb\n"},
              {"text: a\\\nb\\\nc\n", " a\nb\nc\n"}};
  for (const auto& e : ends) {
    const auto d = parse(e.script);
    ASSERT_EQ(d.size(), 1u) << e.script;
    EXPECT_EQ(d[0].argument, e.text) << e.script;
  }
}

// A continuation line is read as the 1024-byte line read takes it: a carriage return counts among its
// 1023 characters, so one right at the limit leaves the line feed to the next read, which is then a line
// of its own (an empty command line).
TEST(IntroScriptReading, CarriageReturnsCountTowardsTheLineLimit) {
  const std::string longLine(1022, 'x');
  const auto c = parse("text: a\\\n" + longLine + "\r\nblack\n");
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ(c[0].argument, " a\n" + longLine);
  EXPECT_EQ(c[1].name, "black");
  const auto d = parse("text: a\\\n" + std::string(1021, 'x') + "\r\nblack\n");
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d[0].argument, " a\n" + std::string(1021, 'x') + "\n");
}

class Intro : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::make_unique<ScopedTempDir>();
    dir_->write("adjust.ini", readWholeFile((std::string(KV_BUILD_DIR) + "/DATA/adjust.ini")));
    loadAdjustables(ADJUST_READ_ONLY);
    // The gamma table as the program's start builds it (the talk window's gradient goes through it).
    gGamma = 1.0f;
    initGammaTable();
    openVideoScreen(*dir_);
    resetInputStateForTests();
    resetAviPlayer();
    resetIntroScript();
    resetDoor();
    gInputMode = 1;  // the door moves a step a frame
    // The videos lie in the build's data directory: the avi.dat prefix finds them from here.
    std::snprintf(gVideoPathPrefix, sizeof gVideoPathPrefix, "%s/DATA/\n", KV_BUILD_DIR);
    gLastSidePlayed = 0;
    gFadeDoorBeforeIntro = 0;
    gIntroToMenu = 0;
    shown_ = 0;
    setAviFrameHook([](int) { ++shown_; });
    savedData_ = gdata;
  }
  void TearDown() override {
    platClearInput();  // a far line of a test's script would keep the next test's loops waiting
    setAviFrameHook(nullptr);
    resetIntroScript();
    closeVideoScreen();
    gInputMode = 0;
    initial_side = 0;
    disable_intro = 0;
    gLastSidePlayed = 0;
    gVideoPathPrefix[0] = 0;
    // A chosen side starts a campaign record; the tests after this one start from the one before.
    gdata = savedData_;
    dir_.reset();
  }
  GameData savedData_{};
  std::unique_ptr<ScopedTempDir> dir_;
  static int shown_;
};
int Intro::shown_ = 0;

// A script whose input never runs out: a headless run whose script is spent is asked to close, which
// ends the intro; these tests are about the keys and clicks alone.
std::string withoutEnd(const std::string& input) {
  return input + std::to_string(platPresentCount() + 100000) + " move 1 1\n";
}

TEST_F(Intro, EscapeSkipsTheVideosThenTheScript) {
  // The first Escape lands in the first video, the second in the script's typed text.
  const uint32_t start = platPresentCount();
  const std::string input = std::to_string(start + 3) + " key ESCAPE\n" + std::to_string(start + 40) + " key ESCAPE\n";
  platSetInputScriptText(withoutEnd(input).c_str());
  EXPECT_EQ(RunIntro(), GUI_MODE_SELECT_SIDE);
  EXPECT_LE(shown_, 3) << "only the first video showed frames";
  EXPECT_EQ(gIntroSkip.load(), 0);
  EXPECT_EQ(gIntroPicture, nullptr) << "the script stopped before keepimage: its picture faded out";
  // Everything ends black.
  const auto& f = platLastFrame();
  EXPECT_TRUE(std::all_of(f.begin(), f.end(), [](uint16_t v) { return v == 0; }));
}

// A close request (the window's close, a termination signal) behind other input ends the script's wait
// at once, and the intro mode then quits instead of going on to the side selection.
TEST_F(Intro, AQuitBehindOtherInputEndsTheScriptAndTheProgram) {
  dir_->write("wait.scr", "waitforclick\n");
  uint32_t f = platPresentCount();
  std::string input = std::to_string(f + 3) + " move 10 10\n" + std::to_string(f + 4) + " move 20 20\n" +
                      std::to_string(f + 5) + " quit\n" + std::to_string(f + 100000) + " move 1 1\n";
  platSetInputScriptText(input.c_str());
  runIntroScript("wait.scr");
  EXPECT_TRUE(introQuitRequested());
  EXPECT_LT(platPresentCount() - f, 50u);
  // The whole mode: the videos play, the quit comes while the script types its first text.
  resetIntroScript();
  f = platPresentCount();
  input = std::to_string(f + 44) + " move 10 10\n" + std::to_string(f + 45) + " quit\n" +
          std::to_string(f + 100000) + " move 1 1\n";
  platSetInputScriptText(input.c_str());
  EXPECT_EQ(RunIntro(), GUI_MODE_QUIT);
  EXPECT_EQ(gIntroSkip.load(), 0);
  EXPECT_EQ(gIntroPicture, nullptr);
  EXPECT_LT(platPresentCount() - f, 200u) << "no wait of the script outlived the quit";
}

// The wait for a click keeps its copy of the screen, 640 x 480 pixels of two bytes, in the game's
// allocator while it waits and gives it back however the wait ends.
TEST_F(Intro, TheWaitForAClickKeepsItsScreenCopyInTheGameAllocator) {
  dir_->write("wait.scr", "waitforclick\n");
  const int32_t savedCurrent = memoryCurrent(), savedPeak = memoryPeak();
  for (const char* ending : {"lclick 10 10", "key ESCAPE", "quit"}) {
    SCOPED_TRACE(ending);
    resetIntroScript();
    const uint32_t f = platPresentCount();
    platSetInputScriptText(withoutEnd(std::to_string(f + 5) + " " + ending + "\n").c_str());
    resetMemoryCountersForTests();
    runIntroScript("wait.scr");
    const int32_t peak = memoryPeak(), left = memoryCurrent();
    setMemoryCountersForTests(savedCurrent + left, std::max(savedPeak, savedCurrent + peak));
    EXPECT_GE(peak, 614400) << "the copy was counted while the wait lasted";
    EXPECT_EQ(left, 0) << "the copy was given back";
    platClearInput();
    gIntroSkip = 0;
  }
  resetIntroScript();
}

// The pause after the intro's videos ends on a waiting quit as on the skip keys, and leaves the quit
// queued for the script after it.
TEST_F(Intro, AWaitingQuitEndsThePauseAfterTheVideos) {
  platPostQuit();
  const uint32_t start = platTicks();
  introPauseAfterVideos(4000);
  EXPECT_LT(platTicks() - start, 4000u) << "the pause waited out its time";
  EXPECT_TRUE(platQuitWaiting()) << "the quit is left for the intro's script";
}

// The pause after the videos waits by reading the clock again and again, asking for no sleep: a clock
// that moves a millisecond a reading ends it after its length with nothing slept.
TEST_F(Intro, ThePauseAfterTheVideosSpinsOnTheClock) {
  static uint32_t now;
  now = 5000;
  platSetClock([] { return now++; });
  const uint64_t sleptBefore = platSleptMilliseconds();
  introPauseAfterVideos(200);
  const uint32_t ended = now;
  platSetClock(nullptr);
  EXPECT_GE(ended - 5000u, 200u) << "the pause ended before its time";
  EXPECT_EQ(platSleptMilliseconds() - sleptBefore, 0u) << "the pause slept";
}

// The side played last is written into adjust.ini at exit as it stands, as every adjustable is (korvane.ini,
// read after adjust.ini at the next start, gives it again).
TEST_F(Intro, TheLastSidePlayedIsWrittenAsItStands) {
  ASSERT_NE(dir_->read("adjust.ini").find("\nlast_side_played=0\n"), std::string::npos);
  gLastSidePlayed = 2;
  EXPECT_NE(savedAdjustablesText().find("\nlast_side_played=2\n"), std::string::npos);
}

TEST_F(Intro, ARunToItsEndKeepsTheLastPictureForTheSideSelection) {
  // No Escape: every video plays, the script runs through its waits (a click ends each talk window).
  std::string input;
  for (int frame = 60; frame < 400; frame += 20) input += std::to_string(platPresentCount() + frame) + " lclick 10 10\n";
  platSetInputScriptText(withoutEnd(input).c_str());
  EXPECT_EQ(RunIntro(), GUI_MODE_SELECT_SIDE);
  EXPECT_GT(shown_, 30) << "all three videos showed their frames";
  EXPECT_EQ(gIntroKeepImage, 1);
  EXPECT_NE(gIntroPicture, nullptr);
}

TEST_F(Intro, SwitchedOffOrAReturningPlayerPlaysNothing) {
  disable_intro = 1;
  EXPECT_EQ(RunIntro(), GUI_MODE_SELECT_SIDE);
  EXPECT_EQ(gIntroToMenu, 0);
  disable_intro = 0;
  gLastSidePlayed = 2;
  const uint32_t presents = platPresentCount();
  EXPECT_EQ(RunIntro(), GUI_MODE_SELECT_SIDE);
  EXPECT_EQ(gIntroToMenu, 1);
  EXPECT_EQ(platPresentCount(), presents);
  EXPECT_EQ(shown_, 0);
  // The side selection then takes that side without asking.
  EXPECT_EQ(RunSelectSide(), GUI_MODE_LOADLEVEL);
  EXPECT_EQ(gdata.side, 1);
}

// A move and a click within one frame: the click takes the place where the button went down, whatever
// the last frame found under the pointer.
TEST_F(Intro, AClickRightAfterAMoveTakesThePlaceOfTheClick) {
  const uint32_t f = platPresentCount();
  std::string input;
  for (const auto& [at, line] : {std::pair<int, const char*>{20, "move 520 100"}, {24, "move 300 300"},
                                 {24, "lclick 300 300"}, {28, "move 520 300"}, {28, "lclick 520 300"}})
    input += std::to_string(f + at) + " " + line + "\n";
  // The input goes on after the click: its end would ask the loop to quit in the click's batch.
  platSetInputScriptText(withoutEnd(input).c_str());
  EXPECT_EQ(RunSelectSide(), GUI_MODE_LEVELMENU);
  EXPECT_EQ(gdata.side, 1) << "side A lit in the frame before the click between the areas; B was clicked";
}

TEST_F(Intro, AClickOnASideChoosesIt) {
  gdata.money = 7;
  // A click between the areas does nothing; side B's area chooses side B.
  const uint32_t f = platPresentCount();
  std::string input;
  for (const auto& [at, line] : {std::pair<int, const char*>{20, "move 300 300"}, {22, "lclick 300 300"},
                                 {24, "move 520 300"}, {26, "lclick 520 300"}})
    input += std::to_string(f + at) + " " + line + "\n";
  // The input goes on after the click: its end would ask the loop to quit in the click's batch.
  platSetInputScriptText(withoutEnd(input).c_str());
  EXPECT_EQ(RunSelectSide(), GUI_MODE_LEVELMENU);
  EXPECT_EQ(gdata.side, 1);
  EXPECT_EQ(gLastSidePlayed, 2);
  EXPECT_EQ(gdata.money, 2500000) << "the campaign record was reset";
  EXPECT_EQ(gdata.boosterAvailable[5], 1);
  EXPECT_EQ(gdata.upgradeAvailable[1], 0);
  EXPECT_EQ(door_advance, 320) << "the door closed behind the choice";
}

// The choosing loop takes every message of a batch: a second click on a side in the same batch chooses
// again, and nothing of the batch is left queued for the mode that follows.
TEST_F(Intro, EveryClickOfABatchIsTakenAndTheLastSideChosenHolds) {
  const uint32_t f = platPresentCount();
  std::string input;
  for (const auto& [at, line] : {std::pair<int, const char*>{20, "move 520 100"}, {24, "lclick 520 100"},
                                 {24, "lclick 520 300"}})
    input += std::to_string(f + at) + " " + line + "\n";
  platSetInputScriptText(withoutEnd(input).c_str());
  EXPECT_EQ(RunSelectSide(), GUI_MODE_LEVELMENU);
  EXPECT_EQ(gdata.side, 1) << "the second click of the batch, on side B, chose again";
  EXPECT_EQ(gLastSidePlayed, 2);
  InputMessage m{};
  EXPECT_FALSE(peekInputMessage(&m, false)) << "a message of the batch was left queued: " << m.message;
}

// The captions are printed into the side picture, whatever its size: a picture smaller than the screen
// (a short or narrow intro\cyl.tga) is not written past its end. Each picture lies in a buffer with room
// behind it that must stay untouched, and once more in a buffer of exactly its size (the sanitizer
// build sees a write past it).
TEST_F(Intro, TheSideCaptionsStayInsideTheSidePicture) {
  ASSERT_EQ(cyl_y, 80) << "the sample's caption place";
  const struct {
    int width, height;
    bool captionsInside;
  } cases[] = {{640, 60, false}, {300, 100, true}, {640, 480, true}, {200, 90, true}};
  const auto draw = [](bool rgb24, uint8_t* picture, int width, int height) {
    if (rgb24) drawSideCaptions24(picture, width, height);
    else drawSideCaptions16(reinterpret_cast<uint16_t*>(picture), width, height);
  };
  for (const auto& c : cases)
    for (const bool rgb24 : {false, true}) {
      SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << (rgb24 ? " rgb24" : " 16-bit"));
      const size_t size = static_cast<size_t>(c.width) * c.height * (rgb24 ? 3 : 2);
      std::vector<uint8_t> guarded(size + 640 * 480 * 3, 0x5A);
      draw(rgb24, guarded.data(), c.width, c.height);
      EXPECT_TRUE(std::all_of(guarded.begin() + static_cast<long>(size), guarded.end(), [](uint8_t b) { return b == 0x5A; }))
          << "written past the picture";
      EXPECT_EQ(std::any_of(guarded.begin(), guarded.begin() + static_cast<long>(size), [](uint8_t b) { return b != 0x5A; }),
                c.captionsInside);
      std::vector<uint8_t> exact(size, 0x5A);
      draw(rgb24, exact.data(), c.width, c.height);
      EXPECT_TRUE(std::equal(exact.begin(), exact.end(), guarded.begin()));
    }
  // The frame's target is the screen again afterwards.
  EXPECT_EQ(gTextTargetWidth, 640);
  EXPECT_EQ(gTextTargetHeight, 480);
}

// The side selection has no way back, but a close request (the window's close, a termination signal)
// ends it and the program, before a click behind it chooses a side.
TEST_F(Intro, ACloseRequestLeavesTheSideSelection) {
  gLastSidePlayed = 0;
  const uint32_t f = platPresentCount();
  std::string input;
  for (const auto& [at, line] : {std::pair<int, const char*>{20, "move 520 300"}, {22, "quit"},
                                 {22, "lclick 520 300"}, {100000, "move 1 1"}})
    input += std::to_string(f + at) + " " + line + "\n";
  platSetInputScriptText(input.c_str());
  EXPECT_EQ(RunSelectSide(), GUI_MODE_QUIT);
  EXPECT_EQ(gdata.side, 0) << "the click on side B behind the close request was not taken";
  EXPECT_EQ(gLastSidePlayed, 0);
  EXPECT_NE(door_advance, 320) << "the door was not closed for a campaign";
  EXPECT_LT(platPresentCount() - f, 200u);
}

TEST_F(Intro, AFixedSideIsTakenWithoutAsking) {
  initial_side = 2;
  EXPECT_EQ(RunSelectSide(), GUI_MODE_LOADLEVEL);
  EXPECT_EQ(gdata.side, 1);
  EXPECT_EQ(gdata.money, 2500000);
}

// The president speaks in the larger font: his box is wide and high enough for his lines in that font.
TEST_F(Intro, ThePresidentsBoxHoldsHisLinesInHisFont) {
  const char* text = " Two companies claim the seam.\nI will not lose a city over it.\nSettle it with your walkers.";
  gTalkWindow = TalkWindow{};
  // A backslash at a line's end continues the text on the next line.
  dir_->write("talk.scr",
              "president_text: Two companies claim the seam.\\\nI will not lose a city over it.\\\nSettle it with your walkers.\n");
  platSetInputScriptText(withoutEnd(std::to_string(platPresentCount() + 20) + " lclick 10 10\n").c_str());
  runIntroScript("talk.scr");
  const TalkWindow& w = gTalkWindow;
  ASSERT_GT(gFontEusml3.TextWidth(text), gFontEusml1.TextWidth(text)) << "the fixture's fonts differ in size";
  EXPECT_GE(w.right - w.left, std::min(gFontEusml3.TextWidth(text) + 40, static_cast<int>(max_talk_width)));
  EXPECT_GE(w.bottom - w.top, gFontEusml3.TextHeight(text) + 20);
}

TEST_F(Intro, TalkCommandsKeepTheBriefingsMarksOnTheWindow) {
  // A MULTIPLAYERSTATS hold, an edit field and a pending choice belong to the briefing's window; the
  // intro's talk sets up its text, no choices and the opening alone.
  const TalkWindow saved = gTalkWindow;
  gTalkWindow = TalkWindow{};
  gTalkWindow.holdWhileDoorMoves = 1;
  gTalkWindow.editMode = 1;
  std::snprintf(gTalkWindow.pendingTarget, sizeof gTalkWindow.pendingTarget, "%s", "do_menu");
  dir_->write("talk.scr", "side_a_text:Hello\n");
  platSetInputScriptText(withoutEnd(std::to_string(platPresentCount() + 20) + " lclick 10 10\n").c_str());
  runIntroScript("talk.scr");
  const TalkWindow w = gTalkWindow;
  gTalkWindow = saved;
  EXPECT_STREQ(w.speech, "Hello");
  EXPECT_EQ(w.choiceCount, 0);
  EXPECT_EQ(w.holdWhileDoorMoves, 1);
  EXPECT_EQ(w.editMode, 1);
  EXPECT_STREQ(w.pendingTarget, "do_menu");
}

TEST_F(Intro, AScriptIsReadToItsEndWhateverItsSize) {
  // A command behind more than a megabyte of blank lines is still carried out.
  const TalkWindow saved = gTalkWindow;
  gTalkWindow = TalkWindow{};
  dir_->write("long.scr", std::string(1200 * 1024, '\n') + "president_text:Far down\n");
  platSetInputScriptText(withoutEnd(std::to_string(platPresentCount() + 20) + " lclick 10 10\n").c_str());
  runIntroScript("long.scr");
  const std::string speech = gTalkWindow.speech;
  gTalkWindow = saved;
  EXPECT_EQ(speech, "Far down");
}

TEST_F(Intro, TalkCommandsSpeakThroughTheTalkWindow) {
  // 565 RGB: the blue gradient of the window, where the black picture was.
  const auto bluish = [](uint16_t v) { return (v & 31) > (v >> 11) && v != 0; };
  const struct {
    const char* command;
    int left, right, top, bottom;  // -1: computed from the size
    int tailSide;
    Font* font;
  } kCases[] = {
      {"president_text", textpos_president_x, -1, textpos_president_y, -1, 1, &gFontEusml3},
      {"side_a_text", -1, textpos_side_a_x, textpos_side_a_y, -1, 0, &gFontEusml1},
      {"side_b_text", -1, textpos_side_b_x, -1, textpos_side_b_y, 0, &gFontEusml1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.command);
    gTalkWindow = TalkWindow{};
    dir_->write("talk.scr", std::string(c.command) + ":Hello\n");
    // The window opens over a few frames; a click well after that ends the command.
    const std::string input = std::to_string(platPresentCount() + 20) + " lclick 10 10\n";
    platSetInputScriptText(withoutEnd(input).c_str());
    const uint32_t before = platPresentCount();
    runIntroScript("talk.scr");
    EXPECT_GE(platPresentCount() - before, 15u) << "the window stays up until the click";
    const TalkWindow& w = gTalkWindow;
    EXPECT_GE(w.right - w.left, static_cast<int>(min_talk_width));
    EXPECT_LE(w.right - w.left, static_cast<int>(max_talk_width));
    EXPECT_GE(w.bottom - w.top, static_cast<int>(min_talk_height));
    if (c.left >= 0) {
      EXPECT_EQ(w.left, c.left);
    }
    if (c.right >= 0) {
      EXPECT_EQ(w.right, c.right);
    }
    if (c.top >= 0) {
      EXPECT_EQ(w.top, c.top);
    }
    if (c.bottom >= 0) {
      EXPECT_EQ(w.bottom, c.bottom);
    }
    EXPECT_EQ(w.tailSide, c.tailSide);
    EXPECT_EQ(w.fontOverride, c.font);
    EXPECT_STREQ(w.speech, "Hello");
    EXPECT_EQ(w.choiceCount, 0);
    EXPECT_EQ(w.state, 0) << "the window stays as the command set it up";
    EXPECT_GE(w.openFactor, 1.0f);
    // The last frame shows the open window: its gradient inside, and the tail beside the box.
    const auto& f = platLastFrame();
    ASSERT_EQ(f.size(), static_cast<size_t>(640 * 480));
    const int insideX = c.tailSide == 1 ? w.right - 6 : w.left + 6;
    EXPECT_TRUE(bluish(f[static_cast<size_t>(w.top + 6) * 640 + static_cast<size_t>(insideX)]));
    EXPECT_TRUE(bluish(f[static_cast<size_t>(w.bottom - 6) * 640 + static_cast<size_t>(insideX)]));
    const int tailX = c.tailSide == 1 ? w.left - 10 : w.right + 10;
    const int tailRow = w.top + 10 + 5;  // with no tail point yet, the row nearest the top (half base 10)
    EXPECT_NE(f[static_cast<size_t>(tailRow) * 640 + static_cast<size_t>(tailX)], 0);
  }
}

// fadeouttext fades the text from full to nothing in 18 frames. Escape leaves it at the faintest step for
// as long as the key is held; once it is up, one frame at nothing ends the fade, and the intro is skipped.
TEST_F(Intro, EscapeKeepsTheFadingTextFaintWhileHeld) {
  dir_->write("fade.scr", "fadeouttext\n");
  gIntroSkip = 0;
  platSetInputScriptText(withoutEnd("").c_str());
  uint32_t before = platPresentCount();
  runIntroScript("fade.scr");
  EXPECT_EQ(platPresentCount() - before, 18u);
  EXPECT_EQ(gIntroSkip.load(), 0);
  uint32_t frames[2] = {};
  const uint32_t holds[2] = {5, 15};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(holds[i]);
    gIntroSkip = 0;
    before = platPresentCount();
    const std::string input = std::to_string(before + 3) + " down ESCAPE\n" + std::to_string(before + 3 + holds[i]) +
                              " up ESCAPE\n";
    platSetInputScriptText(withoutEnd(input).c_str());
    runIntroScript("fade.scr");
    frames[i] = platPresentCount() - before;
    EXPECT_LT(frames[i], 18u + holds[i]);
    EXPECT_EQ(gIntroSkip.load(), 1);
  }
  EXPECT_EQ(frames[1] - frames[0], holds[1] - holds[0]) << "the faint frame lasts as long as Escape is held";
  gIntroSkip = 0;
}

// A typed text runs a character a frame (headless) and stays whole for one frame more: the typing ends
// only once the count has gone past the text's length.
TEST_F(Intro, TypingEndsOneFrameAfterTheWholeTextShows) {
  const struct {
    const char* text;
    uint32_t frames;
  } cases[] = {{"abc", 5}, {"a", 3}, {"a few words", 13}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    dir_->write("type.scr", std::string("text ") + c.text + "\n");
    gIntroSkip = 0;
    platSetInputScriptText(withoutEnd("").c_str());
    const uint32_t before = platPresentCount();
    runIntroScript("type.scr");
    EXPECT_EQ(platPresentCount() - before, c.frames);
    EXPECT_EQ(gIntroSkip.load(), 0);
  }
}

// Input waiting when the script ends goes through the window procedure, as the game's loops take it:
// the key state holds the press, and nothing is left in the queue.
TEST_F(Intro, InputWaitingAtTheScriptsEndIsTakenNotDropped) {
  dir_->write("keep.scr", "keepimage\n");
  gIntroSkip = 0;
  platSetInputScriptText(withoutEnd("").c_str());
  platPostMessage(InputMessage{MSG_KEYDOWN, 'A', 0, 0, 0});
  runIntroScript("keep.scr");
  EXPECT_TRUE(isKeyDown('A'));
  InputMessage m{};
  EXPECT_FALSE(platPeekMessage(&m, false));
  EXPECT_FALSE(introQuitRequested());
}

TEST_F(Intro, FadesEndAtTheFullPictureAndNearBlack) {
  // A picture smaller than the screen is faded without reading past it.
  gFadePicture.width = 100;
  gFadePicture.height = 50;
  gFadePicture.pixels = static_cast<uint16_t*>(allocMemory(100 * 50 * 2, __FILE__, __LINE__));
  std::fill(gFadePicture.pixels, gFadePicture.pixels + 100 * 50, static_cast<uint16_t>(0xFFFF));
  const uint32_t before = platPresentCount();
  fadeInScreen();
  EXPECT_EQ(platPresentCount() - before, 22u);
  EXPECT_EQ(platLastFrame()[49 * 640 + 99], 0xFFFF);
  EXPECT_EQ(platLastFrame()[50 * 640 + 99], 0);
  fadeOutScreen();
  EXPECT_EQ(platPresentCount() - before, 44u);
  // The last step shows 4/256 of the picture: every channel rounds down to nothing.
  EXPECT_EQ(platLastFrame()[0], 0);
  freeMemory(gFadePicture.pixels);
  gFadePicture = FadePicture{nullptr, 0, 0};
}
}  // namespace
