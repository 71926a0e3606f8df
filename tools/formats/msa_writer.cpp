// Writer of .msa keyframe animations.
#include "tools/formats/msa_writer.h"

#include <cmath>
#include <cstring>

namespace kv_formats {
namespace {
void put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void putF(std::vector<uint8_t>& out, float f) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  put32(out, v);
}
std::vector<uint8_t> fail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return {};
}
}  // namespace

// Layout: header, frame count, name count, each name as a length byte and its bytes, then for each
// frame and record a 16-bit name index, nine matrix floats and three translation floats, 50 bytes
// per record.
std::vector<uint8_t> writeMsa(const MsaDesc& desc, std::string* error) {
  const size_t names = desc.names.size();
  if (desc.frames.empty()) return fail(error, "an animation needs at least one frame");
  if (names == 0 || names > 512) return fail(error, "the name count must lie in 1..512");
  for (const std::string& n : desc.names)
    if (n.size() > 63) return fail(error, "part name '" + n + "' is longer than 63 characters");
  std::vector<uint8_t> out;
  put32(out, static_cast<uint32_t>(desc.header));
  put32(out, static_cast<uint32_t>(desc.frames.size()));
  put32(out, static_cast<uint32_t>(names));
  for (const std::string& n : desc.names) {
    out.push_back(static_cast<uint8_t>(n.size()));
    out.insert(out.end(), n.begin(), n.end());
  }
  for (size_t f = 0; f < desc.frames.size(); ++f) {
    const auto& frame = desc.frames[f];
    // Checked while writing, so a bad later frame throws away the bytes already built and returns
    // empty.
    if (frame.size() != names) return fail(error, "frame " + std::to_string(f) + " does not hold one record per name");
    for (const MsaRecord& r : frame) {
      // Each index only has to lie in range; the records of a frame may repeat or reorder names.
      if (r.nameIndex < 0 || static_cast<size_t>(r.nameIndex) >= names)
        return fail(error, "record name index " + std::to_string(r.nameIndex) + " out of range");
      // Little-endian 16 bits; the 512-name cap keeps every index within them.
      out.push_back(static_cast<uint8_t>(r.nameIndex & 0xFF));
      out.push_back(static_cast<uint8_t>((r.nameIndex >> 8) & 0xFF));
      for (float v : r.m) putF(out, v);
      for (float v : r.t) putF(out, v);
    }
  }
  return out;
}

void msaRotation(int axis, float angle, float m[9]) {
  const float c = std::cos(angle), s = std::sin(angle);
  // a and b are the other two axes in cyclic order: axis 2 gives a 0 and b 1, axis 0 gives a 1 and
  // b 2.
  const int a = (axis + 1) % 3, b = (axis + 2) % 3;
  for (int i = 0; i < 9; ++i) m[i] = 0.0f;
  // The rotation axis itself is left unchanged.
  m[axis * 3 + axis] = 1.0f;
  // p x M: p_a' = c p_a - s p_b, p_b' = s p_a + c p_b (a turn from a towards b)
  m[a * 3 + a] = c;
  m[a * 3 + b] = s;
  m[b * 3 + a] = -s;
  m[b * 3 + b] = c;
}

}  // namespace kv_formats
