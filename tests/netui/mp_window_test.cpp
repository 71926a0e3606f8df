// The set-up window's input, the chat history, mp.dat and the game parameters text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "battlefield/level_data.h"
#include "core/lang.h"
#include "net/lobby.h"
#include "net/mp_window.h"
#include "platform/input.h"
#include "tests/support/test_support.h"

namespace {
// Every character 8 pixels wide: the width limits become character counts a test can reason about.
int eightPerChar(const char* text) { return static_cast<int>(std::strlen(text)) * 8; }

class MpWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    resetMultiplayerWindowForTests();
    clearPendingLobbyOutput();
    gMpTextWidth = eightPerChar;
    gIsLobbyHost = 1;
    gConnectState = CONNECT_NONE;
    gLobbyRequest = 0;
    mpg_allowed_name_size = 1000;
    mpg_allowed_say_size = 1000;
    mpg_start_y = 100;
    mpg_name2_x = 150, mpg_name2_y = 30;
    mpg_say_x = 344, mpg_say_y = 160;
    mpg_side2_x = 150, mpg_side2_y = 50;
    mpg_ready_x = 56, mpg_ready_y = 162;
    mpg_units2_x = 150, mpg_units2_y = 116;
    mpg_boosters2_x = 150, mpg_boosters2_y = 136;
    mpg_funds2_x = 150, mpg_funds2_y = 96;
    mpg_map2_x = 150, mpg_map2_y = 76;
    mpg_left_arrows = 130, mpg_right_arrows = 262;
    platSetCursor(0, 0);
    std::snprintf(gNameEdit, sizeof gNameEdit, "Ann");
    std::snprintf(gCommittedName, sizeof gCommittedName, "Ann");
    selectEditField(1);
  }
  void TearDown() override {
    resetMultiplayerWindowForTests();
    clearPendingLobbyOutput();
    gIsLobbyHost = 0;
    gConnectState = CONNECT_NONE;
    gLobbyRequest = 0;
  }
  static void key(int code) { multiplayerWindowMessage(InputMessage{MSG_KEYDOWN, static_cast<uint32_t>(code), 0, 0}); }
  static void type(const std::string& text) {
    for (unsigned char c : text) multiplayerWindowMessage(InputMessage{MSG_CHAR, c, 0, 0});
  }
  static void click(int x, int y, bool right = false) {
    platSetCursor(x, y);
    multiplayerWindowMessage(InputMessage{right ? MSG_RBUTTONDOWN : MSG_LBUTTONDOWN, 0, 0, 0});
    platSetCursor(0, 0);
  }
  ScopedTempDir dir_;  // the window keeps the player's name and side in mp.dat here
};

TEST_F(MpWindow, TypingStopsAtTheLengthAndWidthLimits) {
  selectEditField(-1);
  gNameEdit[0] = gCommittedName[0] = '\0';
  selectEditField(0);
  type(std::string(20, 'n'));
  EXPECT_EQ(std::string(gNameEdit), std::string(14, 'n') + "_");
  key(KEY_RETURN);
  type(std::string(80, 's'));
  EXPECT_EQ(std::string(gSayEdit), std::string(69, 's') + "_");
  // The width limit: a text (cursor included) of 10 characters is 80 pixels, so 80 stops typing.
  key(KEY_RETURN);
  mpg_allowed_say_size = 80;
  type(std::string(20, 'w'));
  EXPECT_EQ(std::string(gSayEdit), std::string(9, 'w') + "_");
  // Control codes are not text.
  type("\x07\x1f");
  EXPECT_EQ(std::string(gSayEdit), std::string(9, 'w') + "_");
}

TEST_F(MpWindow, BackspaceKeepsTheCursorAndStopsAtIt) {
  type("hi");
  key(KEY_BACK);
  EXPECT_STREQ(gSayEdit, "h_");
  key(KEY_BACK);
  key(KEY_BACK);
  EXPECT_STREQ(gSayEdit, "_");
}

TEST_F(MpWindow, EnterOnTheNameField) {
  click(150, 125);  // the name value
  EXPECT_EQ(gActiveEditField, 0);
  EXPECT_STREQ(gNameEdit, "Ann_");
  EXPECT_STREQ(gSayEdit, "");
  // Unchanged: no HELO, on to the say field.
  key(KEY_RETURN);
  EXPECT_EQ(gActiveEditField, 1);
  EXPECT_EQ(pendingLobbyOutput().helloName, "");
  // Empty: stays, sends nothing.
  selectEditField(0);
  key(KEY_BACK), key(KEY_BACK), key(KEY_BACK);
  key(KEY_RETURN);
  EXPECT_EQ(gActiveEditField, 0);
  EXPECT_STREQ(gNameEdit, "_");
  EXPECT_EQ(pendingLobbyOutput().helloName, "");
  // Changed: the HELO goes out without the cursor and the name is committed.
  type("Bob");
  key(KEY_TAB);  // refused while the name differs from the committed one
  EXPECT_EQ(gActiveEditField, 0);
  click(344, 255);
  EXPECT_EQ(gActiveEditField, 0);
  key(KEY_RETURN);
  EXPECT_EQ(pendingLobbyOutput().helloName, "Bob");
  EXPECT_STREQ(gCommittedName, "Bob");
  EXPECT_EQ(gActiveEditField, 1);
}

