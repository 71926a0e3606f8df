// The intro: the script player (intro.scr), the intro mode, the side selection and the screen fades.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr int INTRO_W = 640, INTRO_H = 480;
constexpr int INTRO_LINE = 4096;

// Set while the intro is being skipped: the Escape watcher thread raises it, the script tests it.
extern std::atomic<uint8_t> gIntroSkip;
extern uint8_t gIntroToMenu, gFadeDoorBeforeIntro;
extern uint8_t* gIntroPicture;  // 640x480 R, G, B, or null
extern uint8_t* gIntroNextPicture;  // the picture being cross-faded in; it then becomes gIntroPicture
extern int32_t gIntroKeepImage, gIntroTextPos;

extern int32_t textpos_president_x, textpos_president_y, textpos_side_a_x, textpos_side_a_y, textpos_side_b_x,
    textpos_side_b_y, disable_intro, select_side_text_x, select_side_text_y, cyl_x, cyl_y, initial_level, initial_side;

// One command of a script as the player reads it: its name and argument (for the text commands the
// whole rest of the line, continuation lines joined with line feeds, at most INTRO_LINE - 1 characters).
struct IntroCommand {
  std::string name;
  std::string argument;
};
// Splits a script text into its commands (lines without a known command are left out).
std::vector<IntroCommand> parseIntroScript(const char* text, size_t size);

void runIntroScript(const char* path);
// Whether the last script ended on a close request (the program then quits rather than go on).
bool introQuitRequested();
// Frees the held pictures and returns the player to its state at program start.
void resetIntroScript();
// Loads a picture as the intro's 640x480 R, G, B bytes; a smaller or larger one is placed at the
// top left on black, or cut.
uint8_t* loadIntroPicture(const char* path);
// The script's blends of the held picture(s) into the screen.
void introFadeFrame(const uint8_t* picture, int level);
void introCrossFadeFrame(const uint8_t* from, const uint8_t* to, int level);
// Prints the side selection's three caption lines (language texts 0-2) into a picture of width x height
// pixels, 3 bytes a pixel (R, G, B) or the display's 16-bit pixels; nothing lands outside it.
void drawSideCaptions24(uint8_t* picture, int width, int height);
void drawSideCaptions16(uint16_t* picture, int width, int height);

// The pause after the intro's videos: up to ms milliseconds, ended early by Space, Escape or a waiting
// quit.
void introPauseAfterVideos(uint32_t ms);

void playAliensVideo();
void playOutroVideo();
void playOutro2Video();
