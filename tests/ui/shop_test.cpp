// The shop's choice, input and orders: what a click picks, what it sends, and what the logic makes of it.
#include <cstdio>
#include <cstdlib>
#include "core/adjust.h"
#include <cstring>
#include <string>
#include <vector>

#include "ai/computer_player.h"
#include "battlefield/obstacle_hooks.h"
#include "core/lang.h"
#include "core/startup.h"
#include "logic/actions.h"
#include "platform/input.h"
#include "tests/logic/world_fixture.h"
#include "tools/formats/interface_pictures.h"
#include "ui/logicgfx.h"
#include "ui/main_window.h"
#include "ui/shop.h"
#include "ui/shop_screen.h"

using logictest::WorldTest;

namespace {
// The local transport, with every message the shop hands over kept for the test.
class RecordingTransport : public LocalTransport {
 public:
  bool Send(const uint8_t* bytes, int length) override {
    sent.emplace_back(bytes, bytes + length);
    return LocalTransport::Send(bytes, length);
  }
  std::vector<std::vector<uint8_t>> sent;
};

// A 24-bit TGA of our own shop picture, rows bottom-up.
std::string shopTga() {
  const std::vector<uint8_t> rgb = kv_formats::shopPictureRgb();
  std::string tga(18, '\0');
  tga[2] = 2;
  tga[12] = static_cast<char>(640 & 0xFF), tga[13] = static_cast<char>(640 >> 8);
  tga[14] = static_cast<char>(480 & 0xFF), tga[15] = static_cast<char>(480 >> 8);
  tga[16] = 24;
  for (int y = 479; y >= 0; --y)
    for (int x = 0; x < 640; ++x) {
      const uint8_t* p = &rgb[(static_cast<size_t>(y) * 640 + x) * 3];
      tga += static_cast<char>(p[2]);
      tga += static_cast<char>(p[1]);
      tga += static_cast<char>(p[0]);
    }
  return tga;
}

void setMask(char (&mask)[32], const char* text) { std::snprintf(mask, sizeof mask, "%s", text); }

class ShopTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    resetShopState();
    resetInputStateForTests();
    gInputMode = 1;  // the mouse position comes from the messages
    delete gTransport;
    transport_ = new RecordingTransport();
    gTransport = transport_;
    human_player_nr = 0;
    placeMainBase(0, 10, 10, 1000, 0);
    const int heads[16] = {0, 1, 2, 3, 4, 5, 8, 9, 0, 1, 2, 7, 10, 11, 12, 13};
    const int legs[16] = {0, 1, 2, 3, 4, 5, 7, 8, 0, 3, 6, 9, 10, 11, 12, 13};
    std::memcpy(gSideHeads, heads, sizeof heads);
    std::memcpy(gSideLegs, legs, sizeof legs);
    setMask(gHeadsAvailable, "++++++++");
    setMask(gLegsAvailable, "++++++++");
    setMask(gBoostersAvailable, "+++++++++");
    gSideHeadCount[0] = gSideHeadCount[1] = gSideLegsCount[0] = gSideLegsCount[1] = 8;
    gEditorActive = 0;
    gPaused = false;
    dir_->write("effect/shop.tga", shopTga());
    savedTexts_[0] = gLanguageText[560], savedTexts_[1] = gLanguageText[561];
    gLanguageText[560] = "Robot ordered";
    gLanguageText[561] = "Not enough funds";
  }
  void TearDown() override {
    gInputMode = 0;
    gLanguageText[560] = savedTexts_[0], gLanguageText[561] = savedTexts_[1];
    resetInputStateForTests();
    resetShopState();
    WorldTest::TearDown();
  }
  void mouseTo(int x, int y) {
    InputMessage m{};
    m.message = MSG_MOUSEMOVE;
    m.x = x, m.y = y;
    trackInputState(&m);
  }
  void click(int x, int y) {
    mouseTo(x, y);
    shopOnMouse(MSG_LBUTTONDOWN);
  }
  static int centreX(const ShopSlot& s) { return (s.x1 + s.x2) / 2; }
  static int centreY(const ShopSlot& s) { return (s.y1 + s.y2) / 2; }
  // The logic's turns until a robot stands on the map (at most limit frames).
  Robot* produce(int limit) {
    for (int i = 0; i < limit && !gRobots; ++i) logicFrame();
    return gRobots;
  }
  RecordingTransport* transport_ = nullptr;
  const char* savedTexts_[2] = {};
};
}  // namespace

