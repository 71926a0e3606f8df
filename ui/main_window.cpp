// The main window, the input state every screen polls, and the window procedure's part of the messages.
#include "ui/main_window.h"
#include "engine3d/texture_slots.h"

#include "core/adjust.h"
#include "core/console.h"
#include "core/log.h"
#include "core/sound/sound.h"
#include "core/startup.h"
#include "engine3d/engine.h"
#include "render/activation.h"
#include "render/render.h"
#include "logic/logic.h"
#include "platform/window.h"
#include "ui/window_icon.h"

#include <cstring>

uint32_t gMainWindow = 0;
uint8_t gKeyState[256];
int32_t log_keys = 0;
int32_t game_cdtrack_no = 0;
static IntAdjustable adj_log_keys("log_keys", &log_keys);
static IntAdjustable adj_game_cdtrack_no("game_cdtrack_no", &game_cdtrack_no);

namespace {
// Our one window's handle in the messages; any non-zero value would do.
constexpr uint32_t MAIN_WINDOW_HANDLE = 1;
int gLastActivation = 1;
// The screen's centre until the first mouse message: at a corner the view would scroll by itself.
int gMouseX = 320, gMouseY = 240;

int clampInt(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
}  // namespace

bool InitMainWindow() {
  debugLog("%s = %d\n", "GetDesktopWindow()", 0);
  platSetWindowIcon(windowIconPixels(), WINDOW_ICON_SIZE, WINDOW_ICON_SIZE);
  if (!platOpenWindow("Korvane", 640, 480)) return false;
  gMainWindow = MAIN_WINDOW_HANDLE;
  // The window keeps the mouse while it has the focus; closing the window gives it back.
  platCaptureMouse(true);
  initSound();  // "nosound" starts no device and says nothing; a device that cannot open is logged
  platShowWindow(true);
  InitGFX();
  platShowCursor(false);  // the game draws its own
  return true;
}

// Runs once per start of the graphics: the fatal exit and the normal end both call it. keys.log is the
// normal end's to close; a fatal exit leaves it open, every entry already flushed.
void shutdownSubsystems() {
  if (!gGraphicsStarted) return;
  closeDisplay();
  shutdownSound();
  stopCdTrack();
  closeCdAudio();
  gGraphicsStarted = 0;
}

void mainWndProc(const InputMessage& m) {
  switch (m.message) {
    case MSG_ACTIVATEAPP: {
      if (gIgnoreActivation) break;
      const int active = static_cast<int>(m.param & 0xFFFF);
      // The renderer keeps its own activity flag from every handled activation, changed or not.
      setAppActive(active);
      if (active != gLastActivation) {
        platShowWindow(active != 0);
        gLastActivation = active;
      }
      break;
    }
    case MSG_KEYDOWN:
      if (log_keys) consolePrintf("key pressed 0x%x\n", m.param);
      break;
    case MSG_MUSIC_DONE:
      logCdNotification();
      onCdNotify();
      break;
    default: break;
  }
}

bool isInputMessage(uint32_t message) {
  return (message >= 0x100 && message <= 0x108) || (message >= 0x200 && message <= 0x209);
}

void trackInputState(InputMessage* m) {
  consoleHandleMessage(m);
  switch (m->message) {
    // A key code outside the table (a damaged keys.log) changes nothing.
    case MSG_KEYDOWN:
      if (m->param < 256) gKeyState[m->param] = 1;
      break;
    case MSG_KEYUP:
      if (m->param < 256) gKeyState[m->param] = 0;
      break;
    case MSG_LBUTTONDOWN:
    case MSG_LBUTTONUP:
      gKeyState[KEY_LBUTTON] = m->message == MSG_LBUTTONDOWN ? 1 : 0;
      setMousePosition(m->x, m->y);
      break;
    case MSG_RBUTTONDOWN:
    case MSG_RBUTTONUP:
      gKeyState[KEY_RBUTTON] = m->message == MSG_RBUTTONDOWN ? 1 : 0;
      setMousePosition(m->x, m->y);
      break;
    case MSG_MOUSEMOVE: setMousePosition(m->x, m->y); break;
    default: break;
  }
}

bool isKeyDown(uint32_t virtualKey) { return virtualKey < 256 && gKeyState[virtualKey] != 0; }

void setMousePosition(int x, int y) {
  gMouseX = x;
  gMouseY = y;
}

void getMousePosition(int* x, int* y) {
  int px = gMouseX, py = gMouseY;
  if (gInputMode != 1 && gInputMode != 2) platGetCursor(&px, &py);
  *x = clampInt(px, 0, 639);
  *y = clampInt(py, 0, 479);
}

void resetInputStateForTests() {
  std::memset(gKeyState, 0, sizeof gKeyState);
  gMouseX = 320;
  gMouseY = 240;
  gLastActivation = 1;
  gReplaying = false;
  closeKeysLog();
}
