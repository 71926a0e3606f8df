// Minimal stand-in for the ground renderer's visible spans (see docs/standins.md).
#include "render/ground_view.h"

// No ground renderer yet: every row shows no column.
int32_t gVisibleColumnSpan[128][2] = {};
