// The fast span routines against the per-pixel ones: seeded random triangles and spans must leave the
// same frame and depth buffer, for every render state, both colour paths and both display formats, with
// the sixteen-pixel routines (AVX2, and AVX-512 where the processor has it) and without them.
#include "soft_fixture.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {
struct Lcg {
  uint32_t s;
  uint32_t next() {
    s = s * 1664525u + 1013904223u;
    return s;
  }
  float unit() { return static_cast<float>(next() >> 8) / 16777216.0f; }
  float range(float a, float b) { return a + unit() * (b - a); }
  int below(int n) { return static_cast<int>((next() >> 8) % static_cast<uint32_t>(n)); }
};

// Every state word the span table knows.
const uint32_t kStates[] = {0, 0x80, 1, 0x100, 0x180, 0x20100, 0x20180, 5};
constexpr int kSlots = 5;

// The widest instructions the fast routines may use.
enum Width { SSE2, AVX2, AVX512 };

class SpanEquivalence : public SoftRender, public ::testing::WithParamInterface<std::tuple<int, int, Width>> {
 protected:
  void SetUp() override {
    const Width width = std::get<2>(GetParam());
    if (width >= AVX2 && !softAvx2SpansAvailable()) GTEST_SKIP() << "the processor has no AVX2";
    if (width >= AVX512 && !softAvx512SpansAvailable()) GTEST_SKIP() << "the processor has no AVX-512";
    softUseAvx2Spans(width >= AVX2);
    softUseAvx512Spans(width >= AVX512);
    open(std::get<0>(GetParam()), std::get<1>(GetParam()));
    // Textures of several shapes, among them one with a side of 1 (no half-size texels) and one whose
    // texel indices need more than 16 bits at full size.
    const int sizes[kSlots][2] = {{8, 8}, {64, 32}, {1, 16}, {128, 128}, {512, 256}};
    Lcg rng{77};
    for (int i = 0; i < kSlots; ++i) {
      std::vector<uint8_t> t(static_cast<size_t>(sizes[i][0]) * sizes[i][1]);
      for (uint8_t& b : t) b = static_cast<uint8_t>(rng.next() >> 24);
      texture(1 + i, sizes[i][0], sizes[i][1], t, i == 3 ? TEXFMT_INTENSITY_8 : TEXFMT_RGB_332);
    }
    gLiquidSlots[0] = {2, 1};
    gLiquidSlots[1] = {3, 1};
    std::copy(wuc_water_color, wuc_water_color + 3, savedWater_);
    std::copy(wuc_acid_color, wuc_acid_color + 3, savedAcid_);
    const uint8_t water[3] = {40, 110, 230}, acid[3] = {120, 250, 30};
    std::copy(water, water + 3, wuc_water_color);
    std::copy(acid, acid + 3, wuc_acid_color);
    buildLiquidRamps();
  }
  void TearDown() override {
    softUseAvx2Spans(true);
    softUseAvx512Spans(true);
    softUseReferenceSpans(false);
    gLiquidSlots[0] = gLiquidSlots[1] = {-1, 0};
    std::copy(savedWater_, savedWater_ + 3, wuc_water_color);
    std::copy(savedAcid_, savedAcid_ + 3, wuc_acid_color);
    buildLiquidRamps();
    SoftRender::TearDown();
  }
  uint8_t savedWater_[3] = {}, savedAcid_[3] = {};

  // The same noise in frame and depth buffer before each of the two runs, so blending and the depth
  // test see every kind of value already there.
  static void fillBuffers(uint32_t seed) {
    Lcg rng{seed};
    for (int i = 0; i < FRAME_PIXELS; ++i) {
      const uint32_t r = rng.next();
      gFrameBuffer[i] = static_cast<uint16_t>(r >> 16);
      gDepthBuffer[i] = (r & 0x300) == 0 ? static_cast<int16_t>(r) : static_cast<int16_t>((r >> 1) & 0x7fff);
    }
  }

