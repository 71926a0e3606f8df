// The credits: credits.dat shown page by page in 3D letters over a small live scene of robots.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

class Animat;

constexpr int CREDITS_LINE_FIELD = 52;  // 51 characters and the terminator
constexpr int CREDITS_PAGE_LINES = 10;
constexpr int CREDITS_READ_LINE = 79;   // characters of one line of credits.dat that are read
// credits.dat is read into memory once per run; more than this is left unread.
constexpr size_t CREDITS_FILE_LIMIT = 256 * 1024;

struct CreditsFont {
  Animat* glyphs[256];
  float advance[256];
  bool loaded;
};
extern CreditsFont gCreditsFont;

struct CreditsLine {
  char text[CREDITS_LINE_FIELD];
  float y;
  float scale;
  float spacing;
};

struct CreditsPage {
  CreditsLine lines[CREDITS_PAGE_LINES];
  int count;
  int smallCount;  // the first smallCount lines form the small block
};

// The text of credits.dat and how far it has been read.
struct CreditsText {
  std::string data;
  size_t pos = 0;
  bool AtEnd() const { return pos >= data.size(); }
};

extern uint8_t gCreditsPagePause;
extern int32_t credits_pause;
extern float credit_font_load_scale, credits_chars_height, credits_small_text_scale, credits_big_text_scale,
    credits_big_font_disp, credits_small_font_disp, credits_font_center;
extern int32_t credits_chars_ambient;

int RunCredits();
void loadCreditsFont();
void loadCreditsGlyph(int code, int secondCode, const char* fileName);
void placeCreditsRobots();
// Reads and lays out the next page of the open text; an empty page sets the end time.
void loadNextCreditsPage();
void stepCreditsScene();
// A letter's six directional colours (+x, -x, +y, -y, -z, +z; red, green, blue) from the active lights.
void creditsGlyphLight(float x, float y, uint8_t light[18]);
void drawCreditsGlyph(int code, float x, float y, float scale);

// The reading and layout alone: the next page of the text (count 0 once the text is used up).
void readCreditsPage(CreditsText& text, CreditsPage* page);
// The page as it stands, and drawing its lines with the scene's current camera and lights.
const CreditsPage& currentCreditsPage();
void drawCreditsPage(const CreditsPage& page);
// The text the scene reads from (tests give their own).
void openCreditsText(const std::string& data);
// Forgets the font's glyph pointers (the models themselves belong to the model registry).
void resetCreditsForTests();

// One frame of the scene, drawn and advanced; called once per pass of RunCredits's loop. Each build
// links its own (the software build's is runCreditsSceneSoftware).
void runCreditsScene();
void runCreditsSceneSoftware();
// The frame's shared steps: the view-change test of the game display, the page's letters with the
// current states, and the scene's 33 ms ticks counted against the clock.
void creditsViewChangeTest();
void drawCreditsLetters();
void advanceCreditsTicks();
// The scene's 33 ms ticks run so far, one per tick whether or not the text still moves.
extern int32_t gCreditsTickCount;
// The ground decals (no depth test), and the frame's end after the 3D pass: the logic, the ticks, the
// sound, the lights and the door. doorWithoutLock: the door moves on also when the frame lock is refused
// (its leaves are drawn only with a frame to draw into); without it the door stands still that frame.
void drawCreditsGroundDecals();
// The scene's first passes: the camera, the cleared view, the lights, the decals and the robots.
void drawCreditsGroundAndRobots();
void finishCreditsFrame(bool doorWithoutLock);
