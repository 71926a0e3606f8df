// The menu framework: items, widgets, hooks, the menu frame, its messages, the question window and the
// text windows.
#include "frontend/menu.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "battlefield/grid.h"
#include "core/adjust.h"
#include "core/game_console.h"
#include "core/image.h"
#include "core/memory.h"
#include "core/sound/sound.h"
#include "core/startup.h"
#include "core/vfs.h"
#include "engine3d/camera.h"
#include "engine3d/clip.h"
#include "engine3d/mesh_draw.h"
#include "engine3d/menu_scene.h"
#include "engine3d/pixel_format.h"
#include "frontend/camera_sequence.h"
#include "frontend/menu_screens.h"
#include "render/render.h"
#include "ui/camera_control.h"
#include "ui/console_draw.h"
#include "ui/door.h"
#include "ui/draw2d.h"
#include "ui/fonts.h"
#include "ui/frame_stats.h"
#include "ui/main_window.h"
#include "ui/view.h"
#include "ui/gameplay.h"
#include "ui/small_map.h"

// Registration order sets the order of the lines in adjust.ini.
int32_t ramka_alpha = 0, ramka_r = 0, ramka_g = 0, ramka_b = 0, opt_y = 0, opt_dy = 0;
float listsel_x = 0.0f, listsel_x2 = 0.0f, listsel_dy = 0.0f;
int32_t listsel_s_r = 0, listsel_s_g = 0, listsel_s_b = 0;
float trumna_z = 0.0f, trumna_y_start = 0.0f, trumna_y_scale = 0.0f, trumna_x_start = 0.0f, trumna_x_scale = 0.0f;
int32_t trumna_view_angle = 0, trumna_rot_angle = 0;
float trumna_scale = 0.0f;
int32_t trumna_width = 0, trumna_height = 0;
float rect_x_start = 0.0f, rect_y_start = 0.0f, rect_x_scale = 0.0f, rect_y_scale = 0.0f;
int32_t listsel_shift_y = 0, num_scroll_lines = 0, scroll_up_x = 0, scroll_up_y = 0, scroll_down_x = 0,
        scroll_down_y = 0, disable_camera_move = 0, allow_linear_move = 0;
float menu_fade_speed = 0.0f;
int32_t monitor_x = 0, monitor_y = 0, opt_boosters_y = 0, opt_base_y = 0, boosters_x1 = 0, boosters_x2 = 0,
        boosters_x3 = 0, question_y = 0;
float filesel_y = 0.0f, filesel_x = 0.0f, filesel_x2 = 0.0f, filesel_dy = 0.0f;
int32_t filesel_num = 0, filesel_ns_r = 0, filesel_ns_g = 0, filesel_ns_b = 0, filesel_s_r = 0, filesel_s_g = 0,
        filesel_s_b = 0;
int32_t money_disp_x = 0, money_disp_y = 0;
float trumna_text_width = 0.0f;
float trumna_text_height = 0.0f;
int32_t trumna_text_space = 0;

