// The application modes and their names; the mode loop itself is the program's top (game/modes.h).
#pragma once

enum GuiMode : int {
  GUI_MODE_NO_CHANGE = 0,
  GUI_MODE_LOADING = 1,
  GUI_MODE_INTRO = 2,
  GUI_MODE_MENU = 3,
  GUI_MODE_GAMEPLAY = 4,
  GUI_MODE_SHOP = 5,
  GUI_MODE_QUIT = 6,
  GUI_MODE_BRIEFING = 7,
  GUI_MODE_LOADLEVEL = 8,
  GUI_MODE_SELECT_SIDE = 9,
  GUI_MODE_END_OF_LEVEL = 10,
  GUI_MODE_RELOADLEVEL = 11,
  GUI_MODE_MULTIPLAYER = 12,
  GUI_MODE_LOADGAME = 13,
  GUI_MODE_MULTIPLAYER_QUIT = 14,
  GUI_MODE_CREDITS = 15,
  GUI_MODE_LEVELMENU = 16,
};

// A mode function runs its mode and returns the next one.
using ModeFunction = int (*)();
const char* guiModeName(int mode);