// The name the lobby took and the side are kept in mp.dat, so the next lobby opens with them; a name
// still being typed, or one Return found unchanged, writes nothing.
TEST_F(MpWindow, ACommittedNameAndTheSideAreKeptForTheNextLobby) {
  selectEditField(0);
  key(KEY_RETURN);  // unchanged
  EXPECT_FALSE(dir_.exists("mp.dat"));
  selectEditField(0);
  key(KEY_BACK), key(KEY_BACK), key(KEY_BACK);
  type("Bob");
  EXPECT_FALSE(dir_.exists("mp.dat")) << "a name being typed is not kept";
  key(KEY_RETURN);
  EXPECT_EQ(dir_.read("mp.dat"), "Bob\n0\n");
  click(150, 145);  // the side value
  EXPECT_EQ(dir_.read("mp.dat"), "Bob\n1\n");
  // The next lobby: the window opens with the kept name and side.
  resetMultiplayerWindowForTests();
  loadMpDat();
  EXPECT_STREQ(gCommittedName, "Bob");
  EXPECT_STREQ(gNameEdit, "Bob");
  EXPECT_EQ(gLocalSide, 1);
}

TEST_F(MpWindow, SideAndReadyClicksSendTheNameAsTyped) {
  selectEditField(0);
  type("x");
  click(150, 145);  // the side value
  EXPECT_EQ(gLocalSide, 1);
  PendingLobbyOutput out = pendingLobbyOutput();
  EXPECT_EQ(out.helloName, "Annx");
  EXPECT_EQ(out.side, 1);
  EXPECT_STREQ(gNameEdit, "Annx_");
  EXPECT_EQ(gActiveEditField, 0);
  const char* saved = gLanguageText[1121];
  gLanguageText[1121] = "Ready?";  // 48 pixels here
  click(56 + 47, 262);
  EXPECT_EQ(gLocalReady, 1);
  EXPECT_EQ(pendingLobbyOutput().ready, 1);
  gLanguageText[1121] = saved;
}

TEST_F(MpWindow, SayFieldSendsChatAndStaysActive) {
  key(KEY_RETURN);  // empty: nothing
  EXPECT_EQ(pendingLobbyOutput().chat, "");
  EXPECT_EQ(gActiveEditField, 1);
  type("hello all");
  key(KEY_RETURN);
  EXPECT_EQ(pendingLobbyOutput().chat, "hello all");
  EXPECT_STREQ(gSayEdit, "_");
  EXPECT_EQ(gActiveEditField, 1);
}

TEST_F(MpWindow, HitTestCoversFifteenRowsAboveAndTwoBelow) {
  const struct {
    int mx, my;
    bool hit;
  } cases[] = {{150, 130 - 15, true}, {150, 130 + 2, true}, {150, 130 + 3, false}, {150, 130 - 16, false},
               {149, 130, false},      {249, 130, true},     {250, 130, false}};
  for (const auto& c : cases) EXPECT_EQ(hitTestText(c.mx, c.my, 150, 130, 100), c.hit) << c.mx << "," << c.my;
}

TEST_F(MpWindow, HostSettingsStepAndWrap) {
  struct Case {
    int x, y;
    bool right;
    int32_t* value;
    int32_t before, after;
  } cases[] = {
      {150, 210, false, &gMultiplayerUnits, 2, 0},     {150, 210, true, &gMultiplayerUnits, 0, 2},
      {262, 210, false, &gMultiplayerUnits, 1, 2},     {130, 210, false, &gMultiplayerUnits, 0, 2},
      {150, 230, false, &gMultiplayerBoosters, 3, 0},  {150, 230, true, &gMultiplayerBoosters, 0, 3},
      {150, 190, false, &gMultiplayerFunds, 10000, 500}, {150, 190, true, &gMultiplayerFunds, 500, 10000},
      {277, 190, false, &gMultiplayerFunds, 3000, 3500}, {145, 190, false, &gMultiplayerFunds, 3000, 2500},
  };
  for (const Case& c : cases) {
    *c.value = c.before;
    click(c.x, c.y, c.right);
    EXPECT_EQ(*c.value, c.after) << c.x << "," << c.y << (c.right ? " right" : "");
  }
  // Every change rebuilds the parameters the host's client sends.
  gMultiplayerFunds = 2500, gMultiplayerBoosters = 0, gMultiplayerUnits = 0;
  click(150, 230);
  EXPECT_STREQ(GameParameters, "level:dm1,speed:8,boost:1,funds:2500,units:0");
  EXPECT_EQ(pendingLobbyOutput().parameters, GameParameters);
}

