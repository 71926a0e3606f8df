// The steps of a frame of the shop that every build's drawShopScreen runs: the logic that is due, the
// picture with its model windows, the models, the prompt, price and funds, the scanner, the selection
// brackets, the tooltip and the overlays.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "battlefield/main_bases.h"
#include "core/console.h"
#include "core/game_console.h"
#include "core/image.h"
#include "core/lang.h"
#include "core/log.h"
#include "core/memory.h"
#include "core/sound/sound.h"
#include "core/startup.h"
#include "engine3d/animat.h"
#include "engine3d/camera.h"
#include "engine3d/pixel_format.h"
#include "logic/logic_loop.h"
#include "render/render.h"
#include "robots/parts.h"
#include "robots/player.h"
#include "robots/production.h"
#include "ui/console_draw.h"
#include "ui/door.h"
#include "ui/draw2d.h"
#include "ui/fonts.h"
#include "ui/frame_stats.h"
#include "ui/gameplay.h"
#include "ui/logicgfx.h"
#include "ui/main_window.h"
#include "ui/overlay_marks.h"
#include "ui/shop.h"
#include "ui/shop_screen.h"
#include "ui/text_format.h"
#include "ui/view.h"

// Volume of the build-progress sound that shopProductionTick plays each time the ordered robot's
// progress step changes.
extern int32_t scanner_volume;
// The game's own camera. The logic and the sound update run under it, and then the shop's view is
// set again.
const ViewParams& shopSavedGameView();
// Printed in grey at 40,40 by the overlay while gShopHelpShown is set.
const char* shopEditHelpText();

// The first value of each part's tooltip: heads 0..15, then legs 0..15. -1..-5 name rating words.
const int32_t gShopRatings[32] = {100, 110, 140, -1, -2, 120, -5, 999, 100, 150, 150, 120, 50, -3, 100, -4,
                                  100, 110, 110, 60, 140, 90, 70, 50, 100, 90, 80, 60, 150, 70, 60, 50};
// The tooltip id under the mouse in the frame before (-1 none) and the frames left until its tooltip shows.
int32_t gShopHoverId = -1;
int32_t gShopPopupDelay = 0;

// Writes the rating as text. An id outside 0..31 rates 100. A head value of -1..-5 becomes
// language text 744 - rating, so id 3 (-1) gives text 745 and id 6 (-5) gives text 749. Every
// other value is printed as a number, for example id 7 prints "999".
void shopRatingText(int id, char* out, size_t size) {
  // With no buffer, or a buffer of size zero, nothing is written.
  if (!out || size == 0) return;
  const int rating = id >= 0 && id < 32 ? gShopRatings[id] : 100;
  // Only heads have rating words.
  if (id < 16 && rating <= -1 && rating >= -5)
    std::snprintf(out, size, "%s", languageText(744 - rating));
  else
    std::snprintf(out, size, "%d", rating);
}

// Places the tooltip's title line just above the mouse and its stats panel below and to the right
// of it, then keeps both on the 640-wide screen. Example: mx 600, my 100, widths 80/60/30 and
// label height 40 give a panel from 620 to 720. That is 100 past 620, so left becomes 500, the
// panel runs 520..620, titleRight is 582 and the box's right edge is (620 + 2) & ~1 = 622.
ShopTooltipBox shopTooltipBox(int mx, int my, int titleWidth, int labelWidth, int valueWidth, int labelHeight) {
  ShopTooltipBox b{};
  int left = mx, top = my - 15;
  int titleRight = mx + titleWidth + 2;
  // The panel's left and right x are rounded down to even, like every other x of the box.
  int panelLeft = (mx + 20) & ~1, panelTop = my + 10;
  int panelRight = (panelLeft + labelWidth + 10 + valueWidth) & ~1;
  int panelBottom = panelTop + labelHeight;
  // The panel stays above the shop's bottom bar and left of its edge: title and panel move together.
  if (panelBottom > 440) {
    const int d = panelBottom - 440;
    top -= d, panelTop -= d, panelBottom = 440;
  }
  if (panelRight > 620) {
    const int d = panelRight - 620;
    left -= d, titleRight -= d, panelLeft -= d, panelRight = 620;
  }
  // The box spans whichever reaches further right, the title or the panel, plus a 2-pixel margin.
  int boxRight = ((titleRight > panelRight ? titleRight : panelRight) + 2) & ~1;
  left &= ~1;
  int bottom = panelBottom;
  if (left < 0) left = 0;
  if (top < 0) top = 0;
  if (left >= 640) left = 639;
  if (top >= 455) top = 455;
  if (boxRight < 0) boxRight = 0;
  if (bottom < 0) bottom = 0;
  // A box that runs past x 639 is shifted left as a whole, so its width is kept.
  if (boxRight >= 640) {
    left -= boxRight - 639;
    boxRight = 639;
  }
  if (bottom >= 455) bottom = 455;
  b.left = left & ~1;
  b.top = top;
  b.right = boxRight & ~1;
  b.bottom = bottom;
  b.panelLeft = panelLeft;
  b.panelTop = panelTop;
  b.panelRight = panelRight;
  return b;
}

