// Golden pictures: a frame compared with an expected PNG by checksum; a mismatch leaves the actual
// frame and a diff for a person to open; KV_UPDATE_GOLDEN=1 rewrites the expected picture instead.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

enum class GoldenResult { Match, Updated, Mismatch };

struct GoldenCheck {
  GoldenResult result;
  std::string message;
};

// golden: the expected PNG's path; failureDir: where NAME-actual.png and NAME-diff.png go on a mismatch;
// rgb: width * height * 3 bytes. Use as:
//   GoldenCheck g = checkGoldenPicture(...);
//   if (g.result == GoldenResult::Updated) GTEST_SKIP() << g.message;
//   if (g.result == GoldenResult::Mismatch) FAIL() << g.message;
GoldenCheck checkGoldenPicture(const std::string& golden, const std::string& failureDir, const std::string& name,
                               int width, int height, const std::vector<uint8_t>& rgb);
