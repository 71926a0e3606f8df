// Bitmap sprites of the Direct3D-style build on the recording device: one quad of four transformed
// vertices per sprite, the transparent blend with the constant colour, texture coordinates as fractions of
// the bitmap's texture, the states put back, and what sets no state at all.
#include "tests/render_d3d/d3d_fixture.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <set>

#include "core/console.h"
#include "engine3d/pixel_format.h"
#include "engine3d/camera.h"
#include "engine3d/render_counters.h"
#include "logic/bitmap.h"
#include "logic/effect_draw.h"
#include "logic/texture_sprite.h"
#include "logic/trails.h"
#include "logic/weapons2.h"
#include "engine3d/texture_slots.h"
#include "tools/formats/texture_3df.h"
#include "robots/robot.h"
#include "ui/gameplay.h"
#include "ui/view.h"
#include "tests/support/fatal_capture.h"

namespace {
constexpr int SLOT = 9, HANDLE = 99, SECOND_SLOT = 8, SECOND_HANDLE = 88;

// A 64 x 64 texture of four 32 x 32 cells; the camera looks straight down on the sprite's point.
class D3dSprite : public D3dRecording {
 protected:
  void SetUp() override {
    D3dRecording::SetUp();
    initLookupTables();
    bitmap_.width = bitmap_.height = 64;
    bitmap_.cellWidth = bitmap_.cellHeight = 32;
    bitmap_.frameCount = 4;
    bitmap_.scale = 1.0f;
    for (int f = 0; f < 4; ++f) bitmap_.frameRect[f] = BitmapFrameRect{0, 0, 1, 1};
    float s = 0, t = 0;
    bitmapTextureScale(SLOT, &s, &t);
    bitmap_.BuildFrameUV(s, t);
    bitmap_.textureSlot = SLOT;
    dxTextureHandles[SLOT] = HANDLE;
    dxTextureHandles[SECOND_SLOT] = SECOND_HANDLE;
    lastTextureNo = -1;
    dxZmul = 1.0f / 1000.0f;
    disable_bitmaps = bitmap_test_mode = 0;
    calc_only = 0;
    bitmap_effect_alpha = 0xC0;
    gViewSize = 256;
    updateViewport();
    view = ViewParams{0, 0, 0.0f, 0.0f, -1000.0f};
    setupCamera();
    dev().calls.clear();
  }
  void TearDown() override {
    dxTextureHandles[SLOT] = dxTextureHandles[SECOND_SLOT] = 0;
    for (Bitmap*& b : gEffectBitmaps) b = nullptr;
    calc_only = 0;
    bitmap_effect_alpha = 0;
    D3dRecording::TearDown();
  }
  long where(const RS& s, uint32_t state, uint32_t value) const {
    return std::find(s.begin(), s.end(), std::make_pair(state, value)) - s.begin();
  }
  Bitmap bitmap_;
};

TEST_F(D3dSprite, AQuadInTheConstantColourWithItsFramesTextureCoordinates) {
  const int before = gTrianglesPerFrame;
  ASSERT_TRUE(bitmap_.Draw(0.0f, 0.0f, 0.0f, 40.0f, 1, false));
  EXPECT_EQ(gTrianglesPerFrame - before, 2);
  const auto d = draws();
  ASSERT_EQ(d.size(), 1u);
  ASSERT_EQ(d[0]->vertices.size(), 4u);
  EXPECT_EQ(d[0]->indices, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));
  const std::vector<PlatTLVertex>& v = d[0]->vertices;
  // Corners left-top, right-top, right-bottom, left-bottom around the centre of the view.
  EXPECT_LT(v[0].sx, v[1].sx);
  EXPECT_FLOAT_EQ(v[0].sy, v[1].sy);
  EXPECT_FLOAT_EQ(v[1].sx, v[2].sx);
  EXPECT_LT(v[1].sy, v[2].sy);
  EXPECT_NEAR(0.5f * (v[0].sx + v[1].sx), gScreenCentreX, 0.01f);
  // Frame 1 is the second cell of the first row: u 0.5 .. 1, v 0 .. 0.5, inside the 0.001 border.
  EXPECT_FLOAT_EQ(v[0].tu, 0.501f);
  EXPECT_FLOAT_EQ(v[0].tv, 0.001f);
  EXPECT_FLOAT_EQ(v[2].tu, 0.999f);
  EXPECT_FLOAT_EQ(v[2].tv, 0.499f);
  for (const PlatTLVertex& p : v) {
    EXPECT_EQ(p.color, 0xC0FFFFFFu);
    EXPECT_FLOAT_EQ(p.rhw, 12.0f / 1000.0f);
    EXPECT_FLOAT_EQ(p.sz, 1000.0f * dxZmul);
  }
  const RS s = states();
  // Blending, flat shading and no depth writes before the texture and the draw; blending, colour keying
  // and depth writes put back after, the shading left flat.
  EXPECT_LT(where(s, PRS_SHADEMODE, PSHADE_FLAT), where(s, PRS_TEXTUREHANDLE, HANDLE));
  EXPECT_LT(where(s, PRS_ZWRITEENABLE, 0), where(s, PRS_TEXTUREHANDLE, HANDLE));
  ASSERT_GE(s.size(), 4u);
  EXPECT_EQ(RS(s.end() - 4, s.end()),
            (RS{{PRS_COLORKEYENABLE, 0}, {PRS_ALPHABLENDENABLE, 0}, {PRS_COLORKEYENABLE, 0}, {PRS_ZWRITEENABLE, 1}}));
  for (const auto& st : s) EXPECT_NE(st, std::make_pair(uint32_t{PRS_SHADEMODE}, uint32_t{PSHADE_GOURAUD}));
  EXPECT_EQ(lastTextureNo, SLOT);
}