namespace {
// Loaded once by loadShopPicture and freed by resetShopDrawing. Every copy to the screen reads its
// 16-bit pixels, with rows of width * 2 bytes.
Picture16 gShopPicture;

// White, black, white, black, black, white: the tint slots of the part models.
const uint8_t kPartTints[18] = {255, 255, 255, 0, 0, 0, 255, 255, 255, 0, 0, 0, 0, 0, 0, 255, 255, 255};
// All-white tints, used only for the cube legs drawn in the large preview.
const uint8_t kWhiteTints[18] = {255, 255, 255, 255, 255, 255, 255, 255, 255,
                                 255, 255, 255, 255, 255, 255, 255, 255, 255};
// Legs whose Desc equals this are drawn with the shared gCubeModel instead of their own model.
constexpr int CUBE_LEGS_DESC = 215;

// The screen area the tooltip covered in one frame, which later frames restore from the picture.
struct TipRect {
  int x, y, w, h;
};
// partCounter steps the part animation loops and turnCounter the preview rotation, both once per
// background pass. boosterCounter is the boosters' frame and moves once per pass end. lastStep is
// the production step last sounded. tips holds two tooltip records, and buffer picks which one
// this frame writes.
struct ShopDrawState {
  int partCounter = 0, turnCounter = 0, boosterCounter = 0;
  int lastStep = 0;
  TipRect tips[2] = {};
  int buffer = 0;
  bool consoleWasOpen = false;
} gDraw;

uint16_t colourOf(const uint8_t rgb[3]) { return makeScreenPixel(rgb[0], rgb[1], rgb[2]); }

// Out-of-range numbers yield null, which every caller treats as an empty choice, so the catalogue
// arrays are never read past their counts.
const HeadDefinition* headDef(int part) {
  return part >= 0 && part < gHeadDefCount && part < MAX_PART_DEFS ? gHeadDefs[part] : nullptr;
}
const LegsDefinition* legsDef(int part) {
  return part >= 0 && part < gLegsDefCount && part < MAX_PART_DEFS ? gLegsDefs[part] : nullptr;
}

// All parts share partCounter, so every loop advances one frame per drawn shop frame.
int loopFrame(const PartDefinition* d) { return shopLoopFrame(d->ShopLoopBegin, d->ShopLoopEnd, gDraw.partCounter); }

// Sets the viewport to the slot's rectangle and puts the camera at the origin, camera_z away.
// Rotation and tilt take the low byte of each angle, and the tilt reads it as signed, so a
// view_angle of 0xF0 tilts by -16.
void slotCamera(const ShopSlot& s) {
  gViewX = s.x1;
  gViewY = s.y1;
  gViewWidth = s.x2 - s.x1;
  gViewHeight = s.y2 - s.y1;
  view.x = 0.0f;
  view.y = 0.0f;
  view.z = s.camera_z;
  view.rotation = static_cast<uint8_t>(s.rot_angle & 0xFF);
  view.tilt = static_cast<int8_t>(static_cast<uint8_t>(s.view_angle & 0xFF));
  setupCamera();
}

// Both edges count as inside.
bool mouseIn(const ShopSlot& s, int mx, int my) { return mx >= s.x1 && mx <= s.x2 && my >= s.y1 && my <= s.y2; }

// Copies only the part of the picture that lies on the screen. The source pitch is the picture's
// width in bytes.
void fullPicture() {
  if (!gShopPicture.pixels) return;
  const int w = gShopPicture.width < SCREEN_WIDTH ? gShopPicture.width : SCREEN_WIDTH;
  const int h = gShopPicture.height < SCREEN_HEIGHT ? gShopPicture.height : SCREEN_HEIGHT;
  copyPixels(gScreenPtr, gShopPicture.pixels, w, h, gScreenPitch, gShopPicture.width * 2);
}

// Both corners included; the rectangle is cut to the picture and the screen.
template <typename Copy>
void copyShopRect(int x1, int y1, int x2, int y2, Copy copy) {
  // Example: x1 -5 and x2 700 on a 640-wide picture and screen become 0 and 639. A rectangle left
  // empty after clipping copies nothing.
  if (!gShopPicture.pixels || !gScreenPtr) return;
  if (x1 < 0) x1 = 0;
  if (y1 < 0) y1 = 0;
  const int maxX = (gShopPicture.width < SCREEN_WIDTH ? gShopPicture.width : SCREEN_WIDTH) - 1;
  const int maxY = (gShopPicture.height < SCREEN_HEIGHT ? gShopPicture.height : SCREEN_HEIGHT) - 1;
  if (x2 > maxX) x2 = maxX;
  if (y2 > maxY) y2 = maxY;
  if (x2 < x1 || y2 < y1) return;
  // gScreenPitch counts bytes, so it is halved to step 16-bit pixels.
  uint16_t* dst = gScreenPtr + y1 * (gScreenPitch / 2) + x1;
  const uint16_t* src = gShopPicture.pixels + y1 * gShopPicture.width + x1;
  copy(dst, src, x2 - x1 + 1, y2 - y1 + 1, gScreenPitch, gShopPicture.width * 2);
}

// The key colour for both window copies: the screen-pixel bits that white and pure green share.
uint16_t keyColour() { return makeScreenPixel(255, 255, 255) & makeScreenPixel(0, 255, 0); }

// Takes a width and height. Records with no area, such as the zeroed ones after a reset, are
// skipped.
void restoreRect(int x, int y, int w, int h) {
  if (w <= 0 || h <= 0) return;
  copyShopRect(x, y, x + w - 1, y + h - 1, copyPixels);
}

using Hover = ShopHover;
}  // namespace

