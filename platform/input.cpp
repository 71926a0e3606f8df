// SDL events turned into the game's input messages, plus scripted input for runs without a person.
#include "platform/input.h"
#include "platform/gl_context.h"
#include "platform/key_state.h"
#include "platform/platform.h"
#include "platform/window.h"
#include "platform/text_codepage.h"

#include <SDL.h>
#include <signal.h>

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace {
std::mutex gQueueLock;
std::deque<InputMessage> gQueue;
bool gKeys[256];
// The keys as the devices have them now (messages count from the moment they enter the queue, not when
// a loop reads them) and the presses since the last asking: what loops that read no messages test.
bool gAsyncKeys[256];
bool gPressedSince[256];
int gCursorX = 320, gCursorY = 240;

struct ScriptEvent {
  uint32_t frame;
  std::vector<InputMessage> messages;
  bool closeWindow = false;  // the window's close, through SDL's event queue
};
std::deque<ScriptEvent> gScript;
bool gScriptLoaded = false;
long gQuitAfterFrames = -1;
bool gEnvRead = false;
std::atomic<PlatQuitHandler> gQuitHandler{nullptr};
std::atomic<PlatPumpHook> gPumpHook{nullptr};
// A termination signal that arrived while headless (a window's SDL turns them into its quit event, but
// headless runs do not read SDL's events). Set by the handler, taken by the main thread.
volatile sig_atomic_t gSignalNumber = 0;
bool gSignalTaken = false;
// A quit asked for from outside the program (a termination signal, the window's close) entered the queue.
bool gQuitFromOutside = false;
bool gSignalsInstalled = false;
struct sigaction gOldTerm, gOldInt;

void onTerminationSignal(int number) { gSignalNumber = number; }

InputMessage makeMsg(uint32_t m, uint32_t p, int x = 0, int y = 0) {
  InputMessage msg{};
  msg.message = m;
  msg.param = p;
  msg.x = x;
  msg.y = y;
  msg.time = platTicks();
  return msg;
}

uint32_t keyFromSdl(SDL_Keycode k) {
  if (k >= SDLK_a && k <= SDLK_z) return static_cast<uint32_t>('A' + (k - SDLK_a));
  if (k >= SDLK_0 && k <= SDLK_9) return static_cast<uint32_t>('0' + (k - SDLK_0));
  if (k >= SDLK_F1 && k <= SDLK_F12) return KEY_F1 + static_cast<uint32_t>(k - SDLK_F1);
  if (k >= SDLK_KP_1 && k <= SDLK_KP_9) return KEY_NUMPAD0 + 1 + static_cast<uint32_t>(k - SDLK_KP_1);
  switch (k) {
    case SDLK_BACKSPACE: return KEY_BACK;
    case SDLK_TAB: return KEY_TAB;
    case SDLK_RETURN: case SDLK_KP_ENTER: return KEY_RETURN;
    case SDLK_LSHIFT: case SDLK_RSHIFT: return KEY_SHIFT;
    case SDLK_LCTRL: case SDLK_RCTRL: return KEY_CONTROL;
    case SDLK_LALT: case SDLK_RALT: return KEY_MENU;
    case SDLK_PAUSE: return KEY_PAUSE;
    case SDLK_CAPSLOCK: return KEY_CAPITAL;
    case SDLK_ESCAPE: return KEY_ESCAPE;
    case SDLK_SPACE: return KEY_SPACE;
    case SDLK_PAGEUP: return KEY_PRIOR;
    case SDLK_PAGEDOWN: return KEY_NEXT;
    case SDLK_END: return KEY_END;
    case SDLK_HOME: return KEY_HOME;
    case SDLK_LEFT: return KEY_LEFT;
    case SDLK_UP: return KEY_UP;
    case SDLK_RIGHT: return KEY_RIGHT;
    case SDLK_DOWN: return KEY_DOWN;
    case SDLK_INSERT: return KEY_INSERT;
    case SDLK_DELETE: return KEY_DELETE;
    case SDLK_KP_0: return KEY_NUMPAD0;
    case SDLK_KP_MULTIPLY: return KEY_MULTIPLY;
    case SDLK_KP_PLUS: return KEY_ADD;
    case SDLK_KP_MINUS: return KEY_SUBTRACT;
    case SDLK_KP_PERIOD: return KEY_DECIMAL;
    case SDLK_KP_DIVIDE: return KEY_DIVIDE;
    case SDLK_BACKQUOTE: return KEY_OEM_3;
    case SDLK_MINUS: return KEY_OEM_MINUS;
    case SDLK_EQUALS: return KEY_OEM_PLUS;
    case SDLK_COMMA: return KEY_OEM_COMMA;
    case SDLK_PERIOD: return KEY_OEM_PERIOD;
    default: return 0;
  }
}

struct KeyName {
  const char* name;
  uint32_t key;
};
const KeyName kKeyNames[] = {
    {"ESCAPE", KEY_ESCAPE}, {"ESC", KEY_ESCAPE}, {"RETURN", KEY_RETURN}, {"ENTER", KEY_RETURN},
    {"SPACE", KEY_SPACE},   {"TAB", KEY_TAB},     {"BACK", KEY_BACK},     {"BACKSPACE", KEY_BACK},
    {"SHIFT", KEY_SHIFT},   {"CONTROL", KEY_CONTROL}, {"CTRL", KEY_CONTROL}, {"ALT", KEY_MENU},
    {"LEFT", KEY_LEFT},     {"RIGHT", KEY_RIGHT}, {"UP", KEY_UP},         {"DOWN", KEY_DOWN},
    {"HOME", KEY_HOME},     {"END", KEY_END},     {"PGUP", KEY_PRIOR},    {"PGDN", KEY_NEXT},
    {"INSERT", KEY_INSERT}, {"DELETE", KEY_DELETE}, {"PAUSE", KEY_PAUSE}, {"TILDE", KEY_OEM_3},
    {"MINUS", KEY_OEM_MINUS}, {"PLUS", KEY_OEM_PLUS},
};

uint32_t parseKey(const char* s) {
  if (!s || !*s) return 0;
  if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) return static_cast<uint32_t>(std::strtoul(s, nullptr, 16)) & 0xFF;
  if (s[1] == 0 && std::isalnum(static_cast<unsigned char>(s[0])))
    return static_cast<uint32_t>(std::toupper(static_cast<unsigned char>(s[0])));
  if ((s[0] == 'F' || s[0] == 'f') && std::isdigit(static_cast<unsigned char>(s[1]))) {
    int n = std::atoi(s + 1);
    if (n >= 1 && n <= 12) return KEY_F1 + static_cast<uint32_t>(n - 1);
  }
  for (const KeyName& k : kKeyNames)
    if (strcasecmp(k.name, s) == 0) return k.key;
  return 0;
}

