// Triangle set-up, the span queue and the span routines: what each render state draws.
#include "soft_fixture.h"

#include <algorithm>
#include <cmath>

namespace {
TEST_F(SoftRender, RoutineOfEachStateWord) {
  struct Case {
    uint32_t word;
    const char* withoutMmx;
    const char* withMmx;
  };
  const Case cases[] = {
      {0, "drawSpansDepth", "drawSpansDepthMmx"},
      {0x80, "drawSpansDepth", "drawSpansDepth"},
      {1, "drawSpansNoDepth", "drawSpansNoDepthMmx"},
      {0x100, "drawSpansTranslucent", "drawSpansTranslucent"},
      {0x180, "drawSpansTranslucent", "drawSpansTranslucent"},
      {0x20100, "drawSpansAdditive", "drawSpansAdditive"},
      {0x20180, "drawSpansAdditive", "drawSpansAdditive"},
      {5, "drawSpansLiquid", "drawSpansLiquid"},
      {0x20001, "none", "none"},  // the ground code with the additive bit but no translucency
      {0x101, "none", "none"},
      {2, "none", "none"},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(spanRoutineName(spanRoutineFor(c.word, false)), c.withoutMmx) << std::hex << c.word;
    EXPECT_STREQ(spanRoutineName(spanRoutineFor(c.word, true)), c.withMmx) << std::hex << c.word;
  }
}

TEST_F(SoftRender, GroundCodeWithAdditiveBitDrawsNothing) {
  flatTexture(1, 0xff);
  selectTexture(1);
  gRenderState = 0x20001;
  rect(10, 10, 100, 100);
  flushSpans();
  for (int y = 10; y < 100; y += 9)
    for (int x = 10; x < 100; x += 9) ASSERT_EQ(px(x, y), 0);
}

TEST_F(SoftRender, ZeroDepthScaleLetsOnlyTheFirstTriangleThrough) {
  wuc_zbuffer_multiplicator = 0.0f;
  flatTexture(1, 0xe0);
  flatTexture(2, 0x1c);
  selectTexture(1);
  rect(50, 50, 150, 150, 0.5f);
  selectTexture(2);
  rect(50, 50, 150, 150, 0.9f);  // nearer by its w, but every depth is 0
  flushSpans();
  EXPECT_EQ(px(100, 100), shade332(0xe0, 14));
  EXPECT_EQ(depthAt(100, 100), 0);
}

TEST_F(SoftRender, NearerWinsAndEqualDepthStaysHidden) {
  flatTexture(1, 0xe0);
  flatTexture(2, 0x1c);
  flatTexture(3, 0x03);
  selectTexture(1);
  rect(50, 50, 150, 150, 0.5f);  // depth 2000
  selectTexture(2);
  rect(50, 50, 150, 150, 0.5f);  // the same depth: hidden
  flushSpans();
  EXPECT_EQ(px(100, 100), shade332(0xe0, 14));
  EXPECT_NEAR(depthAt(100, 100), 2000, 1);  // 1000 / 0.5, less what the 16.16 walk drops
  selectTexture(3);
  rect(50, 50, 150, 150, 1.0f);  // depth 1000: in front
  flushSpans();
  EXPECT_EQ(px(100, 100), shade332(0x03, 14));
  EXPECT_NEAR(depthAt(100, 100), 1000, 1);
}

// A batch of one span drawn straight through a routine.
struct OneSpan {
  SpanBatch batch{};
  SpanRecord span{};
  OneSpan(uint32_t state, int offset, int count) {
    batch.state = state;
    batch.spanCount = 1;
    span.offset = offset;
    span.count = count;
  }
  void draw(bool mmx = false) { spanRoutineFor(batch.state, mmx)(&batch, &span); }
};

TEST_F(SoftRender, FarDepthIsNeverDrawn) {
  flatTexture(1, 0xe0);
  selectTexture(1);
  OneSpan s(0, 1000, 10);
  s.span.depth = 0x7fff;
  s.span.intensity = 15 << 9;
  s.draw();
  for (int i = 0; i < 10; ++i) EXPECT_EQ(gFrameBuffer[1000 + i], 0);
  s.span.depth = 0x7ffe;
  s.draw();
  EXPECT_EQ(gFrameBuffer[1000], shade332(0xe0, 15));
}

TEST_F(SoftRender, HiddenPixelsStillAdvanceTheTextureAndDepth) {
  std::vector<uint8_t> t(8 * 8);
  for (int i = 0; i < 64; ++i) t[i] = static_cast<uint8_t>(i % 8 == 0 ? 0xe0 : i % 8 == 1 ? 0x1c : 0x03);
  texture(1, 8, 8, t);
  selectTexture(1);
  gDepthBuffer[2000] = 5;  // hides the first pixel only
  OneSpan s(0, 2000, 3);
  s.span.depth = 100;
  s.batch.depthStep = 10;
  s.batch.uStep = 0x10000;
  s.span.intensity = 15 << 9;
  s.draw();
  EXPECT_EQ(gFrameBuffer[2000], 0);
  EXPECT_EQ(gDepthBuffer[2000], 5);
  EXPECT_EQ(gFrameBuffer[2001], shade332(0x1c, 15));  // texel 1, not texel 0
  EXPECT_EQ(gDepthBuffer[2001], 110);
  EXPECT_EQ(gDepthBuffer[2002], 120);
}

TEST_F(SoftRender, TranslucentOverWhiteStaysWhiteOverBlackShowsTheShade) {
  for (int format : {565, 555}) {
    open(format, 0);
    flatTexture(1, 0x6d);
    selectTexture(1);
    const uint16_t white = packPixel(255, 255, 255);
    gFrameBuffer[3000] = white;
    OneSpan s(0x100, 3000, 2);
    s.span.depth = 50;
    s.span.intensity = 12 << 9;
    s.draw();
    EXPECT_EQ(gFrameBuffer[3000], white);
    EXPECT_EQ(gFrameBuffer[3001], shade332(0x6d, 12));
    EXPECT_EQ(gDepthBuffer[3001], 50);  // translucent writes depth
    OneSpan add(0x20100, 4000, 1);
    add.span.depth = 60;
    add.span.intensity = 15 << 9;
    add.draw();
    EXPECT_EQ(gFrameBuffer[4000], shade332(0x6d, 15));
    EXPECT_EQ(gDepthBuffer[4000], 0x7fff);  // additive does not
  }
}

TEST_F(SoftRender, WideColourPathScalesThePaletteByTheVertexColour) {
  for (int format : {565, 555}) {
    open(format, 1);
    flatTexture(1, 0xff);  // (224, 224, 192)
    selectTexture(1);
    OneSpan s(0, 5000, 2);
    s.span.depth = 10;
    s.span.colourR = 255 * 128;
    s.span.colourGB = (255 * 128) << 16 | 0;  // green full, blue off
    s.batch.colourStepR = static_cast<int32_t>(static_cast<uint16_t>(-255 * 128));  // red gone at pixel 1
    s.draw(true);
    // c7 = byte * colour >> 16, then c7 keeps its top channel bits: 224 * 32640 >> 16 = 111.
    EXPECT_EQ(gFrameBuffer[5000], packPixel(111 * 2, 111 * 2, 0));
    EXPECT_EQ(gFrameBuffer[5001], packPixel(0, 111 * 2, 0));
  }
}

TEST_F(SoftRender, TextureCoordinatesWrapBothWays) {
  std::vector<uint8_t> t(4 * 4);
  for (int i = 0; i < 16; ++i) t[i] = static_cast<uint8_t>(i);
  texture(1, 4, 4, t);
  selectTexture(1);
  struct Case {
    int64_t u, v;
    int texel;
  };
  const Case cases[] = {{0, 0, 0}, {5, 0, 1}, {-1, 0, 3}, {0, -1, 12}, {-5, 9, 7}, {1000003, -1000001, 15}};
  int offset = 6000;
  for (const Case& c : cases) {
    OneSpan s(0, offset, 1);
    s.span.u = static_cast<uint32_t>(c.u * 65536);
    s.span.v = static_cast<uint32_t>(c.v * 65536);
    s.span.depth = 1;
    s.span.intensity = 15 << 9;
    s.draw();
    EXPECT_EQ(gFrameBuffer[offset], shade332(c.texel, 15)) << c.u << "," << c.v;
    offset += 2;
  }
}

TEST_F(SoftRender, LiquidTakesTheRampOfTheSlotsTile) {
  wuc_water_color[0] = 0;
  wuc_water_color[1] = 0;
  wuc_water_color[2] = 255;
  wuc_acid_color[0] = 0;
  wuc_acid_color[1] = 255;
  wuc_acid_color[2] = 0;
  buildLiquidRamps();
  gLiquidSlots[0] = {100, 2};  // water: slots 100, 99
  gLiquidSlots[1] = {97, 3};   // acid: 97, 96, 95
  gLiquidSlots[2] = {-1, 0};
  gLiquidRamp = gWaterRamp;
  auto liquid = [&](int slot, int offset, uint32_t state = 5) {
    gSpanBatchCount = 1;
    gSpanRecordCount = 1;
    gSpanBatches[0] = SpanBatch{};
    gSpanBatches[0].state = state;
    gSpanBatches[0].slot = static_cast<uint32_t>(slot);
    gSpanBatches[0].spanCount = 1;
    gSpanRecords[0] = SpanRecord{};
    gSpanRecords[0].offset = offset;
    gSpanRecords[0].count = 1;
    gSpanRecords[0].depth = 1;
    gSpanRecords[0].intensity = 14 * 4096;
    flushSpans();
  };
  liquid(96, 7000);
  EXPECT_EQ(gFrameBuffer[7000], gAcidRamp[224]);
  EXPECT_EQ(gLiquidRamp, gAcidRamp);
  liquid(50, 7002);  // unrelated slot: the acid ramp stays
  EXPECT_EQ(gFrameBuffer[7002], gAcidRamp[224]);
  liquid(99, 7004);
  EXPECT_EQ(gFrameBuffer[7004], gWaterRamp[224]);
  liquid(95 - 1, 7006);  // just below acid's frames
  EXPECT_EQ(gLiquidRamp, gWaterRamp);
  // Only the liquid word itself chooses: a liquid code with other bits has no routine, draws nothing and
  // leaves the ramp as it was.
  for (uint32_t word : {0x105u, 0x20005u, 0x85u, 0x10005u}) {
    liquid(96, 7008, word);
    EXPECT_EQ(gLiquidRamp, gWaterRamp) << std::hex << word;
    EXPECT_EQ(gFrameBuffer[7008], 0) << std::hex << word;
  }
  EXPECT_EQ(gWaterRamp[0], 0);
  EXPECT_EQ(gWaterRamp[255], packPixel(0, 0, 254));
  gLiquidSlots[0] = gLiquidSlots[1] = {-1, 0};
}

// The spans the set-up queued for the last triangle.
const SpanRecord& firstSpan() { return gSpanRecords[gSpanRecordCount - gSpanBatches[gSpanBatchCount - 1].spanCount]; }

TEST_F(SoftRender, ShadeIntensityWeighsRedMost) {
  flatTexture(1, 0xff);
  selectTexture(1);
  struct Case {
    float r, g, b, mult, intensity;
  };
  // (0.59 r + 0.30 g + 0.11 b) / 17 times the multiplier, kept within 1..14.
  const Case cases[] = {{255, 0, 0, 1, 8.85f}, {0, 255, 0, 1, 4.5f}, {0, 0, 255, 1, 1.65f},
                        {255, 255, 255, 2, 14.0f}, {255, 255, 255, 0, 1.0f}};
  for (const Case& c : cases) {
    nommx_light_mult = c.mult;
    tri(V(10, 10, 0.5f, 0, 0, c.r, c.g, c.b), V(200, 10, 0.5f, 0, 0, c.r, c.g, c.b), V(10, 200, 0.5f, 0, 0, c.r, c.g, c.b));
    ASSERT_GT(gSpanBatchCount, 0);
    EXPECT_NEAR(firstSpan().intensity / 512.0, c.intensity, 2.0 / 512) << c.r << " " << c.g << " " << c.b;
    EXPECT_EQ(gSpanBatches[gSpanBatchCount - 1].intensityStep, 0);
    flushSpans();
  }
}

TEST_F(SoftRender, WithoutLightMultiplierLiquidsUseRampIndexSixteen) {
  nommx_light_mult = 0.0f;
  gRenderState = 5;
  tri(V(10, 10), V(200, 10), V(10, 200));
  EXPECT_EQ(firstSpan().intensity, 4096);  // intensity 1 in units of 4096
  EXPECT_EQ((firstSpan().intensity >> 8) & 255, 16);
  flushSpans();
  EXPECT_EQ(px(20, 20), gLiquidRamp[16]);
}

TEST_F(SoftRender, TranslucentShadeLevelComesFromTheConstantAlpha) {
  flatTexture(1, 0xff);
  selectTexture(1);
  gRenderState = 0x100;
  // The level is the alpha's top three bits, plus 8 when alpha >= 128 (the sign of the word).
  const std::pair<uint32_t, int> cases[] = {{0x80ffffff, 12}, {0xffffffff, 15}, {0x00ffffff, 0}, {0x7fffffff, 3},
                                            {0xc0000000, 14}};
  for (const auto& [colour, level] : cases) {
    gConstantColor = colour;
    tri(V(10, 10), V(200, 10), V(10, 200));
    EXPECT_EQ((firstSpan().intensity >> 9) & 15, level) << std::hex << colour;
    flushSpans();
  }
}

TEST_F(SoftRender, AlphaIntensityFadesWithVertexAlpha) {
  flatTexture(1, 0xff);
  selectTexture(1);
  gRenderState = 0x180;
  gAlphaIntensity = 1;
  nommx_light_mult = 100.0f;  // not used by alpha intensity
  tri(V(10, 10, 0.5f, 0, 0, 255, 0, 0, 127.5f), V(200, 10, 0.5f, 0, 0, 255, 0, 0, 127.5f),
      V(10, 200, 0.5f, 0, 0, 255, 0, 0, 127.5f));
  EXPECT_NEAR(firstSpan().intensity / 512.0, 8.85 / 2, 2.0 / 512);
}

TEST_F(SoftRender, WideColourPathCarriesVertexColours) {
  open(565, 1);
  flatTexture(1, 0xff);
  selectTexture(1);
  tri(V(10, 10, 0.5f, 0, 0, 200, 100, 50), V(200, 10, 0.5f, 0, 0, 200, 100, 50), V(10, 200, 0.5f, 0, 0, 200, 100, 50));
  const SpanRecord& s = firstSpan();
  EXPECT_NEAR(s.colourR, 200 * 128, 1);
  EXPECT_NEAR(s.colourGB >> 16, 100 * 128, 1);
  EXPECT_NEAR(s.colourGB & 0xffff, 50 * 128, 1);
  gRenderState = 0x80;  // luminance state keeps the shade intensity even with the wide path
  tri(V(10, 10, 0.5f, 0, 0, 255, 0, 0), V(200, 10, 0.5f, 0, 0, 255, 0, 0), V(10, 200, 0.5f, 0, 0, 255, 0, 0));
  EXPECT_NEAR(firstSpan().intensity / 512.0, 8.85, 2.0 / 512);
}

TEST_F(SoftRender, TriangleWithNoPixelRowLeavesNoBatch) {
  flatTexture(1, 0xff);
  selectTexture(1);
  // Every row's right edge stays in the column of its left edge.
  tri(V(10.2f, 10), V(10.8f, 20), V(10.5f, 30));
  EXPECT_EQ(gSpanBatchCount, 0);
  EXPECT_EQ(gSpanRecordCount, 0);
  tri(V(10, 10), V(100, 10), V(50, 10));  // flat
  EXPECT_EQ(gSpanBatchCount, 0);
}

TEST_F(SoftRender, ChangingTheStateFlushesTheQueuedTriangle) {
  flatTexture(1, 0xe0);
  selectTexture(1);
  rect(10, 10, 50, 50);
  EXPECT_EQ(gSpanBatchCount, 2);
  EXPECT_EQ(px(30, 30), 0);
  gRenderState = 0x100;
  tri(V(100, 100), V(150, 100), V(100, 150));
  EXPECT_EQ(gSpanBatchCount, 1);
  EXPECT_EQ(px(30, 30), shade332(0xe0, 14));
}

TEST_F(SoftRender, AFullQueueIsFlushedBeforeTheTriangleIsSetUp) {
  flatTexture(1, 0xff);
  selectTexture(1);
  // Each of these has exactly 100 spans, rows 11 to 110, and is estimated at round(100 + 2) rows.
  auto fill900 = [] {
    flushSpans();
    for (int i = 0; i < 9; ++i) tri(V(10, 10.25f), V(300, 110.25f), V(10, 110.25f));
  };
  struct Case {
    float height;
    bool flushes;
  };
  // The estimate is round(height + 2); the queue is flushed when estimate + 900 + 5 reaches 1024.
  const Case cases[] = {{116.0f, false}, {117.0f, true}, {300.0f, true}};
  for (const Case& c : cases) {
    fill900();
    ASSERT_EQ(gSpanRecordCount, 900);
    ASSERT_EQ(gSpanBatchCount, 9);
    tri(V(10, 100.25f), V(300, 100.25f + c.height), V(10, 100.25f + c.height));
    EXPECT_EQ(gSpanBatchCount, c.flushes ? 1 : 10) << c.height;
    EXPECT_LT(gSpanRecordCount, 1024);
  }
}

TEST_F(SoftRender, OnlyPositiveMinificationUsesTheHalfSizeTexture) {
  flatTexture(1, 0xff, 64, 64);
  selectTexture(1);
  tri(V(10, 10, 0.5f, 0, 0), V(42, 10, 0.5f, 64, 0), V(10, 42, 0.5f, 0, 64));  // two texels a pixel
  EXPECT_EQ(gSpanBatches[gSpanBatchCount - 1].halfSize, 1);
  EXPECT_EQ(gSpanBatches[gSpanBatchCount - 1].uStep, 0x10000);  // halved
  EXPECT_EQ(gHalfResolution, 0);
  tri(V(10, 10, 0.5f, 64, 64), V(42, 10, 0.5f, 0, 64), V(10, 42, 0.5f, 64, 0));  // mirrored
  EXPECT_EQ(gSpanBatches[gSpanBatchCount - 1].halfSize, 0);
  EXPECT_EQ(gSpanBatches[gSpanBatchCount - 1].uStep, -0x20000);
  tri(V(10, 10, 0.5f, 0, 0), V(42, 10, 0.5f, 16, 0), V(10, 42, 0.5f, 0, 16));  // magnified
  EXPECT_EQ(gSpanBatches[gSpanBatchCount - 1].halfSize, 0);
}

TEST_F(SoftRender, CoordinatesOutsideTheTextureMarkTheBatch) {
  flatTexture(1, 0xff, 16, 16);
  selectTexture(1);
  // Every state that queues a batch marks it, the liquid one (which draws no texels) too.
  for (uint32_t state : {0u, 1u, 5u, 0x80u, 0x100u}) {
    gRenderState = state;
    tri(V(10, 10, 0.5f, 0, 0), V(60, 10, 0.5f, 15.9f, 0), V(10, 60, 0.5f, 0, 15.9f));
    EXPECT_EQ(gSpanBatches[gSpanBatchCount - 1].slot, 1u) << state;
    tri(V(10, 10, 0.5f, -0.5f, 0), V(60, 10, 0.5f, 15, 0), V(10, 60, 0.5f, 0, 15));
    EXPECT_EQ(gSpanBatches[gSpanBatchCount - 1].slot, 1u | BATCH_OUTSIDE_TEXTURE) << state;
    tri(V(10, 10, 0.5f, 0, 0), V(60, 10, 0.5f, 15, 0), V(10, 60, 0.5f, 0, 16));
    EXPECT_EQ(gSpanBatches[gSpanBatchCount - 1].slot, 1u | BATCH_OUTSIDE_TEXTURE) << state;
  }
}

// A span record's fields that its batch's state does not use keep what they held: u and v of the liquid
// state, depth of the ground code, intensity with colours (MMX opaque), colours without. Both walks:
// the lean one (inside the frame) and the general one (cut at the frame's side).
TEST_F(SoftRender, RecordFieldsTheStateDoesNotUseAreLeftAsTheyAre) {
  struct Case {
    uint32_t state;
    int mmx;
    bool uv, intensity, depth, colour;
  };
  const Case cases[] = {
      {0, 0, true, true, true, false},      {1, 0, true, true, false, false},
      {0, 1, true, false, true, true},      {1, 1, true, false, false, true},
      {0x80, 1, true, true, true, false},   {0x100, 0, true, true, true, false},
      {0x180, 1, true, true, true, false},  {5, 0, false, true, true, false},
  };
  flatTexture(1, 0x1c, 16, 16);
  constexpr int32_t STALE = 0x5a5a5a5a;
  for (const Case& c : cases) {
    for (float left : {20.0f, -30.0f}) {  // inside the frame, then cut at its left side
      SCOPED_TRACE(testing::Message() << std::hex << c.state << " mmx " << c.mmx << " left " << left);
      gMmxPresent = static_cast<uint8_t>(c.mmx);
      selectTexture(1);
      gRenderState = c.state;
      flushSpans();
      const uint32_t staleU = static_cast<uint32_t>(STALE);
      for (SpanRecord& r : gSpanRecords) r = SpanRecord{STALE, STALE, staleU, staleU, STALE, STALE, STALE, STALE};
      tri(V(left, 20, 0.5f, 1, 1, 200, 100, 50), V(left + 60, 24, 0.5f, 9, 2, 100, 200, 50),
          V(left + 10, 60, 0.5f, 3, 12, 50, 100, 200));
      ASSERT_GT(gSpanRecordCount, 10);
      for (int i = 0; i < gSpanRecordCount; ++i) {
        const SpanRecord& r = gSpanRecords[i];
        ASSERT_NE(r.count, STALE);
        EXPECT_EQ(static_cast<int32_t>(r.u) == STALE && static_cast<int32_t>(r.v) == STALE, !c.uv) << i;
        EXPECT_EQ(r.intensity == STALE, !c.intensity) << i;
        EXPECT_EQ(r.depth == STALE, !c.depth) << i;
        EXPECT_EQ(r.colourGB == STALE && r.colourR == STALE, !c.colour) << i;
      }
      flushSpans();
    }
  }
  gRenderState = 0;
}

// A texture with a side of 1 has no half-size texels: minified, or in a half-resolution frame, it is
// still drawn from its full-size texels, every one of them in its place.
TEST_F(SoftRender, TextureWithASideOfOneIsDrawnFromItsFullSizeTexels) {
  const std::vector<uint8_t> colours = {0x03, 0x1c, 0xe0, 0xff, 0x1f, 0xe3, 0xfc, 0x92};
  // Eight texels down one column, each over four rows of a half-resolution frame.
  texture(1, 1, 8, colours);
  selectTexture(1);
  gHalfResolution = 1;
  tri(V(10, 10, 0.5f, 0, 0), V(20, 10, 0.5f, 0.9f, 0), V(20, 42, 0.5f, 0.9f, 8));
  tri(V(10, 10, 0.5f, 0, 0), V(20, 42, 0.5f, 0.9f, 8), V(10, 42, 0.5f, 0, 8));
  EXPECT_EQ(gSpanBatches[gSpanBatchCount - 1].halfSize, 0);
  flushSpans();
  for (int k = 0; k < 8; ++k) EXPECT_EQ(px(15, 12 + 4 * k), shade332(colours[k], 14)) << "texel " << k;
  gHalfResolution = 0;

  // Sixteen texels squeezed into four rows at full resolution: four texels a row, drawn full size.
  std::vector<uint8_t> halves(16, 0x03);
  std::fill(halves.begin() + 8, halves.end(), 0xe0);
  texture(2, 1, 16, halves);
  selectTexture(2);
  tri(V(100, 100, 0.5f, 0, 2), V(104, 100, 0.5f, 0.5f, 2), V(104, 104, 0.5f, 0.5f, 18));
  tri(V(100, 100, 0.5f, 0, 2), V(104, 104, 0.5f, 0.5f, 18), V(100, 104, 0.5f, 0, 18));
  EXPECT_EQ(gSpanBatches[gSpanBatchCount - 1].halfSize, 0);
  EXPECT_EQ(gSpanBatches[gSpanBatchCount - 1].uStep, 0x2000);  // 0.5 / 4 texels a pixel, not halved
  flushSpans();
  // Rows 101 to 103 at v 6, 10 and 14: blue, red, red (halved coordinates would stay in the blue half).
  const uint16_t blue = 0x001f, red = 0xf800;
  const int rowColour[3] = {blue, red, red};
  for (int r = 0; r < 3; ++r) {
    EXPECT_NE(px(102, 101 + r) & rowColour[r], 0) << "row " << r;
    EXPECT_EQ(px(102, 101 + r) & (blue | red) & ~rowColour[r], 0) << "row " << r;
  }
}

TEST_F(SoftRender, VerticesOffTheFrameNeverWriteOutsideIt) {
  flatTexture(1, 0xe0);
  selectTexture(1);
  // Right of the frame on rows 100 to 110: a wrap would land in the next row's first columns.
  tri(V(600, 99.5f), V(5000, 100.5f), V(600, 110));
  // Below the frame: the depth buffer directly follows the frame's last row.
  tri(V(10, 470.5f), V(300, 471), V(10, 3000));
  // Left and above.
  tri(V(-4000, -3000), V(50, -3000), V(50, 60));
  flushSpans();
  EXPECT_EQ(px(639, 105), shade332(0xe0, 14));
  EXPECT_EQ(px(0, 106), 0);
  EXPECT_EQ(px(11, 479), shade332(0xe0, 14));
  for (int y = 0; y < 20; ++y)
    for (int x = 100; x < 640; ++x) ASSERT_EQ(depthAt(x, y), 0x7fff) << x << "," << y;
  EXPECT_EQ(px(0, 0), shade332(0xe0, 14));
  // Absurd input is dropped.
  tri(V(NAN, 10), V(20, 10), V(10, 20));
  tri(V(1e30f, 10), V(20, 10), V(10, 20));
  EXPECT_EQ(gSpanBatchCount, 0);
}

// Each corner's depth is the depth scale over its 1/w, and the pixels take it kept in the buffer's
// range: none (zero 1/w) and negative depths are the nearest, depths past the range the far end; the
// vertices keep their own depth field.
TEST_F(SoftRender, CornerDepthsReachThePixelsKeptInTheBuffersRange) {
  struct Case {
    float scale, oow;
    int depth;  // -1: absurd input, anywhere in the range
  };
  const Case cases[] = {
      {1000, 0.5f, 2000},    {1000, 0.0f, 0},      {1000, -0.0f, 0},   {1000, -0.5f, 0},      {1000, NAN, -1},
      {0, NAN, -1},          {0, 0.5f, 0},         {1000, 1e-6f, 32767}, {1000, INFINITY, 0}, {1000, -INFINITY, 0},
      {30000, 0.75f, 32767}, {8000, 3.0f, 2667},   {1e30f, 1e-30f, -1}, {-1000, 0.5f, 0},
  };
  flatTexture(1, 0xe0);
  selectTexture(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.scale << " " << c.oow);
    wuc_zbuffer_multiplicator = c.scale;
    clearFrame();
    clearDepth();
    GrVertex v[3] = {V(100, 100, c.oow), V(200, 110, c.oow), V(120, 200, c.oow)};
    for (GrVertex& p : v) p.z = 123.0f;
    drawTriangle(&v[0], &v[1], &v[2]);
    flushSpans();
    const int depth = depthAt(140, 137);
    if (c.depth < 0) {
      EXPECT_GE(depth, 0);
      EXPECT_LE(depth, 32767);
    } else {
      EXPECT_NEAR(depth, c.depth, 1);
    }
    for (const GrVertex& p : v) EXPECT_EQ(p.z, 123.0f);
  }
}