namespace {
// Kept in adjust.ini with no effect on the menus.
float listsel_y = 0.0f;
int32_t listsel_num = 0, listsel_ns_r = 0, listsel_ns_g = 0, listsel_ns_b = 0;
int32_t trumna_text_intensity = 0, trumna_text_hilight_intensity = 0;

IntAdjustable a01("ramka_alpha", &ramka_alpha);
IntAdjustable a02("ramka_r", &ramka_r);
IntAdjustable a03("ramka_g", &ramka_g);
IntAdjustable a04("ramka_b", &ramka_b);
IntAdjustable a05("opt_y", &opt_y);
IntAdjustable a06("opt_dy", &opt_dy);
FloatAdjustable a07("listsel_y", &listsel_y);
FloatAdjustable a08("listsel_x", &listsel_x);
FloatAdjustable a09("listsel_x2", &listsel_x2);
FloatAdjustable a10("listsel_dy", &listsel_dy);
IntAdjustable a11("listsel_num", &listsel_num);
IntAdjustable a12("listsel_ns_r", &listsel_ns_r);
IntAdjustable a13("listsel_ns_g", &listsel_ns_g);
IntAdjustable a14("listsel_ns_b", &listsel_ns_b);
IntAdjustable a15("listsel_s_r", &listsel_s_r);
IntAdjustable a16("listsel_s_g", &listsel_s_g);
IntAdjustable a17("listsel_s_b", &listsel_s_b);
FloatAdjustable a18("trumna_z", &trumna_z);
FloatAdjustable a19("trumna_y_start", &trumna_y_start);
FloatAdjustable a20("trumna_y_scale", &trumna_y_scale);
FloatAdjustable a21("trumna_x_start", &trumna_x_start);
FloatAdjustable a22("trumna_x_scale", &trumna_x_scale);
IntAdjustable a23("trumna_view_angle", &trumna_view_angle);
IntAdjustable a24("trumna_rot_angle", &trumna_rot_angle);
FloatAdjustable a25("trumna_text_width", &trumna_text_width);
FloatAdjustable a26("trumna_text_height", &trumna_text_height);
IntAdjustable a27("trumna_text_space", &trumna_text_space);
IntAdjustable a28("trumna_text_intensity", &trumna_text_intensity);
IntAdjustable a29("trumna_text_hilight_intensity", &trumna_text_hilight_intensity);
FloatAdjustable a30("trumna_scale", &trumna_scale);
IntAdjustable a31("trumna_width", &trumna_width);
IntAdjustable a32("trumna_height", &trumna_height);
FloatAdjustable a33("rect_x_start", &rect_x_start);
FloatAdjustable a34("rect_y_start", &rect_y_start);
FloatAdjustable a35("rect_x_scale", &rect_x_scale);
FloatAdjustable a36("rect_y_scale", &rect_y_scale);
IntAdjustable a37("listsel_shift_y", &listsel_shift_y);
IntAdjustable a38("num_scroll_lines", &num_scroll_lines);
IntAdjustable a39("scroll_up_x", &scroll_up_x);
IntAdjustable a40("scroll_up_y", &scroll_up_y);
IntAdjustable a41("scroll_down_x", &scroll_down_x);
IntAdjustable a42("scroll_down_y", &scroll_down_y);
IntAdjustable a43("disable_camera_move", &disable_camera_move);
IntAdjustable a44("allow_linear_move", &allow_linear_move);
FloatAdjustable a45("menu_fade_speed", &menu_fade_speed);
IntAdjustable a46("monitor_x", &monitor_x);
IntAdjustable a47("monitor_y", &monitor_y);
IntAdjustable a48("opt_boosters_y", &opt_boosters_y);
IntAdjustable a49("opt_base_y", &opt_base_y);
IntAdjustable a50("boosters_x1", &boosters_x1);
IntAdjustable a51("boosters_x2", &boosters_x2);
IntAdjustable a52("boosters_x3", &boosters_x3);
IntAdjustable a53("question_y", &question_y);
FloatAdjustable a54("filesel_y", &filesel_y);
FloatAdjustable a55("filesel_x", &filesel_x);
FloatAdjustable a56("filesel_x2", &filesel_x2);
FloatAdjustable a57("filesel_dy", &filesel_dy);
IntAdjustable a58("filesel_num", &filesel_num);
IntAdjustable a59("filesel_ns_r", &filesel_ns_r);
IntAdjustable a60("filesel_ns_g", &filesel_ns_g);
IntAdjustable a61("filesel_ns_b", &filesel_ns_b);
IntAdjustable a62("filesel_s_r", &filesel_s_r);
IntAdjustable a63("filesel_s_g", &filesel_s_g);
IntAdjustable a64("filesel_s_b", &filesel_s_b);

struct MenuTile {
  uint16_t* pixels = nullptr;
  int width = 0, height = 0;
};
const char* const TILE_FILES[15] = {"rog_1.pcx", "rog_2.pcx", "rog_3.pcx", "rog_4.pcx", "el_1.pcx",
                                    "el_2.pcx",  "el_3.pcx",  "el_4.pcx",  "suwak.pcx", "suwak1.pcx",
                                    "guzik.pcx", "guzik1.pcx", "mon.pcx",  "scr_up.pcx", "scr_dn.pcx"};
MenuTile gTiles[15];
bool gTilesLoaded = false;
MenuTile gBackdrop;
int gMenuCameraEntry = 0;
bool gFrameLockedByCaller = false;

uint16_t transparentBlue() { return makeScreenPixel(0, 0, 255); }

bool pointIn(int mx, int my, int x, int y, int w, int h) { return mx >= x && mx < x + w && my >= y && my < y + h; }

int fontHeightOfW() { return gFontEusml1.TextHeight("W"); }

// An item's hit area: trumna_width and trumna_height either side of its screen point of the last frame.
bool itemHoldsPointer(const MenuItem& it, int mx, int my) {
  return it.screenX - trumna_width <= mx && mx < it.screenX + trumna_width && it.screenY - trumna_height <= my &&
         my < it.screenY + trumna_height;
}

// Where an item's menu point lands on the screen with the items' own camera.
void projectItem(MenuItem& item) {
  const ViewParams saved = view;
  view.rotation = static_cast<uint8_t>(trumna_view_angle);
  view.tilt = static_cast<int8_t>(trumna_rot_angle);
  view.x = 0.0f;
  view.y = 0.0f;
  view.z = -trumna_z;
  setupCamera();
  Vertex v{};
  v.x = static_cast<float>(item.x) * trumna_x_scale + trumna_x_start;
  v.y = static_cast<float>(item.y) * trumna_y_scale + trumna_y_start;
  v.z = 0.0f;
  if (cameraDepth(v.x, v.y, v.z) > 0.0f) {
    projectVertex(v);
    item.screenX = static_cast<int32_t>(std::lrint(v.sx));
    item.screenY = static_cast<int32_t>(std::lrint(v.sy));
  }
  view = saved;
  setupCamera();
}

void drawItems(int mx, int my) {
  gMenuHoverItem = menuItemAt(mx, my);
  for (int i = 0; i < gMenuItemCount; ++i) {
    MenuItem& it = *gMenuItems[i];
    // Every item whose hit area holds the pointer is lit; the last of them is the one a click takes.
    drawMenuTrumna(it.x, it.y, itemHoldsPointer(it, mx, my), it.label, trumna_scale * gMenuFadeLevel);
    menuObjectDrawn();
    projectItem(it);
    gRenderState &= ~0xFF00u;
  }
}

void drawListBar(float left, float right, int top) {
  drawMenuBackground(left, static_cast<float>(top), right, static_cast<float>(top) + listsel_dy - 1.0f, listsel_s_r,
                     listsel_s_g, listsel_s_b, 128);
}

void widgets3d(int mx, int my) {
  for (int i = 0; i < MenuTextWindow.count; ++i) {
    const MenuWidget& w = MenuTextWindow.widgets[i];
    if (w.kind == '@') {
      drawMenuLogos(0, 0, 0, 1.0f);
      const char* hint = "[ Use your mouse to choose one of the signs below ]";
      if (mx >= 141 && mx <= 241 && my >= 182 && my <= 265) hint = "[ Click this icon to start Firepower campaign ]";
      else if (mx >= 377 && mx <= 508 && my >= 188 && my <= 305)
        hint = "[ Click this icon to start Brainpower campaign ]";
      std::snprintf(gSideHint, sizeof gSideHint, "%s", hint);
    } else if (w.kind == 'L' || w.kind == 'l') {
      for (int k = 0; k < w.count; ++k) {
        const int yk = w.y + k * w.rowHeight;
        if (my < yk || my >= yk + w.rowHeight) continue;
        if (w.kind == 'L') drawListBar(listsel_x, listsel_x2, yk);
        else if (mx >= w.x && mx <= w.x2) drawListBar(static_cast<float>(w.x), static_cast<float>(w.x2), yk);
      }
    }
  }
}

void sliderDrag(MenuWidget& w, int mx, int my) {
  if (gMenuFading || !isKeyDown(KEY_LBUTTON) || w.max <= w.min) return;
  const int knobW = menuTileWidth(9), knobH = menuTileHeight(9);
  if (mx < w.x || my < w.y - 3 || my >= w.y - 3 + knobH) return;
  int value = w.min + ((mx - w.x - 5 - knobW / 2) * (w.max - w.min)) / 130;
  value = std::clamp(value, w.min, w.max);
  if (value == w.value) return;
  w.value = value;
  if (w.onChange) w.onChange(value);
}

void printStippledCentred(int x, int y, const char* text) {
  const int left = x - gFontEusml1.TextWidth(text) / 2;
  gFontEusml1.PrintStippled(left + 2, y + 2, text, 0);
  gFontEusml1.PrintStippled(left + 1, y + 1, text, 0);
  gFontEusml1.PrintStippled(left, y, text);
}

void widgets2d(int mx, int my) {
  for (int i = 0; i < MenuTextWindow.count; ++i) {
    MenuWidget& w = MenuTextWindow.widgets[i];
    switch (w.kind) {
      case 'C': blitMenuTile(w.value ? 11 : 10, w.x, w.y); break;
      case 'E': {
        int ly = w.y;
        const int step = fontHeightOfW() + 2;
        for (int n = w.firstLine; n < w.firstLine + num_scroll_lines; ++n, ly += step)
          printShadowed(gFontEusml1, w.x, ly, n >= 0 && n < w.count && w.lines ? w.lines[n] : "");
        break;
      }
      case 'L':
        for (int k = 0; k < w.count; ++k)
          printShadowedCentred(gFontEusml1, 320, w.y + k * w.rowHeight + listsel_shift_y, w.entries[k]);
        break;
      case 'S':
        sliderDrag(w, mx, my);
        blitMenuTile(8, w.x, w.y);
        if (w.max > w.min) blitMenuTile(9, w.x + ((w.value - w.min) * 130) / (w.max - w.min) + 5, w.y - 3);
        break;
      case 'T': printShadowed(gFontEusml1, w.x, w.y, w.text ? w.text : ""); break;
      case 't': printShadowedCentred(gFontEusml1, w.x, w.y, w.text ? w.text : ""); break;
      case 'Y': {
        const char* text = w.text ? w.text : "";
        const int cx = w.x + gFontEusml2.TextWidth(text);
        gFontEusml2.Print(cx + 2, w.y + 2, "_", 0);
        gFontEusml2.Print(cx + 1, w.y + 1, "_", 0);
        gFontEusml2.Print(cx, w.y + 1, "_");
        printShadowed(gFontEusml2, w.x, w.y, text);
        break;
      }
      case 'l':
        for (int k = 0; k < w.count; ++k) {
          const int yk = w.y + k * w.rowHeight + listsel_shift_y, cx = (w.x + w.x2) / 2;
          if (w.available && !w.available[k]) printStippledCentred(cx, yk, "???");
          else if (w.available && w.owned && w.owned[k]) printStippledCentred(cx, yk, w.entries[k]);
          else printShadowedCentred(gFontEusml1, cx, yk, w.entries[k]);
        }
        break;
      default: break;
    }
  }
}

// The next flight starts once the current one has arrived: a flight stopped on its way keeps the camera
// where it stands.
void nextCameraEntry() {
  if (gCameraFlight.progress < 1.0f) return;
  // With no entry the camera stays; a count of -1 gives entry 0, as the remainder does.
  if (gCameraSequence.count == 0) return;
  setMenuCamera((gMenuCameraEntry + 1) % gCameraSequence.count);
}

void clickWidgets(int mx, int my) {
  for (int i = 0; i < MenuTextWindow.count; ++i) {
    MenuWidget& w = MenuTextWindow.widgets[i];
    switch (w.kind) {
      case '@': {
        int side = -1;
        if (mx >= 141 && mx <= 241 && my >= 182 && my <= 265) side = 0;
        else if (mx >= 377 && mx <= 508 && my >= 188 && my <= 305) side = 1;
        if (side >= 0) chooseCampaignSide(side);
        break;
      }
      case 'C':
        if (pointIn(mx, my, w.x, w.y, menuTileWidth(10), menuTileHeight(10))) {
          w.value = w.value ? 0 : 1;
          if (w.onChange) w.onChange(w.value);
        }
        break;
      case 'E':
        if (pointIn(mx, my, scroll_up_x, scroll_up_y, menuTileWidth(13), menuTileHeight(13))) {
          if (w.firstLine > 0) --w.firstLine;
          return;
        }
        if (pointIn(mx, my, scroll_down_x, scroll_down_y, menuTileWidth(13), menuTileHeight(13))) {
          if (w.firstLine + num_scroll_lines < w.count) ++w.firstLine;
          return;
        }
        break;
      case 'L':
      case 'l':
        for (int k = 0; k < w.count; ++k) {
          const int yk = w.y + k * w.rowHeight;
          if (my < yk || my >= yk + w.rowHeight) continue;
          if (w.kind == 'l' && (mx < w.x || mx > w.x2)) continue;
          if (w.onClick) {
            // The callback may rebuild the list; the test ends with it.
            w.onClick(k);
            return;
          }
        }
        break;
      default: break;
    }
  }
}
}  // namespace

