// The in-game chat line: opening, typing and its limits, sending through the transport, the keys it
// keeps from the game, its drawing, and a received line on the game console for its time.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/game_console.h"
#include "core/lang.h"
#include "core/startup.h"
#include "logic/actions.h"
#include "logic/transport.h"
#include "logic/world_hooks.h"
#include "net/chat_line.h"
#include "net/lobby_game.h"
#include "net/lockstep.h"
#include "platform/input.h"
#include "robots/player.h"
#include "battlefield/level_data.h"
#include "tests/support/font_fixture.h"
#include "tests/support/test_support.h"
#include "tests/ui/ui_fixture.h"
#include "ui/camera_control.h"
#include "ui/door.h"
#include "ui/fonts.h"
#include "ui/gameplay.h"
#include "ui/main_window.h"
#include "ui/view.h"

extern int32_t game_console_timeout, game_console_timeout2, game_console_y;

namespace {
struct RecordingTransport : Transport {
  std::vector<std::vector<uint8_t>> sent;
  bool Send(const uint8_t* bytes, int length) override {
    sent.emplace_back(bytes, bytes + length);
    return true;
  }
  bool Receive(ActionView[4]) override { return false; }
};

InputMessage message(uint32_t kind, uint32_t param) {
  InputMessage m{};
  m.message = kind;
  m.param = param;
  return m;
}
constexpr uint32_t KEY_C = KEY_A + ('C' - 'A');
// Field by field: the records' padding bytes are not part of the view.
bool sameView(const ViewParams& a, const ViewParams& b) {
  return a.rotation == b.rotation && a.tilt == b.tilt && a.x == b.x && a.y == b.y && a.z == b.z;
}

class ChatLine : public UiFrame {
 protected:
  void SetUp() override {
    UiFrame::SetUp();
    ASSERT_TRUE(loadSampleFontsForTests());
    closeChatLine();
    ChatInput.swallow = 0;
    saved_ = gTransport;
    gTransport = &transport_;
    gPendingMode = 0;
    gKeyHelpVisible = 0;
    resetDoor();
  }
  void TearDown() override {
    closeChatLine();
    gTransport = saved_;
    gPendingMode = 0;
    gKeyHelpVisible = 0;
    resetDoor();
    freeSampleFontsForTests();
    UiFrame::TearDown();
  }
  // A key press as the game loop hands it over: the key, then the character it types (if any).
  static void press(uint32_t key, uint32_t typed = 0) {
    dispatchGameInput(message(MSG_KEYDOWN, key));
    if (typed) dispatchGameInput(message(MSG_CHAR, typed));
  }
  static void type(const std::string& text) {
    for (unsigned char c : text) dispatchGameInput(message(MSG_CHAR, c));
  }
  static std::string text() { return ChatInput.text; }

