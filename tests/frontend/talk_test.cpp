// The talk system driven like a player: a fixture script that uses every command and IF form, a fixed
// list of choices, clicks and keys, and after each step the window and the 64-byte campaign record
// compared with a pinned dump. Also the purchase rules, the text variables and every shipped script.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <deque>
#include <functional>
#include <set>
#include <vector>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>

#include <gtest/gtest.h>

#include "battlefield/level_data.h"
#include "core/cosmetic_rand.h"
#include "core/lang.h"
#include "core/log.h"
#include "core/modes.h"
#include "core/startup.h"
#include "core/vfs.h"
#include "core/screen_pixel.h"
#include "core/tables.h"
#include "engine3d/pixel_format.h"
#include "frontend/bandit.h"
#include "engine3d/texture_slots.h"
#include "render/render.h"
#include "frontend/briefing.h"
#include "frontend/end_of_level.h"
#include "frontend/menu_screens.h"
#include "frontend/talk_choices.h"
#include "frontend/talk_script.h"
#include "frontend/talk_window.h"
#include "frontend/text_variables.h"
#include "net/mp_stats.h"
#include "tests/frontend/loopback_lobby.h"
#include "ui/fonts.h"
#include "robots/robots.h"
#include "robots/save_slots.h"
#include "tests/support/font_fixture.h"
#include "tests/support/test_support.h"
#include "ui/camera_control.h"
#include "ui/door.h"
#include "ui/main_window.h"
#include "ui/view.h"
#include "tests/support/test_paths.h"

extern int32_t textpos_talker_x, textpos_talker_y, textpos_you_x, textpos_you_y, min_talk_width, max_talk_width,
    min_talk_height;
extern int32_t all_is_free;
int boosterPrice(int i);
int baseUpgradePrice(int i);
int secretInventionPrice(int i);

namespace {
int gFatals = 0;
void countFatal(int) { ++gFatals; }

std::string readSource(const std::string& rel) { return readWholeFile(std::string(KV_SOURCE_DIR) + "/" + rel); }

class TalkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(loadSampleFontsForTests());
    shutdownPackFiles();
    mountNoPacks();
    setExitFunctionForTests(countFatal);
    gFatals = 0;
    gInputMode = 1;
    resetInputStateForTests();
    resetDoor();
    resetTalkChoices();
    resetTalkWindow();
    resetBriefing();
    clearDialogVariables();
    gTalkWindow = TalkWindow{};
    gdata = GameData{};
    gInGame = 0;
    gLoadFileName[0] = 0;
    all_is_free = 0;
    textpos_talker_x = 456, textpos_talker_y = 380, textpos_you_x = 200, textpos_you_y = 150;
    min_talk_width = 200, max_talk_width = 420, min_talk_height = 60;
    seedCosmeticRand(12345);
    for (int i = 0; i < 9; ++i) setText(732 + i, "Booster " + std::to_string(i));
    for (int i = 0; i < 8; ++i) setText(770 + i, "Upgrade " + std::to_string(i));
    setText(805, "Back");
  }
  void TearDown() override {
    for (int n : texts_) gLanguageText[n] = nullptr;
    resetBriefing();
    resetTalkChoices();
    resetDoor();
    resetInputStateForTests();
    gInputMode = 0;
    gInGame = 0;
    gLoadFileName[0] = 0;
    setExitFunctionForTests(nullptr);
    resetQuitStateForTests();
    freeSampleFontsForTests();
  }
  void setText(int n, const std::string& text) {
    store_.push_back(text);
    texts_.push_back(n);
  }
  void installTexts() {
    for (size_t i = 0; i < texts_.size(); ++i) gLanguageText[texts_[i]] = store_[i].c_str();
  }
  void message(uint32_t kind, uint32_t param, int x = 600, int y = 20) {
    InputMessage m{};
    m.message = kind;
    m.param = param;
    m.x = x, m.y = y;
    trackInputState(&m);
    runTalkWindow(m);
  }
  // A click with the mouse over choice i (-1: outside the list, off the window).
  void choose(int i) {
    if (i >= 0) {
      // A player clicks once the window has opened; a window the choice did not reopen keeps its step.
      const float opening = gTalkWindow.openFactor;
      gTalkWindow.openFactor = 1.0f;
      const int x = gTalkWindow.left + 30;
      for (int y = 0; y < 480; ++y) {
        if (talkChoiceAt(x, y) != i) continue;
        message(MSG_LBUTTONDOWN, 0, x, y);
        if (gTalkWindow.openFactor == 1.0f) gTalkWindow.openFactor = opening;
        return;
      }
      ADD_FAILURE() << "choice " << i << " is nowhere on the screen";
      return;
    }
    message(MSG_LBUTTONDOWN, 0);
  }
  // Runs the one section of a president's script with its window fully open over a frame to draw into.
  void openOnFrame(ScopedTempDir& dir, const std::string& script, const char* label) {
    dir.write("a-presid.dlg", script);
    runTalkSection(label);
    gTalkWindow.openFactor = 1.0f;
    frame_.assign(640 * 480, 0);
    gScreenPtr = frame_.data();
    gScreenPitch = 1280;
  }
  std::deque<std::string> store_;
  std::vector<int> texts_;
  std::vector<uint16_t> frame_;
};

std::string escaped(const char* s) {
  std::string out;
  for (; *s; ++s) out += *s == '\n' ? std::string("\\n") : std::string(1, *s);
  return out;
}

std::string dump(const std::string& step) {
  const TalkWindow& w = gTalkWindow;
  std::ostringstream o;
  o << "== " << step << "\n";
  o << "label=" << w.label << " speaker=" << w.speaker << " state=" << w.state << " open=" << w.openFactor
    << " edit=" << w.editMode << " count=" << w.choiceCount << " pending=" << w.pendingTarget << "\n";
  o << "speech=" << escaped(w.speech) << "\n";
  o << "rect=" << w.left << "," << w.top << "," << w.right << "," << w.bottom << " tail=" << w.tailSide << " "
    << w.tailX << "," << w.tailY << " choicesHeight=" << w.choicesHeight << "\n";
  const int n = w.choiceCount < 0 ? -w.choiceCount : w.choiceCount;
  for (int i = 0; i < n && i < TALK_CHOICES; ++i)
    o << "  " << i << (w.choices[i].locked ? " locked " : " ") << w.choices[i].target << " | "
      << escaped(w.choices[i].text) << "\n";
  o << "vars:";
  const char* name = nullptr;
  int32_t value = 0;
  for (int i = 0; dialogVariableAt(i, &name, &value); ++i) o << " " << name << "=" << value;
  o << "\n";
  o << "purchase=" << gPurchase.kind << "/" << gPurchase.booster << "/" << gPurchase.secret << "/" << gPurchase.upgrade
    << " price=" << gPurchase.price << " spy=" << gSpyPrice << " next=" << gNextBriefingMode
    << " talker=" << gCurrentTalker << " name=" << gLoadFileName << "\n";
  uint8_t record[GAME_DATA_SIZE];
  packGameData(gdata, record);
  o << "gdata=";
  char hex[3];
  for (uint8_t b : record) {
    std::snprintf(hex, sizeof hex, "%02x", b);
    o << hex;
  }
  o << "\n";
  return o.str();
}

