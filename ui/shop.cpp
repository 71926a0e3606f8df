// The robot shop mode: layout records, the choice, entry and exit, the loop, input and the orders.
#include "ui/shop.h"

#include <cstdio>
#include <cstring>

#include "ai/computer_player.h"
#include "battlefield/level_data.h"
#include "battlefield/main_bases.h"
#include "battlefield/obstacle_hooks.h"
#include "core/adjust.h"
#include "core/console.h"
#include "core/lang.h"
#include "core/log.h"
#include "core/modes.h"
#include "core/sound/sound.h"
#include "core/startup.h"
#include "logic/actions.h"
#include "logic/logic_loop.h"
#include "logic/transport.h"
#include "logic/world_hooks.h"
#include "platform/input.h"
#include "robots/player.h"
#include "ui/door.h"
#include "ui/frame_stats.h"
#include "ui/gameplay.h"
#include "ui/logicgfx.h"
#include "ui/main_window.h"
#include "ui/small_map.h"
#include "ui/view.h"
#include "render/render.h"

// Defined with the order execution; requestEnqueue prints a console line before and after each
// send while it is nonzero.
extern int32_t log_enqueue;

namespace {
// Builds a layout record from a rectangle and its model's camera; the fourth component of the
// centre is always 0.
constexpr ShopSlot slot(int x1, int y1, int x2, int y2, float cx, float cy, float cz, float camZ, int rot, int tilt) {
  return ShopSlot{x1, y1, x2, y2, {cx, cy, cz, 0.0f}, camZ, rot, tilt};
}
// A rectangle-only record: every camera field is zero.
constexpr ShopSlot frame(int x1, int y1, int x2, int y2) { return slot(x1, y1, x2, y2, 0, 0, 0, 0, 0, 0); }

// The fixed places of the ninth booster: the Camouflage place and the Maximum Weapon place.
constexpr ShopSlot kCamouflageSlot = slot(491, 415, 557, 458, 0, 0, 65, -218, 48, -56);
constexpr ShopSlot kCamouflageFrame = frame(510, 427, 539, 446);
constexpr ShopSlot kMaxWeaponSlot = slot(572, 433, 627, 475, 0, 0, 60, -279, -73, -37);
constexpr ShopSlot kMaxWeaponFrame = frame(587, 443, 610, 463);

// The robot area: a left press inside it orders the current choice, tested with the right and
// bottom edges excluded, unlike the part slots.
const ShopSlot kRobotSlot = slot(251, 31, 395, 207, -18, 0, 67, -438, 0, -36);
// Index i is a slot number: the bit tested in gHeadsAvailable and the column of gSideHeads for the
// shop's side.
const ShopSlot kHeadSlots[SHOP_PART_SLOTS] = {
    slot(33, 23, 111, 105, 30, 0, 30, -457, 0, -37),   slot(46, 118, 120, 189, 24, 0, 26, -346, 0, -33),
    slot(57, 210, 131, 280, 16, 0, 38, -347, 0, -28),  slot(67, 296, 141, 372, -23, -20, 0, -383, 0, -34),
    slot(114, 32, 192, 95, 0, 64, 0, -434, 0, -36),    slot(123, 118, 203, 188, 0, 0, 0, -363, 0, -28),
    slot(132, 210, 211, 282, 0, 35, -30, -523, 0, -27), slot(146, 293, 222, 365, 0, 0, 0, -346, 0, -32)};
const ShopSlot kLegsSlots[SHOP_PART_SLOTS] = {
    slot(462, 24, 543, 100, 0, 0, 72, -244, 0, -49), slot(450, 116, 532, 186, 0, 0, 39, -276, 0, -32),
    slot(441, 212, 521, 282, 0, 44, 0, -316, 0, -22), slot(433, 293, 511, 365, 0, 30, 0, -344, 0, -39),
    slot(546, 30, 617, 98, 0, 0, -5, -373, 0, -32),  slot(532, 117, 605, 185, 0, 0, 0, -274, 0, -38),
    slot(524, 213, 599, 280, 0, 0, 0, -443, 0, -36), slot(514, 300, 581, 362, 0, 0, 39, -317, 0, -33)};
// Entries 6 and 7 are the two fixed places; the ninth starts at the Maximum Weapon place and
// enterShop sets it on every entry, so it always shares a rectangle with entry 6 or 7.
const ShopSlot kBoosterSlots[SHOP_BOOSTER_SLOTS] = {
    slot(7, 431, 76, 478, 0, 0, 74, -279, 43, -53),     slot(88, 417, 154, 458, -64, -54, 80, -333, 40, -183),
    slot(169, 406, 238, 448, 0, 0, 63, -270, 64, -52),  slot(252, 399, 320, 443, 5, -2, 69, -172, 442, -47),
    slot(334, 397, 402, 442, 6, 0, 53, -290, -57, -81), slot(418, 400, 486, 449, 0, 0, 66, -170, -65, -62),
    kCamouflageSlot,                                    kMaxWeaponSlot,
    kMaxWeaponSlot};
// Frames match the slots index for index; shop_editing 2 edits these instead of the slots.
const ShopSlot kHeadFrames[SHOP_PART_SLOTS] = {frame(58, 42, 97, 83),    frame(69, 129, 108, 172),
                                               frame(79, 224, 115, 268), frame(84, 312, 120, 349),
                                               frame(132, 49, 171, 86),  frame(141, 131, 181, 171),
                                               frame(150, 225, 191, 264), frame(159, 309, 200, 347)};
const ShopSlot kLegsFrames[SHOP_PART_SLOTS] = {frame(483, 43, 525, 85),   frame(470, 127, 511, 169),
                                               frame(459, 224, 505, 264), frame(450, 312, 493, 350),
                                               frame(561, 43, 598, 81),   frame(545, 131, 585, 168),
                                               frame(536, 224, 575, 263), frame(528, 310, 564, 349)};
const ShopSlot kBoosterFrames[SHOP_BOOSTER_SLOTS] = {frame(25, 441, 51, 468),  frame(110, 424, 138, 451),
                                                     frame(193, 414, 218, 437), frame(269, 406, 301, 434),
                                                     frame(353, 410, 381, 429), frame(438, 416, 465, 437),
                                                     kCamouflageFrame,          kMaxWeaponFrame,
                                                     kMaxWeaponFrame};

// The game's camera while the shop is open; enterShop fills it and leaveShop restores it.
ViewParams gSavedGameView;
// The game's viewport as x, y, width, height, saved and restored the same way.
int32_t gSavedViewport[4];

// Both corners count: with x1 = 33 and x2 = 111, x = 111 still hits.
bool insideInclusive(const ShopSlot& s, int x, int y) { return x >= s.x1 && x <= s.x2 && y >= s.y1 && y <= s.y2; }

// Holds only in a game that is not networked, for that side and level.
bool singlePlayerLevel(int side, int level) { return !gNetworkGame && gdata.side == side && gdata.level == level; }

void playShopSample(int id) { playSample(id, 0, 0, 0); }

// The first offered slot when the stored one is not offered; the stored one when none is.
int32_t offeredSlot(const char* mask, int32_t stored) {
  // A slot that is still offered is kept.
  if (slotOffered(mask, stored)) return stored;
  // For example, with only slot 3 offered and 5 stored, the answer is 3.
  for (int i = 0; i < SHOP_PART_SLOTS; ++i)
    if (slotOffered(mask, i)) return i;
  // With nothing offered the stored value comes back unchecked; enterShop then brings it into
  // range.
  return stored;
}

// Sends the choice as it stands, even a booster of -1.
void order() {
  requestEnqueue(human_player_nr, gShopHeadDef, gShopLegsDef, gShopBooster);
  // Nothing in this file but resetShopState sets the flag back to 0, so it stays set for the rest
  // of the program.
  gShopOrdered = 1;
}
}  // namespace

