// The menu framework: items built from tables, the widget list, hooks, the frame routine, the question
// window, text windows and the drawing helpers every menu screen uses.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/input.h"

struct MenuItem;
using MenuClick = void (*)(MenuItem* item);

struct MenuItemDef {
  int32_t x;
  int32_t y;  // 0: the row below the previous item of the table
  const char* label;
  MenuClick onClick;
  int32_t fade;
};

struct MenuItem {
  char* label;
  int32_t x, y;
  int32_t screenX, screenY;
  MenuClick onClick;
  int32_t fade;
};

struct MenuWidget {
  char kind;
  int32_t x, y, x2;
  int32_t value, min, max;
  const char* text;
  int32_t rowHeight;
  int32_t count;
  const char* const* entries;
  void (*onClick)(int row);
  const char* const* lines;
  int32_t firstLine;
  const uint8_t* available;
  const uint8_t* owned;
  void (*onChange)(int value);
};

constexpr int MENU_WIDGET_MAX = 100;
constexpr int MENU_ITEM_MAX = 30;
struct MenuTextWindowRecord {
  MenuWidget widgets[MENU_WIDGET_MAX];
  int32_t count;
};
extern MenuTextWindowRecord MenuTextWindow;

extern MenuItem* gMenuItems[MENU_ITEM_MAX];
extern int32_t gMenuItemCount;

extern void (*gMenuSceneHook)();
extern void (*gMenuOverlayHook)();
extern void (*gMenuCharHook)(int character);
extern void (*gMenuKeyHook)(int virtualKey);
// Receives the pointer position of every left-button press (the slot lists act on the press itself, so
// that a click shorter than a frame is not lost).
extern void (*gMenuPressHook)(int x, int y);
// The item under the pointer where the left button went down (-1 none); a release acts only on it.
extern int32_t gMenuPressedItem;
extern int32_t gMpWindowActive;
extern int32_t gMenuFadeEnabled;
extern float gMenuFadeLevel;
extern int32_t gMenuFading;
extern int32_t gMenuHoverItem;
extern int32_t gMenuNextMode;
extern int32_t gShowDifficulty, gNewCampaign;
extern char gSideHint[80];

// The text store of the text windows: 100 lines of at most 79 characters.
constexpr int MENU_TEXT_LINES = 100;
constexpr int MENU_TEXT_LINE_SIZE = 80;
extern char gMenuTextLines[MENU_TEXT_LINES][MENU_TEXT_LINE_SIZE];
extern const char* gMenuTextLinePointers[MENU_TEXT_LINES];

// The layout adjustables.
extern int32_t ramka_alpha, ramka_r, ramka_g, ramka_b, opt_y, opt_dy, listsel_s_r, listsel_s_g, listsel_s_b,
    trumna_view_angle, trumna_rot_angle, trumna_width, trumna_height, listsel_shift_y, num_scroll_lines,
    scroll_up_x, scroll_up_y, scroll_down_x, scroll_down_y, disable_camera_move, allow_linear_move, monitor_x,
    monitor_y, opt_boosters_y, opt_base_y, boosters_x1, boosters_x2, boosters_x3, question_y, filesel_num,
    filesel_ns_r, filesel_ns_g, filesel_ns_b, filesel_s_r, filesel_s_g, filesel_s_b, money_disp_x, money_disp_y;
extern float listsel_x, listsel_x2, listsel_dy, trumna_z, trumna_y_start, trumna_y_scale, trumna_x_start,
    trumna_x_scale, trumna_scale, rect_x_start, rect_y_start, rect_x_scale, rect_y_scale, menu_fade_speed, filesel_y,
    filesel_x, filesel_x2, filesel_dy;

void SetMenu(int count, const MenuItemDef* defs, int fadeSteps);
void drawMainMenu();
// One message of the menu loop (the loop itself is RunMenu's).
void menuMessage(const InputMessage& message);
// One message of the menu loop as the pump took it (takeInputMessage): the multiplayer window while it
// is open, then menuMessage, then the window procedure with the message as it arrived.
void menuLoopMessage(const InputMessage& message, const InputMessage& taken);
// The item whose hit rectangle (at its screen point of the last frame) holds the point; the last such
// item in list order, -1 none. Drawing lights it and a click takes it.
int menuItemAt(int mx, int my);
void blitMenuTile(int tile, int x, int y);
void drawMenuFrame(int x, int y, int cols, int rows);
void drawMenuPanel(int x, int y, int cols, int rows, int r, int g, int b, int alpha);
void drawMenuBackground(float left, float top, float right, float bottom, int r, int g, int b, int alpha);
void drawMenuBackdrop();
// The Direct3D-style build's backdrop: the loaded level drawn live from the menu camera.
void drawMenuBackdropQuad();
void setMenuCamera(int n);
void showQuestion(const char* message, int buttonCount, const char* const* labels, void (*onAnswer)(int button));
void loadMenuText(const char* fileName);
void loadReportText();
// Reads the text window's lines from bytes (the loader's core; lines cut at 79 characters, at most 100).
int fillMenuTextLines(const char* bytes, size_t size, bool expandVariables);
// Replaces the widgets by one centred 'L' list at opt_y (the research and options lists).
void showOptionList(int count, const char* const* rows, void (*onClick)(int row));
// Zeroes the widget list.
void clearMenuWidgets();
// Adds a widget (ignored when the list is full) and returns it, zeroed but for its kind.
MenuWidget* addMenuWidget(char kind);
// The 15 tiles, loaded once.
void loadMenuTiles();
// Frees them and the flat backdrop picture, which is kept in the pixel format of its load too (a test
// that loaded them in another pixel format leaves none behind).
void freeMenuTiles();
int menuTileWidth(int tile);
int menuTileHeight(int tile);
// Text with the menus' shadow: (+2, +2) and (+1, +1) in colour 0, then the font's colours.
class Font;
void printShadowed(Font& font, int x, int y, const char* text);
int printShadowedCentred(Font& font, int x, int y, const char* text);
// "2 500 000": groups of three digits separated by blanks.
void formatMoney(char* out, size_t size, long long amount);
// Frees items and tiles and returns every menu global to its start (tests, a new run).
void resetMenuForTests();
