// Computer-player entry points used by the core.
#pragma once

void InitStrategies();

// The player that owns what a base's destruction sets off (level scripts decide; by default the base's own).
int playerOfBase(int base);