// The shop screen's camera (the word after the record is 0).
const ViewParams gShopView = {35, -21, 13.810807f, 1.933873f, -130.0f};

// These are the tables that editing changes; the constant tables above keep the shipped values.
ShopSlot gShopRobotSlot = kRobotSlot;
ShopSlot gShopHeadSlots[SHOP_PART_SLOTS], gShopLegsSlots[SHOP_PART_SLOTS], gShopBoosterSlots[SHOP_BOOSTER_SLOTS];
ShopSlot gShopHeadFrames[SHOP_PART_SLOTS], gShopLegsFrames[SHOP_PART_SLOTS], gShopBoosterFrames[SHOP_BOOSTER_SLOTS];

// The side is 0 or 1; slots index the tables, while the defs and booster are what the order sends.
int32_t gShopSide = 0, gShopHeadSlot = 0, gShopLegsSlot = 0, gShopBoosterSlot = 0;
int32_t gShopHeadDef = 0, gShopLegsDef = 0, gShopBooster = 0;
// gShopFullRedraw is set back to 3 on reset, on each entry and on each order.
int32_t gShopOrdered = 0, gShopVisits = 0, gShopFullRedraw = 3;
uint8_t gShopLeave = 0;
// -1 means no scanner line and no prompt; shopPromptOrdered starts the scanner at the robot area's
// bottom edge.
int32_t gShopScannerY = -1, gShopPromptCount = -1;
// Starts empty; the two prompt functions point it at a language text.
const char* gShopPromptText = "";
// Set by shopPickRect and moved by the editing letters; null makes those letters do nothing.
ShopSlot* gShopFocus = nullptr;
// -1 until a right press with Ctrl held; the F1 + 4 key prints the anchor together with the mouse
// position.
int32_t gShopAnchorX = -1, gShopAnchorY = -1, gShopHelpShown = 0;
// requestEnqueue fills it only while the level editor is active, in the order booster, legs, head.
int32_t gEditorRobotChoice[3] = {-1, -1, -1};

