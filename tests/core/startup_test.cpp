// Command-line switches and options, korvane.ini, and the single exit path.
#include "core/startup.h"
#include "core/adjust.h"
#include "core/lang.h"
#include "core/log.h"
#include "core/memory.h"
#include "platform/files.h"
#include "platform/input.h"
#include "platform/platform.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <cpuid.h>
#include <csignal>
#include <cstdlib>
#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <thread>

namespace {
struct StartupTest : ::testing::Test {
  void SetUp() override { resetStartupStateForTests(); }
  void TearDown() override { resetStartupStateForTests(); }
};
}  // namespace

TEST_F(StartupTest, SoundSwitches) {
  struct Case {
    const char* cmd;
    int noSound, mono, eightBit, mixRate, noCd;
  } cases[] = {
      {"", 0, 0, 0, 0, 0},
      {"-nosound", 1, 0, 0, 0, 0},
      {"nosound nocdaudio", 1, 0, 0, 0, 1},
      {"-mono -8bit", 0, 1, 1, 0, 0},
      {"-mixRate:44100", 0, 0, 0, 44100, 0},
      {"-mixRate:48000", 0, 0, 0, 0, 0},
      {"-mixRate:abc", 0, 0, 0, 0, 0},
      {"-mixRate:0", 0, 0, 0, 0, 0},
      {"-mixRate:-5", 0, 0, 0, 0, 0},
      {"-mixRate:22050 nomixhwd", 0, 0, 0, 22050, 0},
  };
  for (const Case& c : cases) {
    resetStartupStateForTests();
    parseSwitches(c.cmd);
    EXPECT_EQ(no_sound, c.noSound) << c.cmd;
    EXPECT_EQ(gSoundMono, c.mono) << c.cmd;
    EXPECT_EQ(gSound8Bit, c.eightBit) << c.cmd;
    EXPECT_EQ(gSoundMixRate, c.mixRate) << c.cmd;
    EXPECT_EQ(disable_cd, c.noCd) << c.cmd;
    EXPECT_EQ(sound_compatibility_mode, 1) << c.cmd;
  }
}

TEST_F(StartupTest, LateSwitches) {
  struct Case {
    const char* cmd;
    int swap, input, save;
  } cases[] = {
      {"", 2, 0, 0},          {"noretrace", 0, 0, 0},       {"test", 0, 0, 0},
      {"record", 2, 1, 0},    {"record savetga", 2, 2, 1},  {"record play", 2, 1, 0},
      {"play", 2, 2, 0},      {"savetga", 2, 2, 1},
  };
  for (const Case& c : cases) {
    resetStartupStateForTests();
    parseLateSwitches(c.cmd);
    EXPECT_EQ(gSwapInterval, c.swap) << c.cmd;
    EXPECT_EQ(gInputMode, c.input) << c.cmd;
    EXPECT_EQ(gScreenshotSeries, c.save) << c.cmd;
  }
}

TEST_F(StartupTest, Options) {
  parseOptions("-flev_05");
  EXPECT_STREQ(gLevelId, "lev_05");
  resetStartupStateForTests();
  parseOptions("-mono -F");
  EXPECT_STREQ(gLevelId, "");
  resetStartupStateForTests();
  parseOptions("-x -Wtraffic.bin -8bit");
  EXPECT_STREQ(gLevelId, "lev_01");
  EXPECT_EQ(gNetFileMode, 2);
  EXPECT_STREQ(gNetFileName, "traffic.bin");
  resetStartupStateForTests();
  parseOptions("-rreplay.dat");
  EXPECT_EQ(gNetFileMode, 1);
  EXPECT_STREQ(gNetFileName, "replay.dat");
}

// A value runs to the first blank or line feed only: a tab is part of it.
TEST_F(StartupTest, OptionValueEndsAtBlankOrLineFeed) {
  struct Case {
    const char* cmd;
    const char* level;
  } cases[] = {
      {"-flev\t05 x", "lev\t05"},
      {"-flev_05\n-mono", "lev_05"},
      {"-flev_05 -mono", "lev_05"},
      {"-flev_05", "lev_05"},
  };
  for (const Case& c : cases) {
    resetStartupStateForTests();
    parseOptions(c.cmd);
    EXPECT_STREQ(gLevelId, c.level) << c.cmd;
  }
}

