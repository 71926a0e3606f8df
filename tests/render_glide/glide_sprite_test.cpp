// Bitmap sprites of the Glide-style build on the layer's recording fake: the board state around each
// sprite and what it leaves, the vertex fields the board receives (snapping bias, oow, s/w and t/w),
// clipping at the view's and the screen's edges, wireframe, the test mode and the kept-state callers.
#include "core/startup.h"
#include "engine3d/camera.h"
#include "engine3d/render_counters.h"
#include "engine3d/texture_slots.h"
#include "logic/bitmap.h"
#include "logic/effect_draw.h"
#include "logic/effect_look.h"
#include "logic/trails.h"
#include "logic/weapons2.h"
#include "platform/platform.h"
#include "platform/window.h"
#include "render/glide/effects_glide.h"
#include "render/glide/glide_internal.h"
#include "tests/render_glide/shared_gl.h"
#include "ui/draw2d.h"
#include "tests/engine3d/engine_fixture.h"
#include "ui/view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {
constexpr int SLOT = 9;

// A 64 x 64 bitmap of square cells in SLOT, whole-cell frames, the adjustables' alpha; the camera looks
// straight down on the world origin from 1000 above.
void setUpSpriteScene(Bitmap* b, int cell, int frames, int alpha) {
  b->width = b->height = 64;
  b->cellWidth = b->cellHeight = cell;
  b->frameCount = frames;
  for (int f = 0; f < frames; ++f) b->frameRect[f] = BitmapFrameRect{0, 0, 1, 1};
  float s = 0, t = 0;
  bitmapTextureScale(SLOT, &s, &t);
  b->BuildFrameUV(s, t);
  b->textureSlot = SLOT;
  disable_bitmaps = bitmap_test_mode = 0;
  bitmap_effect_alpha = alpha;
  gViewSize = 256;
  updateViewport();
  view = ViewParams{0, 0, 0.0f, 0.0f, -1000.0f};
  setupCamera();
  gCurrentTexture = -1;
}

// Keeps every vertex the board was handed.
class CapturingDevice : public PlatGlideDevice {
 public:
  std::vector<PlatGrVertex> triangles, lines;
  // The constant colour in force for each batch of triangles.
  std::vector<uint32_t> constants;

 protected:
  void DrawTriangles(const PlatGrVertex* v, int n, bool asLines) override {
    (asLines ? lines : triangles).insert((asLines ? lines : triangles).end(), v, v + n);
    if (!asLines) constants.push_back(State().constant);
  }
};

class GlideSprite : public enginetest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    dev_ = std::make_unique<CapturingDevice>();
    dev_->recording = true;
    glideUseDevice(dev_.get());
    openDisplay();
    gTextureScale[SLOT][0] = gTextureScale[SLOT][1] = 256.0f;
    setUpSpriteScene(&bitmap_, 32, 4, 0xC0);
    clear();
  }
  void TearDown() override {
    for (Bitmap*& b : gEffectBitmaps) b = nullptr;
    bitmap_effect_alpha = 0;
    bitmap_test_mode = 0;
    wireframe = 0;
    closeDisplay();
    glideUseDevice(nullptr);
    EngineTest::TearDown();
  }
  void clear() {
    dev_->calls.clear();
    dev_->triangles.clear();
    dev_->lines.clear();
    dev_->constants.clear();
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& c : dev_->calls) out.push_back(c.name);
    return out;
  }
  // Index of the first call of that name (and first argument, when given) from `from` on; size() if none.
  size_t find(const std::string& name, int64_t arg0 = -1, size_t from = 0) const {
    for (size_t i = from; i < dev_->calls.size(); ++i)
      if (dev_->calls[i].name == name && (arg0 < 0 || (!dev_->calls[i].args.empty() && dev_->calls[i].args[0] == arg0)))
        return i;
    return dev_->calls.size();
  }
  size_t last(const std::string& name) const {
    for (size_t i = dev_->calls.size(); i-- > 0;)
      if (dev_->calls[i].name == name) return i;
    return dev_->calls.size();
  }
  static void screenOf(float x, float y, float* sx, float* sy) {
    Vertex v{};
    v.x = x;
    v.y = y;
    projectVertex(v);
    *sx = v.sx;
    *sy = v.sy;
  }
  // Solves the projection's linear map for the ground point at screen (sx, sy).
  static void worldPointAt(float sx, float sy, float* x, float* y) {
    float ox, oy, xx, xy, yx, yy;
    screenOf(0, 0, &ox, &oy);
    screenOf(100, 0, &xx, &xy);
    screenOf(0, 100, &yx, &yy);
    const float a = (xx - ox) / 100, b = (yx - ox) / 100, c = (xy - oy) / 100, d = (yy - oy) / 100;
    const float det = a * d - b * c, dx = sx - ox, dy = sy - oy;
    *x = (d * dx - b * dy) / det;
    *y = (a * dy - c * dx) / det;
  }
  std::unique_ptr<CapturingDevice> dev_;
  Bitmap bitmap_;
};

