// The Glide-style build shares the Direct3D-style build's wind: x along the cosine, y along the sine.
#include "tests/support/wind_check.h"

TEST(WindOrder, TheGlideStyleBuildBlowsAlongCosineThenSine) { expectWindOrder(true); }
