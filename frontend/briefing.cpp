// The briefing mode: the five talkers and their portraits, the level preview's camera, the settings the
// held mouse buttons change, and the loop that leaves once the door is down.
#include "frontend/briefing.h"
#include "frontend/bandit.h"
#include "frontend/end_of_level.h"
#include "frontend/intro.h"
#include "battlefield/level_data.h"
#include "core/adjust.h"
#include "core/image.h"
#include "core/log.h"
#include "core/memory.h"
#include "core/modes.h"
#include "core/sound/sound.h"
#include "core/startup.h"
#include "engine3d/texture_slots.h"
#include "frontend/camera_sequence.h"
#include "frontend/frontend.h"
#include "frontend/menu.h"
#include "frontend/menu_screens.h"
#include "frontend/talk_choices.h"
#include "frontend/talk_script.h"
#include "frontend/talk_window.h"
#include "frontend/text_variables.h"
#include "platform/platform.h"
#include "render/render.h"
#include "ui/camera_control.h"
#include "ui/console_draw.h"
#include "ui/door.h"
#include "ui/draw2d.h"
#include "ui/fonts.h"
#include "ui/frame_stats.h"
#include "ui/gameplay.h"
#include "ui/main_window.h"
#include "ui/view.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

const TalkerRect talkerHotRect[6] = {
    {0, 0, -1, -1}, {93, 404, 139, 469}, {154, 404, 200, 469}, {214, 403, 261, 469}, {274, 403, 321, 469}, {337, 405, 384, 470}};
int32_t gCurrentTalker = TALKER_NONE;
int32_t gNextBriefingMode = 0;
int32_t slomo = 0;
uint16_t* gBriefingScreenBuffer = nullptr;
// Kept in adjust.ini for its players' tuning, though no drawing reads them yet.
uint8_t talker_selection_frame[3], talk_window_bg[3], talk_window_dziubek[3];
uint8_t acquired_color1[3], acquired_color2[3], acquired_color3[3], acquired_color4[3];
int32_t talker_desc_timeout = 0, briefing_alpha = 0, talk_text_display_speed = 0;
int32_t briefing_you_x = 0, briefing_you_y = 0, briefing_him_x = 0, briefing_him_y = 0;
int32_t base_look_x = 0, base_look_y = 0;
float base_look_explosion_speed = 0, base_look_max_size = 0;