TEST_F(TalkTest, FixtureDrivenByChoicesMatchesThePinnedDump) {
  installTexts();
  ScopedTempDir dir;
  dir.write("a-presid.dlg", readSource("tests/frontend/data/talk_fixture.dlg"));
  dir.write("common.dlg", ":close_spy\nTALKER\nCLOSEWINDOW\n");
  gdata.side = 0;
  gdata.level = 2;
  gdata.money = 5000000;
  for (int i = 0; i < 6; ++i) gdata.boosterAvailable[i] = 1;
  for (int i : {0, 2, 4, 6}) gdata.upgradeAvailable[i] = 1;
  for (int i = 0; i < 3; ++i) gdata.secretAvailable[i] = 1;
  gdata.secretOwned[0] = 0;
  std::string out;
  auto step = [&](const std::string& what, auto&& action) {
    action();
    out += dump(what);
  };
  step("start", [] { executeChoice("start"); });
  step("click outside runs the pending choice", [&] { choose(-1); });
  step("conditions: IF command false, ELSE, then THEN", [&] { choose(0); });
  step("click: professor prefix, shop", [&] { choose(-1); });
  step("boosters", [&] { choose(0); });
  step("booster 2", [&] { choose(2); });
  step("accept", [&] { choose(0); });
  step("back to the shop", [&] { choose(-1); });
  step("upgrades", [&] { choose(1); });
  step("upgrade 0", [&] { choose(0); });
  step("accept upgrade", [&] { choose(0); });
  step("secret: the lowest available", [] { executeChoice("P_secret"); });
  step("accept without the money", [&] { choose(0); });
  step("out-of-range booster keeps the last purchase", [] { executeChoice("buy_booster_9"); });
  step("a negative booster; P_price is the section on show, so it closes", [] { executeChoice("buy_booster_-1"); });
  step("spy", [] { executeChoice("spy"); });
  step("spy price drawn", [&] { choose(0); });
  step("spy paid", [&] { choose(-1); });
  step("spy price drawn again", [] { executeChoice("spy_buy_unit_info"); });
  step("save slots", [] { executeChoice("save"); });
  step("slot 3", [&] { choose(2); });
  step("backspace to the cursor, typing", [&] {
    for (int i = 0; i < 40; ++i) message(MSG_KEYDOWN, KEY_BACK);
    for (char c : std::string("Ridge")) message(MSG_CHAR, static_cast<uint32_t>(c));
  });
  step("typing stops at the name's limit", [&] {
    for (int i = 0; i < 40; ++i) message(MSG_CHAR, 'x');
  });
  step("enter saves, the load list follows", [&] { message(MSG_KEYDOWN, KEY_RETURN); });
  step("load slot", [&] { choose(0); });
  step("load with a path is refused", [] { executeChoice("load_game_../save.3"); });
  step("network commands", [] {
    // The section hosts a lobby and searches: on loopback and ports of this test's own, stopped after.
    useLoopbackLobby(46910, 50);
    gBanditRequest = 0;
    executeChoice("network");
    // RUNBANDIT asks the briefing's loop for the machine's screen.
    EXPECT_EQ(gBanditRequest, 4);
    gBanditRequest = 0;
    // STARTCLIENT's server replaced STARTSERVER's, for MULTIPLAYER_NUM_PLAYERS (0 here: one player).
    EXPECT_EQ(gServerRunning.load(), 1);
    EXPECT_EQ(gLobbyMaxPlayers.load(), 1);
    endLoopbackLobby();
  });
  step("players", [] { executeChoice("players"); });
  step("players2 and the preview", [] {
    // LISTPLAYERS2 names the lobby's players.
    LobbySnapshot lobby;
    std::snprintf(lobby.players[0].name, sizeof lobby.players[0].name, "%s", "Ada");
    std::snprintf(lobby.players[1].name, sizeof lobby.players[1].name, "%s", "Brno");
    setLobbySnapshotForTests(lobby);
    executeChoice("players2");
    setLobbySnapshotForTests(LobbySnapshot{});
  });
  step("exit", [] { executeChoice("exit"); });
  step("goto", [] { executeChoice("jump"); });
  step("choosing the section on show closes the window", [] { executeChoice("exit"); });
  step("close window", [] { executeChoice("bye"); });
  EXPECT_EQ(gFatals, 0);
  const std::string pinned = readSource("tests/frontend/golden/talk_fixture.txt");
  if (out != pinned) {
    std::ofstream(std::string(KV_BUILD_DIR) + "/talk_fixture.actual.txt") << out;
  }
  EXPECT_EQ(out, pinned) << "actual dump written to " << KV_BUILD_DIR << "/talk_fixture.actual.txt";
}
}  // namespace

