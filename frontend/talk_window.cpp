// The talk window: layout after each section, the gradient box with its tail, the texts with their
// markup words, and the mouse and keys of the briefing acting on it.
#include "frontend/talk_window.h"
#include "core/adjust.h"
#include "core/screen_pixel.h"
#include "core/sound/sound.h"
#include "core/startup.h"
#include "core/tables.h"
#include "core/modes.h"
#include "frontend/briefing.h"
#include "frontend/talk_choices.h"
#include "frontend/talk_script.h"
#include "frontend/text_variables.h"
#include "render/render.h"
#include "ui/camera_control.h"
#include "ui/door.h"
#include "ui/draw2d.h"
#include "ui/fonts.h"
#include "ui/frame_stats.h"
#include "ui/main_window.h"

#include <algorithm>
#include <cmath>
#include <cstring>

Font* gTalkFont = &gFontEusml1;
int32_t gSpinnerA = 1, gSpinnerB = 1;
SpinnerArea gSpinnerAreas[SPINNER_AREAS];
int32_t gSpinnerAreaCount = 0;

int32_t textpos_talker_x = 0, textpos_talker_y = 0, textpos_you_x = 0, textpos_you_y = 0;
int32_t min_talk_width = 0, max_talk_width = 0, min_talk_height = 0;
int32_t briefing_shadow = 0, adjustable_spacing = 0, dziubek_size_x = 0, dziubek_size_y = 0;
float calc_spacing_threshold = 0, talk_window_explode_speed = 0;
uint8_t talk_window_frame[3], talk_color1[3], talk_color2[3], talk_color3[3], talk_color4[3];

namespace {
constexpr int TAIL_Y_TALKER = 349, TAIL_Y_YOU = 179;

uint16_t gRedTable[256], gGreenTable[256], gBlueTable[256];
bool gGradientTablesBuilt = false;

void buildGradientTables() {
  for (int v = 0; v < 256; ++v) {
    const int g = gGammaTable[v];
    gRedTable[v] = static_cast<uint16_t>((g >> gRedLoss) << gRedShift);
    gGreenTable[v] = static_cast<uint16_t>((g >> gGreenLoss) << gGreenShift);
    gBlueTable[v] = static_cast<uint16_t>((g >> gBlueLoss) << gBlueShift);
  }
  gGradientTablesBuilt = true;
}

uint16_t* row(int y) { return reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(gScreenPtr) + y * gScreenPitch); }

void putPixel(int x, int y, uint16_t c) {
  if (x >= 0 && x < SCREEN_WIDTH && y >= 0 && y < SCREEN_HEIGHT) row(y)[x] = c;
}

// The frame's pen: the pixel and its four neighbours.
void plus(int x, int y, uint16_t c) {
  putPixel(x, y, c);
  putPixel(x - 1, y, c);
  putPixel(x + 1, y, c);
  putPixel(x, y - 1, c);
  putPixel(x, y + 1, c);
}

int32_t fixed(uint8_t channel) { return static_cast<int32_t>(channel) << 16; }

bool gDrawingLocked = false;

// One print of layoutText: the shadows in colour 0 first, then the font's own colours.
void printWithShadow(Font& font, int x, int y, const char* text, bool stippled) {
  for (int i = 0; i < briefing_shadow; ++i) font.Print(x + i, y + i, text, 0);
  if (stippled) font.PrintStippled(x, y, text);
  else font.Print(x, y, text);
}

void addSpinnerArea(int x0, int y0, int x1, int y1, int kind) {
  // The list is emptied every frame; a text with more spinners than it holds leaves the rest unclickable.
  if (gSpinnerAreaCount >= SPINNER_AREAS) return;
  gSpinnerAreas[gSpinnerAreaCount++] = {x0, y0, x1, y1, kind};
}

void copySprite(const Picture16& p, int x, int y) {
  if (!p.pixels || p.width <= 0 || p.height <= 0) return;
  const uint16_t key = p.pixels[0];
  for (int j = 0; j < p.height; ++j)
    for (int i = 0; i < p.width; ++i) {
      const uint16_t c = p.pixels[j * p.width + i];
      if (c != key) putPixel(x + i, y + j, c);
    }
}