// These settings hold zero until the adjustable of the same name below sets them.
float shop_explode_speed = 0.0f;
int32_t disable_scanner = 0, scanner_speed = 0, shop_editing = 0, max_robots = 0,
        shop_display_funds = 0, shop_long_desc_alpha = 0, shop_long_desc_shadow = 0, double_sel_frame = 0,
        hint_initial_popup_time = 0;
uint8_t scanner_color[3], shop_robot_color[3], shop_text_color[3], shop_focus_color[3], shop_long_desc_frame[3],
    shop_long_desc_color[3], shop_long_desc_text_color[3], shop_values_color[3], shop_categories_color[3],
    shop_underline_color[3];

// In this order; log_enqueue's variable belongs to the order execution.
static FloatAdjustable adj_shop_explode_speed("shop_explode_speed", &shop_explode_speed);
static IntAdjustable adj_disable_scanner("disable_scanner", &disable_scanner);
static IntAdjustable adj_scanner_speed("scanner_speed", &scanner_speed);
static ColorAdjustable adj_scanner_color("scanner_color", scanner_color);
// Registered in this file although the variable is defined elsewhere.
static IntAdjustable adj_log_enqueue("log_enqueue", &log_enqueue);
static IntAdjustable adj_shop_editing("shop_editing", &shop_editing);
static IntAdjustable adj_max_robots("max_robots", &max_robots);
static ColorAdjustable adj_shop_robot_color("shop_robot_color", shop_robot_color);
static ColorAdjustable adj_shop_text_color("shop_text_color", shop_text_color);
static IntAdjustable adj_shop_display_funds("shop_display_funds", &shop_display_funds);
static ColorAdjustable adj_shop_focus_color("shop_focus_color", shop_focus_color);
static ColorAdjustable adj_shop_long_desc_frame("shop_long_desc_frame", shop_long_desc_frame);
static ColorAdjustable adj_shop_long_desc_color("shop_long_desc_color", shop_long_desc_color);
static IntAdjustable adj_shop_long_desc_alpha("shop_long_desc_alpha", &shop_long_desc_alpha);
static ColorAdjustable adj_shop_long_desc_text_color("shop_long_desc_text_color", shop_long_desc_text_color);
static IntAdjustable adj_shop_long_desc_shadow("shop_long_desc_shadow", &shop_long_desc_shadow);
static IntAdjustable adj_double_sel_frame("double_sel_frame", &double_sel_frame);
static ColorAdjustable adj_shop_values_color("shop_values_color", shop_values_color);
static ColorAdjustable adj_shop_categories_color("shop_categories_color", shop_categories_color);
static ColorAdjustable adj_shop_underline_color("shop_underline_color", shop_underline_color);
static IntAdjustable adj_hint_initial_popup_time("hint_initial_popup_time", &hint_initial_popup_time);

