// What the obstacle paste and markObstacles call in parts of the battlefield and editor built later.
#pragma once
#include <cstdint>

// Taran tracks: the track pieces pasted by their definitions, reset before and linked after a rebuild.
void initTaranTracks();
void linkTaranTracks();
void addStraightTrack(int x, int y, int rotation);
void addShortTrack(int x, int y, int rotation);
void addCurveTrack(int x, int y, int rotation);
// Set by a track obstacle's trigger: the taran bounces back.
extern int32_t bounce_taran;
// The main bases' cells on the grid.
void markMainBases();
// Non-zero while the level editor's loop runs.
extern int32_t gEditorActive;
