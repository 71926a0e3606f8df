// The menu framework and its screens without drawing: item layout, widget clicks and keys, text
// windows, the research rules, and saving and loading through the selectors.
#include <cstring>
#include <functional>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "battlefield/level_data.h"
#include "core/console.h"
#include "core/log.h"
#include "core/modes.h"
#include "core/startup.h"
#include "core/vfs.h"
#include "frontend/menu.h"
#include "frontend/menu_screens.h"
#include "frontend/multiplayer_menu.h"
#include "robots/robots.h"
#include "robots/save_slots.h"
#include "tests/support/font_fixture.h"
#include "tests/support/test_support.h"
#include "ui/camera_control.h"
#include "ui/door.h"
#include "ui/fonts.h"
#include "ui/main_window.h"

namespace {
class MenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(loadSampleFontsForTests());
    shutdownPackFiles();
    mountNoPacks();  // the text files come from the test's own directory
    gInputMode = 1;  // the mouse is where the messages put it
    resetMenuForTests();
    resetInputStateForTests();
    resetDoor();
    gdata = GameData{};
    opt_y = 180, opt_dy = 26, question_y = 230, num_scroll_lines = 7;
    boosters_x1 = 64, boosters_x2 = 320, boosters_x3 = 576, opt_boosters_y = 180, opt_base_y = 180;
    filesel_num = 9, filesel_y = 150.0f, filesel_dy = 22.0f;
    all_is_free = 0;
    gCampaignMenu = gMenuClearOnEntry = gLoadRefused = 0;
    gLoadFileName[0] = '\0';
  }
  void TearDown() override {
    freeMenuTiles();  // loaded here in this test's pixel format, not the golden tests'
    resetMenuForTests();
    resetInputStateForTests();
    resetDoor();
    gInputMode = 0;
    // The campaign record as at the start: the screens tried here set a side, a level and money.
    gdata = GameData{};
    freeSampleFontsForTests();
  }
  void mouseTo(int x, int y) {
    InputMessage m{};
    m.message = MSG_MOUSEMOVE;
    m.x = x, m.y = y;
    trackInputState(&m);
  }
  void clickAt(int x, int y) {
    mouseTo(x, y);
    InputMessage m{};
    m.message = MSG_LBUTTONUP;
    m.x = x, m.y = y;
    trackInputState(&m);
    menuMessage(m);
  }
  void button(uint32_t kind, int x, int y) {
    InputMessage m{};
    m.message = kind;
    m.x = x, m.y = y;
    trackInputState(&m);
    menuMessage(m);
  }
  // A press and release with no frame between them.
  void press(int x, int y) {
    mouseTo(x, y);
    button(MSG_LBUTTONDOWN, x, y);
    button(MSG_LBUTTONUP, x, y);
  }
  void key(uint32_t k) {
    InputMessage m{};
    m.message = MSG_KEYDOWN;
    m.param = k;
    menuMessage(m);
  }
  // The text of the first centred-text widget (the question's message).
  std::string questionText() const {
    for (int i = 0; i < MenuTextWindow.count; ++i)
      if (MenuTextWindow.widgets[i].kind == 't') return MenuTextWindow.widgets[i].text;
    return "";
  }
  // Clicks row k of the first list widget.
  void clickRow(int k) {
    const MenuWidget& w = MenuTextWindow.widgets[0];
    ASSERT_TRUE(w.kind == 'l' || w.kind == 'L');
    clickAt(w.kind == 'l' ? (w.x + w.x2) / 2 : 320, w.y + k * w.rowHeight + 2);
  }
  void answer(int button) { clickRow(button); }
};

TEST(MainMenu, HoldsNewGameMultiplayerLoadGameAndExit) {
  const char* const labels[] = {"NEW GAME", "MULTIPLAYER", "LOAD GAME", "EXIT"};
  ASSERT_EQ(MAIN_MENU_COUNT, 4);
  for (int i = 0; i < MAIN_MENU_COUNT; ++i) EXPECT_STREQ(MAIN_MENU_ITEMS[i].label, labels[i]) << i;
}

