// Writer of 8-bit run-length PCX pictures with a 256-colour palette.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kv_formats {

// indices: width*height palette indices, rows top to bottom; palette: 768 bytes R, G, B.
// Lines are padded to an even byte count as the format asks. Empty when sizes do not match.
std::vector<uint8_t> writePcx8(int width, int height, const std::vector<uint8_t>& indices,
                               const std::vector<uint8_t>& palette);

}  // namespace kv_formats
