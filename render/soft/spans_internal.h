// The span routines' kinds and their two implementations: the plain per-pixel one and the SSE2 one.
#pragma once
#include "render/soft/soft_internal.h"

enum SpanKind { K_DEPTH, K_NODEPTH, K_TRANSLUCENT, K_ADDITIVE, K_LIQUID };

// Pixel by pixel, the picture every faster routine must reproduce exactly.
template <SpanKind K, bool Mmx>
void drawSpansScalar(const SpanBatch* batch, const SpanRecord* spans);
// Eight pixels a step; the same frame and depth buffer as drawSpansScalar.
template <SpanKind K, bool Mmx>
void drawSpansFast(const SpanBatch* batch, const SpanRecord* spans);

#define KV_FOR_EACH_SPAN_ROUTINE(X)                                                                       \
  X(K_DEPTH, false) X(K_DEPTH, true) X(K_NODEPTH, false) X(K_NODEPTH, true) X(K_TRANSLUCENT, false)        \
  X(K_ADDITIVE, false) X(K_LIQUID, false)