// Example: begin 10, end 13 and counter 9 give length 4 and remainder 1, so frame 11.
int shopLoopFrame(int begin, int end, int counter) {
  // Widened: the loop's ends are the catalogue's, and any two ints have a difference.
  const int64_t length = static_cast<int64_t>(end) - begin + 1;
  // A loop of length 0 has no remainder: its first frame stands. Any other length, negative ones
  // included, takes C's remainder of the counter (0 .. |length| - 1 for a counter of 0 or more).
  if (length == 0) return begin;
  return static_cast<int>(begin + counter % length);
}

// For each offered head slot and then each offered legs slot, this draws the side's part in its
// window, turning by turnCounter. When the mouse is inside the window it also fills the hover
// record. A slot tested later overwrites an earlier one.
void drawShopPartPreviews(int mx, int my, ShopHover* hover) {
  // Any side other than 1 reads the first side's tables.
  const int side = gShopSide == 1 ? 1 : 0;
  const int angle = gDraw.turnCounter & 0xFF;
  gConstantColor = 0x00FFFFFFu;
  for (int i = 0; i < SHOP_PART_SLOTS; ++i) {
    if (!slotOffered(gHeadsAvailable, i)) continue;
    const int part = shopSidePart(gSideHeads, side, i);
    const HeadDefinition* d = headDef(part);
    if (!d) continue;  // an empty row: its window stays black
    slotCamera(gShopHeadSlots[i]);
    const float* c = gShopHeadSlots[i].center;
    if (d->model) d->model->DrawShopPreview(c[0], c[1], c[2], angle, 0, loopFrame(d), kPartTints, -1);
    if (!mouseIn(gShopHeadSlots[i], mx, my)) continue;
    hover->id = part;
    // Values: the rating, then ReloadTime / 15 rounded, then ShootRange rounded and
    // integer-divided by 200, then metal cost. For example, reload 45 shows 3 and range 1250 shows
    // 6.
    formatText(hover->labels, sizeof hover->labels, "%s\n%s\n%s\n%s",
               {languageText(750), languageText(751), languageText(752), languageText(753)});
    char ratingText[64];
    shopRatingText(part < 16 ? part : -1, ratingText, sizeof ratingText);  // heads past the table rate 100
    std::snprintf(hover->values, sizeof hover->values, "%s\n%.0f\n%.0f\n%d\n", ratingText,
                  static_cast<double>(static_cast<float>(d->ReloadTime) * (1.0f / 15.0f)),
                  static_cast<double>(static_cast<int>(std::lrint(d->ShootRange)) / 200), d->MetalCost);
  }
  for (int i = 0; i < SHOP_PART_SLOTS; ++i) {
    if (!slotOffered(gLegsAvailable, i)) continue;
    const int part = shopSidePart(gSideLegs, side, i);
    const LegsDefinition* d = legsDef(part);
    if (!d) continue;
    slotCamera(gShopLegsSlots[i]);
    const float* c = gShopLegsSlots[i].center;
    if (d->Desc == CUBE_LEGS_DESC) {
      if (gCubeModel) gCubeModel->DrawShopPreview(c[0], c[1], c[2], angle, 0, 0, nullptr, -1);
    } else if (d->model) {
      d->model->DrawShopPreview(c[0], c[1], c[2], angle, 0, loopFrame(d), kPartTints, -1);
    }
    if (!mouseIn(gShopLegsSlots[i], mx, my)) continue;
    // Legs tooltips take the ids after the heads: part 0 is id 16, which also selects its rating
    // and its title text (700 + id).
    hover->id = 16 + part;
    formatText(hover->labels, sizeof hover->labels, "%s\n%s\n%s\n",
               {languageText(754), languageText(755), languageText(756)});
    char ratingText[64];
    shopRatingText(16 + part, ratingText, sizeof ratingText);
    std::snprintf(hover->values, sizeof hover->values, "%s\n%d\n%d\n", ratingText, d->InitialEnergy, d->MetalCost);
  }
}