namespace {
// The briefing's settings and the talk window's look, in one block as adjust.ini lists them. The
// variables of the menu, the camera, the sound and the shop live with the code that reads them.
IntAdjustable adjMoneyDispX("money_disp_x", &money_disp_x);
IntAdjustable adjMoneyDispY("money_disp_y", &money_disp_y);
ColorAdjustable adjTalkerSelectionFrame("talker_selection_frame", talker_selection_frame);
IntAdjustable adjTalkerDescTimeout("talker_desc_timeout", &talker_desc_timeout);
IntAdjustable adjBriefingAlpha("briefing_alpha", &briefing_alpha);
IntAdjustable adjScrollSpeed("scroll_speed", &scroll_speed);
IntAdjustable adjRotateSpeed("rotate_speed", &rotate_speed);
IntAdjustable adjZoomSpeed("zoom_speed", &zoom_speed);
IntAdjustable adjSoundFxVolume("_sound_fx_volume", &gSoundFxVolume);
IntAdjustable adjMusicVolume("_music_volume", &gMusicVolume);
IntAdjustable adjBriefingShadow("briefing_shadow", &briefing_shadow);
IntAdjustable adjAdjustableSpacing("adjustable_spacing", &adjustable_spacing);
FloatAdjustable adjCalcSpacingThreshold("calc_spacing_threshold", &calc_spacing_threshold);
IntAdjustable adjTalkTextDisplaySpeed("talk_text_display_speed", &talk_text_display_speed);
ColorAdjustable adjTalkWindowBg("talk_window_bg", talk_window_bg);
ColorAdjustable adjTalkWindowFrame("talk_window_frame", talk_window_frame);
ColorAdjustable adjTalkColor1("talk_color1", talk_color1);
ColorAdjustable adjTalkColor2("talk_color2", talk_color2);
ColorAdjustable adjTalkColor3("talk_color3", talk_color3);
ColorAdjustable adjTalkColor4("talk_color4", talk_color4);
ColorAdjustable adjAcquiredColor1("acquired_color1", acquired_color1);
ColorAdjustable adjAcquiredColor2("acquired_color2", acquired_color2);
ColorAdjustable adjAcquiredColor3("acquired_color3", acquired_color3);
ColorAdjustable adjAcquiredColor4("acquired_color4", acquired_color4);
IntAdjustable adjTextposTalkerX("textpos_talker_x", &textpos_talker_x);
IntAdjustable adjTextposTalkerY("textpos_talker_y", &textpos_talker_y);
IntAdjustable adjTextposYouX("textpos_you_x", &textpos_you_x);
IntAdjustable adjTextposYouY("textpos_you_y", &textpos_you_y);
IntAdjustable adjMinTalkHeight("min_talk_height", &min_talk_height);
IntAdjustable adjMinTalkWidth("min_talk_width", &min_talk_width);
IntAdjustable adjMaxTalkWidth("max_talk_width", &max_talk_width);
IntAdjustable adjAllIsFree("all_is_free", &all_is_free);
ColorAdjustable adjTalkWindowDziubek("talk_window_dziubek", talk_window_dziubek);
FloatAdjustable adjTalkWindowExplodeSpeed("talk_window_explode_speed", &talk_window_explode_speed);
IntAdjustable adjDziubekSizeX("dziubek_size_x", &dziubek_size_x);
IntAdjustable adjDziubekSizeY("dziubek_size_y", &dziubek_size_y);
IntAdjustable adjBriefingYouX("briefing_you_x", &briefing_you_x);
IntAdjustable adjBriefingYouY("briefing_you_y", &briefing_you_y);
IntAdjustable adjBriefingHimX("briefing_him_x", &briefing_him_x);
IntAdjustable adjBriefingHimY("briefing_him_y", &briefing_him_y);
IntAdjustable adjBaseLookX("base_look_x", &base_look_x);
IntAdjustable adjBaseLookY("base_look_y", &base_look_y);
FloatAdjustable adjBaseLookExplosionSpeed("base_look_explosion_speed", &base_look_explosion_speed);
FloatAdjustable adjBaseLookMaxSize("base_look_max_size", &base_look_max_size);
IntAdjustable adjSlomo("slomo", &slomo);

struct PortraitSlot {
  uint16_t* plain = nullptr;
  uint16_t* selected = nullptr;  // "s_": the talker speaking
  uint16_t* greyed = nullptr;    // "g_": a talker that cannot be chosen now
  int width = 0, height = 0, smallWidth = 0, smallHeight = 0;
  int talker = 0;
};
PortraitSlot gPortraits[6];
const char* const kPortraitNames[6] = {"leader", "pres", "advsr", "spy", "proffs", "robo"};

struct SavedViews {
  bool saved = false;
  ViewParams view{}, start{}, target{};
};
SavedViews gPreview;

constexpr int LEVEL_AFTER_LAST = 16;

void freePicture(uint16_t*& p) {
  if (p) freeMemory(p);
  p = nullptr;
}

}  // namespace

void loadBriefingPortraits() {
  const char side = static_cast<char>('A' + gdata.side);
  char path[64];
  for (int i = 0; i < 6; ++i) {
    PortraitSlot& s = gPortraits[i];
    s.talker = i;
    std::snprintf(path, sizeof path, "briefing\\%c\\%s.tga", side, kPortraitNames[i]);
    loadTga(path, &s.plain, &s.width, &s.height);
    if (i == 0) continue;
    int w = 0, h = 0;
    std::snprintf(path, sizeof path, "briefing\\%c\\s_%s.tga", side, kPortraitNames[i]);
    loadTga(path, &s.selected, &s.smallWidth, &s.smallHeight);
    std::snprintf(path, sizeof path, "briefing\\%c\\g_%s.tga", side, kPortraitNames[i]);
    loadTga(path, &s.greyed, &w, &h);
    // The two variants are drawn with the "s_" picture's size: a "g_" picture of another size would be
    // read past its end (or drawn cut), so it is not used.
    if (w != s.smallWidth || h != s.smallHeight) {
      debugLog("Briefing: %s is not the size of its s_ picture, not used\n", path);
      freePicture(s.greyed);
    }
  }
}

