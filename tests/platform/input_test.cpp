// Scripted input and the Windows-1250 text conversion.
#include "platform/input.h"
#include "platform/platform.h"
#include "platform/text_codepage.h"
#include "platform/window.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

namespace {
std::vector<InputMessage> drain() {
  std::vector<InputMessage> out;
  InputMessage m;
  while (platPeekMessage(&m, true)) {
    out.push_back(m);
    if (m.message == MSG_QUIT) break;
  }
  return out;
}
}  // namespace

TEST(Input, ScriptDeliversByFrameAndQuitsWhenSpent) {
  PlatformOptions o;
  o.forceHeadless = true;
  ASSERT_TRUE(platInit(o));
  platClearInput();
  uint32_t base = platPresentCount();
  std::string script = "# comment\n" + std::to_string(base) + " key ESCAPE\n" + std::to_string(base) +
                       " lclick 10 20\n" + std::to_string(base + 2) + " text ab\n" + std::to_string(base) +
                       " bogus\n";
  platSetInputScriptText(script.c_str());
  std::vector<InputMessage> first = drain();
  // Escape down, its character, up; then move, button down, button up. Frame base+2 is not reached.
  ASSERT_EQ(first.size(), 6u);
  EXPECT_EQ(first[0].message, MSG_KEYDOWN);
  EXPECT_EQ(first[0].param, KEY_ESCAPE);
  EXPECT_EQ(first[1].message, MSG_CHAR);
  EXPECT_EQ(first[2].message, MSG_KEYUP);
  EXPECT_EQ(first[4].message, MSG_LBUTTONDOWN);
  EXPECT_EQ(first[4].x, 10);
  EXPECT_EQ(first[4].y, 20);
  uint16_t frame[4] = {0, 0, 0, 0};
  platPresentFrame(frame, 2, 2, 4);
  platPresentFrame(frame, 2, 2, 4);
  std::vector<InputMessage> second = drain();
  ASSERT_EQ(second.size(), 3u);
  EXPECT_EQ(second[0].param, static_cast<uint32_t>('a'));
  EXPECT_EQ(second[1].param, static_cast<uint32_t>('b'));
  EXPECT_EQ(second[2].message, MSG_QUIT);  // headless and nothing left: asked to quit
  EXPECT_FALSE(platKeyDown(KEY_ESCAPE));
  platClearInput();
}

namespace {
int gQuitCalls = 0;
void countQuit() { ++gQuitCalls; }
}  // namespace

// A screen that reads no messages for a while (a fade, the loading screen) still takes the window's
// events with every frame it shows: a close request reaches the quit handler at that frame, and input
// given meanwhile can be dropped before the next loop reads the queue.
TEST(Input, PresentsTakeEventsAndCloseRequestsReachTheHandler) {
  PlatformOptions o;
  o.forceHeadless = true;
  ASSERT_TRUE(platInit(o));
  platClearInput();
  const uint32_t base = platPresentCount();
  const std::string script = std::to_string(base + 1) + " key ESCAPE\n" + std::to_string(base + 1) +
                             " lclick 5 5\n" + std::to_string(base + 2) + " quit\n";
  platSetInputScriptText(script.c_str());
  gQuitCalls = 0;
  platSetQuitHandler(countQuit);
  uint16_t frame[4] = {0, 0, 0, 0};
  platPresentFrame(frame, 2, 2, 4);
  EXPECT_EQ(gQuitCalls, 0);
  platPresentFrame(frame, 2, 2, 4);
  EXPECT_EQ(gQuitCalls, 1);
  platSetQuitHandler(nullptr);
  platDiscardInput();
  // The keys and the click are gone; the close request stays for the loop that reads next.
  InputMessage m;
  ASSERT_TRUE(platPeekMessage(&m, true));
  EXPECT_EQ(m.message, MSG_QUIT);
  EXPECT_FALSE(platKeyDown(KEY_ESCAPE));
  platClearInput();
}

