// Whether the images take the display gamma when they are loaded.
#pragma once
#include <cstdint>

// 0 where the display applies the gamma itself (a board with its own gamma): the gamma table is then the
// identity, or the brightness would count twice. The renderer sets it before the start-up runs.
extern uint8_t gImagesTakeGamma;
