// The device's own golden pictures.
#include <string>
#include "tests/render_d3d/frame_difference.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "tools/formats/png_writer.h"
#include "tests/support/test_paths.h"

// Returns an empty string on a match, and otherwise a message; *updated is true only when the
// golden picture was written instead of compared.
std::string checkOwnGolden(const std::string& goldenPath, const std::string& failures, const std::string& stem,
                           const std::string& name, const std::vector<uint8_t>& actual, bool* updated) {
  *updated = false;
  // Only a value whose first character is '1' forces a rewrite; any other value leaves the
  // comparison in place.
  const char* update = std::getenv("KV_UPDATE_GOLDEN");
  int w = 0, h = 0;
  std::vector<uint8_t> expected;
  // A missing or unreadable golden picture is written from the actual frame rather than failing,
  // so the first run of a new test always passes.
  if ((update && *update == '1') || !kv_formats::readPngRgb(goldenPath, &w, &h, &expected)) {
    kv_formats::writePngRgb(goldenPath, 640, 480, actual.data());
    *updated = true;
    return "wrote " + goldenPath;
  }
  // Only the byte counts are compared, not the dimensions read into w and h, so any picture with
  // 640*480*3 bytes passes this check.
  if (expected.size() != actual.size()) return name + ": the golden picture is not 640x480";
  std::vector<uint8_t> diff;
  const FrameDifference own = frameDifference(actual, expected, &diff);
  // The bar: a mean of at most 0.5 per channel and at most 0.2% of pixels beyond 48, which is 614
  // of the 307200 pixels.
  if (own.mean <= 0.5 && own.outside <= 0.002) return "";
  std::filesystem::create_directories(failures);
  kv_formats::writePngRgb(failures + "/" + stem + "-actual.png", 640, 480, actual.data());
  kv_formats::writePngRgb(failures + "/" + stem + "-diff.png", 640, 480, diff.data());
  return name + " differs from its own golden picture: mean " + std::to_string(own.mean) + ", beyond 48 " +
         std::to_string(own.outside);
}

std::string checkAgainstSoftPng(const std::string& softPng, const std::string& failures, const std::string& stem,
                                const std::string& name, const std::vector<uint8_t>& actual, double mean,
                                double outside) {
  int w = 0, h = 0;
  std::vector<uint8_t> soft;
  // Unlike the golden picture, a missing software picture is a failure and is never written here.
  if (!kv_formats::readPngRgb(softPng, &w, &h, &soft)) return "cannot read " + softPng;
  if (soft.size() != actual.size()) return softPng + " is not 640x480";
  std::vector<uint8_t> diff;
  const FrameDifference d = frameDifference(actual, soft, &diff);
  // Printed before the verdict, so passing runs also show how close they came to the allowance.
  std::printf("%s against the software renderer: mean %.2f, beyond 48: %.2f%%\n", name.c_str(), d.mean,
              d.outside * 100);
  if (d.mean <= mean && d.outside <= outside) return "";
  std::filesystem::create_directories(failures);
  kv_formats::writePngRgb(failures + "/" + stem + "-actual.png", 640, 480, actual.data());
  kv_formats::writePngRgb(failures + "/" + stem + "-vs-soft-diff.png", 640, 480, diff.data());
  return name + ": mean " + std::to_string(d.mean) + " (allowed " + std::to_string(mean) + "), beyond 48 " +
         std::to_string(d.outside) + " (allowed " + std::to_string(outside) + ")";
}

namespace {
// One failures directory under the build tree, shared by both wrappers below.
const std::string kD3dFailures = std::string(KV_BUILD_DIR) + "/render_d3d_failures";
}  // namespace

// The "-gl" suffix goes on the golden file's name and on the failure file stem, but not on the
// name used in messages.
std::string checkOwnGlGolden(const std::string& name, const std::vector<uint8_t>& actual, bool* updated) {
  return checkOwnGolden(std::string(KV_SOURCE_DIR) + "/tests/render_d3d/golden/" + name + "-gl.png", kD3dFailures,
                        name + "-gl", name, actual, updated);
}

std::string checkAgainstSoftPicture(const std::string& softPng, const std::string& name,
                                    const std::vector<uint8_t>& actual, double mean, double outside) {
  return checkAgainstSoftPng(softPng, kD3dFailures, name + "-gl", name, actual, mean, outside);
}