  RecordingTransport transport_;
  Transport* saved_ = nullptr;
};

TEST_F(ChatLine, COpensTheLineWithoutTypingItsLetter) {
  type("hi");
  EXPECT_FALSE(chatLineOpen()) << "characters of a closed line go nowhere";
  press(KEY_C, 'c');
  EXPECT_TRUE(chatLineOpen());
  EXPECT_EQ(text(), "_");
  press(KEY_C, 'c');
  EXPECT_EQ(text(), "c_") << "once open, C is a letter like any other";
}

TEST_F(ChatLine, HiAndEnterSendOneChatMessageAndCloseTheLine) {
  press(KEY_C, 'c');
  type("hi");
  EXPECT_EQ(text(), "hi_");
  press(KEY_RETURN, '\r');
  ASSERT_EQ(transport_.sent.size(), 1u);
  const std::vector<uint8_t>& m = transport_.sent[0];
  ASSERT_EQ(m.size(), static_cast<size_t>(ACTION_CHAT_SIZE));
  EXPECT_EQ(m[0], ACTION_CHAT);
  EXPECT_EQ(m[2], 'h');
  EXPECT_EQ(m[3], 'i');
  EXPECT_EQ(m[4], 0);
  EXPECT_FALSE(chatLineOpen());
  EXPECT_EQ(text(), "_");
}

TEST_F(ChatLine, EmptyLineSendsNothingAndBackspaceStopsAtTheCursor) {
  press(KEY_C, 'c');
  press(KEY_BACK, 8);
  EXPECT_EQ(text(), "_");
  press(KEY_RETURN, '\r');
  EXPECT_TRUE(transport_.sent.empty());
  EXPECT_TRUE(chatLineOpen()) << "Enter on an empty line leaves it open";
  type("abc");
  press(KEY_BACK, 8);
  EXPECT_EQ(text(), "ab_");
  press(KEY_ESCAPE, 27);
  EXPECT_FALSE(chatLineOpen());
  EXPECT_EQ(text(), "_");
  EXPECT_TRUE(transport_.sent.empty()) << "Escape abandons the line";
  EXPECT_EQ(gPendingMode, 0) << "the Escape that closes the line does not leave the game";
  EXPECT_FALSE(gDoor.active);
}

TEST_F(ChatLine, OnlyPrintableCodesAreTyped) {
  press(KEY_C, 'c');
  // Control codes, and 255 (the fonts' tab code), are refused; the code page's letters above 127 are text.
  for (uint32_t code : {1u, 9u, 27u, 31u, 255u, 256u}) EXPECT_FALSE(chatOnChar(code)) << code;
  EXPECT_TRUE(chatOnChar(0xE8));
  EXPECT_TRUE(chatOnChar(' '));
  EXPECT_EQ(text(), "\xE8 _");
}

TEST_F(ChatLine, TypingStopsAtTheWidthLimitOfTheSmallFont) {
  press(KEY_C, 'c');
  type(std::string(200, 'W'));
  const std::string full = text();
  // The width is measured before a character is added, so the last one taken may pass 500 pixels.
  EXPECT_GE(gFontEusml1.TextWidth(full.c_str()), 500);
  const std::string lessOne = full.substr(0, full.size() - 2) + "_";
  EXPECT_LT(gFontEusml1.TextWidth(lessOne.c_str()), 500);
  EXPECT_LT(full.size(), 127u);
}

TEST_F(ChatLine, TypingStopsAt126CharactersWhateverTheWidth) {
  // A font in which the typed letter and the cursor take no room: only the length limit is left.
  Font& f = gFontEusml1;
  const int32_t savedX = f.glyphs['x'][GLYPH_ADVANCE], savedCursor = f.glyphs['_'][GLYPH_ADVANCE];
  const int32_t savedSpacing = f.letterSpacing;
  f.glyphs['x'][GLYPH_ADVANCE] = f.glyphs['_'][GLYPH_ADVANCE] = 0;
  f.letterSpacing = 0;
  press(KEY_C, 'c');
  type(std::string(200, 'x'));
  f.glyphs['x'][GLYPH_ADVANCE] = savedX;
  f.glyphs['_'][GLYPH_ADVANCE] = savedCursor;
  f.letterSpacing = savedSpacing;
  EXPECT_EQ(text(), std::string(126, 'x') + "_");
}

TEST_F(ChatLine, ALongLineIsCutTo97CharactersWhenSent) {
  // 120 typed characters (a text set straight in: a narrow enough font would take them too).
  press(KEY_C, 'c');
  std::string typed;
  for (int i = 0; i < 120; ++i) typed += static_cast<char>('a' + i % 26);
  std::snprintf(ChatInput.text, sizeof ChatInput.text, "%s_", typed.c_str());
  press(KEY_RETURN, '\r');
  ASSERT_EQ(transport_.sent.size(), 1u);
  const std::vector<uint8_t>& m = transport_.sent[0];
  ASSERT_EQ(m.size(), static_cast<size_t>(ACTION_CHAT_SIZE));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(m.data() + 2)), typed.substr(0, 97));
  EXPECT_FALSE(chatLineOpen());
}