// A frame rectangle given right to left or bottom to top maps the texture onto the screen as its upright
// twin does: the same four corners, whole or clipped by the view's edge, where dropping it drew nothing.
TEST_F(D3dSprite, AMirroredFrameRectangleDrawsAsItsUprightTwin) {
  const BitmapFrameRect rects[4] = {{0.25f, 0.0f, 1.0f, 0.75f},
                                    {1.0f, 0.0f, 0.25f, 0.75f},
                                    {0.25f, 0.75f, 1.0f, 0.0f},
                                    {1.0f, 0.75f, 0.25f, 0.0f}};
  for (const float x : {0.0f, 500.0f}) {  // in the middle of the view, and across its right edge
    std::vector<PlatTLVertex> upright;
    for (int k = 0; k < 4; ++k) {
      bitmap_.frameRect[0] = rects[k];
      float s = 0, t = 0;
      bitmapTextureScale(SLOT, &s, &t);
      bitmap_.BuildFrameUV(s, t);
      dev().calls.clear();
      ASSERT_TRUE(bitmap_.Draw(x, 0.0f, 0.0f, 40.0f, 0, false)) << "rectangle " << k << " at " << x;
      const auto d = draws();
      ASSERT_EQ(d.size(), 1u);
      ASSERT_EQ(d[0]->vertices.size(), 4u);
      if (k == 0) {
        upright = d[0]->vertices;
        if (x > 0.0f) {
          EXPECT_FLOAT_EQ(upright[1].sx, static_cast<float>(gViewX + gViewWidth));  // clipped at the edge
        }
        EXPECT_LT(upright[0].sx, upright[1].sx);
        EXPECT_LT(upright[1].sy, upright[2].sy);
        continue;
      }
      for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(d[0]->vertices[i].sx, upright[i].sx) << k << " corner " << i << " at " << x;
        EXPECT_FLOAT_EQ(d[0]->vertices[i].sy, upright[i].sy) << k << " corner " << i << " at " << x;
        EXPECT_FLOAT_EQ(d[0]->vertices[i].tu, upright[i].tu) << k << " corner " << i << " at " << x;
        EXPECT_FLOAT_EQ(d[0]->vertices[i].tv, upright[i].tv) << k << " corner " << i << " at " << x;
      }
    }
  }
}

TEST_F(D3dSprite, ASecondSpriteOfTheSameSlotSetsNoTexture) {
  ASSERT_TRUE(bitmap_.Draw(0.0f, 0.0f, 0.0f, 40.0f, 0, false));
  dev().calls.clear();
  ASSERT_TRUE(bitmap_.Draw(20.0f, 0.0f, 0.0f, 40.0f, 2, false));
  for (const auto& st : states()) EXPECT_NE(st.first, uint32_t{PRS_TEXTUREHANDLE});
  EXPECT_EQ(draws().size(), 1u);
}

TEST_F(D3dSprite, NothingDrawnTouchesNoState) {
  struct Case {
    const char* what;
    float x, y, z;
  };
  const Case cases[] = {{"behind the camera", 0.0f, 0.0f, -1200.0f}, {"outside the view", 90000.0f, 0.0f, 0.0f}};
  for (const Case& c : cases) {
    const int before = gTrianglesPerFrame;
    EXPECT_FALSE(bitmap_.Draw(c.x, c.y, c.z, 40.0f, 0, false)) << c.what;
    EXPECT_TRUE(dev().calls.empty()) << c.what;
    EXPECT_EQ(gTrianglesPerFrame, before) << c.what;
  }
  disable_bitmaps = 1;
  EXPECT_FALSE(bitmap_.Draw(0.0f, 0.0f, 0.0f, 40.0f, 0, false));
  EXPECT_TRUE(dev().calls.empty());
  disable_bitmaps = 0;
}

TEST_F(D3dSprite, CalcOnlySetsTheStatesAndCountsButDrawsNothing) {
  calc_only = 1;
  const int before = gTrianglesPerFrame;
  EXPECT_TRUE(bitmap_.Draw(0.0f, 0.0f, 0.0f, 40.0f, 0, false));
  EXPECT_EQ(gTrianglesPerFrame - before, 2);
  EXPECT_TRUE(draws().empty());
  EXPECT_FALSE(states().empty());
}

TEST_F(D3dSprite, TestModeDrawsOpaqueAndStippledAlphaIsHalf) {
  bitmap_test_mode = 1;
  ASSERT_TRUE(bitmap_.Draw(0.0f, 0.0f, 0.0f, 40.0f, 0, false));
  // The blend is switched off between the texture and the draw.
  bool textured = false, opaque = false;
  for (const PlatDeviceCall& c : dev().calls) {
    if (c.kind == PlatDeviceCall::SetRenderState && c.a == PRS_TEXTUREHANDLE) textured = true;
    if (textured && c.kind == PlatDeviceCall::SetRenderState && c.a == PRS_ALPHABLENDENABLE && c.b == 0) opaque = true;
    if (c.kind == PlatDeviceCall::Draw) break;
  }
  EXPECT_TRUE(opaque);
  bitmap_test_mode = 0;

  // A device that cannot blend falls back to stippled alpha: the constant's alpha becomes 0x80.
  noBlending = true;
  stipple = true;
  lastTextureNo = -1;
  dev().calls.clear();
  ASSERT_TRUE(bitmap_.Draw(0.0f, 0.0f, 0.0f, 40.0f, 0, false));
  const auto d = draws();
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0]->vertices[0].color, 0x80FFFFFFu);
}

TEST_F(D3dSprite, TheScreenClippedSpriteKeysItsColourAndLeavesDepthWritesAlone) {
  ASSERT_TRUE(bitmap_.DrawSized(0.0f, 0.0f, 0.0f, 30.0f, 50.0f, 0, false));
  const auto d = draws();
  ASSERT_EQ(d.size(), 1u);
  for (const PlatTLVertex& p : d[0]->vertices) EXPECT_EQ(p.color, 0x00FFFFFFu);
  const RS s = states();
  EXPECT_LT(where(s, PRS_COLORKEYENABLE, 1), where(s, PRS_TEXTUREHANDLE, HANDLE));
  // Colour 0 is the render target's colour key, set before keying goes on.
  const std::vector<PlatDeviceCall> keys = dev().of(PlatDeviceCall::TargetColorKey);
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].a, 0u);
  size_t keyAt = 0, enableAt = 0;
  for (size_t i = 0; i < dev().calls.size(); ++i) {
    const PlatDeviceCall& c = dev().calls[i];
    if (c.kind == PlatDeviceCall::TargetColorKey) keyAt = i;
    if (c.kind == PlatDeviceCall::SetRenderState && c.a == PRS_COLORKEYENABLE && c.b == 1) enableAt = i;
  }
  EXPECT_LT(keyAt, enableAt);
  for (const auto& st : s) EXPECT_NE(st.first, uint32_t{PRS_ZWRITEENABLE});
}

