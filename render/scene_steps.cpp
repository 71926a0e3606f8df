// The steps of the game scene that every build draws alike.
#include "render/scene_steps.h"

#include "battlefield/grid.h"
#include "battlefield/main_bases.h"
#include "logic/world_hooks.h"
#include "render/ground_view.h"
#include "render/render.h"
#include "ui/gameplay.h"
#include "ui/overlay_marks.h"

void drawRobotsToTranslucentScene(void (*flush)()) {
  auto flushed = [flush] {
    if (flush) flush();
  };
  // Hidden robots are still placed for the frame: what reads their drawing state (the small map, the
  // nuke's shake) sees them all.
  if (hide_robots) prepareRobotsDraw();
  else drawRobots();
  flushed();
  {
    const uint32_t saved = gRenderState;
    gRenderState = RS_LIQUID;
    drawWater();
    flushed();
    gRenderState = saved;
  }
  drawCellMarkers();
  if (!hide_main_bases) drawMainBases();
  drawClickMark();
  if (!hide_free_objects) drawFreeObjects();
  if (!hide_robot_extras) drawRobotExtras();
  flushed();
}
