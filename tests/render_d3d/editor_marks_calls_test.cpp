// The level editor's own marks in the Direct3D-style build on the recording device: the cell markers over
// everything (neither depth tested nor written), white and opaque; the selected light's marker blended at
// half alpha.
#include "tests/render_d3d/d3d_model_fixture.h"

#include <algorithm>
#include <map>

#include "battlefield/ground_tiles.h"
#include "frontend/editor/editor.h"
#include "logic/bitmap.h"
#include "logic/texture_sprite.h"
#include "render/d3d/ground_d3d.h"
#include "render/render.h"
#include "tests/support/fatal_capture.h"

namespace {
constexpr int SLOT = 9, HANDLE = 99;

class D3dEditorMarks : public D3dModel {
 protected:
  void TearDown() override {
    dxTextureHandles[SLOT] = 0;
    gRenderState = 0;
    gConstantColor = 0;
    D3dModel::TearDown();
  }
  // The states in force at the first draw since the last clear.
  std::map<uint32_t, uint32_t> statesAtFirstDraw() {
    std::map<uint32_t, uint32_t> at;
    for (const PlatDeviceCall& c : dev().calls) {
      if (c.kind == PlatDeviceCall::Draw) break;
      if (c.kind == PlatDeviceCall::SetRenderState) at[c.a] = c.b;
    }
    return at;
  }
  // The states set after the last draw.
  RS statesAfterLastDraw() {
    RS after;
    for (const PlatDeviceCall& c : dev().calls) {
      if (c.kind == PlatDeviceCall::Draw) after.clear();
      else if (c.kind == PlatDeviceCall::SetRenderState) after.emplace_back(c.a, c.b);
    }
    return after;
  }
};

TEST_F(D3dEditorMarks, CellMarkersLieOverEverythingWhiteAndOpaque) {
  ASSERT_NO_FATAL_FAILURE(loadWalker());
  dxRgbFromVertices();
  gConstantColor = 0x00FFFFFFu;
  gRenderState = 0;
  dxForgetEngineState();
  beginEditorPass(EditorPass::CellMarkers);
  gRenderState = (gRenderState & ~0x3FF00u) | 0x20000u;
  model_->DrawScaledEffect(0.0f, 0.0f, 0.0f, 0, 0, 0, nullptr, 1.0f, 1.0f, 1.0f, -1);
  gRenderState &= ~0x30000u;
  endEditorPass(EditorPass::CellMarkers);
  ASSERT_FALSE(draws().empty());
  for (const PlatDeviceCall* d : draws())
    for (uint16_t i : d->indices) ASSERT_EQ(d->vertices[i].color, 0xFFFFFFFFu);
  auto at = statesAtFirstDraw();
  EXPECT_EQ(at[PRS_ZENABLE], 0u) << "not depth tested";
  EXPECT_EQ(at[PRS_ZWRITEENABLE], 0u) << "no depth written";
  EXPECT_EQ(at[PRS_ALPHABLENDENABLE], 0u) << "opaque";
  EXPECT_EQ(at[PRS_SHADEMODE], uint32_t{PSHADE_FLAT});
  const RS after = statesAfterLastDraw();
  EXPECT_NE(std::find(after.begin(), after.end(), std::make_pair(uint32_t{PRS_ZENABLE}, 1u)), after.end());
  EXPECT_NE(std::find(after.begin(), after.end(), std::make_pair(uint32_t{PRS_ZWRITEENABLE}, 1u)), after.end());
  EXPECT_EQ(gConstantColor, 0xFFFFFFFFu) << "the markers' white stays the constant";
}

TEST_F(D3dEditorMarks, TheSelectedLightsMarkerIsBlendedAtHalfAlpha) {
  lookAtOrigin(1000.0f);
  Bitmap marker;
  marker.width = marker.height = 64;
  marker.cellWidth = marker.cellHeight = 32;
  marker.frameCount = 1;
  marker.scale = 1.0f;
  marker.frameRect[0] = BitmapFrameRect{0, 0, 1, 1};
  marker.BuildFrameUV(1.0f, 1.0f);
  marker.textureSlot = SLOT;
  dxTextureHandles[SLOT] = HANDLE;
  for (const uint8_t stippled : {0, 1}) {
    SCOPED_TRACE(static_cast<int>(stippled));
    dxStippledAlpha = stippled;
    dxRgbFromVertices();
    dxForgetEngineState();
    dev().calls.clear();
    // As the editor leaves it: the reach markers before cleared the translucency bits.
    gRenderState = 0;
    gConstantColor = 0x80FFFFFFu;
    beginEditorPass(EditorPass::RangeMarker);
    ASSERT_TRUE(marker.Draw(0.0f, 0.0f, -10.0f, 15.0f, 0, true));
    endEditorPass(EditorPass::RangeMarker);
    const auto d = draws();
    ASSERT_EQ(d.size(), 1u);
    for (const PlatTLVertex& v : d[0]->vertices) EXPECT_EQ(v.color, 0x80FFFFFFu);
    auto at = statesAtFirstDraw();
    EXPECT_EQ(at[PRS_ALPHABLENDENABLE], 1u);
    EXPECT_EQ(at[PRS_SRCBLEND], uint32_t{PBLEND_SRCALPHA});
    EXPECT_EQ(at[PRS_DESTBLEND], uint32_t{PBLEND_INVSRCALPHA});
    const RS after = statesAfterLastDraw();
    EXPECT_NE(std::find(after.begin(), after.end(), std::make_pair(uint32_t{PRS_ALPHABLENDENABLE}, 0u)), after.end());
  }
  dxStippledAlpha = 0;
}
// One tile in the catalogue, selected, in a slot of the full 256 scale; put back afterwards.
class D3dEditorTiles : public D3dRecording {
 protected:
  void SetUp() override {
    D3dRecording::SetUp();
    savedTile_ = gTileCatalogue[0];
    savedCount_ = gTileCount, savedCurrent_ = gCurrentTile, savedBrush_ = gTileBrush, savedRow_ = gTileChooserRow;
    for (int k = 0; k < 4; ++k) savedScale_[k] = gTextureScale[SLOT][k];
    gTileCatalogue[0] = TILE_DATA{};
    gTileCatalogue[0].firstSlot = SLOT;
    gTileCount = 1;
    gCurrentTile = 0;
    gTileBrush = 0;
    gTileChooserRow = 0;
    gTextureScale[SLOT][0] = gTextureScale[SLOT][1] = 256.0f;
    dxTextureHandles[SLOT] = HANDLE;
    lastTextureNo = -1;
    savedFrame_ = gFrameCounter;
    dev().calls.clear();
  }
  void TearDown() override {
    gFrameCounter = savedFrame_;
    gTileCatalogue[0] = savedTile_;
    gTileCount = savedCount_, gCurrentTile = savedCurrent_, gTileBrush = savedBrush_, gTileChooserRow = savedRow_;
    for (int k = 0; k < 4; ++k) gTextureScale[SLOT][k] = savedScale_[k];
    dxTextureHandles[SLOT] = 0;
    gRenderState = 0;
    gConstantColor = 0;
    D3dRecording::TearDown();
  }
  TILE_DATA savedTile_{};
  int32_t savedCount_ = 0, savedCurrent_ = 0, savedBrush_ = 0, savedRow_ = 0;
  float savedScale_[4] = {};
  int32_t savedFrame_ = 0;
};

// The chooser's square shows the whole texture: its corners take exactly 0 and 1.
TEST_F(D3dEditorTiles, TheChoosersSquareMapsTheWholeTexture) {
  drawListChooser(-1);
  const auto d = draws();
  ASSERT_EQ(d.size(), 1u);
  ASSERT_EQ(d[0]->vertices.size(), 4u);
  const float u[4] = {0, 1, 1, 0}, v[4] = {0, 0, 1, 1};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(d[0]->vertices[k].tu, u[k]) << k;
    EXPECT_EQ(d[0]->vertices[k].tv, v[k]) << k;
  }
  EXPECT_FLOAT_EQ(d[0]->vertices[2].sx - d[0]->vertices[0].sx, 48.0f);
}

