// The adjustment console: its log, input line, history, name completion and line interpreter. The
// interface draws it (ui/console_draw.cpp) with its bitmap fonts, or a developer font before they load.
#include "core/console.h"
#include "core/adjust.h"
#include "core/log.h"
#include "core/startup.h"
#include "core/vfs.h"
#include "platform/input.h"
#include "platform/platform.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <strings.h>

namespace {
// Eight logs' worth: the window moves down the store and only goes back to its start once in that many lines.
constexpr int CONSOLE_STORE_LINES = 8 * CONSOLE_LOG_LINES;
char gConsoleStore[CONSOLE_STORE_LINES][CONSOLE_LINE_SIZE];
}  // namespace
char (*gConsoleLog)[CONSOLE_LINE_SIZE] = gConsoleStore;
int gConsoleLine = CONSOLE_SCROLLBACK;
uint8_t gConsoleOpen = 0;
uint8_t gConsoleDirect = 0;
int gConsoleTop = CONSOLE_SCROLLBACK;
char gConsoleHistory[CONSOLE_HISTORY][CONSOLE_LINE_SIZE];
int gHistoryCursor = -1;
uint8_t gConsoleWelcomePending = 1;
int fonttest_enabled = 0;

static IntAdjustable adj_fonttest_enabled("fonttest_enabled", &fonttest_enabled);

namespace {
constexpr int LINE_MAX = CONSOLE_LINE_SIZE - 1;
constexpr int NAME_SIZE = 80;
constexpr uint32_t KEY_F11 = KEY_F1 + 10;

// The network threads print too; one lock (re-entered by handlers that print) guards everything.
std::recursive_mutex gConsoleLock;

char gCompletionPrefix[NAME_SIZE];
uint8_t gCompletionSkipping = 0;
char gLastCompletion[NAME_SIZE];
char gFontTestText[300];
bool gFontTestRead = false;
int gRemoteOverride = -1;
// Set while a line from another player runs (the main thread runs every line).
bool gLineIsRemote = false;

const char WELCOME_TEXT[] =
    "Welcome to Tessel adjustment console\nType 'list' or 'list (pattern)' for help\nUse 'TAB' for name "
    "completion and up/down arrows for history\nUse 'PgUp' and 'PgDwn' for scrollback\n\nWARNING! Some "
    "parameter changes may require you to reboot the game\n\n";

char* currentLine() { return gConsoleLog[gConsoleLine]; }

void setCurrentLine(const char* text) { std::snprintf(currentLine(), CONSOLE_LINE_SIZE, "%.120s", text); }

// Appends one character when the line has room; false when it is full.
bool appendChar(char c) {
  char* line = currentLine();
  size_t n = std::strlen(line);
  if (n >= static_cast<size_t>(LINE_MAX)) return false;
  line[n] = c;
  line[n + 1] = 0;
  return true;
}

// Printed text that reaches a full line goes on in a new line; nothing is cut.
void printChar(char c) {
  if (c == '\n') {
    consoleNewLine();
    return;
  }
  if (!appendChar(c)) {
    consoleNewLine();
    appendChar(c);
  }
}

void printText(const char* text) {
  for (const char* p = text; *p; ++p) printChar(*p);
}

// The typed text: the current line after its prompt (the cursor already removed).
const char* typedText() {
  const char* line = currentLine();
  return line[0] ? line + 1 : line;
}

void endCompletionRun() { gCompletionPrefix[0] = 0; }

void copyName(char* dst, const char* src) { std::snprintf(dst, NAME_SIZE, "%s", src); }

// One pass of the completion search over the adjustables (list order) and the command names.
const char* searchCompletion(const char* prefix, bool skipping) {
  size_t len = std::strlen(prefix);
  auto consider = [&](const char* name) -> bool {
    if (skipping) {
      if (std::strcmp(name, gLastCompletion) == 0) skipping = false;
      return false;
    }
    return std::strncmp(name, prefix, len) == 0;
  };
  for (Adjustable* a = gAdjustables; a; a = a->next)
    if (consider(a->name)) return a->name;
  for (int i = 0; i < gConsoleCommandCount; ++i)
    if (consider(gConsoleCommands[i].name)) return gConsoleCommands[i].name;
  return nullptr;
}

void readFontTestOnce() {
  if (gFontTestRead) return;
  gFontTestRead = true;
  gFontTestText[0] = 0;
  VfsFile f("font.tst", "rt");
  if (f.IsOpen()) f.GetLine(gFontTestText, sizeof gFontTestText);
}
}  // namespace

void consolePutChar(char c) {
  std::lock_guard<std::recursive_mutex> lock(gConsoleLock);
  appendChar(c);
}

