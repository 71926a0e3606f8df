// The GL board's specialised fragment programs against its general one: seeded random pipeline states
// (texture, colour and alpha combines, chroma key, fog, depth modes, blending) and random triangles, drawn
// by both, must leave the same bytes in the colour and depth buffers.
#include "platform/glide_device.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {
constexpr int kTile = 160;  // eight states a frame, each in its own 160x240 tile

struct Boards {
  std::unique_ptr<PlatGlideDevice> specialised, general;
  std::string why;
  Boards() {
    specialised.reset(platCreateGlideGlDevice(2, true, &why));
    if (specialised) general.reset(platCreateGlideGlDevice(2, true, &why, true));
  }
};

Boards& boards() {
  static Boards b;
  return b;
}

int pick(std::mt19937& r, std::initializer_list<int> values) {
  return values.begin()[std::uniform_int_distribution<int>(0, static_cast<int>(values.size()) - 1)(r)];
}

float uniform(std::mt19937& r, float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(r); }

// A random texture with its whole level chain in each unit: random texels of a random format.
void downloadTextures(PlatGlideDevice& d, std::mt19937& r) {
  for (int tmu = 0; tmu < 2; ++tmu) {
    const int format = pick(r, {PGR_TEXFMT_RGB_565, PGR_TEXFMT_ARGB_4444, PGR_TEXFMT_ARGB_1555,
                                PGR_TEXFMT_ALPHA_INTENSITY_88, PGR_TEXFMT_INTENSITY_8, PGR_TEXFMT_ALPHA_8});
    const int large = pick(r, {PGR_LOD_32, PGR_LOD_64}), aspect = pick(r, {PGR_ASPECT_1x1, PGR_ASPECT_2x1,
                                                                          PGR_ASPECT_1x4});
    const PlatGrTexInfo shape{PGR_LOD_1, large, aspect, format, nullptr};
    std::vector<uint8_t> texels(platTexMemRequired(PGR_MIPMAPLEVELMASK_BOTH, shape));
    for (auto& t : texels) t = static_cast<uint8_t>(r());
    const PlatGrTexInfo info{PGR_LOD_1, large, aspect, format, texels.data()};
    ASSERT_TRUE(d.TexDownloadMipMap(tmu, 0, PGR_MIPMAPLEVELMASK_BOTH, &info));
    d.TexSource(tmu, 0, PGR_MIPMAPLEVELMASK_BOTH, &info);
  }
}

// The blending and depth test of a frame: each distinct set costs the rasteriser a compile per program,
// so they vary by frame, not by state.
void frameBlendAndDepth(PlatGlideDevice& d, std::mt19937& r) {
  d.DepthBufferFunction(pick(r, {PGR_CMP_LESS, PGR_CMP_GREATER, PGR_CMP_ALWAYS, PGR_CMP_NOTEQUAL}));
  d.DepthMask(r() & 1);
  d.ColorMask(true, r() & 1);
  const int src = pick(r, {PGR_BLEND_ONE, PGR_BLEND_SRC_ALPHA, PGR_BLEND_DST_ALPHA, PGR_BLEND_ONE_MINUS_DST_COLOR});
  const int dst = pick(r, {PGR_BLEND_ZERO, PGR_BLEND_ONE_MINUS_SRC_ALPHA, PGR_BLEND_ONE, PGR_BLEND_SRC_COLOR});
  d.AlphaBlendFunction(src, dst, src, dst);
}

