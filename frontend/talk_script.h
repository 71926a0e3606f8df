// Talk scripts: the .dlg sections that fill the talk window, the dialog variables they test and set,
// and the console's showDialog.
#pragma once
#include <cstdint>

class Font;

constexpr int TALK_CHOICES = 30;
constexpr int DIALOG_VARIABLES = 100;

enum TalkSpeaker : int32_t { TALK_YOU = 0, TALK_TALKER = 1, TALK_NOBODY = 2 };

struct TalkChoice {
  char text[140];
  char target[40];
  int32_t locked;
};

struct TalkWindow {
  char label[32];
  int32_t speaker;
  char speech[1024];
  char pendingTarget[40];  // what a click outside the list (or Enter in edit mode) runs
  TalkChoice choices[TALK_CHOICES];
  int32_t choiceCount;
  int32_t editMode;
  int32_t hover;
  int32_t choicesHeight;
  int32_t left, top, right, bottom;
  float tailX, tailY;
  int32_t tailSide;   // 0 tail on the right edge, 1 on the left edge, 2 none
  int32_t state;      // -1 hidden, 0 shown
  float openFactor;   // grows from 0.1 to 1.0 while opening; -1.0 closed
  Font* fontOverride;
  int32_t holdWhileDoorMoves;  // MULTIPLAYERSTATS: the window waits for the door
};

extern TalkWindow gTalkWindow;
// Test plumbing: only the harness that runs arbitrary scripts (the fuzzer) sets it; the game never does,
// so there it is always 0. When set, the network commands and choices only log, so that no lobby starts,
// no search goes out and no typed name is looked up.
extern int32_t gTalkNetworkOff;
// Whether the network commands may act; logs the refusal when they may not.
bool talkNetworkAllowed(const char* what);

// Whether the word is one of the commands a section's command line may start with.
bool isTalkCommand(const char* word);

// The variable's value; a missing one is created with 0.
int32_t getDialogVariable(const char* name);
void setDialogVariable(const char* name, int32_t value);
// Empties the variable store (each briefing starts with none).
void clearDialogVariables();
int dialogVariableCount();
// The i-th variable in the order of creation; false past the last.
bool dialogVariableAt(int i, const char** name, int32_t* value);

// Runs one section of the file into gTalkWindow: the header whose label matches, or the one at which
// the counter (decreased at every header, carried from file to file) reaches 0. 1 when a section ran.
int runTalkScript(const char* path, const char* label, int32_t* counter);
// The section with that label from the current side's six talk files, the first file that has it.
void runTalkSection(const char* label);
// The console's showDialog: the n-th section counted over the side's six files (the next one without
// an argument).
void showDialog(const char* argument);
// The dialog number showDialog counts from (0 at start).
void resetDialogNumber();

// Hides the window at once (no layout, nothing pending).
void closeTalkWindow();

// Runs a talk choice's target (the front end's choice handler; sd runs it from the console).
void executeChoice(const char* target);
