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

// A triangle with a vertex whose x or y lies beyond plus or minus this is not drawn at all.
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
// One half of a triangle, ready to walk: the rows (clipped to the frame; none when a > e), the 16.16 edge
// positions and steps, and each attribute's value and row step, all at row a. Attributes the batch does
// not carry are 0.
struct HalfSetUp {
  int64_t a, e;
  int64_t xl16, xr16, lStep, rStep;
  int64_t val[ATTRS], rowStep[ATTRS];
};

enum RowIntensity { ROW_I_ZERO, ROW_I_WALKED, ROW_I_CONSTANT };

// The row walk of a half whose spans need no cut at the frame's sides, whose edges stay inside the
// frame's columns (give or take one), whose depth never reaches the clamp and which fits the queue: no
// column clamps, no skipped pixels, each record written as two vector stores. Writes exactly what the
// general walk writes, and nothing more (fields the batch's state does not use are left as they were:
// u and v of liquid, depth of the ground code, intensity with colours, colours without). Only the
// low 32 bits of every value reach a record, so the values step modulo 2^32 (edges, u, v, colours) or
// 2^64 (depth, intensity, in 64-bit lanes):
// - the edges' 16.16 positions fit 32 bits on every row of such a half, so they step in 32-bit lanes
//   beside u and v, and the row's count and start come from one shift of both;
// - depth is z >> 16, the low half of a logical 64-bit shift since no clamp applies;
// - the walked intensity is in >> IShift, kept as in << (16 - IShift) so one shift by 16 serves both;
// - a colour is bits 9 to 24 of its value.
template <bool Colour, RowIntensity I, int IShift, bool Uv, bool Depth>
inline __attribute__((always_inline)) int32_t walkRows(SpanRecord* out, const HalfSetUp& h, int32_t iConstant) {
  auto lo = [](int64_t x) { return static_cast<int>(static_cast<uint32_t>(x)); };
  const int64_t* val = h.val;
  const int64_t* rowStep = h.rowStep;
  // Right edge, left edge, u, v: the low halves of the pairs (left, right) and (u, v).
  auto load = [](const int64_t* p) { return _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))); };
  __m128i edgesUv = _mm_castps_si128(_mm_shuffle_ps(load(&h.xl16), load(&val[A_U]), _MM_SHUFFLE(2, 0, 0, 2)));
  const __m128i step = _mm_castps_si128(_mm_shuffle_ps(load(&h.lStep), load(&rowStep[A_U]), _MM_SHUFFLE(2, 0, 0, 2)));
  // The first column's offset in the frame, less the left edge's column, in lane 1.
  __m128i start = _mm_set_epi32(0, 0, static_cast<int>(h.a * FRAME_WIDTH + 1), 0);
  const __m128i rowStart = _mm_set_epi32(0, 0, FRAME_WIDTH, 0);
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
  for (int64_t rows = h.e - h.a + 1; rows > 0; --rows) {
    // (right column, left column) -> (right - left, left + offset + 1)
    const __m128i cols = _mm_srai_epi32(edgesUv, 16);
    const __m128i head = _mm_add_epi32(_mm_sub_epi32(cols, _mm_srli_epi64(cols, 32)), start);
    if (_mm_cvtsi128_si32(head) > 0) {
      const __m128i first = _mm_castpd_si128(_mm_move_sd(_mm_castsi128_pd(edgesUv), _mm_castsi128_pd(head)));
      if constexpr (Uv) _mm_storeu_si128(reinterpret_cast<__m128i*>(&s->count), first);
      else _mm_storel_epi64(reinterpret_cast<__m128i*>(&s->count), first);
      const __m128i intensityDepth = _mm_shuffle_epi32(_mm_srli_epi64(iz, 16), _MM_SHUFFLE(3, 1, 2, 0));
      if constexpr (Colour) {
        // Colours carry no intensity.
        const __m128i blueRed = _mm_and_si128(_mm_srli_epi32(br, 9), low16);
        const __m128i gb = _mm_or_si128(blueRed, _mm_slli_epi32(_mm_srli_epi32(g, 9), 16));
        if constexpr (Depth) s->depth = _mm_cvtsi128_si32(_mm_srli_si128(intensityDepth, 4));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(&s->colourGB), gb);
      } else if constexpr (Depth) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(&s->intensity), intensityDepth);
      } else {
        s->intensity = _mm_cvtsi128_si32(intensityDepth);
      }
      ++s;
    }
    edgesUv = _mm_add_epi32(edgesUv, step);
    start = _mm_add_epi32(start, rowStart);
    iz = _mm_add_epi64(iz, diz);
    if constexpr (Colour) {
      br = _mm_add_epi32(br, dbr);
      g = _mm_add_epi32(g, dg);
    }
  }
  return static_cast<int32_t>(s - out);
}

