// The brightness a player sets survives a restart in every build: the value the briefing, the options
// and the console change (applyGammaCorrection) is korvane.ini's Gamma, and the next start builds its
// gamma table from it (where the images take the gamma; the Glide-style board applies it itself).
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/image_gamma.h"
#include "core/startup.h"
#include "core/tables.h"
#include "engine3d/texture_slots.h"
#include "tests/support/test_support.h"

inline void checkBrightnessSurvivesARestart(bool imagesTakeGamma) {
  ScopedTempDir dir;
  dir.write("korvane.ini", "[config]\nGamma=1.000000\n");
  resetStartupStateForTests();
  loadConfig();
  // The briefing's brightness choice: a step brighter, then the restart it asks for.
  applyGammaCorrection(1.6f);
  saveConfig();
  EXPECT_NE(dir.read("korvane.ini").find("Gamma=1.600000"), std::string::npos) << dir.read("korvane.ini");
  // The next start: the settings as a new process has them, adjust.ini's value read first, then
  // korvane.ini, then the table.
  resetStartupStateForTests();
  gamma_correction = 1.0f;
  loadConfig();
  initGammaTable();
  EXPECT_FLOAT_EQ(gamma_correction, 1.6f);
  EXPECT_EQ(imagesTakeGamma, gImagesTakeGamma != 0);
  for (int i : {16, 64, 128, 200}) {
    const int expected = imagesTakeGamma ? static_cast<int>(std::nearbyint(std::pow(i / 255.0, 1.0 / 1.6) * 255.0)) : i;
    EXPECT_EQ(gGammaTable[i], expected) << i;
  }
  resetStartupStateForTests();
  initGammaTable();
}