void freeBriefingPortraits() {
  for (PortraitSlot& s : gPortraits) {
    freePicture(s.plain);
    freePicture(s.selected);
    freePicture(s.greyed);
    s = PortraitSlot{};
  }
}

namespace {

bool talkerRefused(int32_t t) {
  if (gInGame && t != TALKER_ROBO) return true;
  if (gdata.level == LEVEL_AFTER_LAST && t != TALKER_PRESIDENT && t != TALKER_ROBO) return true;
  return false;
}

void blit(const uint16_t* pixels, int width, int height, int x, int y) {
  if (!pixels) return;
  for (int j = 0; j < height; ++j) {
    const int sy = y + j;
    if (sy < 0 || sy >= SCREEN_HEIGHT) continue;
    uint16_t* d = reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(gScreenPtr) + sy * gScreenPitch);
    for (int i = 0; i < width; ++i) {
      const int sx = x + i;
      if (sx >= 0 && sx < SCREEN_WIDTH) d[sx] = pixels[j * width + i];
    }
  }
}

void runOpeningSection(int32_t t) {
  const int level = gdata.level;
  switch (t) {
    case TALKER_PRESIDENT:
      executeChoice(level == 0 ? "R_first" : level == LEVEL_AFTER_LAST ? "pres_ending" : "R_briefing");
      break;
    case TALKER_ADVISOR:
      if (getDialogVariable("ADVISOR_WELCOME")) executeChoice("close_spy");
      else if (level == 0) {
        executeChoice("A_1");
        setDialogVariable("ADVISOR_WELCOME", 1);
      } else if (level == LEVEL_AFTER_LAST) executeChoice("advisor_ending");
      else executeChoice("advisor_report");
      break;
    case TALKER_SPY:
      if (getDialogVariable("SPY_BOUGHT")) executeChoice("close_spy");
      else executeChoice(level == LEVEL_AFTER_LAST ? "spy_ending" : "spy");
      break;
    case TALKER_PROFESSOR:
      if (level == LEVEL_AFTER_LAST) executeChoice("prof_ending");
      else if (!getDialogVariable("PROFESSOR_WELCOME")) {
        char target[16];
        std::snprintf(target, sizeof target, "P_%d", level + 1);
        executeChoice(target);
      } else if (getDialogVariable("PROFESSOR_DONE")) executeChoice("close_spy");
      else executeChoice("P_inventions");
      break;
    case TALKER_ROBO:
      executeChoice(level == LEVEL_AFTER_LAST ? "robo_ending" : "menu");
      break;
    default:
      break;
  }
}

void printMoney() {
  char money[48];
  formatMoneyValue(money, sizeof money, gdata.money);
  gFontEusml1.PrintRight(620, 462, money);
}
}  // namespace

// A held mouse button over a settings choice changes it a step every pass: the left one down to its
// floor, the right one up to its ceiling (a value already past the other end steps back from there).
void adjustHeldBriefingSetting() {
  const TalkWindow& w = gTalkWindow;
  if (w.hover < 0 || w.hover >= TALK_CHOICES) return;
  const char* target = w.choices[w.hover].target;
  for (const int step : {-1, 1}) {
    if (!isKeyDown(step < 0 ? KEY_LBUTTON : KEY_RBUTTON)) continue;
    auto nudge = [step](int32_t* v) { *v = step < 0 ? std::max(*v - 1, 0) : std::min(*v + 1, 100); };
    if (!std::strcmp(target, "zoom_speed")) nudge(&zoom_speed);
    else if (!std::strcmp(target, "scroll_speed")) nudge(&scroll_speed);
    else if (!std::strcmp(target, "rotate_speed")) nudge(&rotate_speed);
    else if (!std::strcmp(target, "sound_fx_volume")) {
      nudge(&gSoundFxVolume);
      applyVolumeSettings();
      playSample(SND_MENU1, 0, 0, 0);
    } else if (!std::strcmp(target, "music_volume")) {
      nudge(&gMusicVolume);
      applyVolumeSettings();
    } else if (!std::strcmp(target, "gamma")) {
      gRestartPrompt = 1;
      applyGammaCorrection(step < 0 ? std::max(gamma_correction - 0.02f, 0.5f)
                                    : std::min(gamma_correction + 0.02f, 2.5f));
    }
  }
}

