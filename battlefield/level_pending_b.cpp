// Temporary definitions of the level data until the level loading joins this branch (see docs/standins.md).
#include "battlefield/level_data.h"

GameData gdata;
