// Minimal stand-ins for the 3D engine's start-up until its own code exists (see docs/standins.md).
#include "engine3d/engine.h"

int maxAnimatParts = 0, maxAnimatVertices = 0, maxAnimatFaces = 0;

void initShadingTables() {}
void removeAllAnimats() {}
