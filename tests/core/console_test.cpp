// The adjustment console driven by scripted key and character messages, without a window.
#include "core/adjust.h"
#include "core/console.h"
#include "ui/console_draw.h"
#include "core/log.h"
#include "core/startup.h"
#include "core/vfs.h"
#include "engine3d/pixel_format.h"
#include "platform/input.h"
#include "render/render.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {
// Registered in this order, so the list (newest first) runs tcon_a3, tcon_a2, tcon_a1, tcon_x.
float tcon_x = 0;
int32_t tcon_a1 = 0, tcon_a2 = 0, tcon_a3 = 0;
FloatAdjustable adj_tcon_x("tcon_x", &tcon_x);
IntAdjustable adj_tcon_a1("tcon_a1", &tcon_a1);
IntAdjustable adj_tcon_a2("tcon_a2", &tcon_a2);
IntAdjustable adj_tcon_a3("tcon_a3", &tcon_a3);

constexpr uint32_t F11 = KEY_F1 + 10;

InputMessage message(uint32_t code, uint32_t param) {
  InputMessage m{};
  m.message = code;
  m.param = param;
  return m;
}

uint32_t send(uint32_t code, uint32_t param) {
  InputMessage m = message(code, param);
  consoleHandleMessage(&m);
  return m.message;
}
void key(uint32_t k) { send(MSG_KEYDOWN, k); }
void type(const std::string& text) {
  for (char c : text) send(MSG_CHAR, static_cast<unsigned char>(c));
}
void enter(const std::string& text) {
  type(text);
  key(KEY_RETURN);
}
std::string current() { return gConsoleLog[gConsoleLine]; }
std::string line(int back) { return gConsoleLog[gConsoleLine - back]; }

struct ConsoleTest : ::testing::Test {
  ScopedTempDir dir;
  int32_t savedLock = 0;
  void SetUp() override {
    openDebugLogs();
    resetConsole();
    savedLock = qy_lock;
    qy_lock = qyAccessCode();
    key(F11);  // the first message prints the welcome text; F11 with the code opens
    tcon_x = 0;
    tcon_a1 = tcon_a2 = tcon_a3 = 0;
  }
  void TearDown() override {
    qy_lock = savedLock;
    setRemoteConsoleAllowedForTests(-1);
    resetConsole();
    closeDebugLogsForTests();
  }
};
}  // namespace

namespace {
int gConsoleExits = 0;
void countConsoleExit(int) { ++gConsoleExits; }
}  // namespace

// getINI opens the catalogue as every ini reader does: without it the program ends with the reader's
// message.
TEST_F(ConsoleTest, GetIniWithoutTheCatalogueIsFatal) {
  mountNoPacks();
  gConsoleExits = 0;
  setExitFunctionForTests(countConsoleExit);
  setFatalEchoForTests(false);
  resetQuitStateForTests();
  enter("getINI Head0,Class");
  setExitFunctionForTests(nullptr);
  setFatalEchoForTests(true);
  resetQuitStateForTests();
  EXPECT_EQ(gConsoleExits, 1);
  closeDebugLogsForTests();
  EXPECT_NE(dir.read("DEBUG.LOG").find("Unable to open INI file: 'tessel.ini'"), std::string::npos);
  openDebugLogs();
}

TEST_F(ConsoleTest, WelcomeTextAndPromptOnTheFirstMessage) {
  EXPECT_EQ(gConsoleOpen, 1);
  EXPECT_EQ(current(), "#_");
  EXPECT_EQ(line(1), "");
  EXPECT_EQ(line(2), "WARNING! Some parameter changes may require you to reboot the game");
  EXPECT_EQ(std::string(gConsoleLog[200]), "Welcome to Tessel adjustment console");
}

