// The steps of the game scene that every build draws alike, between its own opaque and overlay passes.
#pragma once

// The robots, the water over them (in the liquid state), the cell markers, the main bases and the click
// mark, then the translucent scene: the free objects and the robots' extras, each unless hidden. flush
// hands on what a build queued before the state changes (null for a board that draws at once).
void drawRobotsToTranslucentScene(void (*flush)());

// The liquids over the lake beds, in the liquid state; flush as above.
void drawLiquidPass(void (*flush)());