// The same walk twice: for the x86-64 baseline, and with the three-operand (VEX) encoding of the same
// instructions where the processor has AVX2, which spares the register copies of the two-operand forms.
// Integer work only, so the two write the same records.
template <bool Colour, RowIntensity I, int IShift, bool Uv, bool Depth>
int32_t walkRowsInside(SpanRecord* out, const HalfSetUp& h, int32_t iConstant) {
  return walkRows<Colour, I, IShift, Uv, Depth>(out, h, iConstant);
}
template <bool Colour, RowIntensity I, int IShift, bool Uv, bool Depth>
__attribute__((target("avx2"))) int32_t walkRowsInsideVex(SpanRecord* out, const HalfSetUp& h, int32_t iConstant) {
  return walkRows<Colour, I, IShift, Uv, Depth>(out, h, iConstant);
}
// Worked out during static initialisation, so the processor's features are read first.
const bool gVexAvailable = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
}();
bool gVexWalk = gVexAvailable;
}  // namespace

namespace {

// How the triangle is drawn: fixed before its set-up.
struct Mode {
  Carry carry;
  bool textured, depth, half;
  // The current texture has half-size texels. One with a side of 1 has none: it is always drawn from its
  // full-size texels with full-size coordinates, at half resolution and when minified alike.
  bool halfTexels;
  int rowMax;
};

// What the set-up works out before any row is walked.
struct TriangleSetUp {
  int32_t halfSize;
  int32_t uStep, vStep, depthStep, intensityStep;
  int64_t stepR, stepG, stepB;
  HalfSetUp upper, lower;
};

constexpr int shadeShiftOf(Carry carry) { return carry == CARRY_LIQUID ? 4 : 7; }
bool carriesIntensity(Carry carry) { return carry == CARRY_SHADE || carry == CARRY_LIQUID || carry == CARRY_ALPHA; }
// Grey vertices (the same bits in red, green and blue at every corner, as unlit and white-lit ones are)
// give the three colour planes the same values: worked out once, for red, and copied.
bool greyCorners(const GrVertex& t, const GrVertex& m, const GrVertex& b) {
  return sameBits(t.r, t.g) && sameBits(t.r, t.b) && sameBits(m.r, m.g) && sameBits(m.r, m.b) && sameBits(b.r, b.g) &&
         sameBits(b.r, b.b);
}
double luminance(const GrVertex& p) { return (0.59 * p.r + 0.30 * p.g + 0.11 * p.b) / 17.0; }
double clampI(double i) { return std::clamp(i, 1.0, 14.0); }

// The rows of the two halves: the upper from the top vertex's row to the middle one's, the lower on to
// the bottom's.
struct HalfRows {
  int64_t upperFirst, upperLast, lowerFirst, lowerLast;
};
HalfRows halfRows(int64_t r, int64_t upperEnd, int64_t lowerEnd) {
  return {r, upperEnd, std::max(r, upperEnd + 1), lowerEnd};
}
// The clipped rows of a half; false when it has none.
bool clipRows(HalfSetUp& h, int64_t first, int64_t last, int rowMax) {
  h.a = 0;
  h.e = -1;
  if (first > last) return false;
  const int64_t a = std::max<int64_t>(first, 0), e = std::min<int64_t>(last, rowMax);
  if (a > e) return false;
  h.a = a;
  h.e = e;
  return true;
}

// The set-up in scalar doubles: the reference, and the way for triangles whose values leave the range
// where the paired set-up below is exact.
void setUpScalar(const GrVertex& t, const GrVertex& m, const GrVertex& bt, const Mode& md, TriangleSetUp& s) {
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
  const Carry carry = md.carry;
  bool has[ATTRS] = {md.textured, md.textured, md.depth, false, false, false, false};
  Plane pl[ATTRS] = {};
  const double texF = md.half && md.halfTexels ? F * 0.5 : F;
  if (md.textured) {
    pl[A_U] = plane(t.tmuvtx[0].sow, m.tmuvtx[0].sow, bt.tmuvtx[0].sow, texF);
    pl[A_V] = plane(t.tmuvtx[0].tow, m.tmuvtx[0].tow, bt.tmuvtx[0].tow, texF);
  }
  if (md.depth) pl[A_Z] = plane(t.z, m.z, bt.z, F);
  if (carriesIntensity(carry)) {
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
  bool grey = false;
  if (carry == CARRY_COLOUR) {
    grey = greyCorners(t, m, bt);
    pl[A_R] = plane(t.r, m.r, bt.r, F);
    pl[A_G] = grey ? pl[A_R] : plane(t.g, m.g, bt.g, F);
    pl[A_B] = grey ? pl[A_R] : plane(t.b, m.b, bt.b, F);
    has[A_R] = has[A_G] = has[A_B] = true;
  }

  // Minified textures draw from the half-size texels.
  s.halfSize = 0;
  if (!md.half && md.textured && md.halfTexels &&
      (pl[A_U].dx > 65536.0 || pl[A_V].dx > 65536.0 || pl[A_U].dy > 65536.0 || pl[A_V].dy > 65536.0)) {
    s.halfSize = 1;
    for (int k : {A_U, A_V}) {
      pl[k].dx *= 0.5;
      pl[k].dy *= 0.5;
      pl[k].c *= 0.5;
    }
  }
  s.uStep = static_cast<int32_t>(rnd(pl[A_U].dx));
  s.vStep = static_cast<int32_t>(rnd(pl[A_V].dx));
  s.depthStep = static_cast<int32_t>(rnd(pl[A_Z].dx / 65536.0));
  s.intensityStep = has[A_I] ? static_cast<int32_t>(rnd(pl[A_I].dx) >> shadeShiftOf(carry)) : 0;
  s.stepR = rnd(pl[A_R].dx) >> 9;
  s.stepG = grey ? s.stepR : rnd(pl[A_G].dx) >> 9;
  s.stepB = grey ? s.stepR : rnd(pl[A_B].dx) >> 9;

  // Edges: the middle vertex lies right of the long edge when the long edge passes left of it.
  const Edge longEdge{xt, yt, dx3 / dy3};
  const Edge topEdge{xt, yt, dx1 / dy1};
  const Edge bottomEdge{xm, ym, dx2 / dy2};
  const bool midRight = longEdge.at(ym) < xm;

  const HalfRows rows = halfRows(rnd(yt + 0.5), rnd(ym - 0.4999999), rnd(yb - 0.5));
  auto setUpHalf = [&](HalfSetUp& h, int64_t first, int64_t last, const Edge& left, const Edge& right) {
    std::memset(h.val, 0, sizeof h.val);
    std::memset(h.rowStep, 0, sizeof h.rowStep);
    if (!clipRows(h, first, last, md.rowMax)) return;
    const int64_t skipped = h.a - first;
    const double y = static_cast<double>(first);
    const double xl = left.at(y);
    h.lStep = rnd(left.slope * 65536.0);
    h.rStep = rnd(right.slope * 65536.0);
    h.xl16 = wadd(rnd(xl * 65536.0), wmul(h.lStep, skipped));
    h.xr16 = wadd(rnd(right.at(y) * 65536.0), wmul(h.rStep, skipped));
    for (int k = 0; k < ATTRS; ++k) {
      if (!has[k]) continue;
      if (grey && (k == A_G || k == A_B)) {
        h.rowStep[k] = h.rowStep[A_R];
        h.val[k] = h.val[A_R];
        continue;
      }
      h.rowStep[k] = rnd(pl[k].dy + pl[k].dx * left.slope);
      h.val[k] = wadd(rnd(pl[k].at(xl, y)), wmul(h.rowStep[k], skipped));
    }
  };
  if (midRight) setUpHalf(s.upper, rows.upperFirst, rows.upperLast, longEdge, topEdge);
  else setUpHalf(s.upper, rows.upperFirst, rows.upperLast, topEdge, longEdge);
  if (midRight) setUpHalf(s.lower, rows.lowerFirst, rows.lowerLast, longEdge, bottomEdge);
  else setUpHalf(s.lower, rows.lowerFirst, rows.lowerLast, bottomEdge, longEdge);
}

// The same set-up with the attributes in pairs of doubles (u with v, depth with intensity or red, green
// with blue) and both edges of a half in one pair. Each lane runs the scalar set-up's operations in its
// order, so every double is the same bit for bit. The roundings add 1.5 * 2^52, which leaves the
// nearest integer (ties to even, as rnd) in the low bits of the sum, exact while |v| < 2^51; any value
// beyond 2^50 (or NaN) makes this return false, and the caller takes the scalar set-up instead.
struct Pair {
  __m128d dx, dy, c;
};
inline __m128d both(double x) { return _mm_set1_pd(x); }
inline __m128d lanes(double lo, double hi) { return _mm_set_pd(hi, lo); }
inline double low(__m128d v) { return _mm_cvtsd_f64(v); }
inline double high(__m128d v) { return _mm_cvtsd_f64(_mm_unpackhi_pd(v, v)); }
inline __m128d add(__m128d a, __m128d b) { return _mm_add_pd(a, b); }
inline __m128d sub(__m128d a, __m128d b) { return _mm_sub_pd(a, b); }
inline __m128d mul(__m128d a, __m128d b) { return _mm_mul_pd(a, b); }

class PairRounder {
 public:
  __m128i operator()(__m128d v) {
    const __m128d magic = both(6755399441055744.0);  // 1.5 * 2^52
    const __m128d absMask = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffff));
    ok_ = _mm_and_pd(ok_, _mm_cmple_pd(_mm_and_pd(v, absMask), both(1125899906842624.0)));  // 2^50
    return _mm_sub_epi64(_mm_castpd_si128(_mm_add_pd(v, magic)), _mm_castpd_si128(magic));
  }
  bool exact() const { return _mm_movemask_pd(ok_) == 3; }