TEST_F(GlideSprite, AQuadInTheScreenBlendWithItsFramesCoordinatesTimesOow) {
  const int before = gTrianglesPerFrame;
  ASSERT_TRUE(bitmap_.Draw(0.0f, 0.0f, 0.0f, 40.0f, 1, false));
  EXPECT_EQ(gTrianglesPerFrame - before, 2);
  const std::vector<PlatGrVertex>& v = dev_->triangles;
  ASSERT_EQ(v.size(), 6u);
  // (A, B, C) and (A, C, D): A left-top, B right-top, C right-bottom, D left-bottom.
  const PlatGrVertex a = v[0], b = v[1], c = v[2], d = v[5];
  EXPECT_EQ(v[3].x, a.x);
  EXPECT_EQ(v[4].x, c.x);
  EXPECT_LT(a.x, b.x);
  EXPECT_EQ(a.y, b.y);
  EXPECT_EQ(b.x, c.x);
  EXPECT_LT(b.y, c.y);
  EXPECT_EQ(d.x, a.x);
  EXPECT_EQ(d.y, c.y);
  // The snapping bias is on every screen coordinate: the centre of the view lies 786432 further on.
  EXPECT_NEAR(0.5f * (a.x + b.x) - PLAT_GR_SNAP_BIAS, gScreenCentreX, 0.1f);
  const float oow = 12.0f / 1000.0f;
  // Frame 1 is the second cell of the first row, in the slot's 256 units inside the loader's border.
  const float u0 = bitmap_.frameUV[1][0][0], v0 = bitmap_.frameUV[1][0][1];
  const float u1 = bitmap_.frameUV[1][2][0], v1 = bitmap_.frameUV[1][2][1];
  EXPECT_GT(u0, 127.0f);
  EXPECT_LT(v1, 129.0f);
  for (const PlatGrVertex& p : v) {
    EXPECT_FLOAT_EQ(p.oow, oow);
    // The second unit samples where the first does.
    EXPECT_FLOAT_EQ(p.tmuvtx[1].sow, p.tmuvtx[0].sow);
    EXPECT_FLOAT_EQ(p.tmuvtx[1].tow, p.tmuvtx[0].tow);
  }
  EXPECT_FLOAT_EQ(a.tmuvtx[0].sow, u0 * oow);
  EXPECT_FLOAT_EQ(a.tmuvtx[0].tow, v0 * oow);
  EXPECT_FLOAT_EQ(c.tmuvtx[0].sow, u1 * oow);
  EXPECT_FLOAT_EQ(c.tmuvtx[0].tow, v1 * oow);
  EXPECT_FLOAT_EQ(d.tmuvtx[0].sow, u0 * oow);
  EXPECT_FLOAT_EQ(d.tmuvtx[0].tow, v1 * oow);

  // The state before the texture and the draw: screen blend, tinted texture, constant alpha, the
  // adjustable's alpha in the constant colour, no depth writes.
  const size_t tri = find("grDrawTriangle"), src = find("grTexSource");
  ASSERT_LT(tri, dev_->calls.size());
  EXPECT_LT(src, tri);
  const size_t blend = find("grAlphaBlendFunction", PGR_BLEND_ONE);
  ASSERT_LT(blend, tri);
  EXPECT_EQ(dev_->calls[blend].args,
            (std::vector<int64_t>{PGR_BLEND_ONE, PGR_BLEND_ONE_MINUS_SRC_COLOR, PGR_BLEND_ONE, PGR_BLEND_ZERO}));
  const size_t constant = find("grConstantColorValue");
  ASSERT_LT(constant, tri);
  EXPECT_EQ(dev_->calls[constant].args[0], 0xC0FFFFFF);
  EXPECT_LT(find("grDepthMask", 0), tri);
  EXPECT_EQ(find("grChromakeyMode", PGR_CHROMAKEY_ENABLE), dev_->calls.size());
  // Left behind: opaque blend, no key, depth writes on; the tinted texture and constant alpha stay.
  const PlatGlideState& s = dev_->State();
  EXPECT_EQ(s.blend[0], PGR_BLEND_ONE);
  EXPECT_EQ(s.blend[1], PGR_BLEND_ZERO);
  EXPECT_FALSE(s.chromaKey);
  EXPECT_TRUE(s.depthMask);
  EXPECT_EQ(s.colorComb[2], PGR_COMBINE_LOCAL_CONSTANT);
  EXPECT_EQ(s.colorComb[3], PGR_COMBINE_OTHER_TEXTURE);
  EXPECT_EQ(s.alphaComb[2], PGR_COMBINE_LOCAL_CONSTANT);
  EXPECT_GT(last("grDepthMask"), last("grDrawTriangle"));
  EXPECT_EQ(gCurrentTexture, SLOT);
}

