// Temporary definitions of what the level start calls in the main bases, animated obstacles, weather,
// robots, logic and interface until their own code joins (see docs/standins.md).
#include <cstring>

#include "battlefield/animated_obstacles.h"
#include "battlefield/grid.h"
#include "battlefield/level_data.h"
#include "battlefield/main_bases.h"
#include "battlefield/weather.h"


void callLevelSetup() {}