// The open console takes the keys and characters, but a close request passes through to the loops.
TEST_F(ConsoleTest, AQuitPassesThroughTheOpenConsole) {
  ASSERT_EQ(gConsoleOpen, 1);
  EXPECT_EQ(send(MSG_QUIT, 0), static_cast<uint32_t>(MSG_QUIT));
  EXPECT_EQ(send(MSG_CHAR, 'a'), 0u);
  EXPECT_EQ(send(MSG_KEYDOWN, KEY_RETURN), 0u);
}

// KV_QY_CODE replaces the built-in access code: F11 then opens the console only for the replaced code.
TEST_F(ConsoleTest, TheAccessCodeSettingReplacesTheBuiltInOne) {
  key(F11);  // closed again: the fixture opened it with the built-in code
  ASSERT_EQ(gConsoleOpen, 0);
  const char* old = std::getenv("KV_QY_CODE");
  const std::string saved = old ? old : "";
  setenv("KV_QY_CODE", "1234", 1);
  qy_lock = 2860521;
  send(MSG_KEYDOWN, F11);
  const int withBuiltIn = gConsoleOpen;
  qy_lock = 1234;
  send(MSG_KEYDOWN, F11);
  const int withSetting = gConsoleOpen;
  if (withSetting) send(MSG_KEYDOWN, F11);
  if (old) setenv("KV_QY_CODE", saved.c_str(), 1);
  else unsetenv("KV_QY_CODE");
  EXPECT_EQ(withBuiltIn, 0) << "the built-in code still opened the console";
  EXPECT_EQ(withSetting, 1);
}

TEST_F(ConsoleTest, F11TogglesOnlyWithTheAccessCode) {
  EXPECT_EQ(send(MSG_KEYDOWN, F11), static_cast<uint32_t>(MSG_KEYDOWN));  // reaches the game unchanged
  EXPECT_EQ(gConsoleOpen, 0);
  EXPECT_EQ(send(MSG_CHAR, 'a'), static_cast<uint32_t>(MSG_CHAR));  // closed: untouched
  qy_lock = qyAccessCode() + 1;
  EXPECT_EQ(send(MSG_KEYDOWN, F11), static_cast<uint32_t>(MSG_KEYDOWN));
  EXPECT_EQ(gConsoleOpen, 0);
  qy_lock = qyAccessCode();
  key(F11);
  EXPECT_EQ(gConsoleOpen, 1);
  EXPECT_EQ(send(MSG_CHAR, 'a'), static_cast<uint32_t>(MSG_NONE));  // open: swallowed
  EXPECT_EQ(send(MSG_KEYDOWN, KEY_ESCAPE), static_cast<uint32_t>(MSG_NONE));
  EXPECT_EQ(current(), "#a_");
}

TEST_F(ConsoleTest, SetsAndShowsAdjustablesByName) {
  enter("tcon_x=100");
  EXPECT_FLOAT_EQ(tcon_x, 100.0f);
  EXPECT_EQ(line(1), "#tcon_x=100");
  EXPECT_EQ(current(), "#_");
  enter("TCON_X");
  EXPECT_EQ(line(2), "#TCON_X");
  EXPECT_EQ(line(1), "tcon_x = 100.000000");
  EXPECT_EQ(current(), "#_");
  enter("tcon_a1 0x10");
  EXPECT_EQ(tcon_a1, 16);
  enter("tcon_a1 12 ");
  EXPECT_EQ(tcon_a1, 16);
  EXPECT_EQ(line(1), "Error!");
  enter("nonsense 5");
  EXPECT_EQ(line(1), "Keyword not found: 'nonsense'");
}