// Character a key types, for scripted "key" lines.
uint32_t charOfKey(uint32_t key) {
  if (key >= 'A' && key <= 'Z') return key - 'A' + 'a';
  if (key >= '0' && key <= '9') return key;
  if (key == KEY_SPACE) return ' ';
  if (key == KEY_RETURN) return '\r';
  if (key == KEY_BACK) return 8;
  if (key == KEY_TAB) return '\t';
  if (key == KEY_ESCAPE) return 27;
  if (key == KEY_OEM_3) return '`';
  return 0;
}

void parseScriptLine(const char* line) {
  char cmd[32] = {0};
  char arg[256] = {0};
  unsigned long frame = 0;
  int consumed = 0;
  while (*line == ' ' || *line == '\t') ++line;
  if (*line == '#' || *line == 0 || *line == '\n' || *line == '\r') return;
  if (std::sscanf(line, "%lu %31s%n", &frame, cmd, &consumed) < 2) {
    platLog("Input script: cannot read line '%.60s'\n", line);
    return;
  }
  const char* rest = line + consumed;
  while (*rest == ' ' || *rest == '\t') ++rest;
  std::snprintf(arg, sizeof arg, "%s", rest);
  for (char* p = arg; *p; ++p)
    if (*p == '\r' || *p == '\n') *p = 0;
  ScriptEvent ev;
  ev.frame = static_cast<uint32_t>(frame);
  int x = 0, y = 0;
  std::string c = cmd;
  if (c == "key" || c == "down" || c == "up") {
    uint32_t k = parseKey(arg);
    if (!k) {
      platLog("Input script: unknown key '%s'\n", arg);
      return;
    }
    if (c != "up") ev.messages.push_back(makeMsg(MSG_KEYDOWN, k));
    if (c == "key" && charOfKey(k)) ev.messages.push_back(makeMsg(MSG_CHAR, charOfKey(k)));
    if (c != "down") ev.messages.push_back(makeMsg(MSG_KEYUP, k));
  } else if (c == "char") {
    ev.messages.push_back(makeMsg(MSG_CHAR, static_cast<unsigned char>(arg[0])));
  } else if (c == "text") {
    std::string cp = utf8ToCp1250(arg);
    for (unsigned char ch : cp) ev.messages.push_back(makeMsg(MSG_CHAR, ch));
  } else if (c == "move" || c == "lclick" || c == "rclick" || c == "ldown" || c == "lup" || c == "rdown" ||
             c == "rup") {
    if (std::sscanf(arg, "%d %d", &x, &y) != 2) {
      platLog("Input script: '%s' needs x and y\n", cmd);
      return;
    }
    ev.messages.push_back(makeMsg(MSG_MOUSEMOVE, 0, x, y));
    if (c == "lclick" || c == "ldown") ev.messages.push_back(makeMsg(MSG_LBUTTONDOWN, 1, x, y));
    if (c == "lclick" || c == "lup") ev.messages.push_back(makeMsg(MSG_LBUTTONUP, 0, x, y));
    if (c == "rclick" || c == "rdown") ev.messages.push_back(makeMsg(MSG_RBUTTONDOWN, 2, x, y));
    if (c == "rclick" || c == "rup") ev.messages.push_back(makeMsg(MSG_RBUTTONUP, 0, x, y));
  } else if (c == "wheel") {
    ev.messages.push_back(makeMsg(MSG_MOUSEWHEEL, static_cast<uint32_t>(std::atoi(arg))));
  } else if (c == "quit") {
    ev.messages.push_back(makeMsg(MSG_QUIT, 0));
  } else if (c == "close") {
    ev.closeWindow = true;
  } else {
    platLog("Input script: unknown command '%s'\n", cmd);
    return;
  }
  gScript.push_back(std::move(ev));
}