// Booster slot i always shows booster model i, unrotated, at frame boosterCounter. Its tooltip id
// is 32 + i and its single text is a format filled with the booster's cost, with no values column.
void drawShopBoosterPreviews(int mx, int my, ShopHover* hover) {
  for (int i = 0; i < SHOP_BOOSTER_SLOTS; ++i) {
    if (!slotOffered(gBoostersAvailable, i)) continue;
    slotCamera(gShopBoosterSlots[i]);
    const float* c = gShopBoosterSlots[i].center;
    if (gBoosterModels[i]) gBoosterModels[i]->DrawShopPreview(c[0], c[1], c[2], 0, 0, gDraw.boosterCounter, nullptr, -1);
    if (!mouseIn(gShopBoosterSlots[i], mx, my)) continue;
    hover->id = 32 + i;
    formatText(hover->labels, sizeof hover->labels, languageText(760 + i), {getBoosterCost(i)});
    hover->values[0] = '\0';
  }
}

// Draws the chosen legs and head in the robot window, at the chosen legs slot's x and y. The depth
// is the robot slot's plus the legs slot's.
void drawShopRobotPreview() {
  slotCamera(gShopRobotSlot);
  const HeadDefinition* head = headDef(gShopHeadDef);
  const LegsDefinition* legs = legsDef(gShopLegsDef);
  const int angle = gDraw.turnCounter & 0xFF;
  // A legs slot out of range places the robot as slot 0 does.
  const int legsSlot = gShopLegsSlot >= 0 && gShopLegsSlot < SHOP_PART_SLOTS ? gShopLegsSlot : 0;
  const ShopSlot& L = gShopLegsSlots[legsSlot];
  const float x = L.center[0], y = L.center[1], z = gShopRobotSlot.center[2] + L.center[2];
  float headZ = z;
  if (legs && legs->Desc == CUBE_LEGS_DESC) {
    if (gCubeModel) {
      // The cube is drawn with fixed frame 29 and white tints, between the build's begin and end
      // states.
      shopCubeLegsLook(true);
      gCubeModel->Draw(x, y, z, angle, 0, 29, kWhiteTints, -1);
      shopCubeLegsLook(false);
    }
  } else if (legs && legs->model) {
    legs->model->DrawShopPreview(x, y, z, angle, 0, loopFrame(legs), kPartTints, -1);
    // The head sits on the legs: head pivot plus the legs model's top height plus the legs pivot.
    // With cube legs, or no legs model, the head stays at the legs' depth.
    headZ = (head ? head->PivotZ : 0.0f) + legs->model->topHeight + legs->PivotZ;
  }
  if (head && head->model) head->model->DrawShopPreview(x, y, headZ, angle, 0, loopFrame(head), kPartTints, -1);
  gConstantColor = 0x00FFFFFFu;
}

