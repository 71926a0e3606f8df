// The shop screen of the Glide-style build: a depth-only clear (the colour buffer keeps what earlier
// passes drew), the two 2D passes in back-buffer locks taken whenever the program is active, the
// previews in board state of their own (the boosters added with depth writes off), and the swap.
#include "render/glide/glide_internal.h"
#include "ui/gameplay.h"
#include "ui/main_window.h"
#include "ui/shop.h"
#include "ui/shop_screen.h"

namespace {
// A 2D pass: only while the program is active; a refused lock is counted and the pass skipped (the
// board handed out no pointer to write through). Answers whether the pass drew.
template <class Draw>
bool inBackBufferLock(Draw&& draw) {
  if (!gAppActive) return false;
  const bool locked = glideBackBufferLock();
  if (locked) draw();
  glideBackBufferUnlock();
  return locked;
}

void constant(uint32_t argb) {
  if (gGlide) gGlide->ConstantColorValue(argb);
}
}  // namespace

// The cube legs tinted by white, the textured Gouraud combine again after.
void shopCubeLegsLook(bool begin) {
  if (begin) {
    glideTintedTextureCombine();
    constant(0x00FFFFFFu);
  } else {
    glideTexturedGouraudCombine();
  }
}

void drawShopScreen() {
  if (!shopFrameDrawn()) return;
  glideDepthClear();
  inBackBufferLock([] { drawShopBackground(); });
  int mx = 0, my = 0;
  getMousePosition(&mx, &my);
  ShopHover hover;
  if (gAppActive) {
    // The lit previews: opaque, depth tested and written, whatever the last pass left.
    glideTexturedGouraudCombine();
    glideConstantAlphaCombine();
    glideOpaqueBlend();
    constant(0x00FFFFFFu);
    if (gGlide) {
      gGlide->DepthBufferFunction(PGR_CMP_LESS);
      gGlide->DepthMask(true);
    }
    glideWithOwnState([&] { drawShopPartPreviews(mx, my, &hover); });
    // The boosters: the texture in white, added to the window, writing no depth.
    glideAdditiveBlend();
    glideTintedTextureCombine();
    if (gGlide) gGlide->DepthMask(false);
    constant(0xFFFFFFFFu);
    glideWithOwnState([&] { drawShopBoosterPreviews(mx, my, &hover); });
    glideOpaqueBlend();
    glideTexturedGouraudCombine();
    if (gGlide) gGlide->DepthMask(true);
    glideWithOwnState([] { drawShopRobotPreview(); });
    glideTintedTextureCombine();
  }
  // The build-progress sample closes the second 2D pass, as it closes the shared screen's: only a pass
  // that drew plays it (none in the background or after a refused lock), and the next pass that draws
  // plays the step reached by then.
  if (inBackBufferLock([&] { drawShopOverlay(mx, my, hover); })) shopProductionTick();
  shopScreenCamerasAndSound();
  // Waits half a second first while the program is in the background.
  presentFrame();
  shopScreenPassDone();
}
