// Services of the game logic that the main bases call: the logic generator, hits, explosions and blasts.
#pragma once
#include <cstdint>

#include "logic/logic_rand.h"
// The hit flash of a weapon at a world point.
void spawnHitFlash(float x, float y, float z);
// An explosion at a world point.
void createExplosion(float x, float y, float z);
// A mega-disturber blast at a point, owned by a player; mainBaseBlast marks the base's own blast.
void megaDisturberBlast(float x, float y, float z, int owner, float heightOffset, float scale, int mainBaseBlast);
// Frames a mine lying on a base counts down before it goes off.
extern int32_t mine_timeout;
// A light spot on the ground at a world point, in a colour 0x00RRGGBB (effects of the display frame).
void drawLightSpot(float x, float y, uint32_t colour);
