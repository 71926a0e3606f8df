// The file-list screen: a directory's file names over effect\loadsave.pcx, eight at a time, with a
// scroll bar and the mouse cursor; Up and Down pick, Enter ends.
#include "frontend/file_list_screen.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/image.h"
#include "core/log.h"
#include "core/memory.h"
#include "platform/files.h"
#include "platform/input.h"
#include "render/render.h"
#include "ui/draw2d.h"
#include "ui/fonts.h"
#include "ui/main_window.h"

// Shared by the functions below: fillLoadSaveList fills it, loadSaveScreenKey moves its selection
// and top, drawLoadSaveScreen reads it.
LoadSaveList gLoadSaveList = {};

namespace {
// Loaded by the first loadSaveScreenLoop and kept across runs until freeLoadSaveScreen releases
// it.
Picture16 gLoadSavePicture;

constexpr int NAMES_X = 320;
constexpr int NAMES_Y = 200;
constexpr int BAR_LEFT = 498, BAR_TOP = 300, BAR_RIGHT = 502, BAR_BOTTOM = 400;
// The thumb travels 100 pixels down from THUMB_TOP as the selection goes from the first name to
// past the last.
constexpr int THUMB_LEFT = 495, THUMB_RIGHT = 505, THUMB_TOP = 295, THUMB_HEIGHT = 10;

void drawBackground() {
  if (!gLoadSavePicture.pixels) return;
  // Only the part that fits the screen is copied; the source row stride is the picture's width
  // times two bytes for its 16-bit pixels.
  const int w = std::min(gLoadSavePicture.width, SCREEN_WIDTH), h = std::min(gLoadSavePicture.height, SCREEN_HEIGHT);
  copyPixels(gScreenPtr, gLoadSavePicture.pixels, w, h, gScreenPitch, gLoadSavePicture.width * 2);
}

// Example: with selection 10 and top 0, top becomes 10 - 8 + 1 = 3, so names 3 to 10 are shown. On
// an empty list the clamp bound is max(0, -1) = 0, so top stays 0.
void keepSelectionVisible() {
  LoadSaveList& l = gLoadSaveList;
  if (l.selection < l.top) l.top = l.selection;
  if (l.selection >= l.top + LOADSAVE_VISIBLE_LINES) l.top = l.selection - LOADSAVE_VISIBLE_LINES + 1;
  l.top = std::clamp(l.top, 0, std::max(0, l.count - 1));
}
}  // namespace

bool fillLoadSaveList(const char* directory) {
  // Reset first, so a directory that cannot be read leaves an empty list rather than the previous
  // one.
  gLoadSaveList = LoadSaveList{};
  std::vector<PlatDirEntry> entries;
  if (!platListDirectory(directory, &entries)) {
    debugLog("the file list cannot read the directory %s\n", directory ? directory : ".");
    return false;
  }
  std::vector<std::string> names;
  for (const PlatDirEntry& e : entries)
    if (!e.directory && !e.name.empty()) names.push_back(e.name);
  // The listing comes in no particular order; sorted, the screen shows the same list every run.
  std::sort(names.begin(), names.end());
  if (names.size() > static_cast<size_t>(LOADSAVE_MAX_FILES)) {
    debugLog("the file list keeps %d of %d names\n", LOADSAVE_MAX_FILES, static_cast<int>(names.size()));
    names.resize(LOADSAVE_MAX_FILES);
  }
  for (size_t i = 0; i < names.size(); ++i)
    std::snprintf(gLoadSaveList.names[i], LOADSAVE_NAME_SIZE, "%.*s", LOADSAVE_NAME_SIZE - 1, names[i].c_str());
  gLoadSaveList.count = static_cast<int32_t>(names.size());
  return true;
}

bool loadSaveScreenKey(uint32_t key) {
  LoadSaveList& l = gLoadSaveList;
  if (key == KEY_RETURN) return true;
  if (key == KEY_UP && l.selection > 0) --l.selection;
  // With count 0 the bound is -1, so the selection stays at 0.
  if (key == KEY_DOWN && l.selection < l.count - 1) ++l.selection;
  keepSelectionVisible();
  return false;
}

void drawLoadSaveScreen() {
  const LoadSaveList& l = gLoadSaveList;
  drawBackground();
  const uint16_t white = gammaScreenPixel(255, 255, 255);
  const int line = gFontEusml1.LineHeight();
  for (int i = 0; i < LOADSAVE_VISIBLE_LINES && l.top + i < l.count; ++i) {
    const int k = l.top + i;
    gFontEusml1.PrintCentered(NAMES_X, NAMES_Y + i * line, l.names[k], k == l.selection ? white : -1);
  }
  fillRect(BAR_LEFT, BAR_TOP, BAR_RIGHT, BAR_BOTTOM, gammaScreenPixel(128, 128, 128));
  // No files, no thumb: its place divides by the count.
  if (l.count > 0) {
    // Example: 20 names with the last selected gives 295 + 100 * 19 / 20 = 390.
    const int y = THUMB_TOP + 100 * l.selection / l.count;
    fillRect(THUMB_LEFT, y, THUMB_RIGHT, y + THUMB_HEIGHT, white);
  }
  drawCursor(0);
}

std::string loadSaveScreenLoop(const char* directory) {
  if (!gLoadSavePicture.pixels)
    loadPcx("effect\\loadsave.pcx", &gLoadSavePicture.pixels, &gLoadSavePicture.width, &gLoadSavePicture.height);
  fillLoadSaveList(directory);
  for (;;) {
    InputMessage m;
    bool done = false;
    // Drains the queued messages before drawing, but stops at Enter so later messages stay queued.
    while (!done && peekInputMessage(&m, true)) {
      if (m.message == MSG_QUIT) {
        // Left in the queue for the loop above, which ends the program.
        platPostQuit();
        return std::string();
      }
      if (m.message == MSG_KEYDOWN) done = loadSaveScreenKey(m.param);
    }
    clearFrame();
    // A frame that cannot begin or lock is skipped, but it is still presented so the loop keeps
    // its pace.
    if (beginFileListFrame() && lockFrame()) {
      drawLoadSaveScreen();
      unlockFrame();
    }
    presentFrame();
    // Leaves only after the frame with the final selection was shown.
    if (done) break;
  }
  const LoadSaveList& l = gLoadSaveList;
  // The selection indexes only a filled name when count is positive, hence the empty result
  // otherwise.
  return l.count > 0 ? std::string(l.names[l.selection]) : std::string();
}

void freeLoadSaveScreen() {
  if (gLoadSavePicture.pixels) freeMemory(gLoadSavePicture.pixels);
  gLoadSavePicture = Picture16{};
}
