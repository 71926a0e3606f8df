// The span routines' kinds and their implementations: the plain per-pixel one, the SSE2 one and the
// AVX2 and AVX-512 ones.
#pragma once
#include "render/soft/soft_internal.h"

enum SpanKind { K_DEPTH, K_NODEPTH, K_TRANSLUCENT, K_ADDITIVE, K_LIQUID };

// Pixel by pixel, the picture every faster routine must reproduce exactly.
template <SpanKind K, bool Mmx>
void drawSpansScalar(const SpanBatch* batch, const SpanRecord* spans);
// Eight pixels a step; the same frame and depth buffer as drawSpansScalar.
template <SpanKind K, bool Mmx>
void drawSpansFast(const SpanBatch* batch, const SpanRecord* spans);

// What a kind of span does with the depth buffer, the frame and the texture.
template <SpanKind K>
struct SpanKindOf {
  static constexpr bool testDepth = K != K_NODEPTH;
  static constexpr bool writeDepth = K == K_DEPTH || K == K_TRANSLUCENT;
  static constexpr bool blend = K == K_TRANSLUCENT || K == K_ADDITIVE || K == K_LIQUID;
  static constexpr bool textured = K != K_LIQUID;
};

#define KV_FOR_EACH_SPAN_ROUTINE(X)                                                                       \
  X(K_DEPTH, false) X(K_DEPTH, true) X(K_NODEPTH, false) X(K_NODEPTH, true) X(K_TRANSLUCENT, false)        \
  X(K_ADDITIVE, false) X(K_LIQUID, false)

// The shade-table colour path sixteen pixels a step (AVX2, only where the processor has it), for
// textures whose texel indices fit 16 bits. The same frame and depth buffer as drawSpansScalar.
template <SpanKind K>
void drawSpansAvx2(const SpanBatch* batch, const SpanRecord* spans);
// The same with AVX-512 (mask registers); the AVX2 routines hand their batches on to it while this is on
// (only where the processor has AVX-512 F, BW and VL and BMI2).
template <SpanKind K>
void drawShadeSpansAvx512(const SpanBatch* batch, const SpanRecord* spans);
extern bool gAvx512Spans;

// The display formats with routines of their own; any other draws through the per-pixel routines.
struct Rgb565 {
  static constexpr int RED_LOSS = 3, RED_SHIFT = 11, GREEN_LOSS = 2, GREEN_SHIFT = 5, BLUE_LOSS = 3, BLUE_SHIFT = 0;
};
struct Rgb555 {
  static constexpr int RED_LOSS = 3, RED_SHIFT = 10, GREEN_LOSS = 3, GREEN_SHIFT = 5, BLUE_LOSS = 3, BLUE_SHIFT = 0;
};

// The wide colour path sixteen pixels a step (AVX-512, only where the processor has it), for textures
// that keep each texel's palette entry and whose texel indices fit 16 bits; F is Rgb565 or Rgb555. The
// same frame and depth buffer as drawSpansScalar.
template <SpanKind K, class F>
void drawWideSpansAvx512(const SpanBatch* batch, const SpanRecord* spans);

// Per-span steps the SSE2 and AVX2 routines share. Internal linkage on purpose: the AVX2 file is built
// with wider instructions and must keep its own copy rather than lend it to the rest of the program.
namespace {
constexpr int PREFETCH_AHEAD = 4;

// Before span n of a fast routine whose groups are `lanes` pixels: asks for the depth and pixels of the
// span a few records on (a frame row further on, out of the cache after a jump between triangles), then
// says whether the span is drawn here. A span outside the frame is refused (the set-up never makes
// one); a span whose depth leaves the buffer's range, or whose last group would run past the buffers'
// end (the frame's last row only), is drawn pixel by pixel. Depth is linear along a span: when both
// ends lie inside the range every pixel does, and no pixel needs the clamp.
template <SpanKind K, bool Mmx>
inline bool spanIsForVectors(const SpanBatch* batch, const SpanRecord* spans, int n, int lanes) {
  constexpr bool testDepth = SpanKindOf<K>::testDepth;
  if (n + PREFETCH_AHEAD < batch->spanCount) {
    const int ahead = spans[n + PREFETCH_AHEAD].offset;
    if (ahead >= 0 && ahead < FRAME_PIXELS) {
      if constexpr (testDepth) __builtin_prefetch(gDepthBuffer + ahead, 0, 3);
      __builtin_prefetch(gFrameBuffer + ahead, 0, 3);
    }
  }
  const SpanRecord& s = spans[n];
  const int count = s.count;
  if (count < 1 || count > 1024 || s.offset < 0 || s.offset > FRAME_PIXELS - count) return false;
  bool perPixel = s.offset + ((count + lanes - 1) & ~(lanes - 1)) > FRAME_PIXELS;
  if constexpr (testDepth) {
    const int64_t zLast = static_cast<int64_t>(s.depth) + static_cast<int64_t>(count - 1) * batch->depthStep;
    perPixel = perPixel || s.depth < 0 || s.depth > 0x7fff || zLast < 0 || zLast > 0x7fff;
  }
  if (!perPixel) return true;
  SpanBatch one = *batch;
  one.spanCount = 1;
  drawSpansScalar<K, Mmx>(&one, &s);
  return false;
}

// The shade row of a span on one shade level from end to end, or null. Intensity is linear along the
// span, so both ends in the same 512-wide block mean every pixel is.
inline const uint16_t* flatShadeRow(const uint16_t* shades, const SpanRecord& s, int32_t intensityStep) {
  const int64_t in0 = static_cast<uint32_t>(s.intensity);
  const int64_t inLast = in0 + static_cast<int64_t>(s.count - 1) * intensityStep;
  return (in0 >> 9) == (inLast >> 9) ? shades + ((in0 >> 9) & 15) * 256 : nullptr;
}
}  // namespace
