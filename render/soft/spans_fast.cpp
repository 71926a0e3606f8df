// Span routines eight pixels a step (SSE2): the depth test, the texel fetch and the colour of a group
// of pixels at once, with the display's pixel format fixed at compile time.
#include "render/soft/spans_internal.h"

#include <emmintrin.h>

#include <cstdint>
#include <type_traits>

namespace {
template <class F>
bool packingIs() {
  return gRedLoss == F::RED_LOSS && gRedShift == F::RED_SHIFT && gGreenLoss == F::GREEN_LOSS &&
         gGreenShift == F::GREEN_SHIFT && gBlueLoss == F::BLUE_LOSS && gBlueShift == F::BLUE_SHIFT;
}

constexpr int LANES = 8;

// 0, step, 2 step, 3 step in 32-bit lanes, wrapping.
inline __m128i lanes4(uint32_t step) {
  return _mm_set_epi32(static_cast<int>(3 * step), static_cast<int>(2 * step), static_cast<int>(step), 0);
}
// 0, step, ... 7 step in 16-bit lanes, wrapping.
inline __m128i lanes8(uint32_t step) {
  auto at = [&](uint32_t i) { return static_cast<short>(static_cast<uint16_t>(i * step)); };
  return _mm_set_epi16(at(7), at(6), at(5), at(4), at(3), at(2), at(1), at(0));
}
inline __m128i splat32(uint32_t v) { return _mm_set1_epi32(static_cast<int>(v)); }
inline __m128i splat16(uint32_t v) { return _mm_set1_epi16(static_cast<short>(static_cast<uint16_t>(v))); }

// One channel of the wide colour path for eight pixels: byte * colour >> 16, kept to 0..127, reduced to
// the channel's width and moved into place. A byte times a signed 16-bit word, high half, never exceeds
// 255 * 32767 >> 16 = 127, so only the lower bound needs a clamp; and for c7 in 0..127,
// ((c7 << 1) >> Loss) << Shift is c7 moved up by Shift + 1 - Loss with the lost bits masked off.
template <int Loss, int Shift>
inline __m128i channel(__m128i bytes, __m128i colour) {
  const __m128i c7 = _mm_max_epi16(_mm_mulhi_epi16(bytes, colour), _mm_setzero_si128());
  if constexpr (Shift + 1 >= Loss)
    return _mm_and_si128(_mm_slli_epi16(c7, Shift + 1 - Loss), _mm_set1_epi16(static_cast<short>((0xff >> Loss) << Shift)));
  else if constexpr (Shift == 0)
    return _mm_srli_epi16(c7, Loss - 1);
  else
    return _mm_slli_epi16(_mm_srli_epi16(_mm_slli_epi16(c7, 1), Loss), Shift);
}

// Eight 16-bit words fetched one by one, put together in general registers and moved to a vector in
// two steps: fewer vector inserts than word by word.
template <class Word>
inline __m128i fromWords(Word word) {
  auto quad = [&](int k) {
    return static_cast<uint64_t>(word(k)) | static_cast<uint64_t>(word(k + 1)) << 16 |
           static_cast<uint64_t>(word(k + 2)) << 32 | static_cast<uint64_t>(word(k + 3)) << 48;
  };
  return _mm_set_epi64x(static_cast<long long>(quad(4)), static_cast<long long>(quad(0)));
}

// The per-pixel values that advance along a span, eight pixels in lanes.
struct Lanes {
  __m128i u[2], v[2], in[2];  // 32-bit lanes, pixels 0-3 and 4-7
  __m128i z, r, g, b;         // 16-bit lanes
};

// Narrow: every texel index of the texture fits 16 bits, so the index of eight pixels is worked out in
// one vector of 16-bit lanes. Expanded: the texture keeps each texel's palette entry, one load a pixel.
template <SpanKind K, bool Mmx, class F, bool Narrow, bool Expanded = false>
void drawBatch(const SpanBatch* batch, const SpanRecord* spans) {
  using Kind = SpanKindOf<K>;
  constexpr bool testDepth = Kind::testDepth, writeDepth = Kind::writeDepth, blend = Kind::blend;
  constexpr bool textured = Kind::textured;
  const CurrentTexture tex = gTex;
  const uint16_t* ramp = gLiquidRamp;
  const uint32_t uStep = static_cast<uint32_t>(batch->uStep), vStep = static_cast<uint32_t>(batch->vStep);
  const uint32_t iStep = static_cast<uint32_t>(batch->intensityStep);
  const int32_t zStep = batch->depthStep;
  const uint32_t stepR = static_cast<uint32_t>(batch->colourStepR) & 0xffff;
  const uint32_t stepG = (static_cast<uint32_t>(batch->colourStepGB) >> 16) & 0xffff;
  const uint32_t stepB = static_cast<uint32_t>(batch->colourStepGB) & 0xffff;

  // Steps from one group of eight to the next, and from lanes 0-3 to lanes 4-7.
  const __m128i u8 = splat32(uStep * 8), v8 = splat32(vStep * 8), i8 = splat32(iStep * 8);
  const __m128i u4 = splat32(uStep * 4), v4 = splat32(vStep * 4), i4 = splat32(iStep * 4);
  const __m128i z8 = splat16(static_cast<uint32_t>(zStep) * 8);
  const __m128i r8 = splat16(stepR * 8), g8 = splat16(stepG * 8), b8 = splat16(stepB * 8);
  const __m128i wMask = splat32(static_cast<uint32_t>(tex.widthMask16));
  const __m128i hMask = splat32(static_cast<uint32_t>(tex.heightMask16));
  const __m128i wShift = _mm_cvtsi32_si128(tex.widthShift);
  const __m128i wMaskNarrow = splat16(static_cast<uint32_t>(tex.widthMask16) >> 16);
  const __m128i hMaskNarrow = splat16(static_cast<uint32_t>(tex.heightMask16) >> 16);
  const __m128i laneIndex = _mm_set_epi16(7, 6, 5, 4, 3, 2, 1, 0);
  const __m128i uLanes = lanes4(uStep), vLanes = lanes4(vStep), iLanes = lanes4(iStep);
  const __m128i zLanes = lanes8(static_cast<uint32_t>(zStep));
  const __m128i rLanes = lanes8(stepR), gLanes = lanes8(stepG), bLanes = lanes8(stepB);
  const __m128i allOnes = _mm_set1_epi32(-1);

  for (int n = 0; n < batch->spanCount; ++n) {
    const SpanRecord& s = spans[n];
    const int count = s.count;
    if (!spanIsForVectors<K, Mmx>(batch, spans, n, LANES)) continue;
    uint16_t* const fb = gFrameBuffer + s.offset;
    int16_t* const zb = gDepthBuffer + s.offset;
    Lanes l;
    if constexpr (textured) {
      l.u[0] = _mm_add_epi32(splat32(s.u), uLanes);
      l.u[1] = _mm_add_epi32(l.u[0], u4);
      l.v[0] = _mm_add_epi32(splat32(s.v), vLanes);
      l.v[1] = _mm_add_epi32(l.v[0], v4);
    }
    if constexpr (!Mmx) {
      l.in[0] = _mm_add_epi32(splat32(static_cast<uint32_t>(s.intensity)), iLanes);
      l.in[1] = _mm_add_epi32(l.in[0], i4);
    }
    if constexpr (testDepth) l.z = _mm_add_epi16(splat16(static_cast<uint32_t>(s.depth)), zLanes);
    // A span on one shade level from end to end reads one row of the shade table.
    const uint16_t* flatRow = !Mmx && textured ? flatShadeRow(tex.shades, s, batch->intensityStep) : nullptr;
    if constexpr (Mmx) {
      l.r = _mm_add_epi16(splat16(static_cast<uint32_t>(s.colourR)), rLanes);
      l.g = _mm_add_epi16(splat16(static_cast<uint32_t>(s.colourGB) >> 16), gLanes);
      l.b = _mm_add_epi16(splat16(static_cast<uint32_t>(s.colourGB)), bLanes);
    }

    for (int i = 0; i < count; i += LANES) {
      const int left = count - i;
      // A group that reaches past the span reads and writes back its neighbours unchanged.
      uint16_t* const f = fb + i;
      int16_t* const zp = zb + i;
      __m128i vis = left >= LANES ? allOnes : _mm_cmpgt_epi16(_mm_set1_epi16(static_cast<short>(left)), laneIndex);
      if constexpr (testDepth) {
        const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(zp));
        vis = _mm_and_si128(vis, _mm_cmpgt_epi16(old, l.z));
        if constexpr (writeDepth)
          _mm_storeu_si128(reinterpret_cast<__m128i*>(zp),
                           _mm_or_si128(_mm_and_si128(vis, l.z), _mm_andnot_si128(vis, old)));
      }
      const int bits = _mm_movemask_epi8(vis);
      if (bits != 0) {
        alignas(16) uint32_t wide[LANES];
        uint64_t narrow[2] = {0, 0};
        if constexpr (textured && Narrow) {
          // The whole texel coordinates (u >> 16, v >> 16, arithmetic so packing never saturates), masked
          // and combined in 16 bits: the index is below 65536, so no bit of it is lost.
          const __m128i col = _mm_and_si128(_mm_packs_epi32(_mm_srai_epi32(l.u[0], 16), _mm_srai_epi32(l.u[1], 16)), wMaskNarrow);
          const __m128i row = _mm_and_si128(_mm_packs_epi32(_mm_srai_epi32(l.v[0], 16), _mm_srai_epi32(l.v[1], 16)), hMaskNarrow);
          // Taken apart in general registers: cheaper than extracting lane by lane.
          const __m128i index = _mm_add_epi16(_mm_sll_epi16(row, wShift), col);
          narrow[0] = static_cast<uint64_t>(_mm_cvtsi128_si64(index));
          narrow[1] = static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(index, index)));
        } else if constexpr (textured) {
          for (int h = 0; h < 2; ++h) {
            const __m128i row = _mm_sll_epi32(_mm_srli_epi32(_mm_and_si128(l.v[h], hMask), 16), wShift);
            const __m128i col = _mm_srli_epi32(_mm_and_si128(l.u[h], wMask), 16);
            _mm_store_si128(reinterpret_cast<__m128i*>(wide + 4 * h), _mm_add_epi32(row, col));
          }
        }
        auto at = [&](int k) -> uint32_t {
          if constexpr (Narrow) return static_cast<uint32_t>(narrow[k >> 2] >> (16 * (k & 3))) & 0xffff;
          else return wide[k];
        };
        __m128i colour;
        if constexpr (Mmx) {
          // Texel and palette entry of each pixel. Interleaving the 16-bit halves of the entries pair by
          // pair leaves the green-blue halves of eight pixels in one vector and the alpha-red halves in
          // another.
          auto rgbOf = [&](int k) {
            if constexpr (Expanded) return _mm_cvtsi32_si128(static_cast<int>(tex.colours[at(k)]));
            else return _mm_cvtsi32_si128(static_cast<int>(tex.palette[tex.texels[at(k)]]));
          };
          const __m128i q0 = _mm_unpacklo_epi32(_mm_unpacklo_epi16(rgbOf(0), rgbOf(1)), _mm_unpacklo_epi16(rgbOf(2), rgbOf(3)));
          const __m128i q1 = _mm_unpacklo_epi32(_mm_unpacklo_epi16(rgbOf(4), rgbOf(5)), _mm_unpacklo_epi16(rgbOf(6), rgbOf(7)));
          const __m128i gb = _mm_unpacklo_epi64(q0, q1), ar = _mm_unpackhi_epi64(q0, q1);
          const __m128i low = _mm_set1_epi16(255);
          const __m128i red = _mm_and_si128(ar, low), green = _mm_srli_epi16(gb, 8), blue = _mm_and_si128(gb, low);
          colour = _mm_or_si128(_mm_or_si128(channel<F::RED_LOSS, F::RED_SHIFT>(red, l.r),
                                             channel<F::GREEN_LOSS, F::GREEN_SHIFT>(green, l.g)),
                                channel<F::BLUE_LOSS, F::BLUE_SHIFT>(blue, l.b));
        } else if (textured && flatRow) {
          colour = fromWords([&](int k) { return flatRow[tex.texels[at(k)]]; });
        } else {
          alignas(16) uint32_t level[LANES];
          for (int h = 0; h < 2; ++h) {
            const __m128i lv = K == K_LIQUID ? _mm_and_si128(_mm_srli_epi32(l.in[h], 8), _mm_set1_epi32(255))
                                             : _mm_slli_epi32(_mm_and_si128(_mm_srli_epi32(l.in[h], 9), _mm_set1_epi32(15)), 8);
            _mm_store_si128(reinterpret_cast<__m128i*>(level + 4 * h), lv);
          }
          colour = fromWords([&](int k) {
            if constexpr (K == K_LIQUID) return ramp[level[k]];
            else return tex.shades[level[k] + tex.texels[at(k)]];
          });
        }
        const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(f));
        if constexpr (blend) colour = _mm_or_si128(colour, old);
        if (bits != 0xffff) colour = _mm_or_si128(_mm_and_si128(vis, colour), _mm_andnot_si128(vis, old));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(f), colour);
      }
      for (int h = 0; h < 2; ++h) {
        if constexpr (textured) {
          l.u[h] = _mm_add_epi32(l.u[h], u8);
          l.v[h] = _mm_add_epi32(l.v[h], v8);
        }
        if constexpr (!Mmx) l.in[h] = _mm_add_epi32(l.in[h], i8);
      }
      if constexpr (testDepth) l.z = _mm_add_epi16(l.z, z8);
      if constexpr (Mmx) {
        l.r = _mm_add_epi16(l.r, r8);
        l.g = _mm_add_epi16(l.g, g8);
        l.b = _mm_add_epi16(l.b, b8);
      }
    }
  }
}
}  // namespace