namespace {
// A preview flies the camera again from the start: a flight that has arrived is set going once more.
void restartCameraFlight() {
  gCameraFlight.active = 1;
  gCameraFlight.progress = 0.0f;
}
}  // namespace

void openLevelPreview() {
  gPreview.view = view;
  gPreview.start = gCameraFlight.start;
  gPreview.target = gCameraFlight.target;
  gPreview.saved = true;
  restartCameraFlight();
}

void advanceLevelPreview() { restartCameraFlight(); }

void closeLevelPreview() {
  if (!gPreview.saved) return;
  view = gPreview.view;
  gCameraFlight.start = gPreview.start;
  gCameraFlight.target = gPreview.target;
  gPreview.saved = false;
}

void selectTalker(int32_t t, bool withoutSection) {
  closeLevelPreview();
  if (talkerRefused(t)) return;
  if (t == gCurrentTalker && t != TALKER_ROBO) return;
  gCurrentTalker = t;
  if (withoutSection) return;
  runOpeningSection(t);
}

namespace {
// Where the one who speaks sits in the room: the chair behind the desk, to the right of the talker's
// bubble, whose tail points at (486, 349).
constexpr int SPEAKER_SCALE = 3, SPEAKER_RIGHT = 620, SPEAKER_BOTTOM = 387;

// The room's own figure is the president; another talker who speaks takes the chair: the talker's
// portrait, three times its size, framed like the lit portrait, over the figure.
void drawSpeaker() {
  const int t = gCurrentTalker;
  if (t <= TALKER_PRESIDENT || t > TALKER_ROBO || gTalkWindow.state < 0) return;
  const PortraitSlot& p = gPortraits[t];
  const uint16_t* pixels = p.selected ? p.selected : p.plain;
  const int w = p.selected ? p.smallWidth : p.width, h = p.selected ? p.smallHeight : p.height;
  if (!pixels || w <= 0 || h <= 0) return;
  const int x0 = SPEAKER_RIGHT - w * SPEAKER_SCALE, y0 = SPEAKER_BOTTOM - h * SPEAKER_SCALE;
  for (int j = 0; j < h * SPEAKER_SCALE; ++j) {
    const int sy = y0 + j;
    if (sy < 0 || sy >= SCREEN_HEIGHT) continue;
    uint16_t* d = reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(gScreenPtr) + sy * gScreenPitch);
    const uint16_t* row = pixels + (j / SPEAKER_SCALE) * w;
    for (int i = 0; i < w * SPEAKER_SCALE; ++i) {
      const int sx = x0 + i;
      if (sx >= 0 && sx < SCREEN_WIDTH) d[sx] = row[i / SPEAKER_SCALE];
    }
  }
}
}  // namespace

void drawBriefingFrame() {
  clearFrame();
  if (lockFrame()) {
    const PortraitSlot& leader = gPortraits[0];
    blit(leader.plain, leader.width, leader.height, 0, 0);
    drawSpeaker();
    for (int t = TALKER_PRESIDENT; t <= TALKER_ROBO; ++t) {
      const PortraitSlot& p = gPortraits[t];
      const TalkerRect& r = talkerHotRect[t];
      if (t == gCurrentTalker && p.selected) blit(p.selected, p.smallWidth, p.smallHeight, r.x0, r.y0);
      else if (talkerRefused(t) && p.greyed) blit(p.greyed, p.smallWidth, p.smallHeight, r.x0, r.y0);
      else blit(p.plain, p.width, p.height, r.x0, r.y0);
    }
    printMoney();
    drawTalkWindow();
    drawTalkText();
    drawConsole();
    drawDoor();
    drawCursor(1);
    unlockFrame();
  }
  ++gFrameCounter;
  presentFrame();
  stepDoor();
}

