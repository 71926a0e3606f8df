// The end of a campaign level: the win and loss keys' way through the end-of-level mode, the bonuses
// against the records, the records file and the bandit's reel rules.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battlefield/main_bases.h"
#include "core/log.h"
#include "core/modes.h"
#include "core/startup.h"
#include "frontend/bandit.h"
#include "frontend/end_of_level.h"
#include "frontend/menu_screens.h"
#include "frontend/talk_choices.h"
#include "frontend/text_variables.h"
#include "platform/input.h"
#include "platform/platform.h"
#include "platform/window.h"
#include "render/render.h"
#include "robots/save_slots.h"
#include "tests/logic/world_fixture.h"
#include "tests/support/font_fixture.h"
#include "ui/camera_control.h"
#include "ui/door.h"
#include "ui/gameplay.h"
#include "ui/logicgfx.h"
#include "ui/shop.h"

using logictest::WorldTest;

namespace {
uint32_t gFakeNow = 0;
uint32_t fakeClock() { return gFakeNow; }

HighScoreTable sampleTable() {
  HighScoreTable t;
  for (int k = 0; k < HIGH_SCORE_ENTRIES; ++k) {
    t.time[k] = 300 + 37 * k;
    t.efficiency[k] = (k * 7) % 101;
    t.lives[k] = k % 4;
  }
  return t;
}

bool sameTable(const HighScoreTable& a, const HighScoreTable& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// A level in the world of the logic tests, with the end-of-level screen able to draw and a key to leave it.
class EndOfLevelTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    // The level title and the outro read the generated data.
    ASSERT_TRUE(mountBuildDataPack(*dir_));
    gFakeNow = 1000;
    platSetClock(fakeClock);
    PlatformOptions o;
    o.forceHeadless = true;
    ASSERT_TRUE(platInit(o));
    openDisplay();
    ASSERT_TRUE(loadSampleFontsForTests());
    gInputMode = 0;
    gHighScores = HighScoreTable{};
    gHighScores.time[0] = 420, gHighScores.efficiency[0] = 80, gHighScores.lives[0] = 2;
    gLevelStatistics = LevelStatistics{};
    gAdvisorHasReport = 0;
    gRestartRequested = 0;
    gCampaignMenu = 0;
    placeMainBase(0, 4, 4, 1000, 0);
    placeMainBase(1, 24, 24, 1000, 0);
    gdata.side = 0, gdata.level = 0, gdata.money = 1000;
    InitLogicLoop();
    resetLevelStatistics();
  }
  void TearDown() override {
    platClearInput();
    freeSampleFontsForTests();
    closeDisplay();
    platShutdown();
    platSetClock(nullptr);
    win_the_game = 0;
    gInGame = 0;
    mountNoPacks();  // as the test program starts: files from the working directory, no pack list read
    WorldTest::TearDown();
  }
};
}  // namespace

TEST_F(EndOfLevelTest, WinKeyScoresTheLevelAndMovesTheCampaignOn) {
  gFakeNow += 420 * 1000;  // exactly the time record
  win_the_game = 1;
  ASSERT_EQ(logicTurn(), 1);
  ASSERT_EQ(gGameResult, 2);
  const int presents = platPresentCount();
  closeDebugLogsForTests();
  openDebugLogs();
  EXPECT_EQ(RunEndOfLevel(), GUI_MODE_MENU);
  closeDebugLogsForTests();
  EXPECT_EQ(dir_->read("DEBUG.LOG").find(" won"), std::string::npos) << "the scoring is not written into the log";
  EXPECT_EQ(platPresentCount(), presents) << "the mode goes on to the menu without a screen of its own";
  EXPECT_EQ(gdata.level, 1);
  EXPECT_EQ(gCampaignMenu, 1);
  EXPECT_EQ(gAdvisorHasReport, 1);
  EXPECT_EQ(gInGame, 0);
  EXPECT_EQ(gLevelStatistics.playingTime, 420);
  EXPECT_EQ(gLevelStatistics.timeBonus, BONUS_EQUALLED);
  // No own robot at all: efficiency 0 is below the record of 80.
  EXPECT_EQ(gLevelStatistics.efficiency, 0);
  EXPECT_EQ(gLevelStatistics.efficiencyBonus, 0);
  EXPECT_EQ(gLevelStatistics.mainBaseLives, MAIN_BASE_LIVES);
  EXPECT_EQ(gLevelStatistics.livesBonus, BONUS_BEATEN);
  EXPECT_EQ(gdata.money, 1000 + BONUS_EQUALLED + BONUS_BEATEN);
  EXPECT_EQ(gGameResult, 0) << "the game is aborted";
  EXPECT_FALSE(gLogicRunning);
  // The next briefing's texts show these figures.
  gLevelTextFigures = levelTextFigures;
  char got[TEXT_VARIABLE_SIZE], want[64];
  expandTextVariable(got, sizeof got, "time_bonus");
  formatMoneyValue(want, sizeof want, BONUS_EQUALLED);
  EXPECT_STREQ(got, want);
  expandTextVariable(got, sizeof got, "energy_bonus");
  formatMoneyValue(want, sizeof want, BONUS_BEATEN);
  EXPECT_STREQ(got, want);
  gLevelTextFigures = nullptr;
}

