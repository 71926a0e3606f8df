// The soul's pulse: the sine step is the frame counter times 2^soul_alpha_speed modulo 256, so a speed of
// 8 or more leaves the soul steady at soul_alpha, however large.
#include <cmath>
#include <cstdint>

#include "battlefield/soul_dust.h"
#include "core/startup.h"
#include "core/tables.h"

#include <gtest/gtest.h>

namespace {

TEST(SoulPulse, ThePhaseIsTheFrameTimesTwoToTheSpeedModulo256) {
  const struct {
    uint32_t frame;
    int32_t speed;
    int phase;
  } cases[] = {
      {5, 0, 5},          {5, 3, 40},         {37, 3, 40},   {0x12345u, 1, 0x8A},  {3, 7, 128},
      {0xFFu, 8, 0},      {0xFFFFFFFFu, 8, 0}, {7, 31, 0},   {7, 32, 0},           {7, 33, 0},
      {0x7FFFFFFFu, 40, 0}, {1000, 1000000, 0}, {0x300u, -2, 0xC0}, {0xFFFFFFFFu, -31, 1}, {0xFFFFFFFFu, -32, 0},
      {0xFFFFFFFFu, INT32_MIN, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(soulPulsePhase(c.frame, c.speed), c.phase) << c.frame << " x 2^" << c.speed;
}

// Speeds of 32 and more keep the soul at its base brightness, as 8 does, where a shift by the speed's low
// five bits would pulse it again (32 as 0).
TEST(SoulPulse, LargeSpeedsLeaveTheSoulSteady) {
  initLookupTables();
  const int32_t savedSpeed = soul_alpha_speed, savedAlpha = soul_alpha, savedAmplitude = soul_alpha_amplitude;
  const int savedFrame = gFrameCounter;
  soul_alpha = 100;
  soul_alpha_amplitude = 100;
  for (int32_t speed : {8, 32, 33, 64}) {
    soul_alpha_speed = speed;
    for (int frame : {0, 1, 64, 1000}) {
      gFrameCounter = frame;
      EXPECT_EQ(Soul::Brightness(), 100u) << "speed " << speed << " frame " << frame;
    }
  }
  // A speed of 0 pulses: at frame 64 the sine is at its top.
  soul_alpha_speed = 0;
  gFrameCounter = 64;
  EXPECT_EQ(Soul::Brightness(), static_cast<uint32_t>(std::lrint(100.0f * gSinTable[64] + 100.0f)));
  soul_alpha_speed = savedSpeed;
  soul_alpha = savedAlpha;
  soul_alpha_amplitude = savedAmplitude;
  gFrameCounter = savedFrame;
}

}  // namespace
