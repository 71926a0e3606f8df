// Triangle set-up: one screen triangle into a batch of 16.16 spans, queued until flushSpans draws them.
#include "render/soft/soft_internal.h"

#include "core/log.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <emmintrin.h>

SpanBatch gSpanBatches[SPAN_QUEUE_SIZE];
SpanRecord gSpanRecords[SPAN_QUEUE_SIZE];
int32_t gSpanBatchCount = 0;
int32_t gSpanRecordCount = 0;
int64_t gQueuedRenderState = -1;
uint32_t gRenderState = 0;
uint32_t gConstantColor = 0;
uint8_t gAlphaIntensity = 0;

namespace {
bool gReferenceSpans = false;
}  // namespace

void softUseReferenceSpans(bool on) { gReferenceSpans = on; }

namespace {
// Ties to even, like the processor's default rounding; absurd values are pinned instead of overflowing.
// The conversion instruction rounds by the current mode (ties to even), as llrint does, without the call.
// It gives the exact result for every value within the pins (so one range check on its result decides)
// and 0x8000000000000000 for NaN and values beyond 2^63, which the check sends to the slow path too.
int64_t rndSlow(double v) {
  if (!(v == v)) return 0;
  if (v > 4.0e18) v = 4.0e18;
  if (v < -4.0e18) v = -4.0e18;
  return _mm_cvtsd_si64(_mm_set_sd(v));
}
inline int64_t rnd(double v) {
  constexpr int64_t PIN = 4000000000000000000;
  const int64_t r = _mm_cvtsd_si64(_mm_set_sd(v));
  if (__builtin_expect(static_cast<uint64_t>(r) + static_cast<uint64_t>(PIN) <= static_cast<uint64_t>(2 * PIN), 1)) return r;
  return rndSlow(v);
}
// Stepping wraps like the fixed-point registers it models (only absurd input gets that far).
int64_t wadd(int64_t a, int64_t b) { return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b)); }
int64_t wmul(int64_t a, int64_t n) { return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(n)); }
bool sameBits(float a, float b) {
  uint32_t x, y;
  std::memcpy(&x, &a, 4);
  std::memcpy(&y, &b, 4);
  return x == y;
}

// Vertices beyond this many pixels off the frame are not drawn at all.
constexpr float COORD_LIMIT = 100000.0f;

enum Carry { CARRY_SHADE, CARRY_ALPHA, CARRY_CONSTANT, CARRY_COLOUR, CARRY_LIQUID };

struct Plane {
  double dx, dy, c;  // 16.16 units per pixel, per row, and at the origin
  double at(double x, double y) const { return dx * x + dy * y + c; }
};

struct Edge {
  double x0, y0, slope;
  double at(double y) const { return x0 + (y - y0) * slope; }
};

// Attributes in the order: u, v, depth, intensity, red, green, blue.
constexpr int ATTRS = 7;
enum { A_U, A_V, A_Z, A_I, A_R, A_G, A_B };
}  // namespace

