// The input state, the keys.log format and the pump's record and playback modes.
#include "ui/main_window.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <cstring>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/startup.h"
#include "game/startup.h"
#include "logic/logic.h"
#include "platform/platform.h"
#include "tests/support/fatal_capture.h"

namespace {
InputMessage msg(uint32_t code, uint32_t param, int x = 0, int y = 0) {
  InputMessage m{};
  m.message = code;
  m.param = param;
  m.x = x;
  m.y = y;
  return m;
}

class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetInputStateForTests();
    platClearInput();
    // Headless input asks to quit once its script is spent: a far-off line keeps the runs going.
    platSetInputScriptText("1000000 quit\n");
    gInputMode = 0;
  }
  void TearDown() override {
    resetInputStateForTests();
    platClearInput();
    gInputMode = 0;
  }
  FatalCapture capture;
};

TEST_F(InputTest, TrackingChangesTheTableAsTheMessagesSay) {
  struct Step {
    InputMessage m;
    uint32_t key;
    bool down;
  };
  const Step steps[] = {
      {msg(MSG_KEYDOWN, 'A'), 'A', true},
      {msg(MSG_SYSKEYDOWN, KEY_MENU), KEY_MENU, false},  // system keys never enter the table
      {msg(MSG_KEYUP, 'A'), 'A', false},
      {msg(MSG_LBUTTONDOWN, 1, 10, 20), KEY_LBUTTON, true},
      {msg(MSG_RBUTTONDOWN, 2, 11, 21), KEY_RBUTTON, true},
      {msg(MSG_LBUTTONUP, 0, 12, 22), KEY_LBUTTON, false},
      {msg(MSG_KEYDOWN, 300), 300, false},  // outside the table: ignored
  };
  gInputMode = 1;
  for (const Step& s : steps) {
    InputMessage m = s.m;
    trackInputState(&m);
    EXPECT_EQ(isKeyDown(s.key), s.down) << std::hex << s.m.message;
  }
  int x = 0, y = 0;
  getMousePosition(&x, &y);
  EXPECT_EQ(x, 12);
  EXPECT_EQ(y, 22);
  setMousePosition(900, -5);
  getMousePosition(&x, &y);
  EXPECT_EQ(x, 639);
  EXPECT_EQ(y, 0);
}

TEST_F(InputTest, EntryLayoutIsThirtySevenBytesOfLittleEndianWords) {
  InputMessage m = msg(MSG_LBUTTONDOWN, 1, 300, 200);
  m.time = 0x01020304;
  uint8_t e[KEYS_LOG_MESSAGE_SIZE];
  encodeKeysLogMessage(m, 7, 301, 202, e);
  const uint8_t expected[KEYS_LOG_MESSAGE_SIZE] = {
      1,    7, 0, 0, 0,  0x01, 0x02, 0, 0,  1, 0, 0, 0,  44, 1, 200, 0,  4, 3, 2, 1,
      44, 1, 0, 0,  200, 0, 0, 0,  45, 1, 0, 0,  202, 0, 0, 0};
  EXPECT_EQ(std::memcmp(e, expected, sizeof e), 0);
  InputMessage back{};
  int mx = 0, my = 0;
  ASSERT_TRUE(decodeKeysLogMessage(e + 1, &back, &mx, &my));
  EXPECT_EQ(back.message, m.message);
  EXPECT_EQ(back.x, 300);
  EXPECT_EQ(back.y, 200);
  EXPECT_EQ(back.time, m.time);
  EXPECT_EQ(mx, 301);
  EXPECT_EQ(my, 202);
  for (uint32_t code : {0u, 0x12u, 0xFFu, 0x109u, 0x1FFu, 0x20Au})
    EXPECT_FALSE(isInputMessage(code)) << code;
  for (uint32_t code : {0x100u, 0x108u, 0x200u, 0x209u}) EXPECT_TRUE(isInputMessage(code)) << code;
}