// One random state and a handful of random triangles inside tile `tile`.
void drawState(PlatGlideDevice& d, std::mt19937& r, int tile) {
  const int x0 = (tile % 4) * kTile, y0 = (tile / 4) * 240;
  d.ClipWindow(x0, y0, x0 + kTile, y0 + 240);
  const std::initializer_list<int> functions = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0x10};
  const std::initializer_list<int> factors = {0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13};
  for (int tmu = 0; tmu < 2; ++tmu) {
    d.TexCombine(tmu, pick(r, functions), pick(r, factors), pick(r, functions), pick(r, factors), r() & 1,
                 r() & 1);
    d.TexFilterMode(tmu, pick(r, {0, 1}), pick(r, {0, 1}));
    d.TexMipMapMode(tmu, pick(r, {PGR_MIPMAP_DISABLE, PGR_MIPMAP_NEAREST}), false);
    d.TexClampMode(tmu, pick(r, {0, 1}), pick(r, {0, 1}));
  }
  d.Hints(PGR_HINT_STWHINT, (r() & 1) ? static_cast<uint32_t>(PGR_STWHINT_ST_DIFF_TMU1) : 0u);
  d.ColorCombine(pick(r, functions), pick(r, factors), pick(r, {0, 1}), pick(r, {0, 1, 2}), r() & 1);
  d.AlphaCombine(pick(r, functions), pick(r, factors), pick(r, {0, 1}), pick(r, {0, 1, 2}), r() & 1);
  d.ConstantColorValue(static_cast<uint32_t>(r()));
  d.ChromakeyMode(pick(r, {PGR_CHROMAKEY_DISABLE, PGR_CHROMAKEY_ENABLE}));
  // A key that some texels and constants reach: channels of 0 and 255 are common after the combines.
  d.ChromakeyValue(pick(r, {0x000000, 0xFFFFFF, 0xFF00FF, static_cast<int>(r() & 0xFFFFFF)}));
  uint8_t fog[PGR_FOG_TABLE_SIZE];
  for (auto& f : fog) f = static_cast<uint8_t>(r());
  d.FogTable(fog);
  d.FogColorValue(static_cast<uint32_t>(r()));
  d.FogMode(pick(r, {PGR_FOG_DISABLE, PGR_FOG_WITH_TABLE}));
  d.DepthBufferMode(pick(r, {PGR_DEPTHBUFFER_DISABLE, PGR_DEPTHBUFFER_ZBUFFER, PGR_DEPTHBUFFER_WBUFFER}));
  for (int t = 0; t < 12; ++t) {
    PlatGrVertex v[3]{};
    for (auto& p : v) {
      // Corners well outside the tile, so that each triangle covers much of it (the clip window keeps
      // it inside); some carry the snapping bias, as the game's do.
      const float bias = (r() & 1) ? PLAT_GR_SNAP_BIAS : 0.0f;
      p.x = static_cast<float>(x0) + uniform(r, -kTile, 2 * kTile) + bias;
      p.y = static_cast<float>(y0) + uniform(r, -240, 480) + bias;
      p.r = uniform(r, 0, 255);
      p.g = uniform(r, 0, 255);
      p.b = uniform(r, 0, 255);
      p.a = uniform(r, 0, 255);
      // From nearer than w = 1 to beyond the W-buffer's range.
      p.oow = pick(r, {0, 1, 2}) == 0 ? uniform(r, 1e-6f, 1e-4f) : uniform(r, 0.001f, 1.5f);
      for (auto& u : p.tmuvtx) {
        u.sow = uniform(r, -300, 300) * p.oow;
        u.tow = uniform(r, -300, 300) * p.oow;
        u.oow = p.oow;
      }
    }
    if (t == 11 && (r() & 1))
      d.DrawLine(&v[0], &v[1]);
    else
      d.DrawTriangle(&v[0], &v[1], &v[2]);
  }
}

