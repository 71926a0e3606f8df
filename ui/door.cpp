// The door transition between screens, the level title on the door picture and the hint line.
#include "ui/door.h"
#include "battlefield/level_data.h"
#include "core/image.h"
#include "core/lang.h"
#include "core/log.h"
#include "core/memory.h"
#include "core/sound/sound.h"
#include "core/startup.h"
#include "core/drawing_clock.h"
#include "engine3d/pixel_format.h"
#include "net/net.h"
#include "platform/platform.h"
#include "render/render.h"
#include "ui/draw2d.h"
#include "ui/fonts.h"

#include <algorithm>

DoorTransition gDoor = {};
int32_t door_advance = 0, door_dx = 0, door_sleep = 0;
int32_t hint_title_x = 0, hint_title_y = 0;
const char* gHintText = nullptr;
int32_t gRestartCount = 0;

namespace {
constexpr int DOOR_CLOSED = 320;
constexpr uint32_t DOOR_TICK_MS = 30;

// The rows of the title band the picture has: all 101 of a full-size picture, fewer (or none) of a
// lower one, whose band ends with the picture.
int stripRows() {
  if (!gDoor.picture) return 0;
  return std::clamp(gDoor.height - DOOR_STRIP_TOP, 0, DOOR_STRIP_ROWS);
}
}  // namespace

void loadDoorBitmap() {
  freeDoorBitmap();
  loadTga("effect\\door.tga", &gDoor.picture, &gDoor.width, &gDoor.height);
  keepDoorStrip();
}

void keepDoorStrip() {
  if (!gDoor.picture) return;
  // The clean title band spans the picture's whole width, not just the plate: a title wider than the
  // plate is erased completely by the next one.
  gDoor.strip = static_cast<uint16_t*>(
      allocMemory(static_cast<size_t>(DOOR_STRIP_ROWS) * gDoor.width * 2, __FILE__, __LINE__));
  const int rows = stripRows();
  if (rows > 0)
    copyPixels(gDoor.strip, gDoor.picture + DOOR_STRIP_TOP * gDoor.width, gDoor.width, rows, gDoor.width * 2,
               gDoor.width * 2);
  restoreDoorStrip();
}

void freeDoorBitmap() {
  if (gDoor.picture) freeMemory(gDoor.picture);
  if (gDoor.strip) freeMemory(gDoor.strip);
  gDoor.picture = gDoor.strip = nullptr;
  gDoor.width = gDoor.height = 0;
}

void openDoor() {
  gDoor.active = 1;
  door_advance = DOOR_CLOSED;
  door_dx = -1;
}

void closeDoor() {
  gDoor.active = 1;
  door_advance = 0;
  door_dx = 1;
  gDoor.closeTime = platTicks();
}

void resetDoor() {
  gDoor.active = 0;
  door_advance = 0;
  door_dx = -1;
}

void stepDoor() {
  if (!gDoor.active) return;
  if (gInputMode == 0) {
    const uint32_t now = platTicks();
    if (now - gDoor.lastTick <= DOOR_TICK_MS) return;
    gDoor.lastTick = now;
  }
  door_advance += door_dx;
  if (door_dx > 0) door_dx += 3;
  else if (door_dx < 0) door_dx -= 3;
}

void drawDoor() {
  if (!gDoor.active) return;
  if (door_advance < 0) {
    gDoor.active = 0;
    door_advance = 0;
    return;
  }
  if (door_advance > DOOR_CLOSED) {
    door_advance = DOOR_CLOSED;
    playSample(SND_DOOR, 0, 0, 0);
    door_dx = 0;
  }
  if (!gScreenPtr || !gDoor.picture || door_advance == 0) return;
  // Each leaf shows its half of the picture; a picture narrower or lower than the screen shows less.
  const int width = std::min({door_advance, gDoor.width - DOOR_CLOSED, DOOR_CLOSED});
  const int height = std::min(gDoor.height, SCREEN_HEIGHT);
  if (width <= 0 || height <= 0) return;
  copyPixels(gScreenPtr, gDoor.picture + (DOOR_CLOSED - width), width, height, gScreenPitch, gDoor.width * 2);
  copyPixels(gScreenPtr + (SCREEN_WIDTH - width), gDoor.picture + DOOR_CLOSED, width, height, gScreenPitch,
             gDoor.width * 2);
}

void waitForDoor() {
  debugLog("wait for door\n");
  const uint32_t passed = platTicks() - gDoor.closeTime;
  if (door_sleep > 0 && passed < static_cast<uint32_t>(door_sleep)) {
    const uint32_t left = static_cast<uint32_t>(door_sleep) - passed;
    debugLog("time: %d\n", static_cast<int>(left));
    // Nobody sees the door of a headless run close: the video starts at once, as the start-up's pauses do.
    platSleep(platIsHeadless() ? 0 : left);
  }
}

void restoreDoorStrip() {
  const int rows = stripRows();
  if (rows <= 0 || !gDoor.strip) return;
  copyPixels(gDoor.picture + DOOR_STRIP_TOP * gDoor.width, gDoor.strip, gDoor.width, rows, gDoor.width * 2,
             gDoor.width * 2);
}

void printOnDoor(Font& font, int x, int y, const char* text, int colour) {
  if (!gDoor.picture) return;
  // Text clips to the picture, whatever its size.
  TextTargetScope target(gDoor.picture, gDoor.width * 2, gDoor.width, gDoor.height);
  font.Print(x, y, text, colour);
}

void showLevelTitleOnDoor(const char* title) {
  restoreDoorStrip();
  if (!title) return;
  const int x = 320 - gFontBigfont.TextWidth(title) / 2;
  printOnDoor(gFontBigfont, x + 2, 112, title, makeScreenPixel(0, 0, 0));
  printOnDoor(gFontBigfont, x, 110, title, -1);
}

void showHint(const char* text) {
  gHintText = (!isNetworkGame() && gdata.level == 0 && gRestartCount < 2) ? text : nullptr;
}

void drawHint() { drawHintAt(drawingTicks()); }

void drawHintAt(uint32_t ticks) {
  if (!gHintText) return;
  const int black = makeScreenPixel(0, 0, 0);
  if (ticks % 1000 > 500) {
    const char* title = languageText(613);
    gFontEusml3.Print(hint_title_x + 2, hint_title_y + 2, title, black);
    gFontEusml3.Print(hint_title_x, hint_title_y, title, -1);
  }
  gFontEusml1.Print(hint_title_x + 52, hint_title_y + 2, gHintText, black);
  gFontEusml1.Print(hint_title_x + 50, hint_title_y, gHintText, -1);
}
