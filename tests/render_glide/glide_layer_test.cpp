// The Glide-style layer drawn by GL (Mesa's software GL, headless) against its recording fake: the
// W-buffer's values, frame-buffer locks and writes, the texel formats and their decode, the fog table,
// chroma key, and downloads that do not fit a texture unit.
#include "tests/support/shared_gl_device.h"
#include "platform/glide_device.h"
#include "platform/platform.h"

#include <gtest/gtest.h>

#include "tests/render_glide/gl_board.h"
#include "tests/render_glide/shared_gl.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {
std::string gLogged;
void captureLog(const char* text) { gLogged += text; }

using namespace glboard;

class GlideLayer : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    gl_ = sharedGlideGlDevice(&why);
    if (!gl_) GTEST_SKIP() << "no OpenGL 3.3 context can be made here: " << why;
    fake_.recording = true;
    reset(*gl_);
    reset(fake_);
  }
  PlatGlideDevice* gl_ = nullptr;
  PlatGlideDevice fake_{2};
};

// ---- W-buffer ----

struct DepthCase {
  float w;
  uint16_t value;
};
// Exponent in the top four bits, the mantissa's twelve leading bits below.
const DepthCase kDepths[] = {
    {0.5f, 0x0000},    {1.0f, 0x0000},    {1.5f, 0x0800},     {2.0f, 0x1000},    {3.0f, 0x1800},
    {12.0f, 0x3800},   {100.0f, 0x6900},  {4000.0f, 0xBF40},  {65535.0f, 0xFFFF}, {65536.0f, 0xFFFF},
    {1e9f, 0xFFFF},
};

TEST(GlideWBuffer, EncodesWAsExponentAndMantissa) {
  for (const DepthCase& c : kDepths) EXPECT_EQ(platEncodeWDepth(c.w), c.value) << "w " << c.w;
  // It grows with w, so the board's comparisons order by distance.
  uint16_t last = 0;
  for (float w = 1.0f; w < 60000.0f; w *= 1.01f) {
    EXPECT_GE(platEncodeWDepth(w), last);
    last = platEncodeWDepth(w);
  }
}

// GL interpolates oow across the triangle, so w may come out a rounding step from the vertices' value:
// one step of the 12-bit mantissa is allowed.
TEST_F(GlideLayer, DrawnDepthIsTheEncodedW) {
  for (const DepthCase& c : kDepths) {
    if (c.w < 1.0f || c.w > 60000.0f) continue;
    reset(*gl_);
    rect(*gl_, 100, 100, 200, 200, 1.0f / c.w, 0xFFFFFF);
    const std::vector<uint16_t> aux = readBuffer(*gl_, PGR_BUFFER_AUXBUFFER);
    ASSERT_EQ(aux.size(), 640u * 480u);
    EXPECT_NEAR(aux[150 * 640 + 150], platEncodeWDepth(c.w), 1) << "w " << c.w;
    EXPECT_EQ(aux[10 * 640 + 10], 0xFFFF) << "the clear's farthest value outside the rectangle";
  }
}

TEST_F(GlideLayer, DepthTestsCompareW) {
  gl_->DepthBufferFunction(PGR_CMP_LESS);
  // Depths away from the encoding's steps, so that rounding in GL cannot cross one.
  rect(*gl_, 100, 100, 300, 300, 0.019f, 0xFF0000);   // near (w 52.6), red
  rect(*gl_, 200, 200, 400, 400, 0.0021f, 0x00FF00);  // far (w 476), green: hidden where they overlap
  // Equal depth passes only with an "equal" test: the second pass of a two-pass draw.
  gl_->DepthBufferFunction(PGR_CMP_EQUAL);
  rect(*gl_, 350, 350, 390, 390, 0.0021f, 0x0000FF);
  rect(*gl_, 120, 120, 140, 140, 0.0022f, 0xFFFF00);  // not equal: nothing
  const std::vector<uint16_t> px = readBuffer(*gl_, PGR_BUFFER_BACKBUFFER);
  ASSERT_FALSE(px.empty());
  EXPECT_EQ(px[250 * 640 + 250], 0xF800);
  EXPECT_EQ(px[320 * 640 + 320], 0x07E0);
  EXPECT_EQ(px[370 * 640 + 370], 0x001F);
  EXPECT_EQ(px[130 * 640 + 130], 0xF800);
}