// The record texts read the records of the level before the campaign's current one, also when this run
// has won no level (a loaded game): side B at level index 4 shows level index 3's records.
TEST_F(EndOfLevelTest, RecordTextsReadTheLevelBeforeTheCurrentOneWithoutAWinInThisRun) {
  const int k = HIGH_SCORE_LEVELS + 3;
  gHighScores.time[k] = 100, gHighScores.efficiency[k] = 70, gHighScores.lives[k] = 1;
  gdata.side = 1, gdata.level = 4;
  gLevelTextFigures = levelTextFigures;
  const struct {
    const char* name;
    std::string value;
  } cases[] = {{"time_record", "0:01:40"}, {"efficiency_record", "70 %"}};
  for (const auto& c : cases) {
    char got[TEXT_VARIABLE_SIZE];
    expandTextVariable(got, sizeof got, c.name);
    EXPECT_EQ(got, c.value) << c.name;
  }
  LevelTextFigures f{};
  levelTextFigures(&f);
  EXPECT_EQ(f.livesRecord, 1);
  gLevelTextFigures = nullptr;
}

TEST_F(EndOfLevelTest, LossKeyReloadsTheLevelWithoutBonus) {
  win_the_game = 2;
  ASSERT_EQ(logicTurn(), 1);
  ASSERT_EQ(gGameResult, 1);
  EXPECT_EQ(RunEndOfLevel(), GUI_MODE_RELOADLEVEL);
  EXPECT_EQ(gdata.level, 0);
  EXPECT_EQ(gdata.money, 1000);
  EXPECT_EQ(gAdvisorHasReport, 0);
  EXPECT_EQ(gCampaignMenu, 0);
  EXPECT_EQ(gGameResult, 0);
}

// A close request waiting when the level ends is not the end of level's to take: the menu reads it.
TEST_F(EndOfLevelTest, AWaitingQuitIsLeftToTheMenu) {
  win_the_game = 1;
  ASSERT_EQ(logicTurn(), 1);
  platPostQuit();
  EXPECT_EQ(RunEndOfLevel(), GUI_MODE_MENU);
  EXPECT_EQ(gdata.level, 1);
  InputMessage m;
  ASSERT_TRUE(peekInputMessage(&m, true));
  EXPECT_EQ(m.message, MSG_QUIT);
}