void readEnvOnce() {
  if (gEnvRead) return;
  gEnvRead = true;
  const char* q = std::getenv("KV_QUIT_AFTER_FRAMES");
  if (q && *q) gQuitAfterFrames = std::atol(q);
  const char* s = std::getenv("KV_INPUT_SCRIPT");
  if (s && *s) platLoadInputScript(s);
}

// The button or key a message presses (down true) or releases; 0 when it is neither.
uint32_t keyOfMessage(const InputMessage& m, bool* down) {
  *down = m.message == MSG_KEYDOWN || m.message == MSG_SYSKEYDOWN || m.message == MSG_LBUTTONDOWN ||
          m.message == MSG_RBUTTONDOWN || m.message == MSG_MBUTTONDOWN;
  // The keys as the devices hold them: system keys (Alt and what is pressed with it) count too.
  if (m.message == MSG_KEYDOWN || m.message == MSG_KEYUP || m.message == MSG_SYSKEYDOWN || m.message == MSG_SYSKEYUP)
    return m.param & 0xFF;
  if (m.message == MSG_LBUTTONDOWN || m.message == MSG_LBUTTONUP) return KEY_LBUTTON;
  if (m.message == MSG_RBUTTONDOWN || m.message == MSG_RBUTTONUP) return KEY_RBUTTON;
  if (m.message == MSG_MBUTTONDOWN || m.message == MSG_MBUTTONUP) return KEY_MBUTTON;
  return 0;
}

// Puts a message at the queue's end; the caller holds gQueueLock. A mouse move that finds a move of the
// same button state waiting last takes its place: the reader gets one move with the latest position
// however often the pointer moved since it last looked, so a loop that takes one message a frame keeps
// drawing while the mouse moves.
void enqueueLocked(const InputMessage& m) {
  if (m.message == MSG_MOUSEMOVE && !gQueue.empty() && gQueue.back().message == MSG_MOUSEMOVE &&
      gQueue.back().param == m.param) {
    gQueue.back() = m;
    return;
  }
  gQueue.push_back(m);
}

// A message has entered the queue; the caller holds gQueueLock.
void noteArrivalLocked(const InputMessage& m) {
  bool down = false;
  const uint32_t key = keyOfMessage(m, &down);
  if (!key) return;
  gAsyncKeys[key] = down;
  if (down) gPressedSince[key] = true;
}