TEST_F(MenuTest, ItemsStackBelowTheFirstRowAndAnExplicitRowKeepsTheCursor) {
  const MenuItemDef defs[4] = {{320, 32, "NEW GAME", nullptr, 0},
                               {320, 0, "MULTIPLAYER", nullptr, 1},
                               {320, 300, "LOAD GAME", nullptr, 1},
                               {320, 0, "EXIT", nullptr, 1}};
  SetMenu(4, defs, 2);
  ASSERT_EQ(gMenuItemCount, 4);
  const int h = gFontBigfont.TextHeight("NEW GAME");
  ASSERT_GT(h, 0);
  const int rows[4] = {32, 32 + (h + 28), 300, 32 + 3 * (h + 28)};
  for (int i = 0; i < 4; ++i) {
    const int hi = gFontBigfont.TextHeight(defs[i].label);
    EXPECT_EQ(gMenuItems[i]->y, rows[i] - (hi + 20) / 2) << defs[i].label;
    EXPECT_EQ(gMenuItems[i]->screenX, gFontBigfont.TextWidth(defs[i].label) + 20);
    EXPECT_STREQ(gMenuItems[i]->label, defs[i].label);
  }
  SetMenu(0, nullptr, 2);
  EXPECT_EQ(gMenuItemCount, 0);
  EXPECT_EQ(MenuTextWindow.count, 0);
}

TEST_F(MenuTest, TextWindowsStayInsideTheirStore) {
  // 150 lines, one of them 1000 characters long: at most 100 lines of at most 79 characters.
  std::string text(1000, 'x');
  text += "\n";
  for (int i = 0; i < 149; ++i) text += "line " + std::to_string(i) + "\n";
  const int n = fillMenuTextLines(text.data(), text.size(), false);
  EXPECT_EQ(n, MENU_TEXT_LINES);
  for (int i = 0; i < n; ++i) EXPECT_LE(std::strlen(gMenuTextLines[i]), 79u) << i;
  // The long line is cut where the 400-byte read cut it; the rest of it starts the following lines.
  EXPECT_EQ(std::string(gMenuTextLines[0]), std::string(79, 'x'));
  // A report line's variable word is replaced behind a tab; the character that ended the word stays.
  const std::string report = "Time:\\playing_time left\n\\side";
  ASSERT_EQ(fillMenuTextLines(report.data(), report.size(), true), 2);
  EXPECT_EQ(std::string(gMenuTextLines[0]), "Time:\xff" "0:00:00 left\n");
  EXPECT_EQ(std::string(gMenuTextLines[1]), "\xffundefined");
  EXPECT_EQ(fillMenuTextLines("", 0, true), 0);
  // Lines are taken as read: a carriage return stays part of its line, and it (like a tab or a form
  // feed) ends a variable word, being copied after the word's text.
  const std::string crlf = "one\r\nTime:\\side\r\nx\\side\fy\n";
  ASSERT_EQ(fillMenuTextLines(crlf.data(), crlf.size(), true), 3);
  EXPECT_EQ(std::string(gMenuTextLines[0]), "one\r\n");
  EXPECT_EQ(std::string(gMenuTextLines[1]), "Time:\xff" "undefined\r\n");
  EXPECT_EQ(std::string(gMenuTextLines[2]), "x\xff" "undefined\fy\n");
  ASSERT_EQ(fillMenuTextLines(crlf.data(), crlf.size(), false), 3);
  EXPECT_EQ(std::string(gMenuTextLines[1]), "Time:\\side\r\n");
}

// A text window's file is read a line at a time as the 400-byte line read gives it: a carriage return is
// read and dropped, so a line of 398 characters ends before its line feed, which is a line of its own.
TEST_F(MenuTest, TextFilesAreReadLineByLine) {
  ScopedTempDir dir;
  dir.write("help.txt", std::string(398, 'a') + "\r\n" + std::string(397, 'b') + "\r\nend\r\n");
  loadMenuText("help.txt");
  ASSERT_EQ(MenuTextWindow.count, 1);
  const MenuWidget& w = MenuTextWindow.widgets[0];
  EXPECT_EQ(w.kind, 'E');
  ASSERT_EQ(w.count, 4);
  EXPECT_EQ(std::string(w.lines[0]), std::string(79, 'a'));
  EXPECT_EQ(std::string(w.lines[1]), "\n");
  EXPECT_EQ(std::string(w.lines[2]), std::string(79, 'b'));
  EXPECT_EQ(std::string(w.lines[3]), "end\n");
  loadMenuText("missing.txt");
  EXPECT_EQ(MenuTextWindow.widgets[0].count, 0);
}

