// The stop lights of the builds that draw none: the software build, and the Glide-style one until it
// draws its own.
#include "robots/robot_draw.h"

void drawStopLights(float, float, float, int, int) {}
