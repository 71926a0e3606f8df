// The menu scenes and scene meshes of the Direct3D-style build on the recording device: faces in runs of
// one texture, the logos' fire added and the depth cleared after it, the entries' letters added without
// a depth test, and the states put back.
#include "tests/render_d3d/d3d_fixture.h"
#include "tests/support/fatal_capture.h"
#include "tests/support/sample_models.h"

#include <algorithm>
#include <cmath>

namespace {
class D3dMenu : public D3dRecording, public sample_models::SampleModelTest {
 protected:
  void SetUp() override {
    D3dRecording::SetUp();
    setUpModels();
    dxZmul = 1.0f / 40000.0f;
    dx_new_zmult = 1.0f;
    ASSERT_TRUE(initMenuScene()) << log();
    // A font of one glyph shape for every character.
    font_.sheetWidth = font_.sheetHeight = 256;
    font_.spacing = 1;
    for (auto& g : font_.glyph) {
      g[0] = 0, g[1] = 0, g[2] = 16, g[3] = 16, g[4] = 16, g[5] = 0;
    }
    trumna_text_width = 1.0f;
    trumna_text_height = 20.0f;
    trumna_text_space = 0;
    lastTextureNo = -1;
    dev().calls.clear();
  }
  void TearDown() override {
    gMenuFont = nullptr;
    dx_new_zmult = 0.0f;
    tearDownModels();
    D3dRecording::TearDown();
  }
  // Index in the call list of the first call of a kind (with a state and value for render states) at
  // or after `from`; the list's size when there is none.
  size_t find(PlatDeviceCall::Kind kind, size_t from = 0, uint32_t state = 0, uint32_t value = 0) {
    const auto& c = dev().calls;
    for (size_t i = from; i < c.size(); ++i)
      if (c[i].kind == kind && (kind != PlatDeviceCall::SetRenderState || (c[i].a == state && c[i].b == value)))
        return i;
    return c.size();
  }
  MenuFont font_{};
};

TEST_F(D3dMenu, SceneFacesGoOutInRunsOfOneTexture) {
  // Three projected vertices of the entry's first object are enough for these face lists.
  SceneObject* object = MenuScene[5]->objects[0];
  ASSERT_GE(object->vertexCount, 4);
  const int32_t oneTexture[] = {3, 0, 1, 2, 3, 1, 2, 3, 3, 2, 3, 0, -1, 0, 0, 0};
  transformSceneMesh(*object, oneTexture);
  lastTextureNo = 3;
  drawSceneMesh(oneTexture);
  ASSERT_EQ(draws().size(), 1u);
  EXPECT_EQ(draws()[0]->indices, (std::vector<uint16_t>{0, 1, 2, 1, 2, 3, 2, 3, 0}));
  EXPECT_EQ(draws()[0]->vertices.size(), 4u);
  EXPECT_TRUE(states().empty());

  dev().calls.clear();
  const int32_t alternating[] = {3, 0, 1, 2, 4, 1, 2, 3, 3, 2, 3, 0, -1, 0, 0, 0};
  drawSceneMesh(alternating);
  EXPECT_EQ(draws().size(), 3u);
  EXPECT_EQ(states().size(), 2u);
  EXPECT_EQ(lastTextureNo, 3);

  dev().calls.clear();
  // The end mark first: an empty list.
  drawSceneMesh(alternating + 12);
  EXPECT_TRUE(dev().calls.empty());
  // Faces past the end mark are not drawn.
  const int32_t cut[] = {3, 0, 1, 2, -1, 0, 0, 0, 3, 1, 2, 3};
  drawSceneMesh(cut);
  ASSERT_EQ(draws().size(), 1u);
  EXPECT_EQ(draws()[0]->indices, (std::vector<uint16_t>{0, 1, 2}));
}

// A stray texture word (past the slot table) selects slot 0 as the engine's scene drawing does, and a face
// naming a vertex that was not projected is passed over: neither reads past its table.
TEST_F(D3dMenu, StrayTextureWordsAndUnprojectedVerticesStayInsideTheTables) {
  SceneObject* object = MenuScene[5]->objects[0];
  const uint32_t savedHandle = dxTextureHandles[0];
  dxTextureHandles[0] = 777u;
  const int32_t projected[] = {0x1234, 0, 1, 2, -1, 0, 0, 0};
  transformSceneMesh(*object, projected);
  const int32_t faces[] = {0x1234, 0, 1, 2, 0x1234, 1, 2, 7, -1, 0, 0, 0};
  lastTextureNo = -1;
  drawSceneMesh(faces);
  dxTextureHandles[0] = savedHandle;
  EXPECT_EQ(lastTextureNo, 0);
  const auto& s = states();
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0], std::make_pair(uint32_t{PRS_TEXTUREHANDLE}, 777u));
  ASSERT_EQ(draws().size(), 1u);
  EXPECT_EQ(draws()[0]->indices, (std::vector<uint16_t>{0, 1, 2}));
}

// A refused list of a scene mesh is reported from the scene module.
TEST_F(D3dMenu, ARefusedSceneListIsReported) {
  SceneObject* object = MenuScene[5]->objects[0];
  const int32_t oneTexture[] = {3, 0, 1, 2, -1, 0, 0, 0};
  transformSceneMesh(*object, oneTexture);
  lastTextureNo = 3;
  FatalCapture fatal;
  dev().drawResult = static_cast<int32_t>(0x887601C2u);
  drawSceneMesh(oneTexture);
  dev().drawResult = 0;
  const std::string message = fatal.fatalMessage();
  EXPECT_EQ(message.rfind("render (", 0), 0u) << message;
  EXPECT_NE(message.find(") device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST,D3DVT_TLVERTEX,projected,count,dxIndices,n,"
                         "D3DDP_DONOTCLIP|D3DDP_DONOTUPDATEEXTENTS) Error code 450: "),
            std::string::npos)
      << message;
}

