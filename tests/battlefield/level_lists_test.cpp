// Level lists, level names that reach paths, the .lgd and .bst readers and the multiplayer settings line.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "battlefield/grid.h"
#include "battlefield/level_data.h"
#include "battlefield/main_bases.h"
#include "core/console.h"
#include "core/lang.h"
#include "core/modes.h"
#include "robots/base_services.h"
#include "tests/engine3d/engine_fixture.h"
#include "logic/logic.h"
#include "platform/input.h"
#include "ui/camera_control.h"
#include "ui/main_window.h"
#include "ui/view.h"

using namespace enginetest;

// The camera flight's two views and the camera settings (kept by the level start).
extern ViewParams gInitialCameraViews[2];
extern int32_t camera_view_angle;
extern float camera_z;

namespace {
bool parse(const std::string& text) { return parseLevelList(text.data(), text.size()); }

class LevelLists : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_TRUE(setMapSize(20, 20));
    gMpBoosters = 1;
    gIsLobbyServer = 0;
  }
  void TearDown() override {
    parse("0\n0\n");
    gMpMaps.clear();
    gMpMapCount = 0;
    gMpBoosters = 0;
    std::memset(gMainBases, 0, sizeof(gMainBases));
    EngineTest::TearDown();
  }
};

TEST_F(LevelLists, CampaignLinesGiveDirectoryAndName) {
  ASSERT_TRUE(parse("3\nlev_01\nalpha,beta\n\n1\r\nsolo,inner,extra\r\n"));
  ASSERT_EQ(gCampaignLevelCount[0], 3);
  ASSERT_EQ(gCampaignLevelCount[1], 1);
  // Directory only: the name is the directory; an empty line gives "***".
  EXPECT_EQ(gCampaignLevels[0][0].directory, "lev_01");
  EXPECT_EQ(gCampaignLevels[0][0].name, "lev_01");
  EXPECT_EQ(gCampaignLevels[0][1].directory, "alpha");
  EXPECT_EQ(gCampaignLevels[0][1].name, "beta");
  EXPECT_EQ(gCampaignLevels[0][2].directory, "***");
  EXPECT_EQ(gCampaignLevels[1][0].name, "inner");
  std::string path;
  EXPECT_TRUE(campaignLevelPath(0, 1, &path));
  EXPECT_EQ(path, "maps\\alpha\\beta");
  // "***" never reaches a path.
  EXPECT_FALSE(campaignLevelPath(0, 2, &path));
}

