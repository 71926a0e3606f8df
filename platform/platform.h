// The platform layer's start-up, clock and log hook: the only door to the operating system.
#pragma once
#include <cstdint>

// How the layer runs: a real SDL window, or headless (SDL's dummy video driver, frames kept in memory).
struct PlatformOptions {
  bool forceHeadless = false;  // also set by KV_HEADLESS=1 or by the absence of a display
};

// Brings SDL's timer and event subsystems up; picks the headless back end when there is no display.
bool platInit(const PlatformOptions& options);
void platShutdown();
bool platIsHeadless();
// True on the thread that started the layer: only it takes the window's events (SDL's rule).
bool platOnMainThread();
// True while the layer is up, so a main thread takes the window's events (platPumpEvents) again and again.
bool platMainThreadRuns();

// The layer reports what it chose (headless, null sound ...) through this hook; the core points it at DEBUG.LOG.
using PlatLogSink = void (*)(const char* text);
void platSetLogSink(PlatLogSink sink);
void platLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Millisecond clock and sleeping. Tests may inject a clock that they advance themselves.
uint32_t platTicks();
void platSleep(uint32_t milliseconds);
using PlatClockFn = uint32_t (*)();
void platSetClock(PlatClockFn clock);  // nullptr restores the real clock
// All the milliseconds platSleep was asked for so far, those an injected clock let pass at once included:
// a caller sees how long a step would have waited.
uint64_t platSleptMilliseconds();

// The environment variable's value, or nullptr.
const char* platGetEnv(const char* name);