MenuTextWindowRecord MenuTextWindow{};
MenuItem* gMenuItems[MENU_ITEM_MAX] = {};
int32_t gMenuItemCount = 0;
void (*gMenuSceneHook)() = nullptr;
void (*gMenuOverlayHook)() = nullptr;
void (*gMenuCharHook)(int) = nullptr;
void (*gMenuKeyHook)(int) = nullptr;
void (*gMenuPressHook)(int, int) = nullptr;
int32_t gMenuPressedItem = -1;
int32_t gMpWindowActive = 0;
int32_t gMenuFadeEnabled = 0;
float gMenuFadeLevel = 1.0f;
int32_t gMenuFading = 0;
int32_t gMenuHoverItem = -1;
int32_t gMenuNextMode = 0;
char gMenuTextLines[MENU_TEXT_LINES][MENU_TEXT_LINE_SIZE] = {};
const char* gMenuTextLinePointers[MENU_TEXT_LINES] = {};

void clearMenuWidgets() { MenuTextWindow = MenuTextWindowRecord{}; }

namespace {
void freeMenuItems() {
  for (int i = 0; i < gMenuItemCount; ++i) {
    freeMemory(gMenuItems[i]->label);
    freeMemory(gMenuItems[i]);
    gMenuItems[i] = nullptr;
  }
  gMenuItemCount = 0;
}
}  // namespace