// A count is read past white space, blank lines included, before and after it.
TEST_F(LevelLists, CountsSkipBlankLinesAroundThem) {
  const struct {
    const char* text;
    const char* first;  // the first level of side A, or "" when side A is empty
    int countB;
  } cases[] = {
      {"1\n\nlev_01\n0\n", "lev_01", 0},
      {"\n  2 \r\n\n  lev_01\nlev_02\n\n\n1\nb\n", "lev_01", 1},
      {"0\n\n\n0", "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_TRUE(parse(c.text));
    EXPECT_EQ(gCampaignLevelCount[1], c.countB);
    if (*c.first) {
      ASSERT_GE(gCampaignLevelCount[0], 1);
      EXPECT_EQ(gCampaignLevels[0][0].directory, c.first);
    } else {
      EXPECT_EQ(gCampaignLevelCount[0], 0);
    }
  }
}

// The lists and the spot file are read from the file to their end, however long: a list padded with
// over a megabyte of blank lines, or with one very long line, still gives its entries.
TEST_F(LevelLists, ListsAndSpotFilesOfAnyLengthAreReadToTheirEnd) {
  const std::string blank(1100000, '\n');
  write("maps/levels.txt", blank + "1\r\nlev_01\r\n" + blank + "1\nsolo,inner\n");
  write("mpmaps.dat", "dm1,Arena,0,0,4" + std::string(1200000, ' ') + "\ndm2,Bay,7,8,2\n");
  write("spots.bst", blank + "12,7,d\n" + blank + "3,4,w\n");
  LoadLevelInfo();
  EXPECT_EQ(gFatalCount, 0);
  ASSERT_EQ(gCampaignLevelCount[0], 1);
  ASSERT_EQ(gCampaignLevelCount[1], 1);
  EXPECT_EQ(gCampaignLevels[0][0].directory, "lev_01");
  EXPECT_EQ(gCampaignLevels[1][0].name, "inner");
  ASSERT_EQ(gMpMapCount, 2);
  EXPECT_EQ(gMpMaps[0].maxPlayers, 4);
  EXPECT_EQ(gMpMaps[1].name, "dm2");
  EXPECT_EQ(gMpMaps[1].value4, 8);
  loadBoosterSpots("spots");
  auto kind = [](int x, int y) { return static_cast<int>((Battlefield[0][y][x].flags & CELL_BOOSTER) >> 7); };
  EXPECT_EQ(kind(12, 7), 2);
  EXPECT_EQ(kind(3, 4), 3);
  Battlefield[0][7][12].flags &= ~CELL_BOOSTER;
  Battlefield[0][4][3].flags &= ~CELL_BOOSTER;
  clearBoosterPickups();
}

TEST_F(LevelLists, AMissingCampaignListIsFatalAndAMissingMultiplayerListEmpty) {
  write("mpmaps.dat", "dm1,Arena,0,0,4\n");
  LoadLevelInfo();
  EXPECT_EQ(gFatalCount, 1);
  EXPECT_EQ(gCampaignLevelCount[0], 0);
  EXPECT_EQ(gMpMapCount, 1);
  gFatalCount = 0;
  write("maps/levels.txt", "0\n1\nb\n");
  std::remove((dir().path() + "/mpmaps.dat").c_str());
  LoadLevelInfo();
  EXPECT_EQ(gFatalCount, 0);
  EXPECT_EQ(gCampaignLevelCount[1], 1);
  EXPECT_EQ(gMpMapCount, 0);
}

TEST_F(LevelLists, BrokenListsAreRefusedWhole) {
  const char* const bad[] = {"", "x\n0\n", "-1\n0\n", "65\n", "2\nonly_one\n", "1\nlev\n", "1\nlev\nzz\n",
                             "99999999999999\n0\n",
                             "1 x\nlev\n0\n", "1\nlev\n\n"};
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(parse(text));
    EXPECT_EQ(gCampaignLevelCount[0], 0);
    EXPECT_EQ(gCampaignLevelCount[1], 0);
  }
}

TEST_F(LevelLists, LevelIndexOutsideTheListIsRefused) {
  ASSERT_TRUE(parse("2\na\nb\n1\nc\n"));
  std::string path;
  const struct {
    int side, index;
    bool ok;
  } cases[] = {{0, 0, true}, {0, 1, true}, {0, 2, false}, {0, -1, false}, {1, 0, true},
               {1, 1, false}, {2, 0, false}, {-1, 0, false}, {0, 16, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.side) + "/" + std::to_string(c.index));
    EXPECT_EQ(campaignLevelPath(c.side, c.index, &path), c.ok);
  }
}

TEST_F(LevelLists, OnlyPlainNamesReachAPath) {
  const struct {
    const char* name;
    bool ok;
  } cases[] = {{"lev_01", true}, {"A-16", true}, {"x", true}, {"", false}, {"..", false}, {"a.b", false},
               {"a\\b", false}, {"a/b", false}, {"c:", false}, {"lev 01", false},
               {"abcdefghijklmnopqrstuvwxyz012345", true}, {"abcdefghijklmnopqrstuvwxyz0123456", false}};
  for (const auto& c : cases) EXPECT_EQ(isPlainLevelName(c.name), c.ok) << c.name;
  ASSERT_TRUE(parse("1\n..,..\n1\nok,..\\..\\secret\n"));
  std::string path;
  EXPECT_FALSE(campaignLevelPath(0, 0, &path));
  EXPECT_FALSE(campaignLevelPath(1, 0, &path));
}

TEST_F(LevelLists, MpMapsStopsAtAShortLineAndHoldsAtMostAHundred) {
  std::string text;
  for (int i = 0; i < 120; ++i) text += "m" + std::to_string(i) + ",Title " + std::to_string(i) + ",1,2,4\n";
  parseMpMaps(text.data(), text.size());
  ASSERT_EQ(gMpMapCount, 100);
  EXPECT_EQ(gMpMaps[99].name, "m99");
  EXPECT_EQ(gMpMaps[99].title, "Title 99");
  EXPECT_EQ(gMpMaps[0].value3, 1);
  EXPECT_EQ(gMpMaps[0].value4, 2);
  EXPECT_EQ(gMpMaps[0].maxPlayers, 4);
  const std::string shortLine = "a,A,0,0,2\nb,B,0,0\nc,C,0,0,4\n";
  parseMpMaps(shortLine.data(), shortLine.size());
  EXPECT_EQ(gMpMapCount, 1);
  std::string path;
  EXPECT_TRUE(mpLevelPath("a", &path));
  EXPECT_FALSE(mpLevelPath("c", &path));       // after the short line: not listed
  EXPECT_FALSE(mpLevelPath("../a", &path));    // not plain
}

