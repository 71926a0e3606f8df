// The danger glow and the pulse rings of the software and Direct3D-style builds: the sprites and rings
// describe their blending in the engine's state word themselves, as the robot passes do.
#include "engine3d/materials.h"
#include "logic/beam_graphics.h"
#include "render/render.h"
#include "robots/grid_services.h"
#include "robots/robot_draw.h"
#include "core/startup.h"
#include "ui/view.h"

void drawGlow(float x, float y, float z) { drawGlowSprites(x, y, z); }

void drawPulseRings(float x, float y, float zLow, float zHigh) {
  if (view.tilt <= -PULSE_RING_PITCH_LIMIT || view.tilt >= PULSE_RING_PITCH_LIMIT) return;
  drawPulseRingQuads(x, y, zLow, zHigh);
}

// The robot passes set the engine's state word themselves; what the software build adds is the frozen
// look's ice texture and the constants of the frozen and the sight-marked robot.
void robotLook(RobotLook step, uint32_t colour, int) {
  switch (step) {
    case RobotLook::SightMark:
      // Black at alpha 96.
      gConstantColor = 0x60000000u;
      break;
    case RobotLook::Frozen: {
      // The models draw without textures of their own, under the ice (an animated one steps every two
      // display frames), in the frozen grey.
      const int slot = textureSlotOf(static_cast<uint16_t>(realIceTextureNo), gFrameCounter >> 1);
      if (slot != gCurrentTexture) selectTexture(slot);
      gConstantColor = colour;
      break;
    }
    default: break;
  }
}

RobotLightRule robotLightRule() { return RobotLightRule::Engine; }

bool robotFoldsAsCubeModel() { return false; }

bool robotDrawKeepsItsColour() { return false; }

bool robotHiddenClearsItsColour() { return false; }

bool robotDrawsWithPlacementClipFlags() { return false; }