TEST_F(GlideSprite, TheScreenClippedSpriteKeysBlackOutAndLeavesDepthWritesAlone) {
  dev_->DepthMask(false);
  clear();
  ASSERT_TRUE(bitmap_.DrawSized(0.0f, 0.0f, 0.0f, 30.0f, 50.0f, 0, false));
  const size_t tri = find("grDrawTriangle");
  ASSERT_LT(tri, dev_->calls.size());
  const size_t keyValue = find("grChromakeyValue"), keyOn = find("grChromakeyMode", PGR_CHROMAKEY_ENABLE);
  ASSERT_LT(keyValue, keyOn);
  EXPECT_EQ(dev_->calls[keyValue].args[0], 0);
  EXPECT_LT(keyOn, tri);
  const size_t constant = find("grConstantColorValue");
  ASSERT_LT(constant, tri);
  EXPECT_EQ(dev_->calls[constant].args[0], 0x00FFFFFF);
  // Neither the depth mask nor the alpha combine is touched.
  EXPECT_EQ(find("grDepthMask"), dev_->calls.size());
  EXPECT_EQ(find("grAlphaCombine"), dev_->calls.size());
  EXPECT_FALSE(dev_->State().depthMask);
  // The key goes off again after the draw, and the blend is opaque.
  EXPECT_GT(find("grChromakeyMode", PGR_CHROMAKEY_DISABLE, tri), tri);
  EXPECT_FALSE(dev_->State().chromaKey);
  EXPECT_EQ(dev_->State().blend[1], PGR_BLEND_ZERO);
}

TEST_F(GlideSprite, ClippedEdgesCarryTheirCoordinatesAlongBeforeTheOowProduct) {
  struct Case {
    const char* what;
    bool screen;
  };
  // A sprite is cut at the view's edge; the screen-clipped kind at the screen's.
  const Case cases[] = {{"at the view's top-left corner", false}, {"at the screen's top-left corner", true}};
  for (const Case& k : cases) {
    clear();
    // Put the centre just inside the clipping edge, so the quad crosses it.
    const float edgeX = k.screen ? 0.0f : static_cast<float>(gViewX);
    const float edgeY = k.screen ? 0.0f : static_cast<float>(gViewY);
    // The world point that projects 10 pixels inside that corner (the camera looks straight down, so
    // the screen is a linear map of x and y).
    float wx = 0, wy = 0;
    worldPointAt(edgeX + 10.0f, edgeY + 10.0f, &wx, &wy);
    const bool drawn = k.screen ? bitmap_.DrawSized(wx, wy, 0.0f, 40.0f, 40.0f, 0, false)
                                : bitmap_.Draw(wx, wy, 0.0f, 40.0f, 0, false);
    ASSERT_TRUE(drawn) << k.what;
    const std::vector<PlatGrVertex>& v = dev_->triangles;
    ASSERT_EQ(v.size(), 6u) << k.what;
    const PlatGrVertex a = v[0], c = v[2];
    // Cut at the edge...
    EXPECT_NEAR(a.x - PLAT_GR_SNAP_BIAS, edgeX, 0.01f) << k.what;
    EXPECT_NEAR(a.y - PLAT_GR_SNAP_BIAS, edgeY, 0.01f) << k.what;
    // ...and the texture continues there: the coordinate at the edge is the unclipped one moved in
    // proportion to the part cut off, then multiplied by oow.
    float px = 0, py = 0;
    screenOf(wx, wy, &px, &py);
    ASSERT_NEAR(px, edgeX + 10.0f, 0.01f) << k.what;
    const float fullU0 = bitmap_.frameUV[0][0][0], fullU1 = bitmap_.frameUV[0][2][0];
    const float fullV0 = bitmap_.frameUV[0][0][1], fullV1 = bitmap_.frameUV[0][2][1];
    const float right = c.x - PLAT_GR_SNAP_BIAS, bottom = c.y - PLAT_GR_SNAP_BIAS;
    const float centreX = edgeX + 10.0f, centreY = edgeY + 10.0f;
    const float half = right - centreX;  // the uncut right half
    const float fullLeft = centreX - half, fullTop = centreY - (bottom - centreY);
    const float u = fullU0 + (edgeX - fullLeft) / (right - fullLeft) * (fullU1 - fullU0);
    const float w = fullV0 + (edgeY - fullTop) / (bottom - fullTop) * (fullV1 - fullV0);
    EXPECT_NEAR(a.tmuvtx[0].sow / a.oow, u, 0.05f) << k.what;
    EXPECT_NEAR(a.tmuvtx[0].tow / a.oow, w, 0.05f) << k.what;
    EXPECT_NEAR(c.tmuvtx[0].sow / c.oow, fullU1, 0.01f) << k.what;
    EXPECT_GT(u, fullU0 + 1.0f) << k.what;
  }
}

TEST_F(GlideSprite, NothingDrawnSetsNoState) {
  struct Case {
    const char* what;
    float x, y, z;
  };
  const Case cases[] = {{"behind the camera", 0.0f, 0.0f, -1200.0f}, {"outside the view", 90000.0f, 0.0f, 0.0f}};
  for (const Case& c : cases) {
    const int before = gTrianglesPerFrame;
    EXPECT_FALSE(bitmap_.Draw(c.x, c.y, c.z, 40.0f, 0, false)) << c.what;
    EXPECT_TRUE(dev_->calls.empty()) << c.what;
    EXPECT_EQ(gTrianglesPerFrame, before) << c.what;
  }
  disable_bitmaps = 1;
  EXPECT_FALSE(bitmap_.Draw(0.0f, 0.0f, 0.0f, 40.0f, 0, false));
  EXPECT_TRUE(dev_->calls.empty());
  disable_bitmaps = 0;
}