TEST_F(EndOfLevelTest, NextBriefingShowsTheWonLevelsCountsAfterTheNextStartResetsThem) {
  // A robot still standing at the end: its kills count for the best shooter when the level is cleared.
  Robot* survivor = placeRobot(0, 10, 10, 0, 0, -1);
  survivor->kills = 7;
  gRobotsProducedHuman = 5, gHumanDeaths = 2, gRobotsProducedOther = 8, gOtherDeaths = 6;
  // The survivor's 200 seconds become the longest own lifetime at the end.
  gHumanMinLifetime = 12, gHumanMaxLifetime = 100, gOtherMinLifetime = 3, gOtherMaxLifetime = 250;
  gFakeNow += 200 * 1000;
  gHumanMaxKills = 4, gOtherMaxKills = 2, gHumanShots = 321, gOtherShots = 654;
  win_the_game = 1;
  ASSERT_EQ(logicTurn(), 1);
  ASSERT_EQ(RunEndOfLevel(), GUI_MODE_MENU);
  // The next level starts (and resets the robots' counters) before its briefing opens.
  resetLevelStatistics();
  ASSERT_EQ(gHumanShots, 0);
  gLevelTextFigures = levelTextFigures;
  const struct {
    const char* name;
    const char* shown;
  } kCases[] = {
      {"robos_produced", "5"},          {"robos_destroyed", "2"},        {"OWN_LEAST_RESISTANT", "12"},
      {"ENEMY_LEAST_RESISTANT", "3"},   {"OWN_MOST_RESISTANT", "3"},     {"ENEMY_MOST_RESISTANT", "4"},
      {"OWN_BEST_SHOOTER", "7"},        {"ENEMY_BEST_SHOOTER", "2"},     {"OWN_SHOTS_TOTAL", "321"},
      {"ENEMY_SHOTS_TOTAL", "654"},     {"ENEMIES_KILLED", "6"},         {"ENEMIES_KILLED_PERCENT", "75"},
      {"OWN_KILLED", "2"},              {"OWN_KILLED_PERCENT", "40"},
  };
  for (const auto& c : kCases) {
    char got[TEXT_VARIABLE_SIZE];
    expandTextVariable(got, sizeof got, c.name);
    EXPECT_STREQ(got, c.shown) << c.name;
  }
  gLevelTextFigures = nullptr;
}

TEST_F(EndOfLevelTest, LostLevelKeepsTheLastWonLevelsCounts) {
  gRobotsProducedHuman = 4, gHumanShots = 90;
  win_the_game = 1;
  ASSERT_EQ(logicTurn(), 1);
  ASSERT_EQ(RunEndOfLevel(), GUI_MODE_MENU);
  resetLevelStatistics();
  gRobotsProducedHuman = 9, gHumanShots = 1000;
  gGameResult = 1;
  ASSERT_EQ(RunEndOfLevel(), GUI_MODE_RELOADLEVEL);
  EXPECT_EQ(gLevelStatistics.ownRobots, 4);
  EXPECT_EQ(gLevelStatistics.ownShots, 90);
}

TEST_F(EndOfLevelTest, LevelStartCountsRobotsAndOffersTheBoughtBoosters) {
  placeRobot(0, 10, 10, 0, 0, -1);
  placeRobot(0, 11, 10, 0, 0, -1);
  placeRobot(1, 20, 20, 0, 0, -1);
  placeRobot(2, 21, 20, 0, 0, -1);  // a third player's robot is no enemy at the start
  gdata.boosterOwned[1] = 1, gdata.boosterOwned[8] = 1;
  std::snprintf(gBoostersAvailable, sizeof gBoostersAvailable, "+++++++++++");
  gFakeNow = 77000;
  // The level's own counts start over; the per-player counts of the network statistics are not the
  // level start's to clear.
  gHumanDeaths = 3, gOtherDeaths = 4, gHumanShots = 9, gOtherShots = 8, gHumanMaxKills = 2, gOtherMaxLifetime = 60;
  gKillsByPlayer[1] = 5, gDeathsByPlayer[0] = 2, gStatRobotsPlaced[2] = 7;
  resetLevelStatistics();
  EXPECT_EQ(gHumanDeaths + gOtherDeaths + gHumanShots + gOtherShots + gHumanMaxKills + gOtherMaxLifetime, 0);
  EXPECT_EQ(gKillsByPlayer[1], 5);
  EXPECT_EQ(gDeathsByPlayer[0], 2);
  EXPECT_EQ(gStatRobotsPlaced[2], 7);
  EXPECT_EQ(gRobotsProducedHuman, 2);
  EXPECT_EQ(gRobotsProducedOther, 1);
  EXPECT_STREQ(gBoostersAvailable, "-+------+");
  EXPECT_EQ(gLevelStatistics.startTick, 77000u);
  for (const Robot* r = gRobots; r; r = r->next) EXPECT_EQ(r->creation_tick, 77000u);
}