  // Draws through the per-pixel routines, then through the fast ones, and compares what each left.
  template <class Draw>
  void expectSameFrame(uint32_t seed, const std::string& what, Draw draw) {
    std::vector<uint16_t> colour[2];
    std::vector<int16_t> depth[2];
    for (int run = 0; run < 2; ++run) {
      fillBuffers(seed);
      // A batch of a slot outside the liquid ranges keeps the ramp last chosen: both runs start alike.
      gLiquidRamp = gWaterRamp;
      softUseReferenceSpans(run == 0);
      draw(run == 0);
      flushSpans();
      colour[run].assign(gFrameBuffer, gFrameBuffer + FRAME_PIXELS);
      depth[run].assign(gDepthBuffer, gDepthBuffer + FRAME_PIXELS);
    }
    softUseReferenceSpans(false);
    // The draws must have changed the frame, or the comparison proves nothing.
    fillBuffers(seed);
    int drawn = 0;
    for (int i = 0; i < FRAME_PIXELS; ++i) drawn += colour[0][i] != gFrameBuffer[i];
    EXPECT_GT(drawn, 1000) << what;
    for (int i = 0; i < FRAME_PIXELS; ++i) {
      if (colour[0][i] != colour[1][i] || depth[0][i] != depth[1][i]) {
        ADD_FAILURE() << what << ": pixel (" << i % 640 << ", " << i / 640 << ") colour " << colour[0][i] << " vs "
                      << colour[1][i] << ", depth " << depth[0][i] << " vs " << depth[1][i];
        return;
      }
    }
  }

  static GrVertex randomVertex(Lcg& rng, float margin) {
    GrVertex p = V(rng.range(-margin, 639 + margin), rng.range(-margin, 479 + margin), rng.range(0.02f, 2.0f),
                   rng.range(-80, 200), rng.range(-80, 200), rng.range(0, 255), rng.range(0, 255), rng.range(0, 255),
                   rng.range(0, 255));
    return p;
  }
};

// The set-up's lean row walk (halves inside the frame) writes the same records as the general one,
// fields the pixels do not show included.
TEST_P(SpanEquivalence, SetUpWritesTheSameRecordsAsTheGeneralWalk) {
  for (uint32_t state : kStates) {
    Lcg rng{state * 7u + 3u};
    int inside = 0;
    for (int t = 0; t < 400; ++t) {
      selectTexture(1 + rng.below(kSlots));
      gRenderState = state;
      gConstantColor = rng.next();
      gAlphaIntensity = static_cast<uint8_t>(rng.below(2));
      wuc_zbuffer_multiplicator = rng.below(2) ? 300.0f : 40000.0f;
      const float size = rng.below(6) == 0 ? 300.0f : 25.0f;
      GrVertex a = randomVertex(rng, rng.below(3) == 0 ? 40.0f : -40.0f), b = a, c = a;
      b.x += rng.range(-size, size);
      b.y += rng.range(-size, size);
      c.x += rng.range(-size, size);
      c.y += rng.range(-size, size);
      b.oow = rng.range(0.02f, 2.0f);
      c.tmuvtx[0].tow = rng.range(-80, 200);
      b.r = rng.range(0, 255);
      c.b = rng.range(0, 255);
      std::vector<SpanRecord> records[2];
      for (int run = 0; run < 2; ++run) {
        resetSpanQueue();
        // Stale values in the records show any field one walk writes and the other leaves.
        for (SpanRecord& r : gSpanRecords) r = SpanRecord{7, 7, 7, 7, 7, 7, 7, 7};
        softUseReferenceSpans(run == 0);
        drawTriangle(&a, &b, &c);
        records[run].assign(gSpanRecords, gSpanRecords + gSpanRecordCount);
      }
      softUseReferenceSpans(false);
      resetSpanQueue();
      ASSERT_EQ(records[0].size(), records[1].size()) << "state " << state << " triangle " << t;
      for (size_t i = 0; i < records[0].size(); ++i)
        ASSERT_EQ(std::memcmp(&records[0][i], &records[1][i], sizeof(SpanRecord)), 0)
            << "state " << state << " triangle " << t << " span " << i;
      const bool in = a.x >= 1 && a.x <= 638 && b.x >= 1 && b.x <= 638 && c.x >= 1 && c.x <= 638;
      inside += in && !records[0].empty();
    }
    EXPECT_GT(inside, 50) << "state " << state;  // the lean walk did run
  }
  gRenderState = 0;
}

