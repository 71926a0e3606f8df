// The last presented frame compared with a golden picture of the front end's tests.
#pragma once
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/platform.h"
#include "platform/window.h"
#include "tests/support/golden.h"
#include "tools/formats/png_writer.h"
#include "tests/support/test_paths.h"

// Skips when the golden was written anew, fails on a mismatch (the actual frame and a diff are written
// under the build directory).
inline void expectFrameGolden(const std::string& name) {
  const std::vector<uint16_t>& f = platLastFrame();
  ASSERT_EQ(f.size(), 640u * 480u);
  const PlatPixelMasks m = platDisplayMasks();
  const std::vector<uint8_t> rgb = kv_formats::rgbFromPixels16(f.data(), 640, 480, 640, m.red, m.green, m.blue);
  const GoldenCheck g = checkGoldenPicture(std::string(KV_SOURCE_DIR) + "/tests/frontend/golden/" + name + ".png",
                                           std::string(KV_BUILD_DIR) + "/frontend_failures", name, 640, 480, rgb);
  if (g.result == GoldenResult::Updated) GTEST_SKIP() << g.message;
  if (g.result == GoldenResult::Mismatch) FAIL() << g.message;
}