TEST(GlidePrograms, SpecialisedProgramsDrawWhatTheGeneralOneDraws) {
  Boards& b = boards();
  if (!b.specialised || !b.general) GTEST_SKIP() << "no OpenGL 3.3 context can be made here: " << b.why;
  for (uint32_t frame = 0; frame < 4; ++frame) {
    for (PlatGlideDevice* d : {b.specialised.get(), b.general.get()}) {
      std::mt19937 r(1000 + frame);
      d->ClipWindow(0, 0, 640, 480);
      d->ColorMask(true, true);
      d->DepthMask(true);
      d->BufferClear(static_cast<uint32_t>(r()), static_cast<uint8_t>(r()), static_cast<uint16_t>(r()));
      // The first frame draws with no texture source set on either unit.
      if (frame > 0) downloadTextures(*d, r);
      frameBlendAndDepth(*d, r);
      for (int tile = 0; tile < 8; ++tile) drawState(*d, r, tile);
    }
    std::vector<uint8_t> rgbaS, rgbaG;
    std::vector<float> depthS, depthG;
    ASSERT_TRUE(platGlideGlReadBack(b.specialised.get(), PGR_BUFFER_BACKBUFFER, &rgbaS, &depthS));
    ASSERT_TRUE(platGlideGlReadBack(b.general.get(), PGR_BUFFER_BACKBUFFER, &rgbaG, &depthG));
    size_t colourDiff = 0, depthDiff = 0;
    for (size_t i = 0; i < rgbaS.size(); ++i) colourDiff += rgbaS[i] != rgbaG[i];
    for (size_t i = 0; i < depthS.size(); ++i) depthDiff += std::memcmp(&depthS[i], &depthG[i], sizeof(float)) != 0;
    EXPECT_EQ(colourDiff, 0u) << "frame " << frame;
    EXPECT_EQ(depthDiff, 0u) << "frame " << frame;
  }
  // The frames drew something: a comparison of two blank frames would prove nothing.
  std::vector<uint8_t> rgba;
  std::vector<float> depth;
  ASSERT_TRUE(platGlideGlReadBack(b.specialised.get(), PGR_BUFFER_BACKBUFFER, &rgba, &depth));
  size_t distinct = 0;
  for (size_t i = 4; i < rgba.size(); i += 4) distinct += std::memcmp(&rgba[i], &rgba[i - 4], 3) != 0;
  EXPECT_GT(distinct, 10000u);
}

// A state drawn again reuses its program; states that differ only in switches the program does not read
// (the combine of a unit without a source, the depth mode while depth is off) share one too.
TEST(GlidePrograms, ProgramsAreBuiltOncePerDistinctState) {
  std::string why;
  std::unique_ptr<PlatGlideDevice> d(platCreateGlideGlDevice(1, true, &why));
  if (!d) GTEST_SKIP() << "no OpenGL 3.3 context can be made here: " << why;
  PlatGrVertex v[3]{};
  v[1].x = 100;
  v[2].y = 100;
  for (auto& p : v) p.oow = 1;
  auto draw = [&] { d->DrawTriangle(&v[0], &v[1], &v[2]); };
  d->DepthBufferMode(PGR_DEPTHBUFFER_DISABLE);
  draw();
  const int first = platGlideGlProgramCount(d.get());
  EXPECT_EQ(first, 1);
  d->TexCombine(PGR_TMU0, PGR_COMBINE_FUNCTION_BLEND, PGR_COMBINE_FACTOR_ONE, 0, 0, true, false);
  d->TexCombine(PGR_TMU1, PGR_COMBINE_FUNCTION_ZERO, 0, 0, 0, false, true);
  d->DepthBufferFunction(PGR_CMP_GREATER);
  d->ColorCombine(PGR_COMBINE_FUNCTION_SCALE_OTHER, PGR_COMBINE_FACTOR_ONE, PGR_COMBINE_LOCAL_ITERATED,
                  PGR_COMBINE_OTHER_ITERATED, false);
  draw();
  EXPECT_EQ(platGlideGlProgramCount(d.get()), first);
  d->FogMode(PGR_FOG_WITH_TABLE);
  draw();
  EXPECT_EQ(platGlideGlProgramCount(d.get()), first + 1);
  d->FogMode(PGR_FOG_DISABLE);
  draw();
  d->DepthBufferMode(PGR_DEPTHBUFFER_WBUFFER);
  draw();
  d->DepthBufferMode(PGR_DEPTHBUFFER_ZBUFFER);
  draw();
  EXPECT_EQ(platGlideGlProgramCount(d.get()), first + 3);
  // The general board builds none.
  std::unique_ptr<PlatGlideDevice> g(platCreateGlideGlDevice(1, true, &why, true));
  ASSERT_TRUE(g);
  g->DrawTriangle(&v[0], &v[1], &v[2]);
  EXPECT_EQ(platGlideGlProgramCount(g.get()), 0);
}
}  // namespace