TEST_F(ConsoleTest, ArgumentIsTheRestAfterOneSeparator) {
  enter("list  tcon_a");  // two blanks: the pattern keeps one
  EXPECT_EQ(line(3), "#list  tcon_a");
  EXPECT_EQ(line(2), "List of adjustables mathing pattern ' tcon_a'");
  EXPECT_EQ(line(1), "List of commands mathing pattern ' tcon_a'");
  enter("list tcon_a");
  EXPECT_EQ(line(5), "List of adjustables mathing pattern 'tcon_a'");
  EXPECT_EQ(line(4), "    1. tcon_a3");
  EXPECT_EQ(line(3), "    2. tcon_a2");
  EXPECT_EQ(line(2), "    3. tcon_a1");
  EXPECT_EQ(line(1), "List of commands mathing pattern 'tcon_a'");
  enter("  ==tcon_a2/7");  // leading separators skipped; '/' ends the keyword
  EXPECT_EQ(tcon_a2, 7);
  // A long pattern is repeated whole.
  const std::string longPattern = "tcon_" + std::string(70, 'q');
  enter("list " + longPattern);
  EXPECT_EQ(line(1), "List of commands mathing pattern '" + longPattern + "'");
}

TEST_F(ConsoleTest, SeparatorOnlyAndEmptyLinesPrintNothingButAreStored) {
  int before = gConsoleLine;
  enter(" =,;:/");
  key(KEY_RETURN);
  EXPECT_EQ(gConsoleLine, before + 2);
  EXPECT_EQ(line(2), "# =,;:/");
  EXPECT_EQ(line(1), "#");
  EXPECT_STREQ(gConsoleHistory[0], "");
  EXPECT_STREQ(gConsoleHistory[1], " =,;:/");
}

TEST_F(ConsoleTest, HistoryUpAndDown) {
  enter("tcon_a1=1");
  enter("tcon_a1=2");
  enter("tcon_a1=3");
  std::vector<std::string> shown;
  for (int i = 0; i < 4; ++i) {
    key(KEY_UP);
    shown.push_back(current());
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"#tcon_a1=3_", "#tcon_a1=2_", "#tcon_a1=1_", "#_"}));
  key(KEY_DOWN);
  EXPECT_EQ(current(), "#tcon_a1=1_");  // from the empty entry 3 back to entry 2
  key(KEY_DOWN);
  key(KEY_DOWN);
  EXPECT_EQ(current(), "#tcon_a1=3_");
  EXPECT_EQ(gHistoryCursor, 0);
  key(KEY_DOWN);  // from entry 0: nothing
  EXPECT_EQ(current(), "#tcon_a1=3_");
  key(KEY_RETURN);
  EXPECT_EQ(tcon_a1, 3);
  EXPECT_EQ(gHistoryCursor, -1);
}

TEST_F(ConsoleTest, TabCyclesThroughNamesWithThePrefix) {
  type("tcon_a");
  std::vector<std::string> offered;
  for (int i = 0; i < 4; ++i) {
    key(KEY_TAB);
    offered.push_back(current());
  }
  EXPECT_EQ(offered, (std::vector<std::string>{"#tcon_a3_", "#tcon_a2_", "#tcon_a1_", "#tcon_a3_"}));
  type("=");  // a character ends the run
  key(KEY_TAB);
  EXPECT_EQ(current(), "#tcon_a3=_");  // no name begins with it: the line stays as typed
  key(KEY_BACK);
  key(KEY_BACK);
  key(KEY_BACK);
  key(KEY_TAB);
  EXPECT_EQ(current(), "#tcon_a3_");
  // Completion reaches the command names after the adjustables.
  for (int i = 0; i < 20; ++i) key(KEY_BACK);
  EXPECT_EQ(current(), "#_");  // the prompt stays
  type("showV");
  key(KEY_TAB);
  EXPECT_EQ(current(), "#showVals_");
}

// Each completion reports its result where the program points the report (the level editor's message
// area), the empty result too.
static std::vector<std::string> gCompletionReports;
static void recordCompletion(const char* text) { gCompletionReports.push_back(text); }

TEST_F(ConsoleTest, CompletionReportsItsResultWhereTheReportIsPointed) {
  gCompletionReports.clear();
  gConsoleCompletionReport = recordCompletion;
  type("tcon_a");
  key(KEY_TAB);
  type("=");
  key(KEY_TAB);
  gConsoleCompletionReport = nullptr;
  EXPECT_EQ(gCompletionReports, (std::vector<std::string>{"bestcompletion = tcon_a3\n", "bestcompletion = \n"}));
}