void showOptionList(int count, const char* const* rows, void (*onClick)(int row)) {
  clearMenuWidgets();
  MenuWidget* w = addMenuWidget('L');
  w->y = opt_y;
  w->rowHeight = opt_dy;
  w->count = count;
  w->entries = rows;
  w->onClick = onClick;
}

MenuWidget* addMenuWidget(char kind) {
  static MenuWidget spare;
  if (MenuTextWindow.count >= MENU_WIDGET_MAX) {
    spare = MenuWidget{};
    return &spare;
  }
  MenuWidget* w = &MenuTextWindow.widgets[MenuTextWindow.count++];
  *w = MenuWidget{};
  w->kind = kind;
  return w;
}

void SetMenu(int count, const MenuItemDef* defs, int fadeSteps) {
  // A step of 0 or below (a missing adjust.ini row) would never bring a fade to its end: such a fade
  // is over in one step, one frame at its end level.
  const float fadeStep = menu_fade_speed > 0.0f ? menu_fade_speed : 1.0f;
  if (gMenuFadeEnabled && fadeSteps != 1) {
    gMenuFading = 1;
    gMenuFadeLevel = 1.0f;
    do {
      gMenuFadeLevel = std::max(0.0f, gMenuFadeLevel - fadeStep);
      drawMainMenu();
    } while (gMenuFadeLevel > 0.0f);
    gMenuFading = 0;
    gMenuFadeLevel = 0.0f;
  }
  freeMenuItems();
  count = std::clamp(count, 0, MENU_ITEM_MAX);
  int cursor = count > 0 ? defs[0].y : 0;
  for (int i = 0; i < count; ++i) {
    const MenuItemDef& d = defs[i];
    const int rowY = d.y != 0 ? d.y : cursor;
    const char* label = d.label ? d.label : "";
    auto* item = static_cast<MenuItem*>(allocMemory(sizeof(MenuItem), __FILE__, __LINE__));
    const size_t n = std::strlen(label) + 1;
    item->label = static_cast<char*>(allocMemory(n, __FILE__, __LINE__));
    std::memcpy(item->label, label, n);
    const int w = gFontBigfont.TextWidth(label), h = gFontBigfont.TextHeight(label);
    item->x = d.x;
    item->y = rowY - (h + 20) / 2;
    item->screenX = w + 20;
    item->screenY = h + 20;
    item->onClick = d.onClick;
    item->fade = d.fade;
    gMenuItems[gMenuItemCount++] = item;
    cursor += h + 28;
  }
  gMenuSceneHook = nullptr;
  gMenuOverlayHook = nullptr;
  gMenuCharHook = nullptr;
  gMenuKeyHook = nullptr;
  gMenuPressHook = nullptr;
  gMpWindowActive = 0;
  // A press on the screen this one replaces names an item of that screen: its release here acts on nothing.
  gMenuPressedItem = -1;
  clearMenuWidgets();
  if (gMenuFadeEnabled && fadeSteps != 0) {
    gMenuFading = 1;
    gMenuFadeLevel = 0.0f;
    do {
      gMenuFadeLevel = std::min(1.0f, gMenuFadeLevel + fadeStep);
      drawMainMenu();
    } while (gMenuFadeLevel < 1.0f);
    gMenuFading = 0;
    gMenuFadeLevel = 1.0f;
  }
}

