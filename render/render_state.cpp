// Renderer state shared by the three renderers (each sets what its device needs).
#include "render/render_state.h"

uint8_t gRasterOptionByte = 0;
float gPixelCentreOffset = 0.0f;

uint32_t gSelectedTextureBanks = 0xffffffffu;
