// One frame of the credits scene in the Glide-style build: the scene, the logic and the door run only
// while the program is active; in the background the frame only presents (half a second each).
#include "frontend/credits.h"
#include "render/glide/glide_internal.h"
#include "ui/gameplay.h"

namespace {
// The letters: textured and smooth, opaque, a white constant, depth tested and written.
void letterStates() {
  glideTexturedGouraudCombine();
  glideOpaqueBlend();
  gGlide->ConstantColorValue(0xFFFFFFFFu);
  gGlide->DepthBufferFunction(PGR_CMP_LESS);
  gGlide->DepthMask(true);
  gRenderState &= ~0x3FF00u;
  gConstantColor = 0xFFFFFFFFu;
}
}  // namespace

void runCreditsScene() {
  creditsViewChangeTest();
  if (gAppActive && gGlide) {
    drawCreditsGroundAndRobots();
    letterStates();
    // The letters keep the state just set.
    glideWithOwnState([] { drawCreditsLetters(); });
    drawFreeObjects();
    drawRobotExtras();
    finishCreditsFrame(true);
  }
  presentFrame();
}
