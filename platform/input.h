// Input messages as the game's message loops read them: keys, characters, mouse, activation, quit.
#pragma once
#include <cstdint>

// Message codes (the numbering the game's recorded-input files use).
enum : uint32_t {
  MSG_NONE = 0,
  MSG_QUIT = 0x0012,
  MSG_ACTIVATEAPP = 0x001C,  // param: 1 active, 0 inactive
  MSG_KEYDOWN = 0x0100,      // param: virtual key code
  MSG_KEYUP = 0x0101,
  MSG_CHAR = 0x0102,         // param: character in Windows-1250
  // Alt, a key pressed while Alt is held (without Ctrl) and F10: system keys, which no key table takes.
  MSG_SYSKEYDOWN = 0x0104,   // param: virtual key code
  MSG_SYSKEYUP = 0x0105,
  MSG_MOUSEMOVE = 0x0200,    // x, y in frame pixels
  MSG_LBUTTONDOWN = 0x0201,
  MSG_LBUTTONUP = 0x0202,
  MSG_RBUTTONDOWN = 0x0204,
  MSG_RBUTTONUP = 0x0205,
  MSG_MBUTTONDOWN = 0x0207,
  MSG_MBUTTONUP = 0x0208,
  MSG_MOUSEWHEEL = 0x020A,   // param: wheel delta (120 a notch, positive away from the user)
  MSG_MUSIC_DONE = 0x03B9,   // the music track reached its end
};

// Virtual key codes.
enum : uint32_t {
  KEY_BACK = 0x08, KEY_TAB = 0x09, KEY_RETURN = 0x0D, KEY_SHIFT = 0x10, KEY_CONTROL = 0x11, KEY_MENU = 0x12,
  KEY_PAUSE = 0x13, KEY_CAPITAL = 0x14, KEY_ESCAPE = 0x1B, KEY_SPACE = 0x20, KEY_PRIOR = 0x21, KEY_NEXT = 0x22,
  KEY_END = 0x23, KEY_HOME = 0x24, KEY_LEFT = 0x25, KEY_UP = 0x26, KEY_RIGHT = 0x27, KEY_DOWN = 0x28,
  KEY_INSERT = 0x2D, KEY_DELETE = 0x2E,
  KEY_0 = 0x30, KEY_A = 0x41,  // '0'..'9' and 'A'..'Z' are their ASCII codes
  KEY_NUMPAD0 = 0x60, KEY_MULTIPLY = 0x6A, KEY_ADD = 0x6B, KEY_SUBTRACT = 0x6D, KEY_DECIMAL = 0x6E, KEY_DIVIDE = 0x6F,
  KEY_F1 = 0x70, KEY_F12 = 0x7B,
  KEY_LBUTTON = 0x01, KEY_RBUTTON = 0x02, KEY_MBUTTON = 0x04,
  KEY_OEM_3 = 0xC0,  // the key left of 1 (` and ~ on a US layout)
  KEY_OEM_MINUS = 0xBD, KEY_OEM_PLUS = 0xBB, KEY_OEM_COMMA = 0xBC, KEY_OEM_PERIOD = 0xBE,
};

struct InputMessage {
  uint32_t message;  // MSG_*
  uint32_t param;    // key code, character, button state or wheel delta
  int32_t x, y;      // mouse position in frame pixels (mouse messages)
  uint32_t time;     // platTicks() when it was taken
};

void platInputInit();
void platInputShutdown();

// Takes the next message (remove) or looks at it; false when none waits.
// Also runs the scripted input of KV_INPUT_SCRIPT and the quit of KV_QUIT_AFTER_FRAMES.
bool platPeekMessage(InputMessage* out, bool remove);
// Puts a message at the end of the queue (another thread may call it). A mouse move merges into a move of
// the same button state waiting last (one move with the latest position, as the window's events do).
void platPostMessage(const InputMessage& message);
void platPostQuit();
// True once SIGTERM or SIGINT reached a headless run (logged once): for loops that read no messages, whose
// headless queue asks to quit whenever it is empty.
bool platSignalReceived();
// True once a quit asked for from outside the program entered the queue: a termination signal (SIGTERM,
// SIGINT), the window's close (the title bar, Alt+F4, a script's "close" line). A quit the program posts
// itself, or a headless queue's quit when its input is spent, is not one.
bool platQuitFromOutside();
// True while a quit request waits in the queue (the window's events and due script lines are taken first;
// nothing is read): loops that read no messages, such as a playing video, end on it and leave it there.
bool platQuitWaiting();

// Takes the window's events (and scripted input that is due) into the queue without reading any: waits,
// fades and loading screens call it (platSleep and platPresentFrame do) so the window stays responsive
// and a close request is seen at once.
void platPumpEvents();
// Called, outside the layer's locks, when a quit request enters the queue while set (nullptr: none).
// The start-up sets it: there, no loop reads the queue for seconds, and closing the window must still work.
using PlatQuitHandler = void (*)();
void platSetQuitHandler(PlatQuitHandler handler);
// Called on the main thread at the end of every platPumpEvents, outside the layer's locks (nullptr: none):
// work that other threads hand to the main thread (the core's fatal exit) is done there.
using PlatPumpHook = void (*)();
void platSetPumpHook(PlatPumpHook hook);
// Drops the keyboard and mouse messages waiting in the queue (quit and activation stay): input given
// while nothing was reading it does not reach the loop that reads next.
void platDiscardInput();

bool platKeyDown(uint32_t key);  // the asynchronous key state
void platGetCursor(int* x, int* y);
void platSetCursor(int x, int y);
void platShowCursor(bool show);

// Scripted input for tests: the text of a script (see README, "Driving a program without a person").
// A "close" line hands the window's close to SDL's own event queue, as the window manager's close
// button does; the layer then takes it from there like any other event of the window.
bool platLoadInputScript(const char* path);
void platSetInputScriptText(const char* text);
void platClearInput();  // empties the queue, the script and the key state
