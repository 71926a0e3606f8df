// The GL back end of the Direct3D-style device, drawn by Mesa (llvmpipe through EGL without a display):
// flat shading from the first vertex, depth without near/far clipping, colour keys, scene brackets,
// frame read-back and write, bad indices refused.
#include "platform/d3d_device.h"
#include "tests/support/shared_gl_device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

class GlDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    d = sharedSoftwareGlDevice(&why);
    if (!d) GTEST_SKIP() << "no OpenGL 3.3 context can be made here: " << why;
    d->SetRenderState(PRS_TEXTUREHANDLE, 0);
    d->SetRenderState(PRS_SHADEMODE, PSHADE_GOURAUD);
    d->SetRenderState(PRS_ALPHABLENDENABLE, 0);
    d->SetRenderState(PRS_COLORKEYENABLE, 0);
    d->SetRenderState(PRS_ZENABLE, 1);
    d->SetRenderState(PRS_ZWRITEENABLE, 1);
    d->Clear(0, 0, 640, 480, true, true);
  }
  // A right triangle covering the top-left corner region x + y < 200.
  void corner(uint32_t c0, uint32_t c1, uint32_t c2, float z, uint32_t vertexCount = 3) {
    const PlatTLVertex v[3] = {{0, 0, z, 1, c0, 0, 0, 0}, {200, 0, z, 1, c1, 0, 1, 0}, {0, 200, z, 1, c2, 0, 0, 1}};
    const uint16_t idx[3] = {0, 1, 2};
    ASSERT_EQ(d->DrawIndexedPrimitive(v, static_cast<int>(vertexCount), idx, 3), PDD_OK);
  }
  uint16_t pixel(int x, int y) {
    frame.assign(640 * 480, 0);
    d->ReadFrame(frame.data(), 1280, 0xF800, 0x07E0, 0x001F);
    return frame[static_cast<size_t>(y) * 640 + x];
  }
  PlatD3DDevice* d = nullptr;
  std::vector<uint16_t> frame;
};

TEST_F(GlDevice, NamesItsRendererAndBracketsScenes) {
  EXPECT_NE(d->Renderer().find("OpenGL"), std::string::npos) << d->Renderer();
  EXPECT_EQ(d->BeginScene(), PDD_OK);
  EXPECT_EQ(d->BeginScene(), PD3DERR_SCENE_IN_SCENE);
  EXPECT_EQ(d->EndScene(), PDD_OK);
  EXPECT_EQ(d->EndScene(), PD3DERR_SCENE_NOT_IN_SCENE);
}

// A line list covers one pixel per step, from the first vertex's pixel up to the last one's, which is
// drawn only with the last-pixel state off; indices pair the vertices, no indices take them in order.
TEST_F(GlDevice, LineListsDrawOnePixelLinesAndTheLastPixelAsAsked) {
  d->SetRenderState(PRS_ZENABLE, 0);
  const PlatTLVertex v[4] = {{10, 20, 0, 1, 0xFFFF0000u, 0, 0, 0}, {15, 20, 0, 1, 0xFFFF0000u, 0, 0, 0},
                             {15, 24, 0, 1, 0xFFFF0000u, 0, 0, 0}, {10, 24, 0, 1, 0xFFFF0000u, 0, 0, 0}};
  for (uint32_t lastPixel : {1u, 0u}) {
    SCOPED_TRACE(lastPixel);
    d->SetRenderState(PRS_LASTPIXEL, lastPixel);
    d->Clear(0, 0, 640, 480, true, true);
    ASSERT_EQ(d->DrawLineList(v, 2, nullptr, 2), PDD_OK);
    for (int x = 10; x < 15; ++x) EXPECT_EQ(pixel(x, 20), 0xF800) << x;
    EXPECT_EQ(pixel(15, 20), lastPixel ? 0 : 0xF800);
    EXPECT_EQ(pixel(9, 20), 0);
    EXPECT_EQ(pixel(12, 19), 0);
    EXPECT_EQ(pixel(12, 21), 0);
  }
  // The outline of a quad: every edge pixel, nothing inside.
  d->Clear(0, 0, 640, 480, true, true);
  const uint16_t outline[8] = {0, 1, 1, 2, 2, 3, 3, 0};
  ASSERT_EQ(d->DrawLineList(v, 4, outline, 8), PDD_OK);
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{10, 20}, {15, 20}, {15, 24}, {10, 24}, {12, 24}, {15, 22}})
    EXPECT_EQ(pixel(x, y), 0xF800) << x << "," << y;
  EXPECT_EQ(pixel(12, 22), 0);
  // An odd count or an index past the vertices is refused.
  EXPECT_NE(d->DrawLineList(v, 4, outline, 7), PDD_OK);
  const uint16_t bad[2] = {0, 4};
  EXPECT_NE(d->DrawLineList(v, 4, bad, 2), PDD_OK);
  d->SetRenderState(PRS_LASTPIXEL, 1);
}

