// The Glide-style device's pure arithmetic: texel formats and their decode, texture memory sizes, the
// W-buffer's 16-bit value and the fog table.
#include "platform/glide_device.h"

#include <algorithm>
#include <cmath>
#include <cstring>

void platPackNcc(PlatGrNccTable* t) {
  for (int w = 0; w < 4; ++w)
    t->packed[w] = uint32_t{t->yRGB[4 * w]} | uint32_t{t->yRGB[4 * w + 1]} << 8 | uint32_t{t->yRGB[4 * w + 2]} << 16 |
                   uint32_t{t->yRGB[4 * w + 3]} << 24;
  auto triple = [](const int16_t v[3]) {
    // Each value keeps only its low 9 bits, so a negative value survives as its two's-complement
    // pattern: -1 is stored as 0x1FF, and nineBits turns it back into -1.
    return (static_cast<uint32_t>(v[0]) & 0x1FF) << 18 | (static_cast<uint32_t>(v[1]) & 0x1FF) << 9 |
           (static_cast<uint32_t>(v[2]) & 0x1FF);
  };
  for (int k = 0; k < 4; ++k) {
    t->packed[4 + k] = triple(t->iRGB[k]);
    t->packed[8 + k] = triple(t->qRGB[k]);
  }
}

// Packs W as a 4-bit exponent above the float's top 12 mantissa bits. Example: 3.0f is 0x40400000,
// its exponent is 128-127=1 and its mantissa field gives 0x800, so the result is 0x1800.
uint16_t platEncodeWDepth(float w) {
  // The negated test also sends NaN to 0.
  if (!(w >= 1.0f)) return 0;
  if (w >= 65536.0f) return 0xFFFF;
  uint32_t bits;
  std::memcpy(&bits, &w, 4);
  // W lies in [1, 65536) here, so the exponent is 0 to 15 and fits in 4 bits.
  const uint32_t exponent = ((bits >> 23) & 0xFF) - 127;  // 0..15
  return static_cast<uint16_t>(exponent << 12 | ((bits >> 11) & 0xFFF));
}

// Fog table entries are spaced a quarter power of two apart in W, so index 8 gives W = 4.
float platFogTableIndexToW(int index) { return std::exp2(static_cast<float>(index) * 0.25f); }

void platFogGenerateExp2(uint8_t table[PGR_FOG_TABLE_SIZE], float density) {
  for (int i = 0; i < PGR_FOG_TABLE_SIZE; ++i) {
    const double d = static_cast<double>(density) * platFogTableIndexToW(i);
    // Exponential-squared fog: f = 255(1 - e^-(density*W)^2), so a density of 0 fills the table
    // with 0.
    const double f = 255.0 * (1.0 - std::exp(-d * d));
    table[i] = static_cast<uint8_t>(std::clamp(std::lrint(f), 0L, 255L));
  }
}

// On false, out is left untouched. On true, out holds width*height tightly packed pixels, while
// the source rows step by pitchBytes.
bool platGammaFrame565(const uint16_t* in, int width, int height, int pitchBytes, float gamma,
                       std::vector<uint16_t>* out) {
  // A gamma of 0 or below (an adjust.ini without the row) would show black: the frame goes as drawn.
  if (gamma == 1.0f || !(gamma > 0.0f) || !in || width <= 0 || height <= 0) return false;
  uint16_t ramp5[32], ramp6[64];
  // Maps a channel c to max*(c/max)^(1/gamma), so 0 and max stay fixed. Example: gamma 2 with c=16
  // of 31 gives 31*sqrt(16/31) ≈ 22.3, which rounds to 22.
  auto ramp = [gamma](int c, int max) {
    const double v = static_cast<double>(c) / max;
    return static_cast<int>(std::lrint(max * std::pow(v, 1.0 / static_cast<double>(gamma))));
  };
  for (int c = 0; c < 32; ++c) ramp5[c] = static_cast<uint16_t>(ramp(c, 31));
  for (int c = 0; c < 64; ++c) ramp6[c] = static_cast<uint16_t>(ramp(c, 63));
  out->resize(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int y = 0; y < height; ++y) {
    const uint16_t* row = reinterpret_cast<const uint16_t*>(reinterpret_cast<const uint8_t*>(in) +
                                                            static_cast<ptrdiff_t>(y) * pitchBytes);
    uint16_t* dst = out->data() + static_cast<size_t>(y) * static_cast<size_t>(width);
    for (int x = 0; x < width; ++x) {
      const uint16_t p = row[x];
      dst[x] = static_cast<uint16_t>(ramp5[p >> 11] << 11 | ramp6[(p >> 5) & 63] << 5 | ramp5[p & 31]);
    }
  }
  return true;
}

// Every format numbered at or above PGR_TEXFMT_ARGB_8332 counts as 16-bit and every lower one as
// 8-bit.
int platTexBytesPerTexel(int32_t format) { return format >= PGR_TEXFMT_ARGB_8332 ? 2 : 1; }

void platTexLevelSize(int32_t lod, int32_t aspect, int* width, int* height) {
  // Lod 0 has a long side of 256, and each later lod halves it, down to 1 at lod 8.
  const int longSide = 256 >> std::clamp(lod, 0, 8);
  // Aspect 3 gives ratio 1, and each step away from 3 doubles it. Example: lod 2 with aspect 1
  // gives a long side of 64, a ratio of 4 and a short side of 16.
  const int ratio = 1 << std::abs(3 - std::clamp(aspect, 0, 6));  // 1, 2, 4 or 8
  const int shortSide = std::max(1, longSide / ratio);
  *width = aspect <= PGR_ASPECT_1x1 ? longSide : shortSide;
  *height = aspect <= PGR_ASPECT_1x1 ? shortSide : longSide;
}