// The numbers of a map line are read as decimal conversions read them: the leading digits count.
TEST_F(LevelLists, MpMapsNumbersTakeTheirLeadingDigits) {
  const std::string text = "a,A,4x,-3 ,2 players\nb,B,x,y,99999999999\n";
  parseMpMaps(text.data(), text.size());
  ASSERT_EQ(gMpMapCount, 2);
  EXPECT_EQ(gMpMaps[0].value3, 4);
  EXPECT_EQ(gMpMaps[0].value4, -3);
  EXPECT_EQ(gMpMaps[0].maxPlayers, 2);
  EXPECT_EQ(gMpMaps[1].value3, 0);
  EXPECT_EQ(gMpMaps[1].value4, 0);
  EXPECT_EQ(gMpMaps[1].maxPlayers, INT32_MAX);
}

TEST_F(LevelLists, SettingsLineOnAClientAndOnTheServer) {
  const int32_t speed = gMpSpeed;
  gMpBoosters = 2;
  gMpFunds = 100;
  gMpUnits = 0;
  std::snprintf(gMpLevelName, sizeof(gMpLevelName), "dm1");
  gIsLobbyServer = 1;
  gMpSpeed = 3;
  std::memset(gConsoleLog, 0, sizeof(gConsoleLog[0]) * CONSOLE_LOG_LINES);
  parseGameParameters("level:lev_05,speed:3,boost:0,funds:5000,units:2");
  // The server keeps the lobby's own speed, and says so.
  EXPECT_EQ(gMpSpeed, 8);
  bool printed = false;
  for (int i = 0; i < CONSOLE_LOG_LINES; ++i)
    printed = printed || std::strstr(gConsoleLog[i], "map dm1 speed 8 boosters 2 funds 100 units 0") != nullptr;
  EXPECT_TRUE(printed);
  EXPECT_STREQ(gMpLevelName, "dm1");
  EXPECT_EQ(gMpBoosters, 2);
  EXPECT_EQ(gMpFunds, 100);
  gIsLobbyServer = 0;
  parseGameParameters("level:lev_05,speed:3,boost:0,funds:5000,units:2");
  EXPECT_STREQ(gMpLevelName, "lev_05");
  EXPECT_EQ(gMpSpeed, 3);
  EXPECT_EQ(gMpBoosters, 0);
  EXPECT_EQ(gMpFunds, 5000);
  EXPECT_EQ(gMpUnits, 2);
  // Values no lobby offers leave the settings as they were; a long level name is cut to the buffer.
  parseGameParameters(("units:7,boost:9,funds:-5,level:" + std::string(200, 'q')).c_str());
  EXPECT_EQ(gMpUnits, 2);
  EXPECT_EQ(gMpBoosters, 0);
  EXPECT_EQ(gMpFunds, 5000);
  EXPECT_EQ(std::strlen(gMpLevelName), sizeof(gMpLevelName) - 1);
  // The console shows the whole name the settings hold, not a shortened one.
  const std::string whole = "map " + std::string(sizeof(gMpLevelName) - 1, 'q') + " speed ";
  bool shownWhole = false;
  for (int i = 0; i < CONSOLE_LOG_LINES; ++i) shownWhole = shownWhole || std::strstr(gConsoleLog[i], whole.c_str());
  EXPECT_TRUE(shownWhole);
  gMpSpeed = speed;
}

TEST_F(LevelLists, UnitSetsChooseTheMasks) {
  applyMpUnits(2);
  EXPECT_STREQ(gHeadsMask, "+++-----");
  EXPECT_STREQ(gLegsMask, "+--+-+--");
  EXPECT_STREQ(gBoostersMask, "++++++-++");
  applyMpUnits(3);  // outside 0..2: unchanged
  EXPECT_STREQ(gHeadsMask, "+++-----");
  applyMpUnits(1);
  EXPECT_STREQ(gHeadsMask, "+++++---");
  EXPECT_STREQ(gLegsMask, "+--+-+++");
}

