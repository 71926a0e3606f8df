// Computer-player entry points used by the core.
#pragma once

void InitStrategies();
