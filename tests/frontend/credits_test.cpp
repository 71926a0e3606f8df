// The credits: reading and laying out credits.dat pages (with the bounds of lines and pages), and a golden
// frame of a page in the generated 3D letters.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/modes.h"
#include "core/vfs.h"
#include "engine3d/animat.h"
#include "engine3d/animat_shading.h"
#include "engine3d/dynamic_lights.h"
#include "frontend/credits.h"
#include "logic/logic_loop.h"
#include "logic/world_hooks.h"
#include "platform/platform.h"
#include "tests/frontend/golden_scenes.h"
#include "tests/frontend/menu_golden_fixture.h"
#include "tests/logic/world_fixture.h"

namespace {
struct Expected {
  std::string text;
  float y;
  bool small;
};

class CreditsPages : public ::testing::Test {
 protected:
  void SetUp() override {
    credits_small_text_scale = 0.5f, credits_small_font_disp = 1.5f;
    credits_big_text_scale = 1.0f, credits_big_font_disp = 1.25f;
  }
  CreditsPage Read(CreditsText& t) {
    CreditsPage p;
    readCreditsPage(t, &p);
    return p;
  }
  void ExpectLines(const CreditsPage& p, const std::vector<Expected>& lines, const std::string& what) {
    ASSERT_EQ(p.count, static_cast<int>(lines.size())) << what;
    for (int i = 0; i < p.count; ++i) {
      EXPECT_EQ(p.lines[i].text, lines[i].text) << what << " line " << i;
      EXPECT_FLOAT_EQ(p.lines[i].y, lines[i].y) << what << " line " << i;
      EXPECT_FLOAT_EQ(p.lines[i].scale, lines[i].small ? 0.5f : 1.0f) << what << " line " << i;
      EXPECT_FLOAT_EQ(p.lines[i].spacing, lines[i].small ? 1.5f : 1.25f) << what << " line " << i;
    }
  }
};

// A page whose first line holds only signs has an empty small block: the lines after it are big.
TEST_F(CreditsPages, AFirstLineOfSignsOnlyLeavesTheSmallBlockEmpty) {
  CreditsText t;
  t.data = "@@\nBig\nNext\n";
  const CreditsPage p = Read(t);
  ASSERT_EQ(p.count, 2);
  EXPECT_EQ(p.smallCount, 0);
  for (int i = 0; i < p.count; ++i) EXPECT_FLOAT_EQ(p.lines[i].scale, 1.0f) << i;
}

TEST_F(CreditsPages, LayoutByLineCountAndSmallBlock) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<Expected> lines;
  };
  const std::vector<Case> cases = {
      {"three lines", "Head\nOne\nTwo\n", {{"Head", 600, true}, {"One", 800, false}, {"Two", 950, false}}},
      {"five lines start at 400",
       "A\nB\nC\nD\nE\n",
       {{"A", 400, true}, {"B", 600, false}, {"C", 750, false}, {"D", 900, false}, {"E", 1050, false}}},
      {"six lines start at 350",
       "A\nB\nC\nD\nE\nF\n",
       {{"A", 350, true}, {"B", 550, false}, {"C", 700, false}, {"D", 850, false}, {"E", 1000, false},
        {"F", 1150, false}}},
      {"a sign in the first line makes two small lines",
       "Top@Second\nBig\n",
       {{"Top", 600, true}, {"Second", 750, true}, {"Big", 950, false}}},
      {"a later line with a sign extends the small block over every line before it",
       "H\nx\ny@z\nlast\n",
       {{"H", 400, true}, {"x", 550, true}, {"y", 700, true}, {"z", 850, true}, {"last", 1050, false}}},
      {"empty segments at the end are dropped, inner ones kept", "a@@b@@\n",
       {{"a", 600, true}, {"", 750, true}, {"b", 900, true}}},
      {"carriage returns are dropped", "Head\r\nOne\r\n", {{"Head", 600, true}, {"One", 800, false}}},
      {"the last line without a line feed is taken", "Head\nLast", {{"Head", 600, true}, {"Last", 800, false}}},
      {"a line longer than the 79 characters read runs on, and a sign in its rest extends the small block",
       "Head\n" + std::string(79, 'y') + "z@w\nBig\n",
       {{"Head", 400, true}, {std::string(51, 'y'), 550, true}, {"z", 700, true}, {"w", 850, true}, {"Big", 1050, false}}},
  };
  for (const Case& c : cases) {
    CreditsText t;
    t.data = c.text;
    ExpectLines(Read(t), c.lines, c.what);
  }
}

