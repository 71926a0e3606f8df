// Platform start-up, the millisecond clock and the log hook.
#include "platform/platform.h"
#include "platform/window.h"
#include "platform/input.h"

#include <SDL.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {
bool gPlatHeadless = false;
// Read by worker threads too (platOnMainThread, platMainThreadRuns).
std::atomic<bool> gPlatUp{false};
std::atomic<std::thread::id> gPlatThread{};
PlatLogSink gPlatLogSink = nullptr;
PlatClockFn gPlatClock = nullptr;
// Every millisecond the sleeps asked for, an injected clock's included (those pass at once).
std::atomic<uint64_t> gPlatSleptMs{0};
const auto gPlatEpoch = std::chrono::steady_clock::now();

bool envSet(const char* name) {
  const char* v = std::getenv(name);
  return v && *v && std::strcmp(v, "0") != 0;
}
}  // namespace

void platSetLogSink(PlatLogSink sink) { gPlatLogSink = sink; }

void platLog(const char* format, ...) {
  char text[1024];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  if (gPlatLogSink) gPlatLogSink(text);
  else std::fputs(text, stderr);
}

const char* platGetEnv(const char* name) { return std::getenv(name); }

namespace {
// SDL's drivers that open no window anyone can see.
bool showsNothing(const char* driver) {
  return driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0 ||
                    std::strcmp(driver, "evdev") == 0);
}

// A display was named but cannot be used: a run nobody can see would look like a hang, so the layer
// refuses to start and says why where a person will read it (DEBUG.LOG may be the last place they look).
void refuseInvisibleRun(const char* why) {
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  char text[512];
  std::snprintf(text, sizeof text,
                "Platform: the display (DISPLAY=%s, WAYLAND_DISPLAY=%s) cannot be used: %s. The game would run "
                "unseen, so it does not start; set KV_HEADLESS=1 to run it without a window on purpose.\n",
                display ? display : "", wayland ? wayland : "", why);
  std::fputs(text, stderr);
  std::fflush(stderr);
  if (gPlatLogSink) gPlatLogSink(text);
}
}  // namespace

bool platInit(const PlatformOptions& options) {
  if (gPlatUp) return true;
  bool noDisplay = !envSet("DISPLAY") && !envSet("WAYLAND_DISPLAY");
  gPlatHeadless = options.forceHeadless || envSet("KV_HEADLESS") || noDisplay;
  if (gPlatHeadless) {
    // The dummy drivers need no display and no sound card.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
  }
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
    if (!gPlatHeadless) {
      char why[300];
      std::snprintf(why, sizeof why, "SDL could not open it (%s)", SDL_GetError());
      refuseInvisibleRun(why);
    } else {
      platLog("Platform: SDL_Init failed: %s\n", SDL_GetError());
    }
    return false;
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!gPlatHeadless && showsNothing(driver)) {
    char why[300];
    std::snprintf(why, sizeof why, "SDL fell back to its '%s' video driver, which shows nothing", driver);
    refuseInvisibleRun(why);
    SDL_Quit();
    return false;
  }
  if (gPlatHeadless) platLog("Platform: headless mode (no display), frames are kept in memory\n");
  gPlatThread = std::this_thread::get_id();
  gPlatUp = true;
  platInputInit();
  return true;
}

void platShutdown() {
  if (!gPlatUp) return;
  platCloseWindow();
  platInputShutdown();
  SDL_Quit();
  gPlatUp = false;
}

bool platIsHeadless() { return gPlatHeadless; }

bool platOnMainThread() { return gPlatUp.load() && std::this_thread::get_id() == gPlatThread.load(); }
bool platMainThreadRuns() { return gPlatUp.load(); }

uint32_t platTicks() {
  if (gPlatClock) return gPlatClock();
  // KV_FRAME_CLOCK_MS=N: the clock moves N ms with each presented frame, so whole-program tests of
  // screens paced by the clock (the credits) see the same moment at the same frame on any machine.
  static const long frameClock = [] {
    const char* v = std::getenv("KV_FRAME_CLOCK_MS");
    const long n = v ? std::strtol(v, nullptr, 10) : 0;
    return n > 0 && n <= 1000 ? n : 0L;
  }();
  if (frameClock) return platPresentCount() * static_cast<uint32_t>(frameClock);
  auto d = std::chrono::steady_clock::now() - gPlatEpoch;
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
}

void platSetClock(PlatClockFn clock) { gPlatClock = clock; }
uint64_t platSleptMilliseconds() { return gPlatSleptMs; }

// The window's events keep flowing while the program waits: a sleep is cut into short slices with the
// events taken in between, so the window repaints, resizes and closes even during a long pause.
void platSleep(uint32_t milliseconds) {
  gPlatSleptMs += milliseconds;
  if (gPlatClock) return;  // an injected clock does not pass by itself
  const bool pump = platOnMainThread();
  if (pump) platPumpEvents();
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= end) break;
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(end - now, std::chrono::milliseconds(10)));
    if (pump) platPumpEvents();
  }
}
