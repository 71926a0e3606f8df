// Minimal stand-ins for the battlefield until its own code exists (see docs/standins.md).
#include "battlefield/level.h"
#include "battlefield/grid.h"
#include "battlefield/obstacle_defs.h"
#include "battlefield/obstacle_hooks.h"
#include "battlefield/triggers_hook.h"
#include "core/log.h"
#include "core/modes.h"

// No taran tracks yet.
int32_t bounce_taran = 0;
void initTaranTracks() {}
void linkTaranTracks() {}
void addStraightTrack(int, int, int) {}
void addShortTrack(int, int, int) {}
void addCurveTrack(int, int, int) {}

// The level editor does not run yet.
int32_t gEditorActive = 0;

#include "logic/world_hooks.h"
// No souls yet.
void createSoul(Robot*) {}
