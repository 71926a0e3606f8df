// The intro script player: pictures that fade and cross-fade, typed texts and talk windows (intro.scr).
#include "frontend/intro.h"

#include "core/image.h"
#include "core/lang.h"
#include "core/log.h"
#include "core/memory.h"
#include "core/screen_pixel.h"
#include "core/sound/sound.h"
#include "core/vfs.h"
#include "frontend/talk_script.h"
#include "frontend/talk_window.h"
#include "platform/input.h"
#include "platform/key_state.h"
#include "platform/platform.h"
#include "render/render.h"
#include "ui/door.h"
#include "ui/fonts.h"
#include "ui/main_window.h"

#include <algorithm>
#include <cstring>

std::atomic<uint8_t> gIntroSkip{0};
uint8_t* gIntroPicture = nullptr;
uint8_t* gIntroNextPicture = nullptr;
int32_t gIntroKeepImage = 0;
int32_t gIntroTextPos = 0;

namespace {
constexpr int TEXT_MAX = 2048;
constexpr int TALK_TEXT_MAX = 1024;
char gIntroText[TEXT_MAX];

const char* const COMMANDS[] = {"black",     "fadein",      "crossfade", "fastcrossfade",  "fadeout",
                                "textpos",   "timeout",     "text",      "fadeouttext",    "keepimage",
                                "president_text", "side_a_text", "side_b_text", "waitforclick"};

bool gIntroQuit = false;

// Escape, or a close request (the window's close, a termination signal, the end of a headless run's
// input): either ends the script. The waiting messages are taken, so that a close request behind other
// input is seen at once; the presses among them stay in the asynchronous key state that the script reads.
bool takeMessages() {
  InputMessage m;
  while (!gIntroQuit && platPeekMessage(&m, true))
    if (m.message == MSG_QUIT) gIntroQuit = true;
  if (gIntroQuit) gIntroSkip = 1;
  return gIntroQuit;
}

bool escapePressed() { return takeMessages() || platAsyncKeyDown(KEY_ESCAPE); }

bool isTextCommand(const std::string& c) {
  return c == "text" || c == "president_text" || c == "side_a_text" || c == "side_b_text";
}
bool isDelimiter(char c) { return c == ':' || c == ',' || c == ' ' || c == '\n'; }

// One line as the pack files' line read of `size` bytes takes it: at most size - 1 characters read, the
// line feed kept, carriage returns counted among them but dropped.
bool readLine(const char* text, size_t size, size_t* pos, std::string* line, int bufferSize) {
  line->clear();
  if (*pos >= size) return false;
  for (int read = 0; *pos < size && read < bufferSize - 1; ++read) {
    const char c = text[(*pos)++];
    if (c == '\r') continue;
    line->push_back(c);
    if (c == '\n') break;
  }
  return true;
}

void channelTables(int level, uint16_t* red, uint16_t* green, uint16_t* blue) {
  for (int v = 0; v < 256; ++v) {
    const int s = v * level / 31;
    red[v] = static_cast<uint16_t>((s >> gRedLoss) << gRedShift);
    green[v] = static_cast<uint16_t>((s >> gGreenLoss) << gGreenShift);
    blue[v] = static_cast<uint16_t>((s >> gBlueLoss) << gBlueShift);
  }
}

uint16_t* screenRow(int y) { return reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(gScreenPtr) + y * gScreenPitch); }

// The held picture into the locked frame at full brightness (black without one). The caller unlocks.
bool drawCurrentPicture() {
  if (!lockFrame()) return false;
  for (int y = 0; y < INTRO_H; ++y) {
    uint16_t* d = screenRow(y);
    if (!gIntroPicture) {
      std::memset(d, 0, INTRO_W * 2);
      continue;
    }
    const uint8_t* s = gIntroPicture + static_cast<size_t>(y) * INTRO_W * 3;
    for (int x = 0; x < INTRO_W; ++x, s += 3) d[x] = makeScreenPixel(s[0], s[1], s[2]);
  }
  return true;
}

void freePicture(uint8_t*& p) {
  if (p) freeMemory(p);
  p = nullptr;
}

