// The game's own mouse cursor: five 32x32 sprites, drawn colour-keyed with a two-record history.
#include "core/image.h"
#include "core/log.h"
#include "core/memory.h"
#include "core/startup.h"
#include "platform/input.h"
#include "render/render.h"
#include "ui/door.h"
#include "ui/draw2d.h"
#include "ui/main_window.h"

#include <algorithm>

CursorRect gCursorHistory[2] = {};
int gCursorHistoryNext = 0;
Picture16 gMouseSprites[5];
Picture16 gArrowLeft, gArrowRight;

namespace {
// Slots of gMouseSprites by shape: 1..4, then the default.
constexpr int DEFAULT_SPRITE = 4;
constexpr int CURSOR_SIZE = 32;

void freePicture(Picture16& p) {
  if (p.pixels) freeMemory(p.pixels);
  p = Picture16{};
}
}  // namespace

void LoadMouseSprites() {
  debugLog("Loading mouse sprite\n");
  // Loading order of the files; the slot each one fills.
  static const struct {
    const char* path;
    int slot;
  } kSprites[] = {{"effect\\mouse1.pcx", 0}, {"effect\\mouse2.pcx", 1}, {"effect\\mouse.pcx", DEFAULT_SPRITE},
                  {"effect\\mouse3.pcx", 2}, {"effect\\mouse4.pcx", 3}};
  for (const auto& s : kSprites) {
    Picture16& p = gMouseSprites[s.slot];
    freePicture(p);
    loadPcx(s.path, &p.pixels, &p.width, &p.height);
    if (p.width != CURSOR_SIZE || p.height != CURSOR_SIZE) {
      quitOnError("Mouse size must be 32x32\n");
      freePicture(p);  // only reached when a test keeps the program running
      return;
    }
  }
  debugLog("Loaded Xsize = %d Ysize = %d\n", CURSOR_SIZE, CURSOR_SIZE);
  freePicture(gArrowLeft);
  freePicture(gArrowRight);
  loadPcx("effect\\ar_lft.pcx", &gArrowLeft.pixels, &gArrowLeft.width, &gArrowLeft.height);
  loadPcx("effect\\ar_rgt.pcx", &gArrowRight.pixels, &gArrowRight.width, &gArrowRight.height);
}

// At the normal end only the default sprite is given back; the rest go with the process. A later
// LoadMouseSprites frees every picture it replaces.
void freeMouseSprite() { freePicture(gMouseSprites[DEFAULT_SPRITE]); }

void drawCursorSprite(int x, int y, int shape) {
  if (gDoor.active || !gScreenPtr) return;
  const Picture16& sprite = gMouseSprites[shape >= 1 && shape <= 4 ? shape - 1 : DEFAULT_SPRITE];
  if (!sprite.pixels || sprite.width != CURSOR_SIZE || sprite.height != CURSOR_SIZE) return;
  int left = x - 2, top = y - 2;
  int right = std::min(left + CURSOR_SIZE - 1, SCREEN_WIDTH - 1);
  int bottom = std::min(top + CURSOR_SIZE - 1, SCREEN_HEIGHT - 1);
  int spriteX = 0, spriteY = 0;
  if (left < 0) {
    spriteX = -left;
    left = 0;
  }
  if (top < 0) {
    spriteY = -top;
    top = 0;
  }
  if (right < left || bottom < top) return;
  const int width = right - left + 1, height = bottom - top + 1;
  uint16_t* target = reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(gScreenPtr) + top * gScreenPitch) + left;
  copyPixelsKeyed(target, sprite.pixels + spriteY * CURSOR_SIZE + spriteX, width, height, gScreenPitch,
                  CURSOR_SIZE * 2, 0);
  gCursorHistory[gCursorHistoryNext] = CursorRect{top, left, height, width, spriteX, spriteY};
  gCursorHistoryNext ^= 1;
}

void drawCursorAt(int* x, int* y, int shape) {
  if (gDoor.active) return;
  getMousePosition(x, y);
  *x &= ~1;
  drawCursorSprite(*x, *y, shape);
}

void drawCursor(int shape) {
  int x = 0, y = 0;
  drawCursorAt(&x, &y, shape);
}