TEST_F(MenuTest, ExitTextIsCutToItsBuffer) {
  ScopedTempDir dir;
  std::string big;
  for (int i = 0; i < 400; ++i) big += std::string(70, 'a' + i % 26) + "\n";
  dir.write("exit_B3.txt", big);
  loadExitText('B', 3);
  EXPECT_LT(std::strlen(gExitText), static_cast<size_t>(EXIT_TEXT_SIZE));
  EXPECT_GT(std::strlen(gExitText), 9000u);
  loadExitText('A', 9);  // no such file: empty
  EXPECT_STREQ(gExitText, "");
}

// The exit text of a level is the side's file: the side's letter counts up from 'A', whatever the side.
TEST_F(MenuTest, TheExitTextIsTheSidesFile) {
  ScopedTempDir dir;
  for (const char side : {'A', 'B', 'C'}) dir.write(std::string("exit_") + side + "3.txt", std::string("side ") + side + "\n");
  for (int side = 0; side < 3; ++side) {
    gdata.side = side;
    gdata.level = 2;
    showExitText();
    EXPECT_EQ(std::string(gExitText), std::string("side ") + static_cast<char>('A' + side) + "\n");
  }
}

TEST_F(MenuTest, ListsSlidersCheckBoxesAndScrolling) {
  {
    // The check box's size is its tile's.
    ScopedTempDir dir;
    ASSERT_TRUE(mountBuildDataPack(dir));
    loadMenuTiles();
    shutdownPackFiles();
    mountNoPacks();
  }
  ASSERT_GT(menuTileWidth(10), 2);
  showSoundOptions();
  ASSERT_EQ(MenuTextWindow.count, 6);
  MenuWidget& box = MenuTextWindow.widgets[2];
  ASSERT_EQ(box.kind, 'C');
  const int before = box.value;
  clickAt(box.x + 1, box.y + 1);
  EXPECT_EQ(box.value, before ? 0 : 1);
  clickAt(box.x - 5, box.y + 1);  // beside it: nothing
  EXPECT_EQ(box.value, before ? 0 : 1);

  // A text window with more lines than it shows scrolls down to its last line and no further.
  std::string text;
  for (int i = 0; i < 10; ++i) text += "row\n";
  const int n = fillMenuTextLines(text.data(), text.size(), false);
  clearMenuWidgets();
  MenuWidget* e = addMenuWidget('E');
  e->count = n;
  e->lines = gMenuTextLinePointers;
  for (int i = 0; i < 6; ++i) key(KEY_DOWN);
  EXPECT_EQ(e->firstLine, n - num_scroll_lines);
  key(KEY_UP);
  EXPECT_EQ(e->firstLine, n - num_scroll_lines - 1);
  e->count = 3;  // fewer lines than the window: the keys do nothing
  e->firstLine = 0;
  key(KEY_DOWN);
  EXPECT_EQ(e->firstLine, 0);
  // The keys move the line counter of every widget, a list's too, by the same rule; only a text window
  // draws from it.
  clearMenuWidgets();
  MenuWidget* list = addMenuWidget('l');
  list->count = num_scroll_lines + 2;
  for (int i = 0; i < 4; ++i) key(KEY_DOWN);
  EXPECT_EQ(list->firstLine, 2) << "down stops with the last line at the window's foot";
  key(KEY_UP);
  EXPECT_EQ(list->firstLine, 1);
}

