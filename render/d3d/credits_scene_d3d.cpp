// One frame of the credits scene in the Direct3D-style build: the scene, the logic and the door run only
// inside an open device scene; a frame whose scene cannot begin only presents.
#include "engine3d/camera.h"
#include "frontend/credits.h"
#include "logic/world_hooks.h"
#include "render/d3d/dx_internal.h"
#include "ui/gameplay.h"

namespace {
// The scene starts as the screens' 3D passes do: colours from the vertices, smooth, depth tested and
// written, no blend, rather than in the states the last frame's free objects and extras left.
void sceneStates() {
  dxRgbFromVertices();
  dxSetRenderState(PRS_SHADEMODE, PSHADE_GOURAUD);
  dxSetRenderState(PRS_ZWRITEENABLE, 1);
  dxSetRenderState(PRS_ZENABLE, 1);
  dxEndBlend();
}

// The letters: colours from their vertices, smooth, depth tested and written, a white constant (half
// strength while the stippled fall-back holds).
void letterStates() {
  // The letter models draw by the engine's render-state word here: its blend bits go first, so the
  // states below are the word's own and the letters keep them, whatever blend a robot's pass left in it.
  gRenderState &= ~0x3FF00u;
  dxRgbFromVertices();
  dxSetRenderState(PRS_SHADEMODE, PSHADE_GOURAUD);
  dxEndBlend();
  dxSetConstantColor(0xFFFFFFFFu);
  dxSetRenderState(PRS_ZENABLE, 1);
  dxSetRenderState(PRS_ZWRITEENABLE, 1);
}
}  // namespace

void runCreditsScene() {
  creditsViewChangeTest();
  if (beginScreenScene()) {
    sceneStates();
    // The ground-decal pass turns the depth test and writes off around the decals and on again after
    // them; no word or span flush around it here, as the game frame's device drawing needs none.
    setupCamera();
    clearGameView(false);
    prepareRobotsDraw();
    addObjectLights();
    drawFreeObjectsGround();
    drawRobots();
    letterStates();
    drawCreditsLetters();
    dxFlushTriangles();
    drawFreeObjects();
    drawRobotExtras();
    endScreenScene();
    finishCreditsFrame(false);
  }
  presentFrame();
}