TEST_F(ChatLine, NoGameKeyActsWhileTheLineIsOpen) {
  press(KEY_C, 'c');
  press(KEY_F1);
  EXPECT_EQ(gKeyHelpVisible, 0) << "F1 went to the line, not the key help";
  EXPECT_EQ(dispatchGameInput(message(MSG_KEYDOWN, KEY_SPACE)), 0) << "Space does not open the shop";
  type(" ");
  EXPECT_EQ(text(), " _");
  press(KEY_ESCAPE, 27);
  press(KEY_F1);
  EXPECT_EQ(gKeyHelpVisible, 1) << "with the line closed the game has its keys back";
}

TEST_F(ChatLine, TheCameraHoldsStillWhileTheLineIsOpen) {
  resetCameraControl();
  resetInputStateForTests();
  view.x = 1000.0f;
  view.y = 1000.0f;
  view.z = -1000.0f;
  gCameraFlight.active = 1;
  press(KEY_C, 'c');
  ASSERT_TRUE(chatLineOpen());
  const ViewParams before = view;
  const CameraFlight flight = gCameraFlight;
  cameraControl();
  EXPECT_TRUE(sameView(before, view));
  EXPECT_EQ(flight.progress, gCameraFlight.progress) << "not even the flight steps";
  EXPECT_EQ(flight.active, gCameraFlight.active);
  resetCameraControl();
}

TEST_F(ChatLine, DrawnOnlyWhileOpenAndCentredOnChatX) {
  chat_x = 320;
  chat_y = 300;
  chat_center = 0;
  drawChatLine();
  EXPECT_EQ(painted(), 0) << "a closed line draws nothing";
  press(KEY_C, 'c');
  type("Hello there");
  struct Box {
    int left = 640, right = -1, top = 480, bottom = -1;
  };
  auto drawn = [&] {
    std::fill(frame_.begin(), frame_.end(), 0);
    drawChatLine();
    Box b;
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x)
        if (px(x, y)) b.left = std::min(b.left, x), b.right = std::max(b.right, x), b.top = std::min(b.top, y),
                      b.bottom = std::max(b.bottom, y);
    return b;
  };
  const Box plain = drawn();
  ASSERT_GE(plain.right, plain.left);
  EXPECT_GE(plain.left, 320) << "without centring the line starts at chat_x";
  EXPECT_LE(plain.left, 322);
  EXPECT_LE(plain.bottom, 300 + 2) << "printed on baseline chat_y";
  EXPECT_GE(plain.bottom, 300 - 4);
  chat_center = 1;
  const Box centred = drawn();
  const int width = gFontPlain.TextWidth(text().c_str());
  EXPECT_EQ(plain.left - centred.left, width / 2);
  EXPECT_EQ(plain.top, centred.top);
  EXPECT_LE(std::abs((centred.left + centred.right) / 2 - 320), 4) << "the middle of the text on x 320";
  chat_x = chat_y = chat_center = 0;
}