TEST_F(MenuTest, ResearchBuysWithinTheMoneyAndOpensTheRules) {
  gdata.money = 2500000;
  for (int i = 0; i <= 5; ++i) gdata.boosterAvailable[i] = 1;
  showResearchScreen();
  clickRow(0);  // boosters
  ASSERT_EQ(MenuTextWindow.widgets[0].kind, 'l');
  struct Step {
    int booster;
    bool bought;
  };
  // Two boosters of 1 000 000 fit 2 500 000; the third is refused and changes nothing.
  const Step steps[3] = {{2, true}, {3, true}, {4, false}};
  for (const Step& s : steps) {
    showBoosterList();
    offerBooster(s.booster);
    EXPECT_EQ(questionText(), "The price is $1000000. Do you accept it ?");
    const int money = gdata.money;
    answer(0);
    EXPECT_EQ(gdata.boosterOwned[s.booster], s.bought ? 1 : 0) << s.booster;
    EXPECT_EQ(gdata.money, s.bought ? money - 1000000 : money);
    if (!s.bought) {
      EXPECT_EQ(questionText(), "You don't have enough money.\n");
    }
  }
  // Fire power, range and frequency open the maximum weapon booster; that one opens camouflage, and
  // camouflage closes both maximum boosters.
  gdata.money = 100000000;
  offerBooster(4);
  answer(0);
  EXPECT_EQ(gdata.boosterAvailable[7], 1);
  EXPECT_EQ(gdata.boosterAvailable[6], 0);
  offerBooster(7);
  answer(0);
  EXPECT_EQ(gdata.boosterAvailable[6], 1);
  offerBooster(6);
  answer(0);
  EXPECT_EQ(gdata.boosterAvailable[7], 0);
  EXPECT_EQ(gdata.boosterAvailable[8], 0);
  // No on a booster question goes back to the booster page without buying.
  const int money = gdata.money;
  offerBooster(0);
  answer(1);
  EXPECT_EQ(gdata.money, money);
  EXPECT_EQ(MenuTextWindow.widgets[0].kind, 'l');
  EXPECT_EQ(MenuTextWindow.widgets[0].count, 5);
}

TEST_F(MenuTest, EnhancementsComeInPairsAndSecretsRunOut) {
  gdata.money = 100000000;
  offerEnhancement(1);  // the second of a pair first: bought, opens nothing
  EXPECT_NE(questionText().find("It will reduce your production costs.\nThe price is $5000000."), std::string::npos);
  answer(0);
  EXPECT_EQ(gdata.upgradeOwned[1], 1);
  EXPECT_EQ(gdata.upgradeAvailable[2], 0);
  offerEnhancement(2);
  answer(0);
  EXPECT_EQ(gdata.upgradeAvailable[3], 1);
  all_is_free = 1;
  for (int i = 0; i < 3; ++i) {
    offerSecretInvention();
    EXPECT_EQ(questionText(), "It will cost you $1.\n");
    answer(0);
    EXPECT_EQ(gdata.secretOwned[i], 1);
  }
  offerSecretInvention();
  EXPECT_EQ(questionText(), "Sorry, no new ideas.\n");
}

TEST_F(MenuTest, SaveThenLoadRestoresTheRecordByteForByte) {
  ScopedTempDir dir;
  gdata.side = 1;
  gdata.level = 3;
  gdata.money = 1234567;
  gdata.boosterOwned[2] = gdata.upgradeAvailable[5] = gdata.secretOwned[1] = gdata.advanced = 1;
  uint8_t saved[GAME_DATA_SIZE];
  packGameData(gdata, saved);

  onSaveQuestion(0);
  EXPECT_STREQ(gSaveSlotNames[4], " < EMPTY SLOT > ");
  gEditedSaveSlot = 4;
  gSaveSlotNames[4][0] = '\0';
  for (char c : std::string("second front, thirty characters")) onSaveChar(static_cast<unsigned char>(c));
  EXPECT_EQ(std::string(gSaveSlotNames[4]), "second front, thirty char");  // 25 kept
  onSaveKey(KEY_BACK);
  onSaveKey(KEY_RETURN);
  ASSERT_TRUE(dir.exists("save.5"));

  gdata = GameData{};
  showLoadScreen();
  EXPECT_STREQ(gSaveSlotNames[4], "second front, thirty cha");
  chooseLoadSlot(0);  // empty: nothing happens
  EXPECT_EQ(gMenuNextMode, 0);
  chooseLoadSlot(4);
  EXPECT_EQ(gMenuNextMode, GUI_MODE_LOADGAME);
  EXPECT_STREQ(gLoadFileName, "save.5");
  EXPECT_EQ(RunLoadGame(), GUI_MODE_MENU);
  uint8_t loaded[GAME_DATA_SIZE];
  packGameData(gdata, loaded);
  EXPECT_EQ(0, std::memcmp(saved, loaded, GAME_DATA_SIZE));
  EXPECT_EQ(gCampaignMenu, 1);
  EXPECT_EQ(gMenuClearOnEntry, 1);
  EXPECT_EQ(gLoadRefused, 0);
}

