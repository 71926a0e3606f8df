// Message boxes and starting other programs.
#pragma once

enum PlatBoxButtons { BOX_OK, BOX_OKCANCEL };
enum PlatBoxIcon { BOX_ICON_INFORMATION, BOX_ICON_ERROR, BOX_ICON_WARNING, BOX_ICON_NONE };
enum PlatBoxResult { BOX_RESULT_OK = 1, BOX_RESULT_CANCEL = 2 };

// Shows a modal message box (text and caption in Windows-1250; a null caption shows the system's own,
// "Error"). Where none can be shown (headless, no display named, or SDL cannot show it): logs its caption
// and text and answers OK.
PlatBoxResult platMessageBox(const char* text, const char* caption, PlatBoxButtons buttons, PlatBoxIcon icon);
// The SDL message-box flags that show the icon (0 for a box without one).
unsigned platMessageBoxFlags(PlatBoxIcon icon);
// Before the platform has started (an error box from the start-up's first steps): whether a box would be
// shown, as platInit chooses a display (none when KV_HEADLESS is set or no display is named).
bool platBoxesShownBeforeStart();

// Starts a program with its arguments (split at blanks) and does not wait for it.
// Returns the process id, or a negative number when it could not be started.
int platStartProgram(const char* path, const char* arguments);