 private:
  __m128d ok_ = _mm_castsi128_pd(_mm_set1_epi32(-1));
};
inline int64_t lowInt(__m128i v) { return _mm_cvtsi128_si64(v); }
inline int64_t highInt(__m128i v) { return _mm_cvtsi128_si64(_mm_unpackhi_epi64(v, v)); }
inline void store2(int64_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

bool setUpPaired(const GrVertex& t, const GrVertex& m, const GrVertex& bt, const Mode& md, TriangleSetUp& s) {
  const Carry carry = md.carry;
  const double xt = t.x, yt = t.y, xm = m.x, ym = m.y, xb = bt.x, yb = bt.y;
  auto nz = [](__m128d d) {
    const __m128d zero = _mm_cmpeq_pd(d, _mm_setzero_pd());
    return _mm_or_pd(_mm_and_pd(zero, both(0.000001)), _mm_andnot_pd(zero, d));
  };
  // (dx1, dy1), (dx2, dy2), (dx3, dy3)
  const __m128d d1 = nz(sub(lanes(xt, yt), lanes(xm, ym)));
  const __m128d d2 = nz(sub(lanes(xm, ym), lanes(xb, yb)));
  const __m128d d3 = nz(sub(lanes(xb, yb), lanes(xt, yt)));
  const double dy1 = high(d1), dy2 = high(d2), dy3 = high(d3);
  const double D = xb * dy1 + xt * dy2 + xm * dy3;
  // 65536 / D with the long edge's slope, then the other two slopes.
  const __m128d q1 = _mm_div_pd(lanes(65536.0, low(d3)), lanes(D, dy3));
  const __m128d slopes12 = _mm_div_pd(_mm_unpacklo_pd(d1, d2), _mm_unpackhi_pd(d1, d2));
  const double F = D == 0.0 ? 1.0 : low(q1);
  const double slope3 = high(q1), slope1 = low(slopes12), slope2 = high(slopes12);
  const double ct = xm * yb - xb * ym, cm = xb * yt - xt * yb, cb = xt * ym - xm * yt;
  const __m128d dx1 = both(low(d1)), dx2 = both(low(d2)), dx3 = both(low(d3));
  const __m128d vdy1 = both(dy1), vdy2 = both(dy2), vdy3 = both(dy3);
  const __m128d vct = both(ct), vcm = both(cm), vcb = both(cb);
  auto plane = [&](__m128d qt, __m128d qm, __m128d qb, __m128d f) {
    return Pair{mul(f, add(add(mul(qt, vdy2), mul(qm, vdy3)), mul(qb, vdy1))),
                mul(_mm_xor_pd(f, both(-0.0)), add(add(mul(qt, dx2), mul(qm, dx3)), mul(qb, dx1))),
                mul(f, add(add(mul(qt, vct), mul(qm, vcm)), mul(qb, vcb)))};
  };
  const __m128d zero = _mm_setzero_pd();
  const __m128d vF = both(F);
  // u with v.
  Pair uv{zero, zero, zero};
  if (md.textured) {
    const __m128d texF = md.half && md.halfTexels ? both(F * 0.5) : vF;
    auto uvOf = [](const GrVertex& p) {
      return _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&p.tmuvtx[0].sow))));
    };
    uv = plane(uvOf(t), uvOf(m), uvOf(bt), texF);
  }
  // Depth with intensity or red (or nothing), green with blue.
  const bool colour = carry == CARRY_COLOUR;
  const bool grey = colour && greyCorners(t, m, bt);
  __m128d xt2 = zero, xm2 = zero, xb2 = zero;
  if (carriesIntensity(carry)) {
    // The corners' intensities, top and middle in a pair.
    const __m128d lumTM = _mm_div_pd(
        add(add(mul(both(0.59), lanes(t.r, m.r)), mul(both(0.30), lanes(t.g, m.g))), mul(both(0.11), lanes(t.b, m.b))),
        both(17.0));
    const double lumB = luminance(bt);
    __m128d iTM;
    double iB;
    if (carry == CARRY_ALPHA) {
      iTM = mul(_mm_div_pd(lanes(t.a, m.a), both(255.0)), lumTM);
      iB = bt.a / 255.0 * lumB;
    } else {
      const double k = nommx_light_mult;
      iTM = mul(lumTM, both(k));
      iB = lumB * k;
    }
    // As std::clamp(i, 1, 14), NaN kept.
    iTM = _mm_min_pd(both(14.0), _mm_max_pd(both(1.0), iTM));
    xt2 = both(low(iTM));
    xm2 = both(high(iTM));
    xb2 = both(clampI(iB));
  } else if (colour) {
    xt2 = both(t.r);
    xm2 = both(m.r);
    xb2 = both(bt.r);
  }
  const double zt = md.depth ? t.z : 0.0, zm = md.depth ? m.z : 0.0, zb = md.depth ? bt.z : 0.0;
  const Pair zx = plane(_mm_unpacklo_pd(both(zt), xt2), _mm_unpacklo_pd(both(zm), xm2), _mm_unpacklo_pd(both(zb), xb2), vF);
  Pair gb{zero, zero, zero};
  if (colour && !grey) gb = plane(lanes(t.g, t.b), lanes(m.g, m.b), lanes(bt.g, bt.b), vF);

  s.halfSize = 0;
  if (!md.half && md.textured && md.halfTexels &&
      _mm_movemask_pd(_mm_or_pd(_mm_cmpgt_pd(uv.dx, both(65536.0)), _mm_cmpgt_pd(uv.dy, both(65536.0)))) != 0) {
    s.halfSize = 1;
    uv = Pair{mul(uv.dx, both(0.5)), mul(uv.dy, both(0.5)), mul(uv.c, both(0.5))};
  }
  PairRounder round;
  const __m128i uvStep = round(uv.dx);
  const __m128i zxStep = round(mul(zx.dx, lanes(1.0 / 65536.0, 1.0)));
  const __m128i gbStep = round(gb.dx);
  s.uStep = static_cast<int32_t>(lowInt(uvStep));
  s.vStep = static_cast<int32_t>(highInt(uvStep));
  s.depthStep = static_cast<int32_t>(lowInt(zxStep));
  s.intensityStep = carriesIntensity(carry) ? static_cast<int32_t>(highInt(zxStep) >> shadeShiftOf(carry)) : 0;
  s.stepR = colour ? highInt(zxStep) >> 9 : 0;
  s.stepG = grey ? s.stepR : lowInt(gbStep) >> 9;
  s.stepB = grey ? s.stepR : highInt(gbStep) >> 9;

  const bool midRight = xt + (ym - yt) * slope3 < xm;
  const __m128i rowsTM = round(add(lanes(yt, ym), lanes(0.5, -0.4999999)));
  const HalfRows rows = halfRows(lowInt(rowsTM), highInt(rowsTM), rnd(yb - 0.5));
  // The half's edges (left, right): x and y at their start and slope.
  auto setUpHalf = [&](HalfSetUp& h, int64_t first, int64_t last, __m128d x0, __m128d y0,
                       __m128d slope) __attribute__((always_inline)) {
    if (!clipRows(h, first, last, md.rowMax)) return;
    // What the batch does not carry is 0 (depth and intensity by the masks below).
    const __m128i none = _mm_setzero_si128();
    if (!md.textured) {
      store2(&h.val[A_U], none);
      store2(&h.rowStep[A_U], none);
    }
    if (!colour) {
      store2(&h.val[A_R], none);
      store2(&h.rowStep[A_R], none);
      h.val[A_B] = h.rowStep[A_B] = 0;
    }
    const double y = static_cast<double>(first);
    const __m128d vy = both(y);
    const __m128d x = add(x0, mul(sub(vy, y0), slope));
    store2(&h.lStep, round(mul(slope, both(65536.0))));
    store2(&h.xl16, round(mul(x, both(65536.0))));
    const __m128d vxl = both(low(x)), vsl = both(low(slope));
    auto walked = [&](const Pair& p, __m128i& rowStep, __m128i& val) {
      rowStep = round(add(p.dy, mul(p.dx, vsl)));
      val = round(add(add(mul(p.dx, vxl), mul(p.dy, vy)), p.c));
    };
    __m128i rowStep, val;
    if (md.textured) {
      walked(uv, rowStep, val);
      store2(&h.rowStep[A_U], rowStep);
      store2(&h.val[A_U], val);
    }
    walked(zx, rowStep, val);
    const __m128i zOnly = _mm_set_epi64x(0, md.depth ? -1 : 0);
    if (colour) {
      // Depth, and red copied to green and blue when grey.
      store2(&h.rowStep[A_Z], _mm_and_si128(rowStep, zOnly));
      store2(&h.val[A_Z], _mm_and_si128(val, zOnly));
      const __m128i redStep = _mm_unpackhi_epi64(rowStep, rowStep), red = _mm_unpackhi_epi64(val, val);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(&h.rowStep[A_R]), redStep);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(&h.val[A_R]), red);
      if (grey) {
        store2(&h.rowStep[A_G], redStep);
        store2(&h.val[A_G], red);
      } else {
        walked(gb, rowStep, val);
        store2(&h.rowStep[A_G], rowStep);
        store2(&h.val[A_G], val);
      }
    } else {
      const __m128i keep = carriesIntensity(carry) ? _mm_or_si128(zOnly, _mm_set_epi64x(-1, 0)) : zOnly;
      store2(&h.rowStep[A_Z], _mm_and_si128(rowStep, keep));
      store2(&h.val[A_Z], _mm_and_si128(val, keep));
    }
    // Rows above the frame are skipped.
    const int64_t skipped = h.a - first;
    if (skipped != 0) {
      h.xl16 = wadd(h.xl16, wmul(h.lStep, skipped));
      h.xr16 = wadd(h.xr16, wmul(h.rStep, skipped));
      for (int k = 0; k < ATTRS; ++k) h.val[k] = wadd(h.val[k], wmul(h.rowStep[k], skipped));
    }
  };
  // Both halves' edges start at the top vertex, or the lower's short edge at the middle one.
  const __m128d longTop = midRight ? lanes(slope3, slope1) : lanes(slope1, slope3);
  setUpHalf(s.upper, rows.upperFirst, rows.upperLast, both(xt), both(yt), longTop);
  const __m128d lowerSlopes = midRight ? lanes(slope3, slope2) : lanes(slope2, slope3);
  const __m128d lowerX = midRight ? lanes(xt, xm) : lanes(xm, xt), lowerY = midRight ? lanes(yt, ym) : lanes(ym, yt);
  setUpHalf(s.lower, rows.lowerFirst, rows.lowerLast, lowerX, lowerY, lowerSlopes);
  return round.exact();
}
}  // namespace