TEST_F(MenuTest, ADamagedSaveIsRefusedAndSaid) {
  ScopedTempDir dir;
  gdata.money = 42;
  ASSERT_TRUE(saveGame("save.2", "kept"));
  std::string bytes = dir.read("save.2");
  bytes.resize(bytes.size() - 100);  // cut short
  dir.write("save.2", bytes);
  showLoadScreen();
  EXPECT_STREQ(gSaveSlotNames[1], " < DAMAGED SAVE > ");
  chooseLoadSlot(1);
  EXPECT_EQ(gMenuNextMode, 0);
  EXPECT_EQ(questionText(), "This saved game is damaged and cannot be loaded.\n");
  // The load mode itself refuses it too and leaves the record as it was.
  gdata.money = 7;
  std::snprintf(gLoadFileName, sizeof gLoadFileName, "save.2");
  EXPECT_EQ(RunLoadGame(), GUI_MODE_MENU);
  EXPECT_EQ(gdata.money, 7);
  EXPECT_EQ(gLoadRefused, 1);
  EXPECT_EQ(gCampaignMenu, 0);
}

// The selectors offer the nine slot files the load mode takes, however many slots filesel_num asks for:
// a tenth row would save a game (save.10) that could never be loaded again.
TEST_F(MenuTest, TheSelectorsOfferOnlyTheSlotsTheLoadModeTakes) {
  ScopedTempDir dir;
  ASSERT_TRUE(saveGame("save.9", "ninth"));
  ASSERT_TRUE(saveGame("save.10", "tenth"));
  gSaveSlotNames[9][0] = '\0';
  filesel_num = 12;
  showLoadScreen();
  chooseLoadSlot(9);
  EXPECT_EQ(gMenuNextMode, 0) << "no tenth row";
  chooseLoadSlot(8);
  EXPECT_EQ(gMenuNextMode, GUI_MODE_LOADGAME);
  EXPECT_STREQ(gLoadFileName, "save.9");
  gMenuNextMode = 0;
  onSaveQuestion(0);
  gEditedSaveSlot = 9;
  onSaveChar('x');
  EXPECT_STREQ(gSaveSlotNames[9], "") << "a tenth slot takes no typing";
  gEditedSaveSlot = -1;
  filesel_num = 9;
}

// The selectors act on a click that is over before the next frame looks at the held button.
TEST_F(MenuTest, AQuickClickChoosesASlot) {
  ScopedTempDir dir;
  gdata.money = 777;
  ASSERT_TRUE(saveGame("save.3", "third"));
  showLoadScreen();
  ASSERT_STREQ(gSaveSlotNames[2], "third");
  const int y = static_cast<int>(filesel_y + 2.5f * filesel_dy);  // row 2: save.3
  press(300, static_cast<int>(filesel_y) + 3);  // row 0 is empty: nothing
  EXPECT_EQ(gMenuNextMode, 0);
  press(300, y);
  EXPECT_EQ(gMenuNextMode, GUI_MODE_LOADGAME);
  EXPECT_STREQ(gLoadFileName, "save.3");
  resetDoor();
  gMenuNextMode = 0;
  onSaveQuestion(0);
  press(300, y);
  EXPECT_EQ(gEditedSaveSlot, 2);
  press(300, static_cast<int>(filesel_y) + 3);
  EXPECT_EQ(gEditedSaveSlot, 2) << "only the first click chooses";
}