TEST_F(D3dMenu, SceneVerticesCarryDepthLitColourAndTheirOwnCoordinates) {
  drawMenuTrumna(320, 240, 1, "", 1.0f);
  const auto d = draws();
  ASSERT_FALSE(d.empty());
  for (const PlatDeviceCall* c : d)
    for (uint16_t i : c->indices) {
      const PlatTLVertex& v = c->vertices[i];
      ASSERT_GT(v.rhw, 0.0f);
      // rhw is 1 over the depth, sz the depth scaled: their product is the scale.
      EXPECT_NEAR(v.rhw * v.sz, dxZmul * dx_new_zmult, 1e-9);
      EXPECT_EQ(v.color >> 24, 0xFFu);
      EXPECT_EQ(v.specular, 0u);
    }
}

TEST_F(D3dMenu, TheEntrysLettersAreAddedWithoutADepthTest) {
  drawMenuTrumna(320, 240, 0, "", 1.0f);
  const size_t entryDraws = draws().size();
  ASSERT_GT(entryDraws, 0u);
  // Without a font (or a text) the letter state is still set and put back, and no letter is drawn.
  const size_t noDepth = find(PlatDeviceCall::SetRenderState, 0, PRS_ZENABLE, 0);
  ASSERT_LT(noDepth, dev().calls.size());
  EXPECT_EQ(find(PlatDeviceCall::Draw, noDepth), dev().calls.size());
  EXPECT_LT(find(PlatDeviceCall::SetRenderState, noDepth, PRS_ZENABLE, 1), dev().calls.size());

  dev().calls.clear();
  gMenuFont = &font_;
  drawMenuTrumna(320, 240, 0, "AB", 1.0f);
  const size_t letters = find(PlatDeviceCall::SetRenderState, 0, PRS_ZENABLE, 0);
  ASSERT_LT(letters, dev().calls.size());
  // The pointer first, with depth; then one draw per letter, added (the destination kept) and flat.
  EXPECT_LT(find(PlatDeviceCall::Draw), letters);
  EXPECT_LT(find(PlatDeviceCall::SetRenderState, 0, PRS_SHADEMODE, PSHADE_FLAT), letters);
  EXPECT_LT(find(PlatDeviceCall::SetRenderState, 0, PRS_DESTBLEND, PBLEND_ONE), letters);
  size_t letterDraws = 0;
  for (size_t i = letters; i < dev().calls.size(); ++i) letterDraws += dev().calls[i].kind == PlatDeviceCall::Draw;
  EXPECT_EQ(letterDraws, 2u);
  EXPECT_EQ(draws().size(), entryDraws + 2);
  // The solid scene state at the end.
  const RS s = states();
  EXPECT_EQ(s.back(), std::make_pair(uint32_t{PRS_ZENABLE}, 1u));
  EXPECT_NE(std::find(s.end() - 4, s.end(), std::make_pair(uint32_t{PRS_ALPHABLENDENABLE}, 0u)), s.end());
}

// Without their scenes (a failed menu scene load) the logos and the entry draw nothing and set no state.
TEST_F(D3dMenu, WithoutTheScenesNothingIsDrawnOrSet) {
  resetMenuSceneForTests();
  drawMenuLogos(0, 0, 0, 1.0f);
  drawMenuTrumna(320, 240, 0, "AB", 1.0f);
  drawMenuTrumna(320, 240, 1, "AB", 1.0f);
  EXPECT_TRUE(dev().calls.empty());
}

TEST_F(D3dMenu, ATinyEntryChangesNothing) {
  drawMenuTrumna(320, 240, 1, "AB", 0.0099f);
  EXPECT_TRUE(dev().calls.empty());
}

TEST_F(D3dMenu, TheLogoFireIsAddedAndTheDepthClearedAfterIt) {
  for (const bool stippled : {false, true}) {
  SCOPED_TRACE(stippled ? "stippled fall-back" : "blended");
  // Without blending the additive fire takes the stippled fall-back; its vertices stay opaque all the same.
  noBlending = stipple = stippled;
  dev().calls.clear();
  drawMenuLogos(0, 0, 0, 1.0f);
  const size_t additive = find(PlatDeviceCall::SetRenderState, 0, PRS_DESTBLEND, PBLEND_ONE);
  const size_t noWrites = find(PlatDeviceCall::SetRenderState, 0, PRS_ZWRITEENABLE, 0);
  const size_t clear = find(PlatDeviceCall::Clear);
  ASSERT_LT(clear, dev().calls.size());
  // Logo a before the fire, the fire between the blend and the clear, logo b's rest after it with depth writes.
  EXPECT_LT(find(PlatDeviceCall::Draw), additive);
  EXPECT_LT(noWrites, clear);
  const size_t fire = find(PlatDeviceCall::Draw, std::max(additive, noWrites));
  EXPECT_LT(fire, clear);
  const size_t writes = find(PlatDeviceCall::SetRenderState, clear, PRS_ZWRITEENABLE, 1);
  ASSERT_LT(writes, dev().calls.size());
  EXPECT_LT(find(PlatDeviceCall::Draw, writes), dev().calls.size());
  // The fire's vertices are opaque: their alpha lets the additive blend take the whole colour.
  for (uint16_t i : dev().calls[fire].indices) EXPECT_EQ(dev().calls[fire].vertices[i].color >> 24, 0xFFu);
  }
  noBlending = stipple = false;
}
}  // namespace
