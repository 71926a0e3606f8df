// The interface and effect graphics start-up: graphics the logic and the display need beyond the level.
#pragma once
#include <cstdint>
#include "ui/draw2d.h"

extern int32_t mapTextureNo;
// The parts and boosters each side's shop offers (level1.ini [HeadsLegs]); masks: '+' at i offers slot i.
extern int32_t gSideHeadCount[2], gSideLegsCount[2];
extern char gBoostersAvailable[32], gHeadsAvailable[32], gLegsAvailable[32];
extern int32_t gSideHeads[16], gSideLegs[16];  // [side * 8 + slot]
bool slotOffered(const char* mask, int slot);
extern uint16_t gPlayerBoundColour[4], gPlayerFillColour[4];
extern uint8_t gPlayerMapColour[4];
extern int32_t camera_rot_angle;
extern float camera_x, camera_y;

// The base status bars' picture (effect\pasek.tga).
extern Picture16 gBaseStatusBar;
void loadBaseStatusBar();
void InitGFX2();
// Reads the start level's background meshes into gBackgroundMeshes, lifted so the lowest point is at 0.
void loadBackground(const char* levelName);
void freeBackground();
// A player's frame and fill colours from their "r,g,b" texts (with the map byte, and the fill as the colour
// of that player's main base record, which a level's .lgd block may replace).
void setPlayerColours(int player, const char* bound, const char* fill);
// Every player's colours from tessel.ini [Players] (the defaults where the file or a key is missing).
void loadPlayerColours();
// tessel.ini [BoosterCosts] Cost0 .. Cost7 (40 where the file or a key is missing); nothing prices by it.
extern int32_t gBoosterCostTable[8];
class IniFile;
// Selects [BoosterCosts] of an open tessel.ini and reads the table (null: no file, every cost 40).
void readBoosterCosts(IniFile* ini);
// Splits "r,g,b" into three numbers; missing numbers read 0.
void parseColourTriple(const char* text, int rgb[3]);
