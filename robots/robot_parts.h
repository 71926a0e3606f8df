// Heads and legs as the robot record uses them (the heads: robot_head.h, the legs: legs.h).
#pragma once
#include <cstdint>
#include "robots/parts.h"
#include "battlefield/route_search.h"
#include "robots/legs.h"
#include "robots/robot_head.h"
