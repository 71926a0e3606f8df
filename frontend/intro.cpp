// The intro mode, the side selection, the screen fades and the videos between levels.
#include "frontend/intro.h"
#include "frontend/avi.h"
#include "frontend/frontend.h"

#include "battlefield/level_data.h"
#include "battlefield/main_bases.h"
#include "core/adjust.h"
#include "core/image.h"
#include "core/ini.h"
#include "core/lang.h"
#include "core/log.h"
#include "core/memory.h"
#include "core/modes.h"
#include "core/screen_pixel.h"
#include "core/sound/sound.h"
#include "core/startup.h"
#include "frontend/talk_script.h"
#include "platform/input.h"
#include "platform/key_state.h"
#include "platform/platform.h"
#include "robots/save_slots.h"
#include "render/render.h"
#include "ui/camera_control.h"
#include "ui/console_draw.h"
#include "ui/door.h"
#include "ui/draw2d.h"
#include "ui/fonts.h"
#include "ui/frame_stats.h"
#include "ui/gameplay.h"
#include "ui/main_window.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

uint8_t gIntroToMenu = 0, gFadeDoorBeforeIntro = 0;

int32_t textpos_president_x = 0, textpos_president_y = 0, textpos_side_a_x = 0, textpos_side_a_y = 0,
        textpos_side_b_x = 0, textpos_side_b_y = 0, disable_intro = 0, select_side_text_x = 0, select_side_text_y = 0,
        cyl_x = 0, cyl_y = 0, initial_level = 0, initial_side = 0;
IntAdjustable i01("textpos_president_x", &textpos_president_x);
IntAdjustable i02("textpos_president_y", &textpos_president_y);
IntAdjustable i03("textpos_side_a_x", &textpos_side_a_x);
IntAdjustable i04("textpos_side_a_y", &textpos_side_a_y);
IntAdjustable i05("textpos_side_b_x", &textpos_side_b_x);
IntAdjustable i06("textpos_side_b_y", &textpos_side_b_y);
IntAdjustable i07("disable_intro", &disable_intro);
IntAdjustable i08("last_side_played", &gLastSidePlayed);
IntAdjustable i09("select_side_text_x", &select_side_text_x);
IntAdjustable i10("select_side_text_y", &select_side_text_y);
IntAdjustable i11("cyl_x", &cyl_x);
IntAdjustable i12("cyl_y", &cyl_y);
IntAdjustable i13("initial_level", &initial_level);
IntAdjustable i14("initial_side", &initial_side);

namespace {
struct SideArea {
  int left, top, right, bottom, text;
};
const SideArea SIDE_AREAS[2] = {{436, 17, 613, 203, 506}, {446, 257, 620, 455, 507}};

int hoveredSide = -1;

// The side whose area holds the point, -1 none: one test for the hover text and for the click.
int sideAt(int x, int y) {
  for (int side = 0; side < 2; ++side) {
    const SideArea& a = SIDE_AREAS[side];
    if (x >= a.left && x <= a.right && y >= a.top && y <= a.bottom) return side;
  }
  return -1;
}
// The script's 12 fade levels (a fade-in runs them backwards).
const int FADE_OUT_LEVELS[12] = {31, 28, 25, 22, 19, 16, 13, 10, 7, 4, 1, 0};

// Watches Escape beside the script until asked to stop; it only ever raises the skip flag.
class EscapeWatchThread {
 public:
  EscapeWatchThread() : thread_([this] { run(); }) {}
  ~EscapeWatchThread() {
    stop_ = true;
    thread_.join();
  }