namespace {
struct PurchaseCase {
  const char* name;
  std::vector<const char*> buys;  // booster targets bought in order with enough money
  std::vector<int> available;     // boosters expected available afterwards (of 6, 7, 8)
};

TEST_F(TalkTest, BoosterUnlockRules) {
  const PurchaseCase cases[] = {
      {"2, 3 and 4 unlock the weapon maximum", {"buy_booster_4", "buy_booster_2", "buy_booster_3"}, {7}},
      {"0, 1 and 5 unlock the defence maximum", {"buy_booster_0", "buy_booster_5", "buy_booster_1"}, {8}},
      {"a maximum unlocks the camouflage", {"buy_booster_2", "buy_booster_3", "buy_booster_4", "buy_booster_7"}, {6, 7}},
      {"the camouflage locks both maxima again",
       {"buy_booster_2", "buy_booster_3", "buy_booster_4", "buy_booster_7", "buy_booster_6"},
       {6}},
  };
  for (const PurchaseCase& c : cases) {
    gdata = GameData{};
    gdata.money = 100000000;
    for (const char* target : c.buys) {
      executeChoice(target);
      executeChoice("P_price_accepted");
    }
    for (int b : {6, 7, 8}) {
      const bool expected = std::find(c.available.begin(), c.available.end(), b) != c.available.end();
      EXPECT_EQ(gdata.boosterAvailable[b] != 0, expected) << c.name << ": booster " << b;
    }
    for (const char* target : c.buys) EXPECT_EQ(gdata.boosterOwned[target[12] - '0'], 1) << c.name << " keeps " << target;
  }
}

TEST_F(TalkTest, PricesAndMoney) {
  // Everything costs 1 when all is free: no money refuses, one coin buys.
  all_is_free = 1;
  gdata.money = 0;
  executeChoice("buy_base_upgrade_0");
  executeChoice("P_price_accepted");
  EXPECT_EQ(gdata.upgradeOwned[0], 0);
  gdata.money = 1;
  executeChoice("P_price_accepted");
  EXPECT_EQ(gdata.upgradeOwned[0], 1);
  EXPECT_EQ(gdata.upgradeAvailable[1], 1) << "an even upgrade unlocks the next";
  EXPECT_EQ(gdata.money, 0);
  all_is_free = 0;
  // Malformed or out-of-range numbers never become a purchase (nor a negative price that pays out).
  gPurchase = {};
  for (const char* bad : {"buy_booster_9", "buy_booster_-1", "buy_secret_3", "buy_base_upgrade_8", "buy_booster_",
                          "buy_booster_1x", "buy_booster_99999999999"}) {
    executeChoice(bad);
    EXPECT_EQ(gPurchase.price, 0) << bad;
  }
  gdata.money = 10;
  executeChoice("P_price_accepted");
  EXPECT_EQ(gdata.money, 10) << "no purchase in progress charges nothing";
  // The spy's price is one of five and stays until paid.
  executeChoice("spy_buy_unit_info");
  const int32_t price = gSpyPrice;
  EXPECT_TRUE(price >= 400000 && price <= 600000 && price % 50000 == 0) << price;
  executeChoice("spy_buy_unit_info");
  EXPECT_EQ(gSpyPrice, price);
  executeChoice("spy_price_accepted");
  EXPECT_EQ(gSpyPrice, price) << "unpaid";
  gdata.money = 1000000;
  executeChoice("spy_price_accepted");
  EXPECT_EQ(gSpyPrice, -1);
  EXPECT_EQ(gdata.money, 1000000 - price);
  EXPECT_EQ(getDialogVariable("SPY_BOUGHT"), 1);
}

TEST_F(TalkTest, PricesOfItemsPastTheTablesAreMinusOne) {
  const struct {
    int (*price)(int);
    int index;
    int normal, free;
  } kCases[] = {{boosterPrice, 0, 1000000, 1},      {boosterPrice, 6, 15000000, 1},   {boosterPrice, 8, 10000000, 1},
                {boosterPrice, 9, -1, -1},          {boosterPrice, -1, -1, -1},       {baseUpgradePrice, 7, 3000000, 1},
                {baseUpgradePrice, 8, -1, -1},      {secretInventionPrice, 2, 4000000, 1},
                {secretInventionPrice, 3, -1, -1},  {secretInventionPrice, -5, -1, -1}};
  for (const auto& c : kCases) {
    all_is_free = 0;
    EXPECT_EQ(c.price(c.index), c.normal) << c.index;
    all_is_free = 1;
    EXPECT_EQ(c.price(c.index), c.free) << c.index;
  }
  all_is_free = 0;
}

TEST_F(TalkTest, SaveAndLoadTargetsTakeSlotNumbersOnly) {
  ScopedTempDir dir;
  for (const char* bad : {"load_game_save.3", "load_game_../x", "load_game_0", "load_game_10", "load_game_"}) {
    executeChoice(bad);
    EXPECT_STREQ(gLoadFileName, "") << bad;
    EXPECT_EQ(gNextBriefingMode, 0) << bad;
  }
  executeChoice("save_game_/tmp/x");
  EXPECT_EQ(gSaveSlot, 0);
  executeChoice("load_game_7");
  EXPECT_STREQ(gLoadFileName, "save.7");
  EXPECT_EQ(gNextBriefingMode, GUI_MODE_LOADGAME);
}

// The save name field: an empty slot's placeholder is no name (typing starts from nothing and keeps every
// letter up to the limit); a used slot offers its name for editing.
TEST_F(TalkTest, SaveNameFieldStartsEmptyOnAnEmptySlot) {
  ScopedTempDir dir;
  dir.write("a-robo.dlg", ":choose_save_name\nYOU\n  >>do_save\n    Type a name.\nSAVENAME\nENABLEEDIT\n\n"
                          ":save_done\nTALKER\n  >>x\n    Saved.\n");
  executeChoice("save_game_4");
  ASSERT_STREQ(gTalkWindow.label, "choose_save_name");
  EXPECT_STREQ(gTalkWindow.choices[0].text, "_");
  const std::string typed = "Tester one and a much longer tail";
  for (char c : typed) message(MSG_CHAR, static_cast<unsigned char>(c));
  const std::string kept = typed.substr(0, SAVE_NAME_INPUT_MAX);
  EXPECT_EQ(std::string(gTalkWindow.choices[0].text), kept + "_");
  message(MSG_KEYDOWN, KEY_RETURN);
  EXPECT_STREQ(gTalkWindow.label, "save_done");
  EXPECT_EQ(getSaveName("save.4"), kept);
  executeChoice("save_game_4");
  EXPECT_EQ(std::string(gTalkWindow.choices[0].text), kept + "_") << "a used slot's name is offered to edit";
}

// A slot whose file cannot be written is never told as saved: the robo's "save_failed" runs, and talk
// files without it offer the slots again.
TEST_F(TalkTest, ASaveThatCannotBeWrittenIsNotToldAsSaved) {
  const std::string common = ":choose_save_name\nYOU\n  >>do_save\n    Type a name.\nSAVENAME\nENABLEEDIT\n\n"
                             ":save_menu\nTALKER\nCHOOSESAVE\nQUESTION Which slot?\n\n"
                             ":save_done\nTALKER\n  >>x\n    Saved.\n";
  for (const bool withSection : {true, false}) {
    SCOPED_TRACE(withSection);
    ScopedTempDir dir;
    dir.write("a-robo.dlg", common + (withSection ? "\n:save_failed\nTALKER\n  >>save_menu\n    Another slot\n" : ""));
    ASSERT_TRUE(std::filesystem::create_directory(dir.path() + "/save.4"));  // a directory where the file goes
    gTalkWindow = TalkWindow{};
    executeChoice("save_game_4");
    ASSERT_STREQ(gTalkWindow.label, "choose_save_name");
    for (char c : std::string("kv")) message(MSG_CHAR, static_cast<unsigned char>(c));
    message(MSG_KEYDOWN, KEY_RETURN);
    EXPECT_STREQ(gTalkWindow.label, withSection ? "save_failed" : "save_menu");
  }
}

// "do_quit_2" leaves for the launcher (exit code 1), "do_quit" only quits.
TEST_F(TalkTest, OnlyDoQuit2AsksForTheLauncher) {
  for (const auto& [target, launcher] : {std::pair{"do_quit", 0}, std::pair{"do_quit_2", 1}}) {
    resetDoor();
    gQuitToLauncher = 0;
    gNextBriefingMode = 0;
    executeChoice(target);
    EXPECT_EQ(gNextBriefingMode, GUI_MODE_QUIT) << target;
    EXPECT_EQ(gQuitToLauncher, launcher) << target;
  }
  gQuitToLauncher = 0;
}

// The choices that leave the briefing close the door only while it stands still; those that always ask
// for their mode do so while it moves too, the others then ask for nothing.
TEST_F(TalkTest, LeavingChoicesWhileTheDoorMoves) {
  const struct {
    const char* target;
    int32_t idleMode, movingMode;
    int launcher;
  } cases[] = {
      {"return_to_game", GUI_MODE_GAMEPLAY, GUI_MODE_GAMEPLAY, 0},
      {"restart_game", GUI_MODE_END_OF_LEVEL, GUI_MODE_END_OF_LEVEL, 0},
      {"do_newgame", GUI_MODE_INTRO, GUI_MODE_INTRO, 0},
      {"do_quit", GUI_MODE_QUIT, GUI_MODE_QUIT, 0},
      {"do_quit_2", GUI_MODE_QUIT, GUI_MODE_QUIT, 1},
      {"quit_game", GUI_MODE_QUIT, GUI_MODE_QUIT, 0},
      {"load_game_3", GUI_MODE_LOADGAME, 0, 0},
      {"intro", GUI_MODE_INTRO, 0, 0},
      {"replay_game", GUI_MODE_MULTIPLAYER, 0, 0},
  };
  for (const auto& c : cases) {
    for (const bool moving : {false, true}) {
      SCOPED_TRACE(std::string(c.target) + (moving ? " while the door opens" : " with the door still"));
      resetDoor();
      if (moving) openDoor();
      gNextBriefingMode = 0;
      gQuitToLauncher = 0;
      executeChoice(c.target);
      EXPECT_EQ(gNextBriefingMode, moving ? c.movingMode : c.idleMode);
      EXPECT_EQ(gQuitToLauncher, c.launcher);
      if (moving) {
        EXPECT_LT(door_dx, 0) << "the opening door is left to open";
      } else {
        EXPECT_EQ(gDoor.active, 1);
        EXPECT_GT(door_dx, 0) << "the door closes";
      }
    }
  }
  gQuitToLauncher = 0;
  gNextBriefingMode = 0;
}

// One text names the file to load and carries the save dialog's typed name: a save then a load (also
// one asked for while the door moves) loads the slot, and a save step between a load choice and the
// load mode never has the typed name opened as a file.
TEST_F(TalkTest, SaveThenLoadThroughTheOneFileNameText) {
  ScopedTempDir dir;
  dir.write("a-robo.dlg", ":choose_save_name\nYOU\n  >>do_save\n    Type a name.\nSAVENAME\nENABLEEDIT\n\n"
                          ":save_done\nTALKER\n  >>x\n    Saved.\n");
  gdata.money = 1234567;
  gdata.level = 4;
  executeChoice("save_game_4");
  for (char c : std::string("Ridge")) message(MSG_CHAR, static_cast<unsigned char>(c));
  message(MSG_KEYDOWN, KEY_RETURN);
  ASSERT_STREQ(gTalkWindow.label, "save_done");
  EXPECT_STREQ(gLoadFileName, "Ridge");
  ASSERT_EQ(getSaveName("save.4"), "Ridge");
  // A file named as the typed name, holding a record of its own, is never what the load mode opens.
  gdata.money = 999;
  ASSERT_TRUE(saveGame("Ridge", "decoy"));

  gdata.money = 5;
  gNextBriefingMode = 0;
  openDoor();
  executeChoice("load_game_4");
  EXPECT_STREQ(gLoadFileName, "save.4") << "the file is named even while the door moves";
  EXPECT_EQ(gNextBriefingMode, 0);
  resetDoor();
  executeChoice("load_game_4");
  EXPECT_EQ(gNextBriefingMode, GUI_MODE_LOADGAME);
  EXPECT_EQ(RunLoadGame(), GUI_MODE_MENU);
  EXPECT_EQ(gdata.money, 1234567);
  EXPECT_EQ(gCampaignMenu, 1);

  gdata.money = 5;
  resetDoor();
  executeChoice("load_game_4");
  executeChoice("save_game_4");  // the save dialog's step puts the slot's name into the text
  EXPECT_STREQ(gLoadFileName, "Ridge");
  gCampaignMenu = gMenuClearOnEntry = gLoadRefused = 0;
  EXPECT_EQ(RunLoadGame(), GUI_MODE_MENU);
  EXPECT_EQ(gdata.money, 5) << "a typed name loads nothing";
  EXPECT_EQ(gLoadRefused, 0);
  EXPECT_EQ(gCampaignMenu, 1);
  gCampaignMenu = gMenuClearOnEntry = gLoadRefused = 0;
}

// The statistics window's height follows the players of the game just played, not the lobby's size.
TEST_F(TalkTest, StatisticsWindowHeightFollowsTheGamesPlayers) {
  ScopedTempDir dir;
  dir.write("common.dlg", ":stats\nNOBODY\nMULTIPLAYERSTATS\n  >>x\n    OK\n");
  const MultiplayerStats saved = gMultiplayerStats;
  for (const auto& [players, lobby, bottom] : {std::tuple{2, 4, 242}, std::tuple{3, 2, 400}, std::tuple{4, 4, 400}}) {
    gMultiplayerStats.playerCount = players;
    setDialogVariable("MULTIPLAYER_NUM_PLAYERS", lobby);
    runTalkSection("stats");
    EXPECT_EQ(gTalkWindow.bottom, bottom) << players << " players";
  }
  gMultiplayerStats = saved;
}

TEST_F(TalkTest, TextVariables) {
  struct Case {
    const char* name;
    std::function<void()> set;
    const char* value;
  };
  const Case cases[] = {
      {"PRICE", [] { gPurchase.price = 3000000; }, "$3 000 000"},
      {"PRICE.", [] {}, "undefined"},
      {"SPY_PRICE", [] { gSpyPrice = 450000; }, "$450 000"},
      {"side_a_level", [] { gSpinnerA = 7; }, "*7,1"},
      {"side_b_level", [] { gSpinnerB = 15; }, "*15,3"},
      {"gamma", [] { gamma_correction = 2.5f; }, "~100"},
      {"gamma", [] { gamma_correction = 0.5f; }, "~0"},
      {"playing_time", [] {
         gLevelTextFigures = [](LevelTextFigures* f) { f->playingTime = 3725; f->ownKilled = 3; f->efficiency = 85; };
       }, "1:02:05"},
      {"efficiency", [] {}, "85 %"},
      {"OWN_KILLED_PERCENT", [] {}, "0"},
      {"time_record", [] { gdata.level = 0; }, "undefined"},
      {"time_record", [] { gdata.level = 3; }, "0:00:00"},
      {"", [] {}, "undefined"},
      {"lowquality", [] { gMmxPresent = 1, gLowQuality = 0; }, "Quality high"},
      {"lowquality", [] { gMmxPresent = 1, gLowQuality = 1; }, "Quality low"},
      {"lowquality", [] { gMmxPresent = 0, gLowQuality = 0; }, "Not available"},
  };
  const uint8_t savedMmx = gMmxPresent;
  const int32_t savedLowQuality = gLowQuality;
  setText(800, "Quality high");
  setText(801, "Quality low");
  setText(802, "Not available");
  installTexts();
  for (const Case& c : cases) {
    c.set();
    char out[TEXT_VARIABLE_SIZE];
    expandTextVariable(out, sizeof out, c.name);
    EXPECT_STREQ(out, c.value) << c.name;
  }
  gLevelTextFigures = nullptr;
  gamma_correction = 1.0f;
  gMmxPresent = savedMmx;
  gLowQuality = savedLowQuality;
}

TEST_F(TalkTest, WindowLayoutEdges) {
  ScopedTempDir dir;
  // A tall talker box is lifted to the tail; a short answer box is lowered to it.
  std::string tall = ":tall\nTALKER\n  >>x\n";
  for (int i = 0; i < 3; ++i) tall += "    line\n";
  dir.write("a-presid.dlg", tall + "\n:short\nYOU\n  >>y\n    one\n");
  textpos_talker_y = 500;
  runTalkSection("tall");
  EXPECT_EQ(gTalkWindow.top, 339);
  EXPECT_EQ(gTalkWindow.tailSide, 0);
  textpos_you_y = 20;
  runTalkSection("short");
  EXPECT_EQ(gTalkWindow.bottom, 189);
  EXPECT_EQ(gTalkWindow.tailSide, 1);
  // The width limits: the maximum wins over a larger minimum.
  min_talk_width = 500;
  max_talk_width = 300;
  runTalkSection("short");
  EXPECT_EQ(gTalkWindow.right - gTalkWindow.left, 300);
}

TEST_F(TalkTest, SpinnersWrapAndTheirAreasAreRebuiltEachFrame) {
  ScopedTempDir dir;
  openOnFrame(dir, ":spin\nTALKER\n  >>a\n    Side A #side_a_level\n  >>b\n    Side B #side_b_level\n", "spin");
  for (int i = 0; i < 5; ++i) drawTalkText();
  EXPECT_EQ(gSpinnerAreaCount, 4) << "two spinners, two arrows each, however many frames were drawn";
  const SpinnerArea left = gSpinnerAreas[0], right = gSpinnerAreas[1];
  message(MSG_LBUTTONDOWN, 0, left.x0, left.y0);
  EXPECT_EQ(gSpinnerA, 15) << "1 goes round to 15";
  message(MSG_LBUTTONDOWN, 0, right.x1, right.y1);
  EXPECT_EQ(gSpinnerA, 1) << "15 goes round to 1";
  gScreenPtr = nullptr;
}

// An entry lights (and a click takes it) only with the pointer over the window, not at its height beside it.
TEST_F(TalkTest, AChoiceIsUnderThePointerOnlyOverTheWindow) {
  ScopedTempDir dir;
  openOnFrame(dir, ":two\nTALKER\n  >>first\n    First\n  >>second\n    Second\n", "two");
  const TalkWindow& w = gTalkWindow;
  const int firstY = w.bottom + 10 - w.choicesHeight - 6;
  const struct {
    int x, hover;
  } kCases[] = {{w.left + 30, 0}, {w.right, 0}, {w.right + 1, -1}, {600, -1}, {w.left - 1, -1}};
  for (const auto& c : kCases) {
    message(MSG_MOUSEMOVE, 0, c.x, firstY);
    drawTalkText();
    EXPECT_EQ(w.hover, c.hover) << c.x;
  }
  gScreenPtr = nullptr;
}

// A click takes the entry under the pointer where the button went down, even when the last drawn frame
// lit another one (a quick move and click at a low frame rate).
TEST_F(TalkTest, AClickTakesTheChoiceUnderThePointerNotTheLitOne) {
  ScopedTempDir dir;
  openOnFrame(dir, ":two\nTALKER\n  >>first\n    First\n  >>second\n    Second\n\n:first\nTALKER\nQUESTION one\n\n"
                   ":second\nTALKER\nQUESTION two\n",
              "two");
  TalkWindow& w = gTalkWindow;
  w.openFactor = 1.0f;
  const int x = w.left + 30, firstY = w.bottom + 10 - w.choicesHeight - 6;
  message(MSG_MOUSEMOVE, 0, x, firstY);
  drawTalkText();
  ASSERT_EQ(w.hover, 0);
  int secondY = firstY;
  while (secondY < 480 && talkChoiceAt(x, secondY) != 1) ++secondY;
  ASSERT_LT(secondY, 480) << "the second entry lies below the first";
  message(MSG_LBUTTONDOWN, 0, x, secondY);
  EXPECT_STREQ(w.label, "second");
  gScreenPtr = nullptr;
}

TEST_F(TalkTest, BriefingOpensWithTheRightTalker) {
  ScopedTempDir dir;
  dir.write("a-presid.dlg", ":R_first\nTALKER\n  >>x\n    first\n\n:R_briefing\nTALKER\n  >>x\n    briefing\n");
  dir.write("a-robo.dlg", ":menu\nTALKER\n  >>x\n    menu\n\n:prompt_for_save\nTALKER\n  >>x\n    save?\n");
  gdata.level = 0;
  selectTalker(TALKER_PRESIDENT);
  EXPECT_STREQ(gTalkWindow.label, "R_first");
  gdata.level = 16;
  selectTalker(TALKER_SPY);
  EXPECT_EQ(gCurrentTalker, TALKER_PRESIDENT) << "after the last level only the president and the robo talk";
  gdata.level = 3;
  selectTalker(TALKER_ROBO);
  EXPECT_STREQ(gTalkWindow.label, "menu");
  gTalkWindow.label[0] = 0;
  selectTalker(TALKER_ROBO);
  EXPECT_STREQ(gTalkWindow.label, "menu") << "the robo runs its menu again";
  gInGame = 1;
  selectTalker(TALKER_PRESIDENT);
  EXPECT_EQ(gCurrentTalker, TALKER_ROBO) << "in a game only the robo talks";
}

// OPEN_LEVEL_PREVIEW and ADVANCE_LEVEL_PREVIEW fly the camera again from the flight's start, also when
// the flight had arrived and stopped; CLOSE_LEVEL_PREVIEW puts back the view saved by the opening.
TEST_F(TalkTest, TheLevelPreviewSetsAnArrivedFlightGoingAgain) {
  const CameraFlight savedFlight = gCameraFlight;
  const ViewParams savedView = view;
  ScopedTempDir dir;
  dir.write("a-presid.dlg",
            ":open\nTALKER\nOPEN_LEVEL_PREVIEW\n\n:advance\nTALKER\nADVANCE_LEVEL_PREVIEW\n\n"
            ":close\nTALKER\nCLOSE_LEVEL_PREVIEW\n");
  ViewParams from{}, to{};
  from.x = 1000.0f, from.y = 1000.0f, from.z = -2000.0f;
  to.x = 5000.0f, to.y = 3000.0f, to.z = -2000.0f;
  const auto arrive = [&] {
    for (int i = 0; i < 100000 && gCameraFlight.active; ++i) updateCameraFlight();
    ASSERT_EQ(gCameraFlight.active, 0);
    ASSERT_EQ(view.x, to.x);
  };
  gCameraFlight = CameraFlight{};
  gCameraFlight.start = from;
  gCameraFlight.target = to;
  gCameraFlight.active = 1;
  view = from;
  arrive();
  const ViewParams arrived = view;
  for (const char* command : {"open", "advance"}) {
    SCOPED_TRACE(command);
    executeChoice(command);
    EXPECT_EQ(gCameraFlight.active, 1);
    EXPECT_EQ(gCameraFlight.progress, 0.0f);
    updateCameraFlight();
    // One step along: the camera is back near the start, well short of the target.
    EXPECT_GE(view.x, from.x);
    EXPECT_LT(view.x, (from.x + to.x) / 2);
    arrive();
  }
  view.x = 777.0f;
  executeChoice("close");
  EXPECT_EQ(view.x, arrived.x) << "the view saved by the opening is back";
  gCameraFlight = savedFlight;
  view = savedView;
}

// Lines a script's author gets wrong without any error at run time: a command written where the speaker
// line belongs (it is never run) and a command word the interpreter does not know (it is ignored).
std::vector<std::string> scriptMistakes(const std::string& name, const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line, label;
  enum { OUTSIDE, SPEAKER, BODY } at = OUTSIDE;
  for (int number = 1; std::getline(in, line); ++number) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string where = name + ":" + std::to_string(number) + " (" + label + ")";
    std::istringstream words(line);
    std::string first;
    words >> first;
    if (!line.empty() && line[0] == ':') {
      label = line.substr(1);
      at = SPEAKER;
      continue;
    }
    if (at == SPEAKER) {
      if (isTalkCommand(first.c_str())) out.push_back(where + ": command " + first + " in the speaker line");
      else if (first != "YOU" && first != "TALKER") out.push_back(where + ": speaker '" + first + "'");
      at = BODY;
      continue;
    }
    if (at != BODY) continue;
    const size_t blanks = std::min(line.find_first_not_of(' '), line.size());
    if (first.empty() && blanks < 4) {
      at = OUTSIDE;
      continue;
    }
    if (blanks == 2 || blanks >= 4) continue;
    if (!isTalkCommand(first.c_str())) out.push_back(where + ": unknown command " + first);
  }
  return out;
}