TEST_F(LevelLists, BoosterSpotsTakeKindsAndSkipBadLines) {
  const std::string text = "12,7,d\n3,4,S\n5,5,w\n6,6,x\n1,2\nbad,1,S\n-1,3,S\n200,3,S\n" + std::string(150, '9') +
                           ",1,S\n";
  clearBoosterPickups();
  EXPECT_EQ(readBoosterSpots(text.data(), text.size()), 4);
  auto kind = [](int x, int y) { return static_cast<int>((Battlefield[0][y][x].flags & CELL_BOOSTER) >> 7); };
  EXPECT_EQ(kind(12, 7), 2);
  EXPECT_EQ(kind(3, 4), 1);
  EXPECT_EQ(kind(5, 5), 3);
  EXPECT_EQ(kind(6, 6), 1);
  // Clearing the table leaves the cells to the level loader, which rebuilds them.
  clearBoosterPickups();
  EXPECT_EQ(kind(12, 7), 2);
  Battlefield[0][7][12].flags &= ~CELL_BOOSTER;
  gMpBoosters = 0;
  readBoosterSpots(text.data(), text.size());
  EXPECT_EQ(kind(12, 7), 0);
}

// A .bst line splits at carriage returns as at commas: "12\r7,d" is the spot (12, 7) of kind 2, and a
// line saved with CR LF ends keeps its code. Its text ends at a NUL byte.
TEST_F(LevelLists, BoosterSpotLinesSplitAtCarriageReturnsAndEndAtNul) {
  auto kind = [](int x, int y) { return static_cast<int>((Battlefield[0][y][x].flags & CELL_BOOSTER) >> 7); };
  const struct {
    std::string text;
    int placed, x, y, kind;
  } cases[] = {
      {"12\r7,d\n", 1, 12, 7, 2},
      {"3,4,W\r\n", 1, 3, 4, 3},
      {"\r5,\r\r6\r,d\r\n", 1, 5, 6, 2},
      {std::string("8,9,\0d\n", 8), 0, 8, 9, 0},  // the code lies past the NUL: two fields
      {std::string("8,9,w\0,d\n", 10), 1, 8, 9, 3},
  };
  const int32_t savedBoosters = gMpBoosters;
  gMpBoosters = 1;
  for (const auto& c : cases) {
    clearBoosterPickups();
    Battlefield[0][c.y][c.x].flags &= ~CELL_BOOSTER;
    EXPECT_EQ(readBoosterSpots(c.text.data(), c.text.size()), c.placed) << c.x << "," << c.y;
    EXPECT_EQ(kind(c.x, c.y), c.kind) << c.x << "," << c.y;
    Battlefield[0][c.y][c.x].flags &= ~CELL_BOOSTER;
  }
  clearBoosterPickups();
  gMpBoosters = savedBoosters;
}

// A main-base record of a .lgd block: its state and cell, nothing else set.
MainBase baseRecord(uint8_t state, int32_t cellX, int32_t cellY) {
  MainBase b{};
  b.state = state;
  b.cellX = cellX;
  b.cellY = cellY;
  return b;
}

// The block is taken as the file holds it (any state but 0 is a base that exists); only a cell the
// level's grid cannot hold drops its base.
TEST_F(LevelLists, LevelDataChecksCellsAndResetsEnergy) {
  initial_base_energy = 750;
  MainBase bases[4] = {baseRecord(3, 4, 5), baseRecord(3, 500, 0),  // off the grid
                       baseRecord(7, 2, 2),                         // no state the editor writes: a base that exists
                       baseRecord(1, -1, 0)};
  bases[0].energy = 1;
  uint8_t bytes[560];
  std::memcpy(bytes, bases, sizeof(bytes));
  ASSERT_TRUE(readLevelDataBytes(bytes, sizeof(bytes)));
  EXPECT_EQ(gMainBases[0].state, 3);
  EXPECT_EQ(gMainBases[0].energy, 750);
  EXPECT_EQ(gMainBases[0].lives, 3);
  EXPECT_EQ(gMainBases[1].state, 0);
  EXPECT_EQ(gMainBases[2].state, 7);
  EXPECT_EQ(gMainBases[2].cellX, 2);
  EXPECT_EQ(gMainBases[3].state, 0);
  EXPECT_FALSE(readLevelDataBytes(bytes, 559));
}