void resetBriefing() {
  freeBriefingPortraits();
  gPreview = SavedViews{};
  gCurrentTalker = TALKER_NONE;
  gNextBriefingMode = 0;
  gLevelStartedDirectly = 0;
}

int RunBriefing() {
  if (gInGame) setMusicMode(MUSIC_GAME, gdata.level);
  else setMusicMode(MUSIC_MENU, 0);
  clearDialogVariables();
  gWorldSoundsMuted = 1;
  const ViewParams savedView = view;
  // The whole flight is kept, not only its two views: a preview restarts the flight, and the game view
  // must not go on flying where the briefing's preview left it.
  const CameraFlight savedFlight = gCameraFlight;
  const int32_t vx = gViewX, vy = gViewY, vw = gViewWidth, vh = gViewHeight;
  gBriefingScreenBuffer = static_cast<uint16_t*>(allocMemory(BRIEFING_SCREEN_BYTES, __FILE__, __LINE__));
  loadBriefingPortraits();
  gNextBriefingMode = 0;
  gCurrentTalker = TALKER_NONE;
  openDoor();
  const int level = gdata.level;
  if (gIntroToMenu) {
    selectTalker(TALKER_ROBO, true);
    executeChoice("do_menu");
    gIntroToMenu = 0;
  } else if (gInGame == 1) {
    selectTalker(TALKER_ROBO);
  } else if (level == 0) {
    selectTalker(TALKER_PRESIDENT);
  } else if (gAdvisorHasReport && level != LEVEL_AFTER_LAST) {
    selectTalker(TALKER_ROBO);
    executeChoice("prompt_for_save");
  } else if (gLevelStartedDirectly) {
    selectTalker(TALKER_PRESIDENT);
  } else {
    selectTalker(TALKER_ROBO);
    if (level != LEVEL_AFTER_LAST) executeChoice("menu");
  }
  gLevelStartedDirectly = 0;
  if (gShowNetResults) {
    selectTalker(TALKER_ROBO, true);
    executeChoice("quitmulti");
    gShowNetResults = 0;
  }
  char seq[32];
  std::snprintf(seq, sizeof seq, "lev-%c-%d.seq", 'A' + gdata.side, level + 1);
  loadCameraSequence(seq);
  setDialogVariable("CURRENT_LEVEL", level + 1);

  int result = 0;
  while (result == 0) {
    if (gBanditRequest) {
      gBanditRequest = 0;
      bool quit = false;
      // The game is for fun; its signed result is what the talk scripts may tell the player (PERCENTAGE
      // is its size alone).
      setDialogVariable("BANDIT_PERCENTAGE", runBandit(&quit));
      gForceRedraw = 1;
      if (quit) {
        result = GUI_MODE_QUIT;
        break;
      }
    }
    InputMessage m;
    if (peekInputMessage(&m, true)) {
      result = runTalkWindow(m);
      if (m.message == MSG_QUIT && result == 0) result = GUI_MODE_QUIT;
    } else {
      drawBriefingFrame();
    }
    // Held buttons act on every pass, also while messages keep coming (the mouse moving meanwhile).
    adjustHeldBriefingSetting();
    platSleep(slomo ? 420 : 20);
    updateFps();
    // A close request taken in this pass is the result; a door that comes down in the same pass must not
    // replace it with the next mode.
    if (result == 0 && gDoor.active && door_advance >= 320 && gNextBriefingMode != 0) {
      result = gNextBriefingMode;
      openDoor();
    }
  }
  gAdvisorHasReport = 0;
  closeLevelPreview();
  view = savedView;
  gCameraFlight = savedFlight;
  gViewX = vx;
  gViewY = vy;
  gViewWidth = vw;
  gViewHeight = vh;
  // The briefing room's pixels must not stay wherever the game view draws nothing.
  gForceRedraw = 1;
  gForceFullClear = 2;
  gCameraChanged = 1;
  freeBriefingPortraits();
  freeMemory(gBriefingScreenBuffer);
  gBriefingScreenBuffer = nullptr;
  flushRenderState();
  gWorldSoundsMuted = 0;
  return result;
}