// In a reduced view the screen around the view is not the view's: a sprite more than its radius outside
// a side of the view is dropped, though its quad would lie on the screen; one that reaches into the view
// is drawn. The camera sees 500 units either side of its point at the sprite's depth.
TEST_F(D3dSprite, ASpriteOutsideASideOfAReducedViewIsNotDrawn) {
  gViewSize = 128;
  updateViewport();
  setupCamera();
  const struct {
    float x, y;
    bool drawn;
  } cases[] = {{800.0f, 0.0f, false}, {-800.0f, 0.0f, false}, {0.0f, 600.0f, false}, {0.0f, -600.0f, false},
               {520.0f, 0.0f, true},  {0.0f, 0.0f, true}};
  for (const auto& c : cases) {
    dev().calls.clear();
    EXPECT_EQ(bitmap_.DrawSized(c.x, c.y, 0.0f, 30.0f, 50.0f, 0, false), c.drawn) << c.x << "," << c.y;
    EXPECT_EQ(draws().size(), c.drawn ? 1u : 0u) << c.x << "," << c.y;
    dev().calls.clear();
    EXPECT_EQ(bitmap_.Draw(c.x, c.y, 0.0f, 50.0f, 0, false), c.drawn) << c.x << "," << c.y;
  }
  gViewSize = 256;
  updateViewport();
  setupCamera();
}

TEST_F(D3dSprite, KeptStatesComeFromTheCallerAndTheEngineColour) {
  // The effect sprites describe an additive blend in the engine's state word.
  const uint32_t savedState = gRenderState, savedColour = gConstantColor;
  gRenderState = RS_TRANSLUCENT | RS_ADDITIVE;
  gConstantColor = 0x60FFFFFFu;
  dxForgetEngineState();
  ASSERT_TRUE(bitmap_.Draw(0.0f, 0.0f, 0.0f, 40.0f, 0, true));
  gRenderState = savedState;
  gConstantColor = savedColour;
  const auto d = draws();
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0]->vertices[0].color, 0x60FFFFFFu);
  const RS s = states();
  EXPECT_NE(where(s, PRS_DESTBLEND, PBLEND_ONE), static_cast<long>(s.size()));
  // The sprite neither shades flat nor puts a state back.
  EXPECT_EQ(where(s, PRS_SHADEMODE, PSHADE_FLAT), static_cast<long>(s.size()));
  EXPECT_EQ(s.back(), std::make_pair(uint32_t{PRS_TEXTUREHANDLE}, uint32_t{HANDLE}));
}

TEST_F(D3dSprite, AnAnimatedTextureNumberSelectsTheEntrysCurrentFrame) {
  Bitmap animated = bitmap_;
  animated.textureSlot = SLOT;
  gEffectBitmaps[5] = &animated;
  const int savedFrame = gFrameCounter;
  gFrameCounter = 2;  // frame (2 >> 1) % 4 = 1: the slot below the entry's
  SpriteQuad q{300, 200, 340, 240, 0, 0, 1, 1, 1000.0f, 0.012f};
  EXPECT_TRUE(drawSpriteQuad(q, 0x4000 | 5, SpriteKind::Bitmap, false));
  EXPECT_NE(where(states(), PRS_TEXTUREHANDLE, SECOND_HANDLE), static_cast<long>(states().size()));
  // A missing entry draws nothing.
  dev().calls.clear();
  EXPECT_FALSE(drawSpriteQuad(q, 0x4000 | 6, SpriteKind::Bitmap, false));
  EXPECT_TRUE(dev().calls.empty());
  gFrameCounter = savedFrame;
}

TEST_F(D3dSprite, ATextureSpriteFrameIsTheSlotBelowAndTakesTheAdjustablesAlpha) {
  TextureSprite sprite;  // no frame: nothing drawn
  sprite.frameCount = 0;
  EXPECT_FALSE(sprite.Draw(0.0f, 0.0f, 0.0f, 40.0f, 0, false));
  EXPECT_TRUE(dev().calls.empty());
  sprite.frameCount = 2;
  sprite.firstSlot = SLOT;
  const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int f = 0; f < 2; ++f) {
    const float rect[4] = {0, 0, 1, 1};
    for (int k = 0; k < 4; ++k) sprite.frameRect[f][k] = rect[k];
    for (int k = 0; k < 4; ++k) sprite.frameUV[f][k][0] = corners[k][0], sprite.frameUV[f][k][1] = corners[k][1];
  }
  // The caller's colour keeps its hue; the alpha is the adjustable's. Frame 3 wraps round to frame 1.
  gConstantColor = 0x2080FF40u;
  ASSERT_TRUE(sprite.Draw(0.0f, 0.0f, 0.0f, 40.0f, 3, true));
  EXPECT_NE(where(states(), PRS_TEXTUREHANDLE, SECOND_HANDLE), static_cast<long>(states().size()));
  const auto d = draws();
  ASSERT_EQ(d.size(), 1u);
  for (const PlatTLVertex& v : d[0]->vertices) EXPECT_EQ(v.color, 0xC080FF40u);
  gConstantColor = 0xFFFFFFFFu;
}