void drawMainMenu() {
  const bool relock = gFrameLockedByCaller;
  if (relock) unlockFrame();
  // A menu frame drawn from inside another (a fade started by a menu frame) uses the outer one's scene.
  static int drawing = 0;
  const bool outermost = drawing == 0;
  // A nested frame draws inside the outer one's scene, whatever the program's focus; its 3D pass's
  // states are set again before its backdrop.
  if (!outermost) nestedScreenScene(true);
  else if (!beginScreenSceneBare()) {
    presentFrame();
    if (relock) {
      lockFrame();
      gFrameLockedByCaller = true;
    }
    return;
  }
  ++drawing;
  if (disable_camera_move == 0) {
    const int32_t linear = gCameraFlight.linear;
    gCameraFlight.linear = allow_linear_move;
    updateCameraFlight();
    gCameraFlight.linear = linear;
    nextCameraEntry();
  } else if (disable_camera_move == 2) {
    cameraControl();
  }
  int mx = 0, my = 0;
  getMousePosition(&mx, &my);
  gRenderState &= ~0x3FF00u;
  // The backdrop's states come once the camera has moved, right before the level is drawn.
  menuBackdropStates();
  drawMenuBackdrop();
  stepDoor();
  // The screen's panel goes under the items: blended into the frame after them, it dimmed the planks
  // that stand on it (the lobby's EXIT, the server list's CANCEL).
  if (gMenuSceneHook) gMenuSceneHook();
  drawItems(mx, my);
  widgets3d(mx, my);
  // The screen's own fade runs with gMenuFading set, so its frames do not open it again.
  if (gShowDifficulty && !gMenuFading) {
    showDifficultyScreen();
    gShowDifficulty = 0;
  }
  gConstantColor = 0xFFFFFFFFu;
  gRenderState &= ~0xFF00u;
  endMenu3dPass(outermost);
  if (lockFrame()) {
    gFrameLockedByCaller = true;
    widgets2d(mx, my);
    if (gMenuOverlayHook) gMenuOverlayHook();
    for (int i = 0; i < MenuTextWindow.count; ++i) {
      const MenuWidget& w = MenuTextWindow.widgets[i];
      if (w.kind == 'E' && w.count > num_scroll_lines) {
        blitMenuTile(13, scroll_up_x, scroll_up_y);
        blitMenuTile(14, scroll_down_x, scroll_down_y);
      }
    }
    drawConsole();
    drawDoor();
    // The frame rate over the menu as over the game; the frame's render counters start over here.
    drawStatistics();
    drawCursor(1);
    gFrameLockedByCaller = false;
    unlockFrame();
  }
  ++gFrameCounter;
  // The scene holds the 2D pass too; it ends with the frame.
  endMenuScene(outermost);
  // In progress until the frame's 2D phase is over: a menu frame drawn from the overlay hook or the
  // console is a nested one.
  --drawing;
  presentFrame();
  if (relock) {
    lockFrame();
    gFrameLockedByCaller = true;
  }
}