// A session: messages posted by the frames, and per frame what a screen would see.
struct Session {
  bool injectRecorded = true;   // the recording's input
  bool injectOther = false;     // a person touching keys and mouse during playback
  int frame = 0;
  std::string trace;
};

bool onMessage(const InputMessage& m, void* user) {
  auto* s = static_cast<Session*>(user);
  if (isInputMessage(m.message))
    s->trace += "m" + std::to_string(m.message) + ":" + std::to_string(m.param) + "," + std::to_string(m.x) + "," +
                std::to_string(m.y) + " ";
  return true;
}

void onFrame(void* user) {
  auto* s = static_cast<Session*>(user);
  int x = 0, y = 0;
  getMousePosition(&x, &y);
  s->trace += "f" + std::to_string(s->frame) + " mouse " + std::to_string(x) + "," + std::to_string(y) + " keys";
  for (int k = 0; k < 256; ++k)
    if (isKeyDown(k)) s->trace += " " + std::to_string(k);
  s->trace += "\n";
  ++s->frame;
  if (s->injectRecorded) {
    switch (s->frame) {
      case 1: platPostMessage(msg(MSG_KEYDOWN, 'A')); platPostMessage(msg(MSG_CHAR, 'a')); break;
      case 2: platPostMessage(msg(MSG_MOUSEMOVE, 0, 700, 500)); break;
      case 4: platPostMessage(msg(MSG_LBUTTONDOWN, 1, 10, 20)); platPostMessage(msg(MSG_LBUTTONUP, 0, 11, 21)); break;
      case 5: platPostMessage(msg(MSG_KEYUP, 'A')); platPostMessage(msg(MSG_ACTIVATEAPP, 1)); break;
      case 6: platPostMessage(msg(MSG_RBUTTONDOWN, 2, 100, 90)); break;
      default: break;
    }
  }
  if (s->injectOther && s->frame % 2 == 0) {
    platPostMessage(msg(MSG_KEYDOWN, 'Z'));
    platPostMessage(msg(MSG_MOUSEMOVE, 0, 5, 5));
  }
}

std::string runSession(Session* s, int frames) {
  InputLoopHooks hooks{onMessage, onFrame, s};
  EXPECT_EQ(runInputLoop(hooks, frames), frames);
  return s->trace;
}

TEST_F(InputTest, PlaybackRepeatsTheRecordedSessionWhateverThePersonDoes) {
  constexpr int FRAMES = 9;
  gInputMode = 1;
  openKeysLog();
  ASSERT_TRUE(keysLogOpen());
  Session recording;
  const std::string recorded = runSession(&recording, FRAMES);
  closeKeysLog();
  // One idle byte per frame plus 37 bytes for each of the seven keyboard and mouse messages (the
  // activation is not input: neither written nor replayed).
  EXPECT_EQ(capture.dir().read("keys.log").size(), FRAMES * KEYS_LOG_IDLE_SIZE + 7 * KEYS_LOG_MESSAGE_SIZE);
  EXPECT_NE(recorded.find("mouse 639,479"), std::string::npos);  // the move to (700, 500), clamped
  EXPECT_NE(recorded.find("f6 mouse 100,90 keys 2\n"), std::string::npos) << recorded;

  resetInputStateForTests();
  platClearInput();
  platSetInputScriptText("1000000 quit\n");
  gInputMode = 2;
  openKeysLog();
  Session playback;
  playback.injectRecorded = false;
  playback.injectOther = true;
  EXPECT_EQ(runSession(&playback, FRAMES), recorded);
  EXPECT_EQ(capture.exitCount(), 0);

  // One poll more than recorded: the end of the file stops the program.
  InputMessage m{};
  EXPECT_FALSE(peekInputMessage(&m, true));
  EXPECT_FALSE(peekInputMessage(&m, true));
  EXPECT_EQ(capture.fatalMessage(), "Kuniec\n");
  EXPECT_FALSE(keysLogOpen());
}