// A chain of jumps deeper than the nesting limit stops at the section whose jump is refused; that
// section still finishes, so the window shows it whole and opening, never a half-read one.
TEST_F(TalkTest, AJumpPastTheNestingLimitLeavesTheJumpingSectionWhole) {
  ScopedTempDir dir;
  std::string script;
  for (int i = 1; i <= 40; ++i)
    script += ":s" + std::to_string(i) + "\nTALKER\nQUESTION speech " + std::to_string(i) + "\n" +
              (i < 40 ? "GOTO s" + std::to_string(i + 1) + "\n" : std::string()) + "\n";
  dir.write("a-presid.dlg", script);
  closeTalkWindow();
  runTalkSection("s1");
  EXPECT_STREQ(gTalkWindow.label, "s32");
  EXPECT_STREQ(gTalkWindow.speech, " speech 32");
  EXPECT_EQ(gTalkWindow.state, 0);
  EXPECT_FLOAT_EQ(gTalkWindow.openFactor, 0.1f);
  // The limit counts nesting only: the same chain runs again from the top.
  closeTalkWindow();
  runTalkSection("s10");
  EXPECT_STREQ(gTalkWindow.label, "s40");
  EXPECT_STREQ(gTalkWindow.speech, " speech 40");
  EXPECT_EQ(gTalkWindow.state, 0);
}

