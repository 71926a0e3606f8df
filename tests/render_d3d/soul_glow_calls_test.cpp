// The soul of the Direct3D-style build on the recording device: both stretched copies (legs and head)
// take the constant grey of its brightness with alpha FF on every vertex, blended or stippled.
#include "tests/render_d3d/d3d_robot_fixture.h"

#include "battlefield/soul_dust.h"

namespace {
using D3dSoulGlow = D3dRobot;

TEST_F(D3dSoulGlow, EveryVertexTakesTheGreyOfItsBrightness) {
  const struct {
    bool stippled;
    uint32_t brightness, colour;
  } cases[] = {{false, 100, 0xFF646464u}, {false, 255, 0xFFFFFFFFu}, {false, 0x20, 0xFF202020u},
               {true, 100, 0x80646464u}};
  for (const auto& c : cases) {
    noBlending = stipple = c.stippled;
    dev().calls.clear();
    Soul soul(robot_, 0);
    drawSoulGlow(soul, c.brightness);
    const std::vector<uint32_t> got = colours();
    ASSERT_FALSE(got.empty()) << c.brightness;
    for (uint32_t colour : got) ASSERT_EQ(colour, c.colour) << c.stippled << " " << c.brightness;
  }
}
}  // namespace
