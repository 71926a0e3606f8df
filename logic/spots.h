// Light spots: round patches of coloured light that glowing shots and effects leave on the ground.
#pragma once
#include <cstdint>

// Intensity patterns of one spot (8 x 8 grid vertices) for each quarter-cell position of the light.
constexpr int SPOT_PATTERN_COUNT = 16;
constexpr int SPOT_SIZE = 8;
extern uint8_t gSpotPatterns[SPOT_PATTERN_COUNT][SPOT_SIZE][SPOT_SIZE];
// Light direction per spot vertex for the hardware builds' ground lighting (the software build does
// not read it).
extern float gSpotLightDirections[SPOT_SIZE][SPOT_SIZE][3];

// Per battlefield cell, an index (8 j + i) into gSpotLightDirections: for the cells in view, the direction
// toward the light spot drawn last over the cell this frame, SPOT_DIRECTION_NEUTRAL (straight down) under
// none; a cell out of view keeps its last index. Kept only while gKeepSpotDirections is set: a build whose
// ground embosses bump maps by the light sets it.
constexpr uint8_t SPOT_DIRECTION_NEUTRAL = 36;
extern uint8_t gSpotDirectionMap[128][128];
extern uint8_t gKeepSpotDirections;
// Turns the direction map on or off; on, every cell starts straight down.
void keepSpotDirections(bool on);

// Fills the pattern and direction tables and empties the map.
void InitSpots();
// Empties the map for the visible ground of this frame (after the visibility pass, before the lights).
void clearSpotMap();
// Adds a colour (0x00RRGGBB) to every visible cell's entry of the map, each channel held at 255; the
// entries' fourth byte is left alone. The Direct3D-style storm flash lights the ground this way.
void tintSpotMap(uint32_t colour);
// drawLightSpot (logic/base_services.h) adds a spot in the visible rows.
