// The game frame of the software build: the world passes in their order through the engine's
// render-state word, then the logic, sound, the overlay and the present.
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
#include "render/ground_view.h"
#include "render/scene_steps.h"
#include "render/render.h"
#include "robots/free_object.h"
#include "robots/robot.h"
#include "robots/robot_draw.h"
#include "ui/camera_control.h"
#include "ui/gameplay.h"
#include "ui/overlay_marks.h"
#include "ui/small_map.h"
#include "ui/view.h"

extern int32_t wireframe;

namespace {
// The half-resolution viewport: halved, kept inside the 320x240 picture.
void halveViewport() {
  gHalfResolution = 1;
  gViewX = (gViewX + 1) / 2;
  gViewY = (gViewY + 1) / 2;
  if (gViewX < 2) gViewX = 2;
  if (gViewY < 2) gViewY = 2;
  gViewWidth /= 2;
  gViewHeight /= 2;
  if (gViewX + gViewWidth > 318) gViewWidth = 318 - gViewX;
  if (gViewY + gViewHeight > 238) gViewHeight = 238 - gViewY;
  gScreenScale *= 0.5f;
}

void clearTranslucency() { gRenderState &= ~0x3FF00u; }


}  // namespace

void clearGameView(bool depthOnly) {
  if (gNoDrawMode) return;
  if (calcVisibleArea() && always_clear == 0 && wireframe == 0 && gForceFullClear == 0) clearDepth();
  else if (depthOnly) clearDepth();
  else clearFrame();
  if (gForceFullClear > 0) --gForceFullClear;
}

void drawFreeObjects() {
  if (hide_free_objects) return;
  gRenderState = (gRenderState & ~0x30000u) | 0x20000u;
  // The blended parts are projected afresh, not taken from what the robots' pass left in shared corners.
  newTransformGeneration();
  if (!hide_obstacles) drawObstaclesBlended();
  gRenderState = (gRenderState & ~0x30000u) | 0x20000u;
  stampPastBlend();
  for (FreeObject* o = gFreeObjects; o; o = o->next) o->Draw();
  gAlphaIntensity = 0;
  clearTranslucency();
  gRenderState &= ~0x30000u;
  gConstantColor = 0xFFFFFFFFu;
}

void drawFreeObjectsGround() {
  for (FreeObject* o = gFreeObjects; o; o = o->next) o->DrawGround();
}

void drawRobots() {
  if (!hide_robots) drawPreparedRobots();
}

void displayFrame(bool onlyBattlefield) {
  startGameFrame();
  if (gNoDrawMode) {
    runNoDrawFrame(onlyBattlefield);
    return;
  }
  const bool changed = takeViewChange();
  gHalfResFrame = halfResolutionFrame(changed, onlyBattlefield) ? 1 : 0;
  const int32_t savedX = gViewX, savedY = gViewY, savedW = gViewWidth, savedH = gViewHeight;
  const float savedScale = gScreenScale;
  if (gHalfResFrame) halveViewport();
  if (takeHalfResChange(gHalfResFrame)) {
    gForceRedraw = 2;
    gCameraChanged = 2;
  }
  setupFrameCamera();
  if (!onlyBattlefield) clearGameView(false);
  gHalfResolution = static_cast<uint8_t>(gHalfResFrame);
  // Every robot placed with this frame's camera before anything reads its visibility (the small map).
  prepareRobotsDraw();
  prepareGround();
  addObjectLights();
  drawGroundPasses();
  flushSpans();
  // The small map, always at full resolution.
  const uint8_t savedHalf = gHalfResolution;
  gHalfResolution = 0;
  if (!onlyBattlefield && !gMenuBackdropFrame) drawSmallMap();
  flushSpans();
  gRenderState &= ~0x3FF00u;
  newTransformGeneration();
  gHalfResolution = savedHalf;
  gConstantColor = 0xFFFFFFFFu;
  if (!hide_obstacles) drawObstaclesOpaque(0);
  stampPastBlend();
  drawRobotsToTranslucentScene(flushSpans);
  if (!onlyBattlefield) {
    drawRain();
    drawSnow();
    if (!hide_pending_robot) drawPendingRobot();
  }
  gViewX = savedX;
  gViewY = savedY;
  gViewWidth = savedW;
  gViewHeight = savedH;
  gScreenScale = savedScale;
  beginScene(0);
  if (gHalfResFrame) endScene();
  gHalfResolution = static_cast<uint8_t>(gHalfResFrame);
  // The map's dawn steps once the picture is complete; the spots are cleared after the logic, ready for
  // the lights the next frame gathers (and for what the logic added in between).
  fadeOpenedMap();
  runFrameLogicAndInput(onlyBattlefield);
  if (!no_spot_clearing) clearSpotMap();
  buildActiveLightList();
  drawFrameOverlay(onlyBattlefield);
  if (flip_stress != 0) platSleep(static_cast<uint32_t>(flip_stress));
  flipTime -= static_cast<int>(platTicks());
  gHalfResolution = static_cast<uint8_t>(gHalfResFrame);
  if (!calc_only && !onlyBattlefield && !gMenuBackdropFrame) presentFrame();
  gHalfResolution = 0;
  flipTime += static_cast<int>(platTicks());
  gFogFrame = 0;
  displayTime += static_cast<int>(platTicks());
}