// A click takes the item under the pointer where the button went down and came up, whatever item the
// last frame found under the pointer.
TEST_F(MenuTest, AClickActsOnTheItemUnderThePointerNotTheOneLitLast) {
  static int clicked;
  clicked = -1;
  const MenuItemDef defs[2] = {{320, 100, "ADVICE", [](MenuItem*) { clicked = 0; }, 0},
                               {320, 200, "OPTIONS", [](MenuItem*) { clicked = 1; }, 0}};
  SetMenu(2, defs, 2);
  const int32_t savedWidth = trumna_width, savedHeight = trumna_height;
  trumna_width = 60, trumna_height = 15;
  // The screen points as the last frame projected them.
  gMenuItems[0]->screenX = 320, gMenuItems[0]->screenY = 100;
  gMenuItems[1]->screenX = 320, gMenuItems[1]->screenY = 200;
  gMenuHoverItem = 0;  // the last frame had the pointer on ADVICE
  mouseTo(320, 200);
  press(320, 200);
  EXPECT_EQ(clicked, 1);
  // Pressed on one item and released on another: neither acts.
  clicked = -1;
  button(MSG_LBUTTONDOWN, 320, 100);
  button(MSG_LBUTTONUP, 320, 200);
  EXPECT_EQ(clicked, -1);
  // Drawing lights the same item that a click there takes.
  EXPECT_EQ(menuItemAt(320, 100), 0);
  EXPECT_EQ(menuItemAt(320, 200), 1);
  EXPECT_EQ(menuItemAt(320, 150), -1);
  // Pressed on one screen, released on the screen that replaced it: the new screen's item with the
  // pressed item's number does not act.
  clicked = -1;
  button(MSG_LBUTTONDOWN, 320, 100);
  const MenuItemDef next[1] = {{320, 100, "NEW GAME", [](MenuItem*) { clicked = 2; }, 0}};
  SetMenu(1, next, 2);
  gMenuItems[0]->screenX = 320, gMenuItems[0]->screenY = 100;
  button(MSG_LBUTTONUP, 320, 100);
  EXPECT_EQ(clicked, -1);
  press(320, 100);
  EXPECT_EQ(clicked, 2) << "a press and release on the new screen acts";
  trumna_width = savedWidth, trumna_height = savedHeight;
}

// BRIEFING in the mission menu and in the menu of a game in progress shows the level's briefing text
// ("brf_" with the side letter and the level number) in the menu's text window; no mode is left for it.
// START MISSION leaves for the level's loading, which opens the briefing room.
TEST_F(MenuTest, BriefingShowsTheLevelsTextAndStartMissionLoadsTheLevel) {
  ScopedTempDir dir;
  dir.write("brf_B3.txt", "Hold the ford.\nThe bridge is down.\n");
  gdata.side = 1, gdata.level = 2;
  const int32_t savedWidth = trumna_width, savedHeight = trumna_height;
  trumna_width = 60, trumna_height = 15;
  for (const uint8_t inGame : {0, 1}) {
    SCOPED_TRACE(static_cast<int>(inGame));
    gInGame = inGame;
    resetMenuForTests();
    resetDoor();
    showCampaignMenu();
    ASSERT_EQ(gMenuItemCount, 6);
    int briefing = -1;
    for (int i = 0; i < gMenuItemCount; ++i) {
      gMenuItems[i]->screenX = 100 + 130 * i, gMenuItems[i]->screenY = 100;  // apart, as a frame projects them
      if (std::strcmp(gMenuItems[i]->label, "BRIEFING") == 0) briefing = i;
    }
    ASSERT_GE(briefing, 0);
    press(gMenuItems[briefing]->screenX, 100);
    EXPECT_EQ(gMenuNextMode, 0) << "no mode is left for the briefing";
    ASSERT_EQ(MenuTextWindow.count, 1);
    EXPECT_EQ(MenuTextWindow.widgets[0].kind, 'E');
    ASSERT_EQ(MenuTextWindow.widgets[0].count, 2);
    EXPECT_STREQ(MenuTextWindow.widgets[0].lines[0], "Hold the ford.\n");
  }
  gInGame = 0;
  resetMenuForTests();
  resetDoor();
  showCampaignMenu();
  ASSERT_STREQ(gMenuItems[0]->label, "START MISSION");
  gMenuItems[0]->screenX = 160, gMenuItems[0]->screenY = 100;
  press(160, 100);
  EXPECT_EQ(gMenuNextMode, GUI_MODE_LOADLEVEL);
  trumna_width = savedWidth, trumna_height = savedHeight;
}

