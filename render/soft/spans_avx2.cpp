// Span routines of the shade-table colour path sixteen pixels a step (AVX2), for processors that have
// it: the same frame and depth buffer as the per-pixel routines. (On the wide colour path the eight-pixel
// routines measured faster.) Built with AVX2 enabled, so nothing here may be shared code: all of
// it stays in this file, and only the instantiations below are called from outside.
#include "render/soft/spans_internal.h"

#include <immintrin.h>

#include <cstdint>

namespace {
constexpr int LANES = 16;

inline __m256i splat32(uint32_t v) { return _mm256_set1_epi32(static_cast<int>(v)); }
inline __m256i splat16(uint32_t v) { return _mm256_set1_epi16(static_cast<short>(static_cast<uint16_t>(v))); }
// Multiples of a 32-bit step in the order that packing two vectors within their halves undoes: the
// first vector holds pixels 0-3 and 8-11, the second 4-7 and 12-15.
inline __m256i steps32(uint32_t step, uint32_t first) {
  auto at = [&](uint32_t i) { return static_cast<int>((first + i) * step); };
  return _mm256_set_epi32(at(11), at(10), at(9), at(8), at(3), at(2), at(1), at(0));
}
// 0, step, ... 15 step in 16-bit lanes, wrapping.
inline __m256i steps16(uint32_t step) {
  auto at = [&](uint32_t i) { return static_cast<short>(static_cast<uint16_t>(i * step)); };
  return _mm256_set_epi16(at(15), at(14), at(13), at(12), at(11), at(10), at(9), at(8), at(7), at(6), at(5), at(4),
                          at(3), at(2), at(1), at(0));
}

// Sixteen 16-bit words fetched one by one and put together in general registers; only the first eight
// when the rest lie past the span (short spans are common: fetching for nothing would cost more than
// the wider step saves).
template <class Word>
inline __m256i fromWords(Word word, bool upper) {
  auto quad = [&](int k) {
    return static_cast<long long>(static_cast<uint64_t>(word(k)) | static_cast<uint64_t>(word(k + 1)) << 16 |
                                  static_cast<uint64_t>(word(k + 2)) << 32 | static_cast<uint64_t>(word(k + 3)) << 48);
  };
  const __m128i low = _mm_set_epi64x(quad(4), quad(0));
  return _mm256_set_m128i(upper ? _mm_set_epi64x(quad(12), quad(8)) : _mm_setzero_si128(), low);
}

// Pixels 0-15 of two vectors of 32-bit lanes (ordered as steps32 makes them) in one of 16-bit lanes;
// the values must fit 16 signed bits.
inline __m256i pack16(__m256i a, __m256i b) { return _mm256_packs_epi32(a, b); }

template <SpanKind K>
void drawBatch16(const SpanBatch* batch, const SpanRecord* spans) {
  using Kind = SpanKindOf<K>;
  constexpr bool testDepth = Kind::testDepth, writeDepth = Kind::writeDepth, blend = Kind::blend;
  constexpr bool textured = Kind::textured;
  const CurrentTexture tex = gTex;
  const uint16_t* ramp = gLiquidRamp;
  const uint32_t uStep = static_cast<uint32_t>(batch->uStep), vStep = static_cast<uint32_t>(batch->vStep);
  const uint32_t iStep = static_cast<uint32_t>(batch->intensityStep);
  const uint32_t zStep = static_cast<uint32_t>(batch->depthStep);

  const __m256i u16 = splat32(uStep * 16), v16 = splat32(vStep * 16), i16 = splat32(iStep * 16);
  const __m256i z16 = splat16(zStep * 16);
  const __m256i uA = steps32(uStep, 0), uB = steps32(uStep, 4), vA = steps32(vStep, 0), vB = steps32(vStep, 4);
  const __m256i iA = steps32(iStep, 0), iB = steps32(iStep, 4);
  const __m256i zLanes = steps16(zStep);
  const __m256i wMask = splat16(static_cast<uint32_t>(tex.widthMask16) >> 16);
  const __m256i hMask = splat16(static_cast<uint32_t>(tex.heightMask16) >> 16);
  const __m128i wShift = _mm_cvtsi32_si128(tex.widthShift);
  const __m256i laneIndex = _mm256_set_epi16(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
  const __m256i allOnes = _mm256_set1_epi32(-1);

  for (int n = 0; n < batch->spanCount; ++n) {
    const SpanRecord& s = spans[n];
    const int count = s.count;
    if (!spanIsForVectors<K, false>(batch, spans, n, LANES)) continue;
    uint16_t* const fb = gFrameBuffer + s.offset;
    int16_t* const zb = gDepthBuffer + s.offset;
    __m256i u[2], v[2], in[2], z = _mm256_setzero_si256();
    if constexpr (textured) {
      u[0] = _mm256_add_epi32(splat32(s.u), uA);
      u[1] = _mm256_add_epi32(splat32(s.u), uB);
      v[0] = _mm256_add_epi32(splat32(s.v), vA);
      v[1] = _mm256_add_epi32(splat32(s.v), vB);
    }
    in[0] = _mm256_add_epi32(splat32(static_cast<uint32_t>(s.intensity)), iA);
    in[1] = _mm256_add_epi32(splat32(static_cast<uint32_t>(s.intensity)), iB);
    if constexpr (testDepth) z = _mm256_add_epi16(splat16(static_cast<uint32_t>(s.depth)), zLanes);
    // One shade row for a span on one level from end to end.
    const uint16_t* flatRow = textured ? flatShadeRow(tex.shades, s, batch->intensityStep) : nullptr;

    for (int i = 0; i < count; i += LANES) {
      const int left = count - i;
      uint16_t* const f = fb + i;
      int16_t* const zp = zb + i;
      __m256i vis = left >= LANES ? allOnes : _mm256_cmpgt_epi16(_mm256_set1_epi16(static_cast<short>(left)), laneIndex);
      if constexpr (testDepth) {
        const __m256i old = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(zp));
        vis = _mm256_and_si256(vis, _mm256_cmpgt_epi16(old, z));
        if constexpr (writeDepth)
          _mm256_storeu_si256(reinterpret_cast<__m256i*>(zp), _mm256_blendv_epi8(old, z, vis));
      }
      const uint32_t bits = static_cast<uint32_t>(_mm256_movemask_epi8(vis));
      const bool upper = left > LANES / 2;
      if (bits != 0) {
        uint64_t index[4] = {0, 0, 0, 0};
        if constexpr (textured) {
          const __m256i col = _mm256_and_si256(pack16(_mm256_srai_epi32(u[0], 16), _mm256_srai_epi32(u[1], 16)), wMask);
          const __m256i row = _mm256_and_si256(pack16(_mm256_srai_epi32(v[0], 16), _mm256_srai_epi32(v[1], 16)), hMask);
          const __m256i at = _mm256_add_epi16(_mm256_sll_epi16(row, wShift), col);
          const __m128i lo = _mm256_castsi256_si128(at), hi = _mm256_extracti128_si256(at, 1);
          index[0] = static_cast<uint64_t>(_mm_cvtsi128_si64(lo));
          index[1] = static_cast<uint64_t>(_mm_extract_epi64(lo, 1));
          index[2] = static_cast<uint64_t>(_mm_cvtsi128_si64(hi));
          index[3] = static_cast<uint64_t>(_mm_extract_epi64(hi, 1));
        }
        auto at = [&](int k) { return static_cast<uint32_t>(index[k >> 2] >> (16 * (k & 3))) & 0xffff; };
        __m256i colour;
        if (textured && flatRow) {
          colour = fromWords([&](int k) { return flatRow[tex.texels[at(k)]]; }, upper);
        } else {
          // Shade rows (level * 256) or ramp entries, in 16-bit lanes.
          const __m256i lv =
              K == K_LIQUID
                  ? pack16(_mm256_and_si256(_mm256_srli_epi32(in[0], 8), splat32(255)),
                           _mm256_and_si256(_mm256_srli_epi32(in[1], 8), splat32(255)))
                  : _mm256_slli_epi16(pack16(_mm256_and_si256(_mm256_srli_epi32(in[0], 9), splat32(15)),
                                             _mm256_and_si256(_mm256_srli_epi32(in[1], 9), splat32(15))),
                                      8);
          alignas(32) uint16_t level[LANES];
          _mm256_store_si256(reinterpret_cast<__m256i*>(level), lv);
          colour = fromWords([&](int k) {
            if constexpr (K == K_LIQUID) return ramp[level[k]];
            else return tex.shades[level[k] + tex.texels[at(k)]];
          }, upper);
        }
        const __m256i old = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(f));
        if constexpr (blend) colour = _mm256_or_si256(colour, old);
        if (bits != 0xffffffffu) colour = _mm256_blendv_epi8(old, colour, vis);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(f), colour);
      }
      for (int h = 0; h < 2; ++h) {
        if constexpr (textured) {
          u[h] = _mm256_add_epi32(u[h], u16);
          v[h] = _mm256_add_epi32(v[h], v16);
        }
        in[h] = _mm256_add_epi32(in[h], i16);
      }
      if constexpr (testDepth) z = _mm256_add_epi16(z, z16);
    }
  }
}
}  // namespace

template <SpanKind K>
void drawSpansAvx2(const SpanBatch* batch, const SpanRecord* spans) {
  if (gAvx512Spans) drawShadeSpansAvx512<K>(batch, spans);
  else drawBatch16<K>(batch, spans);
}

#define KV_INSTANTIATE(K) template void drawSpansAvx2<K>(const SpanBatch*, const SpanRecord*);
KV_INSTANTIATE(K_DEPTH) KV_INSTANTIATE(K_NODEPTH) KV_INSTANTIATE(K_TRANSLUCENT) KV_INSTANTIATE(K_ADDITIVE)
KV_INSTANTIATE(K_LIQUID)
#undef KV_INSTANTIATE
