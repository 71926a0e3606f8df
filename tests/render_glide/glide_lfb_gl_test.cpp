// The GL board's memory copies of its colour buffers: what a lock writes is uploaded only when GL next uses
// the buffer, and a lock reads GL only when the copy is stale. Each case runs the same calls on a board with
// those copies and on one that reads and uploads every frame, and both must give the same pixels (locks,
// and GL's own colour and depth bytes) as well as the ones the case expects.
#include "platform/glide_device.h"
#include "tests/render_glide/gl_board.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

// Named for the file: the test files compiled as one unit keep their helpers apart.
namespace glide_lfb_gl_test {

namespace {
constexpr int W = PlatGlideDevice::WIDTH, H = PlatGlideDevice::HEIGHT;
constexpr size_t kStride = PlatGlideDevice::LFB_STRIDE / 2;

struct Boards {
  std::unique_ptr<PlatGlideDevice> lazy, eager;
  std::string why;
  Boards() {
    lazy.reset(platCreateGlideGlDevice(2, true, &why));
    if (lazy) eager.reset(platCreateGlideGlDevice(2, true, &why));
    if (eager) platGlideGlSetLazyFrames(eager.get(), false);
  }
};

Boards& boards() {
  static Boards b;
  return b;
}

// The layer tests' starting state on both colour buffers: each black with the farthest depth.
void reset(PlatGlideDevice& d) {
  for (int i = 0; i < 2; ++i) {
    glboard::reset(d);
    d.BufferSwap(0);
  }
}

using Pattern = std::function<uint16_t(int x, int y)>;

// A write lock that sets the pixels of [x0, x1) x [y0, y1) and leaves the rest as the lock found it.
void writeRect(PlatGlideDevice& d, int buffer, int x0, int y0, int x1, int y1, const Pattern& value) {
  PlatGrLfbInfo info{};
  info.size = 20;
  ASSERT_TRUE(d.LfbLock(PGR_LFB_WRITE_ONLY, buffer, PGR_LFBWRITEMODE_565, PGR_ORIGIN_UPPER_LEFT, false, &info));
  auto* p = static_cast<uint16_t*>(info.lfbPtr);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) p[y * kStride + x] = value(x, y);
  ASSERT_TRUE(d.LfbUnlock(PGR_LFB_WRITE_ONLY, buffer));
}

std::vector<uint16_t> readLock(PlatGlideDevice& d, int buffer) { return glboard::readBuffer(d, buffer); }

struct GlBytes {
  std::vector<uint8_t> rgba;
  std::vector<float> depth;
};
GlBytes readBack(PlatGlideDevice& d, int buffer) {
  GlBytes b;
  platGlideGlReadBack(&d, buffer, &b.rgba, &b.depth);
  return b;
}

// A rectangle of one colour and alpha (0xAARRGGBB).
void rect(PlatGlideDevice& d, float x0, float y0, float x1, float y1, float oow, uint32_t argb) {
  PlatGrVertex v[4] = {glboard::vertex(x0, y0, oow, argb), glboard::vertex(x1, y0, oow, argb),
                       glboard::vertex(x1, y1, oow, argb), glboard::vertex(x0, y1, oow, argb)};
  for (auto& p : v) p.a = static_cast<float>(argb >> 24);
  d.DrawTriangle(&v[0], &v[1], &v[2]);
  d.DrawTriangle(&v[0], &v[2], &v[3]);
}

uint16_t to565(uint32_t rgb) {
  return static_cast<uint16_t>((rgb >> 8 & 0xF800) | (rgb >> 5 & 0x07E0) | (rgb >> 3 & 0x1F));
}
uint16_t at(const std::vector<uint16_t>& b, int x, int y) { return b[static_cast<size_t>(y) * W + x]; }

// Runs `calls` on both boards; a failure says which board it came from.
class GlideLfbCopies : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!boards().eager) GTEST_SKIP() << "no OpenGL 3.3 context: " << boards().why;
    reset(*boards().lazy);
    reset(*boards().eager);
  }
  static void both(const std::function<void(PlatGlideDevice&)>& calls) {
    calls(*boards().lazy);
    calls(*boards().eager);
  }
  // The same pixels in the lock of `buffer` and in GL's bytes of it, on both boards.
  static void expectSame(int buffer, const char* where) {
    SCOPED_TRACE(where);
    const auto lazyLock = readLock(*boards().lazy, buffer), eagerLock = readLock(*boards().eager, buffer);
    ASSERT_EQ(lazyLock.size(), static_cast<size_t>(W) * H);
    EXPECT_TRUE(lazyLock == eagerLock) << "the locks differ";
    const GlBytes l = readBack(*boards().lazy, buffer), e = readBack(*boards().eager, buffer);
    EXPECT_TRUE(l.rgba == e.rgba) << "GL's colour bytes differ";
    EXPECT_TRUE(l.depth == e.depth) << "GL's depth differs";
  }
};

