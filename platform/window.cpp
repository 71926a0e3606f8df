// SDL2 window with a streaming texture; letterboxed scaling; headless frame capture.
#include "platform/window.h"
#include "platform/gl_context.h"
#include "platform/platform.h"
#include "platform/input.h"

#include <SDL.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {
SDL_Window* gWin = nullptr;
SDL_Renderer* gRen = nullptr;
SDL_Texture* gTex = nullptr;
int gFrameW = 640, gFrameH = 480;
bool gVsync = true;
bool gMasksChosen = false;
PlatPixelMasks gMasks{0xF800, 0x07E0, 0x001F};
std::vector<uint16_t> gLastFrame;
int gLastW = 0, gLastH = 0;
// The last frame while it is still the caller's (presented kept): gLastFrame is made from it when asked.
const uint16_t* gKeptPixels = nullptr;
int gKeptPitch = 0;
uint32_t gStoredCopies = 0;
uint32_t gPresents = 0;
bool gHeadlessWindow = false;
std::vector<uint32_t> gIcon;
int gIconW = 0, gIconH = 0;
bool gCaptureWanted = false;

void applyIcon() {
  if (!gWin || gIcon.empty()) return;
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(gIcon.data(), gIconW, gIconH, 32, gIconW * 4,
                                                      SDL_PIXELFORMAT_ARGB8888);
  if (!s) {
    platLog("Platform: window icon: %s\n", SDL_GetError());
    return;
  }
  SDL_SetWindowIcon(gWin, s);
  SDL_FreeSurface(s);
}

void applyCapture() {
  if (gWin && gCaptureWanted && SDL_GetKeyboardFocus() == gWin) SDL_CaptureMouse(SDL_TRUE);
}

void chooseMasks() {
  if (gMasksChosen) return;
  gMasksChosen = true;
  const char* f = std::getenv("KV_PIXEL_FORMAT");
  if (f && std::strcmp(f, "555") == 0) gMasks = {0x7C00, 0x03E0, 0x001F};
}

uint32_t sdlFormat() {
  return gMasks.green == 0x03E0 ? SDL_PIXELFORMAT_RGB555 : SDL_PIXELFORMAT_RGB565;
}

void makeTexture() {
  // SDL's renderer may draw with a GL context of its own, made current on this thread.
  platGlOtherContextMayBeCurrent();
  if (gTex) SDL_DestroyTexture(gTex);
  gTex = SDL_CreateTexture(gRen, sdlFormat(), SDL_TEXTUREACCESS_STREAMING, gFrameW, gFrameH);
}

// KV_DUMP_FRAMES="N,N,..." writes the presented frames of those numbers (counted from 1) as
// frame-N.ppm into KV_DUMP_DIR (the current folder without it): whole-program tests compare them.
void dumpFrameIfAsked(uint32_t number, const std::vector<uint16_t>& frame, int width, int height) {
  const char* list = std::getenv("KV_DUMP_FRAMES");
  if (!list || width <= 0 || height <= 0) return;
  bool wanted = false;
  for (const char* p = list; *p && !wanted;) {
    char* end = nullptr;
    const unsigned long n = std::strtoul(p, &end, 10);
    if (end == p) break;
    wanted = n == number;
    p = *end == ',' ? end + 1 : end;
  }
  if (!wanted) return;
  const char* dir = std::getenv("KV_DUMP_DIR");
  const std::string name = std::string(dir ? dir : ".") + "/frame-" + std::to_string(number) + ".ppm";
  FILE* f = std::fopen(name.c_str(), "wb");
  if (!f) return;
  const PlatPixelMasks m = platDisplayMasks();
  auto channel = [](uint32_t p, uint32_t mask) -> uint8_t {
    if (!mask) return 0;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    const uint32_t max = mask >> shift;
    return static_cast<uint8_t>(((p & mask) >> shift) * 255u / max);
  };
  std::fprintf(f, "P6\n%d %d\n255\n", width, height);
  std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint32_t p = frame[static_cast<size_t>(y) * width + x];
      row[x * 3] = channel(p, m.red);
      row[x * 3 + 1] = channel(p, m.green);
      row[x * 3 + 2] = channel(p, m.blue);
    }
    std::fwrite(row.data(), 1, row.size(), f);
  }
  std::fclose(f);
}
}  // namespace