// ---- Frame-buffer locks ----

TEST_F(GlideLayer, LockedWritesReadBackTheSameOnBoth) {
  for (PlatGlideDevice* d : {gl_, &fake_}) {
    PlatGrLfbInfo info{};
    info.size = 20;
    ASSERT_TRUE(d->LfbLock(PGR_LFB_WRITE_ONLY, PGR_BUFFER_BACKBUFFER, PGR_LFBWRITEMODE_565, PGR_ORIGIN_UPPER_LEFT,
                           false, &info));
    EXPECT_EQ(info.strideInBytes, PlatGlideDevice::LFB_STRIDE);
    // Raw 5-6-5 words: every value of each channel somewhere on a row.
    auto* p = static_cast<uint8_t*>(info.lfbPtr);
    for (int y = 0; y < 480; y += 7)
      for (int x = 0; x < 640; ++x)
        reinterpret_cast<uint16_t*>(p + y * info.strideInBytes)[x] = static_cast<uint16_t>((x * 97 + y * 31) & 0xFFFF);
    EXPECT_TRUE(d->LfbUnlock(PGR_LFB_WRITE_ONLY, PGR_BUFFER_BACKBUFFER));
  }
  const std::vector<uint16_t> a = readBuffer(*gl_, PGR_BUFFER_BACKBUFFER), b = readBuffer(fake_, PGR_BUFFER_BACKBUFFER);
  ASSERT_EQ(a.size(), 640u * 480u);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a[7 * 640 + 5], static_cast<uint16_t>(5 * 97 + 7 * 31));
  EXPECT_EQ(a[8 * 640 + 5], 0) << "rows the caller did not write keep the cleared frame";
  // The swap makes the written buffer the front one.
  gl_->BufferSwap(0);
  fake_.BufferSwap(0);
  EXPECT_EQ(readBuffer(*gl_, PGR_BUFFER_FRONTBUFFER), a);
  EXPECT_EQ(readBuffer(fake_, PGR_BUFFER_FRONTBUFFER), a);
  gl_->BufferSwap(0);
}

struct LockCase {
  const char* what;
  int type, buffer, writeMode, size;
  bool ok;
};
const LockCase kLocks[] = {
    {"back buffer written in 565", PGR_LFB_WRITE_ONLY, PGR_BUFFER_BACKBUFFER, PGR_LFBWRITEMODE_565, 20, true},
    {"front buffer read", PGR_LFB_READ_ONLY, PGR_BUFFER_FRONTBUFFER, PGR_LFBWRITEMODE_ANY, 20, true},
    {"W-buffer read", PGR_LFB_READ_ONLY, PGR_BUFFER_AUXBUFFER, PGR_LFBWRITEMODE_ANY, 20, true},
    {"W-buffer written", PGR_LFB_WRITE_ONLY, PGR_BUFFER_AUXBUFFER, PGR_LFBWRITEMODE_565, 20, false},
    {"another write mode", PGR_LFB_WRITE_ONLY, PGR_BUFFER_BACKBUFFER, 4, 20, false},
    {"record size not set", PGR_LFB_WRITE_ONLY, PGR_BUFFER_BACKBUFFER, PGR_LFBWRITEMODE_565, 0, false},
    {"no such buffer", PGR_LFB_READ_ONLY, 7, PGR_LFBWRITEMODE_ANY, 20, false},
};

TEST_F(GlideLayer, LockTable) {
  for (const LockCase& c : kLocks)
    for (PlatGlideDevice* d : {gl_, &fake_}) {
      PlatGrLfbInfo info{};
      info.size = c.size;
      EXPECT_EQ(d->LfbLock(c.type, c.buffer, c.writeMode, PGR_ORIGIN_UPPER_LEFT, false, &info), c.ok) << c.what;
      if (!c.ok) continue;
      EXPECT_NE(info.lfbPtr, nullptr);
      // A second lock while one is held is refused.
      PlatGrLfbInfo again{};
      again.size = 20;
      EXPECT_FALSE(d->LfbLock(PGR_LFB_READ_ONLY, PGR_BUFFER_BACKBUFFER, PGR_LFBWRITEMODE_ANY, PGR_ORIGIN_UPPER_LEFT,
                              false, &again));
      EXPECT_TRUE(d->LfbUnlock(c.type, c.buffer)) << c.what;
    }
}