// QUESTION appends the rest of its line after the command word, the separating blank included, so two
// QUESTION lines in a row read as one sentence.
TEST_F(TalkTest, QuestionAppendsTheRestOfItsLineWithItsBlank) {
  ScopedTempDir dir;
  dir.write("a-presid.dlg", ":q\nTALKER\nQUESTION Where to?\nQUESTION  Now.\n");
  closeTalkWindow();
  runTalkSection("q");
  EXPECT_STREQ(gTalkWindow.speech, " Where to?  Now.");
}

// ADD and SUBTRACT past the 32-bit range wrap round as two's complement; in range they are plain sums.
TEST_F(TalkTest, AddAndSubtractWrapRoundPastTheIntegerRange) {
  const struct {
    int32_t start;
    const char* line;
    int32_t expected;
  } kCases[] = {
      {2147483647, "ADD V 1", INT32_MIN},
      {2147483600, "ADD V 100", -2147483596},
      {INT32_MIN, "SUBTRACT V 1", 2147483647},
      {-2147483600, "SUBTRACT V 100", 2147483596},
      {INT32_MIN, "ADD V -1", 2147483647},
      {2147483647, "SUBTRACT V -1", INT32_MIN},
      {INT32_MIN, "SUBTRACT V -2147483648", 0},
      {40, "ADD V 2", 42},
      {40, "SUBTRACT V 50", -10},
  };
  for (const auto& c : kCases) {
    ScopedTempDir dir;
    dir.write("a-presid.dlg", std::string(":s\nTALKER\n") + c.line + "\nQUESTION done\n");
    clearDialogVariables();
    setDialogVariable("V", c.start);
    closeTalkWindow();
    runTalkSection("s");
    EXPECT_EQ(getDialogVariable("V"), c.expected) << c.start << " " << c.line;
    EXPECT_STREQ(gTalkWindow.speech, " done") << c.line;
  }
}