PlatPixelMasks platDisplayMasks() {
  chooseMasks();
  return gMasks;
}

void platSetDisplayMasks(const PlatPixelMasks& masks) {
  gMasksChosen = true;
  gMasks = masks;
  if (gRen) makeTexture();
}

bool platOpenWindow(const char* title, int width, int height) {
  chooseMasks();
  gFrameW = width;
  gFrameH = height;
  if (platIsHeadless()) {
    gHeadlessWindow = true;
    return true;
  }
  gWin = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                          SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
  if (!gWin) {
    platLog("Platform: SDL_CreateWindow failed: %s\n", SDL_GetError());
    return false;
  }
  const char* vs = std::getenv("KV_NO_VSYNC");
  if (vs && *vs && *vs != '0') gVsync = false;
  platGlOtherContextMayBeCurrent();
  gRen = SDL_CreateRenderer(gWin, -1, gVsync ? SDL_RENDERER_PRESENTVSYNC : 0);
  if (!gRen) gRen = SDL_CreateRenderer(gWin, -1, SDL_RENDERER_SOFTWARE);
  if (!gRen) {
    platLog("Platform: SDL_CreateRenderer failed: %s\n", SDL_GetError());
    SDL_DestroyWindow(gWin);
    gWin = nullptr;
    return false;
  }
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  // Keeps the 4:3 frame whole on any window size, with black bars.
  SDL_RenderSetLogicalSize(gRen, width, height);
  makeTexture();
  applyIcon();
  // The screen saver and the monitor's power-down stay off while the game's window is open (SDL's own
  // default, asked for here so that it does not hang on a hint set elsewhere).
  SDL_DisableScreenSaver();
  SDL_ShowWindow(gWin);
  applyCapture();
  return true;
}

void platCloseWindow() {
  if (gRen) platGlOtherContextMayBeCurrent();
  if (gTex) SDL_DestroyTexture(gTex);
  if (gRen) SDL_DestroyRenderer(gRen);
  if (gWin && gCaptureWanted) SDL_CaptureMouse(SDL_FALSE);
  gCaptureWanted = false;
  if (gWin) SDL_DestroyWindow(gWin);
  gTex = nullptr;
  gRen = nullptr;
  gWin = nullptr;
  gHeadlessWindow = false;
}

bool platWindowOpen() { return gWin != nullptr || gHeadlessWindow; }

void platSetWindowIcon(const uint32_t* argb, int width, int height) {
  if (!argb || width <= 0 || height <= 0) {
    gIcon.clear();
    return;
  }
  gIcon.assign(argb, argb + static_cast<size_t>(width) * static_cast<size_t>(height));
  gIconW = width;
  gIconH = height;
  applyIcon();
}

bool platWindowHasIcon() { return !gIcon.empty(); }

void platCaptureMouse(bool capture) {
  const bool was = gCaptureWanted;
  gCaptureWanted = capture;
  if (capture) applyCapture();
  else if (gWin && was) SDL_CaptureMouse(SDL_FALSE);
}

bool platMouseCaptureWanted() { return gCaptureWanted; }

void platWindowFocusGained() { applyCapture(); }

void platShowWindow(bool maximised) {
  if (!gWin) return;
  if (!maximised) {
    SDL_MinimizeWindow(gWin);
    return;
  }
  SDL_ShowWindow(gWin);
  SDL_MaximizeWindow(gWin);
  SDL_RaiseWindow(gWin);
}

// KV_NO_VSYNC keeps waiting for the retrace off whatever the game asks (benchmarks, slow machines).
void platSetVsync(bool on) {
  const char* vs = std::getenv("KV_NO_VSYNC");
  if (vs && *vs && *vs != '0') on = false;
  gVsync = on;
  if (gRen) {
    platGlOtherContextMayBeCurrent();
    SDL_RenderSetVSync(gRen, on ? 1 : 0);
  }
}