// A texture sprite's frame is the frame rectangle itself, in fractions of the frame's own texture.
TEST_F(D3dSprite, ATextureSpritesCoordinatesAreItsFrameRectangle) {
  const std::vector<uint8_t> bytes = kv_formats::flatTexture565(16, 0xF800);
  dir_.write("fx/fire0.3df", std::string(bytes.begin(), bytes.end()));
  dir_.write("fx/fire.ini",
             "[fire]\nfx/fire0.3df_left=0.25\nfx/fire0.3df_top=0.5\nfx/fire0.3df_right=0.75\nfx/fire0.3df_bottom=1\n");
  const int32_t top = gTopTextureSlot;
  TextureSprite sprite("fx/fire", 1.0f);
  ASSERT_EQ(sprite.frameCount, 1);
  const float corners[4][2] = {{0.25f, 0.5f}, {0.75f, 0.5f}, {0.75f, 1.0f}, {0.25f, 1.0f}};
  for (int k = 0; k < 4; ++k) {
    EXPECT_FLOAT_EQ(sprite.frameUV[0][k][0], corners[k][0]) << k;
    EXPECT_FLOAT_EQ(sprite.frameUV[0][k][1], corners[k][1]) << k;
  }
  gTopTextureSlot = top;
}

TEST_F(D3dSprite, ABitmapEffectSwitchesDepthWritesAroundItsFrame) {
  const float point[3] = {0.0f, 0.0f, 0.0f};
  BitmapEffect waiting(&bitmap_, point, 5);
  waiting.Draw();
  EXPECT_EQ(states(), (RS{{PRS_ZWRITEENABLE, 0}, {PRS_ZWRITEENABLE, 1}}));
  EXPECT_TRUE(draws().empty());
  dev().calls.clear();
  BitmapEffect showing(&bitmap_, point, 0);
  showing.Draw();
  EXPECT_EQ(draws().size(), 1u);
  EXPECT_EQ(states().front(), std::make_pair(uint32_t{PRS_ZWRITEENABLE}, 0u));
  EXPECT_EQ(states().back(), std::make_pair(uint32_t{PRS_ZWRITEENABLE}, 1u));
}

// A refused selection or draw of a sprite reports from the sprite module ("bitmap") with the call as the
// draw operation writes it: the bitmap's slot, an animated texture's frame, a texture sprite's frame, and
// the quad drawn from the local vertices.
TEST_F(D3dSprite, ARefusedSpriteCallReportsTheSpriteModulesText) {
  constexpr int32_t SURFACE_LOST = static_cast<int32_t>(0x887601C2u);
  Bitmap animated = bitmap_;
  gEffectBitmaps[5] = &animated;
  struct Case {
    const char* name;
    int textureNo;
    SpriteKind kind;
    bool refuseDraw;
    const char* text;
  } cases[] = {
      {"bitmap", SLOT, SpriteKind::Bitmap, false,
       "device->SetRenderState(D3DRENDERSTATE_TEXTUREHANDLE,dxTextureHandles[textureNo])"},
      {"screen-clipped bitmap", SLOT, SpriteKind::ScreenClipped, false,
       "device->SetRenderState(D3DRENDERSTATE_TEXTUREHANDLE,dxTextureHandles[textureNo])"},
      {"animated", 0x4000 | 5, SpriteKind::Bitmap, false,
       "device->SetRenderState(D3DRENDERSTATE_TEXTUREHANDLE,dxTextureHandles[txt])"},
      {"texture sprite", SLOT, SpriteKind::TextureSprite, false,
       "device->SetRenderState(D3DRENDERSTATE_TEXTUREHANDLE,dxTextureHandles[textureNo-frame])"},
      {"draw", SLOT, SpriteKind::Bitmap, true,
       "device->DrawIndexedPrimitive( D3DPT_TRIANGLELIST,D3DVT_TLVERTEX, vv,4,indices,currIndexNo, "
       "D3DDP_DONOTCLIP|D3DDP_DONOTUPDATEEXTENTS)"},
  };
  const SpriteQuad q{300, 200, 340, 240, 0, 0, 1, 1, 1000.0f, 0.012f};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    lastTextureNo = -1;
    dev().textureHandleResult = c.refuseDraw ? 0 : SURFACE_LOST;
    dev().drawResult = c.refuseDraw ? SURFACE_LOST : 0;
    FatalCapture fatal;
    drawSpriteQuad(q, c.textureNo, c.kind, false);
    dev().textureHandleResult = dev().drawResult = 0;
    EXPECT_GE(fatal.exitCount(), 1);
    const std::string message = fatal.fatalMessage();
    EXPECT_EQ(message.rfind("bitmap (", 0), 0u) << message;
    const std::string end = std::string(") ") + c.text + " Error code 450: " + dxErrorName(SURFACE_LOST) + ": \n";
    EXPECT_TRUE(message.size() >= end.size() && message.compare(message.size() - end.size(), end.size(), end) == 0)
        << message;
  }
}
}  // namespace

TEST_F(D3dSprite, AnEffectSpriteReachesTheDeviceInTheCallersWholeColour) {
  // Glows are tinted, smoke greyed: the caller's colour, not only its alpha, goes on the vertices.
  gEffectBitmaps[8] = &bitmap_;
  const uint32_t savedState = gRenderState, savedColour = gConstantColor;
  for (const uint32_t colour : {0x80FF0000u, 0xFF404040u, 0x2000FF80u}) {
    dev().calls.clear();
    ASSERT_TRUE(drawEffectSprite(8, 0.0f, 0.0f, 0.0f, 40.0f, 0, colour));
    const auto d = draws();
    ASSERT_EQ(d.size(), 1u);
    for (const PlatTLVertex& p : d[0]->vertices) EXPECT_EQ(p.color, colour) << std::hex << colour;
    EXPECT_EQ(gRenderState, savedState);
    EXPECT_EQ(gConstantColor, savedColour);
  }
}

