// The keys of the running game: the command table that every key press of the gameplay loop goes through.
#include "battlefield/level_data.h"
#include "core/lang.h"
#include "core/modes.h"
#include "core/startup.h"
#include "logic/actions.h"
#include "logic/logic_loop.h"
#include "logic/transport.h"
#include "platform/input.h"
#include "render/render.h"
#include "ui/door.h"
#include "ui/frame_stats.h"
#include "ui/gameplay.h"
#include "ui/small_map.h"
#include "ui/main_window.h"

extern int32_t wireframe;

namespace {
constexpr int CONSOLE_UNLOCKED = 2860521;

bool unlocked() { return qy_lock == CONSOLE_UNLOCKED; }
bool levelOver() { return gGameResultText != nullptr; }
uint32_t letter(char c) { return KEY_A + static_cast<uint32_t>(c - 'A'); }

// The D key: the memory frame as the next numbered picture.
void screenshotKey() {
  gSaveFrames = 1;
  if (lockFrame()) {
    saveScreenshot();
    unlockFrame();
  }
  gSaveFrames = 0;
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
}  // namespace

int dispatchGameInput(const InputMessage& message) {
  if (message.message == MSG_QUIT) return GUI_MODE_QUIT;
  // The small map takes the right button (a press on it moves the camera) until the mouse orders come.
  if (message.message == MSG_RBUTTONDOWN) {
    int cellX = 0, cellY = 0;
    smallMapHitTest(&cellX, &cellY);
    return 0;
  }
  if (message.message != MSG_KEYDOWN) return 0;
  const uint32_t key = message.param;
  if (gQuitQuestion) {
    const char* yes = languageTextOrNull(1010);
    if (yes && static_cast<uint32_t>(static_cast<unsigned char>(yes[0])) == key) {
      closeDoor();
      gPendingMode = GUI_MODE_MULTIPLAYER_QUIT;
    }
    gQuitQuestion = 0;
    return 0;
  }
  switch (key) {
    case KEY_RETURN:
      if (levelOver()) leaveThroughDoor(gNetworkGame ? GUI_MODE_MULTIPLAYER_QUIT : GUI_MODE_END_OF_LEVEL);
      return 0;
    case KEY_ESCAPE: escapeKey(); return 0;
    case KEY_SPACE:
      resetDoor();
      return GUI_MODE_SHOP;
    case KEY_F1: gKeyHelpVisible = !gKeyHelpVisible; return 0;
    default: break;
  }
  if (key == letter('D')) {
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
  } else if (key == letter('S')) {
    gShadows = !gShadows;
  } else if (key == letter('T')) {
    cheatKey();
  } else if (key == letter('W') && unlocked()) {
    wireframe = !wireframe;
    flushRenderState();
  }
  return 0;
}