TEST_F(InputTest, IdleRecordingIsZeroBytesOnly) {
  gInputMode = 1;
  openKeysLog();
  Session s;
  s.injectRecorded = false;
  runSession(&s, 5);
  closeKeysLog();
  EXPECT_EQ(capture.dir().read("keys.log"), std::string(5, '\0'));
}

// A recorded key message's cursor fields hold where the cursor stood (the last mouse message), not zeros;
// a mouse message's hold its own position.
TEST_F(InputTest, RecordedKeyMessagesCarryTheCursorPosition) {
  gInputMode = 1;
  openKeysLog();
  ASSERT_TRUE(keysLogOpen());
  platPostMessage(msg(MSG_MOUSEMOVE, 0, 50, 60));
  platPostMessage(msg(MSG_KEYDOWN, 'A'));
  InputMessage m{};
  ASSERT_TRUE(peekInputMessage(&m, true));
  ASSERT_TRUE(peekInputMessage(&m, true));
  closeKeysLog();
  const std::string file = capture.dir().read("keys.log");
  ASSERT_EQ(file.size(), 2u * KEYS_LOG_MESSAGE_SIZE);
  auto word = [&file](size_t at) {
    uint32_t v = 0;
    std::memcpy(&v, file.data() + at, 4);
    return v;
  };
  for (size_t entry : {size_t{0}, size_t{KEYS_LOG_MESSAGE_SIZE}}) {
    EXPECT_EQ(word(entry + 21), 50u) << entry;
    EXPECT_EQ(word(entry + 25), 60u) << entry;
  }
  EXPECT_EQ(word(KEYS_LOG_MESSAGE_SIZE + 5), static_cast<uint32_t>(MSG_KEYDOWN));
}

// Until the first mouse message the game's own mouse position is the screen's centre, away from the
// edges that scroll the view.
TEST_F(InputTest, TheGamesMousePositionStartsAtTheCentre) {
  for (int mode : {1, 2}) {
    gInputMode = mode;
    int x = -1, y = -1;
    getMousePosition(&x, &y);
    EXPECT_EQ(x, 320) << mode;
    EXPECT_EQ(y, 240) << mode;
  }
}

TEST_F(InputTest, DamagedKeysLogEndsPlaybackWithALogLine) {
  uint8_t click[KEYS_LOG_MESSAGE_SIZE];
  encodeKeysLogMessage(msg(MSG_LBUTTONDOWN, 1, 10, 20), 1, 10, 20, click);
  const std::string entry(reinterpret_cast<const char*>(click), sizeof click);
  std::string notInput = entry;
  notInput[5] = 0x12;  // a quit message
  notInput[6] = 0;
  struct Case {
    const char* what;
    std::string file;
    int messagesBefore;  // recorded messages handed out before the end
    const char* logLine;
  };
  const Case cases[] = {
      {"empty file", "", 0, nullptr},
      {"cut inside an entry", entry + std::string("\0", 1) + entry.substr(0, 20), 1, "keys.log: entry cut short at byte 58"},
      {"unknown entry kind", std::string("\0\x07", 2), 0, "keys.log: unknown entry kind at byte 2"},
      {"a message that is not input", notInput, 0, "keys.log: not an input message at byte 37"},
  };
  for (const Case& c : cases) {
    capture.dir().write("keys.log", c.file);
    resetInputStateForTests();
    gInputMode = 2;
    openKeysLog();
    InputMessage m{};
    int messages = 0;
    for (int poll = 0; poll < 6; ++poll)
      if (peekInputMessage(&m, true)) ++messages;
    EXPECT_EQ(messages, c.messagesBefore) << c.what;
    const std::string log = capture.takeLog();
    if (c.logLine) {
      EXPECT_NE(log.find(c.logLine), std::string::npos) << c.what << "\n" << log;
    }
    EXPECT_NE(log.find("Kuniec\n"), std::string::npos) << c.what;
    EXPECT_EQ(gInputMode, 0) << c.what;  // had the stop returned, the game would go on live
    resetQuitStateForTests();
  }
}