// A value of a '#' or '\' word: spinner, gauge or a right-aligned text.
// Returns the width of the text it printed (the spinner's label, the value; a gauge prints none).
int printMarkedValue(Font& font, int right, int y, const char* value) {
  if (value[0] == '*') {
    char label[64];
    const char* comma = std::strchr(value + 1, ',');
    const size_t len = std::min<size_t>(comma ? static_cast<size_t>(comma - value - 1) : std::strlen(value + 1), 63);
    std::memcpy(label, value + 1, len);
    label[len] = 0;
    const int kind = comma ? std::atoi(comma + 1) : 0;
    printWithShadow(font, right - 30 - font.TextWidth(label) / 2, y, label, false);
    copySprite(gArrowLeft, right - 73, y - 14);
    copySprite(gArrowRight, right - 13, y - 14);
    addSpinnerArea(right - 73, y - 14, right - 63, y + 5, kind);
    addSpinnerArea(right - 13, y - 14, right - 3, y + 5, kind + 1);
    return font.TextWidth(label);
  }
  if (value[0] == '~') {
    int n = std::atoi(value + 1);
    n = std::clamp(n, 0, 100);
    fillRect(right - 60, y - 15, right - 10, y, makeScreenPixel(32, 32, 32));
    // Both ends included: an empty gauge still shows its first column.
    fillRect(right - 60, y - 15, right - 60 + n / 2, y, makeScreenPixel(255, 255, 0));
    return 0;
  }
  printWithShadow(font, right - (font.TextWidth(value) + 20), y, value, false);
  return font.TextWidth(value);
}

bool breaksLine(char c) { return c == '\n' || c == '@'; }
bool endsWord(char c) { return c == 0 || c == ' ' || breaksLine(c); }

// The blank width of the paragraph that starts at p, justified when it fits the rule.
int paragraphBlank(const char* p, int left, int right, int normal) {
  int blanks = 0, width = 0;
  bool marked = false;
  char one[2] = {0, 0};
  for (; *p && !breaksLine(*p); ++p) {
    if (*p == ' ') {
      ++blanks;
      continue;
    }
    if (*p == '#' || *p == '\\' || *p == '|') marked = true;
    one[0] = *p;
    width += gTalkFont->TextWidth(one);
  }
  if (marked || blanks == 0) return normal;
  const int candidate = (right - left - width) / blanks - 1;
  // A paragraph wider than the box would get a blank below zero: it keeps the normal one.
  if (candidate < 0) return normal;
  return candidate < normal * calc_spacing_threshold ? candidate : normal;
}
}  // namespace

void resetTalkWindow() {
  gSpinnerA = gSpinnerB = 1;
  gSpinnerAreaCount = 0;
  gTalkFont = &gFontEusml1;
  gDrawingLocked = false;
}

void layoutTalkWindow() {
  TalkWindow& w = gTalkWindow;
  Font& f = gFontEusml1;
  const int count = w.choiceCount < 0 ? -w.choiceCount : std::min(w.choiceCount, TALK_CHOICES);
  int width = f.TextWidth(w.speech) + 35;
  for (int i = 0; i < count; ++i) width = std::max(width, f.TextWidth(w.choices[i].text) + 40);
  if (count) width += 10;
  int height = w.speech[0] ? f.TextHeight(w.speech) + 17 : 17;
  w.choicesHeight = 0;
  if (count) {
    for (int i = 0; i < count; ++i) w.choicesHeight += f.TextHeight(w.choices[i].text) + 5;
    height += w.choicesHeight;
    if (w.speech[0]) height += 10;
  }
  width = std::min(std::max(width, min_talk_width), max_talk_width);
  height = std::max(height, min_talk_height);
  if (w.speaker == TALK_TALKER) {
    w.top = std::max(textpos_talker_y - height, 5);
    w.left = std::max(textpos_talker_x - width, 5);
    w.bottom = w.top + height;
    w.right = w.left + width;
    w.tailSide = 0;
    w.tailX = 486.0f;
    w.tailY = static_cast<float>(TAIL_Y_TALKER);
    if (w.top + 10 > TAIL_Y_TALKER) {
      const int shift = w.top - (TAIL_Y_TALKER - 10);
      w.top -= shift;
      w.bottom -= shift;
    }
  } else if (w.speaker == TALK_YOU) {
    w.left = textpos_you_x;
    if (w.left + width > 630) w.left = 630 - width;
    w.top = textpos_you_y;
    if (w.top + height > 470) w.top = 470 - height;
    w.right = w.left + width;
    w.bottom = w.top + height;
    w.tailSide = 1;
    w.tailX = 171.0f;
    w.tailY = static_cast<float>(TAIL_Y_YOU);
    if (w.bottom - 10 < TAIL_Y_YOU) {
      const int shift = (TAIL_Y_YOU + 10) - w.bottom;
      w.top += shift;
      w.bottom += shift;
    }
  }
}