int menuItemAt(int mx, int my) {
  int hit = -1;
  for (int i = 0; i < gMenuItemCount; ++i)
    if (itemHoldsPointer(*gMenuItems[i], mx, my)) hit = i;
  return hit;
}

void menuMessage(const InputMessage& m) {
  if (m.message == MSG_LBUTTONDOWN) {
    int mx = 0, my = 0;
    getMousePosition(&mx, &my);
    gMenuPressedItem = menuItemAt(mx, my);
    if (gMenuPressHook) gMenuPressHook(mx, my);
  } else if (m.message == MSG_LBUTTONUP) {
    int mx = 0, my = 0;
    getMousePosition(&mx, &my);
    // The item under the pointer where the button went down and came up, not the one the last frame
    // lit: at a low frame rate the pointer may have moved on since.
    const int clicked = menuItemAt(mx, my);
    const bool pressedHere = clicked == gMenuPressedItem;
    gMenuPressedItem = -1;
    if (clicked >= 0 && pressedHere) {
      playSample(SND_MENU1, 0, 0, 0);
      MenuItem* item = gMenuItems[clicked];
      if (item->onClick) {
        gMenuFadeEnabled = item->fade;
        item->onClick(item);
      }
    }
    clickWidgets(mx, my);
  } else if (m.message == MSG_CHAR) {
    if (gMenuCharHook) gMenuCharHook(static_cast<int>(m.param & 0xFF));
  } else if (m.message == MSG_KEYDOWN) {
    for (int i = 0; i < MenuTextWindow.count; ++i) {
      MenuWidget& w = MenuTextWindow.widgets[i];
      if (m.param == KEY_UP && w.firstLine > 0) --w.firstLine;
      // Every widget's line counter moves with the keys; only a text window shows it.
      if (m.param == KEY_DOWN && w.firstLine + num_scroll_lines < w.count) ++w.firstLine;
    }
    if (gMenuKeyHook) gMenuKeyHook(static_cast<int>(m.param));
  }
}

void loadMenuTiles() {
  if (gTilesLoaded) return;
  for (int i = 0; i < 15; ++i) loadPcx(TILE_FILES[i], &gTiles[i].pixels, &gTiles[i].width, &gTiles[i].height);
  gTilesLoaded = true;
}

void freeMenuTiles() {
  for (MenuTile& t : gTiles) {
    if (t.pixels) freeMemory(t.pixels);
    t = MenuTile{};
  }
  gTilesLoaded = false;
  if (gBackdrop.pixels) freeMemory(gBackdrop.pixels);
  gBackdrop = MenuTile{};
}

int menuTileWidth(int tile) { return tile >= 0 && tile < 15 ? gTiles[tile].width : 0; }
int menuTileHeight(int tile) { return tile >= 0 && tile < 15 ? gTiles[tile].height : 0; }

void blitMenuTile(int tile, int x, int y) {
  if (tile < 0 || tile >= 15 || !gTiles[tile].pixels || !gScreenPtr) return;
  const MenuTile& t = gTiles[tile];
  // Keep the copy on the screen: a tile placed partly off it is cut.
  const int x0 = std::max(x, 0), y0 = std::max(y, 0);
  const int x1 = std::min(x + t.width, SCREEN_WIDTH), y1 = std::min(y + t.height, SCREEN_HEIGHT);
  if (x1 <= x0 || y1 <= y0) return;
  uint16_t* dst = reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(gScreenPtr) + y0 * gScreenPitch) + x0;
  const uint16_t* src = t.pixels + (y0 - y) * t.width + (x0 - x);
  copyPixelsKeyed(dst, src, x1 - x0, y1 - y0, gScreenPitch, t.width * 2, transparentBlue());
}

void drawMenuFrame(int x, int y, int cols, int rows) {
  blitMenuTile(0, x, y);
  for (int i = 0; i < cols; ++i) {
    blitMenuTile(4, x + 32 + 32 * i, y);
    blitMenuTile(6, x + 32 + 32 * i, y + 32 * rows + 50);
  }
  for (int j = 0; j < rows; ++j) {
    blitMenuTile(7, x, y + 32 + 32 * j);
    blitMenuTile(5, x + 32 * cols + 50, y + 32 + 32 * j);
  }
  blitMenuTile(1, x + 32 + 32 * cols, y);
  blitMenuTile(3, x, y + 32 + 32 * rows);
  blitMenuTile(2, x + 32 + 32 * cols, y + 32 + 32 * rows);
}

void drawMenuPanel(int x, int y, int cols, int rows, int r, int g, int b, int alpha) {
  drawMenuBackground(static_cast<float>(x + 12), static_cast<float>(y + 10), static_cast<float>(x + 32 * cols + 50),
                     static_cast<float>(y + 32 * rows + 54), r, g, b, alpha);
}

