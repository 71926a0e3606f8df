// The visible-ground record shared by the battlefield and every renderer's ground passes.
#include "render/ground_view.h"

// Empty ranges until the first pass: nothing is visible.
VisibleGroundArea VisibleGround = {};