namespace {
// Copies the shipped layout over the editable tables, which drops every edit made with the editing
// letters.
void resetShopTables() {
  gShopRobotSlot = kRobotSlot;
  // The sizes come from the constant tables, whose lengths match the editable arrays.
  std::memcpy(gShopHeadSlots, kHeadSlots, sizeof kHeadSlots);
  std::memcpy(gShopLegsSlots, kLegsSlots, sizeof kLegsSlots);
  std::memcpy(gShopBoosterSlots, kBoosterSlots, sizeof kBoosterSlots);
  std::memcpy(gShopHeadFrames, kHeadFrames, sizeof kHeadFrames);
  std::memcpy(gShopLegsFrames, kLegsFrames, sizeof kLegsFrames);
  std::memcpy(gShopBoosterFrames, kBoosterFrames, sizeof kBoosterFrames);
}

// The tables start as shipped before main runs (the drawing state initialises itself).
struct ShopTablesInit {
  // The constant tables it copies are defined earlier in this file, so they already hold their
  // values when this runs.
  ShopTablesInit() { resetShopTables(); }
} gShopTablesInit;
}  // namespace

// Also clears gShopActive, which is defined with the logic frame.
void resetShopState() {
  resetShopTables();
  gShopSide = gShopHeadSlot = gShopLegsSlot = gShopBoosterSlot = 0;
  gShopHeadDef = gShopLegsDef = gShopBooster = 0;
  gShopActive = gShopOrdered = gShopVisits = 0;
  gShopFullRedraw = 3;
  gShopLeave = 0;
  gShopScannerY = gShopPromptCount = -1;
  gShopPromptText = "";
  gShopFocus = nullptr;
  gShopAnchorX = gShopAnchorY = -1;
  gShopHelpShown = 0;
  for (int32_t& c : gEditorRobotChoice) c = -1;
  resetShopDrawing();
}

// The table holds one row of SHOP_PART_SLOTS entries per side: side 1, slot 2 reads entry 10, and
// a side or slot out of range returns -1 without reading.
int shopSidePart(const int32_t* sideTable, int side, int slot) {
  if (side < 0 || side > 1 || slot < 0 || slot >= SHOP_PART_SLOTS) return -1;
  const int32_t part = sideTable[side * SHOP_PART_SLOTS + slot];
  // Part numbers travel as signed bytes and 100 means "cancel": anything outside the catalogue becomes
  // -1, which the logic refuses like any unknown part.
  return part >= 0 && part < 100 ? part : -1;
}

// Side 1 only when the local player exists and is on side 1; a missing player counts as side 0.
void resetShopParts() {
  const Player* p = playerAt(human_player_nr);
  gShopSide = p && p->side == 1 ? 1 : 0;
  gShopHeadSlot = gShopLegsSlot = 0;
  // The first slot of the side's tables; the booster choice is left as it was.
  gShopHeadDef = shopSidePart(gSideHeads, gShopSide, 0);
  gShopLegsDef = shopSidePart(gSideLegs, gShopSide, 0);
}