TEST_F(CreditsPages, ALonePageLineStandsAtTheBackLarger) {
  CreditsText t;
  t.data = "\n\nOnly\n\n";
  const CreditsPage p = Read(t);
  ASSERT_EQ(p.count, 1);
  EXPECT_STREQ(p.lines[0].text, "Only");
  EXPECT_FLOAT_EQ(p.lines[0].y, 750.0f);
  EXPECT_FLOAT_EQ(p.lines[0].scale, 1.4f);
  EXPECT_FLOAT_EQ(p.lines[0].spacing, 1.5f);
}

// A page of nothing but signs is passed over: only the end of the text ends the credits.
TEST_F(CreditsPages, PagesFollowEachOtherAndEndEmpty) {
  CreditsText t;
  t.data = "\n\nFirst\n\n\n\n@@\n\nSecond\nline\n\n";
  EXPECT_STREQ(Read(t).lines[0].text, "First");
  const CreditsPage second = Read(t);
  ASSERT_EQ(second.count, 2);
  EXPECT_STREQ(second.lines[1].text, "line");
  EXPECT_EQ(Read(t).count, 0);
  EXPECT_EQ(Read(t).count, 0);
}

// Fault: a segment longer than the 51-character field, and a page of more lines than the ten the page holds.
// A line longer than the 79 characters read runs on: its rest is the next line, here one with a sign.
TEST_F(CreditsPages, LongLinesRunOnLongSegmentsAreCutAndLongPagesClamped) {
  CreditsText t;
  const std::string longSegment(70, 'x');
  const std::string overlong = std::string(90, 'y') + "@tail";
  t.data = longSegment + "\n" + overlong + "\n";
  for (int i = 0; i < 12; ++i) t.data += "row" + std::to_string(i) + "\n";
  t.data += "a@b@c\n\nNext\n";
  const CreditsPage p = Read(t);
  ASSERT_EQ(p.count, CREDITS_PAGE_LINES);
  EXPECT_EQ(std::string(p.lines[0].text), std::string(51, 'x'));
  // The first 79 characters of the long line, cut to the field; then its rest: 11 y, a sign and "tail".
  EXPECT_EQ(std::string(p.lines[1].text), std::string(51, 'y'));
  EXPECT_EQ(std::string(p.lines[2].text), std::string(11, 'y'));
  EXPECT_STREQ(p.lines[3].text, "tail");
  EXPECT_STREQ(p.lines[4].text, "row0");
  EXPECT_STREQ(p.lines[9].text, "row5");
  // The lines beyond the tenth are left out; the next page is the next one of the file.
  const CreditsPage next = Read(t);
  ASSERT_EQ(next.count, 1);
  EXPECT_STREQ(next.lines[0].text, "Next");
}