void drawGradientSpan(int x0, int x1, int xs, int xe, int y, int32_t r0, int32_t g0, int32_t b0, int32_t r1,
                      int32_t g1, int32_t b1) {
  if (y < 0 || y >= SCREEN_HEIGHT) return;
  if (!gGradientTablesBuilt) buildGradientTables();
  const int span = x1 - x0 > 0 ? x1 - x0 : 1;
  const int32_t dr = (r1 - r0) / span, dg = (g1 - g0) / span, db = (b1 - b0) / span;
  int32_t r = r0 + dr * (xs - x0), g = g0 + dg * (xs - x0), b = b0 + db * (xs - x0);
  uint16_t* line = row(y);
  for (int x = xs; x <= xe; ++x, r += dr, g += dg, b += db) {
    if (x < 0 || x >= SCREEN_WIDTH) continue;
    line[x] = static_cast<uint16_t>(gRedTable[std::clamp(r >> 16, 0, 255)] | gGreenTable[std::clamp(g >> 16, 0, 255)] |
                                    gBlueTable[std::clamp(b >> 16, 0, 255)]);
  }
}

void drawTalkWindow() {
  TalkWindow& w = gTalkWindow;
  if (w.state < 0 || w.openFactor < 0.0f || !gScreenPtr) return;
  const bool held = w.holdWhileDoorMoves && gDoor.active && door_dx != 0;
  if (!held) w.openFactor = std::min(w.openFactor + talk_window_explode_speed, 1.0f);
  const int cx = (w.left + w.right) / 2, cy = (w.top + w.bottom) / 2;
  const float k = w.openFactor;
  const int left = static_cast<int>(std::lrint(cx + (w.left - cx) * k));
  const int right = static_cast<int>(std::lrint(cx + (w.right - cx) * k));
  const int top = static_cast<int>(std::lrint(cy + (w.top - cy) * k));
  const int bottom = static_cast<int>(std::lrint(cy + (w.bottom - cy) * k));
  const uint16_t frame = makeScreenPixel(talk_window_frame[0], talk_window_frame[1], talk_window_frame[2]);
  for (int x = left; x <= right; ++x) {
    plus(x, top, frame);
    plus(x, bottom, frame);
  }
  static int spanLeft[SCREEN_HEIGHT], spanRight[SCREEN_HEIGHT];
  for (int y = 0; y < SCREEN_HEIGHT; ++y) {
    spanLeft[y] = SCREEN_WIDTH;
    spanRight[y] = 0;
  }
  int minX = left, maxX = right;
  for (int y = std::max(top, 0); y <= std::min(bottom, SCREEN_HEIGHT - 1); ++y) {
    spanLeft[y] = left;
    spanRight[y] = right;
  }
  if (w.tailSide != 2 && right > left && bottom > top) {
    const int half = dziubek_size_y / 2;
    int ty = static_cast<int>(std::lrint(w.tailY));
    ty = std::min(std::max(ty, top + half + 5), bottom - half - 5);
    const int tip = w.tailSide == 0 ? right + dziubek_size_x : left - dziubek_size_x;
    const int base = w.tailSide == 0 ? right + 2 : left - 2;
    for (int y = ty - half; y <= ty + half; ++y) {
      if (y < 0 || y >= SCREEN_HEIGHT) continue;
      // Along the two slanted edges in 16.16: the tip's row reaches the tip, the base rows the base.
      const int32_t along = half > 0 ? ((half - std::abs(y - ty)) << 16) / half : 1 << 16;
      const int x = base + static_cast<int>((static_cast<int64_t>(tip - base) * along) >> 16);
      spanLeft[y] = std::min({spanLeft[y], x, base});
      spanRight[y] = std::max({spanRight[y], x, base});
      minX = std::min(minX, spanLeft[y]);
      maxX = std::max(maxX, spanRight[y]);
    }
  }
  for (int y = 0; y < SCREEN_HEIGHT; ++y)
    if (spanLeft[y] < spanRight[y]) {
      plus(spanLeft[y], y, frame);
      plus(spanRight[y], y, frame);
    }
  const int rows = bottom - top > 0 ? bottom - top : 1;
  int32_t l[3], r[3], dl[3], dr[3];
  for (int c = 0; c < 3; ++c) {
    l[c] = fixed(talk_color1[c]);
    r[c] = fixed(talk_color2[c]);
    dl[c] = (fixed(talk_color3[c]) - l[c]) / rows;
    dr[c] = (fixed(talk_color4[c]) - r[c]) / rows;
  }
  for (int y = 0; y < SCREEN_HEIGHT; ++y) {
    if (spanLeft[y] >= spanRight[y]) continue;
    // Leftmost to rightmost: the fill covers the inner half of the outline's pen, leaving one-pixel sides.
    drawGradientSpan(minX, maxX, spanLeft[y], spanRight[y], y, l[0], l[1], l[2], r[0], r[1], r[2]);
    for (int c = 0; c < 3; ++c) {
      l[c] += dl[c];
      r[c] += dr[c];
    }
  }
}