TEST_F(GlideSprite, WireframeGivesSixLinesAndStillCountsTwoTriangles) {
  wireframe = 1;
  const int before = gTrianglesPerFrame;
  ASSERT_TRUE(bitmap_.Draw(0.0f, 0.0f, 0.0f, 40.0f, 0, false));
  EXPECT_EQ(gTrianglesPerFrame - before, 2);
  EXPECT_TRUE(dev_->triangles.empty());
  ASSERT_EQ(dev_->lines.size(), 12u);
  // (a, b), (b, c), (c, a) of A, B, C, then of A, C, D.
  const std::vector<PlatGrVertex>& l = dev_->lines;
  EXPECT_EQ(l[1].x, l[2].x);
  EXPECT_EQ(l[5].x, l[0].x);
  EXPECT_EQ(l[6].x, l[0].x);
  EXPECT_EQ(l[6].y, l[0].y);
}

TEST_F(GlideSprite, TheTestModeDrawsOpaqueWithDepthWritesStillOff) {
  bitmap_test_mode = 1;
  ASSERT_TRUE(bitmap_.Draw(0.0f, 0.0f, 0.0f, 40.0f, 0, false));
  const size_t tri = find("grDrawTriangle");
  // The last blend before the draw is the opaque one; depth writes were switched off and stay so
  // until after the draw.
  size_t lastBlend = dev_->calls.size();
  for (size_t i = 0; i < tri; ++i)
    if (dev_->calls[i].name == "grAlphaBlendFunction") lastBlend = i;
  ASSERT_LT(lastBlend, tri);
  EXPECT_EQ(dev_->calls[lastBlend].args[1], PGR_BLEND_ZERO);
  EXPECT_LT(find("grDepthMask", 0), tri);
  EXPECT_GT(find("grDepthMask", 1), tri);
}

TEST_F(GlideSprite, ASecondSpriteOfTheSameSlotSelectsNoTexture) {
  ASSERT_TRUE(bitmap_.Draw(0.0f, 0.0f, 0.0f, 40.0f, 0, false));
  clear();
  ASSERT_TRUE(bitmap_.Draw(20.0f, 0.0f, 0.0f, 40.0f, 2, false));
  EXPECT_EQ(find("grTexSource"), dev_->calls.size());
  EXPECT_EQ(dev_->triangles.size(), 6u);
}

// A sprite drawn with its caller's state sends no state of its own, whatever the engine's state word
// says: the caller set the board (an additive glow here).
TEST_F(GlideSprite, KeptStateCallersDrawInTheBoardStateTheySet) {
  const uint32_t savedState = gRenderState, savedColour = gConstantColor;
  gRenderState = RS_GROUND;
  gConstantColor = 0x60FFFFFFu;
  glideAdditiveBlend();
  glideConstant(0x60FFFFFFu);
  glideDepthMask(false);
  glideDepthFunction(PGR_CMP_LESS);
  clear();
  ASSERT_TRUE(bitmap_.Draw(0.0f, 0.0f, 0.0f, 40.0f, 0, true));
  gRenderState = savedState;
  gConstantColor = savedColour;
  for (const std::string& n : names())
    EXPECT_TRUE(n == "grDrawTriangle" || n == "grTexSource") << n;
  const PlatGlideState& s = dev_->State();
  EXPECT_EQ(s.blend[0], PGR_BLEND_SRC_ALPHA);
  EXPECT_EQ(s.blend[1], PGR_BLEND_ONE);
  EXPECT_EQ(s.constant, 0x60FFFFFFu);
  EXPECT_FALSE(s.depthMask);
  EXPECT_EQ(s.depthFunc, PGR_CMP_LESS);
  // The vertices are white so a Gouraud combine shows the texel.
  for (const PlatGrVertex& p : dev_->triangles) EXPECT_EQ(p.r + p.g + p.b, 765.0f);
}

TEST_F(GlideSprite, AnAnimatedTextureNumberSelectsTheEntrysCurrentFrame) {
  Bitmap animated = bitmap_;
  gEffectBitmaps[5] = &animated;
  const int savedFrame = gFrameCounter;
  gFrameCounter = 2;  // frame (2 >> 1) % 4 = 1: the slot below the entry's
  const SpriteQuad q{300, 200, 340, 240, 0, 0, 1, 1, 1000.0f, 0.012f};
  EXPECT_TRUE(drawSpriteQuad(q, 0x4000 | 5, SpriteKind::Bitmap, false));
  EXPECT_EQ(gCurrentTexture, SLOT - 1);
  clear();
  EXPECT_FALSE(drawSpriteQuad(q, 0x4000 | 6, SpriteKind::Bitmap, false));
  EXPECT_TRUE(dev_->calls.empty());
  gFrameCounter = savedFrame;
}