// Each arrow of the map row steps the map once, also the right one, which lies inside the map value's
// click area; a click on the value beside the arrows steps it once too.
TEST_F(MpWindow, EachMapArrowStepsTheMapOnce) {
  const std::vector<MpMapEntry> savedMaps = gMpMaps;
  const int32_t savedCount = gMpMapCount;
  gMpMaps.clear();
  for (const char* name : {"dm1", "duel", "arena"}) {
    MpMapEntry e;
    e.name = name;
    e.title = name;
    e.maxPlayers = 2;
    gMpMaps.push_back(e);
  }
  gMpMapCount = 3;
  const struct {
    int x;
    bool right;
    const char* after;
  } cases[] = {{262, false, "duel"}, {277, false, "duel"}, {130, false, "arena"}, {145, false, "arena"},
               {150, false, "duel"}, {400, false, "duel"}, {599, false, "duel"}, {600, false, "dm1"},
               {400, true, "arena"}};
  for (const auto& c : cases) {
    std::snprintf(gMultiplayerMapName, sizeof gMultiplayerMapName, "dm1");
    click(c.x, 176, c.right);
    EXPECT_STREQ(gMultiplayerMapName, c.after) << c.x << (c.right ? " right" : "");
  }
  std::snprintf(gMultiplayerMapName, sizeof gMultiplayerMapName, "dm1");
  click(270, 176);
  EXPECT_STREQ(GameParameters, "level:duel,speed:8,boost:0,funds:3000,units:0");
  gMpMaps = savedMaps;
  gMpMapCount = savedCount;
}

TEST_F(MpWindow, ClientClicksChangeNoSetting) {
  gIsLobbyHost = 0;
  const std::string before = GameParameters;
  click(150, 190);
  click(150, 190, true);
  click(262, 210);
  click(130, 230);
  EXPECT_EQ(gMultiplayerFunds, 3000);
  EXPECT_EQ(gMultiplayerUnits, 0);
  EXPECT_EQ(gMultiplayerBoosters, 0);
  buildGameParameters();
  EXPECT_EQ(GameParameters, before);
}

TEST_F(MpWindow, EscapeAsksTheClientToLeaveAndLeavesTheReportForLater) {
  gConnectState = CONNECT_ABORTED;
  key(KEY_ESCAPE);
  EXPECT_EQ(gLobbyRequest.load(), 1);
  EXPECT_EQ(gConnectState.load(), CONNECT_ABORTED);
}

TEST_F(MpWindow, ChatHistoryKeepsTenNewestFirstAndCutsLongLines) {
  for (int i = 0; i < 12; ++i) addChatHistory(i % 4, ("line " + std::to_string(i)).c_str());
  EXPECT_EQ(ChatHistory.count, 10);
  EXPECT_STREQ(ChatHistory.lines[0].text, "line 11");
  EXPECT_EQ(ChatHistory.lines[0].sender, 3);
  EXPECT_STREQ(ChatHistory.lines[9].text, "line 2");
  addChatHistory(1, std::string(255, 'z').c_str());
  EXPECT_EQ(std::strlen(ChatHistory.lines[0].text), static_cast<size_t>(CHAT_TEXT_SIZE - 1));
  addChatHistory(4, "bad sender");
  addChatHistory(-1, "bad sender");
  EXPECT_STRNE(ChatHistory.lines[0].text, "bad sender");
}

