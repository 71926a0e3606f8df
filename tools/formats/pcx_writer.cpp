// 8-bit PCX writer: 128-byte header, run-length lines, the 0x0C marker and the palette.
#include "tools/formats/pcx_writer.h"

namespace kv_formats {

std::vector<uint8_t> writePcx8(int width, int height, const std::vector<uint8_t>& indices,
                               const std::vector<uint8_t>& palette) {
  if (width <= 0 || height <= 0 || width > 65535 || height > 65535 ||
      indices.size() != static_cast<size_t>(width) * height || palette.size() != 768)
    return {};
  int bytesPerLine = (width + 1) & ~1;
  std::vector<uint8_t> out(128, 0);
  auto put16 = [&](size_t at, int v) {
    out[at] = static_cast<uint8_t>(v & 255);
    out[at + 1] = static_cast<uint8_t>((v >> 8) & 255);
  };
  out[0] = 10;  // manufacturer
  out[1] = 5;   // version with a 256-colour palette
  out[2] = 1;   // run-length encoding
  out[3] = 8;   // bits per pixel
  put16(8, width - 1);
  put16(10, height - 1);
  put16(12, 72);
  put16(14, 72);
  out[65] = 1;  // planes
  put16(66, bytesPerLine);
  put16(68, 1);  // colour palette
  std::vector<uint8_t> line(static_cast<size_t>(bytesPerLine), 0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) line[static_cast<size_t>(x)] = indices[static_cast<size_t>(y) * width + x];
    for (int x = 0; x < bytesPerLine;) {
      uint8_t v = line[static_cast<size_t>(x)];
      int run = 1;
      while (x + run < bytesPerLine && run < 63 && line[static_cast<size_t>(x + run)] == v) ++run;
      // Values with the two top bits set must be written as runs, even of one.
      if (run > 1 || (v & 0xC0) == 0xC0) out.push_back(static_cast<uint8_t>(0xC0 | run));
      out.push_back(v);
      x += run;
    }
  }
  out.push_back(0x0C);
  out.insert(out.end(), palette.begin(), palette.end());
  return out;
}

}  // namespace kv_formats