// The chooser's squares are flat, take no colour channel from the vertices and draw unblended under a
// constant of half-alpha white (also under the stippled fall-back), each square's quad after the blend is
// turned off and the blend off after the last; the corner preview only selects its texture and draws, in
// the state the editor frame left.
// The preview's corners are the floor's normalised orientation set, taken as they stand: a mirrored set
// keeps its negative coordinates.
TEST_F(D3dEditorTiles, ThePreviewTakesTheNormalisedOrientationSet) {
  for (const int brush : {0, 4, 13}) {
    SCOPED_TRACE(brush);
    gTileBrush = brush;
    dev().calls.clear();
    drawTilePreview();
    ASSERT_EQ(draws().size(), 1u);
    const std::vector<PlatTLVertex>& v = draws().front()->vertices;
    ASSERT_EQ(v.size(), 4u);
    for (int k = 0; k < 4; ++k) {
      EXPECT_NEAR(v[k].tu, dxTileRotationUV(brush)[k][0], 1e-6f) << k;
      EXPECT_NEAR(v[k].tv, dxTileRotationUV(brush)[k][1], 1e-6f) << k;
    }
  }
  EXPECT_LT(dxTileRotationUV(4)[0][0], 0.0f);
}

TEST_F(D3dEditorTiles, TheChoosersPassSetsItsStatesAndThePreviewNone) {
  for (uint8_t stippled : {uint8_t{0}, uint8_t{1}}) {
    SCOPED_TRACE(static_cast<int>(stippled));
    dxStippledAlpha = stippled;
    dxColorMask = 0xFFFFFFFFu;
    dxSetConstantColor(0xFF102030u);
    lastTextureNo = -1;
    dev().calls.clear();
    drawListChooser(-1);
    ASSERT_EQ(draws().size(), 1u);
    EXPECT_EQ(dxColorMask & 0x00FFFFFFu, 0u);
    RS beforeDraw;
    size_t k = 0;
    for (; k < dev().calls.size() && dev().calls[k].kind != PlatDeviceCall::Draw; ++k)
      if (dev().calls[k].kind == PlatDeviceCall::SetRenderState) beforeDraw.emplace_back(dev().calls[k].a, dev().calls[k].b);
    const auto at = [&](uint32_t state) {
      uint32_t v = 99;
      for (const auto& [s, value] : beforeDraw)
        if (s == state) v = value;
      return v;
    };
    EXPECT_EQ(at(PRS_SHADEMODE), uint32_t{PSHADE_FLAT});
    EXPECT_EQ(at(PRS_ALPHABLENDENABLE), 0u);
    bool blendOffAfter = false;
    for (++k; k < dev().calls.size(); ++k)
      if (dev().calls[k].kind == PlatDeviceCall::SetRenderState && dev().calls[k].a == PRS_ALPHABLENDENABLE)
        blendOffAfter = dev().calls[k].b == 0;
    EXPECT_TRUE(blendOffAfter) << "the blend off after the last square";
    // The chooser's constant; the 2D pass after the scene takes its own.
    dxColorMask = 0;
    dxVertexColor = 0;
    beginEditorPass(EditorPass::ChooserTiles);
    EXPECT_EQ(dxVertexColor, 0x80FFFFFFu);
    endEditorPass(EditorPass::ChooserTiles);
  }
  dxStippledAlpha = 0;
  lastTextureNo = -1;
  dev().calls.clear();
  drawTilePreview();
  ASSERT_EQ(draws().size(), 1u);
  for (const auto& [state, value] : states()) EXPECT_EQ(state, uint32_t{PRS_TEXTUREHANDLE}) << "state " << state;
  for (const PlatTLVertex& v : draws()[0]->vertices) EXPECT_EQ(v.color, 0x00FFFFFFu);
}

