// What the rest of the program learns of adjustables that adjust.ini left at 0.
#pragma once
#include <vector>

// The adjustables that the last load found no usable value for in adjust.ini (they read 0), in list order.
const std::vector<const char*>& adjustablesWithoutValue();
// A value the game cannot run with at 0 or below (a model's load scale): a fatal error naming adjust.ini
// and the adjustable instead of the fault it would cause later. True when the value is usable.
bool requirePositiveAdjustable(const char* name, float value);