void commandBlack() {
  resetBlackoutState();
  if (lockFrame()) {
    for (int y = 0; y < INTRO_H; ++y) std::memset(screenRow(y), 0, INTRO_W * 2);
    unlockFrame();
  }
  presentFrame();
}

void fadeLevels(const uint8_t* picture, const int* levels, int count, bool skippable) {
  for (int i = 0; i < count; ++i) {
    if (skippable && gIntroSkip.load()) break;
    introFadeFrame(picture, levels[i]);
  }
}

const int FADE_IN[12] = {0, 3, 6, 9, 12, 15, 18, 21, 24, 27, 30, 31};
const int FADE_OUT[12] = {31, 28, 25, 22, 19, 16, 13, 10, 7, 4, 1, 0};
const int FAST_CROSS[7] = {31, 25, 19, 13, 7, 1, 0};

void crossFade(const std::string& file, const int* levels, int count) {
  gIntroNextPicture = loadIntroPicture(file.c_str());
  for (int i = 0; i < count && !gIntroSkip.load(); ++i)
    introCrossFadeFrame(gIntroPicture, gIntroNextPicture, levels[i]);
  freePicture(gIntroPicture);
  // The picture faded in becomes the current one; no second owner of it is left behind.
  gIntroPicture = gIntroNextPicture;
  gIntroNextPicture = nullptr;
}

void textOrigin(const char* text, int* x, int* y) {
  const int w = gFontEusml1.TextWidth(text), h = gFontEusml1.TextHeight(text);
  if (gIntroTextPos == 1) {
    *x = 320 - w / 2;
    *y = 240 - h / 2;
  } else if (gIntroTextPos == 2) {
    *x = 600 - w;
    *y = 440 - h;
  } else {
    *x = 40;
    *y = 60;
  }
}

void typeIntroText(const char* text) {
  std::strncpy(gIntroText, text, TEXT_MAX - 1);
  gIntroText[TEXT_MAX - 1] = 0;
  const int len = static_cast<int>(std::strlen(gIntroText));
  int x, y;
  textOrigin(gIntroText, &x, &y);
  const uint32_t start = platTicks();
  const uint32_t span = static_cast<uint32_t>(std::max(1, len * 50));
  // Headless runs type a character a frame: nobody reads along, and the frames stay the same every run.
  int frames = 0;
  for (bool done = false; !done;) {
    int shown;
    if (escapePressed()) {
      gIntroSkip = 1;
      done = true;
    }
    if (platAsyncKeyDown(KEY_LBUTTON)) {
      shown = len;
      done = true;
    } else {
      shown = platIsHeadless() ? frames : static_cast<int>(static_cast<uint64_t>(platTicks() - start) * len / span);
      if (shown > len) {
        shown = len;
        done = true;
      }
    }
    ++frames;
    if (drawCurrentPicture()) {
      gFontEusml1.PrintCount(x + 2, y + 2, gIntroText, shown, 0);
      gFontEusml1.PrintCount(x, y, gIntroText, shown);
      unlockFrame();
    }
    presentFrame();
    if (gIntroText[shown] != ' ') playSample(SND_MENU1, -2500, 0, 0);
  }
}

void fadeOutIntroText() {
  int x, y;
  textOrigin(gIntroText, &x, &y);
  for (int a = 255;;) {
    if (drawCurrentPicture()) {
      if (gIntroPicture) {
        gFontEusml1.PrintBlended(x + 2, y + 2, gIntroText, a, false, gIntroPicture, INTRO_W * 3);
        gFontEusml1.PrintBlended(x, y, gIntroText, a, true, gIntroPicture, INTRO_W * 3);
      }
      unlockFrame();
    }
    presentFrame();
    // A close request ends the script at once: it stays, so taken for a held Escape it would keep the
    // text faint for ever.
    if (takeMessages()) break;
    // Escape leaves the text at the faintest step; the fade then ends with one frame at 0 once the key
    // is up.
    if (platAsyncKeyDown(KEY_ESCAPE)) {
      gIntroSkip = 1;
      a = 1;
    } else if (platAsyncKeyDown(KEY_LBUTTON)) {
      a = 0;
    } else {
      if (a == 0) break;
      a = std::max(0, a - 15);
    }
  }
}