namespace {

// The tooltip appears once the same id has stayed under the mouse for a while. A new id sets the
// delay to hint_initial_popup_time, and each later frame with that id counts it down. With a time
// of 10 the tip first shows on the eleventh frame. Moving off, to id -1, restarts the count.
void drawTooltip(const Hover& hover, int mx, int my) {
  if (hover.id == gShopHoverId) {
    if (gShopPopupDelay != 0) --gShopPopupDelay;
  } else {
    gShopPopupDelay = hint_initial_popup_time;
  }
  gShopHoverId = hover.id;
  // This frame's record. The background pass repairs both records, so the area is cleared
  // whichever buffer is drawn into next.
  TipRect& rect = gDraw.tips[gDraw.buffer];
  if (hover.id < 0 || gShopPopupDelay != 0) {
    rect.x = rect.y = 0;
    return;
  }
  const char* title = languageText(700 + hover.id);
  const ShopTooltipBox box = shopTooltipBox(mx, my, gFontEusml1.TextWidth(title), gFontPlain.TextWidth(hover.labels),
                                            gFontPlain.TextWidth(hover.values), gFontPlain.TextHeight(hover.labels));
  const int left = box.left, top = box.top, boxRight = box.right, bottom = box.bottom;
  const int panelLeft = box.panelLeft, panelTop = box.panelTop, panelRight = box.panelRight;
  // A 2-pixel underline across the whole box, under the title.
  fillRect(left, top + 20, boxRight, top + 21, colourOf(shop_underline_color));
  // Each text is printed twice: a shadow offset down and right (by 2 for the title, 1 for the
  // panel), then the text itself.
  gFontEusml2.Print(left + 2, top + 17, title, 0);
  gFontEusml2.Print(left, top + 15, title, -1);
  gFontPlain.Print(panelLeft + 1, panelTop + 11, hover.labels, 0);
  gFontPlain.Print(panelLeft, panelTop + 10, hover.labels, colourOf(shop_categories_color));
  gFontPlain.PrintRight(panelRight - 3, panelTop + 11, hover.values, 0);
  gFontPlain.PrintRight(panelRight - 4, panelTop + 10, hover.values, colourOf(shop_values_color));
  // Records the covered area so the next background passes restore it.
  rect = TipRect{left, top, boxRight - left, bottom - top};
}

void drawBrackets() {
  // The human player's fill colour, or white when the player number is outside 0..3.
  const uint16_t colour =
      human_player_nr >= 0 && human_player_nr < 4 ? gPlayerFillColour[human_player_nr] : makeScreenPixel(255, 255, 255);
  auto bracket = [&](const ShopSlot& r) {
    // Unclipped, as the shipped rectangles lie inside the screen; edited ones are kept on it.
    auto corners = [&](int x1, int y1, int x2, int y2) {
      if (x1 >= 0 && y1 >= 0 && x2 < SCREEN_WIDTH && y2 < SCREEN_HEIGHT) drawCorners(x1, y1, x2, y2, colour, 5);
      else drawCornersClipped(x1, y1, x2, y2, colour, 5);
    };
    if (double_sel_frame) corners(r.x1 - 1, r.y1 - 1, r.x2 + 1, r.y2 + 1);
    corners(r.x1, r.y1, r.x2, r.y2);
  };
  if (gShopHeadSlot >= 0 && gShopHeadSlot < SHOP_PART_SLOTS) bracket(gShopHeadFrames[gShopHeadSlot]);
  if (gShopLegsSlot >= 0 && gShopLegsSlot < SHOP_PART_SLOTS) bracket(gShopLegsFrames[gShopLegsSlot]);
  if (gShopBoosterSlot >= 0 && gShopBoosterSlot < SHOP_BOOSTER_SLOTS) bracket(gShopBoosterFrames[gShopBoosterSlot]);
}

// The prompt is centred on x 330 at y 310. Its count grows by one per frame, and once past 30 it
// becomes -1, which ends the prompt.
void drawTexts() {
  if (gShopPromptCount >= 0) {
    gFontEusml1.PrintCount(330 - gFontEusml1.TextWidth(gShopPromptText) / 2, 310, gShopPromptText, gShopPromptCount);
    if (++gShopPromptCount > 30) gShopPromptCount = -1;
  }
  // Labels start at x 250 and numbers are right-aligned to x 400: the price row at y 364, the
  // funds row at y 381.
  if (shop_display_funds) {
    char number[32];
    // A choice outside the catalogue has no price (the price routine indexes the tables directly).
    if (headDef(gShopHeadDef) && legsDef(gShopLegsDef))
      std::snprintf(number, sizeof number, "%d", getRobotCost(gShopHeadDef, gShopLegsDef, gShopBooster));
    else
      std::snprintf(number, sizeof number, "-");
    gFontEusml1.Print(250, 364, languageText(503));
    gFontEusml1.Print(400 - gFontEusml1.TextWidth(number), 364, number);
    // With no player at that number, the funds show 0.
    const Player* p = playerAt(human_player_nr);
    std::snprintf(number, sizeof number, "%d", p ? p->funds : 0);
    gFontEusml1.Print(250, 381, languageText(504));
    gFontEusml1.Print(400 - gFontEusml1.TextWidth(number), 381, number);
  }
  // The scanner line climbs by scanner_speed each frame across the robot window, clamped to x
  // 0..639. Once it passes above the window's top it is switched off with -1. A start below the
  // screen moves without being drawn.
  if (gShopScannerY >= 0) {
    const ShopSlot& r = gShopRobotSlot;
    if (gShopScannerY < SCREEN_HEIGHT)
      drawHLineOn(gScreenPtr, gScreenPitch, r.x1 < 0 ? 0 : r.x1, gShopScannerY, r.x2 > 639 ? 639 : r.x2,
                  colourOf(scanner_color));
    gShopScannerY -= scanner_speed;
    if (gShopScannerY < r.y1) gShopScannerY = -1;
  }
}
}  // namespace

