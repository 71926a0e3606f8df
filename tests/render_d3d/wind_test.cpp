// The Direct3D-style build's wind: x along the cosine of the gust's angle, y along its sine.
#include "tests/support/wind_check.h"

TEST(WindOrder, TheHardwareBuildBlowsAlongCosineThenSine) { expectWindOrder(true); }