TEST_F(ShopTest, AChosenRobotIsSentQueuedPaidAndProducedAtTheBase) {
  click(centreX(gShopHeadSlots[2]), centreY(gShopHeadSlots[2]));
  click(centreX(gShopLegsSlots[3]), centreY(gShopLegsSlots[3]));
  click(centreX(gShopBoosterSlots[1]), centreY(gShopBoosterSlots[1]));
  ASSERT_EQ(gShopHeadDef, 2);
  ASSERT_EQ(gShopLegsDef, 3);
  ASSERT_EQ(gShopBooster, 1);
  EXPECT_TRUE(transport_->sent.empty()) << "choosing parts orders nothing";

  click(centreX(gShopRobotSlot), centreY(gShopRobotSlot));
  ASSERT_EQ(transport_->sent.size(), 1u);
  EXPECT_EQ(transport_->sent[0], (std::vector<uint8_t>{ACTION_ENQUEUE, 2, 3, 1}));
  EXPECT_EQ(gShopOrdered, 1);

  const int funds = gPlayers[0]->funds;
  const int price = getRobotCost(2, 3, 1);
  ASSERT_EQ(logicTurn(), 1);
  EXPECT_EQ(getQueueLength(0), 1);
  EXPECT_EQ(gPlayers[0]->funds, funds - price);
  EXPECT_STREQ(gShopPromptText, languageText(560));
  EXPECT_EQ(gShopPromptCount, 1);
  EXPECT_EQ(gShopScannerY, gShopRobotSlot.y2) << "an accepted order starts the scanner at the preview's foot";

  Robot* r = produce(20000);
  ASSERT_NE(r, nullptr) << "the robot never left the base";
  EXPECT_EQ(r->owner, 0);
  EXPECT_EQ(r->head->definition, gHeadDefs[2]);
  EXPECT_EQ(r->legs->definition, gLegsDefs[3]);
  EXPECT_EQ(r->booster, 1);
  const int dx = r->legs->cell.x - 10, dy = r->legs->cell.y - 10;
  EXPECT_LE(dx * dx + dy * dy, 8) << "deployed next to the base";
  EXPECT_EQ(getQueueLength(0), 0);
}

TEST_F(ShopTest, AnOrderThePlayerCannotPayIsRefusedWithTheOtherPrompt) {
  gPlayers[0]->funds = 10;
  shopOnKey(KEY_RETURN);
  ASSERT_EQ(transport_->sent.size(), 1u);
  ASSERT_EQ(logicTurn(), 1);
  EXPECT_EQ(getQueueLength(0), 0);
  EXPECT_EQ(gPlayers[0]->funds, 10);
  EXPECT_STREQ(gShopPromptText, languageText(561));
  EXPECT_EQ(gShopScannerY, -1);
}

TEST_F(ShopTest, ClicksOnEdgesHiddenSlotsAndTheChosenBooster) {
  const ShopSlot& r = gShopRobotSlot;
  click(r.x2, r.y1 + 5);  // the preview's right edge is outside
  click(r.x1 + 5, r.y2);  // and so is its bottom edge
  EXPECT_TRUE(transport_->sent.empty());
  click(gShopLegsSlots[5].x2, gShopLegsSlots[5].y2);  // a slot's corner belongs to it
  EXPECT_EQ(gShopLegsSlot, 5);
  EXPECT_EQ(gShopLegsDef, gSideLegs[5]);
  gHeadsAvailable[4] = '-';
  click(centreX(gShopHeadSlots[4]), centreY(gShopHeadSlots[4]));
  EXPECT_EQ(gShopHeadSlot, 0) << "a hidden slot is not chosen";
  click(centreX(gShopBoosterSlots[3]), centreY(gShopBoosterSlots[3]));
  EXPECT_EQ(gShopBooster, 3);
  click(centreX(gShopBoosterSlots[3]), centreY(gShopBoosterSlots[3]));
  EXPECT_EQ(gShopBooster, -1);
  EXPECT_EQ(gShopBoosterSlot, -1);
}

