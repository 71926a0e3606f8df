// The game message console: five notice and chat lines over the battlefield that leave after a timeout.
#pragma once
#include <cstdint>

constexpr int GAME_CONSOLE_LINES = 5;
constexpr int GAME_CONSOLE_TEXT = 80;  // at most 79 characters and the terminator

struct GameConsoleLine {
  char sender[GAME_CONSOLE_TEXT];
  char text[GAME_CONSOLE_TEXT];
  int32_t senderIndex;  // player 0..3, or -1
};

// The fonts the console draws with: the four player colours and the small notice font.
enum GameConsoleFont : int { FONT_EU_1 = 0, FONT_EU_2, FONT_EU_3, FONT_EU_4, FONT_EUSML3 };

// How the interface draws text for the console; until one is set, drawing only lets lines leave.
struct GameConsoleRenderer {
  virtual ~GameConsoleRenderer() = default;
  virtual int textWidth(GameConsoleFont font, const char* text) = 0;
  // black: the shadow pass in black; otherwise the font's own colours.
  virtual void drawText(GameConsoleFont font, int x, int y, const char* text, bool black) = 0;
};
void setGameConsoleRenderer(GameConsoleRenderer* renderer);

// May be called from any thread. The sample manager is the main thread's alone, so the sound of a line
// added off the main thread waits for the main thread: the next draw, or a menu or shop frame.
void gameConsolePrint(const char* text);
void gameConsolePrintOnce(const char* text);
void gameConsoleChat(int player, const char* sender, const char* text);
// Main thread, once per game frame.
void drawGameConsole();
// Main thread: plays the sounds of the lines other threads added since the last call.
void playPendingGameConsoleSounds();

extern uint8_t gGameConsoleQuiet;

// A copy of the state for tests and the overlay.
struct GameConsoleState {
  GameConsoleLine lines[GAME_CONSOLE_LINES];
  int lineCount;
  uint32_t scrollTime;
};
GameConsoleState gameConsoleState();
void resetGameConsoleForTests();
