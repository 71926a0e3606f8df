// Engine start-up and shutdown entry points used by the core.
#pragma once

void InitGFX();
void initShadingTables();
void removeAllAnimats();

// The largest animated model met so far, reported at exit.
extern int maxAnimatParts, maxAnimatVertices, maxAnimatFaces;