TEST_F(ConsoleTest, TabOnAnEmptyLineOffersTheFirstNameAndStartsNoRun) {
  key(KEY_TAB);
  EXPECT_EQ(current(), std::string("#") + gAdjustables->name + "_");
  key(KEY_TAB);  // completes the offered name as if typed: the same name again
  EXPECT_EQ(current(), std::string("#") + gAdjustables->name + "_");
}

TEST_F(ConsoleTest, OutputLandsAboveTheInputLine) {
  type("tcon");
  consolePrintf("status %d\n", 7);
  consolePrintf("no line feed");
  EXPECT_EQ(line(1), "status 7");
  EXPECT_EQ(current(), "#tcon_");
}

TEST_F(ConsoleTest, ScrollbackAndTheLogWindow) {
  for (int i = 0; i < 250; ++i) key(KEY_PRIOR);
  EXPECT_EQ(gConsoleTop, 0);
  key(KEY_NEXT);
  EXPECT_EQ(gConsoleTop, 1);
  type("x");
  EXPECT_EQ(gConsoleTop, 200);
  for (int i = 0; i < 5; ++i) key(KEY_NEXT);
  EXPECT_EQ(gConsoleTop, 200);
}

TEST_F(ConsoleTest, TheLogKeepsTheNewest220Lines) {
  resetConsole();
  for (int i = 0; i < 19; ++i) consoleNewLine();
  EXPECT_EQ(gConsoleLine, 219);
  std::strcpy(gConsoleLog[0], "oldest");
  std::strcpy(gConsoleLog[1], "second");
  consoleNewLine();
  EXPECT_EQ(gConsoleLine, 219);
  EXPECT_STREQ(gConsoleLog[0], "second");
  EXPECT_STREQ(gConsoleLog[219], "");
}

// The log as a plain array that shifts every line up when a line is added past its end.
struct ShiftingLog {
  char lines[CONSOLE_LOG_LINES][CONSOLE_LINE_SIZE] = {};
  int current = CONSOLE_SCROLLBACK;
  void newLine() {
    if (++current >= CONSOLE_LOG_LINES) {
      std::memmove(lines[0], lines[1], sizeof(lines[0]) * (CONSOLE_LOG_LINES - 1));
      current = CONSOLE_LOG_LINES - 1;
    }
    lines[current][0] = 0;
  }
  void print(const std::string& text) {
    std::snprintf(lines[current], CONSOLE_LINE_SIZE, "%s", text.c_str());
    newLine();
  }
};

// Many logs' worth of lines of every length: after each one the whole window, bytes past the terminators
// included, is what shifting the whole log gives, through every return of the window to its store's start.
TEST_F(ConsoleTest, TheScrollingLogMatchesAShiftingLogByteForByte) {
  resetConsole();
  static ShiftingLog expected;
  expected = ShiftingLog{};
  for (int i = 0; i < 12 * CONSOLE_LOG_LINES; ++i) {
    const std::string text = "line " + std::to_string(i) + std::string(static_cast<size_t>(i * 7 % 100), 'a' + i % 26);
    std::snprintf(gConsoleLog[gConsoleLine], CONSOLE_LINE_SIZE, "%s", text.c_str());
    consoleNewLine();
    expected.print(text);
    ASSERT_EQ(gConsoleLine, expected.current) << "line " << i;
    ASSERT_EQ(std::memcmp(gConsoleLog[0], expected.lines[0], sizeof expected.lines), 0) << "line " << i;
  }
  // A reset empties the whole window wherever it stood.
  resetConsole();
  for (int i = 0; i < CONSOLE_LOG_LINES; ++i) ASSERT_EQ(gConsoleLog[i][0], 0) << "line " << i;
}

