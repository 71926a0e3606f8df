// The property sheet of the launcher's settings, as the rest of the launcher sees it (no toolkit types).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct SheetDevice {
  std::string description;
  uint8_t id[16];
};

struct SheetChoice {
  bool applied = false;  // the sheet was confirmed; otherwise nothing is saved or started
  int mode = 0;          // the checked rendering choice, 0..2
  int deviceIndex = -1;  // the selected device, -1 for none
};

// Whether a window can be shown (a display the toolkit can open).
bool sheetDisplayAvailable();
// The modal sheet, started on the rendering page. Pages the user opened write their controls back into
// gLauncherSettings when the sheet is confirmed.
SheetChoice showSettingsSheet(const std::vector<SheetDevice>& devices, bool glideAvailable);
// An error box over the launcher with the caption "Korvane"; only when no window can be shown, the text
// goes to standard error instead, as "korvane: " and the text.
void showLauncherError(const char* text);
// A plain message box with the caption "Korvane" and an OK button; only when no window can be shown, the
// text goes to standard error instead, as "korvane: " and the text.
void showLauncherNotice(const char* text);