// The quit question's Yes is a mode change: while the door moves (a mode is already on its way) it is
// ignored; with the door open it abandons the game for the main menu.
TEST_F(MenuTest, TheQuitQuestionsYesWaitsForTheOpenDoor) {
  const struct {
    const char* name;
    int32_t advance;
    int32_t nextMode;
    uint8_t inGame;
  } cases[] = {{"door closing", 100, 0, 1}, {"door shut", 320, 0, 1}, {"door open", 0, GUI_MODE_MENU, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    gInGame = 1;
    resetMenuForTests();
    resetDoor();
    showCampaignMenu();
    int mainMenu = -1;
    for (int i = 0; i < gMenuItemCount; ++i)
      if (std::strcmp(gMenuItems[i]->label, "MAIN MENU") == 0) mainMenu = i;
    ASSERT_GE(mainMenu, 0);
    gMenuItems[mainMenu]->onClick(gMenuItems[mainMenu]);
    MenuWidget* yesNo = nullptr;
    for (int k = 0; k < MenuTextWindow.count; ++k)
      if (MenuTextWindow.widgets[k].kind == 'l') yesNo = &MenuTextWindow.widgets[k];
    ASSERT_NE(yesNo, nullptr);
    ASSERT_NE(yesNo->onClick, nullptr);
    gMenuNextMode = 0;
    door_advance = c.advance;
    yesNo->onClick(0);
    EXPECT_EQ(gMenuNextMode, c.nextMode);
    EXPECT_EQ(gInGame, c.inGame);
  }
  gInGame = 0;
  resetMenuForTests();
  resetDoor();
}

// The menu's screens write nothing of their own into DEBUG.LOG: a level's text shown in the menu's window,
// the multiplayer screens and the statistics screen.
TEST_F(MenuTest, TheScreensWriteNothingIntoTheLog) {
  ScopedTempDir dir;
  dir.write("brf_A1.txt", "Hold the ford.\n");
  dir.write("korvane.ini", "[Multiplayer]\nServerName=127.0.0.1\n");
  const int32_t savedWidth = trumna_width, savedHeight = trumna_height;
  trumna_width = 60, trumna_height = 15;
  const auto showBriefingText = [this] {
    showCampaignMenu();
    for (int i = 0; i < gMenuItemCount; ++i) {
      gMenuItems[i]->screenX = 100 + 130 * i, gMenuItems[i]->screenY = 100;
      if (std::strcmp(gMenuItems[i]->label, "BRIEFING") == 0) press(gMenuItems[i]->screenX, 100);
    }
    ASSERT_EQ(MenuTextWindow.count, 1) << "the text is shown";
  };
  const struct {
    const char* name;
    std::function<void()> open;
    const char* log;  // what the files it reads write
  } screens[] = {
      {"briefing text", showBriefingText, ""},
      {"multiplayer menu", showMultiplayerMenu, ""},
      {"join menu", showJoinMenu, ""},
      {"server name", showServerNameScreen, "Opening INI File korvane.ini\n"},
      {"server list", showServerListScreen, ""},
      {"no servers", showNoServersScreen, ""},
      {"connection failed", showConnectionFailed, ""},
      {"connection aborted", showConnectionAborted, ""},
      {"the network game starts", [] { enterMultiplayerMode(); }, ""},
      {"statistics", showNetworkResults, ""},
  };
  for (const auto& s : screens) {
    SCOPED_TRACE(s.name);
    resetMenuForTests();
    resetDoor();
    closeDebugLogsForTests();
    openDebugLogs();
    s.open();
    closeDebugLogsForTests();
    EXPECT_EQ(dir.read("DEBUG.LOG"), s.log);
  }
  trumna_width = savedWidth, trumna_height = savedHeight;
  resetMenuForTests();
  resetDoor();
}

TEST_F(MenuTest, SaveNameEditing) {
  ScopedTempDir dir;
  onSaveQuestion(0);
  gEditedSaveSlot = 0;
  gSaveSlotNames[0][0] = '\0';
  onSaveKey(KEY_RETURN);  // empty name: nothing written
  EXPECT_FALSE(dir.exists("save.1"));
  onSaveChar('a');
  onSaveChar(7);  // control characters are not typed
  EXPECT_STREQ(gSaveSlotNames[0], "a");
  onSaveKey(KEY_ESCAPE);  // back to the file's name; still the edited slot
  EXPECT_STREQ(gSaveSlotNames[0], " < EMPTY SLOT > ");
  EXPECT_EQ(gEditedSaveSlot, 0);
}

// A save that cannot be written (here the slot's file name is taken by a directory, which no file can
// replace; a full disk or a write-protected file fail alike) is not reported as saved: the selector
// stays, with the slot showing what it held and no slot being typed into, and another slot then saves.
TEST_F(MenuTest, ASaveThatCannotBeWrittenKeepsTheSelectorOpen) {
  ScopedTempDir dir;
  gdata.level = 2;
  std::filesystem::create_directory(std::filesystem::path(dir.path()) / "save.3");
  onSaveQuestion(0);
  gEditedSaveSlot = 2;
  gSaveSlotNames[2][0] = '\0';
  for (char c : std::string("Relay held")) onSaveChar(c);
  onSaveKey(KEY_RETURN);
  EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(dir.path()) / "save.3"));
  ASSERT_EQ(gMenuItemCount, 2);
  EXPECT_STREQ(gMenuItems[0]->label, "SAVE") << "the report screen came though nothing was saved";
  EXPECT_EQ(MenuTextWindow.count, 0) << "the report text came though nothing was saved";
  EXPECT_EQ(gEditedSaveSlot, -1);
  EXPECT_STRNE(gSaveSlotNames[2], "Relay held");
  // Another slot is chosen and typed into, and that one saves.
  press(300, static_cast<int>(filesel_y + 3 * filesel_dy) + 5);
  ASSERT_EQ(gEditedSaveSlot, 3);
  for (char c : std::string("Relay held")) onSaveChar(c);
  onSaveKey(KEY_RETURN);
  EXPECT_TRUE(dir.exists("save.4"));
  EXPECT_STREQ(gMenuItems[0]->label, "START MISSION");
}

