// Read-back packing shared by the GL devices: eight pixels a step with SSE2 (the x86-64 baseline).
#include "platform/gl_pixels.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

void platPackRgbaPixels(const uint8_t* rgba, uint16_t* out, size_t count, const unsigned drop[3],
                        const unsigned shift[3]) {
  // The SSE2 loop and the scalar tail share x, so the tail starts where the eight-pixel steps
  // stopped. For count 13, pixels 0 to 7 go through SSE2 and 8 to 12 through the tail.
  size_t x = 0;
#ifdef __SSE2__
  const __m128i byteMask = _mm_set1_epi32(0xFF), bias = _mm_set1_epi32(0x8000), unbias = _mm_set1_epi16(-0x8000);
  __m128i dropBy[3], shiftBy[3];
  for (int c = 0; c < 3; ++c) {
    // The shift intrinsics used below take their count from the low bits of a register, so each
    // channel's count is loaded once.
    dropBy[c] = _mm_cvtsi32_si128(static_cast<int>(drop[c]));
    shiftBy[c] = _mm_cvtsi32_si128(static_cast<int>(shift[c]));
  }
  auto four = [&](const uint8_t* p) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // Each 32-bit lane holds one pixel with red in its low byte. Alpha, the top byte, is never
    // read.
    const __m128i r = _mm_and_si128(v, byteMask), g = _mm_and_si128(_mm_srli_epi32(v, 8), byteMask),
                  b = _mm_and_si128(_mm_srli_epi32(v, 16), byteMask);
    const __m128i word = _mm_or_si128(_mm_sll_epi32(_mm_srl_epi32(r, dropBy[0]), shiftBy[0]),
                        _mm_or_si128(_mm_sll_epi32(_mm_srl_epi32(g, dropBy[1]), shiftBy[1]),
                                     _mm_sll_epi32(_mm_srl_epi32(b, dropBy[2]), shiftBy[2])));
    // Below 65,536: moved down by 0x8000 it packs into signed 16 bits without saturating.
    return _mm_sub_epi32(word, bias);
  };
  for (; x + 8 <= count; x += 8) {
    // Example: 0xF800 becomes 0x7800 after the bias, packs unchanged, and the xor with 0x8000
    // turns it back into 0xF800.
    const __m128i packed = _mm_packs_epi32(four(rgba + 4 * x), four(rgba + 4 * x + 16));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_xor_si128(packed, unbias));
  }
#endif
  for (; x < count; ++x) {
    const uint8_t* p = rgba + 4 * x;
    // The same formula for one pixel. With drop {3,2,3} and shift {11,5,0} it gives 565.
    out[x] = static_cast<uint16_t>((unsigned{p[0]} >> drop[0]) << shift[0] | (unsigned{p[1]} >> drop[1]) << shift[1] |
                                   (unsigned{p[2]} >> drop[2]) << shift[2]);
  }
}
