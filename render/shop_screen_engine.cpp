// The shop screen of the software and Direct3D-style builds: the renderer's depth clear, frame locks and
// present around the shared steps; the boosters added through the engine's translucent render state.
#include "render/render.h"
#include "render/render_state.h"
#include "ui/shop.h"
#include "ui/gameplay.h"
#include "ui/main_window.h"
#include "ui/shop_screen.h"

void drawShopScreen() {
  if (!shopFrameDrawn()) return;
  int mx = 0, my = 0;
  shopFirstPass(&mx, &my, true);
  ShopHover hover;
  drawShopPartPreviews(mx, my, &hover);
  gRenderState = (gRenderState & ~0x3FF00u) | 0x100u | 0x20000u;
  gConstantColor = 0xFFFFFFFFu;
  drawShopBoosterPreviews(mx, my, &hover);
  gRenderState &= ~0x3FF00u;
  drawShopRobotPreview();
  shopSecondPass(mx, my, hover);
  shopPassEnd();
}

// The cube legs are drawn lit, as every model of the previews.
void shopCubeLegsLook(bool) {}