void applyKeyState(const InputMessage& m) {
  if (m.message == MSG_KEYDOWN || m.message == MSG_SYSKEYDOWN) gKeys[m.param & 0xFF] = true;
  if (m.message == MSG_KEYUP || m.message == MSG_SYSKEYUP) gKeys[m.param & 0xFF] = false;
  if (m.message == MSG_LBUTTONDOWN) gKeys[KEY_LBUTTON] = true;
  if (m.message == MSG_LBUTTONUP) gKeys[KEY_LBUTTON] = false;
  if (m.message == MSG_RBUTTONDOWN) gKeys[KEY_RBUTTON] = true;
  if (m.message == MSG_RBUTTONUP) gKeys[KEY_RBUTTON] = false;
  if (m.message == MSG_MBUTTONDOWN) gKeys[KEY_MBUTTON] = true;
  if (m.message == MSG_MBUTTONUP) gKeys[KEY_MBUTTON] = false;
  if (m.message >= MSG_MOUSEMOVE && m.message <= MSG_MBUTTONUP) {
    gCursorX = m.x;
    gCursorY = m.y;
  }
}

// Alt itself, a key pressed while Alt is held (Ctrl not held: Ctrl+Alt is AltGr on many layouts) and F10
// are system keys: they come as MSG_SYSKEYDOWN/UP, which the game's key table never takes, so Alt+F4 does
// not turn the camera as F4 does nor Alt+Enter leave a finished level as Enter does.
bool isSystemKey(uint32_t key, uint16_t modifiers) {
  if (key == KEY_MENU || key == KEY_F1 + 9) return true;
  return (modifiers & KMOD_ALT) != 0 && (modifiers & KMOD_CTRL) == 0;
}

// The next event of SDL's queue. With a window SDL also reads the devices; headless there are none,
// and only events handed to SDL's queue (a scripted close, a test's events) are taken, on the main
// thread only.
bool nextSdlEvent(SDL_Event* e) {
  if (!platIsHeadless()) return SDL_PollEvent(e) == 1;
  if (!platOnMainThread()) return false;
  return SDL_PeepEvents(e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1;
}

void pumpSdl() {
  SDL_Event e;
  // SDL follows the close of its last window with a quit event of its own: one request, one message.
  bool closeTaken = false;
  while (nextSdlEvent(&e)) {
    int fx = 0, fy = 0;
    switch (e.type) {
      case SDL_QUIT:
        // SDL's quit event: the last window closed, or a termination signal (SDL's own handlers).
        if (!closeTaken) gQueue.push_back(makeMsg(MSG_QUIT, 0));
        closeTaken = false;
        gQuitFromOutside = true;
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        const bool down = e.type == SDL_KEYDOWN;
        uint32_t k = keyFromSdl(e.key.keysym.sym);
        const bool system = k && isSystemKey(k, e.key.keysym.mod);
        if (k) gQueue.push_back(makeMsg(system ? (down ? MSG_SYSKEYDOWN : MSG_SYSKEYUP) : (down ? MSG_KEYDOWN : MSG_KEYUP), k));
        // Keys that type control characters give them as characters too, as the game's loops expect
        // (not with Alt: such a key types nothing).
        if (down && !system && (k == KEY_RETURN || k == KEY_BACK || k == KEY_ESCAPE || k == KEY_TAB))
          gQueue.push_back(makeMsg(MSG_CHAR, charOfKey(k)));
        break;
      }
      case SDL_TEXTINPUT: {
        std::string cp = utf8ToCp1250(e.text.text);
        for (unsigned char ch : cp) gQueue.push_back(makeMsg(MSG_CHAR, ch));
        break;
      }
      case SDL_MOUSEMOTION:
        platEventToFrame(e.motion.x, e.motion.y, &fx, &fy);
        enqueueLocked(makeMsg(MSG_MOUSEMOVE, 0, fx, fy));
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        platEventToFrame(e.button.x, e.button.y, &fx, &fy);
        bool down = e.type == SDL_MOUSEBUTTONDOWN;
        uint32_t m = 0;
        if (e.button.button == SDL_BUTTON_LEFT) m = down ? MSG_LBUTTONDOWN : MSG_LBUTTONUP;
        if (e.button.button == SDL_BUTTON_RIGHT) m = down ? MSG_RBUTTONDOWN : MSG_RBUTTONUP;
        if (e.button.button == SDL_BUTTON_MIDDLE) m = down ? MSG_MBUTTONDOWN : MSG_MBUTTONUP;
        if (m) gQueue.push_back(makeMsg(m, down ? 1u : 0u, fx, fy));
        break;
      }
      case SDL_MOUSEWHEEL:
        gQueue.push_back(makeMsg(MSG_MOUSEWHEEL, static_cast<uint32_t>(e.wheel.y * 120), gCursorX, gCursorY));
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
          platWindowFocusGained();
          gQueue.push_back(makeMsg(MSG_ACTIVATEAPP, 1));
        }
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) gQueue.push_back(makeMsg(MSG_ACTIVATEAPP, 0));
        // The title bar's close and Alt+F4 ask the game to quit. SDL makes its quit event of a close only
        // when no other window is left, and the GL builds keep a hidden window for their context.
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
          platLog("Platform: the window was closed, quitting\n");
          gQueue.push_back(makeMsg(MSG_QUIT, 0));
          closeTaken = true;
          gQuitFromOutside = true;
        }
        break;
      default: break;
    }
  }
}
}  // namespace