TEST_F(GlDevice, FlatShadingTakesTheFirstVertexColour) {
  d->SetRenderState(PRS_SHADEMODE, PSHADE_FLAT);
  corner(0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0.5f);
  EXPECT_EQ(pixel(60, 60), 0xF800);
  EXPECT_EQ(pixel(5, 150), 0xF800);
  d->SetRenderState(PRS_SHADEMODE, PSHADE_GOURAUD);
  d->Clear(0, 0, 640, 480, true, true);
  corner(0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0.5f);
  // Near the blue corner the pixel is mostly blue.
  const uint16_t p = pixel(3, 190);
  EXPECT_GT(p & 0x1F, 20);
  EXPECT_LT(p >> 11, 8);
}

TEST_F(GlDevice, DepthIsTestedAndNeverClippedAtNearOrFar) {
  corner(0xFF00FF00u, 0xFF00FF00u, 0xFF00FF00u, 0.3f);
  corner(0xFFFF0000u, 0xFFFF0000u, 0xFFFF0000u, 0.6f);  // behind: hidden
  EXPECT_EQ(pixel(50, 50), 0x07E0);
  // Beyond the far end and before the near end: clamped, still drawn.
  d->Clear(0, 0, 640, 480, true, true);
  corner(0xFF0000FFu, 0xFF0000FFu, 0xFF0000FFu, 1.7f);
  EXPECT_EQ(pixel(50, 50), 0x001F);
  corner(0xFFFF0000u, 0xFFFF0000u, 0xFFFF0000u, -0.4f);
  EXPECT_EQ(pixel(50, 50), 0xF800);
  // Without depth writes the next triangle at the same place still passes.
  d->SetRenderState(PRS_ZWRITEENABLE, 0);
  d->Clear(0, 0, 640, 480, true, true);
  corner(0xFF00FF00u, 0xFF00FF00u, 0xFF00FF00u, 0.3f);
  corner(0xFFFF0000u, 0xFFFF0000u, 0xFFFF0000u, 0.6f);
  EXPECT_EQ(pixel(50, 50), 0xF800);
}

TEST_F(GlDevice, ColourKeyedTexelsAreCutOutOnlyWhileKeyingIsOn) {
  // 2x2: the left column is the key (alpha 0), the right column white.
  const uint32_t texels[4] = {0x00FF0000u, 0xFFFFFFFFu, 0x00FF0000u, 0xFFFFFFFFu};
  const uint32_t h = d->CreateTexture(2, 2, 1);
  ASSERT_NE(h, 0u);
  ASSERT_EQ(d->LoadTextureLevel(h, 0, texels), PDD_OK);
  d->SetRenderState(PRS_TEXTUREHANDLE, h);
  d->SetRenderState(PRS_TEXTUREMAG, PFILTER_NEAREST);
  d->SetRenderState(PRS_TEXTUREMIN, PFILTER_NEAREST);
  corner(0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0.5f);
  EXPECT_EQ(pixel(20, 20), 0xF800);  // the key texel's own colour
  d->Clear(0, 0, 640, 480, true, true);
  d->SetRenderState(PRS_COLORKEYENABLE, 1);
  corner(0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0.5f);
  EXPECT_EQ(pixel(20, 20), 0x0000);
  EXPECT_EQ(pixel(130, 20), 0xFFFF);
  d->SetRenderState(PRS_COLORKEYENABLE, 0);
  d->SetRenderState(PRS_TEXTUREHANDLE, 0);
  d->ReleaseTexture(h);
  // A released handle draws untextured.
  d->SetRenderState(PRS_TEXTUREHANDLE, h);
  d->Clear(0, 0, 640, 480, true, true);
  corner(0xFF00FF00u, 0xFF00FF00u, 0xFF00FF00u, 0.5f);
  EXPECT_EQ(pixel(20, 20), 0x07E0);
  d->SetRenderState(PRS_TEXTUREHANDLE, 0);
}

