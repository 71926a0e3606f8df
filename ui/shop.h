// The robot shop: its layout records, the player's choice, input, orders and the shop frame.
#pragma once
#include <cstddef>
#include <cstdint>

// One screen area of the shop: a rectangle (both corners included) and the camera of its model.
struct ShopSlot {
  int32_t x1, y1, x2, y2;
  float center[4];
  float camera_z;
  int32_t rot_angle;
  int32_t view_angle;
};

struct ViewParams;
// The shop screen's camera.
extern const ViewParams gShopView;

constexpr int SHOP_PART_SLOTS = 8;
constexpr int SHOP_BOOSTER_SLOTS = 9;

extern ShopSlot gShopRobotSlot;
extern ShopSlot gShopHeadSlots[SHOP_PART_SLOTS], gShopLegsSlots[SHOP_PART_SLOTS];
extern ShopSlot gShopBoosterSlots[SHOP_BOOSTER_SLOTS];
extern ShopSlot gShopHeadFrames[SHOP_PART_SLOTS], gShopLegsFrames[SHOP_PART_SLOTS];
extern ShopSlot gShopBoosterFrames[SHOP_BOOSTER_SLOTS];

// The choice (kept between visits and levels).
extern int32_t gShopSide, gShopHeadSlot, gShopLegsSlot, gShopBoosterSlot;
extern int32_t gShopHeadDef, gShopLegsDef, gShopBooster;
// gShopActive is defined with the logic frame, which reads it (logic/logic_loop.cpp).
extern int32_t gShopActive, gShopOrdered, gShopVisits, gShopFullRedraw;
extern uint8_t gShopLeave;
extern int32_t gShopScannerY, gShopPromptCount;
extern const char* gShopPromptText;
// Layout editing: the record being edited (null none), the anchor of the rectangle tool, the help.
extern ShopSlot* gShopFocus;
extern int32_t gShopAnchorX, gShopAnchorY, gShopHelpShown;
// The level editor's mailbox: booster, legs, head (-1 when nothing was chosen).
extern int32_t gEditorRobotChoice[3];

extern int32_t disable_scanner, scanner_speed, shop_editing, shop_display_funds, double_sel_frame,
    hint_initial_popup_time, max_robots, shop_long_desc_alpha, shop_long_desc_shadow;
extern uint8_t scanner_color[3], shop_values_color[3], shop_categories_color[3], shop_underline_color[3];

// The side of the local player with the first slots chosen (the booster stays).
void resetShopParts();
// A part number of the side's table for a slot, -1 when the slot or the number is not in range.
int shopSidePart(const int32_t* sideTable, int side, int slot);
void shopOnMouse(uint32_t message);
void shopOnKey(uint32_t key);
void requestEnqueue(int player, int head, int legs, int booster);
void shopPickRect(ShopSlot* slot);
// The shop's entry steps; false when the shop refuses to open (pause, no main base).
bool enterShop();
void leaveShop();
// One shop frame: the logic that is due, the picture, the models, texts and overlays.
void drawShopScreen();
// The first value of a part's tooltip (heads 0..15, legs 16..31): a number, or a word for a head's -1..-5.
void shopRatingText(int id, char* out, size_t size);
// Where a tooltip goes for the mouse at (mx, my) and its texts' sizes: the box (left, top, right, bottom)
// kept on the screen, and the panel of labels and values.
struct ShopTooltipBox {
  int left, top, right, bottom;
  int panelLeft, panelTop, panelRight;
};
ShopTooltipBox shopTooltipBox(int mx, int my, int titleWidth, int labelWidth, int valueWidth, int labelHeight);
// The shop picture (loaded on the first visit) and its two copies onto the 2D target.
void loadShopPicture();
void blitShopRect(int x1, int y1, int x2, int y2);
void blitShopRectKeyed(int x1, int y1, int x2, int y2);
// Back to the first-run state (tests), drawing counters included.
void resetShopState();
void resetShopDrawing();
