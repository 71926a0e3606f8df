// Animated models of the battlefield's level objects that the sample models list shares with tests.
#pragma once
#include "tools/formats/animat_models.h"

namespace kv_formats {

// The taran: a wheeled carriage running along x with a heavy ram beam, a pointed iron head at either
// end, the beam thrusting back and forth over 16 frames. Parts "body" and "ram". Built around (0, 300),
// the point that the game's pivot of (0, 300) brings onto the taran's track position.
AnimatModelDesc taranModel();

}  // namespace kv_formats
