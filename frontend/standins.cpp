// Minimal stand-ins for the front end until its own code exists (see docs/standins.md).
#include "frontend/frontend.h"
#include "frontend/talk_script.h"
#include "battlefield/obstacle_defs.h"
#include "core/console.h"
#include "ui/console_draw.h"
#include "core/image.h"
#include "core/log.h"
#include "core/modes.h"
#include "core/sound/sound.h"
#include "core/startup.h"
#include "engine3d/pixel_format.h"
#include "platform/platform.h"
#include "render/render.h"
#include "ui/draw2d.h"
#include "ui/main_window.h"

#include <algorithm>


// The built-in commands of the talk choices (shop, saves, modes, multiplayer) are not here yet: every
// target is looked up as the label of the next talk section.
void executeChoice(const char* target) {
  debugLog("Executing choice: '%s'\n", target);
  runTalkSection(target);
}

int RunBriefing() { return GUI_MODE_GAMEPLAY; }
int RunCredits() { return GUI_MODE_MENU; }

// The editor itself comes later; its start-up already builds the obstacle catalogue every mode uses.
void InitEditorData() { loadObstacleCatalogue("obstcls.dat"); }

// No level editor yet.
int32_t gEditorMode = 0;