void talkCommand(const std::string& command, const std::string& text) {
  char speech[TALK_TEXT_MAX];
  std::strncpy(speech, text.c_str(), TALK_TEXT_MAX - 1);
  speech[TALK_TEXT_MAX - 1] = 0;
  const bool president = command == "president_text";
  // The briefing's talk window speaks here: the text alone, no choices, opening by itself.
  TalkWindow& tw = gTalkWindow;
  std::memcpy(tw.speech, speech, sizeof tw.speech);
  tw.speech[sizeof tw.speech - 1] = 0;
  // The window's other marks (a MULTIPLAYERSTATS hold among them) belong to the briefing and stay.
  tw.choiceCount = 0;
  tw.choicesHeight = 0;
  tw.state = 0;
  tw.openFactor = 0.1f;
  tw.fontOverride = president ? &gFontEusml3 : &gFontEusml1;
  // Measured in the font the window prints with (the president's is the larger one), so that the lines
  // stay inside the box. The maximum is applied last: it wins over a larger minimum.
  const Font& font = *tw.fontOverride;
  const int w = std::min(std::max(font.TextWidth(speech) + 40, static_cast<int>(min_talk_width)),
                         static_cast<int>(max_talk_width));
  const int h = std::max(font.TextHeight(speech) + 20, static_cast<int>(min_talk_height));
  if (president) {
    tw.left = textpos_president_x;
    tw.right = std::min(tw.left + w, 600);
    tw.top = textpos_president_y;
    tw.bottom = tw.top + h;
    tw.tailSide = 1;
  } else if (command == "side_a_text") {
    tw.right = textpos_side_a_x;
    tw.left = std::max(tw.right - w, 50);
    tw.top = textpos_side_a_y;
    tw.bottom = tw.top + h;
    tw.tailSide = 0;
  } else {
    tw.right = textpos_side_b_x;
    tw.left = std::max(tw.right - w, 50);
    tw.bottom = textpos_side_b_y;
    tw.top = tw.bottom - h;
    tw.tailSide = 0;
  }
  while (!takeMessages() && platKeyDown(KEY_LBUTTON) && !platIsHeadless()) platSleep(10);
  playSample(SND_WINDOW, 0, 0, 0);
  for (;;) {
    if (drawCurrentPicture()) {
      drawTalkWindow();
      drawTalkText();
      drawHint();
      unlockFrame();
    }
    presentFrame();
    // The window stays as the command set it up: the next talk sets it up anew.
    if (escapePressed()) {
      gIntroSkip = 1;
      return;
    }
    if (platAsyncKeyDown(KEY_LBUTTON)) {
      showHint(nullptr);
      return;
    }
  }
}

void waitForClick() {
  // The screen copy comes from the game's allocator (its counters show it while the wait lasts) and goes
  // back to it however the wait ends.
  struct ScreenCopy {
    uint16_t* pixels = static_cast<uint16_t*>(allocMemory(size_t{INTRO_W} * INTRO_H * 2, __FILE__, __LINE__));
    ~ScreenCopy() { freeMemory(pixels); }
  } const copy;
  uint16_t* const saved = copy.pixels;
  // The finished screen, read back as it stands (the read lock holds while the program is inactive too).
  // A read-back the renderer refuses saves nothing: the hint is then drawn over what the frame holds.
  lockFrameForRead();
  const bool read = gScreenPtr != nullptr;
  if (read)
    for (int y = 0; y < INTRO_H; ++y) std::memcpy(saved + static_cast<size_t>(y) * INTRO_W, screenRow(y), INTRO_W * 2);
  unlockFrameForRead();
  presentFrame();
  for (;;) {
    if (lockFrame()) {
      if (read)
        for (int y = 0; y < INTRO_H; ++y)
          std::memcpy(screenRow(y), saved + static_cast<size_t>(y) * INTRO_W, INTRO_W * 2);
      drawHint();
      if (!platIsHeadless()) platSleep(30);
      unlockFrame();
    } else if (!presentWaitsInBackground() && !platIsHeadless()) {
      // A refused lock (the program in the background) still waits where the present does not wait by
      // itself: a present that draws nothing would return at once, and the loop would spin.
      platSleep(30);
    }
    presentFrame();
    if (platAsyncKeyDown(KEY_LBUTTON)) return;
    if (escapePressed()) {
      gIntroSkip = 1;
      return;
    }
  }
}

