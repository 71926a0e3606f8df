// Platform start-up, the millisecond clock and the log hook.
#include "platform/platform.h"
#include "platform/window.h"
#include "platform/input.h"

#include <SDL.h>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {
bool gPlatHeadless = false;
bool gPlatUp = false;
PlatLogSink gPlatLogSink = nullptr;
PlatClockFn gPlatClock = nullptr;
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
      platLog("Platform: no video (%s), running headless\n", SDL_GetError());
      gPlatHeadless = true;
      setenv("SDL_VIDEODRIVER", "dummy", 1);
      if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
        platLog("Platform: SDL_Init failed: %s\n", SDL_GetError());
        return false;
      }
    } else {
      platLog("Platform: SDL_Init failed: %s\n", SDL_GetError());
      return false;
    }
  }
  if (gPlatHeadless) platLog("Platform: headless mode (no display), frames are kept in memory\n");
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

uint32_t platTicks() {
  if (gPlatClock) return gPlatClock();
  auto d = std::chrono::steady_clock::now() - gPlatEpoch;
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
}

void platSetClock(PlatClockFn clock) { gPlatClock = clock; }

void platSleep(uint32_t milliseconds) {
  if (gPlatClock) return;  // an injected clock does not pass by itself
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
