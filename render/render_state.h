// Renderer state that drawing code reads and sets around its triangles.
#pragma once
#include <cstdint>

// One per texture slot: a texture coordinate c becomes the texel round(scale * c + bias).
struct TextureCoordRecord {
  float uScale, vScale, uBias, vBias;
};

extern TextureCoordRecord gTextureCoords[512];
extern int32_t gCurrentTexture;       // the slot last passed to selectTexture, -1 for none
extern uint32_t gRenderState;         // bits 8-15 translucency, 16-17 blend kind
extern uint32_t gConstantColor;       // 0xAARRGGBB
extern uint8_t gRasterOptionByte;
extern float gPixelCentreOffset;      // added to the viewport centre by the projection