void timeoutCommand(int ms) {
  if (ms <= 0) return;
  const uint32_t end = platTicks() + static_cast<uint32_t>(ms);
  // Headless: a tenth of a second a frame, so the wait is the same number of frames every run.
  for (uint32_t waited = 0; platIsHeadless() ? waited < static_cast<uint32_t>(ms) : static_cast<int32_t>(platTicks() - end) < 0;
       waited += 100) {
    if (platIsHeadless()) presentFrame();
    else platSleep(100);
    if (platAsyncKeyDown(KEY_LBUTTON)) return;
    if (escapePressed()) {
      gIntroSkip = 1;
      return;
    }
  }
}

void runCommand(const IntroCommand& c) {
  const std::string& a = c.argument;
  if (c.name == "black") {
    commandBlack();
  } else if (c.name == "fadein") {
    if (a.empty()) return;
    freePicture(gIntroPicture);
    gIntroPicture = loadIntroPicture(a.c_str());
    fadeLevels(gIntroPicture, FADE_IN, 12, true);
  } else if (c.name == "crossfade" || c.name == "fastcrossfade") {
    if (a.empty()) return;
    if (c.name == "crossfade") crossFade(a, FADE_OUT, 12);
    else crossFade(a, FAST_CROSS, 7);
  } else if (c.name == "fadeout") {
    fadeLevels(gIntroPicture, FADE_OUT, 12, false);
    freePicture(gIntroPicture);
  } else if (c.name == "textpos") {
    if (a == "leftup") gIntroTextPos = 0;
    if (a == "center") gIntroTextPos = 1;
    if (a == "rightdown") gIntroTextPos = 2;
  } else if (c.name == "timeout") {
    timeoutCommand(std::atoi(a.c_str()));
  } else if (c.name == "text") {
    if (!a.empty()) typeIntroText(a.c_str());
  } else if (c.name == "fadeouttext") {
    fadeOutIntroText();
  } else if (c.name == "keepimage") {
    gIntroKeepImage = 1;
  } else if (c.name == "waitforclick") {
    waitForClick();
  } else if (!a.empty()) {
    talkCommand(c.name, a);
  }
}

// Reads the next command of the script (the line buffer's bounds included); false at the end.
bool nextCommand(const char* text, size_t size, size_t* pos, IntroCommand* out) {
  std::string line;
  for (;;) {
    if (!readLine(text, size, pos, &line, INTRO_LINE)) return false;
    size_t start = 0;
    while (start < line.size() && isDelimiter(line[start])) ++start;
    size_t end = start;
    while (end < line.size() && !isDelimiter(line[end])) ++end;
    const std::string name = line.substr(start, end - start);
    if (std::find(std::begin(COMMANDS), std::end(COMMANDS), name) == std::end(COMMANDS)) continue;
    out->name = name;
    if (isTextCommand(name)) {
      std::string t = end < line.size() ? line.substr(end + 1) : std::string();
      if (!t.empty() && t.back() == '\n') t.pop_back();
      // While the text holds a backslash, a line feed takes the place of the last one, what follows it
      // goes, and the file's next line (its line feed kept) is appended; at the end of the file nothing
      // is. All within the line buffer's size.
      size_t slash;
      std::string more;
      while ((slash = t.rfind('\\')) != std::string::npos) {
        t.resize(slash);
        t.push_back('\n');
        if (!readLine(text, size, pos, &more, 1024)) continue;
        t += more.substr(0, std::min(more.size(), static_cast<size_t>(INTRO_LINE - 1) - std::min(t.size(), static_cast<size_t>(INTRO_LINE - 1))));
      }
      if (t.size() > INTRO_LINE - 1) t.resize(INTRO_LINE - 1);
      out->argument = t;
    } else {
      size_t a = end;
      while (a < line.size() && isDelimiter(line[a])) ++a;
      size_t b = a;
      while (b < line.size() && !isDelimiter(line[b])) ++b;
      out->argument = line.substr(a, b - a);
    }
    return true;
  }
}

