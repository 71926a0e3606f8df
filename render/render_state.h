// Renderer state shared by the three renderers beyond the operations' own (see render/render.h).
#pragma once
#include <cstdint>

#include "render/render.h"

extern uint8_t gRasterOptionByte;
extern float gPixelCentreOffset;  // added to the viewport centre by the projection