// Registration order is the order of `list`, of TAB completion and of a new adjust.ini's rows.
TEST_F(StartupTest, AdjustablesRegisteredByTheirModules) {
  auto follows = [](const char* later, const char* earlier) {
    for (Adjustable* a = gAdjustables; a; a = a->next)
      if (std::strcmp(a->name, later) == 0) return a->next && std::strcmp(a->next->name, earlier) == 0;
    return false;
  };
  EXPECT_TRUE(follows("new_stress", "bg_sound_volume"));
  EXPECT_TRUE(follows("disable_cd", "cd_volume_fade"));
  EXPECT_TRUE(follows("first_game_track", "disable_cd"));
}

// The MMX answer comes from the processor, never from the environment; the access code is 2860521
// unless KV_QY_CODE replaces it.
TEST_F(StartupTest, AccessCodeSettingAndMmxFromTheProcessor) {
  setenv("KV_MMX", "0", 1);
  const uint8_t savedMmx = gMmxPresent;
  detectCpu();
  const uint8_t mmx = gMmxPresent;
  gMmxPresent = savedMmx;
  unsetenv("KV_MMX");
  unsigned a = 0, b = 0, c = 0, d = 0;
  ASSERT_TRUE(__get_cpuid(1, &a, &b, &c, &d));
  EXPECT_EQ(mmx, (d >> 23) & 1u);

  unsetenv("KV_QY_CODE");
  EXPECT_EQ(qyAccessCode(), 2860521);
  setenv("KV_QY_CODE", "1234", 1);
  const int32_t code = qyAccessCode();
  const int32_t savedLock = qy_lock;
  qy_lock = 2860521;
  const bool defaultStillOpens = qyUnlocked();
  qy_lock = 1234;
  const bool settingOpens = qyUnlocked();
  qy_lock = savedLock;
  unsetenv("KV_QY_CODE");
  EXPECT_EQ(code, 1234);
  EXPECT_FALSE(defaultStillOpens) << "the built-in code still unlocks once replaced";
  EXPECT_TRUE(settingOpens);
}

// A level ID longer than 31 characters is cut, and the cut is logged; one that fits logs no cut.
// An access code setting that is not a whole number of 32 bits is refused with a logged line and
// unlocks nothing, whatever qy_lock holds (read as a number, "secret" became 0, the lock's default).
TEST_F(StartupTest, AccessCodeThatIsNotAWholeNumberLocksEverything) {
  const int32_t savedLock = qy_lock;
  const struct {
    const char* setting;
    bool accepted;
    int32_t code;
  } cases[] = {{"secret", false, 0},          {" ", false, 0},           {"12ab", false, 0},
               {"1.5", false, 0},             {"-", false, 0},           {"0x10", false, 0},
               {"2147483648", false, 0},      {"99999999999", false, 0}, {"1234", true, 1234},
               {"-7", true, -7},              {"+42", true, 42},         {"0", true, 0},
               {"2147483647", true, 2147483647}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting);
    // Another refused value first: each value's line is written when it is met anew.
    setenv("KV_QY_CODE", "~", 1);
    (void)qyUnlocked();
    ScopedTempDir dir;
    openDebugLogs();
    setenv("KV_QY_CODE", c.setting, 1);
    const int32_t code = qyAccessCode();
    qy_lock = 0;
    const bool zeroOpens = qyUnlocked();
    qy_lock = code;
    const bool ownCodeOpens = qyUnlocked();
    closeDebugLogsForTests();
    const std::string log = dir.read("DEBUG.LOG");
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(ownCodeOpens, c.accepted);
    EXPECT_EQ(zeroOpens, c.accepted && c.code == 0);
    const std::string line =
        "KV_QY_CODE \"" + std::string(c.setting) + "\" is not a whole number: the developer console, keys and editor stay locked\n";
    EXPECT_EQ(log.find(line) != std::string::npos, !c.accepted) << log;
  }
  unsetenv("KV_QY_CODE");
  qy_lock = savedLock;
}