void drawMenuBackground(float left, float top, float right, float bottom, int r, int g, int b, int alpha) {
  const uint32_t colour = static_cast<uint32_t>(std::clamp(alpha, 0, 255)) << 24 |
                          static_cast<uint32_t>(std::clamp(r, 0, 255)) << 16 |
                          static_cast<uint32_t>(std::clamp(g, 0, 255)) << 8 | static_cast<uint32_t>(std::clamp(b, 0, 255));
  if (drawScreenRect(left, top, right, bottom, colour)) {
    gRenderState &= ~0xFF00u;
    return;
  }
  // Blended straight into the frame: the software renderer draws no untextured translucent triangles,
  // and a rectangle in screen pixels needs no camera.
  // Whatever the path, the panel leaves no translucency behind for the drawing after it.
  gRenderState &= ~0xFF00u;
  if (!lockFrame()) return;
  const int x0 = std::max(0, static_cast<int>(std::lrint(left))), x1 = std::min(SCREEN_WIDTH - 1, static_cast<int>(std::lrint(right)));
  const int y0 = std::max(0, static_cast<int>(std::lrint(top))), y1 = std::min(SCREEN_HEIGHT - 1, static_cast<int>(std::lrint(bottom)));
  const uint32_t a = static_cast<uint32_t>(std::clamp(alpha, 0, 255)), keep = 255 - a;
  // Each channel of the result depends on the same channel of the pixel only: a table per channel (at
  // most 256 values of a channel) holds the blended bits, so a menu frame's panels cost a look-up a pixel.
  struct Channel {
    int shift, loss;
    uint32_t add;
    uint16_t blended[256];
  };
  Channel channels[3] = {{gRedShift, gRedLoss, static_cast<uint32_t>(std::clamp(r, 0, 255)) * a, {}},
                         {gGreenShift, gGreenLoss, static_cast<uint32_t>(std::clamp(g, 0, 255)) * a, {}},
                         {gBlueShift, gBlueLoss, static_cast<uint32_t>(std::clamp(b, 0, 255)) * a, {}}};
  for (Channel& c : channels)
    for (uint32_t v = 0; v <= (0xFFu >> c.loss); ++v)
      c.blended[v] = static_cast<uint16_t>(((((v << c.loss) * keep + c.add) / 255) >> c.loss) << c.shift);
  const Channel &red = channels[0], &green = channels[1], &blue = channels[2];
  for (int y = y0; y <= y1; ++y) {
    uint16_t* row = reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(gScreenPtr) + y * gScreenPitch);
    for (int x = x0; x <= x1; ++x) {
      const uint32_t p = row[x];
      row[x] = static_cast<uint16_t>(red.blended[(p >> red.shift) & (0xFFu >> red.loss)] |
                                     green.blended[(p >> green.shift) & (0xFFu >> green.loss)] |
                                     blue.blended[(p >> blue.shift) & (0xFFu >> blue.loss)]);
    }
  }
  unlockFrame();
}

// The live level behind the menus: the game frame seen from the menu camera, with no small map, no
// overlay, no logic step, no input and no present of its own; its sounds go on, and so does an earthquake
// (shaking the menu camera), which is thus spent behind the menus rather than carried into the next level.
// The frame clears, sets up the camera and finds the visible ground itself, as a game frame does.
void drawMenuBackdropQuad() {
  // The whole frame is cleared: this frame paints no overlay, so the strip round the game view would
  // keep earlier menu frames' pixels where the frame clears only the depth.
  clearFrame();
  // The camera flight's fractions as the fine-angle override of the frame's camera.
  gCamRotOffset = gCameraFlight.rotationFraction;
  gCamTiltOffset = gCameraFlight.tiltFraction;
  gCamFreeAngles = 1;
  // The next two frames take the view as changed (the ground's visible area is computed anew).
  gForceRedraw = 2;
  gMenuBackdropFrame = 1;
  gHideSmallMap = 1;
  gNestedScene = 1;
  displayFrame(false);
  gNestedScene = 0;
  gCamFreeAngles = 0;
  gMenuBackdropFrame = 0;
  gHideSmallMap = 0;
  gCamRotOffset = gCamTiltOffset = 0.0f;
  // The menu's objects stand in front of the level whatever their depth, as over the flat picture.
  clearDepth();
}

void drawMenuBackdrop() {
  // A text the network's listener thread added while the menus show sounds now, not at the next game.
  playPendingGameConsoleSounds();
  if (menuBackdropShowsScene()) {
    drawMenuBackdropQuad();
    return;
  }
  // No game frame runs behind the flat picture: the menu updates the sounds itself.
  updateSound();
  if (!gBackdrop.pixels) loadTga("effect\\softmenu.tga", &gBackdrop.pixels, &gBackdrop.width, &gBackdrop.height);
  clearDepth();
  if (!lockFrame()) return;
  const int w = std::min(gBackdrop.width, SCREEN_WIDTH), h = std::min(gBackdrop.height, SCREEN_HEIGHT);
  copyPixels(gScreenPtr, gBackdrop.pixels, w, h, gScreenPitch, gBackdrop.width * 2);
  unlockFrame();
}

