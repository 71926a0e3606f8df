// Renderer state shared by the three renderers (each sets what its device needs).
#include "render/render_state.h"
#include "render/render.h"
#include "core/adjust.h"

uint8_t gRasterOptionByte = 0;
uint8_t gMeshBlendPass = 0;
float gPixelCentreOffset = 0.0f;

uint32_t gSelectedTextureBanks = 0xffffffffu;
const DxCallSite* gTextureSelectionSite = nullptr;
const DxDrawSite* gDrawSite = nullptr;
int32_t gRendererRestored = 0;

// Only the Direct3D-style device reads it; every build registers it so that all of them write the
// same adjust.ini rows.
int32_t disable_blending = 0;
static IntAdjustable adj_disable_blending("disable_blending", &disable_blending);
