// The briefing between campaign levels: the five talkers, their portraits and the level preview.
#pragma once
#include <cstddef>
#include <cstdint>

enum Talker : int32_t { TALKER_NONE = -1, TALKER_PRESIDENT = 1, TALKER_ADVISOR, TALKER_SPY, TALKER_PROFESSOR, TALKER_ROBO };

struct TalkerRect {
  int32_t x0, y0, x1, y1;  // inclusive
};
// Portrait hot spots of talkers 1..5 (index 0 unused).
extern const TalkerRect talkerHotRect[6];

extern int32_t gCurrentTalker;
// The mode the briefing returns once the closing door is down; 0 stay.
extern int32_t gNextBriefingMode;
// A 640 x 480 16-bit screen held while the briefing runs (the multiplayer set-up window draws with it).
constexpr size_t BRIEFING_SCREEN_BYTES = 640 * 480 * 2;
extern uint16_t* gBriefingScreenBuffer;

// Switches to the talker and, unless withoutSection, runs its opening section.
void selectTalker(int32_t talker, bool withoutSection = false);
// The level preview's camera: saved and restarted, restarted, and restored.
void openLevelPreview();
void advanceLevelPreview();
void closeLevelPreview();
// The room and the talkers' pictures of the campaign side; a missing one ends the program.
void loadBriefingPortraits();
void freeBriefingPortraits();
// The held mouse buttons over a settings choice (speeds, volumes, gamma): one step per call.
void adjustHeldBriefingSetting();
// Draws the briefing frame: background, portraits, money, talk window, door and cursor.
void drawBriefingFrame();
// Portraits freed, state back to its start (tests).
void resetBriefing();