TEST_F(GlDevice, FramesWrittenReadBackInEitherPixelFormat) {
  std::vector<uint16_t> in(640 * 480);
  for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<uint16_t>(i * 2654435761u >> 16);
  ASSERT_EQ(d->WriteFrame(in.data(), 1280, 0xF800, 0x07E0, 0x001F), PDD_OK);
  std::vector<uint16_t> out(640 * 480);
  d->ReadFrame(out.data(), 1280, 0xF800, 0x07E0, 0x001F);
  EXPECT_EQ(out, in);
  for (uint16_t& p : in) p &= 0x7FFF;
  d->WriteFrame(in.data(), 1280, 0x7C00, 0x03E0, 0x001F);
  d->ReadFrame(out.data(), 1280, 0x7C00, 0x03E0, 0x001F);
  EXPECT_EQ(out, in);
  // Writing the frame keeps the depth: a farther triangle stays hidden behind what was drawn.
  d->Clear(0, 0, 640, 480, true, true);
  corner(0xFF00FF00u, 0xFF00FF00u, 0xFF00FF00u, 0.3f);
  d->ReadFrame(out.data(), 1280, 0xF800, 0x07E0, 0x001F);
  d->WriteFrame(out.data(), 1280, 0xF800, 0x07E0, 0x001F);
  corner(0xFFFF0000u, 0xFFFF0000u, 0xFFFF0000u, 0.6f);
  EXPECT_EQ(pixel(50, 50), 0x07E0);
}

TEST_F(GlDevice, EveryPixelValueOfEitherFormatSurvivesTheRoundTripAndEachWholeFrameIsCounted) {
  struct Format {
    uint32_t r, g, b;
    uint16_t keep;  // the bits the format carries
  };
  const Format formats[] = {{0xF800, 0x07E0, 0x001F, 0xFFFF}, {0x7C00, 0x03E0, 0x001F, 0x7FFF}};
  std::vector<uint16_t> in(640 * 480), out(640 * 480);
  for (const Format& f : formats) {
    SCOPED_TRACE(f.g);
    // Every 16-bit value appears (four times and more), in a different order each pass.
    for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<uint16_t>((i * 40503u) & f.keep);
    const uint64_t reads = d->FramesRead(), writes = d->FramesWritten();
    ASSERT_EQ(d->WriteFrame(in.data(), 1280, f.r, f.g, f.b), PDD_OK);
    ASSERT_EQ(d->ReadFrame(out.data(), 1280, f.r, f.g, f.b), PDD_OK);
    EXPECT_EQ(out, in);
    EXPECT_EQ(d->FramesRead(), reads + 1);
    EXPECT_EQ(d->FramesWritten(), writes + 1);
  }
  // Drawing, clearing and flipping carry no frame.
  const uint64_t reads = d->FramesRead(), writes = d->FramesWritten();
  corner(0xFF00FF00u, 0xFF00FF00u, 0xFF00FF00u, 0.5f);
  d->Clear(0, 0, 640, 480, true, true);
  d->Flip();
  EXPECT_EQ(d->FramesRead(), reads);
  EXPECT_EQ(d->FramesWritten(), writes);
}