bool enterShop() {
  // A pause blocks the shop unless the level editor is active.
  if (!gEditorActive && gPaused) return false;
  // Networked games always put the ninth booster at the Camouflage place; otherwise it goes there
  // only when boosterOwned[7] and boosterOwned[8] are both set.
  const bool ninthAtCamouflage = gNetworkGame || (gdata.boosterOwned[7] && gdata.boosterOwned[8]);
  gShopBoosterSlots[8] = ninthAtCamouflage ? kCamouflageSlot : kMaxWeaponSlot;
  gShopBoosterFrames[8] = ninthAtCamouflage ? kCamouflageFrame : kMaxWeaponFrame;
  gShopFullRedraw = 3;
  // The saved view is written before the base check below, so it is also overwritten on a refused
  // entry.
  gSavedGameView = view;
  loadShopPicture();
  // First visit: text 602 and no booster chosen. Second visit: text 605. Later visits: the hint is
  // cleared.
  if (gShopVisits == 0) {
    showHint(languageText(602));
    gShopBoosterSlot = gShopBooster = -1;
  } else {
    showHint(nullptr);
    if (gShopVisits == 1) showHint(languageText(605));
  }
  gShopScannerY = -1;
  if (!gEditorActive) {
    const int p = human_player_nr;
    // Refusing here leaves the hints and the booster reset above in place, but gShopActive and
    // gShopVisits unchanged, because RunShop then skips leaveShop.
    if (p < 0 || p >= MAIN_BASE_COUNT || gMainBases[p].state == BASE_NONE) return false;
    const Player* player = playerAt(p);
    // The side is taken again on each entry, so the parts below follow a side change between
    // visits.
    gShopSide = player && player->side == 1 ? 1 : 0;
  }
  gShopHeadSlot = offeredSlot(gHeadsAvailable, gShopHeadSlot);
  gShopLegsSlot = offeredSlot(gLegsAvailable, gShopLegsSlot);
  // A booster is kept only when its slot is in range and still offered; otherwise both values
  // become -1.
  if (gShopBoosterSlot < 0 || !slotOffered(gBoostersAvailable, gShopBoosterSlot)) gShopBoosterSlot = gShopBooster = -1;
  // A slot stored from an earlier program state may lie outside the tables: start again from 0.
  if (gShopHeadSlot < 0 || gShopHeadSlot >= SHOP_PART_SLOTS) gShopHeadSlot = 0;
  if (gShopLegsSlot < 0 || gShopLegsSlot >= SHOP_PART_SLOTS) gShopLegsSlot = 0;
  // The defs are rebuilt from the side and slots rather than kept, so they always match the slots
  // shown.
  gShopHeadDef = shopSidePart(gSideHeads, gShopSide, gShopHeadSlot);
  gShopLegsDef = shopSidePart(gSideLegs, gShopSide, gShopLegsSlot);
  view = gShopView;
  // Saved for leaveShop to restore.
  gSavedViewport[0] = gViewX, gSavedViewport[1] = gViewY, gSavedViewport[2] = gViewWidth,
  gSavedViewport[3] = gViewHeight;
  gShopAnchorX = gShopAnchorY = -1;
  gShopActive = 1;
  gShopLeave = 0;
  gShopPromptCount = -1;
  return true;
}

void leaveShop() {
  // Side B's level 14 script learns of every leave (its own flag; set only on that level, single-player).
  noteShopLeft();
  // The count is raised only after this test, so the first leave shows text 604 and the next entry
  // shows 605.
  if (gShopVisits == 0) {
    showHint(languageText(604));
    gShopHintFlag = 1;
  } else {
    showHint(nullptr);
  }
  ++gShopVisits;
  gShopActive = 0;
  // Restores the game camera and the viewport that enterShop saved.
  view = gSavedGameView;
  gViewX = gSavedViewport[0], gViewY = gSavedViewport[1], gViewWidth = gSavedViewport[2],
  gViewHeight = gSavedViewport[3];
  gCameraChanged = 2;
  gForceRedraw = 2;
  gForceFullClear = 2;
}

const ViewParams& shopSavedGameView() { return gSavedGameView; }

// Returns the mode to run next: quit when a quit message arrived, otherwise gameplay.
int RunShop() {
  if (!enterShop()) {
    // The view was only replaced once the shop opened.
    return GUI_MODE_GAMEPLAY;
  }
  bool quitting = false;
  // gShopLeave is checked only between frames: a right press that sets it still lets the current
  // batch of messages and one more frame run.
  while (!gShopLeave && !quitting) {
    InputMessage m;
    bool leaving = false;
    // The pump has already passed each message to the window procedure.
    while (!leaving && !quitting && peekInputMessage(&m, true)) {
      switch (m.message) {
        case MSG_QUIT:
          // Once asked to quit every peek answers so: the shop closes and the game ends.
          quitting = true;
          break;
        case MSG_MOUSEMOVE:
        case MSG_LBUTTONDOWN:
        case MSG_LBUTTONUP:
        case MSG_RBUTTONDOWN:
        case MSG_RBUTTONUP:
          shopOnMouse(m.message);
          break;
        case MSG_KEYDOWN:
          // Space and Escape also reach shopOnKey before the loop ends.
          shopOnKey(m.param);
          leaving = m.param == KEY_SPACE || m.param == KEY_ESCAPE;
          break;
        default:
          break;
      }
    }
    // A quit skips the last frame; a leaving key still draws one.
    if (quitting) break;
    drawShopScreen();
    updateFps();
    if (leaving) break;
  }
  // Runs on every exit after a successful entry, quitting included.
  leaveShop();
  return quitting ? GUI_MODE_QUIT : GUI_MODE_GAMEPLAY;
}