// An explosion trail faded to alpha 0 (no explosion_trail_intensity) still screens its colour over the
// frame: the screen blend (one, inverse source colour) does not read alpha, so each sprite is drawn.
TEST_F(D3dSprite, AFadedTrailAtAlphaZeroStillScreensItsColour) {
  for (Bitmap*& b : gEffectBitmaps) b = &bitmap_;
  const int32_t saved[2] = {explosion_trail_intensity, exp_trail_every};
  const float savedSize[2] = {fire_trail2_size, fire_trail2_decay};
  uint8_t savedColour[3];
  std::memcpy(savedColour, exp_trail_color, 3);
  explosion_trail_intensity = 0;
  exp_trail_every = 1;
  fire_trail2_size = 40.0f;
  fire_trail2_decay = 1.0f;
  exp_trail_color[0] = 0x40, exp_trail_color[1] = 0x80, exp_trail_color[2] = 0xC0;
  const float at[3] = {0.0f, 0.0f, 0.0f};
  FireTrail trail(3, at);
  const int32_t drawnBefore = gEffectSpritesDrawn;
  dev().calls.clear();
  trail.DrawAlpha(100);
  const int32_t drawn = gEffectSpritesDrawn - drawnBefore;
  explosion_trail_intensity = saved[0], exp_trail_every = saved[1];
  fire_trail2_size = savedSize[0], fire_trail2_decay = savedSize[1];
  std::memcpy(exp_trail_color, savedColour, 3);
  EXPECT_EQ(drawn, 3) << "a sprite at every point";
  uint32_t src = 0, dst = 0;
  int screened = 0;
  for (const PlatDeviceCall& call : dev().calls) {
    if (call.kind == PlatDeviceCall::SetRenderState) {
      if (call.a == PRS_SRCBLEND) src = call.b;
      if (call.a == PRS_DESTBLEND) dst = call.b;
    }
    if (call.kind != PlatDeviceCall::Draw) continue;
    for (const PlatTLVertex& v : call.vertices) EXPECT_EQ(v.color, 0x004080C0u);
    EXPECT_EQ(src, uint32_t{PBLEND_ONE});
    EXPECT_EQ(dst, uint32_t{PBLEND_INVSRCCOLOR});
    ++screened;
  }
  EXPECT_GT(screened, 0);
}

// An effect sprite of size s is as large as its bitmap drawn at size s: the size goes to the bitmap's draw
// as it stands (times the bitmap's scale, half the square's width), not halved on the way.
TEST_F(D3dSprite, AnEffectSpriteIsAsLargeAsItsBitmapDrawnAtTheSameSize) {
  gEffectBitmaps[8] = &bitmap_;
  for (const float scale : {1.0f, 1.5f}) {
    bitmap_.scale = scale;
    dev().calls.clear();
    ASSERT_TRUE(bitmap_.Draw(0.0f, 0.0f, 0.0f, 40.0f, 0, false));
    ASSERT_EQ(draws().size(), 1u);
    const std::vector<PlatTLVertex> own = draws()[0]->vertices;
    dev().calls.clear();
    ASSERT_TRUE(drawEffectSprite(8, 0.0f, 0.0f, 0.0f, 40.0f, 0, 0xFFFFFFFFu));
    ASSERT_EQ(draws().size(), 1u);
    const std::vector<PlatTLVertex>& effect = draws()[0]->vertices;
    ASSERT_EQ(effect.size(), own.size());
    for (size_t i = 0; i < own.size(); ++i) {
      EXPECT_FLOAT_EQ(effect[i].sx, own[i].sx) << scale << " corner " << i;
      EXPECT_FLOAT_EQ(effect[i].sy, own[i].sy) << scale << " corner " << i;
    }
  }
}

// The long laser's smoke (sizes 25 and 50) is the square of the larger size, as large as the bitmap drawn
// at 50, in the grey of the smoke's strength, drawn once the beam is out through the transparent blend
// without depth writes.
TEST_F(D3dSprite, TheLongLasersSmokeIsASquareOfItsLargerSizeInItsGrey) {
  gEffectBitmaps[5] = &bitmap_;
  ASSERT_TRUE(bitmap_.Draw(0.0f, 0.0f, 0.0f, 50.0f, 0, false));
  float squareSide = 0.0f;
  {
    const auto d = draws();
    ASSERT_EQ(d.size(), 1u);
    float lo = 1e9f, hi = -1e9f;
    for (const PlatTLVertex& v : d[0]->vertices) lo = std::min(lo, v.sx), hi = std::max(hi, v.sx);
    squareSide = hi - lo;
  }
  ASSERT_GT(squareSide, 1.0f);
  const float saved[4] = {long_laser_start_len, long_laser_displacement, long_laser_level, long_laser_target_level};
  const int32_t savedSmoke[2] = {long_laser_smoke_delay, long_laser_start_smoke_alpha};
  long_laser_start_len = 1.0f;  // the beam fully out at once
  long_laser_displacement = 400.0f;
  long_laser_level = 0.0f;
  long_laser_target_level = 70.0f;  // the smoke at the target's height
  long_laser_smoke_delay = 0;
  long_laser_start_smoke_alpha = 0x60;
  Robot* shooter = new Robot(0);
  shooter->Link();
  const float target[3] = {0.0f, 0.0f, 0.0f};
  {
    LongLaser beam(shooter, target, 0);
    dev().calls.clear();
    beam.Draw();
  }
  gRobots = shooter->next;
  if (gRobots) gRobots->prev = nullptr;
  delete shooter;
  long_laser_start_len = saved[0], long_laser_displacement = saved[1];
  long_laser_level = saved[2], long_laser_target_level = saved[3];
  long_laser_smoke_delay = savedSmoke[0], long_laser_start_smoke_alpha = savedSmoke[1];
  int smoke = 0;
  uint32_t src = 0, dst = 0, zwrite = 1, shade = 0;
  for (const PlatDeviceCall& call : dev().calls) {
    if (call.kind == PlatDeviceCall::SetRenderState) {
      if (call.a == PRS_SRCBLEND) src = call.b;
      if (call.a == PRS_DESTBLEND) dst = call.b;
      if (call.a == PRS_ZWRITEENABLE) zwrite = call.b;
      if (call.a == PRS_SHADEMODE) shade = call.b;
    }
    const PlatDeviceCall* d = &call;
    if (d->kind != PlatDeviceCall::Draw || d->vertices.empty() || d->vertices[0].color != 0xFF606060u) continue;
    ++smoke;
    // Laid over the view like a screen (one, inverse source colour), writing no depth, flat.
    EXPECT_EQ(src, uint32_t{PBLEND_ONE});
    EXPECT_EQ(dst, uint32_t{PBLEND_INVSRCCOLOR});
    EXPECT_EQ(zwrite, 0u);
    EXPECT_EQ(shade, uint32_t{PSHADE_FLAT});
    float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
    for (const PlatTLVertex& v : d->vertices)
      x0 = std::min(x0, v.sx), x1 = std::max(x1, v.sx), y0 = std::min(y0, v.sy), y1 = std::max(y1, v.sy);
    ASSERT_GT(x1 - x0, 1.0f);
    EXPECT_NEAR((y1 - y0) / (x1 - x0), 1.0f, 0.02f);
    EXPECT_NEAR(x1 - x0, squareSide, 0.02f * squareSide);
  }
  EXPECT_EQ(smoke, 1) << "one smoke sprite in the smoke's grey";
  // The smoke ends with depth writes on and no blend, for the drawing after the beam, and gives red,
  // green and blue back to the vertices with Gouraud shading.
  std::map<uint32_t, uint32_t> last;
  for (const auto& st : states()) last[st.first] = st.second;
  EXPECT_EQ(last[PRS_ZWRITEENABLE], 1u);
  EXPECT_EQ(last[PRS_ALPHABLENDENABLE], 0u);
  EXPECT_EQ(last[PRS_SHADEMODE], uint32_t{PSHADE_GOURAUD});
  EXPECT_EQ(dxColorMask & 0x00FFFFFFu, 0x00FFFFFFu);
}