TEST_F(TalkTest, ScriptMistakesAreFound) {
  const struct {
    const char* text;
    size_t mistakes;
  } kCases[] = {
      {":a\nTALKER\nRUNBANDIT\n  >>b\n    go\n\n:b\nYOU\nQUESTION hi\n", 0},
      {":a\nRUNBANDIT\nTALKER\n  >>b\n    go\n", 2},    // the command as speaker, TALKER as a command
      {":a\nTALKER\nRUNBANDITT\n", 1},                   // misspelt
      {":a\nTALKER\nQUESTION x\n\nRUNBANDITT stray\n", 0},  // between sections nothing is read
      {":a\nNOBODY\n  >>b\n", 1},
  };
  for (const auto& c : kCases) EXPECT_EQ(scriptMistakes("t.dlg", c.text).size(), c.mistakes) << c.text;
}

// The colonel's first-level talk, chosen from another talker's section: his portrait lights and his
// section shows, though it is also the section his portrait would open with.
TEST_F(TalkTest, AdvisorGotoLevelShowsTheFirstLevelTalk) {
  ScopedTempDir dir;
  const std::string presidentChoices = "TALKER\n  >>advisor_goto_level\n    Ask the colonel.\n  >>close_spy\n    No.\n";
  dir.write("a-presid.dlg", ":R_first\n" + presidentChoices + "\n:R_briefing\n" + presidentChoices);
  dir.write("a-advsr.dlg", ":A_1\nTALKER\n  >>close_spy\n    Welcome to the front.\n\n:A_2\nTALKER\n  >>close_spy\n    Two.\n");
  dir.write("common.dlg", ":close_spy\nTALKER\nCLOSEWINDOW\n");
  for (const int level : {0, 1}) {
    SCOPED_TRACE(level);
    clearDialogVariables();
    resetBriefing();
    gTalkWindow = TalkWindow{};
    gdata.level = level;
    selectTalker(TALKER_PRESIDENT);
    ASSERT_STREQ(gTalkWindow.label, level == 0 ? "R_first" : "R_briefing");
    ASSERT_EQ(gTalkWindow.choiceCount, 2);
    choose(0);
    EXPECT_EQ(gCurrentTalker, TALKER_ADVISOR);
    EXPECT_STREQ(gTalkWindow.label, level == 0 ? "A_1" : "A_2");
    EXPECT_EQ(gTalkWindow.state, 0) << "the window shows his talk";
    EXPECT_NE(std::string(gTalkWindow.speech).find(level == 0 ? "Welcome" : "Two"), std::string::npos);
    EXPECT_EQ(getDialogVariable("ADVISOR_WELCOME"), 1);
  }
}

// "advisor_report" with a report waiting selects the colonel with his opening section (on the first level
// the welcome, which marks him welcomed) and then shows the report; without a report it closes.
TEST_F(TalkTest, AdvisorReportSelectsTheColonelWithHisOpeningThenShowsTheReport) {
  ScopedTempDir dir;
  dir.write("a-advsr.dlg", ":A_1\nTALKER\n  >>close_spy\n    Welcome.\n\n:advisor_report\nTALKER\n  >>close_spy\n    Report.\n");
  dir.write("common.dlg", ":close_spy\nTALKER\nCLOSEWINDOW\n");
  gdata.level = 0;
  gAdvisorHasReport = 1;
  executeChoice("advisor_report");
  EXPECT_EQ(gCurrentTalker, TALKER_ADVISOR);
  EXPECT_EQ(getDialogVariable("ADVISOR_WELCOME"), 1) << "his opening section did not run";
  EXPECT_STREQ(gTalkWindow.label, "advisor_report");
  EXPECT_EQ(gTalkWindow.state, 0);
  gAdvisorHasReport = 0;
  executeChoice("advisor_report");
  EXPECT_EQ(gTalkWindow.state, -1) << "no report: the window closes";
}

// The spy's information without a drawn price (none asked for yet) is not sold: it would cost -1.
TEST_F(TalkTest, TheSpysInformationWithoutADrawnPriceIsNotSold) {
  ScopedTempDir dir;
  dir.write("a-spy.dlg", ":spy_no_money\nTALKER\n  >>close_spy\n    No money, no news.\n\n:spy_1\nTALKER\n  >>close_spy\n    News.\n");
  gSpyPrice = -1;
  gdata.money = 1000;
  executeChoice("spy_price_accepted");
  EXPECT_STREQ(gTalkWindow.label, "spy_no_money");
  EXPECT_EQ(gdata.money, 1000);
  EXPECT_EQ(getDialogVariable("SPY_BOUGHT"), 0);
}

// The shipped robo's "Leave the game" list starts a new campaign: the choice asks for the intro, which
// then plays for a first start (no side played yet).
TEST_F(TalkTest, ShippedRoboOffersANewCampaignThroughTheIntro) {
  const std::filesystem::path src = std::filesystem::path(KV_SOURCE_DIR) / "tools/gen/talk";
  const int savedSide = gLastSidePlayed;
  for (const char side : {'a', 'b'}) {
    ScopedTempDir dir;
    const std::string robo = std::string(1, side) + "-robo.dlg";
    dir.write(robo, readWholeFile((src / robo).string()));
    dir.write("common.dlg", readWholeFile((src / "common.dlg").string()));
    gdata = GameData{};
    gdata.side = side == 'a' ? 0 : 1;
    gLastSidePlayed = gdata.side + 1;
    gNextBriefingMode = 0;
    gTalkWindow = TalkWindow{};
    runTalkSection("leave_menu");
    int found = -1;
    for (int i = 0; i < gTalkWindow.choiceCount; ++i)
      if (std::strcmp(gTalkWindow.choices[i].target, "do_newgame") == 0) found = i;
    ASSERT_GE(found, 0) << side << ": no new campaign among the robo's leaving choices";
    executeChoice(gTalkWindow.choices[found].target);
    EXPECT_EQ(gNextBriefingMode, GUI_MODE_INTRO) << side;
    EXPECT_EQ(gLastSidePlayed, 0) << side;
  }
  gLastSidePlayed = savedSide;
  gNextBriefingMode = 0;
  EXPECT_EQ(gFatals, 0);
}

