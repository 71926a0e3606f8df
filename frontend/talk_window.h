// The talk window: the speech bubble's layout, its gradient box and tail, the text with its markup
// words, spinners and gauges, and the mouse and keys acting on it.
#pragma once
#include <cstdint>
#include "platform/input.h"

class Font;

// The window's size limits (adjustables).
extern int32_t min_talk_width, max_talk_width, min_talk_height;
extern int32_t textpos_talker_x, textpos_talker_y, textpos_you_x, textpos_you_y;
extern int32_t briefing_shadow, adjustable_spacing, dziubek_size_x, dziubek_size_y;
extern float calc_spacing_threshold, talk_window_explode_speed;
extern uint8_t talk_window_frame[3], talk_color1[3], talk_color2[3], talk_color3[3], talk_color4[3];
// The font layoutText prints with.
extern Font* gTalkFont;
// The two spinners' values (1..15) the text variables side_a_level and side_b_level show.
extern int32_t gSpinnerA, gSpinnerB;

struct SpinnerArea {
  int32_t x0, y0, x1, y1;  // inclusive
  int32_t kind;
};
constexpr int SPINNER_AREAS = 10;
extern SpinnerArea gSpinnerAreas[SPINNER_AREAS];
extern int32_t gSpinnerAreaCount;

// Sizes and places the window for the section just read (the speaker decides the corner and tail).
void layoutTalkWindow();
// The box, its frame and tail into the locked frame; opens a step each call.
void drawTalkWindow();
// The speech and the choices once the window is open; updates the hovered choice.
void drawTalkText();
// The choice at the point (-1 none): one hit test for the lit entry and for the click.
int talkChoiceAt(int x, int y);
// Prints text from (left, top) up to right; 1 when it ended, 0 when the word budget ran out.
int layoutText(int left, int top, int right, const char* text, int budget, bool justify);
// Pixels xs..xe of row y, coloured from (r0, g0, b0) at x0 to (r1, g1, b1) at x1 (16.16 channels).
void drawGradientSpan(int x0, int x1, int xs, int xe, int y, int32_t r0, int32_t g0, int32_t b0, int32_t r1,
                      int32_t g1, int32_t b1);
// One message of the briefing loop; the quit code for a quit message, else 0.
int runTalkWindow(const InputMessage& message);
// The spinners and click areas back to their start (tests).
void resetTalkWindow();
