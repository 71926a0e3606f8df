// Battlefield bounds and obstacle-matter tests for the projectiles, and the route-grid reset.
#pragma once

// True when the world point lies off the battlefield; the far edges count as inside.
bool isOutsideBattlefield(float x, float y);
// True when the point lies under the ground or inside an obstacle's matter (z grows downwards).
bool hitsHeightMaps(float x, float y, float z);
// Both route-grid layers and both robot maps empty, with a blocked border on each layer.
void clearRouteGrids();
// The same with the border walls on the first borderLayers layers only (the small-map set-up: 1).
void resetRouteGrids(int borderLayers);