TEST(LevelBonuses, AgainstTheRecords) {
  struct Case {
    const char* what;
    int32_t time, own, lost, lives;
    int32_t timeBonus, efficiency, efficiencyBonus, livesBonus;
  };
  // Records of side B, level 3: 600 s, 75 %, 2 lives.
  const Case cases[] = {
      {"time equal to the record", 600, 4, 1, 2, BONUS_EQUALLED, 75, BONUS_EQUALLED, BONUS_EQUALLED},
      {"one second less", 599, 4, 1, 2, BONUS_BEATEN, 75, BONUS_EQUALLED, BONUS_EQUALLED},
      {"one second more", 601, 4, 1, 2, 0, 75, BONUS_EQUALLED, BONUS_EQUALLED},
      {"every own robot alive", 900, 7, 0, 3, 0, 100, BONUS_BEATEN, BONUS_BEATEN},
      {"no own robot at all", 900, 0, 0, 1, 0, 0, 0, 0},
      {"efficiency rounds down", 900, 3, 1, 2, 0, 66, 0, BONUS_EQUALLED},
      {"main base gone", 900, 4, 4, 0, 0, 0, 0, 0},
      // More losses than robots counted: the share goes below 0 and earns nothing against any record.
      {"more lost than counted", 900, 4, 6, 1, 0, -50, 0, 0},
  };
  gHighScores = HighScoreTable{};
  const int k = 1 * HIGH_SCORE_LEVELS + 3;
  gHighScores.time[k] = 600, gHighScores.efficiency[k] = 75, gHighScores.lives[k] = 2;
  for (const Case& c : cases) {
    const int32_t sum = scoreWonLevel(1, 3, c.time, c.own, c.lost, c.lives);
    EXPECT_EQ(gLevelStatistics.timeBonus, c.timeBonus) << c.what;
    EXPECT_EQ(gLevelStatistics.efficiency, c.efficiency) << c.what;
    EXPECT_EQ(gLevelStatistics.efficiencyBonus, c.efficiencyBonus) << c.what;
    EXPECT_EQ(gLevelStatistics.livesBonus, c.livesBonus) << c.what;
    EXPECT_EQ(sum, c.timeBonus + c.efficiencyBonus + c.livesBonus) << c.what;
  }
  gHighScores = HighScoreTable{};
}

TEST(LevelBonuses, CampaignOrder) {
  EXPECT_EQ(nextCampaignLevel(0), 1);
  EXPECT_EQ(nextCampaignLevel(14), 15);
  EXPECT_EQ(nextCampaignLevel(15), 16) << "the end of the campaign";
  EXPECT_EQ(nextCampaignLevel(16), 16);
}

TEST(HighScoreFile, RoundTripThroughTheFile) {
  ScopedTempDir dir;
  mountNoPacks();
  const HighScoreTable t = sampleTable();
  ASSERT_TRUE(writeHiscores("hiscores.dat", t));
  const std::string text = dir.read("hiscores.dat");
  EXPECT_NE(text.find("\nside a 1: 300 0 0\n"), std::string::npos);
  EXPECT_NE(text.find("\nside b 16: " + std::to_string(300 + 37 * 31) + " "), std::string::npos);
  loadHiscores();
  EXPECT_TRUE(sameTable(gHighScores, t));
  gHighScores = HighScoreTable{};
}

TEST(HighScoreFile, MissingFileSetsTheTimeRecordsToZero) {
  ScopedTempDir dir;
  mountNoPacks();
  gHighScores = sampleTable();
  closeDebugLogsForTests();
  openDebugLogs();
  loadHiscores();
  closeDebugLogsForTests();
  // The time records become 0; the efficiency and lives records keep what they held (0 at start-up).
  HighScoreTable expected = sampleTable();
  for (int32_t& t : expected.time) t = 0;
  EXPECT_TRUE(sameTable(gHighScores, expected));
  gHighScores = HighScoreTable{};
  EXPECT_EQ(dir.read("DEBUG.LOG"), "") << "nothing is said of the missing file";
}

