// Simple models of our own for every head and legs of the sample catalogue: distinct silhouettes, one
// 32-frame animation each (a turn for heads, a stride for legs) covering the shop loop's frames 1..30.
#pragma once
#include <vector>

#include "tools/formats/animat_models.h"

namespace kv_formats {
std::vector<AnimatModelDesc> samplePartModels();
}
