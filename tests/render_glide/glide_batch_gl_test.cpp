// The GL board gathers the triangles drawn in one state into one draw: a state call that leaves the state
// as it was keeps the batch, one that changes it, a clear, a lock, a swap or a texture download draws it
// first. The pictures are those of a board that draws every triangle as it comes, byte for byte.
#include "platform/glide_device.h"
#include "tests/render_glide/gl_board.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {
constexpr int W = PlatGlideDevice::WIDTH, H = PlatGlideDevice::HEIGHT;

struct Boards {
  std::unique_ptr<PlatGlideDevice> batched, single;
  std::string why;
  Boards() {
    batched.reset(platCreateGlideGlDevice(2, true, &why));
    if (batched) single.reset(platCreateGlideGlDevice(2, true, &why));
    if (single) platGlideGlSetBatching(single.get(), false);
  }
};

Boards& boards() {
  static Boards b;
  return b;
}

// A 16x16 RGB565 texture of a pattern that `salt` varies.
std::vector<uint16_t> texels(uint32_t salt) {
  std::vector<uint16_t> t(16 * 16);
  for (int i = 0; i < 256; ++i) t[i] = static_cast<uint16_t>((i * 2654435761u) >> 16 ^ salt);
  return t;
}

void download(PlatGlideDevice& d, int tmu, uint32_t address, const std::vector<uint16_t>& t) {
  PlatGrTexInfo info{PGR_LOD_16, PGR_LOD_16, PGR_ASPECT_1x1, PGR_TEXFMT_RGB_565, t.data()};
  d.TexDownloadMipMap(tmu, address, PGR_MIPMAPLEVELMASK_BOTH, &info);
}

void source(PlatGlideDevice& d, int tmu, uint32_t address) {
  PlatGrTexInfo info{PGR_LOD_16, PGR_LOD_16, PGR_ASPECT_1x1, PGR_TEXFMT_RGB_565, nullptr};
  d.TexSource(tmu, address, PGR_MIPMAPLEVELMASK_BOTH, &info);
}

// Colour from the texture (times the vertex colour) or from the vertices alone.
void textured(PlatGlideDevice& d, bool on) {
  d.ColorCombine(on ? PGR_COMBINE_FUNCTION_SCALE_OTHER : PGR_COMBINE_FUNCTION_LOCAL, PGR_COMBINE_FACTOR_LOCAL,
                 PGR_COMBINE_LOCAL_ITERATED, PGR_COMBINE_OTHER_TEXTURE, false);
}

// A triangle of random corners, depth, colour and texture coordinates.
void triangle(PlatGlideDevice& d, std::mt19937& r) {
  PlatGrVertex v[3];
  for (PlatGrVertex& p : v) {
    const float oow = 1.0f / static_cast<float>(1 + r() % 400);
    p = glboard::vertex(static_cast<float>(r() % (W + 40)) - 20.0f, static_cast<float>(r() % (H + 40)) - 20.0f, oow,
                        r() & 0xFFFFFF, static_cast<float>(r() % 256), static_cast<float>(r() % 256));
    p.a = static_cast<float>(r() % 256);
  }
  if (r() % 8 == 0) {
    d.DrawLine(&v[0], &v[1]);
  } else {
    d.DrawTriangle(&v[0], &v[1], &v[2]);
  }
}

class GlideBatches : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!boards().single) GTEST_SKIP() << "no OpenGL 3.3 context: " << boards().why;
    for (PlatGlideDevice* d : {boards().batched.get(), boards().single.get()}) {
      for (int i = 0; i < 2; ++i) {
        glboard::reset(*d);
        d->BufferSwap(0);
      }
      download(*d, PGR_TMU0, 0, texels(0));
      source(*d, PGR_TMU0, 0);
      textured(*d, false);
    }
  }
  // The same calls on both boards, each with a generator of the same seed.
  static void both(uint32_t seed, const std::function<void(PlatGlideDevice&, std::mt19937&)>& calls) {
    std::mt19937 a(seed), b(seed);
    calls(*boards().batched, a);
    calls(*boards().single, b);
  }
  static void expectSamePictures(const char* where) {
    SCOPED_TRACE(where);
    for (int buffer : {PGR_BUFFER_BACKBUFFER, PGR_BUFFER_FRONTBUFFER}) {
      std::vector<uint8_t> rgbaA, rgbaB;
      std::vector<float> depthA, depthB;
      platGlideGlReadBack(boards().batched.get(), buffer, &rgbaA, &depthA);
      platGlideGlReadBack(boards().single.get(), buffer, &rgbaB, &depthB);
      ASSERT_EQ(rgbaA.size(), static_cast<size_t>(W) * H * 4);
      EXPECT_TRUE(rgbaA == rgbaB) << "colour bytes of buffer " << buffer;
      EXPECT_TRUE(depthA == depthB) << "depth of buffer " << buffer;
    }
  }
};