// ---- Texel formats ----

struct FormatCase {
  const char* name;
  int32_t format;
  uint8_t lo, hi;  // the texel's bytes (hi only for two-byte formats)
  uint32_t argb;
};
// Channels widened by repeating their bits, so the largest value of each becomes 255.
const FormatCase kFormats[] = {
    {"rgb 332", PGR_TEXFMT_RGB_332, 0xE3, 0, 0xFFFF00FFu},
    {"rgb 332 mid", PGR_TEXFMT_RGB_332, 0x49, 0, 0xFF494955u},
    {"alpha 8", PGR_TEXFMT_ALPHA_8, 0x40, 0, 0x40404040u},
    {"intensity 8", PGR_TEXFMT_INTENSITY_8, 0x9A, 0, 0xFF9A9A9Au},
    {"alpha intensity 44", PGR_TEXFMT_ALPHA_INTENSITY_44, 0x3C, 0, 0x33CCCCCCu},
    {"palette 8", PGR_TEXFMT_P_8, 0x02, 0, 0xFF123456u},
    {"argb 8332", PGR_TEXFMT_ARGB_8332, 0x1C, 0x80, 0x8000FF00u},
    {"rgb 565", PGR_TEXFMT_RGB_565, 0x1F, 0xF8, 0xFFFF00FFu},
    {"rgb 565 green", PGR_TEXFMT_RGB_565, 0x20, 0x04, 0xFF008600u},
    {"argb 1555", PGR_TEXFMT_ARGB_1555, 0x1F, 0x80, 0xFF0000FFu},
    {"argb 1555 clear", PGR_TEXFMT_ARGB_1555, 0x00, 0x7C, 0x00FF0000u},
    {"argb 4444", PGR_TEXFMT_ARGB_4444, 0x3C, 0x8F, 0x88FF33CCu},
    {"alpha intensity 88", PGR_TEXFMT_ALPHA_INTENSITY_88, 0x7B, 0x80, 0x807B7B7Bu},
    {"alpha palette 88", PGR_TEXFMT_AP_88, 0x02, 0x11, 0x11123456u},
    // The narrow-channel format: intensity from the top four bits, I from the next two, Q from the last
    // two; the sums are clamped to 0..255.
    {"yiq 422", PGR_TEXFMT_YIQ_422, 0x5B, 0, 0xFF5A288Cu},
    {"yiq 422 clamped", PGR_TEXFMT_YIQ_422, 0xFD, 0, 0xFF00FFFFu},
    {"ayiq 8422", PGR_TEXFMT_AYIQ_8422, 0x5B, 0x33, 0x335A288Cu},
};

PlatGrNccTable testNcc() {
  PlatGrNccTable n{};
  for (int i = 0; i < 16; ++i) n.yRGB[i] = static_cast<uint8_t>(i * 16);  // Y[5] = 80, Y[15] = 240
  const int16_t iv[4][3] = {{0, 0, 0}, {-20, 10, 5}, {30, -40, 20}, {-256, 255, 100}};
  const int16_t qv[4][3] = {{0, 0, 0}, {5, 5, 5}, {-100, 0, 100}, {-20, 0, 40}};
  std::memcpy(n.iRGB, iv, sizeof iv);
  std::memcpy(n.qRGB, qv, sizeof qv);
  platPackNcc(&n);
  return n;
}

uint32_t testPalette[256];

TEST(GlideFormats, DecodeTable) {
  const PlatGrNccTable ncc = testNcc();
  testPalette[2] = 0x123456;
  for (const FormatCase& c : kFormats) {
    const uint8_t bytes[2] = {c.lo, c.hi};
    uint32_t out = 0;
    ASSERT_TRUE(platDecodeTexels(c.format, bytes, 1, ncc.packed, testPalette, &out)) << c.name;
    EXPECT_EQ(out, c.argb) << c.name << std::hex << " got " << out;
  }
  uint32_t out;
  const uint8_t b[2] = {0, 0};
  EXPECT_FALSE(platDecodeTexels(6, b, 1, ncc.packed, testPalette, &out)) << "format 6 is not one of the board's";
}

