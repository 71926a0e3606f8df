// The one-armed bandit: the reel logic, its screen and its keys.
#include "frontend/bandit.h"

#include <cstdio>

#include "core/adjust.h"
#include "core/cosmetic_rand.h"
#include "core/log.h"
#include "core/screen_pixel.h"
#include "core/sound/sound.h"
#include "core/startup.h"
#include "frontend/menu.h"
#include "platform/input.h"
#include "render/render.h"
#include "ui/draw2d.h"
#include "ui/fonts.h"
#include "ui/frame_stats.h"
#include "ui/main_window.h"

// The second 30 entries repeat the first, so index i and i + 30 name the same symbol.
const int8_t BANDIT_STRIP[2 * BANDIT_STRIP_LENGTH] = {
    0, 0, 0, 5, 2, 1, 3, 6, 2, 4, 7, 0, 1, 3, 0, 4, 5, 3, 0, 0, 7, 0, 5, 2, 1, 3, 5, 2, 1, 3,
    0, 0, 0, 5, 2, 1, 3, 6, 2, 4, 7, 0, 1, 3, 0, 4, 5, 3, 0, 0, 7, 0, 5, 2, 1, 3, 5, 2, 1, 3};

BanditState gBandit;
// RunBriefing polls this each pass: when it is non-zero it clears it and runs the bandit screen.
int32_t gBanditRequest = 0;

uint8_t bandit_speeds[3] = {};
int32_t bandit_pos_x = 0, bandit_pos_y = 0, bandit_button_speed = 0, bandit_blink_amplitude = 0, bandit_field_disp = 0,
        bandit_icon_dist = 0, bandit_x_start = 0, bandit_y_start = 0, przycisk_x = 0, przycisk_y = 0,
        bandit_stop_speed = 0, bandit_logic_speed = 0, przycisk_frame = 0, bandit_fall_speed = 0, bandit_timeout = 0;
uint8_t bandit_blink_color[3] = {};
// Each adjustable binds one of the variables above to its adjust.ini name.
static ColorAdjustable adj_bandit_speeds("bandit_speeds", bandit_speeds);
static IntAdjustable adj_bandit_pos_x("bandit_pos_x", &bandit_pos_x);
static IntAdjustable adj_bandit_pos_y("bandit_pos_y", &bandit_pos_y);
static IntAdjustable adj_bandit_button_speed("bandit_button_speed", &bandit_button_speed);
static IntAdjustable adj_bandit_blink_amplitude("bandit_blink_amplitude", &bandit_blink_amplitude);
static ColorAdjustable adj_bandit_blink_color("bandit_blink_color", bandit_blink_color);
static IntAdjustable adj_bandit_field_disp("bandit_field_disp", &bandit_field_disp);
static IntAdjustable adj_bandit_icon_dist("bandit_icon_dist", &bandit_icon_dist);
static IntAdjustable adj_bandit_x_start("bandit_x_start", &bandit_x_start);
static IntAdjustable adj_bandit_y_start("bandit_y_start", &bandit_y_start);
static IntAdjustable adj_przycisk_x("przycisk_x", &przycisk_x);
static IntAdjustable adj_przycisk_y("przycisk_y", &przycisk_y);
static IntAdjustable adj_bandit_stop_speed("bandit_stop_speed", &bandit_stop_speed);
static IntAdjustable adj_bandit_logic_speed("bandit_logic_speed", &bandit_logic_speed);
static IntAdjustable adj_przycisk_frame("przycisk_frame", &przycisk_frame);
static IntAdjustable adj_bandit_fall_speed("bandit_fall_speed", &bandit_fall_speed);
static IntAdjustable adj_bandit_timeout("bandit_timeout", &bandit_timeout);