// The file is read pattern by pattern as a stream: values out of the usual range are taken as they
// stand, blank lines between records are passed over, and where a record breaks off the values it does
// not give (and those of every record the reading cannot get past) stay as they were.
TEST(HighScoreFile, RecordsAreReadAsFarAsTheFileGivesThem) {
  const HighScoreTable good = sampleTable();
  const std::string text = formatHiscores(good);
  auto replaceLine = [&](int line, const std::string& with) {
    size_t start = 0;
    for (int i = 0; i < line; ++i) start = text.find('\n', start) + 1;
    const size_t end = text.find('\n', start);
    return text.substr(0, start) + with + text.substr(end);
  };
  struct Case {
    const char* what;
    std::string text;
    bool whole;
    HighScoreTable expected;
  };
  std::vector<Case> cases;
  auto with = [&](auto change) {
    HighScoreTable t = good;
    change(t);
    return t;
  };
  const HighScoreTable zero{};
  // Entry k holds file line k + 1 (line 0 is the header).
  cases.push_back({"efficiency over 100", replaceLine(7, "side a 7: 300 101 1"), true,
                   with([](HighScoreTable& t) { t.time[6] = 300, t.efficiency[6] = 101, t.lives[6] = 1; })});
  cases.push_back({"more lives than a base has", replaceLine(9, "side a 9: 300 50 4"), true,
                   with([](HighScoreTable& t) { t.time[8] = 300, t.efficiency[8] = 50, t.lives[8] = 4; })});
  cases.push_back({"negative time", replaceLine(2, "side a 2: -5 50 1"), true,
                   with([](HighScoreTable& t) { t.time[1] = -5, t.efficiency[1] = 50, t.lives[1] = 1; })});
  const std::string line4 = text.substr(0, text.find("\nside a 5:"));
  cases.push_back({"blank lines between records", replaceLine(4, "\n\n" + line4.substr(line4.rfind('\n') + 1)), true, good});
  cases.push_back({"header over 99 characters", std::string(120, 'x') + text.substr(text.find('\n')), false, zero});
  cases.push_back({"letters in a number", replaceLine(3, "side a 3: 3x0 50 1"), false, with([&](HighScoreTable& t) {
                     t.time[2] = 3, t.efficiency[2] = 0, t.lives[2] = 0;
                     for (int k = 3; k < HIGH_SCORE_ENTRIES; ++k) t.time[k] = t.efficiency[k] = t.lives[k] = 0;
                   })});
  cases.push_back({"a number too long for the record", replaceLine(4, "side a 4: 9999999999 50 1"), false,
                   with([&](HighScoreTable& t) {
                     for (int k = 3; k < HIGH_SCORE_ENTRIES; ++k) t.time[k] = t.efficiency[k] = t.lives[k] = 0;
                   })});
  cases.push_back({"trailing number", replaceLine(20, "side b 3: 300 50 1 7"), false, with([&](HighScoreTable& t) {
                     t.time[19] = 300, t.efficiency[19] = 50, t.lives[19] = 1;
                     for (int k = 20; k < HIGH_SCORE_ENTRIES; ++k) t.time[k] = t.efficiency[k] = t.lives[k] = 0;
                   })});
  cases.push_back({"cut after side a", text.substr(0, text.find("side b")), false, with([&](HighScoreTable& t) {
                     for (int k = HIGH_SCORE_LEVELS; k < HIGH_SCORE_ENTRIES; ++k) t.time[k] = t.efficiency[k] = t.lives[k] = 0;
                   })});
  cases.push_back({"empty", "", false, zero});
  std::string crlf;
  for (char ch : text) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
  cases.push_back({"Windows line ends", crlf, true, good});
  for (const Case& c : cases) {
    HighScoreTable out{};
    EXPECT_EQ(parseHiscores(c.text.data(), c.text.size(), &out), c.whole) << c.what;
    for (int k = 0; k < HIGH_SCORE_ENTRIES; ++k) {
      EXPECT_EQ(out.time[k], c.expected.time[k]) << c.what << ", time of entry " << k;
      EXPECT_EQ(out.efficiency[k], c.expected.efficiency[k]) << c.what << ", efficiency of entry " << k;
      EXPECT_EQ(out.lives[k], c.expected.lives[k]) << c.what << ", lives of entry " << k;
    }
  }
  // The start-up's reader reads into the table as it stands: what a damaged file does not give keeps
  // its value (0 at start-up; here an earlier table's).
  ScopedTempDir dir;
  mountNoPacks();
  dir.write("hiscores.dat", cases[5].text);
  gHighScores = good;
  gHighScores.time[2] = 7;
  closeDebugLogsForTests();
  openDebugLogs();
  loadHiscores();
  closeDebugLogsForTests();
  HighScoreTable expected = good;
  expected.time[2] = 3;
  EXPECT_TRUE(sameTable(gHighScores, expected));
  EXPECT_EQ(dir.read("DEBUG.LOG"), "") << "nothing is said of the damage";
  gHighScores = HighScoreTable{};
}