// A chooser tile, and the selected tile's corner preview, whose number carries bit 0x4000 selects the
// slot the ground shows for it: the animated texture of that number, a frame lower every second frame;
// not the effect bitmap of the same number.
TEST_F(D3dEditorTiles, AnAnimatedChooserTileSelectsTheGroundsFrame) {
  constexpr int ENTRY = 7, FLAME_SLOT = 80;
  TextureSprite* const savedSprite = bmpEffects[ENTRY];
  Bitmap* const savedBitmap = gEffectBitmaps[ENTRY];
  TextureSprite sprite;  // loads nothing: its frames are set here
  sprite.frameCount = 2;
  sprite.firstSlot = SLOT;
  Bitmap flame;
  flame.textureSlot = FLAME_SLOT;
  flame.frameCount = 4;
  bmpEffects[ENTRY] = &sprite;
  gEffectBitmaps[ENTRY] = &flame;
  gTileCatalogue[0].firstSlot = ANIMATED_TEXTURE_BIT | ENTRY;
  gTileCatalogue[0].frameCount = -1;
  for (int slot : {SLOT - 1, FLAME_SLOT, FLAME_SLOT - 1}) dxTextureHandles[slot] = 1000u + static_cast<uint32_t>(slot);
  const struct {
    const char* what;
    void (*draw)();
  } squares[] = {{"chooser", [] { drawListChooser(-1); }}, {"preview", drawTilePreview}};
  for (const auto& square : squares) {
    for (const auto& [frame, slot] : {std::pair{0u, SLOT}, std::pair{2u, SLOT - 1}, std::pair{4u, SLOT}}) {
      SCOPED_TRACE(frame);
      SCOPED_TRACE(square.what);
      gFrameCounter = frame;
      lastTextureNo = -1;
      dev().calls.clear();
      square.draw();
      ASSERT_EQ(draws().size(), 1u);
      uint32_t handle = 0;
      for (const auto& [state, value] : states())
        if (state == PRS_TEXTUREHANDLE) handle = value;
      EXPECT_EQ(handle, dxTextureHandles[slot]);
    }
  }
  for (int slot : {SLOT - 1, FLAME_SLOT, FLAME_SLOT - 1}) dxTextureHandles[slot] = 0;
  bmpEffects[ENTRY] = savedSprite;
  gEffectBitmaps[ENTRY] = savedBitmap;
}