TEST_F(GlDevice, WrittenChannelsRepeatTheirBitsDownToEightUnderBlending) {
  // What a written pixel holds below its 16 bits shows when something is added on top: red (5 bits)
  // in row 0 and green (6 bits) in row 1, every value, then 1..7 added with an additive blend.
  std::vector<uint16_t> in(640 * 480, 0), out(640 * 480);
  for (uint16_t v = 0; v < 32; ++v) in[v] = static_cast<uint16_t>(v << 11);
  for (uint16_t v = 0; v < 64; ++v) in[640 + v] = static_cast<uint16_t>(v << 5);
  d->SetRenderState(PRS_ZENABLE, 0);
  d->SetRenderState(PRS_ALPHABLENDENABLE, 1);
  d->SetRenderState(PRS_SRCBLEND, PBLEND_ONE);
  d->SetRenderState(PRS_DESTBLEND, PBLEND_ONE);
  for (uint32_t add = 1; add <= 7; ++add) {
    SCOPED_TRACE(add);
    ASSERT_EQ(d->WriteFrame(in.data(), 1280, 0xF800, 0x07E0, 0x001F), PDD_OK);
    const uint32_t c = 0xFF000000u | add << 16 | add << 8;
    const PlatTLVertex v[4] = {{-1, -1, 0.5f, 1, c, 0, 0, 0}, {80, -1, 0.5f, 1, c, 0, 0, 0},
                               {-1, 4, 0.5f, 1, c, 0, 0, 0}, {80, 4, 0.5f, 1, c, 0, 0, 0}};
    const uint16_t idx[6] = {0, 1, 2, 1, 3, 2};
    ASSERT_EQ(d->DrawIndexedPrimitive(v, 4, idx, 6), PDD_OK);
    d->ReadFrame(out.data(), 1280, 0xF800, 0x07E0, 0x001F);
    for (uint32_t r = 0; r < 32; ++r)
      EXPECT_EQ(out[r] >> 11, std::min(31u, (((r << 3) | (r >> 2)) + add) >> 3)) << "red " << r;
    for (uint32_t g = 0; g < 64; ++g)
      EXPECT_EQ((out[640 + g] >> 5) & 63u, std::min(63u, (((g << 2) | (g >> 4)) + add) >> 2)) << "green " << g;
  }
  d->SetRenderState(PRS_SRCBLEND, PBLEND_ONE);
  d->SetRenderState(PRS_DESTBLEND, PBLEND_ZERO);
}

// A written frame may stay on the CPU side until something needs it in the render target: whatever comes
// next (nothing, a read, clears of either kind, a draw that covers part of it or blends onto it) must
// find it there. Before each case the target holds another picture, which a missed write would show.
TEST_F(GlDevice, AWrittenFrameIsWhatEveryLaterOperationFindsInTheTarget) {
  enum Step { NOTHING, READ, DEPTH_CLEAR, FULL_CLEAR, PART_CLEAR, OPAQUE_DRAW, KEEPING_BLEND, WRITE_AGAIN };
  const struct {
    const char* name;
    std::vector<Step> steps;
  } cases[] = {
      {"read at once", {NOTHING}},
      {"read twice", {READ}},
      {"depth cleared", {DEPTH_CLEAR}},
      {"colour cleared whole", {FULL_CLEAR}},
      {"colour cleared in part", {PART_CLEAR}},
      {"drawn over in part", {OPAQUE_DRAW}},
      {"blended onto", {KEEPING_BLEND}},
      {"read, then blended onto", {READ, KEEPING_BLEND}},
      {"cleared whole, written again, cleared in part", {FULL_CLEAR, WRITE_AGAIN, PART_CLEAR}},
      {"depth cleared, then drawn over", {DEPTH_CLEAR, OPAQUE_DRAW}},
  };
  std::vector<uint16_t> first(640 * 480), second(640 * 480), out(640 * 480);
  for (size_t i = 0; i < first.size(); ++i) {
    first[i] = static_cast<uint16_t>(((i * 2654435761u) >> 16) | 0x0821);  // never black
    second[i] = static_cast<uint16_t>(((i * 40503u) >> 3) | 0x0821);
  }
  const uint16_t green = 0x07E0;
  auto inCorner = [](int x, int y) { return x + y < 190; };
  auto outsideCorner = [](int x, int y) { return x + y > 210; };
  auto inPart = [](int x, int y) { return x >= 300 && x < 400 && y >= 100 && y < 300; };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Another picture in the target first: a drawn triangle over black.
    d->Clear(0, 0, 640, 480, true, true);
    corner(0xFFFF0000u, 0xFFFF0000u, 0xFFFF0000u, 0.5f);
    d->Clear(0, 0, 640, 480, false, true);
    ASSERT_EQ(d->WriteFrame(first.data(), 1280, 0xF800, 0x07E0, 0x001F), PDD_OK);
    // What each pixel must read afterwards: 0 black, 1 the written frame, 2 green, 3 the second frame.
    std::vector<uint8_t> expect(640 * 480, 1);
    for (Step s : c.steps) {
      switch (s) {
        case NOTHING: break;
        case READ:
          d->ReadFrame(out.data(), 1280, 0xF800, 0x07E0, 0x001F);
          ASSERT_EQ(out, first);
          break;
        case DEPTH_CLEAR: d->Clear(0, 0, 640, 480, false, true); break;
        case FULL_CLEAR:
          d->Clear(0, 0, 640, 480, true, false);
          std::fill(expect.begin(), expect.end(), 0);
          break;
        case PART_CLEAR:
          d->Clear(300, 100, 400, 300, true, false);
          for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
              if (inPart(x, y)) expect[static_cast<size_t>(y) * 640 + x] = 0;
          break;
        case OPAQUE_DRAW:
          corner(0xFF00FF00u, 0xFF00FF00u, 0xFF00FF00u, 0.5f);
          for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
              if (inCorner(x, y)) expect[static_cast<size_t>(y) * 640 + x] = 2;
          break;
        case KEEPING_BLEND:
          // Source times zero plus destination times one: the triangle leaves what lies under it.
          d->SetRenderState(PRS_ALPHABLENDENABLE, 1);
          d->SetRenderState(PRS_SRCBLEND, PBLEND_ZERO);
          d->SetRenderState(PRS_DESTBLEND, PBLEND_ONE);
          corner(0xFF00FF00u, 0xFF00FF00u, 0xFF00FF00u, 0.5f);
          d->SetRenderState(PRS_SRCBLEND, PBLEND_ONE);
          d->SetRenderState(PRS_DESTBLEND, PBLEND_ZERO);
          d->SetRenderState(PRS_ALPHABLENDENABLE, 0);
          break;
        case WRITE_AGAIN:
          ASSERT_EQ(d->WriteFrame(second.data(), 1280, 0xF800, 0x07E0, 0x001F), PDD_OK);
          std::fill(expect.begin(), expect.end(), 3);
          break;
      }
    }
    d->ReadFrame(out.data(), 1280, 0xF800, 0x07E0, 0x001F);
    int wrong = 0;
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) {
        const size_t i = static_cast<size_t>(y) * 640 + x;
        const uint8_t e = expect[i];
        // The triangle's edge pixels are the rasteriser's to decide.
        if (e != 2 && !outsideCorner(x, y) && !inCorner(x, y) && c.steps.back() == OPAQUE_DRAW) continue;
        const uint16_t want = e == 0 ? 0 : e == 1 ? first[i] : e == 2 ? green : second[i];
        if (out[i] != want && wrong++ < 3) ADD_FAILURE() << "pixel " << x << "," << y << ": " << out[i] << " not " << want;
      }
    EXPECT_EQ(wrong, 0);
  }
}