// The header is a line of at most 99 characters, whatever ends the lines: a carriage return before its
// line feed is not one of them. Up to 98 characters and the line feed the records follow; from 99 on the
// line feed (or the header's rest) is left to the first record, which then cannot be read, nor any after.
TEST(HighScoreFile, TheHeaderIsOneLineOfAtMost99CharactersWhateverEndsTheLines) {
  const HighScoreTable good = sampleTable();
  const std::string records = formatHiscores(good).substr(formatHiscores(good).find('\n') + 1);
  const struct {
    int length;
    bool read;
  } cases[] = {{0, true}, {1, true}, {97, true}, {98, true}, {99, false}, {120, false}};
  for (const char* end : {"\n", "\r\n"}) {
    std::string body;
    for (char ch : records) body += ch == '\n' ? std::string(end) : std::string(1, ch);
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << "header of " << c.length << (end[0] == '\r' ? ", CR LF" : ", LF"));
      const std::string text = std::string(static_cast<size_t>(c.length), 'x') + end + body;
      HighScoreTable out{};
      EXPECT_EQ(parseHiscores(text.data(), text.size(), &out), c.read);
      EXPECT_TRUE(sameTable(out, c.read ? good : HighScoreTable{}));
    }
  }
}

// A lives record far beyond the texts of lives shows the missing-text mark, never memory outside the
// language table.
TEST(HighScoreFile, ALivesRecordOutsideTheTextsShowsTheMissingTextMark) {
  const GameData saved = gdata;
  gdata.level = 1;  // records show from the second level on
  static int32_t sLives;
  gLevelTextFigures = [](LevelTextFigures* out) {
    *out = LevelTextFigures{};
    out->livesRecord = sLives;
  };
  for (int32_t lives : {999999999, -999999999}) {
    sLives = lives;
    char got[TEXT_VARIABLE_SIZE];
    expandTextVariable(got, sizeof got, "energy_record");
    EXPECT_STREQ(got, "NO_STRING") << lives;
  }
  gLevelTextFigures = nullptr;
  gdata = saved;
}

namespace {
class BanditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_[0] = bandit_speeds[0], saved_[1] = bandit_speeds[1], saved_[2] = bandit_speeds[2];
    bandit_speeds[0] = bandit_speeds[1] = bandit_speeds[2] = 200;  // no reel moves by itself in a test
    gBandit = BanditState{};
  }
  void TearDown() override {
    for (int i = 0; i < 3; ++i) bandit_speeds[i] = saved_[i];
    gBandit = BanditState{};
  }
  // The strip position of the first symbol s (each symbol is on the strip).
  static int positionOf(int s) {
    for (int p = 0; p < BANDIT_STRIP_LENGTH; ++p)
      if (BANDIT_STRIP[p] == s) return p;
    return -1;
  }
  void stopAll(const int symbols[3]) {
    for (int r = 0; r < 3; ++r) gBandit.position[r] = positionOf(symbols[r]);
    for (int r = 0; r < 3 && !gBandit.gameOver; ++r) {
      gBandit.stopRequest = 1;
      updateBandit();
    }
  }
  uint8_t saved_[3] = {};
};
}  // namespace