 private:
  void run() {
    while (!stop_.load()) {
      if (platAsyncKeyDown(KEY_ESCAPE)) gIntroSkip = 1;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// The picture the screen fades show: the start-up picture while it is loaded, else the door's.
void fadePicture(const uint16_t** pixels, int* width, int* height) {
  if (gFadePicture.pixels) {
    *pixels = gFadePicture.pixels;
    *width = gFadePicture.width;
    *height = gFadePicture.height;
  } else {
    *pixels = gDoor.picture;
    *width = gDoor.width;
    *height = gDoor.height;
  }
}

void fadeStep(int level, uint32_t* lastPresent) {
  const uint32_t mr = ((255u >> gRedLoss) << gRedShift) & 0xFFFFu, mg = ((255u >> gGreenLoss) << gGreenShift) & 0xFFFFu,
                 mb = ((255u >> gBlueLoss) << gBlueShift) & 0xFFFFu;
  const uint16_t* pixels;
  int w, h;
  fadePicture(&pixels, &w, &h);
  if (lockFrame()) {
    for (int y = 0; y < INTRO_H; ++y) {
      auto* d = reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(gScreenPtr) + y * gScreenPitch);
      if (!pixels || y >= h) {
        std::memset(d, 0, INTRO_W * 2);
        continue;
      }
      const uint16_t* s = pixels + static_cast<size_t>(y) * w;
      for (int x = 0; x < INTRO_W; ++x) {
        const uint32_t p = x < w ? s[x] : 0;
        d[x] = static_cast<uint16_t>((mr & (((p & mr) * level) >> 8)) | (mg & (((p & mg) * level) >> 8)) |
                                     (mb & (((p & mb) * level) >> 8)));
      }
    }
    unlockFrame();
  }
  // The pace is for a person watching; without a display each step is shown at once (the frame clock of
  // such runs moves only with a present, so waiting for it here would never end).
  while (!platIsHeadless() && platTicks() - *lastPresent < 60) {
  }
  presentFrame();
  *lastPresent = platTicks();
}

void drawSideFrame(const uint16_t* picture, int width, int height, bool countFps) {
  if (lockFrame()) {
    for (int y = 0; y < INTRO_H; ++y) {
      auto* d = reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(gScreenPtr) + y * gScreenPitch);
      std::memset(d, 0, INTRO_W * 2);
      if (y < height) std::memcpy(d, picture + static_cast<size_t>(y) * width, static_cast<size_t>(std::min(width, INTRO_W)) * 2);
    }
    int mx = 0, my = 0;
    getMousePosition(&mx, &my);
    hoveredSide = sideAt(mx, my);
    if (hoveredSide != -1) {
      const char* text = languageText(SIDE_AREAS[hoveredSide].text);
      const int x = mx - gFontEusml3.TextWidth(text);
      gFontEusml3.Print(x + 2, my + 2, text, 0);
      gFontEusml3.Print(x, my, text);
    }
    stepDoor();
    drawDoor();
    drawConsole();
    drawCursor(0);
    unlockFrame();
  }
  presentFrame();
  if (countFps) updateFps();
}

void videoBetweenFades(const char* path, const char* descriptor, int captionY) {
  fadeOutScreen();
  playAvi(path, 1, 0, 60, descriptor, captionY);
  fadeInScreen();
}
}  // namespace

namespace {
// The three caption lines, shadow first, into a picture of 3-byte (R, G, B) or display 16-bit pixels.
void drawSideCaptionLines(bool rgb24, uint8_t* picture, int width, int height) {
  if (!picture) return;
  // The captions clip to the picture: a side picture smaller than the screen is not written past.
  TextTargetScope target(picture, width * (rgb24 ? 3 : 2), width, height);
  int y = cyl_y;
  for (int i = 0; i < 3; ++i) {
    const char* line = languageText(i);
    const int x = cyl_x - gFontBigfont.TextWidth(line) / 2;
    if (rgb24) {
      gFontBigfont.PrintRgb24(x + 2, y + 2, line, 0);
      gFontBigfont.PrintRgb24(x, y, line);
    } else {
      gFontBigfont.Print(x + 2, y + 2, line, 0);
      gFontBigfont.Print(x, y, line);
    }
    y += gFontBigfont.TextHeight(line);
  }
}
}  // namespace

void drawSideCaptions24(uint8_t* picture, int width, int height) { drawSideCaptionLines(true, picture, width, height); }

void drawSideCaptions16(uint16_t* picture, int width, int height) {
  drawSideCaptionLines(false, reinterpret_cast<uint8_t*>(picture), width, height);
}

void introPauseAfterVideos(uint32_t ms) {
  // A waiting quit (the window's close, a termination signal) ends the pause as the skip keys do; the
  // request stays queued for the intro's script, which then ends before its first line.
  const uint32_t start = platTicks();
  // Asking for a key's state takes the window's events, so the busy wait sees the keys and a close.
  while (platTicks() - start < ms && !platAsyncKeyDown(KEY_SPACE) && !platAsyncKeyDown(KEY_ESCAPE) &&
         !platQuitWaiting()) {
  }
}

void fadeOutScreen() {
  uint32_t last = platTicks();
  for (int level = 256; level >= 4; level -= 12) fadeStep(level, &last);
}

void fadeInScreen() {
  uint32_t last = platTicks();
  for (int k = 0; k < 22; ++k) fadeStep(std::min(10 + 12 * k, 256), &last);
}

void playAliensVideo() { videoBetweenFades("pak2\\aliens.avi", "aliens.dsc", 405); }
void playOutroVideo() { videoBetweenFades("pak2\\outro.avi", "outro.dsc", 405); }
void playOutro2Video() { videoBetweenFades("pak2\\outro2.avi", "outro2.dsc", 450); }

int RunIntro() {
  gDoor.active = 0;
  const uint8_t fadeDoor = gFadeDoorBeforeIntro;
  gFadeDoorBeforeIntro = 0;
  if (disable_intro) return GUI_MODE_SELECT_SIDE;
  gIntroToMenu = 0;
  if (gLastSidePlayed != 0) {
    gIntroToMenu = 1;
    return GUI_MODE_SELECT_SIDE;
  }
  if (fadeDoor) fadeOutScreen();
  int r = playAvi("pak2\\intro0.avi", 1, 0, 60, "intro0.dsc", 405);
  if (r != AVI_SKIPPED) r = playAvi("pak2\\intro.avi", 1, 0, 40, "intro.dsc", 420);
  if (r != AVI_SKIPPED) r = playAvi("pak2\\intro1.avi", 1, 0, 60, "intro1.dsc", 360);
  // Headless runs have no one to give the pause to.
  if (r != 0 && r != AVI_SKIPPED && !platIsHeadless()) introPauseAfterVideos(4000);
  if (r != 0) debugLog("%s = %d\n", "avs", r);
  gIntroSkip = 0;
  {
    EscapeWatchThread watch;
    showHint(languageText(601));
    runIntroScript("intro.scr");
    showHint(nullptr);
  }
  if (introQuitRequested()) {
    if (gIntroPicture) freeMemory(gIntroPicture);
    gIntroPicture = nullptr;
    gIntroSkip = 0;
    return GUI_MODE_QUIT;
  }
  if (!gIntroPicture) {
    resetBlackoutState();
    introFadeFrame(nullptr, 0);
  } else if (!gIntroKeepImage) {
    for (int level : FADE_OUT_LEVELS) introFadeFrame(gIntroPicture, level);
    freeMemory(gIntroPicture);
    gIntroPicture = nullptr;
  }
  gIntroSkip = 0;
  return GUI_MODE_SELECT_SIDE;
}

int RunSelectSide() {
  resetCampaignRecord(initial_level);
  gInGame = 0;
  showLevelTitle(initial_level);
  for (int b = 0; b < 2; ++b) {
    gMainBaseHits[b].flag = 0;
    gMainBaseHits[b].lastHitFrame = -1;
  }
  IniFile levelIni("level1.ini");
  InitHeadsLegs(levelIni);
  clearDialogVariables();
  if (gIntroToMenu) {
    gdata.side = gLastSidePlayed - 1;
    debugLog("%s = %d\n", "gdata.side", gdata.side);
    return GUI_MODE_LOADLEVEL;
  }
  if (initial_side != 0) {
    gdata.side = initial_side - 1;
    return GUI_MODE_LOADLEVEL;
  }
  // The picture comes up with its captions, from the intro's last picture when the script kept it.
  uint8_t* shown = loadIntroPicture("intro\\cyl.tga");
  drawSideCaptions24(shown, INTRO_W, INTRO_H);
  if (gIntroKeepImage && gIntroPicture) {
    for (int k : FADE_OUT_LEVELS) {
      if (gIntroSkip.load()) break;
      introCrossFadeFrame(gIntroPicture, shown, k);
    }
  } else {
    for (int k : FADE_OUT_LEVELS) {
      if (gIntroSkip.load()) break;
      introFadeFrame(shown, 31 - k);
    }
  }
  if (gIntroPicture) freeMemory(gIntroPicture);
  gIntroPicture = nullptr;
  freeMemory(shown);
  uint16_t* picture = nullptr;
  int width = 0, height = 0;
  loadTga("intro\\cyl.tga", &picture, &width, &height);
  drawSideCaptions16(picture, width, height);
  int next = GUI_MODE_NO_CHANGE;
  while (next == GUI_MODE_NO_CHANGE) {
    InputMessage m;
    // Every waiting message is taken; a later click on a side in the same batch chooses again.
    while (peekInputMessage(&m, true)) {
      if (m.message == MSG_QUIT) {
        // A close request leaves the game from here as from any other screen.
        freeMemory(picture);
        return GUI_MODE_QUIT;
      }
      // Where the button went down, not where the last frame saw the pointer: a click right after a
      // move to a company chose none.
      if (m.message == MSG_LBUTTONDOWN && sideAt(m.x, m.y) != -1) {
        gdata.side = sideAt(m.x, m.y);
        playSample(SND_MENU1, 0, 0, 0);
        next = GUI_MODE_LEVELMENU;
      }
    }
    drawSideFrame(picture, width, height, true);
  }
  gLastSidePlayed = gdata.side + 1;
  closeDoor();
  while (door_advance < 320) drawSideFrame(picture, width, height, false);
  freeMemory(picture);
  return GUI_MODE_LEVELMENU;
}
