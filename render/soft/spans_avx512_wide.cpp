// Span routines of the wide colour path sixteen pixels a step (AVX-512), for processors that have it and
// textures that keep each texel's palette entry: the same frame and depth buffer as the per-pixel
// routines. Built with AVX-512 enabled, so nothing here may be shared code: all of it stays in this
// file, and only the instantiations below are called from outside.
#include "render/soft/spans_internal.h"

// GCC 12 warns about the deliberately undefined first operand inside some of these intrinsics.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop
#else
#include <immintrin.h>
#endif

#include <cstdint>

namespace {
constexpr int LANES = 16;

inline __m512i splat32(uint32_t v) { return _mm512_set1_epi32(static_cast<int>(v)); }
inline __m256i splat16(uint32_t v) { return _mm256_set1_epi16(static_cast<short>(static_cast<uint16_t>(v))); }
// Red and blue colour words side by side in one 32-bit word (red high), so one multiply serves both.
inline uint32_t redBlue(uint32_t red, uint32_t blue) { return red << 16 | (blue & 0xffff); }

// The colour of sixteen pixels from their palette entries (0x..RRGGBB in 32-bit lanes) and their colour
// words: red and blue as the two halves of a 32-bit lane, green in the low half. Each channel is
// byte * colour >> 16 kept to 0..127 (a byte times a signed 16-bit word, high half, never exceeds 127,
// so only the lower bound needs a clamp), reduced to the channel's width and moved into place.
template <class F>
[[gnu::always_inline]] inline __m256i colourOf(__m512i entries, __m512i rb, __m512i g) {
  static_assert(F::BLUE_SHIFT == 0 && F::RED_SHIFT + 8 - F::RED_LOSS <= 16, "red on top, blue at the bottom");
  // Moving red (in the upper half) down into place must leave nothing of blue (below 128) behind.
  constexpr int RED_DOWN = 15 - F::RED_SHIFT + F::RED_LOSS;
  static_assert(RED_DOWN >= 7 && F::BLUE_LOSS >= 1 && F::GREEN_SHIFT + 1 >= F::GREEN_LOSS, "shifts of the formats");
  const __m512i zero = _mm512_setzero_si512();
  const __m512i bytesRB = _mm512_and_si512(entries, splat32(0x00ff00ff));
  // Byte 1 of each entry alone in its lane (the byte shuffle counts within 16-byte blocks).
  const __m512i greenBytes = _mm512_set4_epi32(static_cast<int>(0x8080800du), static_cast<int>(0x80808009u),
                                               static_cast<int>(0x80808005u), static_cast<int>(0x80808001u));
  const __m512i bytesG = _mm512_shuffle_epi8(entries, greenBytes);
  const __m512i cRB = _mm512_max_epi16(_mm512_mulhi_epi16(bytesRB, rb), zero);
  const __m512i cG = _mm512_max_epi16(_mm512_mulhi_epi16(bytesG, g), zero);
  // Red from the upper half, blue from the lower: red's field and everything above it come from the
  // first shift, the rest (blue, and zeros where green goes) from the second.
  const __m512i red = _mm512_srli_epi32(cRB, RED_DOWN);
  const __m512i blue = _mm512_srli_epi32(cRB, F::BLUE_LOSS - 1);
  const __m512i green = _mm512_slli_epi32(cG, F::GREEN_SHIFT + 1 - F::GREEN_LOSS);
  const __m512i rbPixel = _mm512_ternarylogic_epi32(red, blue, splat32((0xffffu << F::RED_SHIFT) & 0xffff), 0xe4);
  const __m512i pixel =
      _mm512_ternarylogic_epi32(rbPixel, green, splat32((0xffu >> F::GREEN_LOSS) << F::GREEN_SHIFT), 0xf8);
  __m256i pixels = _mm512_cvtepi32_epi16(pixel);
  // Kept in a register: the compiler would otherwise fold the narrowing into the masked store, and that
  // form of the instruction is several times slower on the processors measured.
  asm("" : "+v"(pixels));
  return pixels;
}

// Palette entries of sixteen texels (or of the first eight, the rest left zero, when the span has no
// more), loaded one by one and put together two to a 64-bit word.
[[gnu::always_inline]] inline __m512i entriesOf(const uint32_t* colours, __m512i index, bool upper) {
  const __m256i at16 = _mm512_cvtepi32_epi16(index);
  const __m128i lo = _mm256_castsi256_si128(at16);
  const uint64_t words[2] = {static_cast<uint64_t>(_mm_cvtsi128_si64(lo)),
                             static_cast<uint64_t>(_mm_extract_epi64(lo, 1))};
  auto at = [](uint64_t word, int k) { return static_cast<uint32_t>(word >> (16 * k)) & 0xffff; };
  auto pair = [&](uint64_t word, int k) {
    return static_cast<long long>(colours[at(word, k)] | static_cast<uint64_t>(colours[at(word, k + 1)]) << 32);
  };
  const __m256i low = _mm256_set_epi64x(pair(words[1], 2), pair(words[1], 0), pair(words[0], 2), pair(words[0], 0));
  if (!upper) return _mm512_castsi256_si512(low);
  const __m128i hi = _mm256_extracti128_si256(at16, 1);
  const uint64_t more[2] = {static_cast<uint64_t>(_mm_cvtsi128_si64(hi)), static_cast<uint64_t>(_mm_extract_epi64(hi, 1))};
  const __m256i high = _mm256_set_epi64x(pair(more[1], 2), pair(more[1], 0), pair(more[0], 2), pair(more[0], 0));
  return _mm512_inserti64x4(_mm512_castsi256_si512(low), high, 1);
}

template <SpanKind K, class F>
void drawBatch16(const SpanBatch* batch, const SpanRecord* spans) {
  using Kind = SpanKindOf<K>;
  static_assert(!Kind::blend && Kind::textured, "the wide colour path draws solid textured spans only");
  constexpr bool testDepth = Kind::testDepth, writeDepth = Kind::writeDepth;
  const CurrentTexture tex = gTex;
  const uint32_t* const colours = tex.colours;
  const uint32_t uStep = static_cast<uint32_t>(batch->uStep), vStep = static_cast<uint32_t>(batch->vStep);
  const uint32_t zStep = static_cast<uint32_t>(batch->depthStep);
  const uint32_t stepRB = redBlue(static_cast<uint32_t>(batch->colourStepR), static_cast<uint32_t>(batch->colourStepGB));
  const uint32_t stepG = static_cast<uint32_t>(batch->colourStepGB) >> 16;

  // Lane k holds pixel k: k times each step, wrapping as the per-pixel walk does (16-bit words for depth
  // and colours, so each word wraps on its own).
  const __m512i iota32 = _mm512_set_epi32(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
  const __m512i iotaWords = _mm512_or_si512(iota32, _mm512_slli_epi32(iota32, 16));
  const __m256i iota16 = _mm512_cvtepi32_epi16(iota32);
  const __m512i uLanes = _mm512_mullo_epi32(splat32(uStep), iota32), vLanes = _mm512_mullo_epi32(splat32(vStep), iota32);
  const __m512i rbLanes = _mm512_mullo_epi16(splat32(stepRB), iotaWords);
  const __m512i gLanes = _mm512_mullo_epi16(splat32(stepG), iotaWords);
  const __m256i zLanes = _mm256_mullo_epi16(splat16(zStep), iota16);
  const __m512i uGroup = splat32(uStep * LANES), vGroup = splat32(vStep * LANES);
  const __m512i rbGroup = _mm512_slli_epi16(splat32(stepRB), 4), gGroup = _mm512_slli_epi16(splat32(stepG), 4);
  const __m256i zGroup = splat16(zStep * LANES);
  // Texel index: row (v's whole part, masked) above the column (u's, masked). Narrow textures only, so
  // the width's shift is below 16 and the row lands in place with one shift right.
  const __m512i wMask = splat32(static_cast<uint32_t>(tex.widthMask16)), hMask = splat32(static_cast<uint32_t>(tex.heightMask16));
  const __m128i rowShift = _mm_cvtsi32_si128(16 - tex.widthShift);

  for (int n = 0; n < batch->spanCount; ++n) {
    // Masked loads and stores never touch a pixel past the span, so no span needs the end-of-buffer
    // fall-back (one lane a group as far as that check goes).
    if (!spanIsForVectors<K, true>(batch, spans, n, 1)) continue;
    const SpanRecord& s = spans[n];
    const int count = s.count;
    uint16_t* const fb = gFrameBuffer + s.offset;
    int16_t* const zb = gDepthBuffer + s.offset;
    __m512i u = _mm512_add_epi32(splat32(s.u), uLanes), v = _mm512_add_epi32(splat32(s.v), vLanes);
    __m512i rb = _mm512_add_epi16(splat32(redBlue(static_cast<uint32_t>(s.colourR), static_cast<uint32_t>(s.colourGB))), rbLanes);
    __m512i g = _mm512_add_epi16(splat32(static_cast<uint32_t>(s.colourGB) >> 16), gLanes);
    __m256i z = _mm256_add_epi16(splat16(static_cast<uint32_t>(s.depth)), zLanes);

    for (int i = 0; i < count; i += LANES) {
      const int left = count - i;
      __mmask16 vis = left >= LANES ? static_cast<__mmask16>(0xffff) : static_cast<__mmask16>((1u << left) - 1);
      if constexpr (testDepth) {
        const __m256i old = _mm256_maskz_loadu_epi16(vis, zb + i);
        vis = _mm256_mask_cmpgt_epi16_mask(vis, old, z);
        if constexpr (writeDepth) _mm256_mask_storeu_epi16(zb + i, vis, z);
      }
      if (vis != 0) {
        const __m512i col = _mm512_srli_epi32(_mm512_and_si512(u, wMask), 16);
        const __m512i row = _mm512_srl_epi32(_mm512_and_si512(v, hMask), rowShift);
        const __m512i entries = entriesOf(colours, _mm512_add_epi32(row, col), left > LANES / 2);
        _mm256_mask_storeu_epi16(fb + i, vis, colourOf<F>(entries, rb, g));
      }
      u = _mm512_add_epi32(u, uGroup);
      v = _mm512_add_epi32(v, vGroup);
      rb = _mm512_add_epi16(rb, rbGroup);
      g = _mm512_add_epi16(g, gGroup);
      if constexpr (testDepth) z = _mm256_add_epi16(z, zGroup);
    }
  }
}
}  // namespace

template <SpanKind K, class F>
void drawWideSpansAvx512(const SpanBatch* batch, const SpanRecord* spans) {
  drawBatch16<K, F>(batch, spans);
}

#define KV_INSTANTIATE(K, F) template void drawWideSpansAvx512<K, F>(const SpanBatch*, const SpanRecord*);
KV_INSTANTIATE(K_DEPTH, Rgb565) KV_INSTANTIATE(K_DEPTH, Rgb555) KV_INSTANTIATE(K_NODEPTH, Rgb565)
KV_INSTANTIATE(K_NODEPTH, Rgb555)
#undef KV_INSTANTIATE