TEST_F(GlideSprite, ABitmapEffectSwitchesDepthWritesAroundItsFrame) {
  const float point[3] = {0.0f, 0.0f, 0.0f};
  BitmapEffect waiting(&bitmap_, point, 5);
  waiting.Draw();
  EXPECT_EQ(names(), (std::vector<std::string>{"grDepthMask", "grDepthMask"}));
  EXPECT_EQ(dev_->calls[0].args[0], 0);
  EXPECT_EQ(dev_->calls[1].args[0], 1);
  clear();
  BitmapEffect showing(&bitmap_, point, 0);
  showing.Draw();
  EXPECT_EQ(dev_->triangles.size(), 6u);
  EXPECT_EQ(names().front(), "grDepthMask");
  EXPECT_EQ(dev_->calls.front().args[0], 0);
  EXPECT_EQ(names().back(), "grDepthMask");
  EXPECT_EQ(dev_->calls.back().args[0], 1);
}

// The same sprites drawn by the GL board (Mesa's software GL): what reaches the pixels over a red frame
// for a texture whose left half is black and right half white.
class GlideSpritePixels : public enginetest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    PlatformOptions o;
    o.forceHeadless = true;
    ASSERT_TRUE(platInit(o));
    std::string why;
    PlatGlideDevice* gl = sharedGl(&why);
    if (!gl) GTEST_SKIP() << "no OpenGL 3.3 context can be made here: " << why;
    disable_voodoo2 = 1;
    glideUseDevice(gl);
    openDisplay();
    gMipmapping = 0;
    gFiltering = 0;
    flushRenderState();
    texels_.assign(64 * 64, 0);
    for (int y = 0; y < 64; ++y)
      for (int x = 32; x < 64; ++x) texels_[static_cast<size_t>(y) * 64 + x] = 0xFFFF;
    TextureSlot t{};
    t.aspect = PGR_ASPECT_1x1;
    t.largeLod = t.smallLod = PGR_LOD_64;
    t.format = TEXFMT_RGB_565;
    t.data = texels_.data();
    t.memRequired = 64 * 64 * 2;
    gTextureSlots[SLOT] = t;
    TextureSlot copy = t;
    downloadTexture(SLOT, &copy);
    setUpSpriteScene(&bitmap_, 64, 1, 0xFF);
  }
  void TearDown() override {
    gTextureSlots[SLOT] = TextureSlot{};
    bitmap_test_mode = 0;
    bitmap_effect_alpha = 0;
    if (gGlide) closeDisplay();
    glideUseDevice(nullptr);
    disable_voodoo2 = 0;
    platShutdown();
    EngineTest::TearDown();
  }
  // A red frame, the sprite, then the presented picture's pixels a quarter of the sprite left and right
  // of its centre.
  void draw(bool screenClipped, bool testMode, uint16_t* left, uint16_t* right) {
    clearFrame();
    ASSERT_EQ(lockFrame(), 1);
    fillRect(0, 0, 639, 479, 0xF800);
    unlockFrame();
    bitmap_test_mode = testMode ? 1 : 0;
    ASSERT_TRUE(screenClipped ? bitmap_.DrawSized(0.0f, 0.0f, 0.0f, 40.0f, 40.0f, 0, false)
                              : bitmap_.Draw(0.0f, 0.0f, 0.0f, 40.0f, 0, false));
    presentFrame();
    const std::vector<uint16_t>& f = platLastFrame();
    ASSERT_EQ(f.size(), 640u * 480u);
    Vertex centre{};
    projectVertex(centre);
    const float quarter = 0.5f * projectedLength(40.0f, centre.oow);
    ASSERT_GT(quarter, 4.0f);
    const int y = static_cast<int>(centre.sy);
    *left = f[static_cast<size_t>(y) * 640 + static_cast<int>(centre.sx - quarter)];
    *right = f[static_cast<size_t>(y) * 640 + static_cast<int>(centre.sx + quarter)];
  }
  std::vector<uint16_t> texels_;
  Bitmap bitmap_;
};

TEST_F(GlideSpritePixels, BlackTexelsLeaveTheFrameAndOnlyTheScreenClippedKindKeysThemOut) {
  struct Case {
    const char* what;
    bool screenClipped, testMode;
    uint16_t left, right;  // over black texels, over white texels
  };
  const Case cases[] = {
      // texel + frame x (1 - texel): black leaves the red, white gives white.
      {"sprite, screen blend", false, false, 0xF800, 0xFFFF},
      {"screen-clipped sprite, key and screen blend", true, false, 0xF800, 0xFFFF},
      // Opaque: black texels are drawn black, unless the key leaves them out.
      {"sprite in the test mode", false, true, 0x0000, 0xFFFF},
      {"screen-clipped sprite in the test mode", true, true, 0xF800, 0xFFFF},
  };
  for (const Case& c : cases) {
    uint16_t left = 0, right = 0;
    draw(c.screenClipped, c.testMode, &left, &right);
    if (HasFatalFailure()) return;
    EXPECT_EQ(left, c.left) << c.what;
    EXPECT_EQ(right, c.right) << c.what;
  }
}
}  // namespace

