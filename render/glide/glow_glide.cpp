// The danger glow and the pulse rings of the Glide-style build: the shared sprites and rings under
// board state of their own (the texture in the constant colour, added to the frame with fog off), the
// opaque blend back afterwards.
#include "render/glide/glide_internal.h"
#include "robots/grid_services.h"
#include "robots/robot_draw.h"
#include "ui/view.h"

void drawGlow(float x, float y, float z) {
  glideAdditiveBlend();
  glideConstantAlphaCombine();
  glideTintedTextureCombine();
  // Each of the two sprites sets its own pulsing alpha in the engine's constant: it reaches the board.
  glideWithOwnState([&] { drawGlowSprites(x, y, z); }, true);
  // The depth mask is the caller's: it turned depth writes off before.
  glideOpaqueBlend();
}

void drawPulseRings(float x, float y, float zLow, float zHigh) {
  if (view.tilt <= -PULSE_RING_PITCH_LIMIT || view.tilt >= PULSE_RING_PITCH_LIMIT) return;
  glideTintedTextureCombine();
  glideConstantAlphaCombine();
  if (gGlide) {
    gGlide->ConstantColorValue(0xFFFFFFFFu);
  }
  glideAdditiveBlend();
  if (gGlide) gGlide->DepthMask(false);
  glideWithOwnState([&] { drawPulseRingQuads(x, y, zLow, zHigh); });
  glideOpaqueBlend();
  if (gGlide) gGlide->DepthMask(true);
}