int layoutText(int left, int top, int right, const char* text, int budget, bool justify) {
  Font& font = *gTalkFont;
  const int lineHeight = font.TextHeight("W");
  const int normalBlank = font.TextWidth(" ");
  int blank = normalBlank;
  if (justify && adjustable_spacing) blank = paragraphBlank(text, left, right, normalBlank);
  int x = left, y = top;
  const char* p = text;
  while (*p) {
    if (*p == ' ') {
      x += blank;
      ++p;
      continue;
    }
    if (breaksLine(*p)) {
      // A paragraph's blank is measured anew after a line feed only: a line broken with '@' keeps it.
      const bool lineFeed = *p == '\n';
      x = left;
      y += lineHeight;
      ++p;
      if (lineFeed && justify && adjustable_spacing) blank = paragraphBlank(p, left, right, normalBlank);
      continue;
    }
    char word[256];
    size_t len = 0;
    while (!endsWord(*p)) {
      if (len + 1 < sizeof word) word[len++] = *p;
      ++p;
    }
    word[len] = 0;
    --budget;
    if (font.TextWidth(word) + x >= right) {
      x = left;
      y += lineHeight;
    }
    if (word[0] == '|' || word[0] == '#' || word[0] == '\\') {
      char value[TEXT_VARIABLE_SIZE];
      expandTextVariable(value, sizeof value, word + 1);
      if (word[0] == '|') {
        printWithShadow(font, x, y, value, false);
        x += font.TextWidth(value);
      } else {
        Font& marked = word[0] == '\\' ? gFontEusml2 : font;
        // The pen moves on by what was printed, wherever the value itself stands.
        x += printMarkedValue(marked, right, y, value);
      }
    } else {
      printWithShadow(font, x, y, word, gDrawingLocked);
      x += font.TextWidth(word);
    }
    if (budget < 0) return 0;
  }
  return 1;
}

namespace {
// The first choice's text line: the choices fill the bottom of the window.
int choicesTop(const TalkWindow& w) { return w.bottom + 10 - w.choicesHeight; }
}  // namespace

void drawTalkText() {
  TalkWindow& w = gTalkWindow;
  // The spinners of this frame's texts register their arrows again below.
  gSpinnerAreaCount = 0;
  if (w.openFactor < 1.0f || w.state < 0) return;
  gTalkFont = w.fontOverride ? w.fontOverride : &gFontEusml1;
  gDrawingLocked = false;
  if (!layoutText(w.left + 15, w.top + 25, w.right - 15, w.speech, 10000, true)) return;
  int mx = 0, my = 0;
  getMousePosition(&mx, &my);
  const int hover = talkChoiceAt(mx, my);
  const int count = std::min(std::max(w.choiceCount, 0), TALK_CHOICES);
  int y = choicesTop(w);
  for (int i = 0; i < count; ++i) {
    const TalkChoice& c = w.choices[i];
    if (i == hover) {
      gTalkFont = &gFontEusml2;
      layoutText(w.left + 26, y, w.right - 5, c.text, 10000, false);
    } else {
      gTalkFont = &gFontEusml1;
      gDrawingLocked = c.locked != 0;
      layoutText(w.left + 25, y, w.right - 5, c.text, 10000, false);
      gDrawingLocked = false;
    }
    copySprite(gArrowRight, w.left + 4, y - 16);
    y += gFontEusml1.TextHeight(c.text) + 5;
  }
  w.hover = hover;
}