// A line of exactly the 79 characters read keeps its line end (with or without a carriage return): the
// page goes on with the line after it. One character more runs on as a line of its own.
TEST_F(CreditsPages, ALineOfExactlyTheReadSizeDoesNotEndItsPage) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> lines;
  };
  const std::string full(CREDITS_READ_LINE, 'q');
  const Case cases[] = {
      {"line feed", "Head\n" + full + "\nAfter\n", {"Head", std::string(51, 'q'), "After"}},
      {"carriage return and line feed", "Head\r\n" + full + "\r\nAfter\r\n", {"Head", std::string(51, 'q'), "After"}},
      {"one character more", "Head\n" + full + "r\nAfter\n", {"Head", std::string(51, 'q'), "r", "After"}},
      {"at the end of the text", "Head\n" + full, {"Head", std::string(51, 'q')}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CreditsText t;
    t.data = c.text;
    const CreditsPage p = Read(t);
    ASSERT_EQ(p.count, static_cast<int>(c.lines.size()));
    for (size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(std::string(p.lines[i].text), c.lines[i]) << i;
    EXPECT_EQ(Read(t).count, 0);
  }
}

// The letters of the generated data, one page drawn from the credits camera; the picture is kept as a golden.
class CreditsGolden : public MenuGolden {
 protected:
  void TearDown() override {
    resetCreditsForTests();
    removeAllAnimats();
    MenuGolden::TearDown();
  }
};

TEST_F(CreditsGolden, APageInLetters) {
  loadCreditsFont();
  ASSERT_TRUE(gCreditsFont.loaded);
  for (int c = 'a'; c <= 'z'; ++c) EXPECT_GT(gCreditsFont.advance[c], 0.0f) << static_cast<char>(c);
  EXPECT_FLOAT_EQ(gCreditsFont.advance[' '], 25.0f);
  // The special glyphs sit under both of their codes; a code with no glyph has no advance.
  ASSERT_NE(gCreditsFont.glyphs[0xB3], nullptr);
  EXPECT_EQ(gCreditsFont.glyphs[0xB3], gCreditsFont.glyphs[0xA3]);
  EXPECT_EQ(gCreditsFont.glyphs['!'], nullptr);
  EXPECT_FLOAT_EQ(gCreditsFont.advance['!'], 0.0f);
  // Each letter is made in a block of the game allocator, on its 32-byte boundary.
  for (int c : {int{'a'}, int{'z'}, 0xB3}) {
    const Animat* g = gCreditsFont.glyphs[c];
    ASSERT_NE(g, nullptr);
    EXPECT_NE(g->ownBlock, nullptr) << c;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(g) % 32, 0u) << c;
  }

  drawCreditsGoldenPage();
  compareLastFrame("credits-page");
}
// Without credits.dat the mode ends at once, after the level start. The page pause is the robots'
// script's alone (it sets it and counts it down): a start leaves it as the last run left it.
TEST_F(CreditsGolden, AStartLeavesThePagePauseAsTheLastRunLeftIt) {
  // The credits level lies beside the packs.
  for (const auto& e : std::filesystem::directory_iterator(std::string(KV_BUILD_DIR) + "/DATA/maps/credits"))
    dir_->write("maps/credits/" + e.path().filename().string(), readWholeFile(e.path().string()));
  ASSERT_FALSE(VfsFile("credits.dat", "rb").IsOpen()) << "the fixture's directory holds no credits.dat";
  gCreditsPagePause = 7;
  EXPECT_EQ(RunCredits(), GUI_MODE_MENU);
  EXPECT_EQ(gCreditsPagePause, 7);
  EXPECT_EQ(gCreditsRunning, 0);
}

uint32_t gCreditsClockNow = 0;
uint32_t creditsTestClock() { return gCreditsClockNow; }

// The scene's 33 ms steps follow the clock, but a frame that took long catches up at most five of them:
// where frames take longer than the steps they run stand for, the backlog would otherwise grow without end.
TEST(CreditsTicks, AFrameCatchesUpAtMostFiveStepsAndLetsTheRestGo) {
  resetCreditsForTests();
  gCreditsClockNow = 100000;
  platSetClock(creditsTestClock);
  advanceCreditsTicks();  // the step time comes up to the clock, whatever ran before
  gCreditsPagePause = 200;
  const int32_t ticks = gCreditsTickCount;
  gCreditsClockNow += 33;
  advanceCreditsTicks();
  EXPECT_EQ(gCreditsPagePause, 199) << "one step for 33 ms";
  EXPECT_EQ(gCreditsTickCount, ticks + 1);
  gCreditsClockNow += 33 * 50;  // a frame that took fifty steps' time
  advanceCreditsTicks();
  EXPECT_EQ(gCreditsPagePause, 194) << "five steps at most in one frame";
  EXPECT_EQ(gCreditsTickCount, ticks + 6);
  advanceCreditsTicks();
  EXPECT_EQ(gCreditsPagePause, 194) << "the rest of the backlog is let go";
  EXPECT_EQ(gCreditsTickCount, ticks + 6);
  gCreditsClockNow += 66;
  advanceCreditsTicks();
  EXPECT_EQ(gCreditsPagePause, 192) << "and the pace goes on from the clock";
  EXPECT_EQ(gCreditsTickCount, ticks + 8);
  platSetClock(nullptr);
  resetCreditsForTests();
}
// A letter's colours come in the order +x, -x, +y, -y, -z, +z: a light above it (negative z, up) feeds
// the fifth group, one below it the sixth, one beside it only the side it stands on.
TEST(CreditsLetters, ALightFeedsTheGroupOfItsSide) {
  DynamicLight* const savedFirst = gActiveLights[0];
  const int32_t savedCount = gActiveLightCount;
  const float savedMultiplier = animat_dynamic_light_multiplicator;
  animat_dynamic_light_multiplicator = 1.0f;
  DynamicLight light{};
  light.range2 = 1e8f, light.inner2 = 1e8f;
  light.r = 200.0f, light.g = 100.0f, light.b = 50.0f;
  gActiveLights[0] = &light;
  gActiveLightCount = 1;
  struct Case {
    float dx, dy, dz;
    int group;
  } cases[] = {{0, 0, -500, 4}, {0, 0, 500, 5}, {500, 0, 0, 0}, {-500, 0, 0, 1}, {0, 500, 0, 2}, {0, -500, 0, 3}};
  for (const Case& c : cases) {
    light.x = 300.0f + c.dx, light.y = 200.0f + c.dy, light.z = c.dz;
    uint8_t bytes[18];
    creditsGlyphLight(300.0f, 200.0f, bytes);
    for (int g = 0; g < 6; ++g)
      for (int k = 0; k < 3; ++k) {
        if (g == c.group) EXPECT_GT(bytes[g * 3 + k], 0) << "light at " << c.dx << "," << c.dy << "," << c.dz;
        else EXPECT_EQ(bytes[g * 3 + k], 0) << "group " << g << " light at " << c.dx << "," << c.dy << "," << c.dz;
      }
  }
  gActiveLights[0] = savedFirst;
  gActiveLightCount = savedCount;
  animat_dynamic_light_multiplicator = savedMultiplier;
}
}  // namespace