TEST(GlideFormats, NccPackingAndSizes) {
  const PlatGrNccTable n = testNcc();
  EXPECT_EQ(n.packed[0], 0x30201000u);
  EXPECT_EQ(n.packed[5], (static_cast<uint32_t>(-20) & 0x1FF) << 18 | 10u << 9 | 5u);
  EXPECT_EQ(n.packed[11], (static_cast<uint32_t>(-20) & 0x1FF) << 18 | 0u << 9 | 40u);
  // 256x32 in 16 bits: 16384 bytes at the largest level; the whole chain to 8x1.
  PlatGrTexInfo info{PGR_LOD_8, PGR_LOD_256, PGR_ASPECT_8x1, PGR_TEXFMT_RGB_565, nullptr};
  EXPECT_EQ(platTexMemRequired(PGR_MIPMAPLEVELMASK_BOTH, info), 2u * (8192 + 2048 + 512 + 128 + 32 + 8));
  EXPECT_EQ(platTexMemRequired(PGR_MIPMAPLEVELMASK_EVEN, info), 2u * (8192 + 512 + 32));
  EXPECT_EQ(platTexMemRequired(PGR_MIPMAPLEVELMASK_ODD, info), 2u * (2048 + 128 + 8));
  int w, h;
  platTexLevelSize(PGR_LOD_64, PGR_ASPECT_1x4, &w, &h);
  EXPECT_EQ(w, 16);
  EXPECT_EQ(h, 64);
}

// Each format as an 8x8 texture of one texel value, drawn 1:1 with the colour taken from the texture
// alone: the frame shows the fake's decode at 5-6-5.
TEST_F(GlideLayer, DrawnTexelsAreTheFakesDecode) {
  const PlatGrNccTable ncc = testNcc();
  testPalette[2] = 0x123456;
  for (const FormatCase& c : kFormats) {
    std::vector<uint8_t> texels(64 * 2);
    for (int i = 0; i < 64; ++i) {
      texels[platTexBytesPerTexel(c.format) == 2 ? 2 * i : i] = c.lo;
      if (platTexBytesPerTexel(c.format) == 2) texels[2 * i + 1] = c.hi;
    }
    const PlatGrTexInfo info{PGR_LOD_8, PGR_LOD_8, PGR_ASPECT_1x1, c.format, texels.data()};
    uint32_t expected = 0;
    for (PlatGlideDevice* d : {gl_, &fake_}) {
      reset(*d);
      ASSERT_TRUE(d->TexDownloadMipMap(PGR_TMU0, 4096, PGR_MIPMAPLEVELMASK_BOTH, &info)) << c.name;
      d->TexDownloadTable(PGR_TMU0, PGR_TEXTABLE_NCC0, &ncc);
      d->TexDownloadTable(PGR_TMU0, PGR_TEXTABLE_PALETTE, testPalette);
      d->TexSource(PGR_TMU0, 4096, PGR_MIPMAPLEVELMASK_BOTH, &info);
      d->ColorCombine(PGR_COMBINE_FUNCTION_SCALE_OTHER, PGR_COMBINE_FACTOR_ONE, PGR_COMBINE_LOCAL_ITERATED,
                      PGR_COMBINE_OTHER_TEXTURE, false);
      rect(*d, 10, 10, 18, 18, 1.0f, 0xFFFFFF, 0, 0, 256, 256);
    }
    int w = 0, h = 0;
    const std::vector<uint32_t> decoded = fake_.DecodeSource(PGR_TMU0, &w, &h);
    ASSERT_EQ(decoded.size(), 64u) << c.name;
    expected = decoded[0];
    EXPECT_EQ(expected, c.argb) << c.name;
    const uint16_t p565 = static_cast<uint16_t>((expected >> 8 & 0xF800) | (expected >> 5 & 0x07E0) | (expected >> 3 & 0x1F));
    const std::vector<uint16_t> px = readBuffer(*gl_, PGR_BUFFER_BACKBUFFER);
    ASSERT_FALSE(px.empty());
    EXPECT_EQ(px[14 * 640 + 14], p565) << c.name;
    EXPECT_EQ(px[11 * 640 + 11], p565) << c.name << " near the corner";
  }
}