// Every talk script the generator ships: each section runs without a fatal error, every choice and jump
// leads to a built-in target or a section of the side's files, and every window fits the screen.
TEST_F(TalkTest, ShippedScriptsParseAndLeadSomewhere) {
  installTexts();
  const std::filesystem::path src = std::filesystem::path(KV_SOURCE_DIR) / "tools/gen/talk";
  static const char* const kBuiltIn[] = {
      "P_acquired_secret", "return_to_game", "restart_game", "advisor_report", "R_run_briefing",
      "advisor_random_funny_fact", "advisor_goto_level", "spy_buy_unit_info", "spy_price_accepted",
      "P_price_accepted", "intro", "replay_game", "do_save", "play_level", "quit_game", "do_newgame",
      "do_quit", "do_quit_2", "lowquality", "sound_reverse", "scroll_speed", "zoom_speed", "rotate_speed",
      "sound_fx_volume", "music_volume", "gamma", "run_multiplayer", "do_menu"};
  for (const char side : {'a', 'b'}) {
    ScopedTempDir dir;
    std::set<std::string> labels;
    std::vector<std::pair<std::string, std::string>> targets;  // file, target
    for (const char* who : {"presid", "proffs", "advsr", "spy", "robo", ""}) {
      const std::string name = *who ? std::string(1, side) + "-" + who + ".dlg" : "common.dlg";
      const std::string text = readWholeFile((src / name).string());
      ASSERT_FALSE(text.empty()) << name;
      for (const std::string& mistake : scriptMistakes(name, text)) ADD_FAILURE() << mistake;
      dir.write(name, text);
      std::istringstream in(text);
      std::string line;
      while (std::getline(in, line)) {
        if (!line.empty() && line[0] == ':') labels.insert(line.substr(1));
        const size_t jump = line.find(">>");
        if (jump != std::string::npos) targets.emplace_back(name, line.substr(jump + 2));
        std::istringstream words(line);
        std::string w0, w1, w2, w3, w4, w5, w6, w7;
        words >> w0 >> w1 >> w2 >> w3 >> w4 >> w5 >> w6 >> w7;
        if (w0 == "GOTO") targets.emplace_back(name, w1);
        if (w0 == "IF" && w5.rfind(">>", 0) != 0) targets.emplace_back(name, w5);
        if (w0 == "IF" && w6 == "ELSE") targets.emplace_back(name, w7);
      }
    }
    for (const auto& [file, target] : targets) {
      const bool builtIn = std::find(std::begin(kBuiltIn), std::end(kBuiltIn), target) != std::end(kBuiltIn) ||
                           target.rfind("buy_", 0) == 0;
      EXPECT_TRUE(builtIn || labels.count(target)) << file << ": '" << target << "' leads nowhere";
    }
    gdata = GameData{};
    gdata.side = side == 'a' ? 0 : 1;
    gdata.money = 3000000;
    gdata.level = 4;
    for (int i = 0; i < 6; ++i) gdata.boosterAvailable[i] = 1;
    for (int32_t n = 1;; ++n) {
      gTalkWindow = TalkWindow{};
      gNextBriefingMode = 0;
      resetDoor();
      clearDialogVariables();
      int32_t counter = n;
      bool ran = false;
      for (const char* who : {"presid", "proffs", "advsr", "spy", "robo", ""}) {
        const std::string name = *who ? std::string(1, side) + "-" + who + ".dlg" : "common.dlg";
        if (runTalkScript(name.c_str(), "notexistent", &counter)) {
          ran = true;
          break;
        }
      }
      if (!ran) break;
      const TalkWindow& w = gTalkWindow;
      EXPECT_EQ(std::string(w.speech).find("undefined"), std::string::npos) << side << " section " << n << " " << w.label;
      if (w.state == 0) {
        EXPECT_GE(w.top, 0) << side << " section " << n << " " << w.label;
        EXPECT_LE(w.bottom, 480) << side << " section " << n << " " << w.label;
        // The window's height counts the speech's own lines: one too wide for the window would wrap
        // into the choices below it.
        std::string line;
        for (const char* p = w.speech;; ++p) {
          if (*p && *p != '\n' && *p != '@') {
            line += *p;
            continue;
          }
          if (!line.empty()) {
            EXPECT_LE(gFontEusml1.TextWidth(line.c_str()), w.right - w.left - 30)
              << side << " section " << n << " " << w.label << ": '" << line << "'";
          }
          line.clear();
          if (!*p) break;
        }
      }
    }
    EXPECT_EQ(gFatals, 0) << side;
    // The spy's game of chance starts the machine and the spy speaks over it.
    gBanditRequest = 0;
    gTalkWindow = TalkWindow{};
    runTalkSection("spy_bandit");
    EXPECT_EQ(gBanditRequest, 4) << side;
    EXPECT_EQ(gTalkWindow.speaker, TALK_TALKER) << side;
    gBanditRequest = 0;
    // Her word on the result carries its sign, as the machine shows it; either way the player may play
    // again or go back to her offers (she does not fall silent).
    const struct {
      int32_t percentage;
      const char *label, *said;
    } results[] = {{-15, "spy_bandit_down", "-15 percent"}, {25, "spy_bandit_up", "+25 percent"},
                   {0, "spy_bandit_result", "0 percent"}};
    const BanditState savedBandit = gBandit;
    auto* const savedFigures = gLevelTextFigures;
    gLevelTextFigures = levelTextFigures;  // the game's own figures: PERCENTAGE is the machine's
    for (const auto& r : results) {
      SCOPED_TRACE(r.label);
      gBandit.percentage = r.percentage;
      setDialogVariable("BANDIT_PERCENTAGE", r.percentage);
      gTalkWindow = TalkWindow{};
      executeChoice("spy_bandit_result");
      EXPECT_STREQ(gTalkWindow.label, r.label) << side;
      EXPECT_NE(std::string(gTalkWindow.speech).find(r.said), std::string::npos) << side << gTalkWindow.speech;
      std::set<std::string> next;
      for (int i = 0; i < gTalkWindow.choiceCount; ++i) next.insert(gTalkWindow.choices[i].target);
      EXPECT_EQ(next, (std::set<std::string>{"spy_bandit", "spy"})) << side;
    }
    gBandit = savedBandit;
    gLevelTextFigures = savedFigures;
    // After a won level the mission menu has already asked to save: the robo offers its menu, with
    // saving among the choices, and asks nothing about saving again.
    gTalkWindow = TalkWindow{};
    runTalkSection("prompt_for_save");
    EXPECT_EQ(std::string(gTalkWindow.speech).find("Save"), std::string::npos) << side << gTalkWindow.speech;
    std::set<std::string> offered;
    for (int i = 0; i < gTalkWindow.choiceCount; ++i) offered.insert(gTalkWindow.choices[i].target);
    EXPECT_TRUE(offered.count("play_level") && offered.count("save_menu")) << side;
    // The sections the program itself runs: the talkers' openings and each level's own.
    for (const char* label : {"R_first", "R_briefing", "pres_ending", "A_1", "advisor_report", "advisor_ending", "spy",
                              "spy_price", "spy_no_money", "spy_ending", "P_inventions", "P_price", "P_no_money",
                              "P_price_accepted_booster", "P_price_accepted_base", "P_no_secret_inventions",
                              "prof_ending", "menu", "do_menu", "do_menu_in_game", "prompt_for_save",
                              "prompt_for_restart", "choose_save_name", "save_done", "save_failed", "robo_ending", "quitmulti",
                              "close_spy"})
      EXPECT_TRUE(labels.count(label)) << side << " has no section " << label;
    for (int n = 1; n <= 16; ++n)
      for (const char* pattern : {"R_briefing_%d", "A_%d", "spy_%d", "P_%d"}) {
        char label[32];
        std::snprintf(label, sizeof label, pattern, n);
        EXPECT_TRUE(labels.count(label)) << side << " has no section " << label;
      }
    for (int n = 1; n <= 8; ++n) EXPECT_TRUE(labels.count("advisor_funny_fact_" + std::to_string(n))) << side;
    for (int n = 1; n <= 3; ++n) EXPECT_TRUE(labels.count("P_price_accepted_surprise_" + std::to_string(n))) << side;
  }
}
}  // namespace

extern int32_t briefing_shadow, adjustable_spacing, dziubek_size_x, dziubek_size_y;
extern float calc_spacing_threshold;
extern uint8_t talk_window_frame[3], talk_color1[3], talk_color2[3], talk_color3[3], talk_color4[3];

