// The application's activation as each renderer takes it.
#pragma once

// The window procedure's activation state on every activation message it handles: the hardware builds
// draw nothing while the application is inactive; the software build draws on.
void setAppActive(int active);
