// The keys of the running game: the command table that every key press of the gameplay loop goes through.
#include "battlefield/level_data.h"
#include "core/lang.h"
#include "core/modes.h"
#include "core/startup.h"
#include "logic/actions.h"
#include "logic/logic_loop.h"
#include "logic/transport.h"
#include "net/chat_line.h"
#include "platform/input.h"
#include "render/render.h"
#include "ui/door.h"
#include "ui/frame_stats.h"
#include "ui/gameplay.h"
#include "ui/small_map.h"
#include "ui/main_window.h"
#include "ui/camera_control.h"
#include "ui/selection.h"

extern int32_t wireframe;

namespace {
bool unlocked() { return qyUnlocked(); }
bool levelOver() { return gGameResultText != nullptr; }
uint32_t letter(char c) { return KEY_A + static_cast<uint32_t>(c - 'A'); }

// The D key: the last frame drawn, read back, as the next numbered picture.
void screenshotKey() {
  gScreenshotSeries = 1;
  lockFrameForRead();
  saveScreenshot();
  unlockFrameForRead();
  gScreenshotSeries = 0;
}

void leaveThroughDoor(int mode) {
  closeDoor();
  gPendingMode = mode;
}

void escapeKey() {
  if (gNetworkGame) {
    if (levelOver()) leaveThroughDoor(GUI_MODE_MULTIPLAYER_QUIT);
    else gQuitQuestion = 1;
    return;
  }
  if (levelOver()) {
    leaveThroughDoor(GUI_MODE_END_OF_LEVEL);
    return;
  }
  // A second Esc while the door closes leaves it closing.
  if (!gDoor.active) closeDoor();
  gPendingMode = GUI_MODE_MENU;
}

void pauseKey() {
  if (!gNetworkGame) {
    gPaused = !gPaused;
    return;
  }
  uint8_t m[16];
  const int n = buildSimpleAction(m, ACTION_PAUSE);
  if (gTransport && n > 0) gTransport->Send(m, n);
}

// A and V held with T: the cheats of a single-player game (nothing in a network game).
void cheatKey() {
  if (gNetworkGame) return;
  if (isKeyDown(letter('A'))) win_the_game = 1;
  // The level index stays inside the campaign's 16 levels.
  if (isKeyDown(letter('V')) && gdata.level < 15) ++gdata.level;
}
// The button and modifier flags of a mouse message, as the key table holds them when it is handled (the
// platform's mouse messages carry none): the buttons held and Shift and Ctrl.
uint16_t heldFlags() {
  uint16_t f = 0;
  if (isKeyDown(KEY_LBUTTON)) f |= PRESS_LEFT;
  if (isKeyDown(KEY_RBUTTON)) f |= PRESS_RIGHT;
  if (isKeyDown(KEY_SHIFT)) f |= PRESS_SHIFT;
  if (isKeyDown(KEY_CONTROL)) f |= PRESS_CONTROL;
  return f;
}

// A press also names its own button: a left press while the right button is held counts as a right press.
uint16_t pressFlags(uint32_t message) {
  return static_cast<uint16_t>(heldFlags() | (message == MSG_RBUTTONDOWN ? PRESS_RIGHT : PRESS_LEFT));
}

// F1..F4 with Ctrl fly to a main base; without it F1 shows the key help and F4 turns the camera.
void functionKey(int n) {
  if (isKeyDown(KEY_CONTROL)) {
    jumpToMainBase(n);
    return;
  }
  if (n == 0) gKeyHelpVisible = !gKeyHelpVisible;
  if (n == 3) turnCameraAround();
}
}  // namespace

int (*gEditorEntry)() = nullptr;

int dispatchGameInput(const InputMessage& message) {
  switch (message.message) {
    case MSG_QUIT: return GUI_MODE_QUIT;
    case MSG_LBUTTONDOWN:
    case MSG_RBUTTONDOWN: onMouseButtonDown(pressFlags(message.message)); return 0;
    case MSG_LBUTTONUP:
    case MSG_RBUTTONUP: onMouseButtonUp(); return 0;
    case MSG_MOUSEMOVE: onMouseMove(heldFlags()); return 0;
    case MSG_CHAR: chatOnChar(message.param); return 0;
    default: break;
  }
  if (message.message != MSG_KEYDOWN) return 0;
  const uint32_t key = message.param;
  if (gQuitQuestion) {
    const char* yes = languageText(1010);
    if (static_cast<uint32_t>(static_cast<unsigned char>(yes[0])) == key) {
      closeDoor();
      gPendingMode = GUI_MODE_MULTIPLAYER_QUIT;
    }
    gQuitQuestion = 0;
    return 0;
  }
  // The chat line sees every key first; while it is open no game key acts.
  if (chatOnKey(key)) return 0;
  switch (key) {
    case KEY_RETURN:
      if (levelOver()) leaveThroughDoor(gNetworkGame ? GUI_MODE_MULTIPLAYER_QUIT : GUI_MODE_END_OF_LEVEL);
      else gSnapRequest = 1;
      return 0;
    case KEY_ESCAPE: escapeKey(); return 0;
    case KEY_SPACE:
      resetDoor();
      return GUI_MODE_SHOP;
    case KEY_F1:
    case KEY_F1 + 1:
    case KEY_F1 + 2:
    case KEY_F1 + 3: functionKey(static_cast<int>(key - KEY_F1)); return 0;
    default: break;
  }
  if (key >= KEY_0 + 1 && key <= KEY_0 + 6) {
    const int group = static_cast<int>(key - KEY_0 - 1);
    if (isKeyDown(KEY_SHIFT)) storeGroup(group);
    else recallGroup(group);
  } else if (key == letter('B') && unlocked() && isKeyDown(KEY_SHIFT)) {
    // The Direct3D-style build's blending-mode cycle; nothing in the other builds.
    blendingModeKey();
  } else if (key == letter('D')) {
    screenshotKey();
  } else if (key == letter('F')) {
    gFiltering = !gFiltering;
    flushRenderState();
  } else if (key == letter('M') && unlocked()) {
    gMipmapping = !gMipmapping;
    flushRenderState();
  } else if (key == letter('O') && unlocked()) {
    gSingleStep = true;
  } else if (key == letter('P')) {
    pauseKey();
  } else if (key == letter('Q')) {
    gRecordLabel = !gRecordLabel;
    if (gInputMode == 2) gNoDrawMode = !gNoDrawMode;
  } else if (key == letter('R') && unlocked()) {
    // Flips the 2 of the retrace wait of the renderers that wait for it: 2 becomes 0, 0 becomes 2.
    gSwapInterval ^= 2;
  } else if (key == letter('S')) {
    // An on/off setting, like the options' check box: any value but 0 (korvane.ini may hold 2) goes off.
    gShadows = !gShadows;
  } else if (key == letter('T')) {
    cheatKey();
  } else if (key == letter('Y') && unlocked() && gEditorEntry) {
    return gEditorEntry();
  } else if (key == letter('W') && unlocked()) {
    wireframe = !wireframe;
    flushRenderState();
  }
  return 0;
}
