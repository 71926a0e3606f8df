// Minimal stand-ins for the front end until its own code exists (see docs/standins.md).
#include "frontend/frontend.h"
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


int RunCredits() { return GUI_MODE_MENU; }