TEST_F(GlideSprite, AnEffectSpriteSendsTheCallersWholeColourToTheBoard) {
  // A glow in its own colour, and a grey under the screen blend, where the grey itself is the fade.
  gEffectBitmaps[8] = &bitmap_;
  struct Case {
    bool screen;
    uint32_t colour, board;
  } cases[] = {{false, 0x80FF0000u, 0x80FF0000u}, {false, 0x2000FF80u, 0x2000FF80u}, {true, 0xFF404040u, 0xFF404040u},
               {true, 0xFFC08000u, 0xFFC08000u}};
  for (const Case& c : cases) {
    clear();
    if (c.screen) beginEffectLook(EffectLook::ScreenGlow);
    ASSERT_TRUE(drawEffectSprite(8, 0.0f, 0.0f, 0.0f, 40.0f, 0, c.colour));
    const size_t draw = find("grDrawTriangle");
    ASSERT_LT(draw, dev_->calls.size());
    EXPECT_EQ(dev_->State().constant, c.board) << std::hex << c.colour;
    if (c.screen) endEffectLook(EffectLook::ScreenGlow);
  }
}

// The infector's glow adjustables (the weapon module keeps them to itself).
extern float infector_glow_size;
extern int32_t infector_glow_alpha;
extern uint8_t infector_color[3];
extern uint8_t infector_glow_color[3];

// A visible glow for the tests' shots, the adjustables put back afterwards.
struct InfectorGlowAdjustables {
  int32_t alpha = infector_glow_alpha;
  float size = infector_glow_size;
  InfectorGlowAdjustables() {
    infector_glow_alpha = 200;
    infector_glow_size = 40.0f;
  }
  ~InfectorGlowAdjustables() {
    infector_glow_alpha = alpha;
    infector_glow_size = size;
  }
};
// An infector shot with every trail head at the world origin, under the camera.
std::unique_ptr<Infector> infectorAtOrigin() {
  const float start[4] = {0.0f, 0.0f, 0.0f, 0.0f}, aim[4] = {500.0f, 0.0f, 0.0f, 0.0f};
  auto shot = std::make_unique<Infector>(0, start, aim, 0);
  for (int i = 0; i < shot->trailCount; ++i)
    for (float& c : shot->trailPoints[i]) c = 0.0f;
  return shot;
}

TEST_F(GlideSprite, AnInfectorBeingRemovedDrawsNothingInThisBuild) {
  gEffectBitmaps[8] = &bitmap_;
  const InfectorGlowAdjustables adjustables;
  const std::unique_ptr<Infector> made = infectorAtOrigin();
  Infector& shot = *made;
  clear();
  gEffectSpritesDrawn = 0;
  shot.Draw();
  EXPECT_GT(gEffectSpritesDrawn, 0) << "alive: its glows";
  EXPECT_FALSE(dev_->triangles.empty());
  shot.deleteCountdown = 1;
  // Chroma keying left on (by its trail) goes off: nothing drawn after the shot is keyed. Before that the
  // shot sets the tinted combine and its colour, the lit combine and white being what it finds.
  glideChromaKey(true);
  ASSERT_TRUE(dev_->State().chromaKey);
  glideTexturedGouraudCombine();
  glideConstant(0xFFFFFFFFu);
  const uint8_t savedColour[3] = {infector_color[0], infector_color[1], infector_color[2]};
  infector_color[0] = 0x12, infector_color[1] = 0x9A, infector_color[2] = 0xC4;
  clear();
  gEffectSpritesDrawn = 0;
  shot.Draw();
  EXPECT_EQ(gEffectSpritesDrawn, 0);
  EXPECT_TRUE(dev_->triangles.empty());
  EXPECT_FALSE(dev_->State().chromaKey);
  EXPECT_EQ(dev_->State().colorComb[0], PGR_COMBINE_FUNCTION_SCALE_OTHER);
  EXPECT_EQ(dev_->State().colorComb[2], PGR_COMBINE_LOCAL_CONSTANT);
  EXPECT_EQ(dev_->State().colorComb[3], PGR_COMBINE_OTHER_TEXTURE);
  EXPECT_EQ(dev_->State().constant, 0x00129AC4u);
  infector_color[0] = savedColour[0], infector_color[1] = savedColour[1], infector_color[2] = savedColour[2];
}