// A headless run asked to end by a signal ends as when its window is closed: a quit message at the next
// look at the queue, and a quit on every empty look after it, though the script is not spent.
TEST(Input, TerminationSignalQuitsAHeadlessRun) {
  PlatformOptions o;
  o.forceHeadless = true;
  ASSERT_TRUE(platInit(o));
  for (int number : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(number);
    platClearInput();
    const uint32_t base = platPresentCount();
    platSetInputScriptText((std::to_string(base + 1000) + " key ESCAPE\n").c_str());
    InputMessage m;
    EXPECT_FALSE(platPeekMessage(&m, true));
    ASSERT_EQ(raise(number), 0);
    ASSERT_TRUE(platPeekMessage(&m, true));
    EXPECT_EQ(m.message, MSG_QUIT);
    ASSERT_TRUE(platPeekMessage(&m, true));
    EXPECT_EQ(m.message, MSG_QUIT);
    // The handler is set again for the next signal kind, as a fresh start sets it.
    platShutdown();
    ASSERT_TRUE(platInit(o));
  }
  platClearInput();
}

namespace {
// A key as SDL delivers it from the keyboard, with the modifiers held at that moment.
void pushSdlKey(bool down, SDL_Keycode key, uint16_t modifiers) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.sym = key;
  e.key.keysym.mod = modifiers;
  ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

std::string describe(const std::vector<InputMessage>& messages) {
  std::string out;
  for (const InputMessage& m : messages) {
    if (m.message == MSG_QUIT) break;
    const char* kind = m.message == MSG_KEYDOWN      ? "down"
                       : m.message == MSG_KEYUP      ? "up"
                       : m.message == MSG_SYSKEYDOWN ? "sysdown"
                       : m.message == MSG_SYSKEYUP   ? "sysup"
                       : m.message == MSG_CHAR       ? "char"
                                                     : "other";
    out += std::string(kind) + ":" + std::to_string(m.param) + " ";
  }
  return out;
}
}  // namespace

