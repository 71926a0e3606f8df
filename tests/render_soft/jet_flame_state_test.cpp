// The jet-pack flame is drawn in its own blend and colour and gives both back: the robot's overlays drawn
// after it start from the state the effects pass was in.
#include <gtest/gtest.h>

#include <cstdint>

#include "engine3d/animat.h"
#include "render/render.h"
#include "robots/legs_special.h"

namespace jet_flame_state_test {
namespace {
TEST(JetFlameState, TheFlameGivesBackTheRenderStateAndColourItFound) {
  const uint32_t savedState = gRenderState, savedColour = gConstantColor;
  struct Case {
    uint32_t state, colour;
  };
  const Case cases[] = {
      {0x00000000u, 0xFFFFFFFFu},                                   // opaque, white
      {RS_TRANSLUCENT | RS_ADDITIVE, 0x80FFFFFFu},                  // an additive pass at half alpha
      {RS_TRANSLUCENT | 0x00000005u, 0xFF204060u},                  // translucent, other bits set, a colour
      {0xFFFC0000u | RS_TRANSLUCENT | RS_ADDITIVE, 0x11223344u},    // every bit outside the blend set too
  };
  Animat flame;  // no mesh: nothing reaches the screen, the state around the draw is what is looked at
  for (const Case& c : cases) {
    gRenderState = c.state;
    gConstantColor = c.colour;
    drawJetFlame(&flame, 0.0f, 0.0f, 0.0f, 0, 0);
    EXPECT_EQ(gRenderState, c.state) << std::hex << c.state;
    EXPECT_EQ(gConstantColor, c.colour) << std::hex << c.state;
  }
  gRenderState = savedState;
  gConstantColor = savedColour;
}
}  // namespace
}  // namespace jet_flame_state_test