TEST_F(ConsoleTest, LinesNeverPassTheirLength) {
  type(std::string(300, 'k'));
  EXPECT_EQ(current().size(), 120u);
  EXPECT_EQ(current().back(), '_');
  std::string longText(300, 'p');
  consolePrintf("%s\n", longText.c_str());
  EXPECT_EQ(line(1), std::string(60, 'p'));
  EXPECT_EQ(line(2), std::string(120, 'p'));
  EXPECT_EQ(line(3), std::string(120, 'p'));
  EXPECT_EQ(current().size(), 120u);  // the input line came back whole
}

TEST_F(ConsoleTest, RemoteLinesOfANetworkGameRunOnlyWhenAllowed) {
  // No machine's environment changes the decision, which every machine of a game must share.
  setRemoteConsoleAllowedForTests(-1);
  setenv("KV_REMOTE_CONSOLE", "1", 1);
  EXPECT_FALSE(remoteConsoleAllowed());
  unsetenv("KV_REMOTE_CONSOLE");
  setRemoteConsoleAllowedForTests(0);
  executeRemoteCommand("tcon_a1=9", true);
  EXPECT_EQ(tcon_a1, 0);
  EXPECT_EQ(line(1), "Remote command (tcon_a1=9) refused.");
  setRemoteConsoleAllowedForTests(1);
  executeRemoteCommand("tcon_a1=9", true);
  EXPECT_EQ(tcon_a1, 9);
  EXPECT_EQ(line(1), "Remote command (tcon_a1=9) executed.");
  EXPECT_STREQ(gConsoleHistory[0], "tcon_a1=9");
}

TEST_F(ConsoleTest, RemoteLinesWithoutANetworkGameRunAsTyped) {
  // The local player is the only sender: no setting is needed, and the line is not another player's.
  setRemoteConsoleAllowedForTests(-1);
  executeRemoteCommand("tcon_a1=7", false);
  EXPECT_EQ(tcon_a1, 7);
  EXPECT_EQ(line(1), "Remote command (tcon_a1=7) executed.");
  EXPECT_STREQ(gConsoleHistory[0], "tcon_a1=7");
  EXPECT_FALSE(consoleLineIsRemote());
}

TEST_F(ConsoleTest, DrawsIntoTheFrameOnlyWhileOpen) {
  analysePixelFormat(PlatPixelMasks{0xF800, 0x07E0, 0x001F});
  std::vector<uint16_t> frame(640 * 480, 0x1234);
  uint16_t* savedPtr = gScreenPtr;
  int savedPitch = gScreenPitch;
  gScreenPtr = frame.data();
  gScreenPitch = 640 * 2;
  key(F11);
  drawConsole();
  EXPECT_EQ(frame[0], 0x1234);  // closed: nothing drawn
  key(F11);
  consolePrintf("HHHH\n");
  drawConsole();
  gScreenPtr = savedPtr;
  gScreenPitch = savedPitch;
  ASSERT_STREQ(gConsoleLog[gConsoleLine - 1], "HHHH");
  const uint16_t yellow = makeScreenPixel(255, 255, 0);
  EXPECT_EQ(yellow, 0xFFE0);
  EXPECT_EQ(frame[435 * 640 + 639], 0);       // the black panel's last pixel
  EXPECT_EQ(frame[436 * 640 + 0], 0x1234);    // below it the game shows through
  // The log line before the input line: its row of the window is its distance from the top line.
  int y = 45 + 20 * (gConsoleLine - 1 - gConsoleTop);
  EXPECT_EQ(frame[y * 640 + 0], yellow);
  EXPECT_EQ(frame[(y + 3) * 640 + 2], yellow);   // the bar of the H
  EXPECT_EQ(frame[(y + 1) * 640 + 2], 0);        // above the bar: background
  int white = 0;
  for (int x = 0; x < 100; ++x) white += frame[30 * 640 + x] == 0xFFFF;  // the title's top row
  EXPECT_GT(white, 0);
}