TEST_F(BanditTest, ReelRules) {
  struct Case {
    const char* what;
    int symbols[3];
    int percentage, win, result, stopped;
  };
  const Case cases[] = {
      {"three equal", {BUTTON_P_10, BUTTON_P_10, BUTTON_P_10}, 30, 2, 0, 3},
      {"the three minus symbols, any order", {BUTTON_M_5, BUTTON_M_15, BUTTON_M_10}, -30, 2, 0, 3},
      {"the three plus symbols", {BUTTON_P_15, BUTTON_P_5, BUTTON_P_10}, 30, 2, 0, 3},
      {"mixed, no row", {BUTTON_P_5, BUTTON_M_5, BUTTON_P_15}, 15, 0, 0, 3},
      {"two of the minus symbols only", {BUTTON_M_5, BUTTON_M_10, BUTTON_M_10}, -25, 0, 0, 3},
      {"FREE on the first reel ends at once", {BUTTON_FREE, BUTTON_P_5, BUTTON_P_5}, 0, 0, 1, 1},
      {"FAIL on the second reel", {BUTTON_P_15, BUTTON_FAIL, BUTTON_P_5}, 15, 0, 2, 2},
      {"FREE on the last reel", {BUTTON_M_5, BUTTON_M_5, BUTTON_FREE}, -10, 0, 1, 3},
  };
  for (const Case& c : cases) {
    gBandit = BanditState{};
    stopAll(c.symbols);
    EXPECT_EQ(gBandit.gameOver, 1) << c.what;
    EXPECT_EQ(gBandit.currentReel, 3) << c.what;
    EXPECT_EQ(gBandit.percentage, c.percentage) << c.what;
    EXPECT_EQ(gBandit.win, c.win) << c.what;
    EXPECT_EQ(gBandit.result, c.result) << c.what;
    int stopped = 0;
    for (int r = 0; r < 3; ++r) stopped += gBandit.symbol[r] >= 0 ? 1 : 0;
    EXPECT_EQ(stopped, c.stopped) << c.what;
    if (c.result != 0) {
      EXPECT_EQ(gBandit.endReel, c.stopped - 1) << c.what;
      EXPECT_EQ(gBandit.blinkCount, 5) << c.what;
    }
  }
}

TEST_F(BanditTest, EndedGameJudgesTheRowUnderTheReels) {
  // FREE stops the first reel and ends the game; the reels still running stand on FREE too, so the row
  // under the three reels is three equal symbols.
  const int p = positionOf(BUTTON_FREE);
  gBandit.position[0] = gBandit.position[1] = gBandit.position[2] = p;
  gBandit.stopRequest = 1;
  updateBandit();
  EXPECT_EQ(gBandit.result, 1);
  EXPECT_EQ(gBandit.win, 2);
  EXPECT_EQ(gBandit.position[1], p) << "the row stays as it was judged";
  EXPECT_EQ(gBandit.position[2], p);
}

TEST_F(BanditTest, ReelSpeeds) {
  startBandit();
  bandit_speeds[0] = 1, bandit_speeds[1] = 2, bandit_speeds[2] = 0;  // 0 steps like 1
  int changes[3] = {};
  for (int step = 0; step < 60; ++step) {
    int before[3];
    for (int r = 0; r < 3; ++r) before[r] = gBandit.position[r];
    updateBandit();
    for (int r = 0; r < 3; ++r) {
      ASSERT_GE(gBandit.position[r], 0);
      ASSERT_LT(gBandit.position[r], BANDIT_STRIP_LENGTH);
      changes[r] += gBandit.position[r] != before[r] ? 1 : 0;
    }
    if (gBandit.tick % 2 != 0) {
      EXPECT_EQ(gBandit.position[1], before[1]) << "reel 1 waits on odd ticks";
    }
  }
  // A step lands on its own position once in 30 draws or so: nearly every step of a speed-1 reel moves it.
  EXPECT_GE(changes[0], 50);
  EXPECT_GE(changes[2], 50);
  EXPECT_LE(changes[1], 30);
  EXPECT_GE(changes[1], 22);
  EXPECT_EQ(gBandit.gameOver, 0);
}

