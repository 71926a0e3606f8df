// The visible-ground data the ground renderer leaves for each drawn frame.
#pragma once
#include <cstdint>

// Per visible row: first and last visible column (inclusive) found by the ground renderer.
extern int32_t gVisibleColumnSpan[128][2];
