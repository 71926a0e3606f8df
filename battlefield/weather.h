// Weather and storm switches of the level.
#pragma once
#include <cstdint>

extern int32_t enable_rain;
extern int32_t enable_snow;
