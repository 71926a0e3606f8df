// The shop screen of the Direct3D-style build: its 3D previews inside a scene of their own with the
// device states set between them, the two 2D passes under the frame lock, nothing drawn or presented in
// the no-draw mode.
#include "render/d3d/dx_internal.h"
#include "ui/gameplay.h"
#include "ui/main_window.h"
#include "ui/shop.h"
#include "ui/shop_screen.h"

namespace {
// Render states go unchecked: a refused one leaves the picture slightly off, not missing.
void rs(uint32_t state, uint32_t value) { dxSetRenderState(state, value); }
// The constant the composed robot's drawing leaves: the boosters' one, or the cube legs' white.
uint32_t gRobotPreviewConstant = 0xFFFFFFFFu;
}  // namespace

// The cube legs in flat white (half alpha under the stippled fall-back), lit Gouraud colours again after.
void shopCubeLegsLook(bool begin) {
  dxFlushTriangles();
  if (begin) {
    dxRgbFromConstant();
    rs(PRS_SHADEMODE, PSHADE_FLAT);
    dxSetConstantColor(0x00FFFFFFu);
    gRobotPreviewConstant = dxVertexColor;
  } else {
    dxRgbFromVertices();
    rs(PRS_SHADEMODE, PSHADE_GOURAUD);
  }
}

void drawShopScreen() {
  if (!shopFrameDrawn()) return;
  int mx = 0, my = 0;
  shopFirstPass(&mx, &my, false);
  ShopHover hover;
  // The first texture of the previews is always sent to the device.
  lastTextureNo = -1;
  if (beginScene(0)) {
    dxRgbFromVertices();
    rs(PRS_SHADEMODE, PSHADE_GOURAUD);
    dxSetConstantColor(0x00FFFFFFu);
    rs(PRS_ZENABLE, 1);
    dxForgetEngineState();
    drawShopPartPreviews(mx, my, &hover);
    // The boosters are added, flat in white, without writing depth.
    dxFlushTriangles();
    dxBeginAdditive();
    dxRgbFromConstant();
    rs(PRS_SHADEMODE, PSHADE_FLAT);
    rs(PRS_ZWRITEENABLE, 0);
    dxSetConstantColor(0xFFFFFFFFu);
    gRenderState = (gRenderState & ~0x3FF00u) | 0x100u | 0x20000u;
    dxNoDepthWrites = true;
    dxForgetEngineState();
    drawShopBoosterPreviews(mx, my, &hover);
    dxFlushTriangles();
    dxNoDepthWrites = false;
    gRenderState &= ~0x3FF00u;
    dxEndBlend();
    dxRgbFromVertices();
    rs(PRS_SHADEMODE, PSHADE_GOURAUD);
    rs(PRS_ZWRITEENABLE, 1);
    dxForgetEngineState();
    gRobotPreviewConstant = dxVertexColor;
    drawShopRobotPreview();
    dxFlushTriangles();
    // The shared preview ends by storing the software renderer's 0x00FFFFFF; here the constant stays as
    // the boosters or the cube legs set it.
    dxVertexColor = gRobotPreviewConstant;
    // The frame leaves the colour from the constant and flat shading; what draws next sets its own.
    dxRgbFromConstant();
    rs(PRS_SHADEMODE, PSHADE_FLAT);
    dxForgetEngineState();
    endScene();
  }
  shopSecondPass(mx, my, hover);
  shopPassEnd();
}
