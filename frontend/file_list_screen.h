// The file-list screen: the names of a directory's files over a background picture, picked with the
// cursor keys and Enter.
#pragma once
#include <cstdint>
#include <string>

constexpr int LOADSAVE_MAX_FILES = 512;
constexpr int LOADSAVE_NAME_SIZE = 64;  // a name and its terminator; longer names are cut
constexpr int LOADSAVE_VISIBLE_LINES = 8;

struct LoadSaveList {
  char names[LOADSAVE_MAX_FILES][LOADSAVE_NAME_SIZE];
  int32_t count;
  int32_t selection;
  int32_t top;  // the first of the visible lines
};
extern LoadSaveList gLoadSaveList;

// Fills the list with the names of the directory's files (no directories), sorted, at most
// LOADSAVE_MAX_FILES of them; false (an empty list) when the directory cannot be read.
bool fillLoadSaveList(const char* directory);
// A key of the screen: Up and Down move the selection and scroll; true when it ends the screen (Enter).
bool loadSaveScreenKey(uint32_t key);
// The background, the visible names, the scroll bar and the cursor into the locked frame.
void drawLoadSaveScreen();
// Runs the screen over the directory's files until Enter (or a quit request); answers the selected
// name, empty when the list is empty or the program is asked to quit. Nothing in the game opens it.
std::string loadSaveScreenLoop(const char* directory = ".");
// Frees the background picture (loaded once by the first run).
void freeLoadSaveScreen();