// Keys come from SDL's own events as the window delivers them: Alt, what is pressed with Alt (Ctrl not
// held) and F10 are system keys, and keys that type a control character give it only without Alt.
TEST(Input, AltCombinationsAndF10ComeAsSystemKeys) {
  PlatformOptions o;
  o.forceHeadless = true;
  ASSERT_TRUE(platInit(o));
  const std::string F4 = std::to_string(KEY_F1 + 3), F10 = std::to_string(KEY_F1 + 9),
                    ALT = std::to_string(KEY_MENU), RET = std::to_string(KEY_RETURN), Q = std::to_string('Q');
  struct Key {
    bool down;
    SDL_Keycode key;
    uint16_t mod;
  };
  const struct {
    const char* what;
    std::vector<Key> keys;
    std::string messages;
  } cases[] = {
      {"Alt+F4",
       {{true, SDLK_LALT, KMOD_LALT}, {true, SDLK_F4, KMOD_LALT}, {false, SDLK_F4, KMOD_LALT}, {false, SDLK_LALT, 0}},
       "sysdown:" + ALT + " sysdown:" + F4 + " sysup:" + F4 + " sysup:" + ALT + " "},
      {"Alt+Enter", {{true, SDLK_RETURN, KMOD_RALT}, {false, SDLK_RETURN, KMOD_RALT}},
       "sysdown:" + RET + " sysup:" + RET + " "},
      {"F10", {{true, SDLK_F10, 0}, {false, SDLK_F10, 0}}, "sysdown:" + F10 + " sysup:" + F10 + " "},
      {"F4", {{true, SDLK_F4, 0}, {false, SDLK_F4, 0}}, "down:" + F4 + " up:" + F4 + " "},
      {"Enter", {{true, SDLK_RETURN, 0}}, "down:" + RET + " char:13 "},
      {"Ctrl+Alt+Q", {{true, SDLK_q, KMOD_LCTRL | KMOD_LALT}}, "down:" + Q + " "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    platClearInput();
    platSetInputScriptText((std::to_string(platPresentCount() + 100000) + " quit\n").c_str());
    for (const Key& k : c.keys) pushSdlKey(k.down, k.key, k.mod);
    EXPECT_EQ(describe(drain()), c.messages);
  }
  // The devices' own state (what loops that read no messages poll) has F4 down while Alt holds it.
  platClearInput();
  platSetInputScriptText((std::to_string(platPresentCount() + 100000) + " quit\n").c_str());
  pushSdlKey(true, SDLK_F4, KMOD_LALT);
  drain();
  EXPECT_TRUE(platKeyDown(KEY_F1 + 3));
  platClearInput();
}

// A "close" line of a script closes the window through SDL's queue: one quit, and with the script not
// spent no further quit on an empty queue.
TEST(Input, AScriptedCloseIsOneQuitFromTheWindow) {
  PlatformOptions o;
  o.forceHeadless = true;
  ASSERT_TRUE(platInit(o));
  platClearInput();
  const uint32_t base = platPresentCount();
  platSetInputScriptText((std::to_string(base) + " close\n" + std::to_string(base + 100000) + " quit\n").c_str());
  InputMessage m;
  ASSERT_TRUE(platPeekMessage(&m, true));
  EXPECT_EQ(m.message, MSG_QUIT);
  EXPECT_FALSE(platPeekMessage(&m, true));
  platClearInput();
}

TEST(Codepage, PolishLettersRoundTrip) {
  const char* utf8 = "Za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87 g\xC4\x99\xC5\x9Bl\xC4\x85 ja\xC5\xBA\xC5\x84";
  std::string cp = utf8ToCp1250(utf8);
  EXPECT_EQ(cp, "Za\xBF\xF3\xB3\xE6 g\xEA\x9Cl\xB9 ja\x9F\xF1");
  EXPECT_EQ(cp1250ToUtf8(cp.c_str()), utf8);
  EXPECT_EQ(utf8ToCp1250("\xE2\x98\x83x"), "x");  // a snowman has no Windows-1250 form
}

// Mouse moves that pile up while nobody reads merge into one with the latest position, as the window's
// events do; a move after another message, or with other buttons held, stays its own.
TEST(Input, WaitingMouseMovesMergeIntoTheLatest) {
  PlatformOptions o;
  o.forceHeadless = true;
  ASSERT_TRUE(platInit(o));
  platClearInput();
  auto post = [](uint32_t message, uint32_t param, int x, int y) {
    InputMessage m{};
    m.message = message, m.param = param, m.x = x, m.y = y;
    platPostMessage(m);
  };
  for (int i = 0; i < 100; ++i) post(MSG_MOUSEMOVE, 0, i, 2 * i);
  post(MSG_LBUTTONDOWN, 1, 99, 198);
  post(MSG_MOUSEMOVE, 1, 5, 6);
  post(MSG_MOUSEMOVE, 1, 7, 8);
  post(MSG_MOUSEMOVE, 0, 9, 10);
  std::vector<InputMessage> got = drain();
  ASSERT_EQ(got.size(), 5u);  // the merged moves, the press, the held-button move, the free move, quit
  EXPECT_EQ(got[0].message, MSG_MOUSEMOVE);
  EXPECT_EQ(got[0].x, 99);
  EXPECT_EQ(got[0].y, 198);
  EXPECT_EQ(got[1].message, MSG_LBUTTONDOWN);
  EXPECT_EQ(got[2].message, MSG_MOUSEMOVE);
  EXPECT_EQ(got[2].x, 7);
  EXPECT_EQ(got[2].y, 8);
  EXPECT_EQ(got[3].message, MSG_MOUSEMOVE);
  EXPECT_EQ(got[3].x, 9);
  EXPECT_EQ(got[4].message, MSG_QUIT);
  int cx = 0, cy = 0;
  platGetCursor(&cx, &cy);
  EXPECT_EQ(cx, 9);
  EXPECT_EQ(cy, 10);
  // A script frame's many moves come as one too.
  const uint32_t base = platPresentCount();
  std::string script;
  for (int i = 0; i < 20; ++i) script += std::to_string(base) + " move " + std::to_string(i) + " 3\n";
  platSetInputScriptText(script.c_str());
  got = drain();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].x, 19);
  EXPECT_EQ(got[1].message, MSG_QUIT);
  platClearInput();
}