TEST_F(GlideLfbCopies, EverySixteenBitValueWrittenReadsBackExactly) {
  // 640x480 pixels hold every value more than four times, each in several columns.
  const Pattern all = [](int x, int y) { return static_cast<uint16_t>(y * W + x); };
  for (int buffer : {PGR_BUFFER_BACKBUFFER, PGR_BUFFER_FRONTBUFFER}) {
    SCOPED_TRACE(buffer);
    both([&](PlatGlideDevice& d) { writeRect(d, buffer, 0, 0, W, H, all); });
    PlatGlideDevice& lazy = *boards().lazy;
    const uint64_t readsBefore = lazy.FramesRead();
    const auto fromCopy = readLock(lazy, buffer);
    EXPECT_EQ(lazy.FramesRead(), readsBefore) << "the copy serves the read";
    // What GL holds once the write reaches it, at its top bits, is the copy.
    const GlBytes gl = readBack(lazy, buffer);
    ASSERT_EQ(fromCopy.size(), static_cast<size_t>(W) * H);
    int wrong = 0;
    for (int i = 0; i < W * H; ++i) {
      const uint8_t* p = &gl.rgba[static_cast<size_t>(i) * 4];
      const uint16_t held = static_cast<uint16_t>((p[0] >> 3) << 11 | (p[1] >> 2) << 5 | (p[2] >> 3));
      wrong += fromCopy[i] != static_cast<uint16_t>(i) || held != static_cast<uint16_t>(i);
    }
    EXPECT_EQ(wrong, 0);
    expectSame(buffer, "after the write");
  }
}

TEST_F(GlideLfbCopies, AWrittenFrameSwappedThenDrawnOverShowsTheDrawingOverTheWrite) {
  const Pattern stripes = [](int x, int y) { return static_cast<uint16_t>((x / 8 + y / 8) & 1 ? 0xF800 : 0x001F); };
  both([&](PlatGlideDevice& d) {
    // Frame 1: the 2D layer writes buffer A and it is shown.
    writeRect(d, PGR_BUFFER_BACKBUFFER, 0, 0, W, H, stripes);
    d.BufferSwap(0);
    // Frame 2 on buffer B, shown too: A is the back buffer again with its write still in memory only.
    d.BufferClear(0x00FF00, 0, 0xFFFF);
    rect(d, 10, 10, 50, 50, 1.0f, 0xFFFFFFFF);
    d.BufferSwap(0);
    // Frame 3 draws over A without clearing it.
    rect(d, 100, 100, 200, 150, 1.0f, 0xFFFFFF00);
  });
  const auto back = readLock(*boards().lazy, PGR_BUFFER_BACKBUFFER);
  ASSERT_EQ(back.size(), static_cast<size_t>(W) * H);
  EXPECT_EQ(at(back, 150, 120), 0xFFE0) << "the drawing";
  EXPECT_EQ(at(back, 99, 120), stripes(99, 120)) << "the write around it";
  EXPECT_EQ(at(back, 300, 300), stripes(300, 300));
  expectSame(PGR_BUFFER_BACKBUFFER, "frame 3's back buffer");
  expectSame(PGR_BUFFER_FRONTBUFFER, "frame 2 on show");
}

TEST_F(GlideLfbCopies, APartialClearKeepsTheWrittenPixelsOutsideTheClip) {
  const Pattern ramp = [](int x, int y) { return static_cast<uint16_t>(x * 97 + y * 31); };
  both([&](PlatGlideDevice& d) {
    writeRect(d, PGR_BUFFER_BACKBUFFER, 0, 0, W, H, ramp);
    d.ClipWindow(100, 50, 300, 200);
    d.BufferClear(0x336699, 0, 0xFFFF);
    d.ClipWindow(0, 0, W, H);
  });
  const auto back = readLock(*boards().lazy, PGR_BUFFER_BACKBUFFER);
  ASSERT_EQ(back.size(), static_cast<size_t>(W) * H);
  EXPECT_EQ(at(back, 100, 50), to565(0x336699));
  EXPECT_EQ(at(back, 299, 199), to565(0x336699));
  EXPECT_EQ(at(back, 99, 50), ramp(99, 50));
  EXPECT_EQ(at(back, 300, 199), ramp(300, 199));
  EXPECT_EQ(at(back, 150, 200), ramp(150, 200));
  expectSame(PGR_BUFFER_BACKBUFFER, "after the partial clear");
  // A second partial clear over the pixels the copy already knows.
  both([&](PlatGlideDevice& d) {
    d.ClipWindow(0, 0, 120, 60);
    d.BufferClear(0xFFFFFF, 0, 0xFFFF);
    d.ClipWindow(0, 0, W, H);
  });
  expectSame(PGR_BUFFER_BACKBUFFER, "after the second partial clear");
}