void setMenuCamera(int n) {
  // The entries of the last sequence loaded stay in the table when it is cleared; an n outside the
  // table itself names no entry.
  if (n < 0 || n >= CAMERA_SEQUENCE_MAX) return;
  gMenuCameraEntry = n;
  flyCameraToView(gCameraSequence.entries[n].view);
}

void showQuestion(const char* message, int buttonCount, const char* const* labels, void (*onAnswer)(int)) {
  clearMenuWidgets();
  MenuWidget* list = addMenuWidget('l');
  list->x = 200;
  list->x2 = 440;
  list->y = question_y;
  list->rowHeight = opt_dy;
  list->count = buttonCount;
  list->entries = labels;
  list->onClick = onAnswer;
  MenuWidget* text = addMenuWidget('t');
  text->x = 320;
  text->y = question_y + fontHeightOfW() - gFontEusml1.TextHeight(message) - 22;
  text->text = message;
}

namespace {
// Stores one line as read into line `index` of the store: a report's variable words expanded, cut to the
// store's 79 characters.
void storeMenuTextLine(int index, const char* begin, const char* end, bool expandVariables) {
  std::string line;
  for (const char* c = begin; c < end; ++c) {
    if (*c == '\\' && expandVariables) {
      // The word runs to the next white-space character (the one that ends it is copied after it).
      const char* j = c + 1;
      while (j < end && !std::isspace(static_cast<unsigned char>(*j))) ++j;
      const std::string word(c + 1, j);
      line += static_cast<char>(FONT_TAB);
      line += expandTextVariable(word.c_str());
      c = j - 1;
      continue;
    }
    line += *c;
  }
  // Lines beyond the store's 79 characters are cut.
  std::snprintf(gMenuTextLines[index], MENU_TEXT_LINE_SIZE, "%.*s", MENU_TEXT_LINE_SIZE - 1, line.c_str());
  gMenuTextLinePointers[index] = gMenuTextLines[index];
}
}  // namespace

int fillMenuTextLines(const char* bytes, size_t size, bool expandVariables) {
  int lines = 0;
  size_t pos = 0;
  while (pos < size && lines < MENU_TEXT_LINES) {
    // One line as the 400-byte line read would take it: up to and with its line feed.
    size_t end = pos;
    while (end < size && end - pos < 399 && bytes[end] != '\n') ++end;
    if (end < size && bytes[end] == '\n' && end - pos < 399) ++end;
    storeMenuTextLine(lines++, bytes + pos, bytes + end, expandVariables);
    pos = end;
  }
  return lines;
}

namespace {
void showTextFile(const char* fileName, bool expandVariables) {
  int count = 0;
  VfsFile f(fileName, "rb");
  if (f.IsOpen()) {
    // Each line as the 400-byte line read gives it; lines past the store's 100 are left out.
    char buffer[400];
    while (count < MENU_TEXT_LINES && f.Gets(buffer, sizeof buffer))
      storeMenuTextLine(count++, buffer, buffer + std::strlen(buffer), expandVariables);
  }
  clearMenuWidgets();
  MenuWidget* w = addMenuWidget('E');
  w->x = 70;
  w->y = 175;
  w->count = count;
  w->lines = gMenuTextLinePointers;
}
}  // namespace

void loadMenuText(const char* fileName) { showTextFile(fileName, false); }
void loadReportText() { showTextFile("report.txt", true); }

void printShadowed(Font& font, int x, int y, const char* text) {
  font.Print(x + 2, y + 2, text, 0);
  font.Print(x + 1, y + 1, text, 0);
  font.Print(x, y, text);
}

int printShadowedCentred(Font& font, int x, int y, const char* text) {
  font.PrintCentered(x + 2, y + 2, text, 0);
  font.PrintCentered(x + 1, y + 1, text, 0);
  return font.PrintCentered(x, y, text);
}

void formatMoney(char* out, size_t size, long long amount) {
  const bool negative = amount < 0;
  unsigned long long v = negative ? 0ull - static_cast<unsigned long long>(amount) : static_cast<unsigned long long>(amount);
  std::string digits = std::to_string(v), grouped;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ' ';
    grouped += digits[i];
  }
  std::snprintf(out, size, "%s%s", negative ? "-" : "", grouped.c_str());
}

void resetMenuForTests() {
  freeMenuItems();
  clearMenuWidgets();
  gMenuSceneHook = nullptr;
  gMenuOverlayHook = nullptr;
  gMenuCharHook = nullptr;
  gMenuKeyHook = nullptr;
  gMenuPressHook = nullptr;
  gMenuPressedItem = -1;
  gMpWindowActive = 0;
  gMenuFadeEnabled = 0;
  gMenuFadeLevel = 1.0f;
  gMenuFading = 0;
  gMenuHoverItem = -1;
  gMenuNextMode = 0;
  gShowDifficulty = 0;
  gNewCampaign = 0;
  gMenuCameraEntry = 0;
  gFrameLockedByCaller = false;
}
