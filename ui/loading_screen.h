// The loading screen: its picture and the progress bar that the start-up steps fill.
#pragma once

constexpr int LOADING_STEPS = 19;

// Set by the loading mode (and never cleared by it): only then do the steps draw the bar.
extern bool gLoadingActive;
extern int gLoadingStepCount;

// Draws the picture with `filled` boxes of the bar filled and presents the frame.
void drawLoading(int filled);
void loadingStep(const char* label, ...);
void drawLoadingScreen(const char* label);
// Gives the picture back (the end of the loading mode).
void freeLoadingPicture();
// Forgets the picture, the count and the flag (tests).
void resetLoadingScreen();
