// Renderer state shared by the three renderers (each sets what its device needs).
#include "render/render_state.h"
#include "render/render.h"
#include "core/adjust.h"

uint8_t gRasterOptionByte = 0;
float gPixelCentreOffset = 0.0f;
int gNestedScene = 0;

uint32_t gSelectedTextureBanks = 0xffffffffu;
const DxCallSite* gTextureSelectionSite = nullptr;
const DxDrawSite* gDrawSite = nullptr;
int32_t gRendererRestored = 0;