// The infector's glows share one board state, set once before the first (additive, depth writes off, the
// glow colour as the constant) and held through the last: no blend, fog or depth-write change between
// them, with fog on or off. Without its model the shot then puts the opaque blend and depth writes back.
TEST_F(GlideSprite, AnInfectorsGlowsShareOneStateSetOnce) {
  gEffectBitmaps[8] = &bitmap_;
  const int savedFog = gFogEnabled;
  const InfectorGlowAdjustables adjustables;
  const std::unique_ptr<Infector> made = infectorAtOrigin();
  Infector& shot = *made;
  ASSERT_GE(shot.trailCount, 2);
  for (int fog : {0, 1}) {
    SCOPED_TRACE(fog ? "fog" : "no fog");
    gFogEnabled = fog;
    glideOpaqueBlend();
    clear();
    gEffectSpritesDrawn = 0;
    shot.Draw();
    ASSERT_EQ(gEffectSpritesDrawn, shot.trailCount);
    const size_t first = find("grDrawTriangle"), lastDraw = last("grDrawTriangle");
    ASSERT_LT(first, dev_->calls.size());
    for (size_t i = first; i < lastDraw; ++i) {
      const std::string& n = dev_->calls[i].name;
      EXPECT_TRUE(n != "grAlphaBlendFunction" && n != "grFogMode" && n != "grDepthMask" && n != "grConstantColorValue")
          << n << " between the glows";
    }
    const size_t blend = find("grAlphaBlendFunction", PGR_BLEND_SRC_ALPHA);
    ASSERT_LT(blend, first);
    EXPECT_EQ(dev_->calls[blend].args[1], PGR_BLEND_ONE);
    const size_t colour = find("grConstantColorValue", 200LL << 24 | (infector_glow_color[0] << 16) |
                                                           (infector_glow_color[1] << 8) | infector_glow_color[2]);
    EXPECT_LT(colour, first);
    EXPECT_EQ(dev_->State().blend[1], PGR_BLEND_ZERO);
    EXPECT_TRUE(dev_->State().depthMask);
    EXPECT_EQ(dev_->State().fogMode, fog ? PGR_FOG_WITH_TABLE : PGR_FOG_DISABLE);
    glideFogOff();
  }
  gFogEnabled = savedFog;
}

TEST_F(GlideSprite, ASizedSpriteKeepsItsWidthAndHeightApart) {
  // The long laser's smoke: 25 across, 50 up and down, where a plain sprite is a square.
  ASSERT_TRUE(bitmap_.DrawSized(0.0f, 0.0f, 0.0f, 25.0f, 50.0f, 0, false));
  ASSERT_EQ(dev_->triangles.size(), 6u);
  float left = 1e9f, right = -1e9f, top = 1e9f, bottom = -1e9f;
  for (const PlatGrVertex& v : dev_->triangles) {
    left = std::min(left, v.x);
    right = std::max(right, v.x);
    top = std::min(top, v.y);
    bottom = std::max(bottom, v.y);
  }
  EXPECT_GT(right - left, 1.0f);
  EXPECT_NEAR((bottom - top) / (right - left), 2.0f, 0.01f);
}

TEST_F(GlideSprite, AFireTrailWeighsItsFirstDrawnPuffByItsRingPosition) {
  // Two entries not drawn yet: the first puff drawn is the third of the ring, at w = 256 - 2 x 64.
  gEffectBitmaps[20] = &bitmap_;
  const float savedSize = fire_trail_size;
  const int savedSub = trail_fact_sub, savedGrey = fire_trail_intensity;
  fire_trail_size = 40.0f;
  trail_fact_sub = 64;
  fire_trail_intensity = 0;
  const float start[3] = {0.0f, 0.0f, 0.0f};
  FireTrail trail(4, start);
  trail.colour = 0xFF0000u;
  trail.fadeAge = 2;
  clear();
  trail.Draw();
  size_t firstDraw = dev_->calls.size(), constant = dev_->calls.size();
  for (size_t i = 0; i < dev_->calls.size() && firstDraw == dev_->calls.size(); ++i) {
    if (dev_->calls[i].name == "grConstantColorValue") constant = i;
    if (dev_->calls[i].name == "grDrawTriangle") firstDraw = i;
  }
  ASSERT_LT(firstDraw, dev_->calls.size());
  ASSERT_LT(constant, firstDraw);
  EXPECT_EQ(static_cast<uint32_t>(dev_->calls[constant].args[0]), 0xFF7F0000u) << "red 255 x 128 / 256";
  fire_trail_size = savedSize;
  trail_fact_sub = savedSub;
  fire_trail_intensity = savedGrey;
}

// The alien rocket's scaled trail turns depth writes off around its sprites and on after them, and
// otherwise draws in its caller's state.
TEST_F(GlideSprite, AScaledTrailWritesNoDepthAndTurnsWritesBackOnAfter) {
  gEffectBitmaps[20] = &bitmap_;
  const float start[3] = {0.0f, 0.0f, 0.0f};
  FireTrail trail(4, start);
  const uint32_t savedColour = gConstantColor;
  gConstantColor = 0x80FFFFFFu;
  // Inside the rocket's glow look, as the rocket draws it; only the trail's own calls are kept.
  beginEffectLook(EffectLook::Glow);
  clear();
  trail.DrawScaled(40.0f, 0.9f);
  const std::vector<PlatGlideCall> calls = dev_->calls;
  endEffectLook(EffectLook::Glow);
  gConstantColor = savedColour;
  int off = -1, on = -1, first = -1, last = -1;
  for (size_t i = 0; i < calls.size(); ++i) {
    const std::string& n = calls[i].name;
    if (n == "grDepthMask" && calls[i].args[0] == 0 && off < 0) off = static_cast<int>(i);
    if (n == "grDepthMask" && calls[i].args[0] == 1) on = static_cast<int>(i);
    if (n == "grDrawTriangle") {
      if (first < 0) first = static_cast<int>(i);
      last = static_cast<int>(i);
    }
    EXPECT_TRUE(n != "grAlphaBlendFunction" && n != "grColorCombine") << n << " at " << i;
  }
  ASSERT_GE(first, 0) << "nothing drawn";
  EXPECT_GE(off, 0);
  EXPECT_LT(off, first);
  EXPECT_GT(on, last);
  EXPECT_EQ(calls.back().name, "grDepthMask");
}