// A written frame read in the other pixel format before and after it reached the target reads the same.
TEST_F(GlDevice, AWrittenFrameReadInAnotherFormatReadsAsTheTargetGivesIt) {
  std::vector<uint16_t> in(640 * 480), early(640 * 480), late(640 * 480);
  for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<uint16_t>(i * 2654435761u >> 13);
  ASSERT_EQ(d->WriteFrame(in.data(), 1280, 0xF800, 0x07E0, 0x001F), PDD_OK);
  d->ReadFrame(early.data(), 1280, 0x7C00, 0x03E0, 0x001F);
  // A triangle of no area draws nothing but needs the target.
  const PlatTLVertex v[3] = {{5, 5, 0.5f, 1, 0xFFFFFFFFu, 0, 0, 0}, {5, 5, 0.5f, 1, 0xFFFFFFFFu, 0, 0, 0},
                             {5, 5, 0.5f, 1, 0xFFFFFFFFu, 0, 0, 0}};
  const uint16_t idx[3] = {0, 1, 2};
  ASSERT_EQ(d->DrawIndexedPrimitive(v, 3, idx, 3), PDD_OK);
  d->ReadFrame(late.data(), 1280, 0x7C00, 0x03E0, 0x001F);
  EXPECT_EQ(early, late);
  d->ReadFrame(late.data(), 1280, 0xF800, 0x07E0, 0x001F);
  EXPECT_EQ(late, in);
  // The top bit of 15-bit pixels is no colour: it does not come back.
  ASSERT_EQ(d->WriteFrame(in.data(), 1280, 0x7C00, 0x03E0, 0x001F), PDD_OK);
  d->ReadFrame(early.data(), 1280, 0x7C00, 0x03E0, 0x001F);
  for (uint16_t& p : in) p &= 0x7FFF;
  EXPECT_EQ(early, in);
}