void softUseVexRowWalk(bool on) { gVexWalk = on && gVexAvailable; }

void resetSpanQueue() {
  gSpanBatchCount = 0;
  gSpanRecordCount = 0;
  gQueuedRenderState = -1;
}

namespace {
// Walks one half's rows into records from `out`, of which `room` are free; returns how many it wrote.
// Most halves lie inside the frame with room in the queue: the lean walk. Positions far beyond any frame
// (where 16.16 stepping could wrap) take the general one.
int32_t walkHalfGeneral(const HalfSetUp& h, const Mode& md, int colMax, const TriangleSetUp& s, int32_t iConstant,
                        SpanRecord* out, int32_t room);

// The lean walk for the batch's fields: u and v unless liquid, depth unless the ground code.
template <bool Vex>
int32_t walkInside(const HalfSetUp& h, const Mode& md, int32_t iConstant, SpanRecord* out) {
  auto walk = [&]<bool Colour, RowIntensity I, int IShift, bool Uv, bool Depth>() {
    if constexpr (Vex) return walkRowsInsideVex<Colour, I, IShift, Uv, Depth>(out, h, iConstant);
    else return walkRowsInside<Colour, I, IShift, Uv, Depth>(out, h, iConstant);
  };
  switch (md.carry) {
    case CARRY_COLOUR:
      return md.depth ? walk.template operator()<true, ROW_I_ZERO, 7, true, true>()
                      : walk.template operator()<true, ROW_I_ZERO, 7, true, false>();
    case CARRY_CONSTANT:
      return md.depth ? walk.template operator()<false, ROW_I_CONSTANT, 7, true, true>()
                      : walk.template operator()<false, ROW_I_CONSTANT, 7, true, false>();
    case CARRY_LIQUID: return walk.template operator()<false, ROW_I_WALKED, 4, false, true>();
    default:
      return md.depth ? walk.template operator()<false, ROW_I_WALKED, 7, true, true>()
                      : walk.template operator()<false, ROW_I_WALKED, 7, true, false>();
  }
}

inline __attribute__((always_inline)) int32_t walkHalf(const HalfSetUp& h, const Mode& md, int colMax,
                                                       const TriangleSetUp& s, int32_t iConstant, SpanRecord* out,
                                                       int32_t room) {
  const int64_t a = h.a, e = h.e;
  if (a > e) return 0;
  const int64_t xl16 = h.xl16, xr16 = h.xr16;
  const int64_t lStep = h.lStep, rStep = h.rStep;
  const int64_t xlEnd = xl16 + lStep * (e - a), xrEnd = xr16 + rStep * (e - a);
  constexpr int64_t FAR = int64_t{1} << 40;
  const bool sane = std::abs(xl16) < FAR && std::abs(xr16) < FAR && std::abs(lStep) < FAR && std::abs(rStep) < FAR;
  // Depth is linear down the rows too: both ends inside the clamp's range (with no wrap on the way)
  // means every row is.
  constexpr int64_t DEPTH_FAR = int64_t{1} << 43;
  const int64_t zFirst = h.val[A_Z], zStepRow = h.rowStep[A_Z];
  const bool depthInside = std::abs(zFirst) < DEPTH_FAR && std::abs(zStepRow) < DEPTH_FAR / 1024 &&
                           std::abs(zFirst >> 16) <= 0x8000000 &&
                           std::abs((zFirst + zStepRow * (e - a)) >> 16) <= 0x8000000;
  const int64_t colsLow = std::min(std::min(xl16, xlEnd), std::min(xr16, xrEnd)) >> 16;
  const int64_t colsHigh = std::max(std::max(xl16, xlEnd), std::max(xr16, xrEnd)) >> 16;
  if (!gReferenceSpans && sane && depthInside && colsLow >= -1 && colsHigh <= colMax && e - a + 1 <= room)
    return gVexWalk ? walkInside<true>(h, md, iConstant, out) : walkInside<false>(h, md, iConstant, out);
  return walkHalfGeneral(h, md, colMax, s, iConstant, out, room);
}

// The general row walk: columns clamped to the frame, pixels left of it skipped, depth clamped.
__attribute__((noinline)) int32_t walkHalfGeneral(const HalfSetUp& h, const Mode& md, int colMax,
                                                  const TriangleSetUp& s, int32_t iConstant, SpanRecord* out,
                                                  int32_t room) {
  const Carry carry = md.carry;
  const int64_t a = h.a, e = h.e;
  int64_t xl16 = h.xl16, xr16 = h.xr16;
  const int64_t lStep = h.lStep, rStep = h.rStep;
  int64_t val[ATTRS];
  std::memcpy(val, h.val, sizeof val);
  const int64_t uStep = s.uStep, vStep = s.vStep, zStep = s.depthStep, iStep = s.intensityStep;
  const bool constant = carry == CARRY_CONSTANT, colour = carry == CARRY_COLOUR;
  const int iShift = shadeShiftOf(carry);
  const int64_t cStepR = s.stepR, cStepG = s.stepG, cStepB = s.stepB;
  const int64_t lastColumn = colMax;
  int32_t n = 0;
  for (int64_t row = a; row <= e; ++row) {
    const int64_t colL = xl16 >> 16, colR = xr16 >> 16;
    if (colR > colL && n < room) {
      const int64_t firstCol = std::max<int64_t>(colL + 1, 0), lastCol = std::min<int64_t>(colR, lastColumn);
      if (firstCol <= lastCol) {
        const int64_t skip = firstCol - (colL + 1);
        SpanRecord& r = out[n++];
        r.count = static_cast<int32_t>(lastCol - firstCol + 1);
        r.offset = static_cast<int32_t>(row * FRAME_WIDTH + firstCol);
        // Fields the state does not use are left as they were.
        if (md.textured) {
          r.u = static_cast<uint32_t>(wadd(val[A_U], wmul(uStep, skip)));
          r.v = static_cast<uint32_t>(wadd(val[A_V], wmul(vStep, skip)));
        }
        if (md.depth)
          r.depth = static_cast<int32_t>(
              std::clamp<int64_t>(wadd(val[A_Z] >> 16, wmul(zStep, skip)), -0x8000000, 0x8000000));
        if (constant) r.intensity = iConstant;
        else if (!colour) r.intensity = static_cast<int32_t>(wadd(val[A_I] >> iShift, wmul(iStep, skip)));
        if (colour) {
          const int64_t cr = wadd(val[A_R] >> 9, wmul(cStepR, skip));
          const int64_t cg = wadd(val[A_G] >> 9, wmul(cStepG, skip));
          const int64_t cbv = wadd(val[A_B] >> 9, wmul(cStepB, skip));
          r.colourGB = static_cast<int32_t>((static_cast<uint32_t>(cg) << 16) | (static_cast<uint32_t>(cbv) & 0xffff));
          r.colourR = static_cast<int32_t>(static_cast<uint32_t>(cr) & 0xffff);
        }
      }
    }
    xl16 = wadd(xl16, lStep);
    xr16 = wadd(xr16, rStep);
#pragma GCC unroll 8
    for (int k = 0; k < ATTRS; ++k) val[k] = wadd(val[k], h.rowStep[k]);
  }
  return n;
}
}  // namespace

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

  Mode md;
  md.half = gHalfResolution != 0;
  md.rowMax = md.half ? 239 : FRAME_HEIGHT - 1;
  const int colMax = md.half ? 319 : FRAME_WIDTH - 1;
  // What the batch carries, by mode and colour path.
  const bool translucent = (state & RS_TRANSLUCENT) != 0;
  if (low == RS_LIQUID) md.carry = CARRY_LIQUID;
  else if (translucent) md.carry = (low == RS_LUMINANCE && gAlphaIntensity) ? CARRY_ALPHA : CARRY_CONSTANT;
  else if (gMmxPresent && (low == RS_TEXTURED || low == RS_GROUND)) md.carry = CARRY_COLOUR;
  else md.carry = CARRY_SHADE;
  md.textured = low != RS_LIQUID;
  md.depth = low != RS_GROUND;
  const bool slotValid = gDescriptorSlot >= 0 && gDescriptorSlot < MAX_TEXTURE_SLOTS;
  md.halfTexels = slotValid && gTextureDescriptors[gDescriptorSlot].halfTexels != nullptr;

  TriangleSetUp s;
  if (gReferenceSpans || !setUpPaired(t, m, bt, md, s)) setUpScalar(t, m, bt, md, s);

  SpanBatch& batch = gSpanBatches[gSpanBatchCount];
  batch.state = state;
  batch.slot = static_cast<uint32_t>(gDescriptorSlot) & 0xffff;
  if (slotValid) {
    const double w = gTextureDescriptors[gDescriptorSlot].width, h = gTextureDescriptors[gDescriptorSlot].height;
    // Every comparison made, without short cuts: whether a corner lies outside is no branch to predict.
    bool outside = false;
    for (const GrVertex* p : v) {
      const double u = p->tmuvtx[0].sow, q = p->tmuvtx[0].tow;
      outside |= (u < 0) | (u >= w) | (q < 0) | (q >= h);
    }
    if (outside) batch.slot |= BATCH_OUTSIDE_TEXTURE;
  }
  batch.halfSize = s.halfSize;
  batch.uStep = s.uStep;
  batch.vStep = s.vStep;
  batch.depthStep = s.depthStep;
  batch.intensityStep = s.intensityStep;
  batch.colourStepGB =
      static_cast<int32_t>((static_cast<uint32_t>(s.stepG) << 16) | (static_cast<uint32_t>(s.stepB) & 0xffff));
  batch.colourStepR = static_cast<int32_t>(static_cast<uint32_t>(s.stepR) & 0xffff);
  const int32_t constantIntensity = static_cast<int32_t>(gConstantColor) >> 20;

  SpanRecord* out = &gSpanRecords[gSpanRecordCount];
  const int32_t room = SPAN_QUEUE_SIZE - gSpanRecordCount;
  int32_t spanCount = walkHalf(s.upper, md, colMax, s, constantIntensity, out, room);
  spanCount += walkHalf(s.lower, md, colMax, s, constantIntensity, out + spanCount, room - spanCount);

  batch.spanCount = spanCount;
  if (spanCount != 0) {
    gSpanRecordCount += spanCount;
    ++gSpanBatchCount;
  }
}

void flushSpans() {
  const int32_t saved = gDescriptorSlot;
  const bool mmx = gMmxPresent != 0;
  const SpanRecord* spans = gSpanRecords;
  for (int i = 0; i < gSpanBatchCount; ++i) {
    const SpanBatch& batch = gSpanBatches[i];
    if (batch.spanCount < 1) continue;
    const int slot = static_cast<int>(batch.slot & 0xffff);
    // Only the liquid word itself chooses a ramp; a liquid code with other bits has no routine.
    const bool textured = batch.state != RS_LIQUID;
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