TEST_F(StartupTest, LongOptionValuesAreBounded) {
  ScopedTempDir dir;
  openDebugLogs();
  parseOptions(("-f" + std::string(31, 'b')).c_str());
  EXPECT_EQ(std::strlen(gLevelId), 31u);
  parseOptions(("-f" + std::string(500, 'a')).c_str());
  EXPECT_EQ(std::string(gLevelId), std::string(31, 'a'));
  closeDebugLogsForTests();
  const std::string log = dir.read("DEBUG.LOG");
  EXPECT_NE(log.find("Level ID of 500 characters is too long: cut to 31\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("Level ID of 31 characters"), std::string::npos) << log;
}

// A refused traffic file name is logged.
TEST_F(StartupTest, RefusedTrafficFileNameIsLogged) {
  ScopedTempDir dir;
  openDebugLogs();
  parseOptions(("-w" + std::string(120, 'a')).c_str());
  closeDebugLogsForTests();
  EXPECT_EQ(gNetFileMode, 0);
  const std::string log = dir.read("DEBUG.LOG");
  EXPECT_NE(log.find("Traffic file name of 120 characters is too long (at most 99): no traffic file\n"),
            std::string::npos)
      << log;
}

// A traffic file's name holds at most 99 characters; a longer one is refused whole (cut, it would name
// another file) and the game has no traffic file.
TEST_F(StartupTest, TrafficFileNamesOfAtMost99Characters) {
  const struct {
    const char* option;
    size_t length;
    int mode;  // what the option leaves
  } cases[] = {{"-w", 99, 2}, {"-r", 99, 1}, {"-w", 100, 0}, {"-r", 500, 0}};
  for (const auto& c : cases) {
    resetStartupStateForTests();
    const std::string name(c.length, 'a');
    parseOptions((std::string(c.option) + name + " -8bit").c_str());
    EXPECT_EQ(gNetFileMode, c.mode) << c.option << " " << c.length;
    EXPECT_STREQ(gNetFileName, c.mode ? name.c_str() : "") << c.option << " " << c.length;
  }
}

TEST_F(StartupTest, ConfigReadAndWrittenBack) {
  ScopedTempDir dir;
  dir.write("korvane.ini", "[display]\nDevice=1\n\n[config]\nMusicVolume=55\nGamma=0.05\nFiltering=257\n");
  loadConfig();
  EXPECT_EQ(gMusicVolume, 55);
  EXPECT_EQ(gSoundFxVolume, 95);
  EXPECT_EQ(gFiltering, 1);  // truncated to a byte
  EXPECT_FLOAT_EQ(gGamma, 0.05f);
  gMusicVolume = 12;
  saveConfig();
  resetStartupStateForTests();
  loadConfig();
  EXPECT_EQ(gMusicVolume, 12);
  std::string text = dir.read("korvane.ini");
  EXPECT_NE(text.find("[display]\nDevice=1\n"), std::string::npos) << text;
}

namespace {
int countOf(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}
}  // namespace

// Damaged korvane.ini files: the settings are read past the damage, and the file is never zeroed or
// changed for the worse at exit.
TEST_F(StartupTest, DamagedConfigFilesAreNeverZeroedOrMadeWorse) {
  ScopedTempDir dir;
  const std::string bom = "\xEF\xBB\xBF";
  const char junk[] = "\x01\0\xff\xfe[config]\0\n\x80\x81";
  struct Case {
    const char* name;
    std::string text;
    bool unchanged;  // left byte for byte as it was
    int music, effects;
    float gamma;
    std::string kept;  // text the written file still holds
  } cases[] = {
      {"byte-order mark", bom + "[config]\nMusicVolume=55\nGamma=2.0\n", false, 55, 95, 2.0f, bom + "[config]\n"},
      {"empty", "", false, 30, 95, 1.0f, "[config]\n"},
      {"the launcher's sections only", "[display]\nDevice=1\n", false, 30, 95, 1.0f, "[display]\nDevice=1\n"},
      {"text junk", "not an ini file\nat all\n", true, 30, 95, 1.0f, ""},
      {"binary junk", std::string(junk, sizeof junk - 1), true, 30, 95, 1.0f, ""},
      {"cut in half", "[config]\nLastSidePlayed=2\nMusicVolume=55\nSoundFXVol", false, 55, 95, 1.0f, "LastSidePlayed=2"},
      {"not a number and huge", "[config]\nGamma=nan\nMusicVolume=2147483648\nSoundFXVolume=-99999999999\n", false, 30,
       95, 1.0f, "Gamma=nan\nMusicVolume=2147483648\nSoundFXVolume=-99999999999\n"},
      {"infinite gamma", "[config]\nGamma=-inf\n", false, 30, 95, 1.0f, "Gamma=-inf\n"},
      // A file with our section is ours, whatever else it holds: its settings are read, and the lines
      // that are not ours are written back as they stood.
      {"text before the header", "junk text before any header\n[config]\nMusicVolume=50\n", false, 50, 95, 1.0f,
       "junk text before any header\n\n[config]\nMusicVolume=50"},
      {"binary bytes after the header", std::string("[config]\nMusicVolume=50\n\x01\x02\0junk\n", 32), false, 50, 95,
       1.0f, std::string("\x01\x02\0junk\n", 8)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    resetStartupStateForTests();
    dir.write("korvane.ini", c.text);
    loadConfig();
    EXPECT_EQ(gMusicVolume, c.music);
    EXPECT_EQ(gSoundFxVolume, c.effects);
    EXPECT_EQ(gGamma, c.gamma);
    saveConfig();
    const std::string after = dir.read("korvane.ini");
    if (c.unchanged) {
      EXPECT_EQ(after, c.text);
      continue;
    }
    EXPECT_EQ(countOf(after, "[config]"), 1) << after;
    EXPECT_NE(after.find(c.kept), std::string::npos) << after;
    EXPECT_EQ(after.find("-2147483648"), std::string::npos) << after;
    // What was written reads back as what the program ran with.
    resetStartupStateForTests();
    loadConfig();
    EXPECT_EQ(gMusicVolume, c.music);
    EXPECT_EQ(gSoundFxVolume, c.effects);
    EXPECT_EQ(gGamma, c.gamma);
  }
}

// Only a program that read korvane.ini writes it back: the developer tools never do.
TEST_F(StartupTest, ConfigIsNotWrittenWithoutBeingRead) {
  ScopedTempDir dir;
  const std::string text = "[config]\nMusicVolume=55\n";
  dir.write("korvane.ini", text);
  gMusicVolume = 12;
  saveConfig();
  EXPECT_EQ(dir.read("korvane.ini"), text);
}

namespace {
int gExitCode = -1;
int gExitCalls = 0;
void recordExit(int code) {
  gExitCode = code;
  ++gExitCalls;
}
std::string gStartedProgram;
int recordStart(const char* path, const char*) {
  gStartedProgram = path;
  return 1234;
}
int gNestedReturned = 0;
void nestedQuit() {
  quitOnError("second fatal error\n");
  ++gNestedReturned;
}
// Whether a fatal error met on another thread while the exit runs came back to its caller (a worker
// stopping cooperatively must get to its stop flag).
bool gOtherThreadReturned = false;
void quitFromAnotherThread() {
  std::packaged_task<void()> task([] { quitOnError("fatal error on a worker\n"); });
  std::future<void> done = task.get_future();
  std::thread worker(std::move(task));
  gOtherThreadReturned = done.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
  if (gOtherThreadReturned) worker.join();
  else worker.detach();
}
}  // namespace

TEST_F(StartupTest, QuitOnErrorIsOneShotAndFatalCodesAreNotZero) {
  ScopedTempDir dir;
  openDebugLogs();
  setExitFunctionForTests(recordExit);
  resetQuitStateForTests();
  gExitCalls = 0;
  addExitHook(nestedQuit);
  quitOnError("first fatal error %d\n", 7);
  EXPECT_EQ(gExitCalls, 1);
  EXPECT_EQ(gExitCode, EXIT_FATAL);
  EXPECT_EQ(gNestedReturned, 1);  // the nested call returned to its caller

  resetQuitStateForTests();
  quitNormally();
  EXPECT_EQ(gExitCode, EXIT_NORMAL_END);

  resetQuitStateForTests();
  gRunLauncherOnExit = 1;
  gStartedProgram.clear();
  setStartProgramForTests(recordStart);
  quitNormally();
  setStartProgramForTests(nullptr);
  EXPECT_EQ(gExitCode, EXIT_TO_LAUNCHER);
  // The launcher one directory above the game's program.
  EXPECT_EQ(gStartedProgram, platExecutableDir() + "/../korvane");
  gRunLauncherOnExit = 0;
  setExitFunctionForTests(nullptr);
  resetQuitStateForTests();
  closeDebugLogsForTests();
  std::string log = dir.read("DEBUG.LOG");
  size_t closing = log.find("closing log file\nfirst fatal error 7\n");
  EXPECT_NE(closing, std::string::npos) << log;
  EXPECT_EQ(log.find("second fatal error"), std::string::npos);
}

// Fatal texts without a line feed of their own (the texture loader's, every errorBox text) end their
// line in the log, so the next line starts on a line of its own; a text that has one gets no second.
TEST_F(StartupTest, EveryFatalTextEndsItsLineInTheLog) {
  const struct {
    const char* text;
    bool box;
    const char* logged;
  } cases[] = {
      {"Unsupported texture format", false, "Unsupported texture format\n"},
      {"Unable to load 256 color PCX file (menu.pcx).", false, "Unable to load 256 color PCX file (menu.pcx).\n"},
      {"Out of memory", true, "Out of memory\n"},
      {"Wrong file format (a.3df)\n", false, "Wrong file format (a.3df)\n"},
  };
  setExitFunctionForTests(recordExit);
  setFatalEchoForTests(false);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ScopedTempDir dir;
    openDebugLogs();
    resetQuitStateForTests();
    if (c.box) errorBox("%s", c.text);
    else quitOnError("%s", c.text);
    closeDebugLogsForTests();
    const std::string log = dir.read("DEBUG.LOG");
    const std::string logged = c.logged;
    // Written twice, each time a whole line: after "Quitting due to an error..." and as the log's last line.
    EXPECT_EQ(countOf(log, logged), 2) << log;
    const std::string last = "closing log file\n" + logged;
    ASSERT_GE(log.size(), last.size()) << log;
    EXPECT_EQ(log.substr(log.size() - last.size()), last) << log;
    EXPECT_EQ(log.find(logged + "\n"), std::string::npos) << log;
  }
  setFatalEchoForTests(true);
  setExitFunctionForTests(nullptr);
  resetQuitStateForTests();
}

namespace {
int gDisplayShutdowns = 0;
// A second shutdown of the display is the fault: the test's child process says so by its exit code.
void countDisplayShutdown() {
  if (++gDisplayShutdowns > 1) std::_Exit(9);
}
void releaseDataPastTheMemory() {
  setMemoryLimitForTests(static_cast<size_t>(memoryCurrent()) + 16);
  allocMemory(1024, "test", 0);
}
}  // namespace

// Memory that runs out while the exit releases the level data ends the process at once (code 3), with the
// allocator's text as the log's last line: the exit is not started again from inside itself (no second
// display shutdown, no message box over a half-released program).
TEST_F(StartupTest, MemoryThatRunsOutWhileEndingEndsTheProcessAtOnce) {
  ScopedTempDir dir;
  const char* const text1125 = languageTextOrNull(1125);
  const std::string outOfMemory = text1125 ? text1125 : "Out of memory";
  const std::string savedStyle = GTEST_FLAG_GET(death_test_style);
  // The child writes DEBUG.LOG into this test's directory, which a forked child shares; its end must be
  // waited for (a start of the launcher leaves the children unwaited).
  GTEST_FLAG_SET(death_test_style, "fast");
  const auto savedChildSignal = std::signal(SIGCHLD, SIG_DFL);
  EXPECT_EXIT(
      {
        closeDebugLogsForTests();
        openDebugLogs();
        setFatalEchoForTests(false);
        QuitHooks hooks;
        hooks.shutdownDisplay = countDisplayShutdown;
        hooks.releaseData = releaseDataPastTheMemory;
        setQuitHooks(hooks);
        quitOnError("Unsupported texture format");
        std::_Exit(8);
      },
      ::testing::ExitedWithCode(EXIT_FATAL), "");
  std::signal(SIGCHLD, savedChildSignal);
  GTEST_FLAG_SET(death_test_style, savedStyle);
  const std::string log = dir.read("DEBUG.LOG");
  const std::string end = "Unsupported texture format\nStopping cd\n" + outOfMemory + "\n";
  ASSERT_GE(log.size(), end.size()) << log;
  EXPECT_EQ(log.substr(log.size() - end.size()), end) << log;
  EXPECT_EQ(log.find("closing log file"), std::string::npos) << log;
}

namespace {
std::string gBoxLog;
void keepBoxLines(const char* text) {
  if (std::strncmp(text, "MessageBox [", 12) == 0) gBoxLog += text;
}
}  // namespace

// The error box's caption is language text 1015; before the texts are loaded that entry is still empty
// and the box shows the system's own caption, not "NO_STRING".
TEST_F(StartupTest, TheErrorBoxCaptionIsText1015OrTheSystemsOwnBeforeTheTextsLoad) {
  ScopedTempDir dir;
  openDebugLogs();
  setExitFunctionForTests(recordExit);
  setFatalEchoForTests(false);
  platSetLogSink(keepBoxLines);
  const char* const saved = gLanguageText[1015];
  const struct {
    const char* text1015;
    const char* line;
  } cases[] = {
      {nullptr, "MessageBox [Error]: No floating-point unit\n"},
      {"Korvane has to stop", "MessageBox [Korvane has to stop]: No floating-point unit\n"},
  };
  for (const auto& c : cases) {
    gLanguageText[1015] = c.text1015;
    gBoxLog.clear();
    gExitCalls = 0;
    resetQuitStateForTests();
    errorBox("No floating-point unit");
    EXPECT_EQ(gExitCalls, 1);
    EXPECT_EQ(gBoxLog, c.line);
  }
  gLanguageText[1015] = saved;
  platSetLogSink(nullptr);
  setFatalEchoForTests(true);
  setExitFunctionForTests(nullptr);
  resetQuitStateForTests();
  closeDebugLogsForTests();
}

TEST_F(StartupTest, QuitOnErrorOnAnotherThreadDuringTheExitReturns) {
  ScopedTempDir dir;
  openDebugLogs();
  setExitFunctionForTests(recordExit);
  resetQuitStateForTests();
  gExitCalls = 0;
  gOtherThreadReturned = false;
  addExitHook(quitFromAnotherThread);
  quitOnError("first fatal error\n");
  EXPECT_TRUE(gOtherThreadReturned);
  EXPECT_EQ(gExitCalls, 1);
  setExitFunctionForTests(nullptr);
  resetQuitStateForTests();
  closeDebugLogsForTests();
  const std::string log = dir.read("DEBUG.LOG");
  EXPECT_EQ(log.find("fatal error on a worker"), std::string::npos) << log;
}

// A fatal error met on a worker thread while the main thread runs its loop (drawing, taking events).
namespace {
std::atomic<int> gWorkerExits{0};
std::atomic<std::thread::id> gExitThread{}, gDisplayShutThread{};
std::atomic<bool> gExitSeenByWorker{false};
void recordExitThread(int code) {
  gExitCode = code;
  gExitThread = std::this_thread::get_id();
  ++gWorkerExits;
}
void recordDisplayShutdown() { gDisplayShutThread = std::this_thread::get_id(); }

struct WorkerFatalTest : ::testing::Test {
  ScopedTempDir dir;
  void SetUp() override {
    openDebugLogs();
    resetQuitStateForTests();
    setExitFunctionForTests(recordExitThread);
    setFatalEchoForTests(false);
    QuitHooks hooks;
    hooks.shutdownDisplay = recordDisplayShutdown;
    setQuitHooks(hooks);
    gWorkerExits = 0;
    gExitCode = -1;
    gExitThread = std::thread::id();
    gDisplayShutThread = std::thread::id();
    gExitSeenByWorker = false;
  }
  void TearDown() override {
    platShutdown();
    setQuitHooks(QuitHooks{});
    setFatalEchoForTests(true);
    setExitFunctionForTests(nullptr);
    resetQuitStateForTests();
    closeDebugLogsForTests();
  }
  void startPlatform() {
    PlatformOptions o;
    o.forceHeadless = true;
    ASSERT_TRUE(platInit(o));
  }
  // The worker meets the fatal error; what it finds when the call comes back is recorded.
  static std::thread raiseOnWorker(bool box) {
    return std::thread([box] {
      if (box) errorBox("Out of memory on a worker\n");
      else quitOnError("Free index not found\n");
      gExitSeenByWorker = gWorkerExits.load() == 1;
    });
  }
  std::string lastLogLines() {
    closeDebugLogsForTests();
    const std::string log = dir.read("DEBUG.LOG");
    openDebugLogs();
    const size_t at = log.rfind("closing log file\n");
    return at == std::string::npos ? std::string() : log.substr(at);
  }
};
}  // namespace

TEST_F(WorkerFatalTest, TheMainThreadTakesTheExitAtItsNextPumpAndTheWorkerWaits) {
  startPlatform();
  struct Case {
    bool box;
    const char* message;
  };
  for (const Case& c : {Case{false, "Free index not found\n"}, Case{true, "Out of memory on a worker\n"}}) {
    SCOPED_TRACE(c.message);
    resetQuitStateForTests();
    setExitFunctionForTests(recordExitThread);
    gWorkerExits = 0;
    gExitSeenByWorker = false;
    std::thread worker = raiseOnWorker(c.box);
    // The main loop goes on drawing (here: sleeping, which takes the window's events) until the exit.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (gWorkerExits.load() == 0 && std::chrono::steady_clock::now() < end) platSleep(5);
    worker.join();
    ASSERT_EQ(gWorkerExits.load(), 1);
    EXPECT_EQ(gExitCode, EXIT_FATAL);
    EXPECT_EQ(gExitThread.load(), std::this_thread::get_id());
    EXPECT_EQ(gDisplayShutThread.load(), std::this_thread::get_id());
    // The worker did not come back before the exit had run.
    EXPECT_TRUE(gExitSeenByWorker.load());
    EXPECT_EQ(lastLogLines(), std::string("closing log file\n") + c.message);
  }
}

TEST_F(WorkerFatalTest, AWorkerRunsTheExitItselfWhenNoMainThreadTakesIt) {
  // No platform: no main thread takes events (a tool, a test), so the worker runs the exit at once.
  std::thread first = raiseOnWorker(false);
  first.join();
  EXPECT_EQ(gWorkerExits.load(), 1);
  EXPECT_NE(gExitThread.load(), std::this_thread::get_id());

  // A main thread that takes no events in time (it waits for that worker): the worker runs the exit.
  resetQuitStateForTests();
  setFatalHandoverWaitForTests(50);
  gWorkerExits = 0;
  startPlatform();
  std::thread second = raiseOnWorker(false);
  second.join();
  EXPECT_EQ(gWorkerExits.load(), 1);
  EXPECT_NE(gExitThread.load(), std::this_thread::get_id());
  EXPECT_EQ(lastLogLines(), "closing log file\nFree index not found\n");
  // A later pump finds nothing to take.
  platPumpEvents();
  EXPECT_EQ(gWorkerExits.load(), 1);
}