TEST(MpDat, NameAndSide) {
  struct Case {
    const char* text;
    int32_t sideBefore;
    const char* name;
    int32_t side;
  } cases[] = {
      {"Ann\n1\n", 0, "Ann", 1},         {"Ann\r\n1\r\n", 0, "Ann", 1},
      {"\n1\n", 0, "", 1},              {"", 1, "", 1},
      {"Bo\nx\n", 1, "Bo", 1},          {"Bo\n7\n", 0, "Bo", 0},
      {"Bo\n-1\n", 1, "Bo", 1},         {"Bo", 1, "Bo", 1},
      // The side is one decimal integer as the C library reads it: any white space before it, a sign.
      {"Bo\n-0\n", 1, "Bo", 0},         {"Bo\n+1\n", 0, "Bo", 1},
      {"Bo\n\v1\n", 0, "Bo", 1},        {"Bo\n\f\t 0", 1, "Bo", 0},
      {"Bo\n- 1\n", 0, "Bo", 0},        {"Bo\n00001x\n", 0, "Bo", 1},
      {"Bo\n10000000000001\n", 0, "Bo", 0},
      {"A very long commander name that never ends\n0", 1, "A very long co", 0},
      // Control characters never reach the name (the lobby would drop the player): a tab reads as a
      // space, an escape or a delete is left out; letters of the code page stay.
      {"Ann\tLee\n1\n", 0, "Ann Lee", 1},    {"\x1b[31mRed\x7f\n0\n", 1, "[31mRed", 0},
      {"\x01\x02\x1b\n1\n", 0, "", 1},      {"\xe8" "ert\x1b\n0", 1, "\xe8" "ert", 0},
      {"\x1b\x1b\x1b\x1b\x1b\x1b\x1b\x1b\x1b\x1b" "A very long commander\n0", 1, "A very long co", 0},
  };
  for (const Case& c : cases) {
    char name[MP_NAME_CHARS] = "junk";
    int32_t side = c.sideBefore;
    parseMpDat(c.text, std::strlen(c.text), name, sizeof name, &side);
    EXPECT_STREQ(name, c.name) << c.text;
    EXPECT_EQ(side, c.side) << c.text;
  }
}

// The name ends at a NUL byte, but the line read goes on to the line's end, so the side on the second
// line is still read; a first line longer than the line read's 255 characters leaves the rest of it
// to the number's read.
TEST(MpDat, TheSideIsReadAfterTheWholeFirstLine) {
  struct Case {
    std::string text;
    const char* name;
    int32_t side;
  } const cases[] = {
      {std::string("Bo\0zz\n1\n", 9), "Bo", 1},
      {std::string("\0\n1\n", 4), "", 1},
      {std::string(254, 'a') + "\n1\n", "aaaaaaaaaaaaaa", 1},
      {std::string(255, 'a') + "\n1\n", "aaaaaaaaaaaaaa", 1},
      {std::string(255, 'a') + "7\n1\n", "aaaaaaaaaaaaaa", 0},
  };
  for (const Case& c : cases) {
    char name[MP_NAME_CHARS] = "junk";
    int32_t side = 0;
    parseMpDat(c.text.data(), c.text.size(), name, sizeof name, &side);
    EXPECT_STREQ(name, c.name) << c.text.size();
    EXPECT_EQ(side, c.side) << c.text.size();
  }
}

TEST(MpDat, LoadFillsTheWindowAndQueuesTheHello) {
  ScopedTempDir dir;
  resetMultiplayerWindowForTests();
  clearPendingLobbyOutput();
  gIsLobbyHost = 1;
  gMultiplayerFunds = 3000;
  gMultiplayerBoosters = 1;
  addChatHistory(0, "old");
  dir.write("mp.dat", "Ann\n1\n");
  loadMpDat();
  EXPECT_STREQ(gNameEdit, "Ann");
  EXPECT_STREQ(gCommittedName, "Ann");
  EXPECT_EQ(gLocalSide, 1);
  EXPECT_EQ(gLocalReady, 0);
  EXPECT_EQ(gActiveEditField, 1);
  EXPECT_STREQ(gSayEdit, "_");
  EXPECT_EQ(ChatHistory.count, 0);
  EXPECT_EQ(pendingLobbyOutput().helloName, "Ann");
  EXPECT_STREQ(GameParameters, "level:dm1,speed:8,boost:1,funds:3000,units:0");
  // No file: the default name, the side as it was.
  dir.write("mp.dat", "");
  const char* saved = gLanguageText[1117];
  gLanguageText[1117] = "Commander";
  loadMpDat();
  EXPECT_STREQ(gNameEdit, "Commander");
  EXPECT_EQ(gLocalSide, 1);
  dir.write("mp.dat", "\n0\n");
  loadMpDat();
  EXPECT_STREQ(gNameEdit, "Commander");
  EXPECT_EQ(gLocalSide, 0);
  // A name with control characters goes out cleaned, so the server keeps this player.
  dir.write("mp.dat", "Ann\tLee\x1b\n1\n");
  loadMpDat();
  EXPECT_STREQ(gNameEdit, "Ann Lee");
  EXPECT_EQ(pendingLobbyOutput().helloName, "Ann Lee");
  dir.write("mp.dat", "\x1b\x1b\n1\n");
  loadMpDat();
  EXPECT_STREQ(gNameEdit, "Commander");
  gLanguageText[1117] = saved;
  gIsLobbyHost = 0;
  resetMultiplayerWindowForTests();
  clearPendingLobbyOutput();
}
}  // namespace
