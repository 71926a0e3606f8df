// Span routines of the shade-table colour path sixteen pixels a step with AVX-512 (word lanes and mask
// registers), for processors that have it: the same frame and depth buffer as the per-pixel routines.
// Built with AVX-512 enabled, so nothing here may be shared code: all of it stays in this file, and only
// the instantiations below are called from outside (by the AVX2 routines, after a run-time check).

// GCC 12's AVX-512 intrinsics leave the lanes an operation does not write to a self-initialised
// variable, which its uninitialised-value warnings then report; no lane of that kind is read here.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include "render/soft/spans_internal.h"

#include <immintrin.h>

#include <cstdint>

#define KV_INLINE inline __attribute__((always_inline))

namespace {
constexpr int LANES = 16;

// Four pixels in one 64-bit word, word k first.
template <class Word>
KV_INLINE uint64_t quad(Word word, int k) {
  return static_cast<uint64_t>(word(k)) | static_cast<uint64_t>(word(k + 1)) << 16 |
         static_cast<uint64_t>(word(k + 2)) << 32 | static_cast<uint64_t>(word(k + 3)) << 48;
}

// Sixteen 16-bit words fetched one by one and put together in general registers; only the first eight
// when no more are needed (short spans are common: fetching for nothing would cost more than the wider
// step saves).
template <class Word>
KV_INLINE __m256i fromWords(Word word, bool upper) {
  const __m128i low = _mm_set_epi64x(static_cast<long long>(quad(word, 4)), static_cast<long long>(quad(word, 0)));
  const __m128i high = upper ? _mm_set_epi64x(static_cast<long long>(quad(word, 12)), static_cast<long long>(quad(word, 8)))
                             : _mm_setzero_si128();
  return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
}

// Eight 8-bit values fetched one by one, in one 64-bit word.
template <class Byte>
KV_INLINE uint64_t octet(Byte byte, int k) {
  const uint64_t low = static_cast<uint64_t>(byte(k)) | static_cast<uint64_t>(byte(k + 1)) << 8 |
                       static_cast<uint64_t>(byte(k + 2)) << 16 | static_cast<uint64_t>(byte(k + 3)) << 24;
  const uint64_t high = static_cast<uint64_t>(byte(k + 4)) | static_cast<uint64_t>(byte(k + 5)) << 8 |
                        static_cast<uint64_t>(byte(k + 6)) << 16 | static_cast<uint64_t>(byte(k + 7)) << 24;
  return low | high << 32;
}

// A table of 256 16-bit entries (a shade row or a liquid ramp) held in eight registers, looked up
// sixteen lanes at once: each permute covers 64 entries, bits 6 and 7 of the index choose among them.
struct Table256 {
  __m512i t[8];
  KV_INLINE void load(const uint16_t* row) {
#pragma GCC unroll 8
    for (int j = 0; j < 8; ++j) t[j] = _mm512_loadu_si512(row + 32 * j);
  }
  // Entries at the indices (0-255) in 16-bit lanes 0-15.
  KV_INLINE __m256i at(__m512i index) const {
    const __m512i a = _mm512_permutex2var_epi16(t[0], index, t[1]);
    const __m512i b = _mm512_permutex2var_epi16(t[2], index, t[3]);
    const __m512i c = _mm512_permutex2var_epi16(t[4], index, t[5]);
    const __m512i d = _mm512_permutex2var_epi16(t[6], index, t[7]);
    const __mmask32 bit6 = _mm512_test_epi16_mask(index, _mm512_set1_epi16(64));
    const __mmask32 bit7 = _mm512_test_epi16_mask(index, _mm512_set1_epi16(128));
    const __m512i low = _mm512_mask_mov_epi16(a, bit6, b), high = _mm512_mask_mov_epi16(c, bit6, d);
    return _mm512_castsi512_si256(_mm512_mask_mov_epi16(low, bit7, high));
  }
};

template <SpanKind K>
void drawBatch512(const SpanBatch* batch, const SpanRecord* spans) {
  using Kind = SpanKindOf<K>;
  constexpr bool testDepth = Kind::testDepth, writeDepth = Kind::writeDepth, blend = Kind::blend;
  constexpr bool textured = Kind::textured;
  const CurrentTexture tex = gTex;
  const uint16_t* ramp = gLiquidRamp;
  const int32_t uStep = batch->uStep, vStep = batch->vStep, iStep = batch->intensityStep;

  // Pixel k of a group in lane k; the lanes' offsets are the step times k (wrapping, as the per-pixel
  // walk's sums do).
  const __m512i pixel = _mm512_set_epi32(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
  const __m512i uLanes = _mm512_mullo_epi32(_mm512_set1_epi32(uStep), pixel);
  const __m512i vLanes = _mm512_mullo_epi32(_mm512_set1_epi32(vStep), pixel);
  const __m512i iLanes = _mm512_mullo_epi32(_mm512_set1_epi32(iStep), pixel);
  const __m512i u16 = _mm512_slli_epi32(_mm512_set1_epi32(uStep), 4);
  const __m512i v16 = _mm512_slli_epi32(_mm512_set1_epi32(vStep), 4);
  const __m512i i16 = _mm512_slli_epi32(_mm512_set1_epi32(iStep), 4);
  const __m256i zStep = _mm256_set1_epi16(static_cast<short>(batch->depthStep));
  const __m256i z16 = _mm256_slli_epi16(zStep, 4);
  const __m256i zLanes = _mm256_mullo_epi16(zStep, _mm512_cvtepi32_epi16(pixel));
  // The high halves of u (words 0-15) and v (words 16-31) of sixteen pixels in one vector, masked to the
  // texture and the row moved up by the width's shift: the index is the sum of the two halves.
  const __m512i wholeParts = _mm512_set_epi16(63, 61, 59, 57, 55, 53, 51, 49, 47, 45, 43, 41, 39, 37, 35, 33, 31, 29,
                                              27, 25, 23, 21, 19, 17, 15, 13, 11, 9, 7, 5, 3, 1);
  const __m512i coordMask = _mm512_inserti64x4(
      _mm512_set1_epi16(static_cast<short>(static_cast<uint32_t>(tex.widthMask16) >> 16)),
      _mm256_set1_epi16(static_cast<short>(static_cast<uint32_t>(tex.heightMask16) >> 16)), 1);
  const __m512i coordShift =
      _mm512_inserti64x4(_mm512_setzero_si512(), _mm256_set1_epi16(static_cast<short>(tex.widthShift)), 1);

  // The shade row of the last span on one level (or the liquid ramp), in registers.
  Table256 table;
  const uint16_t* tableRow = nullptr;
  if constexpr (K == K_LIQUID) table.load(ramp);
  uint16_t* const frame = gFrameBuffer;
  int16_t* const depth = gDepthBuffer;
  const int spanCount = batch->spanCount;
  const int64_t depthStep = batch->depthStep;
  for (int n = 0; n < spanCount; ++n) {
    const SpanRecord& s = spans[n];
    // The depth and pixels of a span a few records on (a row further on, out of the cache after a jump
    // between triangles).
    if (n + PREFETCH_AHEAD < spanCount) {
      const unsigned ahead = static_cast<unsigned>(spans[n + PREFETCH_AHEAD].offset);
      if (ahead < static_cast<unsigned>(FRAME_PIXELS)) {
        if constexpr (testDepth) __builtin_prefetch(depth + ahead, 0, 3);
        __builtin_prefetch(frame + ahead, 0, 3);
      }
    }
    const int count = s.count;
    // A span outside the frame is refused (the set-up never makes one). The loads and stores below are
    // masked to the span, so none reaches past the buffers' end.
    if (static_cast<unsigned>(count - 1) >= 1024u || static_cast<unsigned>(s.offset) > static_cast<unsigned>(FRAME_PIXELS - count))
      continue;
    // Depth is linear along a span: with both ends inside 0..0x7fff no pixel needs the clamp; otherwise the
    // span is drawn pixel by pixel.
    if constexpr (testDepth) {
      const int64_t zLast = s.depth + (count - 1) * depthStep;
      if ((static_cast<uint64_t>(static_cast<int64_t>(s.depth)) | static_cast<uint64_t>(zLast)) > 0x7fff) {
        SpanBatch one = *batch;
        one.spanCount = 1;
        drawSpansScalar<K, false>(&one, &s);
        continue;
      }
    }
    uint16_t* const fb = frame + s.offset;
    int16_t* const zb = depth + s.offset;
    __m512i u = _mm512_setzero_si512(), v = _mm512_setzero_si512();
    if constexpr (textured) {
      u = _mm512_add_epi32(_mm512_set1_epi32(static_cast<int>(s.u)), uLanes);
      v = _mm512_add_epi32(_mm512_set1_epi32(static_cast<int>(s.v)), vLanes);
    }
    __m512i in = _mm512_add_epi32(_mm512_set1_epi32(s.intensity), iLanes);
    __m256i z = _mm256_setzero_si256();
    if constexpr (testDepth) z = _mm256_add_epi16(_mm256_set1_epi16(static_cast<short>(s.depth)), zLanes);
    // One shade row for a span on one level from end to end.
    const uint16_t* flatRow = textured ? flatShadeRow(tex.shades, s, batch->intensityStep) : nullptr;
    if (flatRow && flatRow != tableRow) {
      table.load(flatRow);
      tableRow = flatRow;
    }

    for (int i = 0; i < count; i += LANES) {
      const int left = count - i;
      uint16_t* const f = fb + i;
      int16_t* const zp = zb + i;
      // The pixels of the group inside the span, then those the depth test lets through.
      __mmask16 vis = static_cast<__mmask16>(_bzhi_u32(0xffffu, static_cast<unsigned>(left < LANES ? left : LANES)));
      if constexpr (testDepth) {
        const __m256i old = _mm256_maskz_loadu_epi16(vis, zp);
        vis = _mm256_mask_cmpgt_epi16_mask(vis, old, z);
        if constexpr (writeDepth) _mm256_mask_storeu_epi16(zp, vis, z);
      }
      if (vis != 0) {
        const bool upper = left > LANES / 2;
        alignas(32) uint16_t index[LANES];
        if constexpr (textured) {
          const __m512i coords =
              _mm512_sllv_epi16(_mm512_and_si512(_mm512_permutex2var_epi16(u, wholeParts, v), coordMask), coordShift);
          _mm256_store_si256(reinterpret_cast<__m256i*>(index),
                             _mm256_add_epi16(_mm512_castsi512_si256(coords), _mm512_extracti64x4_epi64(coords, 1)));
        }
        __m256i colour;
        if constexpr (K == K_LIQUID) {
          colour = table.at(_mm512_castsi256_si512(
              _mm512_cvtepi32_epi16(_mm512_and_si512(_mm512_srli_epi32(in, 8), _mm512_set1_epi32(255)))));
        } else if (flatRow) {
          auto texel = [&](int k) __attribute__((always_inline)) { return tex.texels[index[k]]; };
          const __m128i texels = _mm_set_epi64x(upper ? static_cast<long long>(octet(texel, 8)) : 0,
                                                static_cast<long long>(octet(texel, 0)));
          colour = table.at(_mm512_castsi256_si512(_mm256_cvtepu8_epi16(texels)));
        } else {
          // Shade rows (level * 256) in 16-bit lanes.
          const __m512i lv = _mm512_and_si512(_mm512_srli_epi32(in, 1), _mm512_set1_epi32(15 << 8));
          alignas(32) uint16_t level[LANES];
          _mm256_store_si256(reinterpret_cast<__m256i*>(level), _mm512_cvtepi32_epi16(lv));
          colour = fromWords([&](int k) __attribute__((always_inline)) { return tex.shades[level[k] + tex.texels[index[k]]]; },
                             upper);
        }
        if constexpr (blend) colour = _mm256_or_si256(colour, _mm256_maskz_loadu_epi16(vis, f));
        _mm256_mask_storeu_epi16(f, vis, colour);
      }
      if constexpr (textured) {
        u = _mm512_add_epi32(u, u16);
        v = _mm512_add_epi32(v, v16);
      }
      in = _mm512_add_epi32(in, i16);
      if constexpr (testDepth) z = _mm256_add_epi16(z, z16);
    }
  }
}
}  // namespace

template <SpanKind K>
void drawShadeSpansAvx512(const SpanBatch* batch, const SpanRecord* spans) {
  drawBatch512<K>(batch, spans);
}

#define KV_INSTANTIATE(K) template void drawShadeSpansAvx512<K>(const SpanBatch*, const SpanRecord*);
KV_INSTANTIATE(K_DEPTH) KV_INSTANTIATE(K_NODEPTH) KV_INSTANTIATE(K_TRANSLUCENT) KV_INSTANTIATE(K_ADDITIVE)
KV_INSTANTIATE(K_LIQUID)
#undef KV_INSTANTIATE