namespace {
enum RowIntensity { ROW_I_ZERO, ROW_I_WALKED, ROW_I_CONSTANT };

// The row walk of a half whose spans need no cut at the frame's sides, whose depth never reaches the
// clamp and which fits the queue: no column clamps, no skipped pixels, each record written as two vector
// stores. Writes exactly what the general walk writes, and nothing more (without colours those fields
// are left as they were). Only the low 32 bits of every value reach a record, so the values step modulo
// 2^32 (u, v, colours) or 2^64 (depth, intensity, in 64-bit lanes):
// - depth is z >> 16, the low half of a logical 64-bit shift since no clamp applies;
// - the walked intensity is in >> IShift, kept as in << (16 - IShift) so one shift by 16 serves both;
// - a colour is bits 9 to 24 of its value.
template <bool Colour, RowIntensity I, int IShift = 7>
int32_t walkRowsInside(SpanRecord* out, int64_t row, int64_t last, int64_t xl16, int64_t xr16, int64_t lStep,
                       int64_t rStep, const int64_t* val, const int64_t* rowStep, int32_t iConstant) {
  auto lo = [](int64_t x) { return static_cast<int>(static_cast<uint32_t>(x)); };
  __m128i uv = _mm_set_epi32(0, 0, lo(val[A_V]), lo(val[A_U]));
  const __m128i duv = _mm_set_epi32(0, 0, lo(rowStep[A_V]), lo(rowStep[A_U]));
  int64_t in0 = 0, di = 0;
  if constexpr (I == ROW_I_WALKED) {
    in0 = static_cast<int64_t>(static_cast<uint64_t>(val[A_I]) << (16 - IShift));
    di = static_cast<int64_t>(static_cast<uint64_t>(rowStep[A_I]) << (16 - IShift));
  } else if constexpr (I == ROW_I_CONSTANT) {
    in0 = static_cast<int64_t>(static_cast<uint64_t>(static_cast<uint32_t>(iConstant)) << 16);
  }
  __m128i iz = _mm_set_epi64x(val[A_Z], in0);
  const __m128i diz = _mm_set_epi64x(rowStep[A_Z], di);
  // Blue and red in lanes 0 and 1, green in lane 0 of its own.
  __m128i br = _mm_set_epi32(0, 0, lo(val[A_R]), lo(val[A_B]));
  const __m128i dbr = _mm_set_epi32(0, 0, lo(rowStep[A_R]), lo(rowStep[A_B]));
  __m128i g = _mm_cvtsi32_si128(lo(val[A_G]));
  const __m128i dg = _mm_cvtsi32_si128(lo(rowStep[A_G]));
  const __m128i low16 = _mm_set1_epi32(0xffff);
  SpanRecord* s = out;
  int64_t offset = row * FRAME_WIDTH;
  for (; row <= last; ++row) {
    const int64_t colL = xl16 >> 16, colR = xr16 >> 16;
    if (colR > colL) {
      const __m128i head = _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(colR - colL)),
                                              _mm_cvtsi32_si128(static_cast<int>(offset + colL + 1)));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(&s->count), _mm_unpacklo_epi64(head, uv));
      const __m128i intensityDepth = _mm_shuffle_epi32(_mm_srli_epi64(iz, 16), _MM_SHUFFLE(3, 1, 2, 0));
      if constexpr (Colour) {
        const __m128i blueRed = _mm_and_si128(_mm_srli_epi32(br, 9), low16);
        const __m128i gb = _mm_or_si128(blueRed, _mm_slli_epi32(_mm_srli_epi32(g, 9), 16));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(&s->intensity), _mm_unpacklo_epi64(intensityDepth, gb));
      } else {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(&s->intensity), intensityDepth);
      }
      ++s;
    }
    offset += FRAME_WIDTH;
    xl16 += lStep;
    xr16 += rStep;
    uv = _mm_add_epi32(uv, duv);
    iz = _mm_add_epi64(iz, diz);
    if constexpr (Colour) {
      br = _mm_add_epi32(br, dbr);
      g = _mm_add_epi32(g, dg);
    }
  }
  return static_cast<int32_t>(s - out);
}
}  // namespace

void resetSpanQueue() {
  gSpanBatchCount = 0;
  gSpanRecordCount = 0;
  gQueuedRenderState = -1;
}

