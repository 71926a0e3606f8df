// Writer of .msa keyframe animations (per frame, per part: a 3x3 matrix and a translation).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kv_formats {

struct MsaRecord {
  int nameIndex = 0;
  float m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};  // row by row; a point turns as a row vector: p x M + t
  float t[3] = {0, 0, 0};
};
struct MsaDesc {
  int32_t header = 0;
  std::vector<std::string> names;
  std::vector<std::vector<MsaRecord>> frames;  // every frame holds one record per name
};

// Empty when the animation cannot be written: no frame, no name or more than 512, a name longer than
// 63 characters, a frame whose record count differs from the name count, a name index out of range.
std::vector<uint8_t> writeMsa(const MsaDesc& desc, std::string* error = nullptr);

// A row-vector rotation about a file axis (0 x, 1 y, 2 z) by an angle in radians.
void msaRotation(int axis, float angle, float m[9]);

}  // namespace kv_formats