// A full disk while recording: the entry that failed ends the recording (a half-written entry would put
// every later entry out of step for playback); the game goes on in record mode and writes nothing more.
TEST_F(InputTest, AFailedKeysLogWriteStopsTheRecordingForTheRun) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  ASSERT_EQ(symlink("/dev/full", (capture.dir().path() + "/keys.log").c_str()), 0);
  gInputMode = 1;
  openKeysLog();
  ASSERT_TRUE(keysLogOpen());
  InputMessage m{};
  EXPECT_FALSE(peekInputMessage(&m, true));
  EXPECT_FALSE(keysLogOpen());
  platPostMessage(msg(MSG_KEYDOWN, KEY_SPACE));
  ASSERT_TRUE(peekInputMessage(&m, true));
  EXPECT_EQ(m.message, MSG_KEYDOWN);
  EXPECT_TRUE(isKeyDown(KEY_SPACE));
  EXPECT_FALSE(peekInputMessage(&m, true));
  EXPECT_EQ(gInputMode, 1);
  const std::string log = capture.takeLog();
  const std::string line = "keys.log: write failed, recording stopped\n";
  const size_t first = log.find(line);
  ASSERT_NE(first, std::string::npos) << log;
  EXPECT_EQ(log.find(line, first + 1), std::string::npos) << "one line for the run";
}

TEST_F(InputTest, MissingKeysLogForPlaybackEndsAtTheFirstRead) {
  gInputMode = 2;
  openKeysLog();
  EXPECT_FALSE(keysLogOpen());
  InputMessage m{};
  EXPECT_FALSE(peekInputMessage(&m, true));
  EXPECT_EQ(capture.fatalMessage(), "Kuniec\n");
}

// A live Space key is handed out and tracked; the empty poll after it is false.
void expectALiveKeyPassesThrough() {
  platPostMessage(msg(MSG_KEYDOWN, KEY_SPACE));
  InputMessage m{};
  ASSERT_TRUE(peekInputMessage(&m, true));
  EXPECT_EQ(m.message, MSG_KEYDOWN);
  EXPECT_TRUE(isKeyDown(KEY_SPACE));
  EXPECT_FALSE(peekInputMessage(&m, true));
}

TEST_F(InputTest, LiveModeTracksAndWritesNothing) {
  gInputMode = 0;
  openKeysLog();
  expectALiveKeyPassesThrough();
  EXPECT_FALSE(capture.dir().exists("keys.log"));
}
}  // namespace

namespace {
TEST_F(InputTest, RecordingWithoutAFileStaysInRecordModeAndWritesNothing) {
  // A directory where keys.log goes: the file cannot be created.
  capture.dir().write("keys.log/x", "");
  gInputMode = 1;
  openKeysLog();
  EXPECT_FALSE(keysLogOpen());
  EXPECT_EQ(gInputMode, 1);
  EXPECT_NE(capture.takeLog().find("keys.log cannot be created: input is not recorded\n"), std::string::npos);
  // The polls still hand out and track the live messages; an empty poll is just false.
  expectALiveKeyPassesThrough();
  EXPECT_EQ(gInputMode, 1);
  EXPECT_FALSE(keysLogOpen());
  EXPECT_TRUE(capture.dir().exists("keys.log/x"));
}
}  // namespace