TEST_F(GlideBatches, TrianglesOfOneStateGoOutInOneDraw) {
  PlatGlideDevice& d = *boards().batched;
  const uint64_t draws = d.DrawCalls(), triangles = d.TrianglesDrawn();
  std::mt19937 r(7);
  d.ConstantColorValue(0xFF102030);
  for (int i = 0; i < 50; ++i) {
    PlatGrVertex v[3] = {glboard::vertex(10, 10, 0.5f, 0xFF0000), glboard::vertex(200, 20, 0.5f, 0x00FF00),
                         glboard::vertex(30, 300, 0.5f, 0x0000FF)};
    d.DrawTriangle(&v[0], &v[1], &v[2]);
    // Calls that leave the state as it was do not end the batch.
    d.ConstantColorValue(0xFF102030);
    d.DepthMask(true);
    source(d, PGR_TMU0, 0);
  }
  EXPECT_EQ(d.DrawCalls(), draws);  // nothing drawn yet: the batch waits
  d.ConstantColorValue(0xFF405060);
  triangle(d, r);
  EXPECT_EQ(d.DrawCalls(), draws + 1);
  EXPECT_EQ(d.TrianglesDrawn(), triangles + 50);
  // A texture download draws what waits before the texels change.
  download(d, PGR_TMU0, 0, texels(1));
  EXPECT_EQ(d.DrawCalls(), draws + 2);
  glboard::readBuffer(d, PGR_BUFFER_BACKBUFFER);
  EXPECT_EQ(d.DrawCalls(), draws + 2);
}

// What ends a batch, each after a run of triangles: a state change, a change made and taken back, a
// redundant call, a clear, a lock of either kind, a swap, a download over the source, a table.
TEST_F(GlideBatches, EveryBatchEndGivesThePicturesOfSingleDraws) {
  for (uint32_t seed = 1; seed <= 8; ++seed) {
    SCOPED_TRACE(seed);
    both(seed, [](PlatGlideDevice& d, std::mt19937& r) {
      for (int step = 0; step < 60; ++step) {
        const int runs = 1 + static_cast<int>(r() % 6);
        for (int i = 0; i < runs; ++i) triangle(d, r);
        switch (r() % 12) {
          case 0: d.ConstantColorValue(r()); break;
          case 1:
            d.AlphaBlendFunction(PGR_BLEND_SRC_ALPHA, PGR_BLEND_ONE_MINUS_SRC_ALPHA, PGR_BLEND_ONE, PGR_BLEND_ZERO);
            if (r() % 2) d.AlphaBlendFunction(PGR_BLEND_ONE, PGR_BLEND_ZERO, PGR_BLEND_ONE, PGR_BLEND_ZERO);
            break;
          case 2:
            d.DepthBufferFunction(r() % 2 ? PGR_CMP_LESS : PGR_CMP_ALWAYS);
            d.DepthMask(r() % 2 != 0);
            break;
          case 3: textured(d, r() % 2 != 0); break;
          case 4: {
            const int x0 = static_cast<int>(r() % W), y0 = static_cast<int>(r() % H);
            d.ClipWindow(x0, y0, x0 + 1 + static_cast<int>(r() % W), y0 + 1 + static_cast<int>(r() % H));
            if (r() % 2) d.BufferClear(r() & 0xFFFFFF, 0, static_cast<uint16_t>(r()));
            d.ClipWindow(0, 0, W, H);
            break;
          }
          case 5: glboard::readBuffer(d, r() % 2 ? PGR_BUFFER_BACKBUFFER : PGR_BUFFER_FRONTBUFFER); break;
          case 6: {
            PlatGrLfbInfo info{};
            info.size = 20;
            if (d.LfbLock(PGR_LFB_WRITE_ONLY, PGR_BUFFER_BACKBUFFER, PGR_LFBWRITEMODE_565, PGR_ORIGIN_UPPER_LEFT,
                          false, &info)) {
              auto* p = static_cast<uint16_t*>(info.lfbPtr);
              const uint32_t y = r() % H, salt = r();
              for (int x = 0; x < W; ++x) p[y * (PlatGlideDevice::LFB_STRIDE / 2) + x] = static_cast<uint16_t>(x ^ salt);
              d.LfbUnlock(PGR_LFB_WRITE_ONLY, PGR_BUFFER_BACKBUFFER);
            }
            break;
          }
          case 7: d.BufferSwap(0); break;
          case 8: download(d, PGR_TMU0, 0, texels(r())); break;
          case 9: {
            // A second texture placed and chosen, then the first again.
            download(d, PGR_TMU0, 4096, texels(r()));
            source(d, PGR_TMU0, r() % 2 ? 4096 : 0);
            break;
          }
          case 10: d.ColorMask(r() % 4 != 0, r() % 2 != 0); break;
          default:
            // Redundant calls.
            d.DepthMask(d.State().depthMask);
            d.ConstantColorValue(d.State().constant);
            break;
        }
      }
      d.ColorMask(true, false);
    });
    expectSamePictures("after the run");
    if (HasFailure()) return;
  }
}
}  // namespace