TEST_F(GlideLfbCopies, AWholeScreenClearReplacesAWaitingWriteWithoutUploadingIt) {
  const Pattern grey = [](int, int) { return static_cast<uint16_t>(0x8410); };
  PlatGlideDevice& lazy = *boards().lazy;
  const uint64_t uploadsBefore = lazy.FramesWritten();
  both([&](PlatGlideDevice& d) {
    writeRect(d, PGR_BUFFER_BACKBUFFER, 0, 0, W, H, grey);
    d.BufferClear(0xFF0000, 0, 0xFFFF);
  });
  EXPECT_EQ(lazy.FramesWritten(), uploadsBefore);
  const auto back = readLock(lazy, PGR_BUFFER_BACKBUFFER);
  ASSERT_EQ(back.size(), static_cast<size_t>(W) * H);
  EXPECT_EQ(at(back, 0, 0), 0xF800);
  EXPECT_EQ(at(back, 639, 479), 0xF800);
  expectSame(PGR_BUFFER_BACKBUFFER, "after the clear");
}

// The copy takes a whole-screen clear's colour from its top bits: every value of each channel, against
// what GL gives back.
TEST_F(GlideLfbCopies, ClearColoursMatchWhatGlHolds) {
  for (uint32_t v = 0; v < 256; v += 1) {
    const uint32_t rgb = v << 16 | ((v * 7 + 3) & 255) << 8 | (255 - v);
    both([&](PlatGlideDevice& d) { d.BufferClear(rgb, 0, 0xFFFF); });
    const auto lazyLock = readLock(*boards().lazy, PGR_BUFFER_BACKBUFFER);
    const auto eagerLock = readLock(*boards().eager, PGR_BUFFER_BACKBUFFER);
    ASSERT_EQ(lazyLock.size(), static_cast<size_t>(W) * H);
    ASSERT_TRUE(lazyLock == eagerLock) << std::hex << rgb;
    ASSERT_EQ(at(lazyLock, 320, 240), to565(rgb)) << std::hex << rgb;
  }
}

// With every colour channel masked a draw reaches only the depth buffer; a depth-only clear likewise.
TEST_F(GlideLfbCopies, DepthOnlyDrawsAndClearsLeaveTheWrittenPixels) {
  const Pattern ramp = [](int x, int y) { return static_cast<uint16_t>(x * 13 + y * 1031); };
  both([&](PlatGlideDevice& d) {
    writeRect(d, PGR_BUFFER_BACKBUFFER, 0, 0, W, H, ramp);
    d.ColorMask(false, false);
    rect(d, 20, 20, 300, 200, 0.5f, 0xFFFFFFFF);
    d.ClipWindow(400, 300, 500, 400);
    d.BufferClear(0, 0, 0x1234);
    d.ClipWindow(0, 0, W, H);
    d.ColorMask(true, false);
  });
  const auto back = readLock(*boards().lazy, PGR_BUFFER_BACKBUFFER);
  ASSERT_EQ(back.size(), static_cast<size_t>(W) * H);
  EXPECT_EQ(at(back, 100, 100), ramp(100, 100));
  EXPECT_EQ(at(back, 450, 350), ramp(450, 350));
  expectSame(PGR_BUFFER_BACKBUFFER, "after the depth-only passes");
  // The depth they left decides what a later draw covers.
  both([&](PlatGlideDevice& d) {
    d.DepthBufferFunction(PGR_CMP_LESS);
    rect(d, 0, 0, W, H, 1.0f, 0xFF00FF00);
    d.DepthBufferFunction(PGR_CMP_ALWAYS);
  });
  expectSame(PGR_BUFFER_BACKBUFFER, "after a depth-tested draw");
}

