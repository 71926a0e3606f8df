// The software build's drawing of world objects whose device state each build sets itself: the main
// bases, the switch glows, the flying mines' glows, souls and dust, and the spot beams and weather (which
// this build does not show).
#include "battlefield/animated_obstacles.h"
#include "battlefield/main_bases.h"
#include "battlefield/soul_dust.h"
#include "battlefield/switches.h"
#include "battlefield/taran.h"
#include "battlefield/weather.h"
#include "core/tables.h"
#include "engine3d/animat.h"
#include "logic/flying_mine.h"
#include "render/render.h"
#include "robots/legs_special.h"
#include "ui/grid_markers.h"

void drawMainBases() {
  const uint32_t ring = (static_cast<uint32_t>(base_alpha & 0xFF) << 24) | 0xFFFFFFu;
  // White to start with; the last ring's colour (or the white) stays the constant after the pass, since
  // whatever draws next sets its own.
  gConstantColor = 0xFFFFFFFFu;
  MainBaseLook look{{ring, ring, ring}, false, 0xFFFFFFFFu, false, nullptr, nullptr};
  look.keepLastColour = true;
  drawMainBaseModels(look);
}

const char* mainBaseRingFolder() { return "effect\\base\\"; }

void drawSwitchGlowModel(Animat* model, uint32_t grey, float x, float y, float z, int angle) {
  gRenderState = (gRenderState & ~0x3FF00u) | RS_TRANSLUCENT | RS_ADDITIVE;
  gConstantColor = 0xFF000000u | (grey << 16) | (grey << 8) | grey;
  model->DrawEffect(x, y, z, angle, 0, 0, nullptr, -1);
  // The glow's state and grey stay set: every object drawn after it sets its own, and the object pass
  // clears the blending when its list ends.
}

void drawSpotBeam(const SpotBeam&, uint32_t, bool) {}

void taranBoardState(bool) {}

void drawFlyingMineGlow(const FlyingMine& mine) {
  const uint32_t savedState = gRenderState;
  gRenderState = (gRenderState & ~0x3FF00u) | RS_TRANSLUCENT | RS_ADDITIVE;
  mine.DrawGlowShape();
  gRenderState = savedState & ~0x3FF00u;
}

void drawSoulGlow(const Soul& soul, uint32_t brightness) {
  // The constant is opaque grey b; this build's additive pass reads only the constant's alpha, so a soul
  // shows its texture added whole, steady, whatever the pulse. The grey stays the constant after the
  // drawing, as the dust's colour does after a cloud: the object pass makes it white again when it ends.
  const uint32_t savedState = gRenderState;
  gRenderState = (gRenderState & ~0x3FF00u) | RS_TRANSLUCENT | RS_ADDITIVE;
  soul.DrawShape(soulConstantColour(brightness));
  gRenderState = savedState & ~0x3FF00u;
}

void drawDustCloud(const Dust& dust, uint32_t colour) {
  // Added over the ground: black texels of the sheets leave it as it was.
  const uint32_t savedState = gRenderState;
  gRenderState = (gRenderState & ~0x3FF00u) | RS_TRANSLUCENT | RS_ADDITIVE;
  dust.DrawShape(0xFF000000u | colour);
  gRenderState = savedState & ~0x3FF00u;
}
void drawJetFlame(Animat* flame, float x, float y, float z, int angle, int frame) {
  // The robot's overlays after the flame draw from the state the effects pass had, blend and colour alike.
  const uint32_t savedState = gRenderState, savedColour = gConstantColor;
  gRenderState = (gRenderState & ~0x3FF00u) | RS_TRANSLUCENT | RS_ADDITIVE;
  gConstantColor = 0xFFFFFFFFu;
  flame->Draw(x, y, z, angle, 0, frame, nullptr, -1);
  gRenderState = savedState;
  gConstantColor = savedColour;
}

// The markers draw by the engine's state word the shared drawing sets.
void cellMarkerLook(CellMarkerLook, uint32_t) {}

// The software build draws no shadows of objects.
void drawShadowPass() {}

// The software build's wind keeps its own order of the pair.
void setWindVector(float force) {
  gWind.vector[0] = force * gSinTable[gWind.direction];
  gWind.vector[1] = force * gCosTable[gWind.direction];
}

void renderRainDrops() {}
void renderSnowFlakes() {}
void brightenVisibleGround(uint32_t) {}
void drawStormSmoke(float, float, float, float, int) {}