namespace {
int consoleLinesWith(const char* text) {
  int n = 0;
  for (int i = 0; i < CONSOLE_LOG_LINES; ++i)
    if (std::strstr(gConsoleLog[i], text)) ++n;
  return n;
}

// A loop that takes its messages undispatched hands each to the window procedure itself, when its own
// steps are done, and as the message arrived: the open console empties the loop's copy, not the window's.
// The pump of the other loops is the two in a row.
TEST_F(InputTest, ATakenMessageReachesTheWindowOnlyWhenDispatched) {
  const int32_t savedLogKeys = log_keys;
  log_keys = 1;
  for (int mode : {0, 1}) {
    for (bool consoleOpen : {false, true}) {
      SCOPED_TRACE(testing::Message() << "mode " << mode << " console " << consoleOpen);
      resetConsole();
      gConsoleWelcomePending = 0;
      gConsoleOpen = consoleOpen ? 1 : 0;
      gInputMode = mode;
      platPostMessage(msg(MSG_KEYDOWN, KEY_UP));
      InputMessage m{}, taken{};
      ASSERT_TRUE(takeInputMessage(&m, true, &taken));
      EXPECT_EQ(m.message, consoleOpen ? MSG_NONE : MSG_KEYDOWN);
      EXPECT_EQ(taken.message, MSG_KEYDOWN);
      EXPECT_TRUE(consoleOpen || isKeyDown(KEY_UP));
      EXPECT_EQ(consoleLinesWith("key pressed 0x26"), 0);
      dispatchInputMessage(taken);
      EXPECT_EQ(consoleLinesWith("key pressed 0x26"), 1);

      platPostMessage(msg(MSG_KEYDOWN, KEY_DOWN));
      ASSERT_TRUE(peekInputMessage(&m, true));
      EXPECT_EQ(consoleLinesWith("key pressed 0x28"), 1);
      resetInputStateForTests();
    }
  }
  log_keys = savedLogKeys;
  resetConsole();
}
}  // namespace

namespace {
// While a recording plays and no entry is pending, a live key or mouse message is neutralised and tracked;
// any other live message is handed on as it came, untracked: the console neither sees it nor empties it.
TEST_F(InputTest, PlaybackHandsOnALiveOtherMessageUntracked) {
  const uint8_t savedWelcome = gConsoleWelcomePending;
  const uint8_t savedOpen = gConsoleOpen;
  gInputMode = 2;
  for (bool consoleOpen : {false, true}) {
    SCOPED_TRACE(testing::Message() << "console " << consoleOpen);
    resetConsole();
    gConsoleWelcomePending = 1;
    gConsoleOpen = consoleOpen ? 1 : 0;
    platPostMessage(msg(MSG_ACTIVATEAPP, 1));
    InputMessage m{}, taken{};
    ASSERT_TRUE(takeInputMessage(&m, true, &taken));
    EXPECT_EQ(m.message, MSG_ACTIVATEAPP);
    EXPECT_EQ(taken.message, MSG_ACTIVATEAPP);
    EXPECT_EQ(gConsoleWelcomePending, 1) << "the console saw the message";

    platPostMessage(msg(MSG_KEYDOWN, 'Z'));
    ASSERT_TRUE(takeInputMessage(&m, true, &taken));
    EXPECT_EQ(m.message, MSG_NONE);
    EXPECT_EQ(gConsoleWelcomePending, 0) << "the neutralised key is tracked";
    EXPECT_FALSE(isKeyDown('Z'));
  }
  resetConsole();
  gConsoleWelcomePending = savedWelcome;
  gConsoleOpen = savedOpen;
}
}  // namespace

namespace {
// keys.log stays open through the fatal exit's shutdown (what was recorded is already flushed) and is
// closed by the normal end.
TEST_F(InputTest, TheNormalEndClosesKeysLogAndTheFatalExitLeavesItOpen) {
  installQuitHooks();
  gInputMode = 1;
  openKeysLog();
  ASSERT_TRUE(keysLogOpen());
  InputMessage m{};
  EXPECT_FALSE(peekInputMessage(&m, true));  // one idle entry
  shutdownSubsystems();
  EXPECT_TRUE(keysLogOpen());
  quitOnError("Broken\n");
  EXPECT_EQ(capture.fatalMessage(), "Broken\n");
  EXPECT_TRUE(keysLogOpen());
  EXPECT_EQ(capture.dir().read("keys.log"), std::string(1, '\0'));

  quitNormally();
  EXPECT_EQ(capture.exitCount(), 2);
  EXPECT_FALSE(keysLogOpen());
  setQuitHooks(QuitHooks{});
}
}  // namespace