std::string readWhole(const char* path, bool* found) {
  std::string text;
  VfsFile f(path, "rb");
  *found = f.IsOpen();
  if (!*found) return text;
  char chunk[4096];
  while (!f.Eof()) {
    const long before = f.Tell();
    f.Read(chunk, sizeof chunk);
    const long got = f.Tell() - before;
    if (got <= 0) break;
    text.append(chunk, static_cast<size_t>(got));
  }
  return text;
}
}  // namespace

std::vector<IntroCommand> parseIntroScript(const char* text, size_t size) {
  std::vector<IntroCommand> out;
  size_t pos = 0;
  IntroCommand c;
  while (nextCommand(text, size, &pos, &c)) out.push_back(c);
  return out;
}

uint8_t* loadIntroPicture(const char* path) {
  uint8_t* bytes = nullptr;
  int w = 0, h = 0;
  loadTgaBytes(path, &bytes, &w, &h);
  auto* picture = static_cast<uint8_t*>(allocMemory(static_cast<size_t>(INTRO_W) * INTRO_H * 3, __FILE__, __LINE__));
  std::memset(picture, 0, static_cast<size_t>(INTRO_W) * INTRO_H * 3);
  if (bytes) {
    const int cw = std::min(w, INTRO_W), ch = std::min(h, INTRO_H);
    for (int y = 0; y < ch; ++y)
      std::memcpy(picture + static_cast<size_t>(y) * INTRO_W * 3, bytes + static_cast<size_t>(y) * w * 3,
                  static_cast<size_t>(cw) * 3);
    freeMemory(bytes);
  }
  return picture;
}

void introFadeFrame(const uint8_t* picture, int level) {
  uint16_t red[256], green[256], blue[256];
  channelTables(level, red, green, blue);
  if (lockFrame()) {
    for (int y = 0; y < INTRO_H; ++y) {
      uint16_t* d = screenRow(y);
      if (!picture) {
        std::memset(d, 0, INTRO_W * 2);
        continue;
      }
      const uint8_t* s = picture + static_cast<size_t>(y) * INTRO_W * 3;
      for (int x = 0; x < INTRO_W; ++x, s += 3) d[x] = static_cast<uint16_t>(red[s[0]] + green[s[1]] + blue[s[2]]);
    }
    unlockFrame();
  }
  presentFrame();
}

void introCrossFadeFrame(const uint8_t* from, const uint8_t* to, int level) {
  if (!from) {
    // Nothing held: the new picture comes up from black as in a fade-in.
    introFadeFrame(to, 31 - level);
    return;
  }
  if (lockFrame()) {
    const int k = level, j = 31 - level;
    for (int y = 0; y < INTRO_H; ++y) {
      uint16_t* d = screenRow(y);
      const uint8_t* o = from + static_cast<size_t>(y) * INTRO_W * 3;
      const uint8_t* n = to + static_cast<size_t>(y) * INTRO_W * 3;
      for (int x = 0; x < INTRO_W; ++x, o += 3, n += 3) {
        const int r = (o[0] * k + n[0] * j) >> 5, g = (o[1] * k + n[1] * j) >> 5, b = (o[2] * k + n[2] * j) >> 5;
        d[x] = makeScreenPixel(r, g, b);
      }
    }
    unlockFrame();
  }
  presentFrame();
}

void resetIntroScript() {
  freePicture(gIntroPicture);
  gIntroKeepImage = 0;
  gIntroTextPos = 0;
  gIntroText[0] = 0;
  gIntroSkip = 0;
  gIntroQuit = false;
}

bool introQuitRequested() { return gIntroQuit; }

void runIntroScript(const char* path) {
  bool found = false;
  const std::string text = readWhole(path, &found);
  if (!found) return;
  gIntroKeepImage = 0;
  gIntroQuit = false;
  size_t pos = 0;
  IntroCommand c;
  // A quit request that came before the script (during a video) ends it before its first line.
  if (platQuitWaiting()) takeMessages();
  while (!gIntroSkip.load() && nextCommand(text.data(), text.size(), &pos, &c)) runCommand(c);
  // What came in since the script last looked goes through the window procedure (the input state and
  // keys.log see it). A close request among it ends the intro rather than being lost.
  InputMessage m;
  while (peekInputMessage(&m, true))
    if (m.message == MSG_QUIT) {
      gIntroQuit = true;
      break;
    }
}
