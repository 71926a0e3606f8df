// Per-pixel difference statistics of two 8-bit RGB frames, for pictures that may differ a little.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

struct FrameDifference {
  double mean = 0;     // mean absolute difference per channel, 0..255
  double outside = 0;  // share of pixels with a channel more than 48 apart
};

// diff (optional) receives a picture of the differences, four times brighter.
inline FrameDifference frameDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b,
                                       std::vector<uint8_t>* diff = nullptr) {
  FrameDifference d;
  size_t far = 0;
  double sum = 0;
  if (diff) diff->assign(a.size(), 0);
  for (size_t p = 0; p + 2 < a.size() && p + 2 < b.size(); p += 3) {
    int worst = 0;
    for (int c = 0; c < 3; ++c) {
      const int e = std::abs(int{a[p + c]} - int{b[p + c]});
      sum += e;
      worst = std::max(worst, e);
      if (diff) (*diff)[p + c] = static_cast<uint8_t>(std::min(255, e * 4));
    }
    if (worst > 48) ++far;
  }
  if (a.empty()) return d;
  d.mean = sum / static_cast<double>(a.size());
  d.outside = static_cast<double>(far) / static_cast<double>(a.size() / 3);
  return d;
}

// Compares a 640x480 frame with the device's own golden picture tests/render_d3d/golden/NAME-gl.png.
// llvmpipe draws the same on every machine with the same Mesa; a few pixels may round otherwise on
// another vector width, so the comparison allows a little. Writes the picture when it is missing or
// KV_UPDATE_GOLDEN=1 (the result says so); on a mismatch the actual frame and a diff go to
// build/render_d3d_failures. Empty result: matched.
std::string checkOwnGlGolden(const std::string& name, const std::vector<uint8_t>& actual, bool* updated);

// Compares a 640x480 frame with the software renderer's picture of the same view (a PNG under the
// source tree) within the allowance; prints the measured difference. On a failure the actual frame and
// a diff go to build/render_d3d_failures. Empty result: within the allowance.
std::string checkAgainstSoftPicture(const std::string& softPng, const std::string& name,
                                    const std::vector<uint8_t>& actual, double mean, double outside);

// The same two checks for any build: the golden picture at goldenPath, the software renderer's picture
// softPng; on a failure STEM-actual.png and a diff go to the failures directory. name is for messages.
std::string checkOwnGolden(const std::string& goldenPath, const std::string& failures, const std::string& stem,
                           const std::string& name, const std::vector<uint8_t>& actual, bool* updated);
std::string checkAgainstSoftPng(const std::string& softPng, const std::string& failures, const std::string& stem,
                                const std::string& name, const std::vector<uint8_t>& actual, double mean,
                                double outside);