uint32_t platTexMemRequired(int32_t levelMask, const PlatGrTexInfo& info) {
  // An empty or out-of-range lod span needs no memory.
  if (info.largeLod < 0 || info.smallLod > 8 || info.largeLod > info.smallLod) return 0;
  uint32_t total = 0;
  for (int lod = info.largeLod; lod <= info.smallLod; ++lod) {
    // A level is counted only when levelMask has the bit for its parity.
    if (!(levelMask & ((lod & 1) ? PGR_MIPMAPLEVELMASK_ODD : PGR_MIPMAPLEVELMASK_EVEN))) continue;
    int w, h;
    platTexLevelSize(lod, info.aspectRatio, &w, &h);
    total += static_cast<uint32_t>(w * h * platTexBytesPerTexel(info.format));
  }
  return total;
}

namespace {
// Sign-extends a 9-bit field, undoing the masking done in platPackNcc.
int nineBits(uint32_t v) { return (v & 0x100) ? static_cast<int>(v | ~0x1FFu) : static_cast<int>(v & 0x1FF); }

uint32_t yiq(uint8_t b, const uint32_t ncc[12]) {
  const int y = static_cast<int>((ncc[(b >> 4) >> 2] >> (8 * ((b >> 4) & 3))) & 0xFF);
  const uint32_t i = ncc[4 + ((b >> 2) & 3)], q = ncc[8 + (b & 3)];
  const int c[3] = {y + nineBits(i >> 18) + nineBits(q >> 18), y + nineBits(i >> 9) + nineBits(q >> 9),
                    y + nineBits(i) + nineBits(q)};
  return static_cast<uint32_t>(std::clamp(c[0], 0, 255)) << 16 | static_cast<uint32_t>(std::clamp(c[1], 0, 255)) << 8 |
         static_cast<uint32_t>(std::clamp(c[2], 0, 255));
}

uint32_t widen(uint32_t v, int bits) {
  // Repeats the channel's bits downwards, so the largest value becomes 255.
  uint32_t out = 0;
  // Example with 3 bits and v=5: shifts 5, 2 and -1 give 0xA0|0x14|0x02 = 182, and v=7 gives 255.
  for (int shift = 8 - bits; shift > -bits; shift -= bits) out |= shift >= 0 ? v << shift : v >> -shift;
  return out & 0xFF;
}

uint32_t rgb332(uint8_t b) { return widen(b >> 5, 3) << 16 | widen((b >> 2) & 7, 3) << 8 | widen(b & 3, 2); }
uint32_t grey(uint32_t v) { return v << 16 | v << 8 | v; }
}  // namespace

// Stops with false at an unknown format, keeping any texels already written to out.
bool platDecodeTexels(int32_t format, const uint8_t* src, int count, const uint32_t ncc[12],
                      const uint32_t palette[256], uint32_t* out) {
  for (int i = 0; i < count; ++i) {
    const uint8_t b = src[platTexBytesPerTexel(format) == 2 ? 2 * i : i];
    const uint8_t hi = platTexBytesPerTexel(format) == 2 ? src[2 * i + 1] : 0;
    // 16-bit texels are read low byte first.
    const uint32_t word = uint32_t{hi} << 8 | b;
    uint32_t argb;
    switch (format) {
      case PGR_TEXFMT_RGB_332: argb = 0xFF000000u | rgb332(b); break;
      case PGR_TEXFMT_YIQ_422: argb = 0xFF000000u | yiq(b, ncc); break;
      case PGR_TEXFMT_ALPHA_8: argb = uint32_t{b} << 24 | grey(b); break;
      case PGR_TEXFMT_INTENSITY_8: argb = 0xFF000000u | grey(b); break;
      case PGR_TEXFMT_ALPHA_INTENSITY_44: argb = widen(b >> 4, 4) << 24 | grey(widen(b & 15, 4)); break;
      // The palette's top byte is dropped, so these texels are always opaque.
      case PGR_TEXFMT_P_8: argb = 0xFF000000u | (palette[b] & 0xFFFFFF); break;
      case PGR_TEXFMT_ARGB_8332: argb = uint32_t{hi} << 24 | rgb332(b); break;
      case PGR_TEXFMT_AYIQ_8422: argb = uint32_t{hi} << 24 | yiq(b, ncc); break;
      case PGR_TEXFMT_RGB_565:
        argb = 0xFF000000u | widen(word >> 11, 5) << 16 | widen((word >> 5) & 63, 6) << 8 | widen(word & 31, 5);
        break;
      case PGR_TEXFMT_ARGB_1555:
        // The single alpha bit becomes fully opaque or fully transparent.
        argb = ((word & 0x8000) ? 0xFF000000u : 0u) | widen((word >> 10) & 31, 5) << 16 |
               widen((word >> 5) & 31, 5) << 8 | widen(word & 31, 5);
        break;
      case PGR_TEXFMT_ARGB_4444:
        argb = widen(word >> 12, 4) << 24 | widen((word >> 8) & 15, 4) << 16 | widen((word >> 4) & 15, 4) << 8 |
               widen(word & 15, 4);
        break;
      case PGR_TEXFMT_ALPHA_INTENSITY_88: argb = uint32_t{hi} << 24 | grey(b); break;
      case PGR_TEXFMT_AP_88: argb = uint32_t{hi} << 24 | (palette[b] & 0xFFFFFF); break;
      default: return false;
    }
    out[i] = argb;
  }
  return true;
}