TEST_F(ShopTest, PartNumbersOutsideTheCatalogueNeverReachAnOrderAsParts) {
  struct Case {
    int32_t stored;
    int expected;
  } cases[] = {{5, 5}, {-3, -1}, {100, -1}, {127, -1}, {1000, -1}, {0x7FFFFFFF, -1}};
  for (const Case& c : cases) {
    gSideHeads[6] = c.stored;
    EXPECT_EQ(shopSidePart(gSideHeads, 0, 6), c.expected) << c.stored;
  }
  EXPECT_EQ(shopSidePart(gSideHeads, 0, 8), -1) << "row past the side's eight";
  EXPECT_EQ(shopSidePart(gSideHeads, 0, -1), -1);
  EXPECT_EQ(shopSidePart(gSideHeads, 2, 0), -1) << "no third side";

  // A broken table entry chosen in the shop is refused by the logic, and nothing is paid.
  gSideHeads[6] = 1000;
  click(centreX(gShopHeadSlots[6]), centreY(gShopHeadSlots[6]));
  EXPECT_EQ(gShopHeadDef, -1);
  const int funds = gPlayers[0]->funds;
  shopOnKey(KEY_RETURN);
  ASSERT_EQ(transport_->sent.size(), 1u);
  logicTurn();
  EXPECT_EQ(getQueueLength(0), 0);
  EXPECT_EQ(gPlayers[0]->funds, funds);
}

TEST_F(ShopTest, EntryRefusalsAndTheOfferedSlots) {
  gPaused = true;
  EXPECT_FALSE(enterShop()) << "no shop during a pause";
  gPaused = false;
  gMainBases[0].state = BASE_NONE;
  EXPECT_FALSE(enterShop()) << "no shop without a main base";
  gMainBases[0].state = BASE_ACTIVE;

  setMask(gHeadsAvailable, "-+-+----");
  gShopHeadSlot = 0;
  gShopVisits = 0;
  gShopBoosterSlot = gShopBooster = 4;
  ASSERT_TRUE(enterShop());
  EXPECT_EQ(gShopHeadSlot, 1) << "the first offered slot replaces one that is not offered";
  EXPECT_EQ(gShopHeadDef, gSideHeads[1]);
  EXPECT_EQ(gShopBooster, -1) << "the first visit starts without a booster";
  EXPECT_EQ(gShopActive, 1);
  leaveShop();
  EXPECT_EQ(gShopVisits, 1);
  EXPECT_EQ(gShopActive, 0);

  setMask(gHeadsAvailable, "--------");
  gShopHeadSlot = 3;
  gShopBoosterSlot = gShopBooster = 4;
  ASSERT_TRUE(enterShop());
  EXPECT_EQ(gShopHeadSlot, 3) << "with nothing offered the stored slot stays";
  EXPECT_EQ(gShopBooster, 4) << "later visits keep an offered booster";
  leaveShop();
}

// Leaving the shop tells side B's level 14 script (the one flag it reads), only there and only in a
// single-player game.
TEST_F(ShopTest, LeavingTheShopSetsTheFlagOfSideBsLevelFourteenScriptOnlyThere) {
  struct Case {
    int side, level, network;
    uint8_t flag;
  } cases[] = {{1, 13, 0, 1}, {1, 12, 0, 0}, {0, 13, 0, 0}, {1, 13, 1, 0}};
  for (const Case& c : cases) {
    gdata.side = c.side, gdata.level = c.level;
    gB14ShopLeft = 0;
    ASSERT_TRUE(enterShop());
    gNetworkGame = c.network;
    leaveShop();
    gNetworkGame = 0;
    EXPECT_EQ(gB14ShopLeft, c.flag) << "side " << c.side << " level " << c.level << " network " << c.network;
  }
  gB14ShopLeft = 0;
}

TEST_F(ShopTest, TheNinthBoosterTakesTheCamouflagePlaceOnlyWhenBothTopBoostersAreOwned) {
  ASSERT_TRUE(enterShop());
  EXPECT_EQ(gShopBoosterSlots[8].x1, 572);
  leaveShop();
  gdata.boosterOwned[7] = gdata.boosterOwned[8] = 1;
  ASSERT_TRUE(enterShop());
  EXPECT_EQ(gShopBoosterSlots[8].x1, 491);
  EXPECT_EQ(gShopBoosterFrames[8].x1, 510);
  leaveShop();
}

