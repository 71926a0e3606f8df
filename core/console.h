// The adjustment console: log, input line, history, name completion, the line interpreter and drawing.
#pragma once
#include <cstdint>
#include <mutex>

struct InputMessage;

constexpr int CONSOLE_LOG_LINES = 220;
constexpr int CONSOLE_LINE_SIZE = 121;  // 120 characters and the terminator
constexpr int CONSOLE_SCROLLBACK = 200;
constexpr int CONSOLE_VISIBLE_LINES = 20;
constexpr int CONSOLE_HISTORY = 30;

// The log, CONSOLE_LOG_LINES lines from the oldest (index 0); the current line (gConsoleLine) is also the
// input line while the console waits for input. It is a window onto a longer store that moves down a line
// as the log scrolls, so a new line does not shift the whole log.
extern char (*gConsoleLog)[CONSOLE_LINE_SIZE];
extern int gConsoleLine;
extern uint8_t gConsoleOpen;
extern uint8_t gConsoleDirect;
extern int gConsoleTop;
extern char gConsoleHistory[CONSOLE_HISTORY][CONSOLE_LINE_SIZE];
extern int gHistoryCursor;
extern uint8_t gConsoleWelcomePending;
extern int fonttest_enabled;

// One row of the command table: run when the line's keyword equals name (ignoring case) and enabled is 1.
// The table (names and row order) lives here; each subsystem gives the rows it owns their handlers
// with registerConsoleCommand, so the core never reaches up into the layers above it.
using ConsoleHandler = void (*)(const char* argument);  // never null argument: the empty text when none
struct ConsoleCommand {
  const char* name;
  int32_t enabled;
  ConsoleHandler handler;  // null until the owning subsystem registers it: "not available yet"
  uint32_t flags;
};
constexpr int CONSOLE_COMMAND_COUNT = 68;
extern ConsoleCommand gConsoleCommands[CONSOLE_COMMAND_COUNT];
extern const int gConsoleCommandCount;

// The command would stop or hang the machines of other players (a stress loop, the program's end): a
// line from another player does not run it.
constexpr uint32_t CONSOLE_LOCAL_ONLY = 1;
// Gives every row of that name the handler and flags; false (logged) when no row has the name.
bool registerConsoleCommand(const char* name, ConsoleHandler handler, uint32_t flags = 0);
// True while a line received from another player runs.
bool consoleLineIsRemote();
// Runs the function once at start-up (a subsystem's registration of its commands).
struct ConsoleRegistration {
  explicit ConsoleRegistration(void (*registerAll)()) { registerAll(); }
};

// One field of a command's argument: room for the whole argument a console line can hand a command, so
// no section, key or value is ever cut.
constexpr int CONSOLE_FIELD_SIZE = CONSOLE_LINE_SIZE * 4;
// A command's comma-separated argument: up to maxFields fields, cut as the C library's tokenizer cuts
// them (commas side by side, or before the first or after the last field, make no empty field); returns
// the number of fields the text holds (an empty text holds none). A field longer than a field holds (never from a console line) makes
// the whole argument unreadable: the answer is 0.
int splitConsoleArgument(const char* argument, char (*fields)[CONSOLE_FIELD_SIZE], int maxFields);
// Reads a whole decimal integer (leading blanks allowed, text after it ignored); false when none.
bool parseConsoleInt(const char* text, int* value);

// Prints into the log above the input line; safe from any thread (one lock guards all console state).
void consolePrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Stores the line in the history and runs it: a command, else an adjustable by name.
void executeConsoleLine(const char* text);
// A line from an ACTION_REMOTE_COMMAND message. With no network game its only sender is the local
// player, so it runs as if typed; in a network game it is refused on every machine alike (tests may
// allow it).
void executeRemoteCommand(const char* text, bool networkGame);
// Takes every input message before the game; while the console is open the message is emptied.
void consoleHandleMessage(InputMessage* message);
// The console's lock, for code that reads the log while another thread may print (the drawing).
std::unique_lock<std::recursive_mutex> lockConsole();
// The font test line of font.tst, read on first use ("" without the file).
const char* consoleFontTestText();

void consolePutChar(char c);
void consoleNewLine();
void consoleRubOut();
void recallHistory(int n);
void completeConsoleName();
// Where the name completion reports its result: the level editor's message area, which the program's
// start-up hooks in here; the debug log until then.
extern void (*gConsoleCompletionReport)(const char* text);

// Whether console lines from other players of a network game run: never (refused alike on every
// machine, so the machines stay in step); a test may allow them.
bool remoteConsoleAllowed();
void setRemoteConsoleAllowedForTests(int allowed);  // 1 on; 0 or -1 (the start state) off

// The console's start state (empty log, current line 200, empty history, welcome pending).
void resetConsole();
