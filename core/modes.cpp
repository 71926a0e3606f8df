// The names of the application modes, as the mode loop logs them.
#include "core/modes.h"

namespace {
const char* const kModeNames[17] = {
    "GUI_MODE_NO_CHANGE",       "GUI_MODE_LOADING",   "GUI_MODE_INTRO",       "GUI_MODE_MENU",
    "GUI_MODE_GAMEPLAY",        "GUI_MODE_SHOP",      "GUI_MODE_QUIT",        "GUI_MODE_BRIEFING",
    "GUI_MODE_LOADLEVEL",       "GUI_MODE_SELECT_SIDE", "GUI_MODE_END_OF_LEVEL", "GUI_MODE_RELOADLEVEL",
    "GUI_MODE_MULTIPLAYER",     "GUI_MODE_LOADGAME",  "GUI_MODE_MULTIPLAYER_QUIT", "GUI_MODE_CREDITS",
    "GUI_MODE_LEVELMENU",
};
}  // namespace

const char* guiModeName(int mode) {
  if (mode < 0 || mode > 16) return "GUI_MODE_UNKNOWN";
  return kModeNames[mode];
}
