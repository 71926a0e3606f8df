// What the battlefield calls in the level triggers (battlefield/triggers.cpp).
#pragma once

// Empties the level's trigger list (new map, level without a battlefield file).
void clearTriggers();
// Takes a deleted obstacle's slot out of every trigger that names it, so no trigger acts on a freed slot.
void removeObstacleFromTriggers(int slot);