// A draw with only alpha writes on changes GL's alpha over a waiting write: the write must reach GL first,
// or its upload would put back an alpha of 255 where the draw wrote.
TEST_F(GlideLfbCopies, AnAlphaOnlyDrawLandsOverAWaitingWrite) {
  const Pattern ramp = [](int x, int y) { return static_cast<uint16_t>(x * 7 + y * 517); };
  both([&](PlatGlideDevice& d) {
    writeRect(d, PGR_BUFFER_BACKBUFFER, 0, 0, W, H, ramp);
    d.ColorMask(false, true);
    rect(d, 50, 60, 250, 160, 1.0f, 0x40FFFFFF);
    d.ColorMask(true, false);
  });
  const GlBytes gl = readBack(*boards().lazy, PGR_BUFFER_BACKBUFFER);
  const size_t inside = (static_cast<size_t>(100) * W + 100) * 4;
  EXPECT_EQ(gl.rgba[inside + 3], 0x40);
  EXPECT_EQ(gl.rgba[inside + 3 + 4 * 200], 255) << "outside the draw";
  const auto back = readLock(*boards().lazy, PGR_BUFFER_BACKBUFFER);
  ASSERT_EQ(back.size(), static_cast<size_t>(W) * H);
  EXPECT_EQ(at(back, 100, 100), ramp(100, 100));
  expectSame(PGR_BUFFER_BACKBUFFER, "after the alpha-only draw");
}

// Seeded runs of locks (either buffer, either kind), draws with every mask, partial and whole clears,
// swaps and reads in random order: both boards agree at every read.
TEST_F(GlideLfbCopies, RandomFramesAgreeWithTheBoardThatReadsEveryFrame) {
  for (uint32_t seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 r(seed);
    auto below = [&](int n) { return static_cast<int>(r() % static_cast<uint32_t>(n)); };
    for (int step = 0; step < 40; ++step) {
      SCOPED_TRACE(step);
      const int op = below(8);
      const int buffer = below(2) ? PGR_BUFFER_BACKBUFFER : PGR_BUFFER_FRONTBUFFER;
      int x0 = below(W), y0 = below(H);
      int x1 = x0 + 1 + below(W - x0), y1 = y0 + 1 + below(H - y0);
      if (below(3) == 0) x0 = y0 = 0, x1 = W, y1 = H;
      const uint32_t colour = r(), salt = r();
      const bool rgb = below(4) != 0, alpha = below(2) != 0, depth = below(2) != 0;
      const int depthFunc = below(2) ? PGR_CMP_ALWAYS : PGR_CMP_LESS;
      const Pattern noise = [salt](int x, int y) {
        const uint32_t h = static_cast<uint32_t>(x) * 2654435761u ^ static_cast<uint32_t>(y) * 40503u;
        return static_cast<uint16_t>(h + salt);
      };
      switch (op) {
        case 0:
        case 1:
          both([&](PlatGlideDevice& d) { writeRect(d, buffer, x0, y0, x1, y1, noise); });
          break;
        case 2:
        case 3:
          both([&](PlatGlideDevice& d) {
            d.ColorMask(rgb, alpha);
            d.DepthMask(depth);
            d.DepthBufferFunction(depthFunc);
            rect(d, static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1), static_cast<float>(y1),
                 1.0f / static_cast<float>(1 + (salt & 255)), colour);
          });
          break;
        case 4:
          both([&](PlatGlideDevice& d) {
            d.ColorMask(rgb, alpha);
            d.DepthMask(depth);
            d.ClipWindow(x0, y0, x1, y1);
            d.BufferClear(colour & 0xFFFFFF, 0, static_cast<uint16_t>(salt));
            d.ClipWindow(0, 0, W, H);
          });
          break;
        case 5:
          both([](PlatGlideDevice& d) { d.BufferSwap(0); });
          break;
        case 6:
          expectSame(buffer, "a read");
          break;
        default: {
          const auto l = readLock(*boards().lazy, buffer), e = readLock(*boards().eager, buffer);
          ASSERT_TRUE(l == e) << "a lock alone";
        }
      }
      if (::testing::Test::HasFailure()) return;
    }
    boards().lazy->ColorMask(true, false);
    boards().eager->ColorMask(true, false);
    boards().lazy->DepthMask(true);
    boards().eager->DepthMask(true);
    expectSame(PGR_BUFFER_BACKBUFFER, "the end's back buffer");
    expectSame(PGR_BUFFER_FRONTBUFFER, "the end's front buffer");
  }
}
}  // namespace

}  // namespace glide_lfb_gl_test