// Depth runs straight between the corners' own depths, also where a corner lies past the buffer's range:
// only the pixels are kept in it.
TEST_F(SoftRender, PixelDepthsFollowTheCornersBeyondTheBuffersRange) {
  flatTexture(1, 0xe0);
  selectTexture(1);
  wuc_zbuffer_multiplicator = 1000.0f;
  tri(V(100, 100, 1.0f), V(400, 100, 0.025f), V(100, 300, 1.0f));  // 1000, 40000, 1000: 130 a column
  flushSpans();
  // Within one column's step of the plane (the walk's pixel centres).
  EXPECT_NEAR(depthAt(150, 101), 7500, 131);
  EXPECT_NEAR(depthAt(250, 101), 20500, 131);
  EXPECT_EQ(px(250, 101), shade332(0xe0, 14));
  // Past the range: the far end, which is not drawn over the cleared buffer.
  EXPECT_EQ(depthAt(360, 101), 32767);
  EXPECT_EQ(px(360, 101), 0);
}

TEST_F(SoftRender, FarDepthClampsInsteadOfWrappingToNear) {
  flatTexture(1, 0xe0);
  flatTexture(2, 0x1c);
  wuc_zbuffer_multiplicator = 20000.0f;
  selectTexture(1);
  rect(100, 100, 200, 200, 2.0f);  // depth 10000
  selectTexture(2);
  rect(50, 50, 250, 250, 0.0001f);  // 2e8: far beyond the buffer, a wrap would make it near
  flushSpans();
  EXPECT_EQ(px(150, 150), shade332(0xe0, 14));
  EXPECT_NEAR(depthAt(150, 150), 10000, 1);
  // Outside the near rectangle the far one lies at the far end of the range.
  EXPECT_GE(depthAt(60, 60), 32760);
}

