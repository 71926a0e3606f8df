// The save and load selectors: slot bars over the menu, typing a name, and the way to the load mode.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/lang.h"
#include "core/modes.h"
#include "frontend/menu_screens.h"
#include "platform/files.h"
#include "robots/save_slots.h"
#include "ui/door.h"
#include "ui/fonts.h"
#include "ui/main_window.h"

char gSaveSlotNames[FILESEL_MAX][SAVE_SLOT_NAME_SIZE] = {};
int32_t gEditedSaveSlot = -1;

namespace {
const char* const EMPTY_SLOT = EMPTY_SLOT_NAME;
// A slot file that is there but refused: shown so, and a click says why it does not load.
const char* const DAMAGED_SLOT = DAMAGED_SLOT_NAME;
const char* const OK[1] = {"OK"};
// The language text that tells the player a save could not be written.
constexpr int SAVE_FAILED_TEXT = 1006;
// Shown under the save selector's list from a save that could not be written until a slot is chosen.
bool gSaveFailed = false;

void onCancelLoad(MenuItem*) { returnToMainMenu(); }
void onCancelSave(MenuItem*) { showReportScreen(); }
const MenuItemDef LOAD_ITEMS[2] = {{320, 0, "LOAD", nullptr, 0}, {320, 320, "CANCEL", onCancelLoad, 1}};
const MenuItemDef SAVE_ITEMS[2] = {{320, 0, "SAVE", nullptr, 1}, {320, 320, "CANCEL", onCancelSave, 1}};

// The slots are save.1 to save.9, the files the load mode and the talk screens take: a larger
// filesel_num would offer saves that nothing could load again.
int slotCount() { return std::clamp(filesel_num, 0, std::min(FILESEL_MAX, SAVE_SLOT_COUNT)); }
int rowTop(int k) {
  float y = std::nearbyint(filesel_y);
  for (int i = 0; i < k; ++i) y = std::nearbyint(y + filesel_dy);
  return static_cast<int>(y);
}

void readSlotName(int k) {
  char path[16];
  saveSlotFile(k, path, sizeof path);
  const std::string name = getSaveName(path);
  // A stored name longer than the slot's 99 characters is cut.
  std::snprintf(gSaveSlotNames[k], SAVE_SLOT_NAME_SIZE, "%.*s", SAVE_SLOT_NAME_SIZE - 1, name.c_str());
}

void fillSlotNames() {
  for (int k = 0; k < slotCount(); ++k) readSlotName(k);
}

void bar(float l, float t, float r, float b, bool lit) {
  if (lit) drawMenuBackground(l, t, r, b, filesel_s_r, filesel_s_g, filesel_s_b, 128);
  else drawMenuBackground(l, t, r, b, filesel_ns_r, filesel_ns_g, filesel_ns_b, 128);
}

// The head and foot of the list and each row; pick says whether row k is lit.
template <typename Pick>
void drawSlotBars(Pick pick) {
  const float y0 = static_cast<float>(rowTop(0));
  bar(filesel_x + 16, y0 - filesel_dy + 4, filesel_x2 - 16, y0, false);
  bar(filesel_x, y0 - filesel_dy + 20, filesel_x + 16, y0, false);
  bar(filesel_x2 - 16, y0 - filesel_dy + 20, filesel_x2, y0, false);
  for (int k = 0; k < slotCount(); ++k) {
    const float yk = static_cast<float>(rowTop(k));
    bar(filesel_x, yk, filesel_x2, yk + filesel_dy, pick(k));
  }
  const float yEnd = static_cast<float>(rowTop(slotCount()));
  bar(filesel_x + 16, yEnd, filesel_x2 - 16, yEnd + filesel_dy - 4, false);
  bar(filesel_x, yEnd, filesel_x + 16, yEnd + 16, false);
  bar(filesel_x2 - 16, yEnd, filesel_x2, yEnd + 16, false);
}

bool pointerOnRow(int k, int my) { return my >= rowTop(k) && static_cast<float>(my) < rowTop(k) + filesel_dy; }

void editSaveSlot(int k) {
  if (gEditedSaveSlot >= 0) return;
  gEditedSaveSlot = k;
  gSaveFailed = false;
  if (std::strcmp(gSaveSlotNames[k], EMPTY_SLOT) == 0 || std::strcmp(gSaveSlotNames[k], DAMAGED_SLOT) == 0)
    gSaveSlotNames[k][0] = '\0';
}

// A press acts at once from the message (a click may be over before the next frame looks at the button);
// a button held while the pointer moves onto a row acts from the frame, as before.
void pressOnLoadSlots(int, int my) {
  for (int k = 0; k < slotCount(); ++k)
    if (pointerOnRow(k, my)) chooseLoadSlot(k);
}

void pressOnSaveSlots(int, int my) {
  for (int k = 0; k < slotCount(); ++k)
    if (pointerOnRow(k, my)) editSaveSlot(k);
}

void drawLoadSlots() {
  int mx = 0, my = 0;
  getMousePosition(&mx, &my);
  drawSlotBars([&](int k) {
    if (!pointerOnRow(k, my)) return false;
    if (isKeyDown(KEY_LBUTTON)) chooseLoadSlot(k);
    return true;
  });
}

void drawSaveSlots() {
  int mx = 0, my = 0;
  getMousePosition(&mx, &my);
  drawSlotBars([&](int k) {
    if (gEditedSaveSlot >= 0) return k == gEditedSaveSlot;
    if (!pointerOnRow(k, my)) return false;
    if (isKeyDown(KEY_LBUTTON)) editSaveSlot(k);
    return true;
  });
}

void drawSlotNames(bool save) {
  drawMenuFrame(112, 100, 11, 8);
  const int x = static_cast<int>(std::lrint(filesel_x + 20));
  for (int k = 0; k < slotCount(); ++k) {
    const int y = rowTop(k) + 18;
    if (save && k == gEditedSaveSlot) {
      char text[SAVE_SLOT_NAME_SIZE + 2];
      std::snprintf(text, sizeof text, "%.*s_", SAVE_SLOT_NAME_SIZE - 1, gSaveSlotNames[k]);
      printShadowed(gFontEusml3, x, y, text);
    } else {
      printShadowed(gFontEusml1, x, y, gSaveSlotNames[k]);
    }
  }
  // Above the selector's title, where nothing else is drawn.
  if (save && gSaveFailed) printShadowedCentred(gFontEusml1, 320, 20, languageText(SAVE_FAILED_TEXT));
}
void drawLoadNames() { drawSlotNames(false); }
void drawSaveNames() { drawSlotNames(true); }
}  // namespace