namespace {
// Drops the oldest line: the window moves down a line (back to the store's start when it would pass its
// end). The new last line starts as a copy of the old one, as shifting the whole log left it.
void scrollLog() {
  char (*next)[CONSOLE_LINE_SIZE] = gConsoleLog + 1;
  if (next + CONSOLE_LOG_LINES > gConsoleStore + CONSOLE_STORE_LINES) {
    std::memmove(gConsoleStore, next, sizeof(gConsoleStore[0]) * (CONSOLE_LOG_LINES - 1));
    next = gConsoleStore;
  }
  std::memcpy(next[CONSOLE_LOG_LINES - 1], next[CONSOLE_LOG_LINES - 2], sizeof(gConsoleStore[0]));
  gConsoleLog = next;
}
}  // namespace

void consoleNewLine() {
  std::lock_guard<std::recursive_mutex> lock(gConsoleLock);
  ++gConsoleLine;
  if (gConsoleLine >= CONSOLE_LOG_LINES) {
    scrollLog();
    gConsoleLine = CONSOLE_LOG_LINES - 1;
  }
  currentLine()[0] = 0;
}

void consoleRubOut() {
  std::lock_guard<std::recursive_mutex> lock(gConsoleLock);
  char* line = currentLine();
  size_t n = std::strlen(line);
  if (n > 1) line[n - 1] = 0;
}

void consolePrintf(const char* format, ...) {
  char text[800];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  std::lock_guard<std::recursive_mutex> lock(gConsoleLock);
  char saved[CONSOLE_LINE_SIZE];
  bool direct = gConsoleDirect != 0;
  if (!direct) {
    std::memcpy(saved, currentLine(), sizeof saved);
    currentLine()[0] = 0;
  }
  printText(text);
  if (!direct) std::memcpy(currentLine(), saved, sizeof saved);
}

void recallHistory(int n) {
  std::lock_guard<std::recursive_mutex> lock(gConsoleLock);
  if (n < 0 || n >= CONSOLE_HISTORY) {
    setCurrentLine("#_");
    return;
  }
  char line[CONSOLE_LINE_SIZE + 2];
  std::snprintf(line, sizeof line, "#%.118s_", gConsoleHistory[n]);
  setCurrentLine(line);
  gHistoryCursor = n;
}

void (*gConsoleCompletionReport)(const char* text) = nullptr;

void completeConsoleName() {
  std::lock_guard<std::recursive_mutex> lock(gConsoleLock);
  bool skipping;
  if (!gCompletionPrefix[0]) {
    copyName(gCompletionPrefix, typedText());
    skipping = false;
  } else {
    skipping = true;
    copyName(gLastCompletion, typedText());
  }
  gCompletionSkipping = skipping ? 1 : 0;
  const char* result = searchCompletion(gCompletionPrefix, skipping);
  if (!result) result = searchCompletion(gCompletionPrefix, false);
  gCompletionSkipping = 0;
  if (result) {
    char line[CONSOLE_LINE_SIZE];
    std::snprintf(line, sizeof line, "#%.118s", result);
    setCurrentLine(line);
  }
  char report[CONSOLE_LINE_SIZE + 24];
  std::snprintf(report, sizeof report, "bestcompletion = %s\n", result ? result : "");
  if (gConsoleCompletionReport) gConsoleCompletionReport(report);
  else debugLog("%s", report);
}

void executeConsoleLine(const char* text) {
  char copy[CONSOLE_LINE_SIZE * 4];
  std::snprintf(copy, sizeof copy, "%s", text ? text : "");
  {
    std::lock_guard<std::recursive_mutex> lock(gConsoleLock);
    std::memmove(gConsoleHistory[1], gConsoleHistory[0], sizeof(gConsoleHistory[0]) * (CONSOLE_HISTORY - 1));
    std::snprintf(gConsoleHistory[0], CONSOLE_LINE_SIZE, "%.120s", copy);
    gHistoryCursor = -1;
  }
  static const char SEPARATORS[] = " =,;:/";
  char* keyword = copy + std::strspn(copy, SEPARATORS);
  if (!*keyword) return;
  char* end = keyword + std::strcspn(keyword, SEPARATORS);
  const char* argument = "";
  if (*end) {
    *end = 0;
    argument = end + 1;
  }
  // Handlers run without the console lock held here: one may wait for a network thread (the exit path
  // stops them) while that thread prints.
  for (int i = 0; i < gConsoleCommandCount; ++i) {
    const ConsoleCommand& c = gConsoleCommands[i];
    if (c.enabled != 1 || strcasecmp(c.name, keyword) != 0) continue;
    if (!c.handler) {
      consolePrintf("%s: not available yet in this program\n", c.name);
    } else if ((c.flags & CONSOLE_LOCAL_ONLY) && gLineIsRemote) {
      // It would stop or hang this machine for everyone else in the game.
      debugLog("Remote console command '%s' not run\n", c.name);
      consolePrintf("%s is not run when it comes from another player\n", c.name);
    } else {
      c.handler(argument);
    }
    return;
  }
  if (!setOrShowAdjustable(keyword, argument)) consolePrintf("Keyword not found: '%s'\n", keyword);
}

bool remoteConsoleAllowed() {
  // Never from the machine's own environment: every machine of a game must decide the same way in the
  // same turn, or they would run different commands and part ways.
  return gRemoteOverride > 0;
}