TEST_F(ShopTest, LayoutEditingPicksAFocusAndMovesItsFields) {
  shop_editing = 1;
  mouseTo(centreX(gShopLegsSlots[2]), centreY(gShopLegsSlots[2]));
  shopOnMouse(MSG_RBUTTONDOWN);
  EXPECT_EQ(gShopFocus, nullptr) << "without Shift nothing is picked";
  EXPECT_EQ(gShopLeave, 0) << "while editing the right button never leaves";
  InputMessage shift{};
  shift.message = MSG_KEYDOWN;
  shift.param = KEY_SHIFT;
  trackInputState(&shift);
  shopOnMouse(MSG_RBUTTONDOWN);
  ASSERT_EQ(gShopFocus, &gShopLegsSlots[2]);
  const ShopSlot before = gShopLegsSlots[2];
  for (uint32_t k : {KEY_A + ('Q' - 'A'), KEY_A + ('F' - 'A'), KEY_A + ('X' - 'A'), KEY_A + ('I' - 'A')}) shopOnKey(k);
  EXPECT_EQ(gShopLegsSlots[2].x1, before.x1 - 1);
  EXPECT_EQ(gShopLegsSlots[2].y2, before.y2 + 1);
  EXPECT_EQ(gShopLegsSlots[2].rot_angle, before.rot_angle + 1);
  EXPECT_EQ(gShopLegsSlots[2].camera_z, before.camera_z - 1.0f);
  shift.message = MSG_KEYUP;
  trackInputState(&shift);
  shop_editing = 0;
  shopOnMouse(MSG_RBUTTONDOWN);
  EXPECT_EQ(gShopLeave, 1);
}

// The layout editor's right button sets the rectangle's anchor while Ctrl is held on the keyboard now:
// a Ctrl the game's messages still hold as down but the keyboard has let go of sets nothing, a Ctrl held
// whose message the game has not handled yet does.
TEST_F(ShopTest, TheLayoutAnchorFollowsCtrlAsTheKeyboardHoldsItNow) {
  shop_editing = 1;
  gShopAnchorX = gShopAnchorY = -1;
  mouseTo(123, 145);
  InputMessage ctrl{};
  ctrl.message = MSG_KEYDOWN;
  ctrl.param = KEY_CONTROL;
  trackInputState(&ctrl);
  shopOnMouse(MSG_RBUTTONDOWN);
  EXPECT_EQ(gShopAnchorX, -1);
  EXPECT_EQ(gShopAnchorY, -1);
  ctrl.message = MSG_KEYUP;
  trackInputState(&ctrl);
  gShopAnchorX = gShopAnchorY = -1;

  ctrl.message = MSG_KEYDOWN;
  platPostMessage(ctrl);
  InputMessage taken{};
  ASSERT_TRUE(platPeekMessage(&taken, true));
  ASSERT_EQ(taken.message, static_cast<uint32_t>(MSG_KEYDOWN));
  ASSERT_TRUE(platKeyDown(KEY_CONTROL));
  shopOnMouse(MSG_RBUTTONDOWN);
  EXPECT_EQ(gShopAnchorX, 123);
  EXPECT_EQ(gShopAnchorY, 145);
  EXPECT_EQ(gShopLeave, 0);
  platClearInput();
  gShopAnchorX = gShopAnchorY = -1;
  shop_editing = 0;
}

TEST_F(ShopTest, ResetShopPartsTakesTheLocalPlayersSideAndKeepsTheBooster) {
  gPlayers[0]->side = 1;
  gShopHeadSlot = gShopLegsSlot = 5;
  gShopBooster = gShopBoosterSlot = 2;
  resetShopParts();
  EXPECT_EQ(gShopSide, 1);
  EXPECT_EQ(gShopHeadSlot, 0);
  EXPECT_EQ(gShopHeadDef, gSideHeads[8]);
  EXPECT_EQ(gShopLegsDef, gSideLegs[8]);
  EXPECT_EQ(gShopBooster, 2);
}

// A part's first tooltip value: a head's -1..-5 are the rating words 745..749, everything else a number;
// past the table a part rates 100.
TEST(ShopTooltip, RatingTextsNameTheHeadsWordsAndNumberTheRest) {
  const char* saved[5];
  static const char* const kWords[5] = {"weak", "fair", "odd", "rare", "wild"};
  for (int i = 0; i < 5; ++i) saved[i] = gLanguageText[745 + i], gLanguageText[745 + i] = kWords[i];
  struct Case {
    int id;
    const char* text;
  } const cases[] = {{3, "weak"}, {4, "fair"}, {13, "odd"}, {15, "rare"}, {6, "wild"}, {0, "100"}, {7, "999"},
                     {12, "50"},  {16, "100"}, {19, "60"}, {31, "50"},  {32, "100"}, {-1, "100"}};
  for (const Case& c : cases) {
    char text[64] = "unset";
    shopRatingText(c.id, text, sizeof text);
    EXPECT_STREQ(text, c.text) << c.id;
  }
  for (int i = 0; i < 5; ++i) gLanguageText[745 + i] = saved[i];
}

