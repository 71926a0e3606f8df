// The game message console: five lines, a scroll timer, and a lock for the network threads that print.
#include "core/game_console.h"

#include "core/adjust.h"
#include "core/console.h"
#include "core/drawing_clock.h"
#include "core/sound/sound.h"
#include "platform/platform.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>

// game_console_timeout is how long the newest line waits before the first scroll;
// game_console_timeout2 is the gap between each later scroll.
int32_t log_game_console = 0, game_console_y = 0, game_console_timeout = 0, game_console_timeout2 = 0;
static IntAdjustable adj_log_game_console("log_game_console", &log_game_console);
static IntAdjustable adj_game_console_y("game_console_y", &game_console_y);
static IntAdjustable adj_game_console_timeout("game_console_timeout", &game_console_timeout);
static IntAdjustable adj_game_console_timeout2("game_console_timeout2", &game_console_timeout2);

uint8_t gGameConsoleQuiet = 0;

namespace {
std::mutex gLock;
GameConsoleLine gLines[GAME_CONSOLE_LINES];
int gLineCount = 0;
// The largest value never passes the "now >" test when drawing, so nothing scrolls until a line is
// added.
uint32_t gScrollTime = 0xffffffffu;
GameConsoleRenderer* gRenderer = nullptr;
// Counts the sounds of lines added off the main thread until the main thread plays them.
std::atomic<int> gPendingSounds{0};
// Static initialisation runs on the main thread; the sound system lives there.
const std::thread::id gMainThread = std::this_thread::get_id();

// Copies at most 79 characters and always terminates the result: a 100-character text keeps its
// first 79, and a null source gives an empty string.
void copyText(char* dst, const char* src) {
  size_t n = src ? strnlen(src, GAME_CONSOLE_TEXT - 1) : 0;
  if (n) std::memcpy(dst, src, n);
  dst[n] = 0;
}

// Drops the oldest line. The freed last slot is blanked and given sender index -1, the same as an
// unused line.
void shiftUp() {
  for (int i = 0; i + 1 < GAME_CONSOLE_LINES; ++i) gLines[i] = gLines[i + 1];
  GameConsoleLine& last = gLines[GAME_CONSOLE_LINES - 1];
  last.sender[0] = last.text[0] = 0;
  last.senderIndex = -1;
}

void playLineSound() {
  if (gGameConsoleQuiet) return;
  if (std::this_thread::get_id() == gMainThread) playSample(SND_WINDOW, 0, 0, 0);
  else ++gPendingSounds;
}

// Adds a line; `once` refuses a text equal to the newest line's. False when nothing was added.
bool addLine(int player, const char* sender, const char* text, bool once) {
  bool scrolled = false;
  {
    std::lock_guard<std::mutex> lock(gLock);
    // The once test looks only at the newest line. The same text further up is still added again.
    if (once && gLineCount > 0 && std::strncmp(gLines[gLineCount - 1].text, text ? text : "", GAME_CONSOLE_TEXT - 1) == 0)
      return false;
    GameConsoleLine* line;
    if (gLineCount >= GAME_CONSOLE_LINES) {
      shiftUp();
      scrolled = true;
      line = &gLines[GAME_CONSOLE_LINES - 1];
    } else {
      line = &gLines[gLineCount++];
    }
    copyText(line->sender, sender);
    copyText(line->text, text);
    line->senderIndex = player;
    // Each added line restarts the wait, so lines arriving steadily hold the first scroll back.
    gScrollTime = drawingTicks() + static_cast<uint32_t>(game_console_timeout);
  }
  // Logging and the sound happen after the lock has been released.
  if (log_game_console) {
    consolePrintf("game console text: '%.79s'\n", text ? text : "");
    if (scrolled) consolePrintf("scrolling game console\n");
  }
  playLineSound();
  return true;
}
}  // namespace

void setGameConsoleRenderer(GameConsoleRenderer* renderer) { gRenderer = renderer; }

void gameConsolePrint(const char* text) { addLine(-1, "", text, false); }
void gameConsolePrintOnce(const char* text) { addLine(-1, "", text, true); }
void gameConsoleChat(int player, const char* sender, const char* text) { addLine(player, sender, text, false); }

// The mute was tested when each line was added: a queued sound plays whatever the mute is now.
void playPendingGameConsoleSounds() {
  for (int n = gPendingSounds.exchange(0); n > 0; --n) playSample(SND_WINDOW, 0, 0, 0);
}

// The lines are copied under the lock and then drawn without it, so other threads can add lines
// while drawing takes place.
void drawGameConsole() {
  playPendingGameConsoleSounds();
  GameConsoleLine lines[GAME_CONSOLE_LINES];
  int count;
  {
    std::lock_guard<std::mutex> lock(gLock);
    std::memcpy(lines, gLines, sizeof lines);
    count = gLineCount;
  }
  if (gRenderer)
    for (int i = 0; i < count; ++i) {
      int y = game_console_y + 20 * i;
      int x = 10;
      if (lines[i].sender[0]) {
        int idx = lines[i].senderIndex;
        // Sender indices 0 to 3 pick that player's font; any other index uses the small notice
        // font.
        GameConsoleFont font = (idx >= 0 && idx <= 3) ? static_cast<GameConsoleFont>(idx) : FONT_EUSML3;
        // Each text is drawn twice: a black pass shifted one pixel right and down, then the
        // coloured pass on top.
        gRenderer->drawText(font, 11, y + 21, lines[i].sender, true);
        gRenderer->drawText(font, 10, y + 20, lines[i].sender, false);
        // The message starts 20 pixels past the sender's width, measured in the notice font.
        x = gRenderer->textWidth(FONT_EUSML3, lines[i].sender) + 20;
      }
      gRenderer->drawText(FONT_EUSML3, x + 1, y + 21, lines[i].text, true);
      gRenderer->drawText(FONT_EUSML3, x, y + 20, lines[i].text, false);
    }
  bool scrolled = false;
  {
    std::lock_guard<std::mutex> lock(gLock);
    uint32_t now = drawingTicks();
    // At most one line leaves per call. The next one waits game_console_timeout2 more
    // milliseconds.
    if (gLineCount > 0 && now > gScrollTime) {
      shiftUp();
      --gLineCount;
      gScrollTime = now + static_cast<uint32_t>(game_console_timeout2);
      scrolled = true;
    }
  }
  if (scrolled && log_game_console) consolePrintf("scrolling game console\n");
}

GameConsoleState gameConsoleState() {
  std::lock_guard<std::mutex> lock(gLock);
  GameConsoleState s;
  std::memcpy(s.lines, gLines, sizeof gLines);
  s.lineCount = gLineCount;
  s.scrollTime = gScrollTime;
  return s;
}

// Restores the start state, including the sentinel scroll time and the cleared mute.
void resetGameConsoleForTests() {
  std::lock_guard<std::mutex> lock(gLock);
  std::memset(gLines, 0, sizeof gLines);
  for (GameConsoleLine& l : gLines) l.senderIndex = -1;
  gLineCount = 0;
  gScrollTime = 0xffffffffu;
  gPendingSounds = 0;
  gGameConsoleQuiet = 0;
}