// ---- Fog ----

TEST(GlideFog, TableValues) {
  uint8_t t[PGR_FOG_TABLE_SIZE];
  platFogGenerateExp2(t, 0.001f);
  // 255 * (1 - exp(-(density * 2^(i / 4))^2)), rounded.
  const struct {
    int index;
    uint8_t value;
  } kRows[] = {{0, 0}, {28, 4}, {36, 59}, {40, 166}, {44, 251}, {63, 255}};
  for (const auto& r : kRows) EXPECT_EQ(t[r.index], r.value) << "entry " << r.index;
  for (int i = 1; i < PGR_FOG_TABLE_SIZE; ++i) EXPECT_GE(t[i], t[i - 1]);
  platFogGenerateExp2(t, 0.0f);
  for (uint8_t v : t) EXPECT_EQ(v, 0) << "no density, no fog";
  EXPECT_FLOAT_EQ(platFogTableIndexToW(8), 4.0f);
}

TEST_F(GlideLayer, TableFogMixesTowardsTheFogColour) {
  uint8_t half[PGR_FOG_TABLE_SIZE];
  std::memset(half, 128, sizeof half);
  for (PlatGlideDevice* d : {gl_, &fake_}) {
    d->FogTable(half);
    d->FogColorValue(0xFF0000);
    d->FogMode(PGR_FOG_WITH_TABLE);
    rect(*d, 50, 50, 60, 60, 1.0f / 100.0f, 0x0000FF);
    d->FogMode(PGR_FOG_DISABLE);
    rect(*d, 70, 50, 80, 60, 1.0f / 100.0f, 0x0000FF);
  }
  const std::vector<uint16_t> px = readBuffer(*gl_, PGR_BUFFER_BACKBUFFER);
  ASSERT_FALSE(px.empty());
  // Half-way between blue and red (128/255 of red), and plain blue with fog off.
  EXPECT_EQ(px[55 * 640 + 55], (128 >> 3) << 11 | (127 >> 3));
  EXPECT_EQ(px[55 * 640 + 75], 0x001F);
  EXPECT_EQ(fake_.State().fogMode, PGR_FOG_DISABLE);
  EXPECT_EQ(fake_.State().fogColor, 0xFF0000u);
  EXPECT_EQ(fake_.of("grFogTable").size(), 1u);
}

// ---- Chroma key ----

TEST_F(GlideLayer, ChromaKeyDropsTheKeyColourOnly) {
  // 8x8 in 5-6-5: the left half black (the key), the right half white.
  std::vector<uint16_t> texels(64);
  for (int i = 0; i < 64; ++i) texels[i] = (i % 8) < 4 ? 0x0000 : 0xFFFF;
  const PlatGrTexInfo info{PGR_LOD_8, PGR_LOD_8, PGR_ASPECT_1x1, PGR_TEXFMT_RGB_565, texels.data()};
  struct {
    bool key;
    uint16_t left;
  } kRows[] = {{true, 0x07E0}, {false, 0x0000}};
  for (const auto& row : kRows) {
    for (PlatGlideDevice* d : {gl_, &fake_}) {
      reset(*d);
      rect(*d, 0, 0, 100, 100, 1.0f, 0x00FF00);  // green underneath
      d->TexDownloadMipMap(PGR_TMU0, 0, PGR_MIPMAPLEVELMASK_BOTH, &info);
      d->TexSource(PGR_TMU0, 0, PGR_MIPMAPLEVELMASK_BOTH, &info);
      d->ColorCombine(PGR_COMBINE_FUNCTION_SCALE_OTHER, PGR_COMBINE_FACTOR_ONE, PGR_COMBINE_LOCAL_ITERATED,
                      PGR_COMBINE_OTHER_TEXTURE, false);
      d->ChromakeyValue(0x000000);
      d->ChromakeyMode(row.key ? PGR_CHROMAKEY_ENABLE : PGR_CHROMAKEY_DISABLE);
      rect(*d, 20, 20, 36, 36, 1.0f, 0xFFFFFF, 0, 0, 256, 256);
    }
    const std::vector<uint16_t> px = readBuffer(*gl_, PGR_BUFFER_BACKBUFFER);
    ASSERT_FALSE(px.empty());
    EXPECT_EQ(px[28 * 640 + 22], row.left) << "key " << row.key;
    EXPECT_EQ(px[28 * 640 + 33], 0xFFFF) << "key " << row.key;
    EXPECT_EQ(fake_.State().chromaKey, row.key);
    EXPECT_EQ(fake_.of("grChromakeyMode").back().args[0], row.key ? PGR_CHROMAKEY_ENABLE : PGR_CHROMAKEY_DISABLE);
  }
}