// Sounds each change of the front order's progress, in 50 steps. Example: total 200 and remaining
// 150 give (50 * 50) / 200 = 12. It is silent when there is no active base for the player, no
// order, or a total of zero or less.
void shopProductionTick() {
  int remaining = 0, total = 0;
  const int p = human_player_nr;
  if (p < 0 || p >= MAIN_BASE_COUNT || gMainBases[p].state == BASE_NONE) return;
  if (!getQueueFront(p, &remaining, &total) || total <= 0) return;
  const int step = (total - remaining) * 50 / total;
  if (step == gDraw.lastStep) return;
  playSample(SND_TEKSTY, scanner_volume, 0, 0);
  gDraw.lastStep = step;
}

// Only the first call loads the picture. Later calls keep it until resetShopDrawing frees it.
void loadShopPicture() {
  if (gShopPicture.pixels) return;
  debugLog("Loading shop pcx\n");
  loadTga("effect\\shop.tga", &gShopPicture.pixels, &gShopPicture.width, &gShopPicture.height);
  debugLog("Loaded shop: (%dx%d)\n", gShopPicture.width, gShopPicture.height);
}

// The second pass lays the picture back over the drawn models with copyPixelsKeyed and the key
// colour.
void blitShopRect(int x1, int y1, int x2, int y2) {
  const uint16_t key = keyColour();
  copyShopRect(x1, y1, x2, y2, [key](uint16_t* d, const uint16_t* s, int w, int h, int dp, int sp) {
    copyPixelsKeyed(d, s, w, h, dp, sp, key);
  });
}