namespace {
// The robot that brings the next page (it stands at its corner, the phase after the walk) waits for the
// scene's lights to go out, renewing the page pause meanwhile. Robots still in their salvo wait for that
// pause and keep the lights burning with their ground fire, so the wait is bounded: after 300 logic
// frames since the last page the page comes whatever still burns.
class CreditsScript : public logictest::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    resetCreditsForTests();
    savedPause_ = credits_pause;
    savedFrame_ = gLogicFrame;
    savedCount_ = gActiveLightCount;
    savedFirst_ = gActiveLights[0];
    credits_pause = 30;
    gActiveLights[0] = &light_;
  }
  void TearDown() override {
    credits_pause = savedPause_;
    gLogicFrame = savedFrame_;
    gActiveLightCount = savedCount_;
    gActiveLights[0] = savedFirst_;
    resetCreditsForTests();
    WorldTest::TearDown();
  }
  DynamicLight light_{};
  int32_t savedPause_ = 0, savedCount_ = 0;
  uint32_t savedFrame_ = 0;
  DynamicLight* savedFirst_ = nullptr;
};

TEST_F(CreditsScript, APageWaitsForTheLightsButNotForEver) {
  struct Case {
    const char* what;
    int32_t lights;
    uint32_t frame;  // the logic frame of the step; the last page came at -100
    bool pageComes;
  };
  const Case cases[] = {
      {"no light: the page comes at once", 0, 0, true},
      {"a light: the page waits", 1, 0, false},
      {"a light 300 frames after the last page: still waiting", 1, 200, false},
      {"a light 301 frames after the last page: the page comes", 1, 201, true},
  };
  for (const Case& c : cases) {
    resetCreditsForTests();
    openCreditsText("Korvane\n\nthe second page\n");
    abortGame();
    Robot* r = robotAt(human_player_nr, 8, 2);
    ASSERT_NE(r, nullptr);
    ASSERT_NE(r->ai_data, nullptr);
    r->ai_data->phase = 101;  // at the first block's corner, to bring the page
    gActiveLightCount = c.lights;
    gLogicFrame = c.frame;
    stepCreditsScene();
    EXPECT_EQ(currentCreditsPage().count, c.pageComes ? 1 : 0) << c.what;
    EXPECT_EQ(gCreditsPagePause, 30) << c.what << ": the pause is renewed either way";
    EXPECT_EQ(r->ai_data->phase, 101) << c.what;
  }
}

// Once the page came (here after the lights had burnt too long), the pause runs out and the robot goes on
// to its salvo, lights or not.
TEST_F(CreditsScript, AfterALatePageTheRobotFiresWhenThePauseRunsOut) {
  openCreditsText("Korvane\n\nthe second page\n");
  Robot* r = robotAt(human_player_nr, 8, 2);
  ASSERT_NE(r, nullptr);
  r->ai_data->phase = 101;
  gActiveLightCount = 1;
  gLogicFrame = 201;
  stepCreditsScene();
  ASSERT_EQ(currentCreditsPage().count, 1);
  for (int step = 0; step < 30 && r->ai_data->phase == 101; ++step) {
    ++gLogicFrame;
    stepCreditsScene();
  }
  EXPECT_EQ(gCreditsPagePause, 0);
  EXPECT_EQ(r->ai_data->phase, 102);
  EXPECT_EQ(currentCreditsPage().count, 1) << "no second page within the 90 frames after the first";
}
}  // namespace