void platInputInit() {
  std::lock_guard<std::mutex> lock(gQueueLock);
  std::memset(gKeys, 0, sizeof gKeys);
  if (!platIsHeadless()) SDL_StartTextInput();
  if (platIsHeadless() && !gSignalsInstalled) {
    // Replaces SDL's handlers, whose quit events nobody reads here. A second signal of the kind ends
    // the program at once, for a run that no longer reads its messages.
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    sigaction(SIGTERM, &action, &gOldTerm);
    sigaction(SIGINT, &action, &gOldInt);
    gSignalsInstalled = true;
  }
}

void platInputShutdown() {
  std::lock_guard<std::mutex> lock(gQueueLock);
  gQueue.clear();
  if (gSignalsInstalled) {
    sigaction(SIGTERM, &gOldTerm, nullptr);
    sigaction(SIGINT, &gOldInt, nullptr);
    gSignalsInstalled = false;
  }
}

namespace {
// A termination signal that arrived is logged once; true the first time. The caller holds gQueueLock.
bool takeSignalLocked() {
  if (gSignalNumber == 0 || gSignalTaken) return false;
  gSignalTaken = true;
  gQuitFromOutside = true;
  platLog("Platform: signal %d received, quitting\n", static_cast<int>(gSignalNumber));
  return true;
}

// Moves the window's events and the due script lines into the queue; the caller holds gQueueLock.
// True when a quit request arrived.
bool takeEventsLocked() {
  const size_t before = gQueue.size();
  const bool sdlEvents = SDL_WasInit(SDL_INIT_EVENTS) != 0;
  if (sdlEvents) pumpSdl();
  // As closing the window: one quit message now, and a quit on every empty peek after it.
  if (takeSignalLocked()) gQueue.push_back(makeMsg(MSG_QUIT, 0));
  uint32_t frame = platPresentCount();
  while (!gScript.empty() && gScript.front().frame <= frame) {
    for (const InputMessage& m : gScript.front().messages) enqueueLocked(m);
    if (gScript.front().closeWindow) {
      SDL_Event close{};
      close.type = SDL_QUIT;
      // Without SDL's events (its start failed) the close comes as the quit it becomes.
      if (sdlEvents && SDL_PushEvent(&close) == 1) {
        pumpSdl();
      } else {
        gQueue.push_back(makeMsg(MSG_QUIT, 0));
        gQuitFromOutside = true;
      }
    }
    gScript.pop_front();
  }
  for (size_t i = before; i < gQueue.size(); ++i) noteArrivalLocked(gQueue[i]);
  for (size_t i = before; i < gQueue.size(); ++i)
    if (gQueue[i].message == MSG_QUIT) return true;
  return false;
}

void callQuitHandler(bool quit) {
  PlatQuitHandler handler = gQuitHandler.load();
  if (quit && handler) handler();
}
}  // namespace

void platPumpEvents() {
  if (!platOnMainThread()) return;
  readEnvOnce();
  // A window's events may reach SDL's renderer, which may make its own GL context current.
  if (!platIsHeadless()) platGlOtherContextMayBeCurrent();
  bool quit;
  {
    std::lock_guard<std::mutex> lock(gQueueLock);
    quit = takeEventsLocked();
  }
  callQuitHandler(quit);
  if (PlatPumpHook hook = gPumpHook.load()) hook();
}

void platSetPumpHook(PlatPumpHook hook) { gPumpHook = hook; }

void platSetQuitHandler(PlatQuitHandler handler) {
  gQuitHandler = handler;
  if (!handler) return;
  // A request that came before the handler was set counts too.
  bool waiting = false;
  {
    std::lock_guard<std::mutex> lock(gQueueLock);
    for (const InputMessage& m : gQueue) waiting = waiting || m.message == MSG_QUIT;
  }
  callQuitHandler(waiting);
}