// The first pass's copy of the windows, passing the key colour and 0 to copyPixelsReplaceKey
// before the models are drawn.
void blitShopRectKeyed(int x1, int y1, int x2, int y2) {
  const uint16_t key = keyColour();
  copyShopRect(x1, y1, x2, y2, [key](uint16_t* d, const uint16_t* s, int w, int h, int dp, int sp) {
    copyPixelsReplaceKey(d, s, w, h, dp, sp, key, 0);
  });
}

// The logic runs under the game's camera, and the shop's camera is set afterwards, so the models
// of the frame are drawn with the shop's view.
void shopScreenCamerasAndLogic() {
  view = shopSavedGameView();
  setupCamera();
  runLogic();
  view = gShopView;
  setupCamera();
}

bool shopFrameDrawn() {
  shopScreenCamerasAndLogic();
  // In the no-draw mode the pass ends here, counted as done so the boosters' animation still moves
  // on.
  if (!gNoDrawMode) return true;
  shopScreenPassDone();
  return false;
}

// While gShopFullRedraw is above zero the whole picture is copied and the count drops by one each
// frame, so a value of 3 repaints three frames. Otherwise only the cursor and tooltip areas are
// repaired.
void drawShopBackground() {
  if (gShopFullRedraw > 0) {
    fullPicture();
    --gShopFullRedraw;
  } else {
    // Both records of the cursor and of the tooltip: the frame drawn into may be the one presented last
    // (one buffer) or the one before (two), and the cursor's records alternate by its own draws, which
    // need not keep step with the shop's frames. Repairing both leaves no stale image either way.
    for (const CursorRect& c : gCursorHistory) restoreRect(c.left, c.top, c.width, c.height);
    for (const TipRect& t : gDraw.tips) restoreRect(t.x, t.y, t.w, t.h);
  }
  ++gDraw.partCounter;
  ++gDraw.turnCounter;
  for (int i = 0; i < SHOP_PART_SLOTS; ++i) {
    const ShopSlot* tables[3] = {&gShopHeadSlots[i], &gShopLegsSlots[i], &gShopBoosterSlots[i]};
    for (const ShopSlot* s : tables) blitShopRectKeyed(s->x1, s->y1, s->x2, s->y2);
  }
  // The area of the prompt, which drawTexts prints at y 310.
  blitShopRectKeyed(234, 266, 416, 338);
  // The area of the price and funds rows, at y 364 and 381.
  blitShopRectKeyed(222, 341, 425, 389);
  blitShopRectKeyed(gShopRobotSlot.x1, gShopRobotSlot.y1, gShopRobotSlot.x2, gShopRobotSlot.y2);
}

