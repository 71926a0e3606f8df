// Minimal stand-ins for the battlefield until its own code exists (see docs/standins.md).
#include "battlefield/level.h"
#include "battlefield/grid.h"
#include "battlefield/obstacle_defs.h"
#include "battlefield/obstacle_hooks.h"
#include "battlefield/triggers_hook.h"
#include "core/log.h"
#include "core/modes.h"

