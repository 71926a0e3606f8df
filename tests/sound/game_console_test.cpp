// The game message console: five lines, timeouts, the once-only notice, drawing, and other threads.
#include "tests/sound/sound_fixture.h"

#include "core/game_console.h"
#include "core/sound/sound_internal.h"

#include <string>
#include <thread>
#include <vector>

// Globals the console reads, each zeroed before every test so no setting leaks from one test to
// the next.
extern int32_t log_game_console, game_console_y, game_console_timeout, game_console_timeout2;

namespace {
struct Drawn {
  GameConsoleFont font;
  int x, y;
  std::string text;
  bool black;
};
// Renderer double that logs every draw call in order, so a test can compare exact fonts, positions
// and shadow flags.
struct RecordingRenderer : GameConsoleRenderer {
  std::vector<Drawn> drawn;
  // Each character measures 7 pixels, so "Ada" and "Bob" are both 21 wide; this fixed width is
  // what makes the expected x positions computable.
  int textWidth(GameConsoleFont, const char* text) override { return 7 * static_cast<int>(std::string(text).size()); }
  void drawText(GameConsoleFont font, int x, int y, const char* text, bool black) override {
    drawn.push_back({font, x, y, text, black});
  }
};

struct GameConsoleTest : SoundTest {
  // The console is reset before the renderer is installed, so each test starts with no lines, no
  // queued sounds and this fixture's renderer.
  void SetUp() override {
    SoundTest::SetUp();
    resetGameConsoleForTests();
    log_game_console = game_console_y = game_console_timeout = game_console_timeout2 = 0;
    setGameConsoleRenderer(&renderer);
  }
  void TearDown() override {
    // The renderer is a member of the fixture, so it is detached here before the fixture is
    // destroyed.
    setGameConsoleRenderer(nullptr);
    resetGameConsoleForTests();
    SoundTest::TearDown();
  }
  // Each window-sound play is counted as two volume entries on that sample's voice.
  int windowPlays() { return static_cast<int>(gDeviceLog.volumes[sound_state::sampleVoices[SND_WINDOW]].size() / 2); }
  RecordingRenderer renderer;
};
}  // namespace

