// The steps of the game scene that every build draws alike.
#include "render/scene_steps.h"

#include "battlefield/grid.h"
#include "battlefield/main_bases.h"
#include "logic/world_hooks.h"
#include "render/ground_view.h"
#include "render/render.h"
#include "ui/gameplay.h"
#include "ui/overlay_marks.h"

void drawLiquidPass(void (*flush)()) {
  const uint32_t saved = gRenderState;
  gRenderState = RS_LIQUID;
  drawWater();
  if (flush) flush();
  gRenderState = saved;
}

void drawRobotsToTranslucentScene(void (*flush)()) {
  auto flushed = [flush] {
    if (flush) flush();
  };
  // Placed for the frame before the ground: hidden robots keep this frame's drawing state too (the
  // small map, the nuke's shake read it).
  drawRobots();
  flushed();
  drawLiquidPass(flush);
  drawCellMarkers();
  if (!hide_main_bases) drawMainBases();
  drawClickMark();
  drawFreeObjects();
  // The extras' drawing is flushed by whatever comes next (the overlay's lock, the present).
  drawRobotExtras();
}