namespace {
// Frames of one half of a blink.
constexpr int BLINK_HALF_FRAMES = 8;

// C++ % keeps the sign of the dividend, so a negative position gives a negative remainder, which
// is shifted up by the strip length. For example, -31 % 30 is -1, which reads entry 29.
int stripAt(int position) {
  const int p = position % BANDIT_STRIP_LENGTH;
  return BANDIT_STRIP[p < 0 ? p + BANDIT_STRIP_LENGTH : p];
}

// A speed of 0 in adjust.ini would stop nothing and divide by zero: such a reel steps every frame.
int reelSpeed(int reel) { return bandit_speeds[reel] == 0 ? 1 : bandit_speeds[reel]; }

// Setting currentReel to 2 makes the caller's increment reach 3 (BANDIT_REELS), so a FREE or FAIL
// on any reel ends the run at once. For example, FAIL on reel 0 gives endedBy 1, result 2 and five
// blinks.
void endGameOn(BanditState& b, int reel, int symbol) {
  b.gameOver = 1;
  b.endedBy = symbol == BUTTON_FREE ? 0 : 1;
  b.result = symbol == BUTTON_FREE ? 1 : 2;
  b.blinkCount = 5;
  b.blinkStart = gFrameCounter;
  b.endReel = reel;
  b.currentReel = 2;
}

// Only the current reel is stopped. Its symbol changes the percentage only while the game is not
// over.
void stopCurrentReel(BanditState& b, int r) {
  b.stopRequest = 0;
  const int s = stripAt(b.position[r]);
  b.symbol[r] = s;
  if (!b.gameOver) {
    b.percentage += banditSymbolEffect(s);
    if (s == BUTTON_FREE || s == BUTTON_FAIL) endGameOn(b, r, s);
  }
  ++b.currentReel;
  // Once all reels have stopped, whether naturally or by endGameOn, the row is judged on the
  // current positions of all three reels, including reels a FREE or FAIL never stopped.
  if (b.currentReel < BANDIT_REELS) return;
  b.gameOver = 1;
  b.blinkStart = gFrameCounter;
  int32_t under[BANDIT_REELS];
  for (int i = 0; i < BANDIT_REELS; ++i) under[i] = stripAt(b.position[i]);
  // A win restarts five blinks. The verdict text shows the win ahead of any FREE or FAIL result.
  if (banditWinningRow(under)) {
    b.blinkCount = 5;
    b.win = 2;
  }
}

// The colour follows the enum order: 0 to 2 (minus) are red, 3 to 5 (plus) are green, FREE is
// gold, and FAIL or any other value is grey.
uint16_t symbolColour(int s) {
  if (s <= BUTTON_M_15) return makeScreenPixel(170, 40, 40);
  if (s <= BUTTON_P_15) return makeScreenPixel(40, 140, 60);
  if (s == BUTTON_FREE) return makeScreenPixel(210, 170, 40);
  return makeScreenPixel(80, 80, 96);
}

const char* symbolLabel(int s) {
  static const char* const labels[8] = {"-5", "-10", "-15", "+5", "+10", "+15", "FREE", "FAIL"};
  return s >= 0 && s < 8 ? labels[s] : "";
}

// Each blink is BLINK_HALF_FRAMES lit, then as many dark. With blinkCount 5, phases 0 to 9 cover
// 80 frames, lit at the even phases (frames 0 to 7, 16 to 23, and so on). After that the line
// stays unlit.
bool blinkOn(const BanditState& b) {
  if (b.blinkCount <= 0) return false;
  const int phase = (gFrameCounter - b.blinkStart) / BLINK_HALF_FRAMES;
  return phase >= 0 && phase < 2 * b.blinkCount && phase % 2 == 0;
}
}  // namespace

int banditSymbolEffect(int symbol) {
  static const int effects[8] = {-5, -10, -15, 5, 10, 15, 0, 0};
  return symbol >= 0 && symbol < 8 ? effects[symbol] : 0;
}

// Out-of-range symbols mark nothing. For example, {0, 2, 1} wins (all three minus symbols), while
// {3, 3, 4} does not.
bool banditWinningRow(const int32_t s[BANDIT_REELS]) {
  if (s[0] == s[1] && s[1] == s[2]) return true;
  bool seen[8] = {};
  for (int i = 0; i < BANDIT_REELS; ++i)
    if (s[i] >= 0 && s[i] < 8) seen[s[i]] = true;
  return (seen[0] && seen[1] && seen[2]) || (seen[3] && seen[4] && seen[5]);
}

void startBandit() {
  gBandit = BanditState{};
  for (int r = 0; r < BANDIT_REELS; ++r) gBandit.position[r] = cosmeticRand() % BANDIT_STRIP_LENGTH;
}

// Reels left of currentReel have stopped and are skipped. In the same pass where the current reel
// stops, the reels to its right can still step.
void updateBandit() {
  BanditState& b = gBandit;
  ++b.tick;
  for (int r = b.currentReel; r < BANDIT_REELS; ++r) {
    if (b.stopRequest && r == b.currentReel) {
      stopCurrentReel(b, r);
      // Once the game is over the row stays as it was judged.
      if (b.gameOver) return;
    } else if (b.tick % reelSpeed(r) == 0) {
      // A step jumps the reel by a random amount rather than one cell, then plays the reel sound.
      b.position[r] = (b.position[r] + cosmeticRand()) % BANDIT_STRIP_LENGTH;
      playSample(SND_BANDIT, 0, 0, 0);
    }
  }
}

