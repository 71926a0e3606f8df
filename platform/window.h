// The game window: a 640x480 16-bit frame shown scaled and letterboxed, or kept in memory when headless.
#pragma once
#include <cstdint>
#include <vector>

// Channel masks of the display's 16-bit pixels (5-6-5 by default; KV_PIXEL_FORMAT=555 asks for 5-5-5).
struct PlatPixelMasks {
  uint32_t red, green, blue;
};

bool platOpenWindow(const char* title, int width, int height);
void platCloseWindow();
bool platWindowOpen();
void platShowWindow(bool maximised);  // false minimises it
// The window's icon: width*height pixels of 0xAARRGGBB, copied; kept for a window opened later. An
// empty one forgets the kept icon (a window already open keeps what it shows).
void platSetWindowIcon(const uint32_t* argb, int width, int height);
bool platWindowHasIcon();
// Mouse capture: while wanted and the window has the focus, the mouse's moves and clicks come to the
// window even when the pointer is outside it. Asked before the window has the focus, it starts when the
// focus comes; closing the window ends it.
void platCaptureMouse(bool capture);
bool platMouseCaptureWanted();
void platWindowFocusGained();
PlatPixelMasks platDisplayMasks();
void platSetDisplayMasks(const PlatPixelMasks& masks);  // tests switch formats
void platSetVsync(bool on);

// Shows a 16-bit frame of the display's pixel format; pitch in bytes. Headless: keeps a copy.
void platPresentFrame(const uint16_t* pixels, int width, int height, int pitchBytes);
// The same for a frame that stays in the caller's memory, unchanged, until its next present or until it
// calls platPresentedFrameChanges: no copy is kept until something asks for the last frame.
void platPresentKeptFrame(const uint16_t* pixels, int width, int height, int pitchBytes);
// The caller is about to write into (or give up) the memory of the frame it presented kept.
void platPresentedFrameChanges();
// Copies of presented frames made so far for platLastFrame (tests).
uint32_t platStoredFrameCopies();
uint32_t platPresentCount();

// The last presented frame (width*height pixels, tightly packed), for tests and screenshots.
const std::vector<uint16_t>& platLastFrame();
int platLastFrameWidth();
int platLastFrameHeight();

// Window-space mouse positions map into the 640x480 frame through the letterbox.
void platWindowToFrame(int wx, int wy, int* fx, int* fy);
// Mouse positions of SDL's events: the renderer has already mapped them through the letterbox into
// frame coordinates, so they are only kept on the frame (mapping them again would halve them in a
// window twice the frame's size).
void platEventToFrame(int ex, int ey, int* fx, int* fy);
void platFrameToWindow(int fx, int fy, int* wx, int* wy);