TEST_F(ConsoleTest, PrintingFromAnotherThreadKeepsTheInputLine) {
  type("tcon_a2=5");
  std::thread printer([] {
    for (int i = 0; i < 500; ++i) consolePrintf("net %d\n", i);
  });
  for (int i = 0; i < 200; ++i) {
    type("1");
    key(KEY_BACK);
  }
  printer.join();
  EXPECT_EQ(current(), "#tcon_a2=5_");
  EXPECT_EQ(line(1), "net 499");
  key(KEY_RETURN);
  EXPECT_EQ(tcon_a2, 5);
}

// ddump reads the log while a network thread prints into it (and scrolls it): every dumped line is a
// whole line as printed, never one caught while it was being moved or written.
TEST_F(ConsoleTest, DumpWhileAnotherThreadPrintsWritesOnlyWholeLines) {
  auto lineText = [](int n) {
    return "worker " + std::to_string(100000 + n) + " " + std::string(80, static_cast<char>('a' + n % 26));
  };
  resetConsole();  // no welcome text: every line the dump finds comes from the printer or the dump
  std::atomic<bool> done{false};
  std::atomic<int> printed{0};
  std::thread printer([&] {
    for (int n = 0; !done.load(); n = (n + 1) % 100000) {
      consolePrintf("%s\n", lineText(n).c_str());
      ++printed;
    }
  });
  // The dumps begin once the log is full, so each print scrolls it.
  while (printed.load() < 300) std::this_thread::yield();
  for (int i = 0; i < 300; ++i) executeConsoleLine("ddump");
  done = true;
  printer.join();
  closeDebugLogsForTests();
  const std::string log = dir.read("DEBUG.LOG");
  openDebugLogs();
  size_t at = 0;
  int workerLines = 0, torn = 0;
  std::string firstTorn;
  while (at < log.size()) {
    size_t end = log.find('\n', at);
    if (end == std::string::npos) end = log.size();
    const std::string l = log.substr(at, end - at);
    at = end + 1;
    if (l.empty() || l[0] == '#' || l == "Debugger log dumped") continue;
    const int n = l.size() > 13 && l.rfind("worker 1", 0) == 0 ? std::atoi(l.c_str() + 7) - 100000 : -1;
    if (n >= 0 && l == lineText(n)) {
      ++workerLines;
      continue;
    }
    if (!torn++) firstTorn = l;
  }
  EXPECT_GT(workerLines, 0);
  EXPECT_EQ(torn, 0) << "first: '" << firstTorn << "'";
}

// A section, key or value longer than a short field reaches the catalogue whole (it was cut to 63
// characters without a word), and reads back whole.
TEST_F(ConsoleTest, LongIniFieldsAreWrittenAndReadWhole) {
  const std::string key(20, 'k'), value(80, 'v');  // 114 characters with the command
  enter("setINI Head0," + key + "," + value);
  enter("getINI Head0," + key);
  EXPECT_EQ(line(1), key + "=" + value);
}

// A command whose work failed says so instead of staying silent as if it had worked.
TEST_F(ConsoleTest, FailedCommandsSaySo) {
  // A folder where the catalogue should be: the ini writer cannot read it, so it writes nothing.
  ASSERT_TRUE(std::filesystem::create_directory(dir.path() + "/tessel.ini"));
  enter("setINI Head0,Class,3");
  EXPECT_EQ(line(1), "Cannot write tessel.ini");
  std::filesystem::remove(dir.path() + "/tessel.ini");
  enter("setINI Head0,Class,3");
  EXPECT_EQ(line(1), "#setINI Head0,Class,3") << "a write that worked prints nothing";

  // A row whose handler this program lacks.
  ConsoleCommand* row = nullptr;
  for (int i = 0; i < gConsoleCommandCount; ++i)
    if (std::strcmp(gConsoleCommands[i].name, "doEarthquake") == 0) row = &gConsoleCommands[i];
  ASSERT_NE(row, nullptr);
  const auto savedHandler = row->handler;
  row->handler = nullptr;
  enter("doEarthquake 3");
  row->handler = savedHandler;
  EXPECT_EQ(line(1), "doEarthquake: not available yet in this program");
}