// The whole way in a single-player game: typed, sent through the local transport, executed in a turn,
// shown on the game console with the sender's name until the console's timeout. A game without a lobby
// has no session names: the sender is the player's own name from mp.dat.
TEST_F(ChatLine, ASentLineAppearsOnTheConsoleForItsTime) {
  ScopedTempDir dir;
  dir.write("mp.dat", "Ann\n0\n");
  ASSERT_EQ(gNetworkGame, 0);
  gTransport = nullptr;
  createLocalTransport();
  const int32_t savedHuman = human_player_nr, savedMode = gInputMode, savedFrame = gFrameCounter;
  const int32_t savedTimeout = game_console_timeout, savedTimeout2 = game_console_timeout2;
  human_player_nr = 1;
  gInputMode = 1;  // recorded-game clock: 32 ms a frame
  gFrameCounter = 0;
  game_console_timeout = 5000;
  game_console_timeout2 = 1000;
  resetGameConsoleForTests();
  gGameConsoleQuiet = 1;

  press(KEY_C, 'c');
  type("hi");
  press(KEY_RETURN, '\r');
  ActionView turn[4];
  ASSERT_TRUE(gTransport->Receive(turn));
  EXPECT_EQ(turn[1].length, ACTION_CHAT_SIZE);
  executeActions(turn);
  GameConsoleState s = gameConsoleState();
  ASSERT_EQ(s.lineCount, 1);
  EXPECT_STREQ(s.lines[0].text, "hi");
  EXPECT_STREQ(s.lines[0].sender, "Ann:");
  EXPECT_EQ(s.lines[0].senderIndex, 1);
  // 5,000 ms: frame 156 is 4,992 ms, frame 157 is 5,024 ms.
  gFrameCounter = 156;
  drawGameConsole();
  EXPECT_EQ(gameConsoleState().lineCount, 1);
  gFrameCounter = 157;
  drawGameConsole();
  EXPECT_EQ(gameConsoleState().lineCount, 0);

  resetGameConsoleForTests();
  gGameConsoleQuiet = 0;
  destroyTransport();
  gTransport = &transport_;
  human_player_nr = savedHuman;
  gInputMode = savedMode;
  gFrameCounter = savedFrame;
  game_console_timeout = savedTimeout;
  game_console_timeout2 = savedTimeout2;
}

// What the players read: a received chat line and a peer's leaving are drawn on the battlefield, the
// sender in its player's font and the text after it.
TEST_F(ChatLine, ReceivedLinesAndALeavingPlayerAreDrawnOnTheConsole) {
  const int32_t savedY = game_console_y, savedTimeout = game_console_timeout;
  const char* savedLeft = gLanguageText[992];
  const std::string savedNames[2] = {sessionPlayerName(0), sessionPlayerName(1)};
  setSessionPlayerNameForTests(0, "alpha");
  setSessionPlayerNameForTests(1, "bravo");
  gNetworkGame = 1;  // the players are named by the lobby's session
  game_console_y = 20;
  game_console_timeout = 60000;
  gLanguageText[992] = "has left the game.";
  uint8_t chat[ACTION_CHAT_SIZE] = {}, dead[1] = {};
  const int chatLength = buildChatAction(chat, "gl hf");
  const int deadLength = buildSimpleAction(dead, ACTION_PLAYER_DEAD);
  const struct {
    int player;
    const uint8_t* bytes;
    int length;
    const char* text;
  } cases[] = {{0, chat, chatLength, "gl hf"}, {1, dead, deadLength, "has left the game."}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    resetNetTables();
    resetGameConsoleForTests();
    gGameConsoleQuiet = 1;
    std::fill(frame_.begin(), frame_.end(), 0);
    ActionView turn[4] = {};
    turn[c.player] = ActionView{c.bytes, c.length};
    executeActions(turn);
    const GameConsoleState s = gameConsoleState();
    ASSERT_EQ(s.lineCount, 1);
    EXPECT_STREQ(s.lines[0].text, c.text);
    EXPECT_EQ(s.lines[0].senderIndex, c.player);
    drawGameConsole();
    // Line 0 sits on the baseline game_console_y + 20: count what was painted above it in both parts.
    const int textX = gFontEusml3.TextWidth(s.lines[0].sender) + 20;
    int sender = 0, text = 0;
    for (int y = 22; y <= 46; ++y)
      for (int x = 0; x < 640; ++x)
        if (px(x, y) != 0) ++(x < textX - 5 ? sender : text);
    EXPECT_GT(sender, 20) << "the sender's name";
    EXPECT_GT(text, 20) << "the line itself";
    EXPECT_EQ(painted(), sender + text) << "nothing outside the console's first line";
  }
  resetNetTables();
  resetGameConsoleForTests();
  gLanguageText[992] = savedLeft;
  for (int p = 0; p < 2; ++p) setSessionPlayerNameForTests(p, savedNames[p].c_str());
  gNetworkGame = 0;
  game_console_y = savedY;
  game_console_timeout = savedTimeout;
}
}  // namespace
