// The danger glow and the pulse rings of the software and Direct3D-style builds: the sprites and rings
// describe their blending in the engine's state word themselves, as the robot passes do.
#include "robots/grid_services.h"
#include "robots/robot_draw.h"
#include "ui/view.h"

void drawGlow(float x, float y, float z) { drawGlowSprites(x, y, z); }

void drawPulseRings(float x, float y, float zLow, float zHigh) {
  if (view.tilt <= -PULSE_RING_PITCH_LIMIT || view.tilt >= PULSE_RING_PITCH_LIMIT) return;
  drawPulseRingQuads(x, y, zLow, zHigh);
}

// The robot passes set the engine's state word and constant themselves.
void robotLook(RobotLook, uint32_t, int) {}

RobotLightRule robotLightRule() { return RobotLightRule::Engine; }