TEST_F(GameConsoleTest, SixLinesKeepTheNewestFive) {
  for (int i = 1; i <= 6; ++i) gameConsolePrint(("line " + std::to_string(i)).c_str());
  GameConsoleState s = gameConsoleState();
  ASSERT_EQ(s.lineCount, 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(std::string(s.lines[i].text), "line " + std::to_string(i + 2));
  EXPECT_EQ(s.lines[4].senderIndex, -1);
}

// Print-once compares only against the newest line, so repeating "robot produced" is refused while
// the older "base under attack" is added and plays, making three plays; the quiet print then adds
// its line without a fourth.
TEST_F(GameConsoleTest, PrintOnceRefusesOnlyTheNewestText) {
  startSound();
  loadTestSample(SND_WINDOW, 11025, 8, 500);
  gameConsolePrint("base under attack");
  gameConsolePrint("robot produced");
  EXPECT_EQ(windowPlays(), 2);
  gameConsolePrintOnce("robot produced");
  EXPECT_EQ(gameConsoleState().lineCount, 2);
  EXPECT_EQ(windowPlays(), 2) << "nothing added, no sound";
  gameConsolePrintOnce("base under attack");
  EXPECT_EQ(gameConsoleState().lineCount, 3);
  gGameConsoleQuiet = 1;
  gameConsolePrint("quiet one");
  EXPECT_EQ(windowPlays(), 3);
}

// Each string is drawn twice, first in black one pixel right and down, then in colour; line k sits
// at y 120 + 20k. Player 2's name uses FONT_EU_3, while player 9's name falls back to the small
// font.
TEST_F(GameConsoleTest, ChatDrawsTheSenderInThePlayersFont) {
  game_console_y = 100;
  gameConsolePrint("plain");
  gameConsoleChat(2, "Ada", "hello");
  gameConsoleChat(9, "Bob", "odd player");
  drawGameConsole();
  // Line 1 (y = 100 + 20): sender in eu_3 shadow then colour, text after its width + 20.
  std::vector<Drawn> want = {
      {FONT_EUSML3, 11, 121, "plain", true},  {FONT_EUSML3, 10, 120, "plain", false},
      {FONT_EU_3, 11, 141, "Ada", true},      {FONT_EU_3, 10, 140, "Ada", false},
      {FONT_EUSML3, 42, 141, "hello", true},  {FONT_EUSML3, 41, 140, "hello", false},
      {FONT_EUSML3, 11, 161, "Bob", true},    {FONT_EUSML3, 10, 160, "Bob", false},
      {FONT_EUSML3, 42, 161, "odd player", true}, {FONT_EUSML3, 41, 160, "odd player", false},
  };
  ASSERT_EQ(renderer.drawn.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(renderer.drawn[i].font, want[i].font) << i;
    EXPECT_EQ(renderer.drawn[i].x, want[i].x) << i;
    EXPECT_EQ(renderer.drawn[i].y, want[i].y) << i;
    EXPECT_EQ(renderer.drawn[i].text, want[i].text) << i;
    EXPECT_EQ(renderer.drawn[i].black, want[i].black) << i;
  }
}

TEST_F(GameConsoleTest, LinesLeaveByTheirTimeouts) {
  struct Case {
    int timeout, timeout2;
    std::vector<uint32_t> leaveAfter;  // ms after the last line was added
  } cases[] = {{5000, 1000, {5001, 6002, 7003}}, {0, 0, {1, 2, 3}}};
  for (const Case& c : cases) {
    resetGameConsoleForTests();
    game_console_timeout = c.timeout;
    game_console_timeout2 = c.timeout2;
    gameConsolePrint("a");
    gameConsolePrint("b");
    gameConsolePrint("c");
    uint32_t added = gNow;
    int expected = 3;
    for (uint32_t leave : c.leaveAfter) {
      // One millisecond before each deadline the line must still be there, which pins each removal
      // to an exact boundary.
      gNow = added + leave - 1;
      drawGameConsole();
      EXPECT_EQ(gameConsoleState().lineCount, expected) << c.timeout << " at " << leave - 1;
      gNow = added + leave;
      drawGameConsole();
      EXPECT_EQ(gameConsoleState().lineCount, --expected) << c.timeout << " at " << leave;
    }
    // Once every line has gone, the first slot's text is empty as well.
    EXPECT_EQ(gameConsoleState().lines[0].text[0], 0);
  }
}

TEST_F(GameConsoleTest, LongTextsAreCutTo79Characters) {
  std::string longText(200, 'x');
  gameConsoleChat(1, longText.c_str(), longText.c_str());
  GameConsoleState s = gameConsoleState();
  EXPECT_EQ(std::string(s.lines[0].text), std::string(79, 'x'));
  EXPECT_EQ(std::string(s.lines[0].sender), std::string(79, 'x'));
}

TEST_F(GameConsoleTest, OtherThreadsAddWholeLinesAndTheirSoundWaitsForTheMainThread) {
  startSound();
  loadTestSample(SND_WINDOW, 11025, 8, 500);
  // A huge timeout keeps lines from expiring during the draw below, so only the queued sounds
  // change.
  game_console_timeout = 1000000;
  auto writer = [](int who) {
    for (int i = 0; i < 500; ++i) {
      std::string text = "thread " + std::to_string(who) + " line " + std::to_string(i);
      gameConsoleChat(who, who == 0 ? "zero" : "one", text.c_str());
    }
  };
  std::thread a(writer, 0), b(writer, 1);
  // Snapshots taken while both writers run must each show whole lines: index, sender and text
  // always from the same call.
  for (int i = 0; i < 200; ++i) {
    GameConsoleState s = gameConsoleState();
    for (int k = 0; k < s.lineCount; ++k) {
      std::string text = s.lines[k].text, sender = s.lines[k].sender;
      int who = s.lines[k].senderIndex;
      ASSERT_TRUE(who == 0 || who == 1);
      EXPECT_EQ(sender, who == 0 ? "zero" : "one");
      EXPECT_EQ(text.rfind("thread " + std::to_string(who) + " line ", 0), 0u) << text;
    }
  }
  a.join();
  b.join();
  EXPECT_EQ(gameConsoleState().lineCount, 5);
  // Lines added off the main thread only queue their sound; the draw on the main thread plays all
  // 1000 of them.
  EXPECT_EQ(windowPlays(), 0) << "no sound call from another thread";
  drawGameConsole();
  EXPECT_EQ(windowPlays(), 1000);
  // Outside a game, a menu or shop frame plays them.
  std::thread c([] { gameConsolePrint("from the listener"); });
  c.join();
  EXPECT_EQ(windowPlays(), 1000);
  playPendingGameConsoleSounds();
  EXPECT_EQ(windowPlays(), 1001);
  // The queue empties when played, so a second call plays nothing.
  playPendingGameConsoleSounds();
  EXPECT_EQ(windowPlays(), 1001);
}

// The mute decides when a line is added: a sound queued by another thread before the mute plays after it,
// and a line added while muted stays silent once the mute is lifted.
TEST_F(GameConsoleTest, TheMuteAtTheTimeALineIsAddedDecidesItsQueuedSound) {
  startSound();
  loadTestSample(SND_WINDOW, 11025, 8, 500);
  std::thread loud([] { gameConsolePrint("queued before the mute"); });
  loud.join();
  gGameConsoleQuiet = 1;
  std::thread quiet([] { gameConsolePrint("added while muted"); });
  quiet.join();
  // Neither thread plays its own sound; only the line queued before the mute plays, and lifting
  // the mute does not revive the muted one.
  EXPECT_EQ(windowPlays(), 0);
  playPendingGameConsoleSounds();
  EXPECT_EQ(windowPlays(), 1);
  gGameConsoleQuiet = 0;
  playPendingGameConsoleSounds();
  EXPECT_EQ(windowPlays(), 1);
}