// The order matters: texts and brackets first, then the picture laid back over the windows, then
// the focus frame, tooltip, console, anchor rectangle, help, hint and cursor. The screenshot is
// taken after the cursor, and the statistics are drawn last.
void drawShopOverlay(int mx, int my, const ShopHover& hover) {
  drawTexts();
  drawBrackets();
  const int side = gShopSide == 1 ? 1 : 0;
  // Only the windows holding the side's parts, at most SHOP_PART_SLOTS, get the picture laid over
  // them.
  const int heads = gSideHeadCount[side] < SHOP_PART_SLOTS ? gSideHeadCount[side] : SHOP_PART_SLOTS;
  const int legs = gSideLegsCount[side] < SHOP_PART_SLOTS ? gSideLegsCount[side] : SHOP_PART_SLOTS;
  for (int i = 0; i < heads; ++i)
    blitShopRect(gShopHeadSlots[i].x1, gShopHeadSlots[i].y1, gShopHeadSlots[i].x2, gShopHeadSlots[i].y2);
  for (int i = 0; i < legs; ++i)
    blitShopRect(gShopLegsSlots[i].x1, gShopLegsSlots[i].y1, gShopLegsSlots[i].x2, gShopLegsSlots[i].y2);
  for (int i = 0; i < SHOP_PART_SLOTS; ++i)
    blitShopRect(gShopBoosterSlots[i].x1, gShopBoosterSlots[i].y1, gShopBoosterSlots[i].x2, gShopBoosterSlots[i].y2);
  blitShopRect(gShopRobotSlot.x1, gShopRobotSlot.y1, gShopRobotSlot.x2, gShopRobotSlot.y2);
  if (gShopFocus)
    drawRectClipped(gShopFocus->x1, gShopFocus->y1, gShopFocus->x2, gShopFocus->y2, makeScreenPixel(255, 255, 0));
  drawTooltip(hover, mx, my);
  // Flipped after the tooltip, so the next frame writes the other record.
  gDraw.buffer ^= 1;
  drawConsole();
  // Closing the console asks for three whole redraws so that its image is removed.
  if (gDraw.consoleWasOpen && !gConsoleOpen) gShopFullRedraw = 3;
  gDraw.consoleWasOpen = gConsoleOpen != 0;
  // While an anchor is set, a white rectangle is drawn from it to the mouse.
  if (gShopAnchorX >= 0 && gShopAnchorY >= 0) drawRect(mx, my, gShopAnchorX, gShopAnchorY, makeScreenPixel(255, 255, 255));
  if (gShopHelpShown) gFontEusml1.Print(40, 40, shopEditHelpText(), makeScreenPixel(128, 128, 128));
  drawHint();
  drawCursor(0);
  if (gInputMode == 2) saveScreenshot();
  drawStatistics();
}

// A restored renderer also asks for three whole redraws.
void shopScreenCamerasAndSound() {
  view = shopSavedGameView();
  setupCamera();
  updateSound();
  playPendingGameConsoleSounds();
  view = gShopView;
  setupCamera();
  if (gRendererRestored) {
    gRendererRestored = 0;
    gShopFullRedraw = 3;
  }
}

void shopScreenPassDone() { ++gDraw.boosterCounter; }

// Clears depth, draws the background only if the frame locks, and reads the mouse in every case.
void shopFirstPass(int* mx, int* my, bool engineColour) {
  clearDepth();
  if (engineColour) gConstantColor = 0x00FFFFFFu;
  // The previews start opaque: the models apply the engine's translucency bits in every build.
  gRenderState &= ~0xFF00u;
  if (lockFrame()) {
    drawShopBackground();
    unlockFrame();
  }
  getMousePosition(mx, my);
}

// The production sound is checked only when the frame locked.
void shopSecondPass(int mx, int my, const ShopHover& hover) {
  if (!lockFrame()) return;
  drawShopOverlay(mx, my, hover);
  unlockFrame();
  shopProductionTick();
}

// The boosters' animation moves on only after the present.
void shopPassEnd() {
  shopScreenCamerasAndSound();
  presentFrame();
  shopScreenPassDone();
}

// Returns the counters, tooltip records, hover id and delay to their starting values.
void resetShopDrawing() {
  gDraw = ShopDrawState{};
  gShopHoverId = -1;
  gShopPopupDelay = 0;
  // The picture is read again at the next entry: a reset shop shows the shop.tga found then.
  if (gShopPicture.pixels) freeMemory(gShopPicture.pixels);
  gShopPicture = Picture16{};
}