// The infector's trail screens its grey sprites over the frame with black keyed out (colour key 0 on the
// render target), depth writes off; the key stays on after it.
TEST_F(D3dSprite, TheInfectorsTrailIsScreenedWithBlackKeyedOut) {
  gEffectBitmaps[8] = &bitmap_;
  const uint32_t savedState = gRenderState, savedColour = gConstantColor;
  dev().SetTargetColorKey(0xFFu);
  dev().calls.clear();
  const float start[3] = {0.0f, 0.0f, 0.0f};
  InfectorTrail trail(4, start);
  trail.spriteKind = 8;
  const float savedSize = fire_trail3_size, savedDecay = fire_trail3_decay;
  fire_trail3_size = 40.0f;
  fire_trail3_decay = 0.9f;
  trail.Draw();
  fire_trail3_size = savedSize;
  fire_trail3_decay = savedDecay;
  gRenderState = savedState;
  gConstantColor = savedColour;
  ASSERT_FALSE(draws().empty());
  std::map<uint32_t, uint32_t> at;  // the states in force at the first draw
  for (const PlatDeviceCall& c : dev().calls) {
    if (c.kind == PlatDeviceCall::Draw) break;
    if (c.kind == PlatDeviceCall::SetRenderState) at[c.a] = c.b;
  }
  EXPECT_EQ(at[PRS_ALPHABLENDENABLE], 1u);
  EXPECT_EQ(at[PRS_SRCBLEND], uint32_t{PBLEND_ONE});
  EXPECT_EQ(at[PRS_DESTBLEND], uint32_t{PBLEND_INVSRCCOLOR}) << "screened, not added";
  EXPECT_EQ(at[PRS_COLORKEYENABLE], 1u) << "black keyed out";
  EXPECT_EQ(at[PRS_ZWRITEENABLE], 0u);
  EXPECT_EQ(dev().TargetColorKey(), 0u);
  for (const PlatDeviceCall* d : draws())
    for (const PlatTLVertex& p : d->vertices) EXPECT_EQ(p.color, 0x80808080u);
  bool drawn = false;
  for (const PlatDeviceCall& c : dev().calls) {
    drawn = drawn || c.kind == PlatDeviceCall::Draw;
    if (drawn && c.kind == PlatDeviceCall::SetRenderState) {
      EXPECT_FALSE(c.a == PRS_COLORKEYENABLE && c.b == 0u) << "the key stays on";
    }
  }
}

// The sprite trails (the fire trail's own draw, an explosion trail, the infector's trail) take colour and
// alpha from the constant with flat shading before their sprites; after them the colour mask the trail
// found and Gouraud shading come back for the lit drawing that follows, which sets neither.
TEST_F(D3dSprite, SpriteTrailsAreFlatInTheConstantAndGiveTheMaskBack) {
  for (Bitmap*& b : gEffectBitmaps) b = &bitmap_;
  const uint32_t savedState = gRenderState, savedColour = gConstantColor;
  const int32_t savedEvery = exp_trail_every, savedIntensity = explosion_trail_intensity;
  const float savedSizes[3] = {fire_trail_size, fire_trail2_size, fire_trail3_size};
  fire_trail_size = fire_trail2_size = fire_trail3_size = 40.0f;
  exp_trail_every = 1;
  explosion_trail_intensity = 128;
  const float start[3] = {0.0f, 0.0f, 0.0f};
  enum Kind { Fire, Explosion, Infector };
  for (const Kind kind : {Fire, Explosion, Infector}) {
    SCOPED_TRACE(kind);
    for (const uint32_t before : {0xFFFFFFFFu, 0x00FFFFFFu}) {
      dxColorMask = before;
      dxSetRenderState(PRS_SHADEMODE, PSHADE_GOURAUD);
      dev().calls.clear();
      if (kind == Fire) {
        FireTrail trail(3, start);
        trail.Draw();
      } else if (kind == Explosion) {
        FireTrail trail(3, start);
        trail.DrawAlpha(100);
      } else {
        InfectorTrail trail(3, start);
        trail.Draw();
      }
      long flat = -1, firstDraw = -1, lastDraw = -1, gouraud = -1;
      for (size_t i = 0; i < dev().calls.size(); ++i) {
        const PlatDeviceCall& c = dev().calls[i];
        const long at = static_cast<long>(i);
        if (c.kind == PlatDeviceCall::Draw) {
          if (firstDraw < 0) firstDraw = at;
          lastDraw = at;
        } else if (c.kind == PlatDeviceCall::SetRenderState && c.a == PRS_SHADEMODE) {
          if (c.b == PSHADE_FLAT && flat < 0) flat = at;
          if (c.b == PSHADE_GOURAUD) gouraud = at;
        }
      }
      ASSERT_GE(firstDraw, 0);
      EXPECT_GE(flat, 0);
      EXPECT_LT(flat, firstDraw) << "flat before the sprites";
      EXPECT_GT(gouraud, lastDraw) << "Gouraud after them";
      EXPECT_EQ(dxColorMask, before);
      // Each trail turns depth writes back on; the explosion trail also ends its blend, the fire and
      // infector trails leave theirs for the drawing after them.
      std::map<uint32_t, uint32_t> last;
      for (const auto& st : states()) last[st.first] = st.second;
      EXPECT_EQ(last[PRS_ZWRITEENABLE], 1u);
      EXPECT_EQ(last[PRS_ALPHABLENDENABLE], kind == Explosion ? 0u : 1u);
    }
  }
  fire_trail_size = savedSizes[0], fire_trail2_size = savedSizes[1], fire_trail3_size = savedSizes[2];
  exp_trail_every = savedEvery;
  explosion_trail_intensity = savedIntensity;
  gRenderState = savedState;
  gConstantColor = savedColour;
}