namespace {
// A 640x480 frame of its own as the 2D target, in the 5-6-5 format.
class TalkDrawing : public TalkTest {
 protected:
  void SetUp() override {
    TalkTest::SetUp();
    analysePixelFormat(PlatPixelMasks{0xF800, 0x07E0, 0x001F});
    gGamma = 1.0f;
    initGammaTable();
    frame_.assign(640 * 480, 0);
    savedPtr_ = gScreenPtr, savedPitch_ = gScreenPitch;
    gScreenPtr = frame_.data();
    gScreenPitch = 1280;
    saved_ = {briefing_shadow, adjustable_spacing, dziubek_size_x, dziubek_size_y};
    savedThreshold_ = calc_spacing_threshold;
    briefing_shadow = 0;
  }
  void TearDown() override {
    gScreenPtr = savedPtr_, gScreenPitch = savedPitch_;
    briefing_shadow = saved_[0], adjustable_spacing = saved_[1], dziubek_size_x = saved_[2], dziubek_size_y = saved_[3];
    calc_spacing_threshold = savedThreshold_;
    TalkTest::TearDown();
  }
  uint16_t px(int x, int y) const { return frame_[static_cast<size_t>(y) * 640 + x]; }
  // The lit columns of rows y0..y1, left to right.
  std::vector<int> litColumns(int y0, int y1) const {
    std::vector<int> out;
    for (int x = 0; x < 640; ++x)
      for (int y = y0; y <= y1; ++y)
        if (px(x, y)) {
          out.push_back(x);
          break;
        }
    return out;
  }
  // Justified layout in gFontEusml1 and the measures of its blank, its 'i', "ii" and its line.
  struct Measures {
    int normal, letter, word, lineHeight;
  };
  static Measures justifyInEusml1() {
    adjustable_spacing = 1;
    calc_spacing_threshold = 10.0f;
    gTalkFont = &gFontEusml1;
    Font& f = gFontEusml1;
    return {f.TextWidth(" "), f.TextWidth("i"), f.TextWidth("ii"), f.TextHeight("W")};
  }
  // Where the second word of a line starts among its lit columns (the first word `word` wide), -1 none.
  static int secondWordStart(const std::vector<int>& cols, int word) {
    for (size_t i = 1; i < cols.size(); ++i)
      if (cols[i] - cols[i - 1] > 1 && cols[i] > cols[0] + word - 1) return cols[i];
    return -1;
  }
  std::vector<uint16_t> frame_;
  uint16_t* savedPtr_ = nullptr;
  int savedPitch_ = 0;
  std::vector<int32_t> saved_;
  float savedThreshold_ = 0;
};

// The fill covers every pixel from the leftmost to the rightmost of a row, the outline's inner pixel
// included: the window's sides are one pixel of the frame colour.
TEST_F(TalkDrawing, TheFillReachesTheLeftmostAndRightmostPixelOfEveryRow) {
  for (uint8_t* c : {talk_color1, talk_color2, talk_color3, talk_color4}) c[0] = 0, c[1] = 255, c[2] = 0;
  talk_window_frame[0] = 255, talk_window_frame[1] = talk_window_frame[2] = 0;
  TalkWindow& w = gTalkWindow;
  w.left = 100, w.right = 300, w.top = 100, w.bottom = 200;
  w.tailSide = 2, w.state = 0, w.openFactor = 1.0f;
  drawTalkWindow();
  const uint16_t red = makeScreenPixel(255, 0, 0);
  for (int y : {120, 150, 180}) {
    EXPECT_EQ(px(99, y), red) << y;
    EXPECT_NE(px(100, y), red) << y;
    EXPECT_NE(px(100, y), 0) << y;
    EXPECT_NE(px(300, y), red) << y;
    EXPECT_EQ(px(301, y), red) << y;
  }
}

// With justification, a paragraph's blank is measured at the text's start and after each line feed: a
// line broken with '@' keeps the blank of the paragraph before it.
TEST_F(TalkDrawing, ALineBrokenWithAtKeepsTheParagraphsBlank) {
  const auto [normal, letter, word, lineHeight] = justifyInEusml1();
  // "ii ii" on a line 6 pixels wider than with a normal blank: its blank is normal + 6.
  const int left = 50, right = left + 4 * letter + normal + 7;
  for (const auto& [text, secondBlank] : {std::pair<const char*, int>{"ii ii@ii ii ii ii", normal + 6},
                                          {"ii ii\nii ii ii ii", normal}}) {
    std::fill(frame_.begin(), frame_.end(), 0);
    layoutText(left, 100, right, text, 10000, true);
    const std::vector<int> cols = litColumns(100 + lineHeight - lineHeight / 2, 100 + lineHeight + 2);
    ASSERT_FALSE(cols.empty()) << text;
    // The second word of the second line starts where the first started, one word and a blank on.
    EXPECT_EQ(secondWordStart(cols, word) - cols[0], word + secondBlank) << text;
  }
  gTalkFont = &gFontEusml1;
}

// With justification a paragraph that fits its line only with blanks narrower than the normal one is
// given them and stays on one line; a paragraph wider than the box (its blank would fall below zero)
// keeps the normal blank and wraps.
TEST_F(TalkDrawing, AParagraphThatFitsWithNarrowerBlanksStaysOnOneLine) {
  const auto [normal, letter, word, lineHeight] = justifyInEusml1();
  ASSERT_GE(normal, 2) << "the fixture's blank leaves no narrower one";
  ASSERT_EQ(word, 2 * letter);
  const int left = 50;
  const struct {
    int width;   // of the box
    int blank;   // the second word's distance past the first word's end on the first line; -1: wrapped
  } cases[] = {
      {4 * letter + normal - 1, normal - 2},
      {4 * letter + normal + 7, normal + 6},
      {4 * letter - 3, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    std::fill(frame_.begin(), frame_.end(), 0);
    layoutText(left, 100, left + c.width, "ii ii", 10000, true);
    const std::vector<int> first = litColumns(100 - lineHeight / 2, 102);
    const std::vector<int> second = litColumns(100 + lineHeight - lineHeight / 2, 100 + lineHeight + 2);
    ASSERT_FALSE(first.empty());
    const int next = secondWordStart(first, word);
    if (c.blank < 0) {
      EXPECT_EQ(next, -1) << "one word on the first line";
      ASSERT_FALSE(second.empty());
      EXPECT_EQ(second[0], first[0]) << "the second word starts the next line";
    } else {
      EXPECT_EQ(next - first[0], word + c.blank);
      EXPECT_TRUE(second.empty()) << "nothing wrapped";
    }
  }
  gTalkFont = &gFontEusml1;
}

// After a '#' or '\\' word the pen moves on by the width of what that word printed (a value, a spinner's
// label, nothing for a gauge), wherever the value itself stands: the text after it starts there.
TEST_F(TalkDrawing, TextAfterAMarkedWordStartsPastWhatItPrinted) {
  const int32_t savedSpeed = scroll_speed, savedSpinner = gSpinnerA;
  scroll_speed = 50;
  gSpinnerA = 12;
  gTalkFont = &gFontEusml1;
  Font& f = gFontEusml1;
  const int left = 50, right = 600, blank = f.TextWidth(" ");
  const int lineHeight = f.TextHeight("W");
  const struct {
    const char* text;
    int advance;
  } cases[] = {
      {"#no_such_name ii", f.TextWidth("undefined")},
      {"\\no_such_name ii", gFontEusml2.TextWidth("undefined")},
      {"#side_a_level ii", f.TextWidth("12")},
      {"#scroll_speed ii", 0},
  };
  // Only the columns left of every marked value's own place: the words that follow the marked one.
  const auto followers = [&] {
    std::vector<int> out;
    for (int x : litColumns(100 - lineHeight, 100 + lineHeight))
      if (x < 400) out.push_back(x);
    return out;
  };
  for (const auto& c : cases) {
    std::fill(frame_.begin(), frame_.end(), 0);
    layoutText(left + c.advance + blank, 100, right, "ii", 10000, false);
    const std::vector<int> expected = followers();
    ASSERT_FALSE(expected.empty()) << c.text;
    std::fill(frame_.begin(), frame_.end(), 0);
    gTalkFont = &gFontEusml1;
    EXPECT_EQ(layoutText(left, 100, right, c.text, 10000, false), 1) << c.text;
    EXPECT_EQ(followers(), expected) << c.text;
  }
  scroll_speed = savedSpeed;
  gSpinnerA = savedSpinner;
}

// A gauge of 0 or 1 still shows its first yellow column.
TEST_F(TalkDrawing, AnEmptyGaugeShowsItsFirstColumn) {
  const int32_t saved = scroll_speed;
  gTalkFont = &gFontEusml1;
  const uint16_t yellow = makeScreenPixel(255, 255, 0);
  for (int value : {0, 1, 2, 4}) {
    std::fill(frame_.begin(), frame_.end(), 0);
    scroll_speed = value;
    layoutText(50, 100, 400, "#scroll_speed", 10000, false);
    int columns = 0;
    for (int x = 330; x <= 400; ++x) columns += px(x, 95) == yellow;
    EXPECT_EQ(columns, value / 2 + 1) << value;
  }
  scroll_speed = saved;
}
}  // namespace
