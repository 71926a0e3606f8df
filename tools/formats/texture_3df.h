// Writer of 3DF texture files (rgb565, p8, i8, a8, rgb332) and helpers that build their level chains.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kv_formats {

struct Texture3df {
  std::string formatWord;  // "rgb565", "p8", "i8", "a8", "rgb332" or "yiq"
  int smallSize = 1;       // the smallest level's larger side, a power of two 1..256
  int largeSize = 1;       // the largest level's larger side
  int aspectWidth = 1, aspectHeight = 1;  // 1, 2, 4 or 8 each, one of them 1
  std::vector<uint32_t> palette;          // p8: 256 entries 0x00RRGGBB
  std::vector<int16_t> ncc;               // yiq: 16 Y, then 4 x 3 I, then 4 x 3 Q values (I and Q -256..255)
  std::vector<uint16_t> texels;           // every level, largest first; one-byte formats use the low byte
};

// The file's bytes: the four header lines, the palette for p8, then the texels big-endian.
// Returns an empty vector when the description is inconsistent (sizes, texel count, palette).
std::vector<uint8_t> write3df(const Texture3df& texture);

// A one-level square rgb565 texture of one texel value (stand-ins in tests and tools).
std::vector<uint8_t> flatTexture565(int size, uint16_t texel);

// Width and height of the largest level of a description, and the texel count of all its levels.
void levelSize3df(const Texture3df& texture, int* width, int* height);
size_t texelCount3df(const Texture3df& texture);

// A level chain from a largest level of w x h texels: each next level halves each side above 1.
// rgb565 levels average 2x2 blocks; index levels (p8, i8 ...) take the top-left texel.
std::vector<uint16_t> mipChain565(const std::vector<uint16_t>& level0, int w, int h, int levels);
std::vector<uint16_t> mipChainIndexed(const std::vector<uint16_t>& level0, int w, int h, int levels);

// A square rgb565 texture with every level down to one texel; level 0 from shade(x, y) giving r, g, b
// (clamped to 0..255).
using TexelShader = std::function<void(int x, int y, int* r, int* g, int* b)>;
Texture3df rgb565Texture(int size, const TexelShader& shade);

// YIQ 4-2-2 encoding: a 40-value NCC table for the colours and one index byte per texel (Y in bits
// 4-7, I in bits 2-3, Q in bits 0-1). rgb holds R, G, B bytes per texel.
struct NccEncoding {
  std::vector<int16_t> table;
  std::vector<uint16_t> indices;
};
NccEncoding encodeNcc(const std::vector<uint8_t>& rgb);
// The colour an NCC table gives an index byte, each channel clamped to 0..255.
void decodeNcc(const std::vector<int16_t>& table, uint8_t index, int* r, int* g, int* b);

inline uint16_t rgb565(int r, int g, int b) {
  return static_cast<uint16_t>(((r & 0xF8) << 8) | ((g & 0xFC) << 3) | ((b & 0xF8) >> 3));
}

}  // namespace kv_formats
