// Mouse positions in a scaled, letterboxed window land where the player points on the 640x480 frame.
// Needs a real display: ctest runs it under xvfb-run (platform_window_mouse); elsewhere it is skipped.
#include "platform/input.h"
#include "platform/platform.h"
#include "platform/window.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <cstdlib>
#include <vector>

namespace {
struct Pos {
  int x, y;
};

// Sends a motion event at window position (wx, wy) the way SDL delivers the pointer, and returns
// where the game's mouse message says the cursor is.
Pos pointAt(SDL_Window* win, int wx, int wy) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.windowID = SDL_GetWindowID(win);
  e.motion.x = wx;
  e.motion.y = wy;
  SDL_PushEvent(&e);
  platPumpEvents();
  Pos last{-1, -1};
  InputMessage m;
  while (platPeekMessage(&m, true))
    if (m.message == MSG_MOUSEMOVE) last = {m.x, m.y};
  return last;
}

struct Case {
  int winW, winH;        // the window's size
  int offX, offY;        // where the frame starts inside it (the black bars)
  int frameW, frameH;    // the frame's size inside the window
};
}  // namespace

TEST(WindowMouse, CornersAndCentreOfAScaledWindowLandOnTheFrame) {
  const char* headless = std::getenv("KV_HEADLESS");
  if ((headless && *headless && *headless != '0') || !std::getenv("DISPLAY"))
    GTEST_SKIP() << "needs a display (run under xvfb-run)";
  PlatformOptions o;
  ASSERT_TRUE(platInit(o));
  if (platIsHeadless()) GTEST_SKIP() << "the platform is headless in this process";
  ASSERT_TRUE(platOpenWindow("mouse test", 640, 480));
  SDL_Window* win = SDL_GetWindowFromID(1);
  for (Uint32 id = 1; !win && id < 16; ++id) win = SDL_GetWindowFromID(id);
  ASSERT_NE(win, nullptr);

  const Case cases[] = {
      {640, 480, 0, 0, 640, 480},      // one to one
      {1280, 960, 0, 0, 1280, 960},    // twice the size, as a maximised window on a 1280x960 screen
      {1280, 800, 107, 0, 1067, 800},  // bars left and right
      {800, 900, 0, 150, 800, 600},    // bars above and below
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.winW << "x" << c.winH);
    SDL_SetWindowSize(win, c.winW, c.winH);
    // The renderer learns the new size from the window's events; present once so it lays out the frame.
    std::vector<uint16_t> frame(640 * 480, 0);
    for (int i = 0; i < 5; ++i) {
      platPresentFrame(frame.data(), 640, 480, 640 * 2);
      SDL_Delay(20);
    }
    int w = 0, h = 0;
    SDL_GetWindowSize(win, &w, &h);
    if (w != c.winW || h != c.winH) {
      ADD_FAILURE() << "the display gave the window " << w << "x" << h;
      continue;
    }
    platClearInput();
    Pos tl = pointAt(win, c.offX, c.offY);
    Pos br = pointAt(win, c.offX + c.frameW - 1, c.offY + c.frameH - 1);
    Pos mid = pointAt(win, c.offX + c.frameW / 2, c.offY + c.frameH / 2);
    EXPECT_LE(tl.x, 1);
    EXPECT_LE(tl.y, 1);
    EXPECT_GE(br.x, 638);
    EXPECT_GE(br.y, 478);
    EXPECT_NEAR(mid.x, 320, 2);
    EXPECT_NEAR(mid.y, 240, 2);
    // Outside the frame (on a bar or past the window) the cursor stays on the frame's edge.
    Pos past = pointAt(win, c.winW + 50, c.winH + 50);
    EXPECT_EQ(past.x, 639);
    EXPECT_EQ(past.y, 479);
  }
  // The window keeps the mouse once it has the focus, however late the focus comes.
  platCaptureMouse(true);
  SDL_RaiseWindow(win);
  SDL_SetWindowInputFocus(win);
  for (int i = 0; i < 50 && SDL_GetKeyboardFocus() != win; ++i) {
    platPumpEvents();
    SDL_Delay(20);
  }
  platPumpEvents();
  if (SDL_GetKeyboardFocus() == win) {
    EXPECT_NE(SDL_GetWindowFlags(win) & SDL_WINDOW_MOUSE_CAPTURE, 0u);
  }
  platCloseWindow();
  EXPECT_FALSE(platMouseCaptureWanted());
}

// The icon given before the window opens is kept for it; the capture asked for ends with the window.
TEST(WindowSetup, TheIconIsKeptAndTheCaptureEndsWithTheWindow) {
  PlatformOptions o;
  o.forceHeadless = true;
  ASSERT_TRUE(platInit(o));
  const uint32_t icon[4] = {0xFF000000u, 0xFFFFFFFFu, 0u, 0xFF808080u};
  platSetWindowIcon(icon, 2, 2);
  EXPECT_TRUE(platWindowHasIcon());
  platSetWindowIcon(icon, 0, 2);
  EXPECT_FALSE(platWindowHasIcon()) << "an empty icon is no icon";
  platSetWindowIcon(icon, 2, 2);
  ASSERT_TRUE(platOpenWindow("icon test", 640, 480));
  EXPECT_FALSE(platMouseCaptureWanted());
  platCaptureMouse(true);
  EXPECT_TRUE(platMouseCaptureWanted());
  platCloseWindow();
  EXPECT_FALSE(platMouseCaptureWanted());
  EXPECT_TRUE(platWindowHasIcon()) << "kept for the next window";
  platSetWindowIcon(nullptr, 0, 0);
}