void platDiscardInput() {
  std::lock_guard<std::mutex> lock(gQueueLock);
  std::deque<InputMessage> kept;
  for (const InputMessage& m : gQueue) {
    const bool input = (m.message >= MSG_KEYDOWN && m.message <= MSG_SYSKEYUP) ||
                       (m.message >= MSG_MOUSEMOVE && m.message <= MSG_MOUSEWHEEL);
    if (!input) kept.push_back(m);
  }
  gQueue.swap(kept);
}

bool platSignalReceived() {
  std::lock_guard<std::mutex> lock(gQueueLock);
  takeSignalLocked();
  return gSignalTaken;
}

bool platQuitFromOutside() {
  std::lock_guard<std::mutex> lock(gQueueLock);
  return gQuitFromOutside;
}

bool platQuitWaiting() {
  platPumpEvents();
  std::lock_guard<std::mutex> lock(gQueueLock);
  for (const InputMessage& m : gQueue)
    if (m.message == MSG_QUIT) return true;
  return false;
}

bool platPeekMessage(InputMessage* out, bool remove) {
  readEnvOnce();
  std::lock_guard<std::mutex> lock(gQueueLock);
  takeEventsLocked();
  uint32_t frame = platPresentCount();
  if (gQueue.empty()) {
    bool quit = false;
    if (gQuitAfterFrames >= 0 && frame >= static_cast<uint32_t>(gQuitAfterFrames)) quit = true;
    // Headless runs never wait for a person: once the script is spent, they are asked to quit.
    if (platIsHeadless() && gQuitAfterFrames < 0 && gScript.empty()) quit = true;
    if (gSignalTaken) quit = true;
    if (!quit) return false;
    InputMessage q = makeMsg(MSG_QUIT, 0);
    if (out) *out = q;
    return true;
  }
  if (out) *out = gQueue.front();
  if (remove) {
    applyKeyState(gQueue.front());
    gQueue.pop_front();
  }
  return true;
}

void platPostMessage(const InputMessage& message) {
  std::lock_guard<std::mutex> lock(gQueueLock);
  enqueueLocked(message);
  noteArrivalLocked(message);
}

void platPostQuit() { platPostMessage(makeMsg(MSG_QUIT, 0)); }

bool platKeyDown(uint32_t key) {
  std::lock_guard<std::mutex> lock(gQueueLock);
  return gKeys[key & 0xFF];
}

bool platAsyncKeyDown(uint32_t key) {
  platPumpEvents();  // does nothing off the main thread
  std::lock_guard<std::mutex> lock(gQueueLock);
  const uint32_t k = key & 0xFF;
  const bool pressed = gAsyncKeys[k] || gPressedSince[k];
  gPressedSince[k] = false;
  return pressed;
}

void platGetCursor(int* x, int* y) {
  std::lock_guard<std::mutex> lock(gQueueLock);
  *x = gCursorX;
  *y = gCursorY;
}

void platSetCursor(int x, int y) {
  std::lock_guard<std::mutex> lock(gQueueLock);
  gCursorX = x;
  gCursorY = y;
}

void platShowCursor(bool show) {
  if (!platIsHeadless() && SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

bool platLoadInputScript(const char* path) {
  FILE* f = std::fopen(path, "rb");
  if (!f) {
    platLog("Input script: cannot open %s\n", path);
    return false;
  }
  std::string text;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  std::fclose(f);
  platSetInputScriptText(text.c_str());
  platLog("Input script: %s, %u events\n", path, static_cast<unsigned>(gScript.size()));
  return true;
}

void platSetInputScriptText(const char* text) {
  gEnvRead = true;
  gScriptLoaded = true;
  gScript.clear();
  std::string line;
  for (const char* p = text;; ++p) {
    if (*p == '\n' || *p == 0) {
      parseScriptLine(line.c_str());
      line.clear();
      if (*p == 0) break;
    } else {
      line.push_back(*p);
    }
  }
}

void platClearInput() {
  std::lock_guard<std::mutex> lock(gQueueLock);
  gQueue.clear();
  // What SDL's own queue still holds goes too.
  if (SDL_WasInit(SDL_INIT_EVENTS) && platOnMainThread()) SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  gScript.clear();
  std::memset(gKeys, 0, sizeof gKeys);
  std::memset(gAsyncKeys, 0, sizeof gAsyncKeys);
  std::memset(gPressedSince, 0, sizeof gPressedSince);
  gEnvRead = true;
  gQuitAfterFrames = -1;
  gQuitHandler = nullptr;
  gSignalNumber = 0;
  gSignalTaken = false;
  gQuitFromOutside = false;
}