// A sprite trail that draws no sprite (no picture for its kind) still opens its blend without depth writes
// (the infector's with black keyed out) and leaves the blend on after it, as a trail that draws does.
TEST_F(D3dSprite, ATrailWithoutSpritesStillSetsItsBlend) {
  const uint32_t savedState = gRenderState, savedColour = gConstantColor;
  const float start[3] = {0.0f, 0.0f, 0.0f};
  for (const bool infector : {false, true}) {
    SCOPED_TRACE(infector ? "infector trail" : "fire trail");
    dxEndBlend();
    dxSetRenderState(PRS_COLORKEYENABLE, 0);
    dxSetRenderState(PRS_ZWRITEENABLE, 1);
    dxForgetEngineState();
    gRenderState = 0;
    dev().calls.clear();
    if (infector) {
      InfectorTrail trail(3, start);
      trail.Draw();
    } else {
      FireTrail trail(3, start);
      trail.Draw();
    }
    EXPECT_TRUE(draws().empty());
    std::map<uint32_t, uint32_t> last;
    bool writesOff = false;
    for (const auto& st : states()) {
      last[st.first] = st.second;
      writesOff = writesOff || (st.first == PRS_ZWRITEENABLE && st.second == 0u);
    }
    EXPECT_TRUE(writesOff) << "depth writes off for the trail";
    EXPECT_EQ(last[PRS_ZWRITEENABLE], 1u) << "and on again after it";
    EXPECT_EQ(last[PRS_ALPHABLENDENABLE], 1u);
    EXPECT_EQ(last[PRS_SRCBLEND], uint32_t{PBLEND_ONE});
    EXPECT_EQ(last[PRS_DESTBLEND], uint32_t{PBLEND_INVSRCCOLOR});
    EXPECT_EQ(last[PRS_COLORKEYENABLE], infector ? 1u : 0u);
  }
  gRenderState = savedState;
  gConstantColor = savedColour;
}

// A fire trail brightened past white (fire_trail_intensity above 255) shows white: each channel is held at
// 255, never wrapped round to a dark shade nor spilt into its neighbour.
TEST_F(D3dSprite, AFireTrailBrightenedPastWhiteIsHeldAtWhite) {
  for (Bitmap*& b : gEffectBitmaps) b = &bitmap_;
  const int32_t savedIntensity = fire_trail_intensity, savedSub = trail_fact_sub;
  const float savedSize = fire_trail_size;
  const uint32_t savedState = gRenderState, savedColour = gConstantColor;
  fire_trail_size = 40.0f;
  trail_fact_sub = 128;  // the weights 256, 128, 0 along the trail
  struct Case {
    int32_t intensity;
    uint32_t brightest;
  };
  for (const Case c : {Case{300, 0xFFFFFFFFu}, Case{1000, 0xFFFFFFFFu}, Case{200, 0xFFC8C8C8u}}) {
    SCOPED_TRACE(c.intensity);
    fire_trail_intensity = c.intensity;
    const float start[3] = {0.0f, 0.0f, 0.0f};
    FireTrail trail(3, start);
    dev().calls.clear();
    trail.Draw();
    dxFlushTriangles();
    std::set<uint32_t> colours;
    for (const PlatDeviceCall* d : draws())
      for (uint16_t i : d->indices) colours.insert(d->vertices[i].color);
    ASSERT_FALSE(colours.empty());
    for (uint32_t col : colours) {
      const uint32_t r = col >> 16 & 255u, g = col >> 8 & 255u, b = col & 255u;
      EXPECT_EQ(col >> 24, 0xFFu);
      EXPECT_TRUE(r == g && g == b) << std::hex << col << ": a grey trail stays grey";
      EXPECT_GE(r, 0xA0u) << std::hex << col << ": never darker than its base colour";
    }
    EXPECT_EQ(*colours.rbegin(), c.brightest);
  }
  fire_trail_intensity = savedIntensity;
  trail_fact_sub = savedSub;
  fire_trail_size = savedSize;
  gRenderState = savedState;
  gConstantColor = savedColour;
}