// A part's frame in the shop: its loop's first frame plus the counter modulo the loop length, C's
// remainder for a negative length too (a loop whose end lies before its start); length 0 shows the first.
TEST(ShopLoop, TheFrameIsTheFirstPlusTheCounterModuloTheLength) {
  const struct {
    int begin, end, counter, frame;
  } cases[] = {{1, 30, 0, 1},  {1, 30, 29, 30}, {1, 30, 30, 1},   {1, 30, 65, 6},  {5, 5, 7, 5},
               {5, 4, 9, 5},   {5, 3, 9, 5},    {5, 2, 9, 6},     {5, 2, 10, 5},   {5, 0, 10, 7},
               {5, 0, 13, 6},  {10, 1, 21, 15}, {0, -3, 5, 1}};
  for (const auto& c : cases)
    EXPECT_EQ(shopLoopFrame(c.begin, c.end, c.counter), c.frame) << c.begin << ".." << c.end << " at " << c.counter;
}

// The tooltip box: title above the mouse, panel below right of it, both moved up from the bottom bar and
// in from the right edge, then the box kept on the screen with even left and right edges.
TEST(ShopTooltip, TheBoxIsMovedAndClampedOntoTheScreen) {
  struct Case {
    const char* what;
    int mx, my, titleWidth, labelHeight;
    ShopTooltipBox box;
  } const cases[] = {
      {"free", 100, 100, 50, 40, {100, 85, 202, 150, 120, 110, 200}},
      {"odd mouse x", 101, 100, 50, 40, {100, 85, 202, 150, 120, 110, 200}},
      {"near the bottom", 100, 430, 50, 40, {100, 375, 202, 440, 120, 400, 200}},
      {"one past the bottom bar", 100, 391, 50, 40, {100, 375, 202, 440, 120, 400, 200}},
      {"just at the bottom bar", 100, 390, 50, 40, {100, 375, 202, 440, 120, 400, 200}},
      {"two past the right edge", 522, 100, 50, 40, {520, 85, 622, 150, 540, 110, 620}},
      {"near the right", 600, 100, 50, 40, {520, 85, 622, 150, 540, 110, 620}},
      {"near the top", 100, 5, 50, 40, {100, 0, 202, 55, 120, 15, 200}},
      {"corner", 0, 0, 50, 40, {0, 0, 102, 50, 20, 10, 100}},
      {"wide title at the right", 560, 100, 200, 40, {434, 85, 638, 150, 540, 110, 620}},
      {"tall panel", 100, 100, 50, 500, {100, 0, 202, 440, 120, -60, 200}},
  };
  for (const Case& c : cases) {
    const ShopTooltipBox b = shopTooltipBox(c.mx, c.my, c.titleWidth, 40, 30, c.labelHeight);
    EXPECT_EQ(b.left, c.box.left) << c.what;
    EXPECT_EQ(b.top, c.box.top) << c.what;
    EXPECT_EQ(b.right, c.box.right) << c.what;
    EXPECT_EQ(b.bottom, c.box.bottom) << c.what;
    EXPECT_EQ(b.panelLeft, c.box.panelLeft) << c.what;
    EXPECT_EQ(b.panelTop, c.box.panelTop) << c.what;
    EXPECT_EQ(b.panelRight, c.box.panelRight) << c.what;
  }
}

// The shop's adjustables keep their order in adjust.ini and the console's list: log_enqueue comes
// between scanner_color and shop_editing.
TEST(ShopAdjustables, LogEnqueueStandsAmongTheShopsOwn) {
  int at = 0, scanner = -1, log = -1, editing = -1;
  for (Adjustable* a = gAdjustables; a; a = a->next, ++at) {
    if (std::strcmp(a->name, "scanner_color") == 0) scanner = at;
    if (std::strcmp(a->name, "log_enqueue") == 0) log = at;
    if (std::strcmp(a->name, "shop_editing") == 0) editing = at;
  }
  ASSERT_GE(scanner, 0);
  ASSERT_GE(log, 0);
  ASSERT_GE(editing, 0);
  EXPECT_EQ(std::abs(log - scanner), 1);
  EXPECT_EQ(std::abs(editing - log), 1);
  EXPECT_EQ((log - scanner) * (editing - log), 1) << "scanner_color, log_enqueue, shop_editing in a row";
}