int talkChoiceAt(int mx, int my) {
  const TalkWindow& w = gTalkWindow;
  if (w.openFactor < 1.0f || w.state < 0) return -1;
  // A choice is under the pointer only while the pointer is over the window: at the same height beside
  // it (on a talker's figure, on the wall) a click chose an entry the player was not pointing at.
  if (mx < w.left || mx > w.right) return -1;
  const int count = std::min(std::max(w.choiceCount, 0), TALK_CHOICES);
  int y = choicesTop(w);
  for (int i = 0; i < count; ++i) {
    const TalkChoice& c = w.choices[i];
    const int h = gFontEusml1.TextHeight(c.text);
    if (!c.locked && my >= y - 14 && my < y - 14 + h) return i;
    y += h + 5;
  }
  return -1;
}

namespace {
void stepSpinner(int32_t* value, int delta) {
  *value += delta;
  if (*value < 1) *value = 15;
  if (*value > 15) *value = 1;
}

void typeCharacter(uint32_t code) {
  char* text = gTalkWindow.choices[0].text;
  const size_t len = std::strlen(text);
  // The cursor counts; a save name never grows past what a save keeps.
  if (len == 0 || len > static_cast<size_t>(SAVE_NAME_INPUT_MAX)) return;
  text[len - 1] = static_cast<char>(code);
  text[len] = '_';
  text[len + 1] = 0;
}

void leaveToGame() {
  if (doorIdle()) closeDoor();
  gNextBriefingMode = GUI_MODE_GAMEPLAY;
}
}  // namespace

int runTalkWindow(const InputMessage& m) {
  TalkWindow& w = gTalkWindow;
  switch (m.message) {
    case MSG_CHAR:
      if (w.editMode && m.param >= 32 && m.param <= 255) typeCharacter(m.param);
      return 0;
    case MSG_KEYDOWN:
      if (m.param == KEY_RETURN && w.editMode && w.pendingTarget[0]) {
        char target[sizeof w.pendingTarget];
        std::memcpy(target, w.pendingTarget, sizeof target);
        executeChoice(target);
      } else if (m.param == KEY_BACK && w.editMode) {
        char* text = w.choices[0].text;
        const size_t len = std::strlen(text);
        if (len > 1) {
          text[len - 2] = '_';
          text[len - 1] = 0;
        }
      } else if (m.param == KEY_A + ('D' - 'A')) {
        // The finished frame read back as it stands: one screenshot, the series off afterwards.
        gScreenshotSeries = 1;
        lockFrameForRead();
        saveScreenshot();
        unlockFrameForRead();
        gScreenshotSeries = 0;
      } else if (m.param == KEY_ESCAPE && gInGame == 1) {
        leaveToGame();
      } else if (m.param == KEY_F1 && qyUnlocked()) {
        leaveToGame();
      }
      return 0;
    case MSG_RBUTTONDOWN:
      if (w.hover != -1) playSample(SND_MENU1, 0, 0, 0);
      return 0;
    case MSG_LBUTTONDOWN: {
      int mx = 0, my = 0;
      getMousePosition(&mx, &my);
      for (int t = TALKER_PRESIDENT; t <= TALKER_ROBO; ++t) {
        const TalkerRect& r = talkerHotRect[t];
        if (mx >= r.x0 && mx <= r.x1 && my >= r.y0 && my <= r.y1) {
          selectTalker(t);
          return 0;
        }
      }
      for (int i = 0; i < gSpinnerAreaCount; ++i) {
        const SpinnerArea& a = gSpinnerAreas[i];
        if (mx < a.x0 || mx > a.x1 || my < a.y0 || my > a.y1) continue;
        if (a.kind == 1 || a.kind == 2) stepSpinner(&gSpinnerA, a.kind == 1 ? -1 : 1);
        else if (a.kind == 3 || a.kind == 4) stepSpinner(&gSpinnerB, a.kind == 3 ? -1 : 1);
        return 0;
      }
      // The target is copied: the choice it runs rewrites the window.
      char target[40];
      // The choice under the pointer where the button went down, not where the last frame saw it: at
      // a low frame rate a quick move and click took the entry the pointer had just left.
      const int hover = talkChoiceAt(mx, my);
      if (hover == -1) {
        if (!w.pendingTarget[0]) return 0;
        std::memcpy(target, w.pendingTarget, sizeof target);
      } else {
        playSample(SND_MENU1, 0, 0, 0);
        std::memcpy(target, w.choices[hover].target, sizeof target);
      }
      executeChoice(target);
      return 0;
    }
    case MSG_QUIT:
      return static_cast<int>(m.param);
    default:
      return 0;
  }
}
