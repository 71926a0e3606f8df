// The main window, the key and button table every screen polls, the game's mouse position, the input
// pump with keys.log recording and playback, and the subsystem shutdown of the in-game interface.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "platform/input.h"

// The window handle the messages carry (0 until the window exists).
extern uint32_t gMainWindow;
// 1 = held. Entry 1 is the left mouse button, 2 the right one.
extern uint8_t gKeyState[256];
// True while playback hands out the messages recorded between two idle moments.
extern bool gReplaying;
extern int32_t log_keys;
extern int32_t game_cdtrack_no;

// Opens the window (title "Korvane", 640x480 shown scaled), the sound and the display; false when the
// window cannot be made.
bool InitMainWindow();
void shutdownSubsystems();
void LoadMouseSprites();

// The window procedure's part: activation (minimise / maximise), the end of a music track, key echo.
void mainWndProc(const InputMessage& message);
// Updates the key table and the mouse position from a message handed to a loop (after the console).
void trackInputState(InputMessage* message);
bool isKeyDown(uint32_t virtualKey);
// Keyboard (0x100..0x108) and mouse (0x200..0x209) messages: the only ones keys.log holds.
bool isInputMessage(uint32_t message);

// The game's mouse position (modes 1 and 2), or the system cursor; clamped to the 640x480 frame.
void getMousePosition(int* x, int* y);

// keys.log: opened for writing in record mode, for reading otherwise; closed at exit.
void openKeysLog();
void closeKeysLog();
bool keysLogOpen();

// Takes the next message for a mode's loop, as the system's peek would, recording or playing back
// keys.log as gInputMode says. False when no message is waiting (an idle moment).
bool peekInputMessage(InputMessage* message, bool remove);
// The same pump without the window procedure, for a loop whose own steps come first (the menus): it
// hands *taken (the message as it arrived, before the console could empty the loop's copy) to
// dispatchInputMessage when it is done. peekInputMessage is the two in a row.
bool takeInputMessage(InputMessage* message, bool remove, InputMessage* taken);
void dispatchInputMessage(const InputMessage& taken);

// keys.log entries: one byte 0 (an idle moment), or one byte 1, the 28-byte message record (window,
// message, wParam, lParam, time, cursor x, cursor y) and the mouse position (x, y), 32-bit little-endian.
constexpr size_t KEYS_LOG_IDLE_SIZE = 1;
constexpr size_t KEYS_LOG_MESSAGE_SIZE = 37;
void encodeKeysLogMessage(const InputMessage& message, uint32_t window, int mouseX, int mouseY,
                          uint8_t out[KEYS_LOG_MESSAGE_SIZE]);
// The message of a kind-1 entry's 36 bytes after the kind byte; false for a message that is not input.
bool decodeKeysLogMessage(const uint8_t in[KEYS_LOG_MESSAGE_SIZE - 1], InputMessage* message, int* mouseX,
                          int* mouseY);

// Tests: the key table, mouse position, replay state and activation state back to their start.
void resetInputStateForTests();

// A mode loop's rounds: every waiting message through the pump to the message hook, then one frame.
// Recording and playback repeat a game exactly when its frames run only from here.
struct InputLoopHooks {
  bool (*message)(const InputMessage& message, void* user);  // false ends the loop
  void (*frame)(void* user);
  void* user;
};
// Runs until a quit message, the message hook's false or the given number of frames; returns the
// frames run.
int runInputLoop(const InputLoopHooks& hooks, int frames);