void shopOnMouse(uint32_t message) {
  int mx = 0, my = 0;
  // The position is read when the message is handled, not taken from the message.
  getMousePosition(&mx, &my);
  if (message == MSG_LBUTTONDOWN) {
    const ShopSlot& r = gShopRobotSlot;
    // The order comes before the part tests, so one press can both order and change a part.
    if (mx >= r.x1 && mx < r.x2 && my >= r.y1 && my < r.y2) order();
    // On side 0, level 2 in single-player, parts are frozen once an order has gone out.
    if (gShopOrdered && singlePlayerLevel(0, 2)) return;
    const int side = gShopSide == 1 ? 1 : 0;
    // Every offered slot under the mouse is applied in turn, so where rectangles overlap the
    // highest index wins.
    for (int i = 0; i < SHOP_PART_SLOTS; ++i) {
      if (!slotOffered(gHeadsAvailable, i) || !insideInclusive(gShopHeadSlots[i], mx, my)) continue;
      gShopHeadSlot = i;
      gShopHeadDef = shopSidePart(gSideHeads, side, i);
      playShopSample(SND_SHOP_ON);
    }
    for (int i = 0; i < SHOP_PART_SLOTS; ++i) {
      if (!slotOffered(gLegsAvailable, i) || !insideInclusive(gShopLegsSlots[i], mx, my)) continue;
      gShopLegsSlot = i;
      gShopLegsDef = shopSidePart(gSideLegs, side, i);
      playShopSample(SND_SHOP_ON);
    }
    // A press on the chosen booster clears it. In the rectangle shared by the ninth booster and
    // entry 6 or 7, with both offered, the ninth ends chosen: the earlier entry is set first, then
    // the ninth no longer equals it and is set.
    for (int i = 0; i < SHOP_BOOSTER_SLOTS; ++i) {
      if (!slotOffered(gBoostersAvailable, i) || !insideInclusive(gShopBoosterSlots[i], mx, my)) continue;
      if (i == gShopBoosterSlot) {
        gShopBoosterSlot = gShopBooster = -1;
        playShopSample(SND_SHOP_OFF);
      } else {
        gShopBoosterSlot = gShopBooster = i;
        playShopSample(SND_SHOP_ON);
      }
    }
    return;
  }
  if (message != MSG_RBUTTONDOWN) return;
  // Outside editing, a right press closes the shop.
  if (shop_editing == 0) {
    gShopLeave = 1;
    return;
  }
  // Ctrl as the keyboard holds it now, not as the messages left it.
  if (platKeyDown(KEY_CONTROL)) {
    gShopAnchorX = mx;
    gShopAnchorY = my;
  }
  // Without Shift, the press only sets the anchor.
  if (!isKeyDown(KEY_SHIFT)) return;
  // Each hit moves the focus, so of overlapping records the last one tested keeps it.
  shopPickRect(&gShopRobotSlot);
  // Mode 1 edits the model slots and mode 2 the frames; any other nonzero mode can focus only the
  // robot area.
  if (shop_editing != 1 && shop_editing != 2) return;
  ShopSlot* heads = shop_editing == 1 ? gShopHeadSlots : gShopHeadFrames;
  ShopSlot* legs = shop_editing == 1 ? gShopLegsSlots : gShopLegsFrames;
  ShopSlot* boosters = shop_editing == 1 ? gShopBoosterSlots : gShopBoosterFrames;
  for (int i = 0; i < SHOP_PART_SLOTS; ++i) {
    shopPickRect(&heads[i]);
    shopPickRect(&legs[i]);
    shopPickRect(&boosters[i]);
  }
}

void shopPickRect(ShopSlot* s) {
  int mx = 0, my = 0;
  getMousePosition(&mx, &my);
  // A miss or a null record leaves the focus as it was.
  if (s && insideInclusive(*s, mx, my)) gShopFocus = s;
}