// A fading pulse's brightness goes to the nearest whole step in this build: 100.7 shows as 101. A decay
// that starts right at the end of the flight leaves the pulse unfaded (under the flicker's cap); one past
// it takes the formula over a negative span.
TEST_F(D3dSprite, APulsesFadeRoundsToTheNearestStepAndEndsWithItsFlight) {
  const float savedStart = pulsar_decay_start, savedFinal = pulsar_final_alpha;
  const int32_t savedLog = log_pulsar, savedHide = hide_pulsar, savedFrame = gFrameCounter;
  log_pulsar = 1;
  hide_pulsar = 0;
  gFrameCounter = 15;  // the flicker's cap is 248
  const float start[3] = {0.0f, 0.0f, 0.0f}, target[3] = {1000.0f, 0.0f, 0.0f};
  Pulsar pulse(nullptr, 0, start, 0, target, 0);
  const struct {
    float decayStart, finalAlpha, travelled;
    const char* line;
  } cases[] = {
      {0.5f, 0.0f, 802.549f, "alp = 101"},  // 510 x (1 - 0.802549) = 100.70
      {0.5f, 40.0f, 1000.0f, "alp = 40"},
      {1.0f, 40.0f, 1000.0f, "alp = 248"},
      {1.5f, 40.0f, 1600.0f, "alp = 248"},
      {1.5f, 355.0f, 2000.0f, "alp = 155"},  // past the end: the formula over a negative span
  };
  for (const auto& c : cases) {
    pulsar_decay_start = c.decayStart;
    pulsar_final_alpha = c.finalAlpha;
    pulse.flightDistance = 1000.0f;
    pulse.travelled = c.travelled;
    std::memset(gConsoleLog, 0, sizeof(gConsoleLog[0]) * CONSOLE_LOG_LINES);
    pulse.Draw();
    bool found = false;
    const size_t n = std::strlen(c.line);
    for (int i = 0; i < CONSOLE_LOG_LINES; ++i)
      found = found || (std::strncmp(gConsoleLog[i], c.line, n) == 0 &&
                        !std::isdigit(static_cast<unsigned char>(gConsoleLog[i][n])));
    EXPECT_TRUE(found) << "start " << c.decayStart << " travelled " << c.travelled << ": " << c.line;
  }
  pulsar_decay_start = savedStart;
  pulsar_final_alpha = savedFinal;
  log_pulsar = savedLog;
  hide_pulsar = savedHide;
  gFrameCounter = savedFrame;
}

// A fire trail draws a sprite at each drawn point and one half-way to the ring's point before it, as every
// build computes it: a point no longer drawn for its age still counts as the point before, so 8 points at
// age 3 give 5 + 5 sprites, the first half-way from the faded point 2 to point 3; a fresh trail 8 + 7.
TEST_F(D3dSprite, AFadingTrailsFirstDrawnPointKeepsItsMidpointSprite) {
  gEffectBitmaps[8] = &bitmap_;
  const uint32_t savedState = gRenderState, savedColour = gConstantColor;
  const float savedSize = fire_trail_size;
  fire_trail_size = 40.0f;
  const float start[3] = {0.0f, 0.0f, 0.0f};
  const auto centreX = [](const PlatDeviceCall* d) {
    float sum = 0.0f;
    for (const PlatTLVertex& v : d->vertices) sum += v.sx;
    return sum / static_cast<float>(d->vertices.size());
  };
  std::vector<float> fresh;  // the fresh trail's sprite centres: point k at 2k, its midpoint at 2k - 1
  for (const auto& [age, sprites] : {std::pair{0, 15u}, std::pair{3, 10u}}) {
    SCOPED_TRACE(age);
    FireTrail trail(8, start);
    trail.spriteKind = 8;
    trail.fadeAge = age;
    for (int i = 0; i < 8; ++i) trail.points[i][0] = 10.0f * i;
    dev().calls.clear();
    trail.Draw();
    const auto d = draws();
    ASSERT_EQ(d.size(), sprites);
    if (age == 0) {
      for (const PlatDeviceCall* c : d) fresh.push_back(centreX(c));
    } else {
      EXPECT_NEAR(centreX(d[0]), fresh[5], 1e-3f) << "half-way from the faded point 2 to point 3";
      EXPECT_NEAR(centreX(d[1]), fresh[6], 1e-3f) << "point 3";
      EXPECT_NEAR(centreX(d[2]), fresh[7], 1e-3f) << "half-way from point 3 to point 4";
    }
  }
  fire_trail_size = savedSize;
  gRenderState = savedState;
  gConstantColor = savedColour;
}

// An eraser that is ending and has no trail draws only its glow, and still leaves the blend off and depth
// writes on for what the frame draws after it.
TEST_F(D3dSprite, AnEndingEraserWithoutATrailLeavesTheBlendOffAndDepthWritesOn) {
  for (int kind : {14, 15, 17}) gEffectBitmaps[kind] = &bitmap_;
  const float savedSize = eraser_glow_size;
  const int32_t savedAlpha = eraser_glow_alpha;
  eraser_glow_size = 40.0f, eraser_glow_alpha = 0x80;
  const float start[3] = {0.0f, 0.0f, 0.0f}, target[3] = {800.0f, 0.0f, 0.0f};
  Eraser shot(nullptr, 0, start, 0, target, 0);
  shot.deleteCountdown = 2;
  ASSERT_EQ(shot.ribbon, nullptr);
  dxEndBlend();
  dxSetRenderState(PRS_ZWRITEENABLE, 1);
  dev().calls.clear();
  shot.Draw();
  uint32_t blend = 0, zwrite = 1;
  bool added = false;
  for (const auto& [state, value] : states()) {
    if (state == PRS_ALPHABLENDENABLE) blend = value, added = added || value == 1;
    if (state == PRS_ZWRITEENABLE) zwrite = value;
  }
  eraser_glow_size = savedSize, eraser_glow_alpha = savedAlpha;
  EXPECT_TRUE(added) << "the glow is added";
  EXPECT_EQ(blend, 0u);
  EXPECT_EQ(zwrite, 1u);
  // After the glow, the trail's steps come although there is no trail: the additive blend and depth
  // writes off, then the end (blend off, depth writes on).
  const RS s = states();
  ASSERT_GE(s.size(), 8u);
  const RS tail(s.end() - 8, s.end());
  const std::pair<uint32_t, uint32_t> want[8] = {
      {PRS_ALPHABLENDENABLE, 1}, {PRS_SRCBLEND, tail[1].second}, {PRS_DESTBLEND, PBLEND_ONE}, {PRS_COLORKEYENABLE, 0},
      {PRS_ZWRITEENABLE, 0},     {PRS_ALPHABLENDENABLE, 0},      {PRS_COLORKEYENABLE, 0},    {PRS_ZWRITEENABLE, 1}};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(tail[static_cast<size_t>(i)], want[i]) << "state " << i << " of the last eight";
}