// While the reels run, a press sets a stop request and returns false; Escape is the exception and
// does nothing then. Once the game is over, any of these presses returns true, which ends the
// screen.
bool banditMessage(const InputMessage& m) {
  const bool press = m.message == MSG_LBUTTONDOWN ||
                     (m.message == MSG_KEYDOWN && (m.param == KEY_SPACE || m.param == KEY_RETURN || m.param == KEY_ESCAPE));
  if (!press) return false;
  if (gBandit.gameOver) return true;
  if (m.message != MSG_KEYDOWN || m.param != KEY_ESCAPE) gBandit.stopRequest = 1;
  return false;
}

void drawBandit() {
  const BanditState& b = gBandit;
  drawMenuBackdrop();
  drawMenuPanel(bandit_pos_x, bandit_pos_y, 10, 10, ramka_r, ramka_g, ramka_b, ramka_alpha);
  drawMenuFrame(bandit_pos_x, bandit_pos_y, 10, 10);
  // If the frame cannot be locked, only the panel and frame drawn above appear; no text or reels
  // are drawn.
  if (!lockFrame()) return;
  printShadowedCentred(gFontEusml2, 320, 92, "FORTUNE MACHINE");
  printShadowedCentred(gFontEusml1, 320, 112, "Just for fun: no money changes hands.");
  // Cells are 8 pixels shorter than the row spacing, which leaves a gap between rows.
  const int w = bandit_field_disp, h = bandit_icon_dist - 8;
  for (int r = 0; r < BANDIT_REELS; ++r) {
    const int x = bandit_x_start + r * (bandit_field_disp + 16);
    for (int row = 0; row < 3; ++row) {
      // Rows 0 to 2 show position - 1, position and position + 1. Adding the strip length keeps
      // the index non-negative: position 0 in row 0 reads entry 29.
      const int s = stripAt(b.position[r] + row - 1 + BANDIT_STRIP_LENGTH);
      const int y = bandit_y_start + row * bandit_icon_dist;
      // The rows above and below the pay line are dimmed.
      fillRect(x, y, x + w - 1, y + h - 1, row == 1 ? symbolColour(s) : makeScreenPixel(30, 34, 44));
      Font& f = row == 1 ? gFontEusml2 : gFontEusml1;
      // Centred text is centred on y as well.
      printShadowedCentred(f, x + w / 2, y + h / 2, symbolLabel(s));
    }
    if (r < b.currentReel) {
      const int y = bandit_y_start + 3 * bandit_icon_dist + 2;
      printShadowedCentred(gFontEusml1, x + w / 2, y, "stopped");
    }
  }
  // The pay-line rectangle starts 4 pixels above the middle row and is one row spacing tall.
  const int lineTop = bandit_y_start + bandit_icon_dist - 4;
  const int lineRight = bandit_x_start + 3 * (bandit_field_disp + 16) - 12;
  const uint16_t lineColour = blinkOn(b) ? makeScreenPixel(bandit_blink_color[0], bandit_blink_color[1], bandit_blink_color[2])
                                         : makeScreenPixel(120, 130, 150);
  drawRect(bandit_x_start - 4, lineTop, lineRight, lineTop + bandit_icon_dist - 1, lineColour);
  char text[64];
  std::snprintf(text, sizeof text, "Percentage: %+d %%", b.percentage);
  printShadowedCentred(gFontEusml1, 320, 372, text);
  const char* verdict = b.win == 2 ? "A WINNING ROW!" : b.result == 1 ? "FREE - THE GAME IS OVER" : b.result == 2 ? "FAIL - THE GAME IS LOST" : nullptr;
  if (verdict) printShadowedCentred(gFontEusml2, 320, 346, verdict);
  // The button turns darker and reads LEAVE once the game is over, because a further press then
  // ends the screen.
  fillRect(przycisk_x, przycisk_y, przycisk_x + 79, przycisk_y + 27, makeScreenPixel(b.gameOver ? 60 : 150, 40, 40));
  printShadowedCentred(gFontEusml1, przycisk_x + 40, przycisk_y + 14, b.gameOver ? "LEAVE" : "STOP");
  unlockFrame();
}

// Each frame drains all pending messages, then steps the reels, draws and presents. The loop
// leaves only on MSG_QUIT or when banditMessage returns true.
int32_t runBandit(bool* quit) {
  if (quit) *quit = false;
  startBandit();
  debugLog("Bandit: the reels run\n");
  for (;;) {
    InputMessage m;
    while (peekInputMessage(&m, true)) {
      if (m.message == MSG_QUIT) {
        if (quit) *quit = true;
        return gBandit.percentage;
      }
      if (banditMessage(m)) {
        debugLog("Bandit: left at %d percent\n", gBandit.percentage);
        return gBandit.percentage;
      }
    }
    updateBandit();
    drawBandit();
    // gFrameCounter advances once per shown frame; blinkOn measures blinks against it.
    ++gFrameCounter;
    presentFrame();
    updateFps();
  }
}