// ---- Texture memory ----

TEST(GlideTextureMemory, DownloadPastTheEndIsRefusedWithALogLine) {
  PlatGlideDevice d(2, 65536);
  gLogged.clear();
  platSetLogSink(captureLog);
  std::vector<uint8_t> texels(64 * 64, 0xAB);
  const PlatGrTexInfo info{PGR_LOD_64, PGR_LOD_64, PGR_ASPECT_1x1, PGR_TEXFMT_INTENSITY_8, texels.data()};
  ASSERT_EQ(d.TexTextureMemRequired(PGR_MIPMAPLEVELMASK_BOTH, &info), 4096u);
  const uint32_t top = d.TexMaxAddress(PGR_TMU1);
  // Ending exactly at the end fits; one byte further does not, and nothing is written.
  EXPECT_TRUE(d.TexDownloadMipMap(PGR_TMU1, top - 4096, PGR_MIPMAPLEVELMASK_BOTH, &info));
  EXPECT_EQ(d.TmuMemory(PGR_TMU1)[top - 1], 0xAB);
  EXPECT_EQ(gLogged, "");
  const std::vector<uint8_t> before = d.TmuMemory(PGR_TMU0);
  EXPECT_FALSE(d.TexDownloadMipMap(PGR_TMU0, top - 4095, PGR_MIPMAPLEVELMASK_BOTH, &info));
  EXPECT_FALSE(d.TexDownloadMipMap(PGR_TMU0, 0xFFFFFFF0u, PGR_MIPMAPLEVELMASK_BOTH, &info)) << "no wrap-around";
  EXPECT_EQ(d.TmuMemory(PGR_TMU0), before);
  EXPECT_NE(gLogged.find("Texture download refused: 4096 bytes at 61441 do not fit texture unit 0 (65536 bytes)\n"),
            std::string::npos)
      << gLogged;
  // A unit the board does not have is refused too.
  PlatGlideDevice one(1, 65536);
  EXPECT_FALSE(one.TexDownloadMipMap(PGR_TMU1, 0, PGR_MIPMAPLEVELMASK_BOTH, &info));
  platSetLogSink(nullptr);
}

TEST(GlideTextureMemory, SplitLevelsDecodeFromEachUnit) {
  PlatGlideDevice d(2, 65536);
  // 8x8 down to 1x1 in intensity bytes: each level filled with its own number.
  std::vector<uint8_t> texels;
  for (int lod = PGR_LOD_8; lod <= PGR_LOD_1; ++lod) {
    const int side = 256 >> lod;
    texels.insert(texels.end(), static_cast<size_t>(side * side), static_cast<uint8_t>(lod * 10));
  }
  const PlatGrTexInfo info{PGR_LOD_1, PGR_LOD_8, PGR_ASPECT_1x1, PGR_TEXFMT_INTENSITY_8, texels.data()};
  ASSERT_TRUE(d.TexDownloadMipMap(PGR_TMU0, 0, PGR_MIPMAPLEVELMASK_ODD, &info));
  ASSERT_TRUE(d.TexDownloadMipMap(PGR_TMU1, 0, PGR_MIPMAPLEVELMASK_EVEN, &info));
  // TMU0 holds 8x8 (lod 5) and 2x2 (lod 7) packed; TMU1 4x4 (lod 6) and 1x1 (lod 8).
  EXPECT_EQ(d.TmuMemory(PGR_TMU0)[0], 50);
  EXPECT_EQ(d.TmuMemory(PGR_TMU0)[64], 70);
  EXPECT_EQ(d.TmuMemory(PGR_TMU1)[0], 60);
  EXPECT_EQ(d.TmuMemory(PGR_TMU1)[16], 80);
  d.TexSource(PGR_TMU1, 0, PGR_MIPMAPLEVELMASK_EVEN, &info);
  int w, h;
  const auto levels = d.SourceLevels(PGR_TMU1, &w, &h);
  ASSERT_EQ(levels.size(), 4u);
  EXPECT_EQ(w, 8);
  EXPECT_EQ(levels[1][0], 0xFF3C3C3Cu) << "its own 4x4 level";
  EXPECT_EQ(levels[0][0], 0xFF3C3C3Cu) << "the missing 8x8 level from the 4x4 one";
  EXPECT_EQ(levels[3][0], 0xFF505050u);
}
}  // namespace