void saveSlotFile(int row, char* out, size_t size) {
  const std::string path = saveSlotPath(row + 1);
  std::snprintf(out, size, "%s", path.c_str());
}

// A slot already chosen is not chosen again: the door stays at 0 until its next step, and the same frame's
// held-button test would otherwise take the row now under the pointer.
void chooseLoadSlot(int k) {
  if (k < 0 || k >= slotCount() || door_advance != 0 || gMenuNextMode != 0) return;
  if (std::strcmp(gSaveSlotNames[k], EMPTY_SLOT) == 0) return;
  if (std::strcmp(gSaveSlotNames[k], DAMAGED_SLOT) == 0) {
    // The slot list steps aside so that holding the button does not ask again.
    gMenuSceneHook = nullptr;
    gMenuOverlayHook = nullptr;
    gMenuPressHook = nullptr;
    showQuestion("This saved game is damaged and cannot be loaded.\n", 1, OK, [](int) { showLoadScreen(); });
    return;
  }
  saveSlotFile(k, gLoadFileName, sizeof gLoadFileName);
  gMenuNextMode = GUI_MODE_LOADGAME;
  closeDoor();
}

void showLoadScreen() {
  SetMenu(2, LOAD_ITEMS, 2);
  gMenuOverlayHook = drawLoadNames;
  gMenuSceneHook = drawLoadSlots;
  gMenuPressHook = pressOnLoadSlots;
  fillSlotNames();
}

void onSaveQuestion(int button) {
  if (button != 0) {
    loadReportText();
    return;
  }
  gEditedSaveSlot = -1;
  gSaveFailed = false;
  SetMenu(2, SAVE_ITEMS, 2);
  gMenuOverlayHook = drawSaveNames;
  gMenuSceneHook = drawSaveSlots;
  gMenuPressHook = pressOnSaveSlots;
  fillSlotNames();
  gMenuKeyHook = onSaveKey;
  gMenuCharHook = onSaveChar;
}

void showReportScreen() {
  SetMenu(6, MISSION_MENU_ITEMS, 2);
  gMenuSceneHook = drawMissionPanel;
  gMenuOverlayHook = drawMissionOverlay;
  loadReportText();
}

void onSaveKey(int key) {
  if (gEditedSaveSlot < 0 || gEditedSaveSlot >= slotCount()) return;
  char* name = gSaveSlotNames[gEditedSaveSlot];
  const size_t n = std::strlen(name);
  if (key == KEY_BACK) {
    if (n > 0) name[n - 1] = '\0';
  } else if (key == KEY_ESCAPE) {
    readSlotName(gEditedSaveSlot);
  } else if (key == KEY_RETURN && n > 0) {
    char path[16];
    saveSlotFile(gEditedSaveSlot, path, sizeof path);
    if (saveGame(path, name)) {
      showReportScreen();
      return;
    }
    // Not written (a full disk, a write-protected slot): the player is told and the selector stays, the
    // slot showing what its file still holds, so another slot can be chosen.
    gSaveFailed = true;
    readSlotName(gEditedSaveSlot);
    gEditedSaveSlot = -1;
  }
}

void onSaveChar(int character) {
  if (gEditedSaveSlot < 0 || gEditedSaveSlot >= slotCount() || character < 32) return;
  char* name = gSaveSlotNames[gEditedSaveSlot];
  const size_t n = std::strlen(name);
  if (n >= 25) return;
  name[n] = static_cast<char>(character);
  name[n + 1] = '\0';
}