// A reciprocal depth of exactly zero (the depth scale zeroed around the menu inscriptions) is the
// nearest depth: such a triangle lies on whatever was drawn, translucent or not. A tiny positive one
// stays far, as above.
TEST_F(SoftRender, ZeroReciprocalDepthIsDrawnInFront) {
  flatTexture(1, 0xe0);
  flatTexture(2, 0x1c);
  flatTexture(3, 0x03);
  wuc_zbuffer_multiplicator = 12.0f;
  const uint32_t words[] = {0, 0x100};
  for (uint32_t word : words) {
    clearFrame();
    clearDepth();
    gRenderState = 0;
    selectTexture(1);
    rect(100, 100, 200, 200, 1.0f);  // depth 12: near
    gRenderState = word;
    selectTexture(2);
    rect(50, 50, 250, 250, 0.0f);
    selectTexture(3);
    rect(120, 120, 140, 140, 1e-9f);  // far beyond the buffer: behind everything
    flushSpans();
    const uint16_t over = word ? static_cast<uint16_t>(shade332(0xe0, 14) | shade332(0x1c, 15)) : shade332(0x1c, 14);
    EXPECT_EQ(px(150, 150), over) << std::hex << word;
    EXPECT_EQ(px(130, 130), over) << std::hex << word;
    EXPECT_EQ(px(60, 60), word ? shade332(0x1c, 15) : shade332(0x1c, 14)) << std::hex << word;
    EXPECT_EQ(depthAt(150, 150), 0) << std::hex << word;
  }
  gRenderState = 0;
}

TEST_F(SoftRender, HalfResolutionHalvesCoordinatesAndStaysInTheQuarter) {
  std::vector<uint8_t> t(64 * 64);
  for (int i = 0; i < 64 * 64; ++i) t[i] = static_cast<uint8_t>((i % 64) < 32 ? 0xe0 : 0x03);
  texture(1, 64, 64, t);
  gHalfResolution = 1;
  selectTexture(1);
  clearFrame();
  tri(V(0, 0, 0.5f, 0, 0), V(2000, 0, 0.5f, 64, 0), V(0, 2000, 0.5f, 0, 64));
  flushSpans();
  // Half-size texels of the 32-wide half texture: u 0 to 64 over 2000 pixels is 10.2 half texels at 319.
  EXPECT_EQ(px(319, 5), shade332(0xe0, 14));
  EXPECT_EQ(px(320, 5), 0);  // the right half of the frame stays out of a half-resolution picture
  EXPECT_EQ(px(5, 239), shade332(0xe0, 14));
  EXPECT_EQ(px(5, 240), 0);
  EXPECT_EQ(gSpanBatchCount, 0);
}
}  // namespace