// The weapons' glow and trail adjustables (the weapon modules keep them to themselves).
extern uint8_t infector_glow_color[3], eraser_glow_color[3];
extern int32_t eraser_glow_alpha;
extern float eraser_glow_size;

namespace {
// What each glow or trail hands the board while its sprites go out: its own colour word, not white.
TEST_F(GlideSprite, WeaponGlowsAndTrailsReachTheBoardInTheirColours) {
  for (Bitmap*& b : gEffectBitmaps) b = &bitmap_;
  const float start[4] = {0.0f, 0.0f, 0.0f, 0.0f}, aim[4] = {500.0f, 0.0f, 0.0f, 0.0f};
  const int savedInfAlpha = infector_glow_alpha, savedEraAlpha = eraser_glow_alpha;
  const float savedInfSize = infector_glow_size, savedEraSize = eraser_glow_size;
  const int savedIntensity = explosion_trail_intensity;
  const float savedSize2 = fire_trail2_size, savedDecay2 = fire_trail2_decay;
  const float savedSize3 = fire_trail3_size, savedDecay3 = fire_trail3_decay;
  fire_trail2_size = fire_trail3_size = 40.0f;
  fire_trail2_decay = fire_trail3_decay = 1.0f;
  uint8_t savedInf[3], savedEra[3], savedExp[3];
  std::copy(infector_glow_color, infector_glow_color + 3, savedInf);
  std::copy(eraser_glow_color, eraser_glow_color + 3, savedEra);
  std::copy(exp_trail_color, exp_trail_color + 3, savedExp);
  infector_glow_alpha = 200;
  infector_glow_size = eraser_glow_size = 40.0f;
  eraser_glow_alpha = 0x90;
  const uint8_t infector[3] = {10, 200, 30}, eraser[3] = {120, 20, 250}, fire[3] = {200, 100, 50};
  std::copy(infector, infector + 3, infector_glow_color);
  std::copy(eraser, eraser + 3, eraser_glow_color);
  std::copy(fire, fire + 3, exp_trail_color);
  struct Case {
    const char* what;
    uint32_t expected;
    void (*draw)(const float* start, const float* aim);
  } cases[] = {
      {"infector glow", 0xC80AC81Eu,
       [](const float* s, const float* a) {
         Infector shot(0, s, a, 0);
         for (int i = 0; i < shot.trailCount; ++i)
           for (float& c : shot.trailPoints[i]) c = 0.0f;
         shot.Draw();
       }},
      {"eraser glow", 0x907814FAu,
       [](const float* s, const float* a) {
         Eraser shot(nullptr, 0, s, 0, a, 0);
         shot.Draw();
       }},
      // min(128, 40) x 2 = 80 as the alpha, the colour as it is: the screen blend reads no alpha.
      {"explosion trail", 0x50C86432u,
       [](const float* s, const float*) {
         explosion_trail_intensity = 40;
         ExplosionTrail trail(4, s);
         trail.Draw();
       }},
      // Faded out to alpha 0 it still goes out in its colour: the screen blend reads no alpha.
      {"explosion trail at alpha 0", 0x00C86432u,
       [](const float* s, const float*) {
         explosion_trail_intensity = 0;
         ExplosionTrail trail(4, s);
         trail.Draw();
       }},
      // Its sprites at half grey: the screen blend weighs the texels by the colour 0x80.
      {"infector trail", 0x80808080u,
       [](const float* s, const float*) {
         InfectorTrail trail(4, s);
         trail.Draw();
       }},
  };
  for (const Case& c : cases) {
    clear();
    c.draw(start, aim);
    ASSERT_FALSE(dev_->constants.empty()) << c.what << ": nothing drawn";
    EXPECT_NE(std::find(dev_->constants.begin(), dev_->constants.end(), c.expected), dev_->constants.end())
        << c.what << ": first drawn in " << std::hex << dev_->constants.front();
  }
  infector_glow_alpha = savedInfAlpha;
  eraser_glow_alpha = savedEraAlpha;
  infector_glow_size = savedInfSize;
  eraser_glow_size = savedEraSize;
  explosion_trail_intensity = savedIntensity;
  fire_trail2_size = savedSize2;
  fire_trail2_decay = savedDecay2;
  fire_trail3_size = savedSize3;
  fire_trail3_decay = savedDecay3;
  std::copy(savedInf, savedInf + 3, infector_glow_color);
  std::copy(savedEra, savedEra + 3, eraser_glow_color);
  std::copy(savedExp, savedExp + 3, exp_trail_color);
}
}  // namespace