void rasterizeTriangle(const GrVertex* a, const GrVertex* b, const GrVertex* c) {
  const GrVertex* v[3] = {a, b, c};
  for (const GrVertex* p : v)
    if (!(std::fabs(p->x) <= COORD_LIMIT && std::fabs(p->y) <= COORD_LIMIT)) return;
  // Stable sort by y: on equal y the earlier argument stays first.
  if (v[1]->y < v[0]->y) std::swap(v[0], v[1]);
  if (v[2]->y < v[1]->y) std::swap(v[1], v[2]);
  if (v[1]->y < v[0]->y) std::swap(v[0], v[1]);
  const GrVertex& t = *v[0];
  const GrVertex& m = *v[1];
  const GrVertex& bt = *v[2];

  // A triangle never has more rows than the frame, whatever its vertices.
  int64_t rows = rnd(static_cast<double>(bt.y) - t.y + 2.0);
  rows = std::clamp<int64_t>(rows, 0, FRAME_HEIGHT + 2);
  if (rows + gSpanRecordCount + 5 >= SPAN_QUEUE_SIZE || gSpanBatchCount + 4 >= SPAN_QUEUE_SIZE ||
      static_cast<int64_t>(gRenderState) != gQueuedRenderState) {
    flushSpans();
    gQueuedRenderState = gRenderState;
  }
  const uint32_t state = gRenderState;
  const uint32_t low = state & 0xff;
  if (low != RS_TEXTURED && low != RS_GROUND && low != RS_LIQUID && low != RS_LUMINANCE) return;

  const uint8_t savedHalf = gHalfResolution;
  const bool half = savedHalf != 0;
  const int rowMax = half ? 239 : FRAME_HEIGHT - 1;
  const int colMax = half ? 319 : FRAME_WIDTH - 1;

  const double xt = t.x, yt = t.y, xm = m.x, ym = m.y, xb = bt.x, yb = bt.y;
  auto nz = [](double d) { return d == 0.0 ? 0.000001 : d; };
  const double dx1 = nz(xt - xm), dx2 = nz(xm - xb), dx3 = nz(xb - xt);
  const double dy1 = nz(yt - ym), dy2 = nz(ym - yb), dy3 = nz(yb - yt);
  const double D = xb * dy1 + xt * dy2 + xm * dy3;
  const double F = D == 0.0 ? 1.0 : 65536.0 / D;
  const double ct = xm * yb - xb * ym, cm = xb * yt - xt * yb, cb = xt * ym - xm * yt;
  auto plane = [&](double qt, double qm, double qb, double f) {
    return Plane{f * (qt * dy2 + qm * dy3 + qb * dy1), -f * (qt * dx2 + qm * dx3 + qb * dx1),
                 f * (qt * ct + qm * cm + qb * cb)};
  };

  // What the batch carries, by mode and colour path.
  const bool translucent = (state & RS_TRANSLUCENT) != 0;
  Carry carry;
  if (low == RS_LIQUID) carry = CARRY_LIQUID;
  else if (translucent) carry = (low == RS_LUMINANCE && gAlphaIntensity) ? CARRY_ALPHA : CARRY_CONSTANT;
  else if (gMmxPresent && (low == RS_TEXTURED || low == RS_GROUND)) carry = CARRY_COLOUR;
  else carry = CARRY_SHADE;
  const bool textured = low != RS_LIQUID;
  const bool depth = low != RS_GROUND;

  bool has[ATTRS] = {textured, textured, depth, false, false, false, false};
  Plane pl[ATTRS] = {};
  const double texF = half ? F * 0.5 : F;
  if (textured) {
    pl[A_U] = plane(t.tmuvtx[0].sow, m.tmuvtx[0].sow, bt.tmuvtx[0].sow, texF);
    pl[A_V] = plane(t.tmuvtx[0].tow, m.tmuvtx[0].tow, bt.tmuvtx[0].tow, texF);
  }
  if (depth) pl[A_Z] = plane(t.z, m.z, bt.z, F);
  auto luminance = [](const GrVertex& p) { return (0.59 * p.r + 0.30 * p.g + 0.11 * p.b) / 17.0; };
  auto clampI = [](double i) { return std::clamp(i, 1.0, 14.0); };
  if (carry == CARRY_SHADE || carry == CARRY_LIQUID || carry == CARRY_ALPHA) {
    double it, im, ib;
    if (carry == CARRY_ALPHA) {
      it = clampI(t.a / 255.0 * luminance(t));
      im = clampI(m.a / 255.0 * luminance(m));
      ib = clampI(bt.a / 255.0 * luminance(bt));
    } else {
      const double k = nommx_light_mult;
      it = clampI(luminance(t) * k);
      im = clampI(luminance(m) * k);
      ib = clampI(luminance(bt) * k);
    }
    pl[A_I] = plane(it, im, ib, F);
    has[A_I] = true;
  }
  // Grey vertices (the same bits in red, green and blue at every corner, as unlit and white-lit ones
  // are) give the three colour planes the same values: worked out once, for red, and copied.
  bool grey = false;
  if (carry == CARRY_COLOUR) {
    grey = sameBits(t.r, t.g) && sameBits(t.r, t.b) && sameBits(m.r, m.g) && sameBits(m.r, m.b) &&
           sameBits(bt.r, bt.g) && sameBits(bt.r, bt.b);
    pl[A_R] = plane(t.r, m.r, bt.r, F);
    pl[A_G] = grey ? pl[A_R] : plane(t.g, m.g, bt.g, F);
    pl[A_B] = grey ? pl[A_R] : plane(t.b, m.b, bt.b, F);
    has[A_R] = has[A_G] = has[A_B] = true;
  }

  // Minified textures draw from the half-size texels.
  int32_t halfSize = 0;
  if (!half && textured &&
      (pl[A_U].dx > 65536.0 || pl[A_V].dx > 65536.0 || pl[A_U].dy > 65536.0 || pl[A_V].dy > 65536.0)) {
    halfSize = 1;
    gHalfResolution = 1;
    for (int k : {A_U, A_V}) {
      pl[k].dx *= 0.5;
      pl[k].dy *= 0.5;
      pl[k].c *= 0.5;
    }
  }

  SpanBatch& batch = gSpanBatches[gSpanBatchCount];
  batch.state = state;
  batch.slot = static_cast<uint32_t>(gDescriptorSlot) & 0xffff;
  if (textured && gDescriptorSlot >= 0 && gDescriptorSlot < MAX_TEXTURE_SLOTS) {
    const double w = gTextureDescriptors[gDescriptorSlot].width, h = gTextureDescriptors[gDescriptorSlot].height;
    // Every comparison made, without short cuts: whether a corner lies outside is no branch to predict.
    bool outside = false;
    for (const GrVertex* p : v) {
      const double s = p->tmuvtx[0].sow, q = p->tmuvtx[0].tow;
      outside |= (s < 0) | (s >= w) | (q < 0) | (q >= h);
    }
    if (outside) batch.slot |= BATCH_OUTSIDE_TEXTURE;
  }
  batch.halfSize = halfSize;
  const int shadeShift = carry == CARRY_LIQUID ? 4 : 7;
  batch.uStep = static_cast<int32_t>(rnd(pl[A_U].dx));
  batch.vStep = static_cast<int32_t>(rnd(pl[A_V].dx));
  batch.depthStep = static_cast<int32_t>(rnd(pl[A_Z].dx / 65536.0));
  batch.intensityStep = has[A_I] ? static_cast<int32_t>(rnd(pl[A_I].dx) >> shadeShift) : 0;
  const int64_t stepR = rnd(pl[A_R].dx) >> 9;
  const int64_t stepG = grey ? stepR : rnd(pl[A_G].dx) >> 9, stepB = grey ? stepR : rnd(pl[A_B].dx) >> 9;
  batch.colourStepGB = static_cast<int32_t>((static_cast<uint32_t>(stepG) << 16) | (static_cast<uint32_t>(stepB) & 0xffff));
  batch.colourStepR = static_cast<int32_t>(static_cast<uint32_t>(stepR) & 0xffff);
  const int32_t constantIntensity = static_cast<int32_t>(gConstantColor) >> 20;

  // Edges: the middle vertex lies right of the long edge when the long edge passes left of it.
  const Edge longEdge{xt, yt, dx3 / dy3};
  const Edge topEdge{xt, yt, dx1 / dy1};
  const Edge bottomEdge{xm, ym, dx2 / dy2};
  const bool midRight = longEdge.at(ym) < xm;

  int64_t r = rnd(yt + 0.5);
  const int64_t upperEnd = rnd(ym - 0.4999999);
  const int64_t lowerEnd = rnd(yb - 0.5);
  int32_t spanCount = 0;
  SpanRecord* out = &gSpanRecords[gSpanRecordCount];

  auto walkHalf = [&](int64_t first, int64_t last, const Edge& left, const Edge& right) {
    if (first > last) return;
    const int64_t a = std::max<int64_t>(first, 0), e = std::min<int64_t>(last, rowMax);
    if (a > e) return;
    const double y = static_cast<double>(first);
    const double xl = left.at(y);
    const int64_t lStep = rnd(left.slope * 65536.0), rStep = rnd(right.slope * 65536.0);
    int64_t xl16 = wadd(rnd(xl * 65536.0), wmul(lStep, a - first));
    int64_t xr16 = wadd(rnd(right.at(y) * 65536.0), wmul(rStep, a - first));
    int64_t val[ATTRS] = {}, rowStep[ATTRS] = {};
    for (int k = 0; k < ATTRS; ++k) {
      if (!has[k]) continue;
      if (grey && (k == A_G || k == A_B)) {
        rowStep[k] = rowStep[A_R];
        val[k] = val[A_R];
        continue;
      }
      rowStep[k] = rnd(pl[k].dy + pl[k].dx * left.slope);
      val[k] = wadd(rnd(pl[k].at(xl, y)), wmul(rowStep[k], a - first));
    }
    // Most halves lie inside the frame with room in the queue: the lean walk. Positions far beyond any
    // frame (where 16.16 stepping could wrap) take the general one.
    const int32_t room = SPAN_QUEUE_SIZE - gSpanRecordCount;
    const int64_t xlEnd = xl16 + lStep * (e - a), xrEnd = xr16 + rStep * (e - a);
    constexpr int64_t FAR = int64_t{1} << 40;
    const bool sane = std::abs(xl16) < FAR && std::abs(xr16) < FAR && std::abs(lStep) < FAR && std::abs(rStep) < FAR;
    // Depth is linear down the rows too: both ends inside the clamp's range (with no wrap on the way)
    // means every row is.
    constexpr int64_t DEPTH_FAR = int64_t{1} << 43;
    const int64_t zFirst = val[A_Z], zStepRow = rowStep[A_Z];
    const bool depthInside = std::abs(zFirst) < DEPTH_FAR && std::abs(zStepRow) < DEPTH_FAR / 1024 &&
                             std::abs(zFirst >> 16) <= 0x8000000 &&
                             std::abs((zFirst + zStepRow * (e - a)) >> 16) <= 0x8000000;
    if (!gReferenceSpans && sane && depthInside && std::min(xl16, xlEnd) >> 16 >= -1 &&
        std::max(xr16, xrEnd) >> 16 <= colMax && e - a + 1 <= room - spanCount) {
      SpanRecord* o = out + spanCount;
      if (carry == CARRY_COLOUR)
        spanCount += walkRowsInside<true, ROW_I_ZERO>(o, a, e, xl16, xr16, lStep, rStep, val, rowStep, 0);
      else if (carry == CARRY_CONSTANT)
        spanCount += walkRowsInside<false, ROW_I_CONSTANT>(o, a, e, xl16, xr16, lStep, rStep, val, rowStep,
                                                           constantIntensity);
      else if (carry == CARRY_LIQUID)
        spanCount += walkRowsInside<false, ROW_I_WALKED, 4>(o, a, e, xl16, xr16, lStep, rStep, val, rowStep, 0);
      else
        spanCount += walkRowsInside<false, ROW_I_WALKED, 7>(o, a, e, xl16, xr16, lStep, rStep, val, rowStep, 0);
      return;
    }
    // Everything the row loop reads, in locals: the records it writes could otherwise alias them.
    const int64_t uStep = batch.uStep, vStep = batch.vStep, zStep = batch.depthStep, iStep = batch.intensityStep;
    const bool constant = carry == CARRY_CONSTANT, colour = carry == CARRY_COLOUR;
    const int iShift = shadeShift;
    const int32_t iConstant = constantIntensity;
    const int64_t cStepR = stepR, cStepG = stepG, cStepB = stepB;
    const int64_t lastColumn = colMax;
    int32_t n = spanCount;
    for (int64_t row = a; row <= e; ++row) {
      const int64_t colL = xl16 >> 16, colR = xr16 >> 16;
      if (colR > colL && n < room) {
        const int64_t firstCol = std::max<int64_t>(colL + 1, 0), lastCol = std::min<int64_t>(colR, lastColumn);
        if (firstCol <= lastCol) {
          const int64_t skip = firstCol - (colL + 1);
          SpanRecord& s = out[n++];
          s.count = static_cast<int32_t>(lastCol - firstCol + 1);
          s.offset = static_cast<int32_t>(row * FRAME_WIDTH + firstCol);
          s.u = static_cast<uint32_t>(wadd(val[A_U], wmul(uStep, skip)));
          s.v = static_cast<uint32_t>(wadd(val[A_V], wmul(vStep, skip)));
          s.depth = static_cast<int32_t>(
              std::clamp<int64_t>(wadd(val[A_Z] >> 16, wmul(zStep, skip)), -0x8000000, 0x8000000));
          if (constant) s.intensity = iConstant;
          else s.intensity = static_cast<int32_t>(wadd(val[A_I] >> iShift, wmul(iStep, skip)));
          if (colour) {
            const int64_t cr = wadd(val[A_R] >> 9, wmul(cStepR, skip));
            const int64_t cg = wadd(val[A_G] >> 9, wmul(cStepG, skip));
            const int64_t cbv = wadd(val[A_B] >> 9, wmul(cStepB, skip));
            s.colourGB = static_cast<int32_t>((static_cast<uint32_t>(cg) << 16) | (static_cast<uint32_t>(cbv) & 0xffff));
            s.colourR = static_cast<int32_t>(static_cast<uint32_t>(cr) & 0xffff);
          }
        }
      }
      xl16 = wadd(xl16, lStep);
      xr16 = wadd(xr16, rStep);
#pragma GCC unroll 8
      for (int k = 0; k < ATTRS; ++k) val[k] = wadd(val[k], rowStep[k]);
    }
    spanCount = n;
  };

  if (midRight) walkHalf(r, upperEnd, longEdge, topEdge);
  else walkHalf(r, upperEnd, topEdge, longEdge);
  r = std::max(r, upperEnd + 1);
  if (midRight) walkHalf(r, lowerEnd, longEdge, bottomEdge);
  else walkHalf(r, lowerEnd, bottomEdge, longEdge);

  batch.spanCount = spanCount;
  if (spanCount != 0) {
    gSpanRecordCount += spanCount;
    ++gSpanBatchCount;
  }
  gHalfResolution = savedHalf;
}