TEST_F(MenuTest, MoneyIsGroupedByThousands) {
  const struct {
    long long amount;
    const char* text;
  } cases[] = {{2500000, "2 500 000"}, {0, "0"}, {999, "999"}, {1000, "1 000"}, {-3500000, "-3 500 000"}};
  for (const auto& c : cases) {
    char out[32];
    formatMoney(out, sizeof out, c.amount);
    EXPECT_STREQ(out, c.text);
  }
}

TEST_F(MenuTest, DifficultySetsMoneyAndTheFlag) {
  gdata.side = 1;
  showDifficultyScreen();
  ASSERT_EQ(gMenuItemCount, 3);
  gMenuItems[0]->onClick(gMenuItems[0]);
  EXPECT_EQ(gdata.money, 3500000);
  EXPECT_EQ(gdata.advanced, 0);
  showDifficultyScreen();
  gMenuItems[1]->onClick(gMenuItems[1]);
  EXPECT_EQ(gdata.money, 2500000);
  EXPECT_EQ(gdata.advanced, 1);
  // The mission menu at level 0 asks nothing; above it, the save question.
  EXPECT_EQ(gMenuItemCount, 6);
  EXPECT_EQ(MenuTextWindow.count, 0);
  gdata.level = 2;
  showCampaignMenu();
  EXPECT_EQ(questionText(), "Do you want to save your game ?");
}
}  // namespace

namespace {
int gEchoesBeforeTheHook = -1;

int keyEchoes() {
  int n = 0;
  for (int i = 0; i < CONSOLE_LOG_LINES; ++i)
    if (std::strstr(gConsoleLog[i], "key pressed 0x26")) ++n;
  return n;
}

// The menu's own steps come first and the window procedure after them: the key hook runs before the
// window echoes the key (log_keys).
TEST_F(MenuTest, TheMenuHandlesAMessageBeforeTheWindowDoes) {
  const int32_t savedLogKeys = log_keys;
  log_keys = 1;
  resetConsole();
  gConsoleWelcomePending = 0;
  gEchoesBeforeTheHook = -1;
  gMenuKeyHook = [](int) { gEchoesBeforeTheHook = keyEchoes(); };
  platClearInput();
  InputMessage up{};
  up.message = MSG_KEYDOWN;
  up.param = KEY_UP;
  platPostMessage(up);
  InputMessage m{}, taken{};
  ASSERT_TRUE(takeInputMessage(&m, true, &taken));
  menuLoopMessage(m, taken);
  EXPECT_EQ(gEchoesBeforeTheHook, 0);
  EXPECT_EQ(keyEchoes(), 1);
  gMenuKeyHook = nullptr;
  log_keys = savedLogKeys;
  resetConsole();
}
}  // namespace