void setRemoteConsoleAllowedForTests(int allowed) { gRemoteOverride = allowed; }

void executeRemoteCommand(const char* text, bool networkGame) {
  const char* line = text ? text : "";
  // In a network game any player can send a line, and running it would hand every peer the developer
  // console. With no network game the only sender is the local player: the line runs as if typed.
  if (networkGame && !remoteConsoleAllowed()) {
    debugLog("Remote command (%.200s) refused\n", line);
    consolePrintf("Remote command (%.80s) refused.\n", line);
    return;
  }
  gLineIsRemote = networkGame;
  executeConsoleLine(line);
  gLineIsRemote = false;
  consolePrintf("Remote command (%s) executed.\n", line);
}

bool consoleLineIsRemote() { return gLineIsRemote; }

void consoleHandleMessage(InputMessage* msg) {
  if (!msg) return;
  std::unique_lock<std::recursive_mutex> lock(gConsoleLock);
  if (gConsoleWelcomePending) {
    printText(WELCOME_TEXT);
    appendChar('#');
    appendChar('_');
    gConsoleWelcomePending = 0;
  }
  if (msg->message == MSG_KEYDOWN && msg->param == KEY_F11 && qyUnlocked()) {
    gConsoleOpen = gConsoleOpen ? 0 : 1;
    return;
  }
  if (!gConsoleOpen) return;
  // The close request is delivered once and the loops read it after the pump: swallowed here, closing the
  // window while the console is open would be lost.
  if (msg->message == MSG_QUIT) return;
  if (msg->message == MSG_CHAR) {
    uint32_t ch = msg->param;
    if (ch >= 32 && ch <= 127) {
      gConsoleTop = CONSOLE_SCROLLBACK;
      consoleRubOut();
      // Room is kept for the cursor: typing stops at a full line.
      if (std::strlen(currentLine()) < static_cast<size_t>(LINE_MAX - 1)) appendChar(static_cast<char>(ch));
      appendChar('_');
      gHistoryCursor = -1;
      endCompletionRun();
    }
  } else if (msg->message == MSG_KEYDOWN) {
    uint32_t key = msg->param;
    if (key != KEY_TAB) endCompletionRun();
    switch (key) {
      case KEY_BACK:
        gConsoleTop = CONSOLE_SCROLLBACK;
        consoleRubOut();
        consoleRubOut();
        appendChar('_');
        gHistoryCursor = -1;
        break;
      case KEY_TAB:
        gConsoleTop = CONSOLE_SCROLLBACK;
        consoleRubOut();
        completeConsoleName();
        appendChar('_');
        break;
      case KEY_RETURN: {
        gConsoleTop = CONSOLE_SCROLLBACK;
        consoleRubOut();
        consoleNewLine();
        char line[CONSOLE_LINE_SIZE];
        const char* previous = gConsoleLog[gConsoleLine - 1];
        std::snprintf(line, sizeof line, "%s", previous[0] ? previous + 1 : previous);
        gConsoleDirect = 1;
        lock.unlock();
        executeConsoleLine(line);
        lock.lock();
        gConsoleDirect = 0;
        appendChar('#');
        appendChar('_');
        break;
      }
      case KEY_PRIOR:
        if (gConsoleTop > 0) --gConsoleTop;
        break;
      case KEY_NEXT:
        if (gConsoleTop < CONSOLE_SCROLLBACK) ++gConsoleTop;
        break;
      case KEY_UP:
        gConsoleTop = CONSOLE_SCROLLBACK;
        recallHistory(gHistoryCursor == -1 ? 0 : gHistoryCursor + 1);
        break;
      case KEY_DOWN:
        gConsoleTop = CONSOLE_SCROLLBACK;
        if (gHistoryCursor > 0) recallHistory(gHistoryCursor - 1);
        break;
      default: break;
    }
  }
  msg->message = MSG_NONE;
}

std::unique_lock<std::recursive_mutex> lockConsole() { return std::unique_lock<std::recursive_mutex>(gConsoleLock); }

const char* consoleFontTestText() {
  std::lock_guard<std::recursive_mutex> lock(gConsoleLock);
  readFontTestOnce();
  return gFontTestText;
}

void resetConsole() {
  std::lock_guard<std::recursive_mutex> lock(gConsoleLock);
  std::memset(gConsoleStore, 0, sizeof gConsoleStore);
  gConsoleLog = gConsoleStore;
  std::memset(gConsoleHistory, 0, sizeof gConsoleHistory);
  gConsoleLine = CONSOLE_SCROLLBACK;
  gConsoleTop = CONSOLE_SCROLLBACK;
  gConsoleOpen = 0;
  gConsoleDirect = 0;
  gHistoryCursor = -1;
  gConsoleWelcomePending = 1;
  gCompletionPrefix[0] = 0;
  gCompletionSkipping = 0;
  gLastCompletion[0] = 0;
  gFontTestText[0] = 0;
  gFontTestRead = false;
}