TEST_P(SpanEquivalence, RandomTrianglesInEveryState) {
  for (uint32_t state : kStates) {
    for (int half = 0; half < 2; ++half) {
      const uint32_t seed = state * 31u + static_cast<uint32_t>(half) + 1u;
      const std::string what = "state " + std::to_string(state) + (half ? " half" : " full");
      auto draw = [&](bool) {
        Lcg rng{seed};
        gRenderState = state;
        gHalfResolution = static_cast<uint8_t>(half);
        for (int t = 0; t < 300; ++t) {
          selectTexture(1 + rng.below(kSlots));
          gConstantColor = rng.next();
          gAlphaIntensity = static_cast<uint8_t>(rng.below(2));
          // Depth scales from tiny (depth near 0, where the walk can step below it) to large (the far end).
          const float scales[] = {2.0f, 300.0f, 1000.0f, 40000.0f};
          wuc_zbuffer_multiplicator = scales[rng.below(4)];
          // Mostly small triangles, some large, some far off the frame.
          const float size = rng.below(8) == 0 ? 400.0f : 30.0f;
          GrVertex a = randomVertex(rng, 60), b = a, c = a;
          b.x += rng.range(-size, size);
          b.y += rng.range(-size, size);
          c.x += rng.range(-size, size);
          c.y += rng.range(-size, size);
          b.oow = rng.range(0.02f, 2.0f);
          c.oow = rng.range(0.02f, 2.0f);
          b.tmuvtx[0].sow = rng.range(-80, 200);
          c.tmuvtx[0].tow = rng.range(-80, 200);
          b.r = rng.range(0, 255);
          c.g = rng.range(0, 255);
          drawTriangle(&a, &b, &c);
        }
        flushSpans();
        gHalfResolution = 0;
      };
      expectSameFrame(seed, what, draw);
    }
  }
}

// Spans straight into the routines, with steps and start values the set-up rarely makes: whole-range
// texture and colour steps, depth that leaves the buffer's range, spans that end at the frame's end.
TEST_P(SpanEquivalence, RandomSpansInEveryState) {
  const bool mmx = std::get<1>(GetParam()) != 0;
  for (uint32_t state : kStates) {
    const uint32_t seed = state * 17u + 5u;
    auto draw = [&](bool reference) {
      Lcg rng{seed};
      for (int b = 0; b < 40; ++b) {
        selectTexture(1 + rng.below(kSlots));
        SpanBatch batch{};
        batch.state = state;
        const bool wild = rng.below(3) == 0;
        batch.uStep = static_cast<int32_t>(wild ? rng.next() : rng.next() >> 14) - (wild ? 0 : 1 << 17);
        batch.vStep = static_cast<int32_t>(wild ? rng.next() : rng.next() >> 14) - (wild ? 0 : 1 << 17);
        // Small intensity steps leave many spans on one shade level from end to end.
        batch.intensityStep = rng.below(3) == 0 ? rng.below(9) - 4 : static_cast<int32_t>(rng.next() >> 20) - 2048;
        batch.depthStep = wild ? static_cast<int32_t>(rng.next()) : rng.below(200) - 100;
        batch.colourStepGB = static_cast<int32_t>(rng.next());
        batch.colourStepR = static_cast<int32_t>(rng.next() & 0xffff);
        SpanRecord spans[24];
        batch.spanCount = 24;
        for (SpanRecord& s : spans) {
          s.count = rng.below(8) == 0 ? rng.below(1030) : 1 + rng.below(40);
          const int kind = rng.below(6);
          s.offset = kind == 0 ? FRAME_PIXELS - s.count : (kind == 1 ? -rng.below(4) : rng.below(FRAME_PIXELS));
          s.u = rng.next();
          s.v = rng.next();
          s.intensity = static_cast<int32_t>(rng.next() >> 12);
          s.depth = rng.below(4) == 0 ? static_cast<int32_t>(rng.next() >> 4) - 0x8000000 : rng.below(0x8000);
          s.colourGB = static_cast<int32_t>(rng.next());
          s.colourR = static_cast<int32_t>(rng.next() & 0xffff);
        }
        SpanRoutine routine = reference ? spanReferenceRoutineFor(state, mmx) : spanRoutineFor(state, mmx);
        routine(&batch, spans);
      }
    };
    expectSameFrame(seed, "spans of state " + std::to_string(state), draw);
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, SpanEquivalence,
                         ::testing::Combine(::testing::Values(565, 555), ::testing::Values(0, 1),
                                            ::testing::Values(SSE2, AVX2, AVX512)),
                         [](const ::testing::TestParamInfo<std::tuple<int, int, Width>>& p) {
                           const Width width = std::get<2>(p.param);
                           return "rgb" + std::to_string(std::get<0>(p.param)) + "_mmx" +
                                  std::to_string(std::get<1>(p.param)) +
                                  (width == AVX512 ? "_avx512" : width == AVX2 ? "_avx2" : "_sse2");
                         });
}  // namespace