// Reading the target out in a format takes the top bits of each 8-bit channel, for any masks: in 5-6-5,
// 5-5-5, 4-4-4, with red and blue swapped, 8-bit channels that fill the pixel, and a format without blue.
TEST_F(GlDevice, ReadingOutTakesTheTopBitsOfEachChannelInEveryFormat) {
  std::vector<uint16_t> in(640 * 480), out(640 * 480);
  for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<uint16_t>(i * 40503u);
  // What the target holds for a written 5-6-5 pixel: each channel's bits repeated down to eight.
  auto rgb8 = [](uint16_t p, int c) {
    const uint32_t r = p >> 11, g = (p >> 5) & 63, b = p & 31;
    return c == 0 ? (r << 3 | r >> 2) : c == 1 ? (g << 2 | g >> 4) : (b << 3 | b >> 2);
  };
  struct Format {
    uint32_t mask[3];
  };
  const Format formats[] = {{{0x7C00, 0x03E0, 0x001F}}, {{0x0F00, 0x00F0, 0x000F}}, {{0x001F, 0x07E0, 0xF800}},
                            {{0x00FF, 0xFF00, 0x0000}}, {{0xF800, 0x07E0, 0x0000}}};
  for (const Format& f : formats) {
    SCOPED_TRACE(f.mask[0]);
    ASSERT_EQ(d->WriteFrame(in.data(), 1280, 0xF800, 0x07E0, 0x001F), PDD_OK);
    // The zero-area draw puts the written frame into the target, so the read goes through GL.
    const PlatTLVertex v[3] = {{5, 5, 0.5f, 1, 0xFFFFFFFFu, 0, 0, 0}, {5, 5, 0.5f, 1, 0xFFFFFFFFu, 0, 0, 0},
                               {5, 5, 0.5f, 1, 0xFFFFFFFFu, 0, 0, 0}};
    const uint16_t idx[3] = {0, 1, 2};
    ASSERT_EQ(d->DrawIndexedPrimitive(v, 3, idx, 3), PDD_OK);
    ASSERT_EQ(d->ReadFrame(out.data(), 1280, f.mask[0], f.mask[1], f.mask[2]), PDD_OK);
    size_t wrong = 0;
    for (size_t i = 0; i < in.size(); ++i) {
      uint32_t want = 0;
      for (int c = 0; c < 3; ++c) {
        const uint32_t m = f.mask[c];
        if (!m) continue;
        int shift = 0, bits = 0;
        while (!(m >> shift & 1)) ++shift;
        while (m >> (shift + bits) & 1) ++bits;
        want |= (rgb8(in[i], c) >> (8 - bits)) << shift;
      }
      if (out[i] != want && ++wrong < 5) ADD_FAILURE() << "pixel " << i << ": " << out[i] << " not " << want;
    }
    EXPECT_EQ(wrong, 0u);
  }
}