// A longer file gives its first 560 bytes; the bytes after them are not read.
TEST_F(LevelLists, LongerLevelDataGivesItsFirstBlock) {
  initial_base_energy = 600;
  const MainBase bases[4] = {baseRecord(3, 10, 11), baseRecord(3, 12, 4), MainBase{}, MainBase{}};
  std::string bytes(reinterpret_cast<const char*>(bases), sizeof(bases));
  bytes += std::string(40, '\x01');
  write("long.lgd", bytes);
  std::memset(gMainBases, 0, sizeof(gMainBases));
  loadLevelData("long");
  EXPECT_EQ(gMainBases[0].state, 3);
  EXPECT_EQ(gMainBases[0].cellX, 10);
  EXPECT_EQ(gMainBases[0].cellY, 11);
  EXPECT_EQ(gMainBases[0].energy, 600);
  EXPECT_EQ(gMainBases[1].cellX, 12);
  EXPECT_EQ(gMainBases[1].cellY, 4);
  EXPECT_EQ(gMainBases[2].state, 0);
  EXPECT_FALSE(logHas("default main bases"));
}

TEST_F(LevelLists, MissingOrShortLevelDataPlacesTheDefaultBases) {
  initial_base_energy = 500;
  write("short.lgd", std::string(100, '\x03'));
  for (const char* path : {"missing", "short"}) {
    SCOPED_TRACE(path);
    std::memset(gMainBases, 0, sizeof(gMainBases));
    loadLevelData(path);
    EXPECT_EQ(gMainBases[0].state, 3);
    EXPECT_EQ(gMainBases[0].cellX, 3);
    EXPECT_EQ(gMainBases[0].cellY, 3);
    EXPECT_EQ(gMainBases[1].state, 3);
    EXPECT_EQ(gMainBases[1].cellX, 5);
    EXPECT_EQ(gMainBases[1].cellY, 5);
    EXPECT_EQ(gMainBases[1].position[1], 1100.0f);
    EXPECT_EQ(gMainBases[1].energy, 500);
    EXPECT_EQ(gMainBases[2].state, 0);
  }
  EXPECT_TRUE(logHas("Loading level data...\n"));
}

// The game camera flies from above the local player's base to above the map's centre (integer halves
// of the cell counts), turned half round and one and a half times as far.
TEST_F(LevelLists, TheGameCameraStartsAboveTheBaseAndLooksAtTheCentre) {
  ASSERT_TRUE(setMapSize(21, 15));
  const int32_t angle = camera_view_angle;
  const float z = camera_z;
  camera_view_angle = 30;
  camera_z = -2000.0f;
  human_player_nr = 1;
  placeMainBase(1, 4, 6, 100, 0);
  const float fourth = gMainBases[1].position[3];
  gMainBases[1].position[3] = 2.5f;  // its bits go into the word of the view above the base
  setMousePosition(5, 7);
  platSetCursor(5, 7);
  const ViewParams savedView = view;
  // Where the camera stood before the level (the menu's camera, the last level's).
  view = ViewParams{77, -20, 4200.0f, 300.0f, -900.0f, 13};
  InitGameCamera();
  gMainBases[1].position[3] = fourth;
  EXPECT_EQ(gInitialCameraViews[0].word, 0x40200000);
  EXPECT_EQ(gCameraFlight.start.word, 0x40200000);
  EXPECT_EQ(gInitialCameraViews[1].word, 0);
  const ViewParams expected[2] = {{0, 30, 900.0f, 1300.0f, -1750.0f}, {128, -45, 2000.0f, 1400.0f, -3000.0f}};
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    const ViewParams& v = gInitialCameraViews[k];
    EXPECT_EQ(v.rotation, expected[k].rotation);
    EXPECT_EQ(v.tilt, expected[k].tilt);
    EXPECT_EQ(v.x, expected[k].x);
    EXPECT_EQ(v.y, expected[k].y);
    EXPECT_EQ(v.z, expected[k].z);
  }
  // The level opens with that flight under way from its start, and the mouse and cursor in the middle.
  EXPECT_EQ(gCameraFlight.active, 1);
  EXPECT_EQ(gCameraFlight.progress, 0.0f);
  EXPECT_EQ(gCameraFlight.start.rotation, 0);
  EXPECT_EQ(gCameraFlight.start.x, 900.0f);
  EXPECT_EQ(gCameraFlight.start.y, 1300.0f);
  EXPECT_EQ(gCameraFlight.target.rotation, 128);
  EXPECT_EQ(gCameraFlight.target.tilt, -45);
  EXPECT_EQ(gCameraFlight.target.x, 2000.0f);
  EXPECT_EQ(gCameraFlight.target.y, 1400.0f);
  // The view itself is the flight's to move: until its first step it keeps what it held.
  EXPECT_EQ(view.rotation, 77);
  EXPECT_EQ(view.tilt, -20);
  EXPECT_EQ(view.x, 4200.0f);
  EXPECT_EQ(view.y, 300.0f);
  EXPECT_EQ(view.z, -900.0f);
  EXPECT_EQ(view.word, 13);
  int mx = 0, my = 0, cx = 0, cy = 0;
  getMousePosition(&mx, &my);
  platGetCursor(&cx, &cy);
  EXPECT_EQ(mx, 320);
  EXPECT_EQ(my, 240);
  EXPECT_EQ(cx, 320);
  EXPECT_EQ(cy, 240);
  resetCameraControl();
  view = savedView;
  camera_view_angle = angle;
  camera_z = z;
  human_player_nr = 0;
}