// ---- The utility clipper ----

namespace {
// The triangles the clipper sends on, their corners as they reach the board.
class TriangleCatcher : public PlatGlideDevice {
 public:
  TriangleCatcher() : PlatGlideDevice(1, 65536) {}
  std::vector<PlatGrVertex> corners;

 protected:
  void DrawTriangles(const PlatGrVertex* v, int n, bool lines) override {
    if (!lines) corners.insert(corners.end(), v, v + n);
  }
};

PlatGrVertex screenCorner(float x, float y, float alpha, float sow) {
  PlatGrVertex v{};
  v.x = x, v.y = y, v.a = alpha, v.oow = 1.0f;
  v.tmuvtx[0].sow = sow;
  return v;
}
}  // namespace

// A triangle in plain screen coordinates is cut to the clip window; each corner of what is left carries
// the blend of every field along the edge it lies on, and the snapping bias is added.
TEST(GlideClipper, TrianglesAreCutToTheClipWindowAndSnapped) {
  struct Case {
    const char* what;
    PlatGrVertex a, b, c;
    size_t triangles;
  } const cases[] = {
      {"inside", screenCorner(10, 10, 0, 0), screenCorner(100, 10, 90, 90), screenCorner(10, 100, 0, 0), 1},
      {"across the right edge", screenCorner(300, 50, 0, 0), screenCorner(500, 50, 200, 200), screenCorner(300, 150, 0, 0), 2},
      {"across a corner", screenCorner(350, 350, 0, 0), screenCorner(500, 350, 150, 150), screenCorner(350, 500, 0, 0), 2},
      {"wholly outside", screenCorner(450, 10, 0, 0), screenCorner(600, 10, 0, 0), screenCorner(450, 100, 0, 0), 0},
      {"left and above the window", screenCorner(-50, -50, 0, 0), screenCorner(150, -50, 200, 200),
       screenCorner(-50, 150, 0, 0), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TriangleCatcher d;
    d.recording = true;
    d.ClipWindow(0, 0, 400, 400);
    d.DrawTriangleWithClip(&c.a, &c.b, &c.c);
    ASSERT_EQ(d.of("guDrawTriangleWithClip").size(), 1u);
    EXPECT_TRUE(d.of("grDrawTriangle").empty());
    ASSERT_EQ(d.corners.size(), 3 * c.triangles);
    for (const PlatGrVertex& v : d.corners) {
      const float x = v.x - PLAT_GR_SNAP_BIAS, y = v.y - PLAT_GR_SNAP_BIAS;
      EXPECT_GE(x, 0.0f);
      EXPECT_LE(x, 400.0f);
      EXPECT_GE(y, 0.0f);
      EXPECT_LE(y, 400.0f);
      // In every case alpha and s/w grow with x alone, one unit a pixel from 0 at the left corners.
      const float left = c.a.x;
      EXPECT_NEAR(v.a, x - left, 0.01f);
      EXPECT_NEAR(v.tmuvtx[0].sow, x - left, 0.01f);
      EXPECT_FLOAT_EQ(v.oow, 1.0f);
    }
  }
}