// The shading states each select their own fragment program: every state both ways, and the texture's
// states (perspective, colour key) without a texture, on a screen-filling quad whose right edge lies four
// times farther away than its left. Its texture is one row of two texels: the key colour (red), white.
TEST_F(GlDevice, EachShadingStateDrawsAsItSaysInEveryCombination) {
  const uint32_t texels[2] = {0x00FF0000u, 0xFFFFFFFFu};
  const uint32_t tex = d->CreateTexture(2, 1, 1);
  ASSERT_NE(tex, 0u);
  ASSERT_EQ(d->LoadTextureLevel(tex, 0, texels), PDD_OK);
  d->SetRenderState(PRS_TEXTUREMAG, PFILTER_NEAREST);
  d->SetRenderState(PRS_TEXTUREMIN, PFILTER_NEAREST);
  // Probes on the middle row: at x=416 the texture's u is 0.65 taken straight across the screen and 0.32
  // with perspective; at x=600, 0.94 and 0.79. The quad's top is green, its bottom blue.
  struct Case {
    bool textured, perspective, key, flat, stipple;
    uint32_t alpha;
    uint16_t at416, at417, at600, bottom;
  };
  const uint16_t R = 0xF800, W = 0xFFFF, G = 0x07E0, B = 0x001F, K = 0x0000, ANY = 0x1234;
  const Case cases[] = {
      // Textured (white vertices): the texel, red standing for the key colour.
      {true, true, false, false, false, 0xFF, R, R, W, ANY},
      {true, false, false, false, false, 0xFF, W, W, W, ANY},
      {true, true, true, false, false, 0xFF, K, K, W, ANY},
      {true, false, true, false, false, 0xFF, W, W, W, ANY},
      {true, true, false, false, true, 0x80, R, K, W, ANY},
      {true, false, true, true, true, 0x80, W, K, W, ANY},
      // Untextured: the texture's states change nothing.
      {false, true, true, true, false, 0xFF, G, G, G, G},
      {false, false, false, true, false, 0xFF, G, G, G, G},
      {false, true, true, false, false, 0xFF, ANY, ANY, ANY, B},
      {false, false, false, true, true, 0x80, G, K, G, K},
      {false, false, false, true, true, 0xFF, G, G, G, G},
      {false, true, false, true, true, 0x20, K, K, K, K},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "textured " << c.textured << " perspective " << c.perspective << " key "
                                    << c.key << " flat " << c.flat << " stipple " << c.stipple << " alpha " << c.alpha);
    d->Clear(0, 0, 640, 480, true, true);
    d->SetRenderState(PRS_TEXTUREHANDLE, c.textured ? tex : 0);
    d->SetRenderState(PRS_TEXTUREPERSPECTIVE, c.perspective ? 1 : 0);
    d->SetRenderState(PRS_COLORKEYENABLE, c.key ? 1 : 0);
    d->SetRenderState(PRS_SHADEMODE, c.flat ? PSHADE_FLAT : PSHADE_GOURAUD);
    d->SetRenderState(PRS_STIPPLEDALPHA, c.stipple ? 1 : 0);
    const uint32_t a = c.alpha << 24;
    const uint32_t top = c.textured ? a | 0xFFFFFFu : a | 0x00FF00u, bottom = c.textured ? a | 0xFFFFFFu : a | 0x0000FFu;
    // The first vertex of each triangle is a top one: flat shading takes its colour.
    const PlatTLVertex v[4] = {{-1, -1, 0.5f, 1.0f, top, 0, 0, 0.5f}, {641, -1, 0.5f, 0.25f, top, 0, 1, 0.5f},
                               {-1, 481, 0.5f, 1.0f, bottom, 0, 0, 0.5f}, {641, 481, 0.5f, 0.25f, bottom, 0, 1, 0.5f}};
    const uint16_t idx[6] = {0, 1, 2, 1, 3, 2};
    ASSERT_EQ(d->DrawIndexedPrimitive(v, 4, idx, 6), PDD_OK);
    pixel(0, 0);
    auto at = [&](int x, int y) { return frame[static_cast<size_t>(y) * 640 + x]; };
    if (c.at416 != ANY) {
      EXPECT_EQ(at(416, 240), c.at416);
    }
    if (c.at417 != ANY) {
      EXPECT_EQ(at(417, 240), c.at417);
    }
    if (c.at600 != ANY) {
      EXPECT_EQ(at(600, 240), c.at600);
    }
    if (c.bottom != ANY) {
      EXPECT_EQ(at(321, 478), c.bottom);
    }
  }
  d->SetRenderState(PRS_TEXTUREHANDLE, 0);
  d->SetRenderState(PRS_TEXTUREPERSPECTIVE, 1);
  d->SetRenderState(PRS_COLORKEYENABLE, 0);
  d->SetRenderState(PRS_SHADEMODE, PSHADE_GOURAUD);
  d->SetRenderState(PRS_STIPPLEDALPHA, 0);
  d->ReleaseTexture(tex);
}

TEST_F(GlDevice, IndicesPastTheVerticesAreRefused) {
  const PlatTLVertex v[3] = {};
  const uint16_t idx[3] = {0, 1, 7};
  EXPECT_EQ(d->DrawIndexedPrimitive(v, 3, idx, 3), PDDERR_INVALIDPARAMS);
  const uint16_t two[2] = {0, 1};
  EXPECT_EQ(d->DrawIndexedPrimitive(v, 3, two, 2), PD3DERR_INVALIDPRIMITIVETYPE);
  EXPECT_EQ(d->CreateTexture(0, 8, 1), 0u);
  EXPECT_EQ(d->LoadTextureLevel(9999, 0, nullptr), PDDERR_INVALIDPARAMS);
}
}  // namespace