void flushSpans() {
  const int32_t saved = gDescriptorSlot;
  const bool mmx = gMmxPresent != 0;
  const SpanRecord* spans = gSpanRecords;
  for (int i = 0; i < gSpanBatchCount; ++i) {
    const SpanBatch& batch = gSpanBatches[i];
    if (batch.spanCount < 1) continue;
    const int slot = static_cast<int>(batch.slot & 0xffff);
    const bool textured = (batch.state & 0xff) != RS_LIQUID;
    const uint8_t half = gHalfResolution;
    if (!half && batch.halfSize) gHalfResolution = 1;
    if (slot < MAX_TEXTURE_SLOTS) selectTextureDescriptor(slot);
    gHalfResolution = half;
    if (!textured) chooseLiquidRamp(slot);
    SpanRoutine routine = gReferenceSpans ? spanReferenceRoutineFor(batch.state, mmx) : spanRoutineFor(batch.state, mmx);
    // Textured spans need a texture: a batch made before any was loaded draws nothing.
    if (routine && (!textured || gTex.texels)) routine(&batch, spans);
    spans += batch.spanCount;
  }
  if (saved >= 0 && saved < MAX_TEXTURE_SLOTS) selectTextureDescriptor(saved);
  gSpanBatchCount = 0;
  gSpanRecordCount = 0;
}
