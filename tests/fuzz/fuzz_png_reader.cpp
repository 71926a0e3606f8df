// The PNG reader that the tests and tools share, fed arbitrary bytes.
#include "tools/formats/png_writer.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int w = 0, h = 0;
  std::vector<uint8_t> rgb;
  if (kv_formats::decodePngRgb(data, size, &w, &h, &rgb) && rgb.size() != static_cast<size_t>(w) * h * 3) __builtin_trap();
  return 0;
}
