// Golden-picture comparison shared by the render, engine and model tests.
#include "tests/support/golden.h"
#include "tools/formats/png_writer.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace {
// The diff is the actual frame dimmed, with every differing pixel in full red.
void writeFailure(const std::string& dir, const std::string& name, const std::vector<uint8_t>& actual,
                  const std::vector<uint8_t>& expected, int w, int h) {
  std::filesystem::create_directories(dir);
  kv_formats::writePngRgb(dir + "/" + name + "-actual.png", w, h, actual.data());
  std::vector<uint8_t> diff(actual.size());
  // Pixels are three bytes each, and the i + 2 bound stops at the last whole pixel. When the
  // expected picture's size differs from the actual one, for example an empty one after a failed
  // read, every pixel counts as different and the diff is all red.
  for (size_t i = 0; i + 2 < actual.size(); i += 3) {
    const bool same = expected.size() == actual.size() && actual[i] == expected[i] &&
                      actual[i + 1] == expected[i + 1] && actual[i + 2] == expected[i + 2];
    // A matching pixel is kept at a quarter of its value, so 200 becomes 50.
    diff[i] = same ? actual[i] / 4 : 255;
    diff[i + 1] = same ? actual[i + 1] / 4 : 0;
    diff[i + 2] = same ? actual[i + 2] / 4 : 0;
  }
  kv_formats::writePngRgb(dir + "/" + name + "-diff.png", w, h, diff.data());
}
}  // namespace

GoldenCheck checkGoldenPicture(const std::string& golden, const std::string& failureDir, const std::string& name,
                               int width, int height, const std::vector<uint8_t>& rgb) {
  const char* update = std::getenv("KV_UPDATE_GOLDEN");
  // Only a value starting with '1' rewrites the golden picture, and then no comparison is made at
  // all.
  if (update && *update == '1') {
    if (!kv_formats::writePngRgb(golden, width, height, rgb.data()))
      return {GoldenResult::Mismatch, "cannot write " + golden};
    return {GoldenResult::Updated, "wrote " + golden};
  }
  int w = 0, h = 0;
  std::vector<uint8_t> expected;
  const bool have = kv_formats::readPngRgb(golden, &w, &h, &expected);
  // With no readable golden picture, want is 0, but the match below still fails on have.
  const uint32_t want = have ? kv_formats::crc32(expected.data(), expected.size()) : 0;
  const uint32_t got = kv_formats::crc32(rgb.data(), rgb.size());
  // A match needs equal dimensions and an equal CRC-32 over the whole RGB buffer.
  if (have && w == width && h == height && want == got) return {GoldenResult::Match, ""};
  writeFailure(failureDir, name, rgb, expected, width, height);
  std::ostringstream msg;
  msg << name << ": frame checksum " << std::hex << got << ", expected " << want
      << (have ? "" : " (no readable golden picture)") << "; actual and diff written to " << failureDir;
  return {GoldenResult::Mismatch, msg.str()};
}
