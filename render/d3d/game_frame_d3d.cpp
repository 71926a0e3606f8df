// The Direct3D-style build's game frame: the 3D passes inside one scene with the device states set
// between them, then the logic, sound, the overlay under the 2D lock and the present. A frame whose scene
// cannot begin (the program is switched away, or the display was lost) draws nothing and does not
// advance the game; it only presents, which restores the display.
#include <cstdint>

#include "battlefield/grid.h"
#include "battlefield/level_data.h"
#include "battlefield/main_bases.h"
#include "battlefield/obstacles.h"
#include "battlefield/weather.h"
#include "core/startup.h"
#include "engine3d/camera.h"
#include "engine3d/dynamic_lights.h"
#include "engine3d/mesh_draw.h"
#include "logic/spots.h"
#include "logic/world_hooks.h"
#include "platform/platform.h"
#include "render/d3d/dx_internal.h"
#include "render/ground_view.h"
#include "render/scene_steps.h"
#include "robots/free_object.h"
#include "robots/robot.h"
#include "robots/robot_draw.h"
#include "ui/camera_control.h"
#include "ui/gameplay.h"
#include "ui/overlay_marks.h"
#include "ui/small_map.h"
#include "ui/view.h"

extern int32_t wireframe, hide_shadows;

bool dxNoDepthWrites = false;

namespace {
// Render states go unchecked: a refused one leaves the picture slightly off, not missing.
void rs(uint32_t state, uint32_t value) { dxSetRenderState(state, value); }

// Opaque, Gouraud-shaded, unblended, depth tested and written, opaque white as the constant.
void opaqueReset() {
  rs(PRS_ZENABLE, 1);
  rs(PRS_ZWRITEENABLE, 1);
  dxRgbFromVertices();
  rs(PRS_SHADEMODE, PSHADE_GOURAUD);
  dxEndBlend();
  dxSetConstantColor(0xFFFFFFFFu);
  gRenderState &= ~0x3FF00u;
  gConstantColor = 0xFFFFFFFFu;
  dxForgetEngineState();
}

// The robots' and free objects' ground shadows multiplied into what the ground pass left.
void shadowPass() {
  if (!dstBlendSrcColor || !gShadows || hide_shadows) return;
  drawShadowPass();
}

void drawScene(bool onlyBattlefield) {
  if (!onlyBattlefield) clearGameView(false);
  // Every robot placed with this frame's camera before the shadow pass reads its visibility.
  prepareRobotsDraw();
  prepareGround();
  addObjectLights();
  // Ground and its decals (drawFreeObjectsGround turns the depth test and writes off around them).
  drawGroundPasses();
  shadowPass();
  opaqueReset();
  newTransformGeneration();
  if (!hide_obstacles) drawObstaclesOpaque(0);
  stampPastBlend();
  drawRobotsToTranslucentScene(dxFlushTriangles);
  dxFlushTriangles();
  // The small map lies over the rain and snow (the menus' backdrop hides it through gHideSmallMap).
  if (!onlyBattlefield) {
    drawRain();
    drawSnow();
    drawSmallMap();
  }
  if (!hide_pending_robot && !onlyBattlefield) drawPendingRobot();
  dxFlushTriangles();
}
}  // namespace

void clearGameView(bool depthOnly) {
  if (gNoDrawMode) return;
  if ((calcVisibleArea() && always_clear == 0 && wireframe == 0 && gForceFullClear == 0) || depthOnly)
    clearDepth();
  else
    clearFrame();
  if (gForceFullClear > 0) --gForceFullClear;
}

void drawFreeObjects() {
  if (hide_free_objects) return;
  dxFlushTriangles();
  // Blended obstacle parts and free objects write no depth, whatever the engine's word says; the oil can,
  // which sets no depth state of its own, keeps what the drawing before it left.
  dxNoDepthWrites = true;
  rs(PRS_ZWRITEENABLE, 0);
  dxForgetEngineState();
  gRenderState = (gRenderState & ~0x30000u) | 0x20000u;
  // The blended parts are projected afresh, not taken from what the robots' pass left in shared corners.
  newTransformGeneration();
  if (!hide_obstacles) drawObstaclesBlended();
  dxFlushTriangles();
  rs(PRS_ZWRITEENABLE, 0);
  dxForgetEngineState();
  gRenderState = (gRenderState & ~0x30000u) | 0x20000u;
  stampPastBlend();
  for (FreeObject* o = gFreeObjects; o; o = o->next) o->Draw();
  dxFlushTriangles();
  dxNoDepthWrites = false;
  gAlphaIntensity = 0;
  gRenderState &= ~0x3FF00u;
  gRenderState &= ~0x30000u;
  // Lit colours take red, green and blue from the vertices and the alpha from the constant, whatever
  // alpha source the free objects left.
  dxColorMask = 0x00FFFFFFu;
  dxRgbFromVertices();
  rs(PRS_SHADEMODE, PSHADE_GOURAUD);
  dxEndBlend();
  dxSetConstantColor(0xFFFFFFFFu);
  gConstantColor = 0xFFFFFFFFu;
  rs(PRS_ZWRITEENABLE, 1);
  dxForgetEngineState();
}

// The ground decals lie on the ground: neither depth tested nor written, both on again after them for
// whatever is drawn next (the credits scene's robots draw under states of their own).
void drawFreeObjectsGround() {
  dxFlushTriangles();
  rs(PRS_ZENABLE, 0);
  rs(PRS_ZWRITEENABLE, 0);
  dxForgetEngineState();
  for (FreeObject* o = gFreeObjects; o; o = o->next) o->DrawGround();
  dxFlushTriangles();
  rs(PRS_ZWRITEENABLE, 1);
  rs(PRS_ZENABLE, 1);
  dxForgetEngineState();
}

void drawRobots() {
  if (hide_robots) return;
  // Lit from their own light, Gouraud-shaded, unblended: whatever the passes before left.
  dxFlushTriangles();
  dxRgbFromVertices();
  rs(PRS_SHADEMODE, PSHADE_GOURAUD);
  dxEndBlend();
  dxForgetEngineState();
  drawPreparedRobots();
}

void displayFrame(bool onlyBattlefield) {
  startGameFrame();
  if (gNoDrawMode) {
    runNoDrawFrame(onlyBattlefield);
    return;
  }
  takeViewChange();
  // The device always draws the view at its full size.
  gHalfResFrame = 0;
  gHalfResolution = 0;
  // The camera follows the view even while nothing can be drawn.
  setupFrameCamera();
  // Drawn inside the scene its caller opened (the menus' live backdrop): neither begun nor ended here.
  // The fortune machine draws the same backdrop with no scene open: its frame has a scene of its own.
  const bool nested = gNestedScene != 0 && dxSceneOpen;
  if (nested || beginScene(0)) {
    drawScene(onlyBattlefield);
    if (!nested) endScene();
    fadeOpenedMap();
    runFrameLogicAndInput(onlyBattlefield);
    if (!no_spot_clearing) clearSpotMap();
    buildActiveLightList();
    drawFrameOverlay(onlyBattlefield);
  }
  if (flip_stress != 0) platSleep(static_cast<uint32_t>(flip_stress));
  flipTime -= static_cast<int>(platTicks());
  if (!calc_only && !onlyBattlefield && !gMenuBackdropFrame) presentFrame();
  flipTime += static_cast<int>(platTicks());
  gFogFrame = 0;
  displayTime += static_cast<int>(platTicks());
}
