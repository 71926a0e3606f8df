// Renderer state shared by the three renderers (each sets what its device needs).
#include "render/render_state.h"

TextureCoordRecord gTextureCoords[512];
int32_t gCurrentTexture = -1;
uint32_t gRenderState = 0;
uint32_t gConstantColor = 0xFFFFFFFFu;
uint8_t gRasterOptionByte = 0;
float gPixelCentreOffset = 0.0f;