namespace {
// KV_FRAME_PACE_MS=n: at most one frame every n milliseconds. Headless there is no retrace to wait for,
// so menus run at several hundred frames a second; tests whose scripted input must meet things that
// take real time (a network search, a peer joining) pace the frames as a display would.
void paceFrame() {
  static const long pace = [] {
    const char* p = std::getenv("KV_FRAME_PACE_MS");
    const long v = p && *p ? std::atol(p) : 0;
    return v > 0 && v <= 1000 ? v : 0L;
  }();
  if (pace == 0) return;
  static std::chrono::steady_clock::time_point next{};
  const auto now = std::chrono::steady_clock::now();
  if (now < next) std::this_thread::sleep_until(next);
  next = std::max(now, next) + std::chrono::milliseconds(pace);
}
}  // namespace

namespace {
// Copies the caller's frame into gLastFrame.
void storeFrame(const uint16_t* pixels, int width, int height, int pitchBytes) {
  ++gStoredCopies;
  gLastFrame.resize(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    std::memcpy(&gLastFrame[static_cast<size_t>(y) * width],
                reinterpret_cast<const uint8_t*>(pixels) + static_cast<size_t>(y) * pitchBytes,
                static_cast<size_t>(width) * 2);
}

void present(const uint16_t* pixels, int width, int height, int pitchBytes, bool kept) {
  ++gPresents;
  paceFrame();
  // Screens that read no messages for a while (fades, the loading screen) still take the window's
  // events, so a resize reaches the letterbox below and a close request is seen.
  platPumpEvents();
  if (!pixels || width <= 0 || height <= 0) return;
  gLastW = width;
  gLastH = height;
  gKeptPixels = nullptr;
  if (kept) {
    gKeptPixels = pixels;
    gKeptPitch = pitchBytes;
  } else {
    storeFrame(pixels, width, height, pitchBytes);
  }
  if (std::getenv("KV_DUMP_FRAMES")) dumpFrameIfAsked(gPresents, platLastFrame(), width, height);
  if (!gRen || !gTex) return;
  platGlOtherContextMayBeCurrent();
  if (width != gFrameW || height != gFrameH) {
    gFrameW = width;
    gFrameH = height;
    SDL_RenderSetLogicalSize(gRen, width, height);
    makeTexture();
  }
  SDL_UpdateTexture(gTex, nullptr, pixels, pitchBytes);
  SDL_SetRenderDrawColor(gRen, 0, 0, 0, 255);
  SDL_RenderClear(gRen);
  SDL_RenderCopy(gRen, gTex, nullptr, nullptr);
  SDL_RenderPresent(gRen);
}
}  // namespace

void platPresentFrame(const uint16_t* pixels, int width, int height, int pitchBytes) {
  present(pixels, width, height, pitchBytes, false);
}

void platPresentKeptFrame(const uint16_t* pixels, int width, int height, int pitchBytes) {
  present(pixels, width, height, pitchBytes, true);
}

void platPresentedFrameChanges() {
  if (!gKeptPixels) return;
  storeFrame(gKeptPixels, gLastW, gLastH, gKeptPitch);
  gKeptPixels = nullptr;
}

uint32_t platPresentCount() { return gPresents; }
uint32_t platStoredFrameCopies() { return gStoredCopies; }
const std::vector<uint16_t>& platLastFrame() {
  // Asked for: the copy is made now, once, and stays until the next present.
  platPresentedFrameChanges();
  return gLastFrame;
}
int platLastFrameWidth() { return gLastW; }
int platLastFrameHeight() { return gLastH; }

void platWindowToFrame(int wx, int wy, int* fx, int* fy) {
  float lx = static_cast<float>(wx), ly = static_cast<float>(wy);
  if (gRen) {
    SDL_RenderWindowToLogical(gRen, wx, wy, &lx, &ly);
  }
  platEventToFrame(static_cast<int>(lx), static_cast<int>(ly), fx, fy);
}

void platEventToFrame(int ex, int ey, int* fx, int* fy) {
  int x = ex, y = ey;
  if (x < 0) x = 0;
  if (y < 0) y = 0;
  if (x >= gFrameW) x = gFrameW - 1;
  if (y >= gFrameH) y = gFrameH - 1;
  *fx = x;
  *fy = y;
}

void platFrameToWindow(int fx, int fy, int* wx, int* wy) {
  if (gRen) {
    SDL_RenderLogicalToWindow(gRen, static_cast<float>(fx), static_cast<float>(fy), wx, wy);
  } else {
    *wx = fx;
    *wy = fy;
  }
}
