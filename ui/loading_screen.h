// The loading screen: its picture and the progress bar that the start-up steps fill.
#pragma once

constexpr int LOADING_STEPS = 19;

// True while the loading mode runs: only then do the steps draw the bar.
extern bool gLoadingActive;
extern int gLoadingStepCount;

// Draws the picture with `filled` boxes of the bar filled and presents the frame.
void drawLoading(int filled);
void loadingStep(const char* label, ...);
void drawLoadingScreen(const char* label);
// Forgets the picture and the count (the end of the loading mode; tests).
void resetLoadingScreen();