namespace {
// Whether every texel index of the current texture fits 16 bits.
bool narrowIndex() {
  const uint32_t wMask = static_cast<uint32_t>(gTex.widthMask16) >> 16, hMask = static_cast<uint32_t>(gTex.heightMask16) >> 16;
  return gTex.widthShift >= 0 && gTex.widthShift < 16 && (static_cast<uint64_t>(hMask) << gTex.widthShift) + wMask <= 0xffff;
}

bool processorHasAvx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}
const bool gAvx2Available = processorHasAvx2();
bool gAvx2Spans = gAvx2Available;

template <SpanKind K, bool Mmx, class F>
void drawBatchOfTexture(const SpanBatch* batch, const SpanRecord* spans) {
  // The palette entries of the texels serve only the wide colour path, and exist only for textures
  // whose indices are narrow. Sixteen pixels a step pay off on the shade path with AVX2, on the wide
  // colour path only with AVX-512 (mask registers, one multiply for red and blue).
  if (!Mmx && gAvx2Spans && narrowIndex()) drawSpansAvx2<K>(batch, spans);
  else if (Mmx && gTex.colours && narrowIndex()) {
    if constexpr (Mmx && (K == K_DEPTH || K == K_NODEPTH)) {
      if (gAvx512Spans) return drawWideSpansAvx512<K, F>(batch, spans);
    }
    drawBatch<K, Mmx, F, true, Mmx>(batch, spans);
  } else if (narrowIndex()) drawBatch<K, Mmx, F, true>(batch, spans);
  else drawBatch<K, Mmx, F, false>(batch, spans);
}
}  // namespace

template <SpanKind K, bool Mmx>
void drawSpansFast(const SpanBatch* batch, const SpanRecord* spans) {
  if constexpr (Mmx) {
    if (packingIs<Rgb565>()) drawBatchOfTexture<K, true, Rgb565>(batch, spans);
    else if (packingIs<Rgb555>()) drawBatchOfTexture<K, true, Rgb555>(batch, spans);
    else drawSpansScalar<K, true>(batch, spans);
  } else if constexpr (K == K_LIQUID) {
    // No texels: the index is never worked out.
    if (gAvx2Spans) drawSpansAvx2<K>(batch, spans);
    else drawBatch<K, false, Rgb565, true>(batch, spans);
  } else {
    drawBatchOfTexture<K, false, Rgb565>(batch, spans);  // the shade tables hold finished pixels: no format here
  }
}

#define KV_INSTANTIATE(K, M) template void drawSpansFast<K, M>(const SpanBatch*, const SpanRecord*);
KV_FOR_EACH_SPAN_ROUTINE(KV_INSTANTIATE)
#undef KV_INSTANTIATE

bool softAvx2SpansAvailable() { return gAvx2Available; }
void softUseAvx2Spans(bool on) { gAvx2Spans = on && gAvx2Available; }