// A refused level start goes back to the menu with no game running; the player keeps their place in
// the campaign, except at index 16, the end of the campaign, which starts it again from the first level.
TEST_F(LevelLists, ARefusedLevelStartKeepsTheCampaignPlace) {
  ASSERT_TRUE(parse("3\nlev_01\n***\nlev_03\n1\nlev_b1\n"));
  const struct {
    int side, level, after;
  } cases[] = {{0, 1, 1}, {0, 5, 5}, {0, 16, 0}, {1, 3, 3}, {1, 16, 0}};
  const int side = gdata.side, level = gdata.level;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.side) + "/" + std::to_string(c.level));
    gdata.side = c.side;
    gdata.level = c.level;
    gInGame = 1;
    EXPECT_EQ(RunLoadLevel(), GUI_MODE_MENU);
    EXPECT_EQ(gdata.level, c.after);
    EXPECT_EQ(gdata.side, c.side);
    EXPECT_EQ(gInGame, 0);
  }
  gdata.side = side;
  gdata.level = level;
  EXPECT_EQ(gFatalCount, 0);
}

TEST_F(LevelLists, StartLevelRefusesAnUnlistedLevel) {
  ASSERT_TRUE(parse("1\nlev_01\n1\nlev_b1\n"));
  gdata.side = 0;
  gdata.level = 5;
  EXPECT_FALSE(startLevel());
  gdata.side = 3;
  EXPECT_FALSE(startLevel());
  gdata.side = 0;
  std::snprintf(gMpLevelName, sizeof(gMpLevelName), "..");
  EXPECT_EQ(StartNetworkGame(), GUI_MODE_MENU);
  EXPECT_EQ(gFatalCount, 0);
}
}  // namespace

namespace {
TEST_F(LevelLists, AbsentPlayersLoseTheirBases) {
  const struct {
    int count;
    const char* states;
  } cases[] = {{2, "3300"}, {4, "3333"}, {0, "0000"}, {-5, "0000"}, {99, "3333"}};
  for (const auto& c : cases) {
    for (MainBase& b : gMainBases) b.state = 3;
    removeAbsentBases(c.count);
    std::string got;
    for (const MainBase& b : gMainBases) got += static_cast<char>('0' + b.state);
    EXPECT_EQ(got, c.states) << c.count;
  }
}

TEST_F(LevelLists, LevelTitlesComeFromTheLanguageTexts) {
  write("lang.ini", "[Language0]\n505=Sector %d\n508=Last %s %n\n509=After\n991=Arena %d\n");
  active_language = 0;
  InitLanguageSystem();
  const struct {
    int index;
    const char* text;
  } cases[] = {{0, "Sector 1"}, {4, "Sector 5"}, {14, "Sector 15"}, {16, "After"}, {-3, "Arena 1"},
               {-1, ""},         {-2, ""},
               // A text with conversions other than one %d is shown as it stands, never formatted.
               {15, "Last %s %n"}};
  for (const auto& c : cases) EXPECT_EQ(levelTitleText(c.index), c.text) << c.index;
  shutdownLanguageSystem();
}
}  // namespace
