// Minimal stand-ins for the battlefield until its own code exists (see docs/standins.md).
#include "battlefield/level.h"
#include "battlefield/grid.h"
#include "battlefield/obstacle_defs.h"
#include "battlefield/obstacle_hooks.h"
#include "battlefield/triggers_hook.h"
#include "core/log.h"
#include "core/modes.h"

void removeAnimatedObstacleDefs() {}

// No taran tracks and no main bases yet.
int32_t bounce_taran = 0;
void initTaranTracks() {}
void linkTaranTracks() {}
void addStraightTrack(int, int, int) {}
void addShortTrack(int, int, int) {}
void addCurveTrack(int, int, int) {}
void markMainBases() {}

// The level editor does not run yet.
int32_t gEditorActive = 0;

// Animated definitions come later: such a catalogue line makes no definition for now.
ObstacleDef* createAnimatedObstacleDef(char* path, const char* name, int, int, const char*) {
  debugLog("Animated obstacle %s (%s) skipped: no animated obstacles yet\n", name, path);
  return nullptr;
}