namespace {
// One line per editing letter, in the same order as editFocus's cases; shopEditHelpText hands it
// out.
const char kEditHelp[] =
    "'Q': ramka x1--;\n'A': ramka x1++;\n'W': ramka y1--;\n'S': ramka y1++;\n'E': ramka x2--;\n'D': ramka x2++;\n"
    "'R': ramka y2--;\n'F': ramka y2++;\n'T': center.x--;\n'G': center.x++;\n'Y': center.y--;\n'H': center.y++;\n"
    "'U': center.z--;\n'J': center.z++;\n'I': camera_z--;\n'K': camera_z++;\n'Z': rot_angle--;\n'X': rot_angle++;\n"
    "'O': view_angle--;\n'L': view_angle++;\n";

// The twenty editing letters: which field of the focus moves and by how much.
bool editFocus(char letter) {
  // Moves a field by one step with no limits, so x1 can pass x2.
  ShopSlot* f = gShopFocus;
  if (!f) return false;
  switch (letter) {
    case 'Q': --f->x1; break;
    case 'A': ++f->x1; break;
    case 'W': --f->y1; break;
    case 'S': ++f->y1; break;
    case 'E': --f->x2; break;
    case 'D': ++f->x2; break;
    case 'R': --f->y2; break;
    case 'F': ++f->y2; break;
    case 'T': f->center[0] -= 1.0f; break;
    case 'G': f->center[0] += 1.0f; break;
    case 'Y': f->center[1] -= 1.0f; break;
    case 'H': f->center[1] += 1.0f; break;
    case 'U': f->center[2] -= 1.0f; break;
    case 'J': f->center[2] += 1.0f; break;
    case 'I': f->camera_z -= 1.0f; break;
    case 'K': f->camera_z += 1.0f; break;
    case 'Z': --f->rot_angle; break;
    case 'X': ++f->rot_angle; break;
    case 'O': --f->view_angle; break;
    case 'L': ++f->view_angle; break;
    default: return false;
  }
  return true;
}
}  // namespace

const char* shopEditHelpText() { return kEditHelp; }

void shopOnKey(uint32_t key) {
  // Keys outside 13..117 are dropped before any test.
  if (key < 13 || key > 117) return;
  if (key == KEY_RETURN) {
    order();
  } else if (key >= KEY_A && key <= KEY_A + 25) {
    editFocus(static_cast<char>('A' + (key - KEY_A)));
  } else if (key == KEY_F1 + 3) {
    gShopHelpShown = !gShopHelpShown;
  } else if (key == KEY_F1 + 4) {
    int mx = 0, my = 0;
    getMousePosition(&mx, &my);
    // Prints the anchor and the mouse as a brace-enclosed line ready for a frame table.
    consolePrintf(" { %d, %d, %d, %d }, \n", gShopAnchorX, gShopAnchorY, mx, my);
  } else if (key == KEY_F1 + 5) {
    // One picture of the last drawn frame, read back as it stands (the game's D key does the same).
    gScreenshotSeries = 1;
    // The frame stays locked while the picture is saved, and the series flag is on only for that
    // one picture.
    lockFrameForRead();
    saveScreenshot();
    unlockFrameForRead();
    gScreenshotSeries = 0;
  }
}

// The player argument is unused: the message carries only the parts.
void requestEnqueue(int /*player*/, int head, int legs, int booster) {
  showHint(nullptr);
  gShopFullRedraw = 3;
  // In the editor nothing is sent: the choice goes to the mailbox and the shop closes after the
  // current frame.
  if (gEditorActive) {
    gEditorRobotChoice[0] = booster;
    gEditorRobotChoice[1] = legs;
    gEditorRobotChoice[2] = head;
    gShopLeave = 1;
    return;
  }
  uint8_t message[ACTION_ENQUEUE_SIZE];
  // n is the number of bytes the action builder wrote, which is what gets sent.
  const int n = buildEnqueueAction(message, head, legs, booster);
  if (log_enqueue) consolePrintf("requesting move\n");
  // Without a transport nothing is sent, yet order still marks the robot as ordered and the debug
  // line is still written.
  if (gTransport) gTransport->Send(message, n);
  if (log_enqueue) consolePrintf("requesting move done\n");
  debugLog("ENQ %d,%d\n", head, legs);
}

// The ordered prompt sets a count of 1, plays the release sample and, unless the scanner is
// disabled, starts the scanner at the robot area's bottom edge.
void shopPromptOrdered() {
  gShopPromptCount = 1;
  gShopPromptText = languageText(560);
  playSample(SND_RELEASE, 0, 0, 0);
  if (!disable_scanner) gShopScannerY = gShopRobotSlot.y2;
}

// The refusal sets the same count of 1 but plays no sound and starts no scanner.
void shopPromptRefused() {
  gShopPromptCount = 1;
  gShopPromptText = languageText(561);
}