TEST_F(BanditTest, KeysStopTheReelsInOrderThenLeave) {
  startBandit();
  InputMessage space{};
  space.message = MSG_KEYDOWN;
  space.param = KEY_SPACE;
  InputMessage escape = space;
  escape.param = KEY_ESCAPE;
  EXPECT_FALSE(banditMessage(escape));
  EXPECT_EQ(gBandit.stopRequest, 0) << "Escape stops no reel";
  for (int r = 0; r < 3 && !gBandit.gameOver; ++r) {
    EXPECT_FALSE(banditMessage(space));
    EXPECT_EQ(gBandit.stopRequest, 1);
    updateBandit();
    EXPECT_EQ(gBandit.symbol[r], BANDIT_STRIP[gBandit.position[r]]);
  }
  EXPECT_EQ(gBandit.gameOver, 1);
  EXPECT_TRUE(banditMessage(escape));
}

TEST_F(EndOfLevelTest, LeavingANetworkGameShowsItsResultsInTheMenu) {
  gShowNetResults = 0;
  gInGame = 1;
  EXPECT_EQ(RunMultiplayerQuit(), GUI_MODE_MENU);
  EXPECT_EQ(gInGame, 2);
  EXPECT_EQ(gShowNetResults, 1);
  EXPECT_EQ(gNetworkGame, 0);
  gShowNetResults = 0;
}

// The level start's own steps: the last level (index 15) asks for the aliens video, no other does.
TEST_F(EndOfLevelTest, OnlyTheLastLevelsStartAsksForTheAliensVideo) {
  const int32_t savedLevel = gdata.level;
  for (const int level : {0, 14, 15}) {
    SCOPED_TRACE(level);
    gAliensVideoPending = 0;
    gdata.level = level;
    for (const StartGameStage stage :
         {StartGameStage::BeforeLevelData, StartGameStage::Running, StartGameStage::CameraPlaced})
      startGameCampaignSteps(stage);
    EXPECT_EQ(gAliensVideoPending, level == 15 ? 1 : 0);
    EXPECT_EQ(gInGame, 1);
  }
  gAliensVideoPending = 0;
  gInGame = 0;
  gTutorialStage = 0;
  showHint(nullptr);
  gdata.level = savedLevel;
}

// Each of the level start's own steps comes at its stage: the robot-shop order is forgotten before the
// map data is prepared; the game counts as running, its statistics start and the stored views go before
// the camera is placed again; the first hint comes last.
TEST_F(EndOfLevelTest, EachLevelStartStepComesAtItsStage) {
  const struct {
    StartGameStage stage;
    bool shopForgotten, running, statisticsStarted, hintShown;
  } cases[] = {
      {StartGameStage::BeforeLevelData, true, false, false, false},
      {StartGameStage::Running, false, true, true, false},
      {StartGameStage::CameraPlaced, false, false, false, true},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(static_cast<int>(k.stage));
    gShopOrdered = 1;
    gInGame = 0;
    gTutorialStage = 0;
    showHint(nullptr);
    gLevelStatistics.startTick = 7;
    gFakeNow += 1000;
    startGameCampaignSteps(k.stage);
    EXPECT_EQ(gShopOrdered, k.shopForgotten ? 0 : 1);
    EXPECT_EQ(gInGame, k.running ? 1 : 0);
    EXPECT_EQ(gLevelStatistics.startTick != 7u, k.statisticsStarted);
    EXPECT_EQ(gHintText != nullptr, k.hintShown);
    EXPECT_EQ(gTutorialStage, k.hintShown ? 1 : 0);
  }
  gShopOrdered = 0;
  gTutorialStage = 0;
  gGameMusicPending = false;
  showHint(nullptr);
}
