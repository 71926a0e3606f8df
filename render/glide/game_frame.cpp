// The Glide-style build's game frame: the battle view's passes with the board state set between them,
// the logic, sound and overlay, and the swap. No half-resolution frames: the board draws at full size.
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
#include "render/glide/glide_internal.h"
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

namespace {
// The state the opaque scene starts from.
void opaqueSceneState() {
  glideDepthFunction(PGR_CMP_LESS);
  glideDepthMask(true);
  glideTexturedGouraudCombine();
  glideOpaqueBlend();
  glideConstant(0xFFFFFFFFu);
}
}  // namespace

void clearGameView(bool depthOnly) {
  if (gNoDrawMode) return;
  if ((calcVisibleArea() && always_clear == 0 && wireframe == 0 && gForceFullClear == 0) || depthOnly)
    glideDepthClear();
  else
    glideFrameClear();
  if (gForceFullClear > 0) --gForceFullClear;
}

void drawFreeObjectsGround() {
  glideDepthFunction(PGR_CMP_ALWAYS);
  glideDepthMask(false);
  for (FreeObject* o = gFreeObjects; o; o = o->next) o->DrawGround();
  glideDepthMask(true);
  glideDepthFunction(PGR_CMP_LESS);
}

void drawFreeObjects() {
  if (hide_free_objects) return;
  glideDepthMask(false);
  gRenderState = (gRenderState & ~0x30000u) | 0x20000u;
  // The blended parts are projected afresh, not taken from what the robots' pass left in shared corners.
  newTransformGeneration();
  if (!hide_obstacles) drawObstaclesBlended();
  glideDepthMask(false);
  gRenderState = (gRenderState & ~0x30000u) | 0x20000u;
  stampPastBlend();
  for (FreeObject* o = gFreeObjects; o; o = o->next) o->Draw();
  gAlphaIntensity = 0;
  gRenderState &= ~0x3FF00u;
  gRenderState &= ~0x30000u;
  gConstantColor = 0xFFFFFFFFu;
  glideConstantAlphaCombine();
  glideTexturedGouraudCombine();
  glideOpaqueBlend();
  glideConstant(0xFFFFFFFFu);
  glideDepthMask(true);
}

void drawRobots() {
  if (hide_robots) return;
  glideTexturedGouraudCombine();
  glideOpaqueBlend();
  drawPreparedRobots();
}

void displayFrame(bool drawOnly) {
  startGameFrame();
  gFogEnabled = gFogFrame;
  if (gNoDrawMode) {
    runNoDrawFrame(drawOnly);
    gFogEnabled = 0;
    glideFogOff();
    return;
  }
  takeViewChange();
  gHalfResFrame = 0;
  gHalfResolution = 0;
  // While the program is in the background the game does not advance: the frame only presents (a frame
  // drawn for a caller, drawOnly or the menu's backdrop, leaves even that to the caller). The menu's
  // backdrop is drawn all the same, so a menu drawn in the background keeps its battlefield.
  const bool drawn = gAppActive || gMenuBackdropFrame;
  if (drawn) {
    setupFrameCamera();
    if (!drawOnly) clearGameView(false);
    // Every robot placed with this frame's camera before the shadow pass reads its visibility.
    prepareRobotsDraw();
    // The lights that reach the ground, then the ground and its decals.
    prepareGround();
    addObjectLights();
    drawGroundPasses();
    // Shadows darken what the ground pass left.
    if (gShadows && !hide_shadows) drawShadowPass();
    // The opaque scene.
    opaqueSceneState();
    gRenderState &= ~0x3FF00u;
    newTransformGeneration();
    gConstantColor = 0xFFFFFFFFu;
    if (!hide_obstacles) drawObstaclesOpaque(0);
    stampPastBlend();
    drawRobotsToTranslucentScene(nullptr);
    // The menus' backdrop hides the small map through the map's own switch.
    if (!drawOnly) {
      drawRain();
      drawSnow();
      drawSmallMap();
    }
    if (!hide_pending_robot && !drawOnly) drawPendingRobot();
    fadeOpenedMap();
    runFrameLogicAndInput(drawOnly);
    // Cleared after the logic, ready for the lights the next frame gathers.
    if (!no_spot_clearing) clearSpotMap();
    buildActiveLightList();
    drawFrameOverlay(drawOnly);
  }
  if (flip_stress != 0) platSleep(static_cast<uint32_t>(flip_stress));
  flipTime -= static_cast<int>(platTicks());
  if (!calc_only && !drawOnly && !gMenuBackdropFrame) presentFrame();
  flipTime += static_cast<int>(platTicks());
  gFogFrame = 0;
  gFogEnabled = 0;
  glideFogOff();
  displayTime += static_cast<int>(platTicks());
}