// A refused selection or draw of the preview's or the chooser's square ends the program with a report
// from the editor's module of the square, quoting the call.
TEST_F(D3dEditorTiles, RefusedCallsReportFromTheEditorsModules) {
  constexpr int32_t SURFACE_LOST = static_cast<int32_t>(0x887601C2u);
  struct Case {
    const char* name;
    void (*draw)();
    bool refuseSelection;
    const char* file;
    const char* text;
  } cases[] = {
      {"preview selection", drawTilePreview, true, "..\\editor.cpp",
       "device->SetRenderState(D3DRENDERSTATE_TEXTUREHANDLE,dxTextureHandles[txtNo])"},
      {"preview draw", drawTilePreview, false, "..\\editor.cpp", DX_QUAD_DRAW_TEXT},
      {"chooser selection", [] { drawListChooser(-1); }, true, "..\\editor2.cpp",
       "device->SetRenderState(D3DRENDERSTATE_TEXTUREHANDLE,dxTextureHandles[txtNo])"},
      {"chooser draw", [] { drawListChooser(-1); }, false, "..\\editor2.cpp", DX_QUAD_DRAW_TEXT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FatalCapture fatal;
    lastTextureNo = -1;
    (c.refuseSelection ? dev().textureHandleResult : dev().drawResult) = SURFACE_LOST;
    c.draw();
    dxFlushTriangles();
    dev().textureHandleResult = dev().drawResult = 0;
    EXPECT_TRUE(reportedFrom(fatal.fatalMessage(), c.file, c.text));
  }
}
}  // namespace
