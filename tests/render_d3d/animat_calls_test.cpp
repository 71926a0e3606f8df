// The animated-model renderers of the Direct3D-style build on the recording device: records written once
// per run, batches by texture over one numbering, the colour of each member, the clip road's choice.
#include "tests/render_d3d/d3d_model_fixture.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>

#include "battlefield/main_bases.h"
#include "engine3d/animat_shading.h"
#include "engine3d/mesh_types.h"
#include "engine3d/camera.h"
#include "engine3d/clip.h"
#include "engine3d/mesh_draw.h"
#include "engine3d/mesh_object.h"
#include "engine3d/render_counters.h"
#include "logic/effect_look.h"
#include "render/render.h"
#include "ui/grid_markers.h"
#include "ui/view.h"

namespace {
class D3dAnimat : public D3dModel {
 protected:
  void SetUp() override {
    D3dModel::SetUp();
    ASSERT_NO_FATAL_FAILURE(
        load("robots\\kvwalker.txt", "robots\\kvwalker.msh", "robots\\kvwalker.msa", 2.0f, 2500.0f));
    walker_ = model_;
    dxZmul = 1.0f / 1000.0f;
    gHideAnimats = 0;
    gConstantColor = 0x40FFFFFFu;
    // The lit members' alpha is the build's constant alpha.
    dxSetConstantColor(0x40FFFFFFu);
    lastTextureNo = -1;
    // The model's two materials: their slots and handles.
    for (int j = 0; j < walker_->mesh->faceCount; ++j) slots_.insert(walker_->mesh->faces[j].texture);
    dev().calls.clear();
  }
  void TearDown() override {
    gHideAnimats = 0;
    gConstantColor = 0xFFFFFFFFu;
    D3dModel::TearDown();
  }
  int handleCount() {
    int n = 0;
    for (const auto& s : states()) n += s.first == PRS_TEXTUREHANDLE;
    return n;
  }
  int slotOfHandle(uint32_t h) const {
    for (int s : slots_)
      if (dxTextureHandles[s] == h) return s;
    return -2;
  }
  // The walk's frame 5 at (0, 0, 0), wholly inside the view.
  int drawWalk(int (Animat::*member)(float, float, float, int, int, int, const uint8_t*, int), int code = 1024) {
    return (walker_->*member)(0.0f, 0.0f, 0.0f, 20, 0, 5, nullptr, code);
  }
  // Every vertex colour the recorded draws carry, in order, masked by `mask`.
  std::vector<uint32_t> drawnColours(uint32_t mask = 0xFFFFFFFFu) {
    std::vector<uint32_t> colours;
    for (const PlatDeviceCall* call : draws())
      for (const PlatTLVertex& v : call->vertices) colours.push_back(v.color & mask);
    return colours;
  }
  Animat* walker_ = nullptr;
  std::set<int> slots_;
};

TEST_F(D3dAnimat, WhollyVisibleModelGoesOutInBatchesOverOneNumberingPerPart) {
  ASSERT_EQ(walker_->SetPlacement(0.0f, 0.0f, 0.0f, 20, 0, 5), 1024);
  ASSERT_EQ(slots_.size(), 2u);
  const int triangles = gTrianglesPerFrame, clipped = gClippedTriangles;
  ASSERT_EQ(drawWalk(&Animat::Draw), 1);
  EXPECT_EQ(gClippedTriangles, clipped);  // not the clip road
  const std::vector<const PlatDeviceCall*> d = draws();
  // Two parts: the legs in one texture, the torso in two (hull, then the gun): three batches.
  ASSERT_EQ(d.size(), 3u);
  size_t indices = 0;
  for (const PlatDeviceCall* c : d) {
    indices += c->indices.size();
    for (uint16_t i : c->indices) ASSERT_LT(i, c->vertices.size());
  }
  EXPECT_EQ(static_cast<int>(indices / 3), gTrianglesPerFrame - triangles);
  // The torso's second batch is drawn over the records of its first batch too.
  EXPECT_GT(d[2]->vertices.size(), d[1]->vertices.size());
  for (size_t k = 0; k < d[1]->vertices.size(); ++k) EXPECT_EQ(d[2]->vertices[k].sx, d[1]->vertices[k].sx);
  // A record is written once and indexed by every face that uses it.
  EXPECT_LT(d[0]->vertices.size(), d[0]->indices.size());
  for (const PlatDeviceCall* c : d)
    for (const PlatTLVertex& v : c->vertices) {
      EXPECT_NEAR(v.sz * v.rhw, 12.0f * dxZmul, 1e-6f);
      EXPECT_EQ(v.color >> 24, 0x40u);  // lit: the light sums with the constant alpha
      EXPECT_EQ(std::nearbyint(v.tu * 256.0f), v.tu * 256.0f);
    }
  // The first face sets its texture before anything is drawn; the last one set is remembered.
  const RS s = states();
  ASSERT_FALSE(s.empty());
  EXPECT_EQ(handleCount(), 3);
  uint32_t lastHandle = 0;
  for (const auto& st : s)
    if (st.first == PRS_TEXTUREHANDLE) lastHandle = st.second;
  EXPECT_EQ(lastTextureNo, slotOfHandle(lastHandle));
  EXPECT_EQ(dev().calls.front().kind, PlatDeviceCall::SetRenderState);
}

TEST_F(D3dAnimat, TheCurrentTextureIsNotSetAgain) {
  ASSERT_EQ(drawWalk(&Animat::Draw), 1);
  dev().calls.clear();
  // The gun's texture is the legs' too: the legs go out with no change, the torso changes twice.
  ASSERT_EQ(drawWalk(&Animat::Draw), 1);
  EXPECT_EQ(handleCount(), 2);
  ASSERT_FALSE(dev().calls.empty());
  EXPECT_EQ(dev().calls.front().kind, PlatDeviceCall::Draw);
}

TEST_F(D3dAnimat, EffectMembersColourEveryVertexWithTheConstant) {
  struct Case {
    bool stippled;
    uint32_t constant, expected;
  } cases[] = {{false, 0x9020C0F0u, 0x9020C0F0u}, {true, 0x9020C0F0u, 0x8020C0F0u}};
  for (const Case& c : cases) {
    for (int code : {1024, -1}) {
      dev().calls.clear();
      dxStippledAlpha = c.stippled;
      gConstantColor = c.constant;
      float x = 0.0f;
      // Far enough to the side the walker crosses the view's edge: the clip road.
      while (code != 1024 && x < 10000.0f && walker_->SetPlacement(x, 0.0f, 0.0f, 20, 0, 5) == 1024) x += 50.0f;
      const int placed = walker_->SetPlacement(x, 0.0f, 0.0f, 20, 0, 5);
      ASSERT_EQ(placed == 1024, code == 1024) << placed;
      ASSERT_NE(placed, 0);
      ASSERT_EQ(walker_->DrawEffect(x, 0.0f, 0.0f, 20, 0, 5, nullptr, code), 1);
      const std::vector<const PlatDeviceCall*> d = draws();
      ASSERT_FALSE(d.empty()) << code;
      for (const PlatDeviceCall* call : d)
        for (uint16_t i : call->indices) ASSERT_EQ(call->vertices[i].color, c.expected) << code;
    }
  }
  dxStippledAlpha = 0;
}

TEST_F(D3dAnimat, NoTextureMemberDrawsEachRunUnderTheCallersTexture) {
  lastTextureNo = 77;
  ASSERT_EQ(drawWalk(&Animat::DrawNoTexture), 1);
  EXPECT_EQ(handleCount(), 0);
  EXPECT_EQ(draws().size(), 2u);  // one list per part
  EXPECT_EQ(lastTextureNo, 77);
}

TEST_F(D3dAnimat, HiddenOrOutsideModelsTouchNothing) {
  lastTextureNo = 5;
  gHideAnimats = 1;
  EXPECT_EQ(drawWalk(&Animat::Draw), 0);
  gHideAnimats = 0;
  EXPECT_EQ(drawWalk(&Animat::Draw, 0), 0);
  EXPECT_TRUE(dev().calls.empty());
  EXPECT_EQ(lastTextureNo, 5);
}

// A scaled member decides on the clip road by itself even for a model well inside the view; 1024 from
// the caller takes the direct road.
TEST_F(D3dAnimat, ScaledMemberTakesTheDirectRoadOnlyWhenTold) {
  ASSERT_EQ(walker_->SetPlacement(0.0f, 0.0f, 0.0f, 20, 0, 5), 1024);
  const int clipped = gClippedTriangles;
  ASSERT_EQ(walker_->DrawScaled(0.0f, 0.0f, 0.0f, 20, 0, 5, nullptr, 1.0f, 1.0f, 1.0f, -1), 1);
  EXPECT_GT(gClippedTriangles, clipped);
  const int after = gClippedTriangles;
  dev().calls.clear();
  ASSERT_EQ(walker_->DrawScaled(0.0f, 0.0f, 0.0f, 20, 0, 5, nullptr, 1.0f, 1.0f, 1.0f, 1024), 1);
  EXPECT_EQ(gClippedTriangles, after);
  EXPECT_EQ(draws().size(), 3u);
}
// The walker placed far enough to the side that it crosses the view's edge (the clip road).
float clipRoadX(Animat* a) {
  float x = 0.0f;
  while (x < 10000.0f && a->SetPlacement(x, 0.0f, 0.0f, 20, 0, 5) == 1024) x += 50.0f;
  return x;
}

// A lit model takes the constant's alpha on either road: one state, one alpha, wherever the model lies;
// the constant is the one word, whether this build's step or the shared drawing code stored it.
TEST_F(D3dAnimat, ALitModelTakesTheConstantsAlphaOnBothRoads) {
  dxRgbFromVertices();
  const float edge = clipRoadX(walker_);
  ASSERT_NE(walker_->SetPlacement(edge, 0.0f, 0.0f, 20, 0, 5), 1024);
  struct Case {
    bool stippled, storedByEngine;
    uint32_t alpha;
  } cases[] = {{false, false, 0x40u}, {true, false, 0x80u}, {false, true, 0x40u}, {true, true, 0x80u}};
  for (const Case& c : cases) {
    dxStippledAlpha = c.stippled;
    if (c.storedByEngine) {
      dxSetConstantColor(0xFF123456u);
      gConstantColor = 0x40FFFFFFu;
    } else {
      gConstantColor = 0xFF123456u;
      dxSetConstantColor(0x40FFFFFFu);
    }
    for (float x : {0.0f, edge}) {
      dev().calls.clear();
      ASSERT_EQ(walker_->Draw(x, 0.0f, 0.0f, 20, 0, 5, nullptr, -1), 1);
      ASSERT_FALSE(draws().empty());
      for (const PlatDeviceCall* call : draws())
        for (uint16_t i : call->indices) ASSERT_EQ(call->vertices[i].color >> 24, c.alpha) << "x " << x;
    }
  }
  dxStippledAlpha = 0;
}

// Drawing that asks for the constant colour on the clip road still gets a lit model in its own light
// wholly in view: the lit members take red, green and blue from the light sums.
TEST_F(D3dAnimat, ALitModelInViewKeepsItsLightUnderTheConstantsColour) {
  ASSERT_EQ(drawWalk(&Animat::Draw), 1);
  const std::vector<uint32_t> lit = drawnColours(0x00FFFFFFu);
  ASSERT_FALSE(lit.empty());
  dxSetConstantColor(0x40123456u);
  dxRgbFromConstant();
  dev().calls.clear();
  dxWithOwnStates([this] { walker_->DrawScaled(0.0f, 0.0f, 0.0f, 20, 0, 5, nullptr, 1.0f, 1.0f, 1.0f, 1024); });
  const std::vector<uint32_t> scaled = drawnColours();
  ASSERT_EQ(scaled.size(), lit.size());
  for (size_t i = 0; i < lit.size(); ++i) EXPECT_EQ(scaled[i], 0x40000000u | lit[i]) << i;
}

// A lit model crossing the view's edge keeps its own light too when its caller draws under its own states
// with red, green and blue from the constant (the jet-pack flame): it does not turn to the constant's
// colour as it crosses the edge. The cell markers' bracket still colours it with the flag's colour.
TEST_F(D3dAnimat, ALitModelAcrossTheEdgeKeepsItsLightUnderTheConstantsColour) {
  const float edge = clipRoadX(walker_);
  ASSERT_NE(walker_->SetPlacement(edge, 0.0f, 0.0f, 20, 0, 5), 1024);
  dxRgbFromVertices();
  dxSetConstantColor(0x40FFFFFFu);
  ASSERT_EQ(walker_->Draw(edge, 0.0f, 0.0f, 20, 0, 5, nullptr, -1), 1);
  const std::vector<uint32_t> lit = drawnColours(0x00FFFFFFu);
  ASSERT_FALSE(lit.empty());
  ASSERT_NE(std::count(lit.begin(), lit.end(), 0x123456u), static_cast<long>(lit.size()));
  for (bool stippled : {false, true}) {
    dxStippledAlpha = stippled;
    dxRgbFromConstant();
    dxSetConstantColor(0x40123456u);
    dev().calls.clear();
    dxWithOwnStates([&] { walker_->Draw(edge, 0.0f, 0.0f, 20, 0, 5, nullptr, -1); });
    const std::vector<uint32_t> drawn = drawnColours();
    ASSERT_EQ(drawn.size(), lit.size());
    const uint32_t alpha = stippled ? 0x80000000u : 0x40000000u;
    for (size_t i = 0; i < lit.size(); ++i) EXPECT_EQ(drawn[i], alpha | lit[i]) << i;
  }
  dxStippledAlpha = 0;
  cellMarkerLook(CellMarkerLook::Begin, 0x808080u);
  cellMarkerLook(CellMarkerLook::Marker, 0xFFFF8000u);
  dev().calls.clear();
  ASSERT_EQ(walker_->Draw(edge, 0.0f, 0.0f, 20, 0, 5, nullptr, -1), 1);
  EXPECT_EQ(drawnColours(), std::vector<uint32_t>(lit.size(), 0xFFFF8000u));
  cellMarkerLook(CellMarkerLook::End, 0);
}

// Only the cell markers' bracket gives a lit model wholly in view the constant's colour (each flag's own);
// once the bracket ends the same model shows its light again.
TEST_F(D3dAnimat, OnlyTheCellMarkersColourALitModelInViewWithTheConstant) {
  ASSERT_EQ(drawWalk(&Animat::Draw), 1);
  const std::vector<uint32_t> lit = drawnColours(0x00FFFFFFu);
  ASSERT_FALSE(lit.empty());
  cellMarkerLook(CellMarkerLook::Begin, 0x808080u);
  cellMarkerLook(CellMarkerLook::Marker, 0xFFFF8000u);
  dev().calls.clear();
  ASSERT_EQ(drawWalk(&Animat::Draw), 1);
  EXPECT_EQ(drawnColours(), std::vector<uint32_t>(lit.size(), 0xFFFF8000u));
  cellMarkerLook(CellMarkerLook::End, 0);
  dxSetConstantColor(0x40123456u);
  dxRgbFromConstant();
  dev().calls.clear();
  ASSERT_EQ(drawWalk(&Animat::Draw), 1);
  const std::vector<uint32_t> after = drawnColours();
  ASSERT_EQ(after.size(), lit.size());
  for (size_t i = 0; i < lit.size(); ++i) EXPECT_EQ(after[i], 0x40000000u | lit[i]) << i;
}

// The renderers set no state but the texture handle: the depth and blend states their caller set stay.
TEST_F(D3dAnimat, TheRenderersLeaveTheCallersStates) {
  gRenderState = RS_TEXTURED;  // the engine's word: opaque, depth written
  for (int code : {1024, -1}) {
    for (auto member : {&Animat::Draw, &Animat::DrawEffect, &Animat::DrawNoTexture}) {
      // As a pass of the frame begins: no word turned into states yet, then the caller's own.
      dxForgetEngineState();
      dxBeginAdditive();
      dxSetRenderState(PRS_ZWRITEENABLE, 0);
      dxSetRenderState(PRS_ZENABLE, 1);
      dev().calls.clear();
      ASSERT_EQ(drawWalk(member, code), 1);
      ASSERT_FALSE(draws().empty());
      for (const auto& st : states()) EXPECT_EQ(st.first, uint32_t{PRS_TEXTUREHANDLE}) << "state " << st.first;
    }
  }
  // A word the shared effect code changes afterwards is its state: the next model draws by it.
  gRenderState = RS_TEXTURED | RS_TRANSLUCENT | RS_ADDITIVE;
  dev().calls.clear();
  ASSERT_EQ(drawWalk(&Animat::DrawEffect), 1);
  bool zwriteOff = false;
  for (const auto& st : states()) zwriteOff |= st.first == PRS_ZWRITEENABLE && st.second == 0;
  EXPECT_TRUE(zwriteOff);
  gRenderState = RS_TEXTURED;
  dxEndBlend();
}

// The parts of a robot flying apart fade by the alpha each part's turn left: the clipped faces take it
// from the constant part, under the caller's blend.
TEST_F(D3dAnimat, ScatteredPartsTakeTheLastPartsAlpha) {
  ASSERT_EQ(walker_->partCount, 2);
  dxRgbFromVertices();
  dxSetConstantColor(0xFFFFFFFFu);
  ASSERT_EQ(drawWalk(&Animat::Draw, 15), 1);  // the clip road marks the front faces
  const Point3D offsets[2] = {{0, 0, 0, 0}, {30.0f, 0, 0, 0}};
  const uint8_t alphas[2] = {200, 50};
  for (bool stippled : {false, true}) {
    dxStippledAlpha = stippled;
    dev().calls.clear();
    walker_->DrawScattered(0.0f, 0.0f, 0.0f, 128, offsets, alphas, 0.0f);
    ASSERT_FALSE(draws().empty());
    const uint32_t alpha = stippled ? 0x80u : 50u;
    for (const PlatDeviceCall* call : draws())
      for (uint16_t i : call->indices) ASSERT_EQ(call->vertices[i].color >> 24, alpha);
    EXPECT_EQ(dxColorAlpha(), alpha << 24);
    EXPECT_EQ(dxVertexColor, alpha << 24 | 0x00FFFFFFu);
  }
  dxStippledAlpha = 0;
}
// A robot's flying parts under their look: blended by their alpha over the frame (not added), flat, in the
// constant's white at that alpha, depth writes off; the colour mask and Gouraud shading come back after.
TEST_F(D3dAnimat, FlyingPartsAreBlendedByTheirAlphaInTheConstantsWhite) {
  ASSERT_EQ(walker_->partCount, 2);
  dxRgbFromVertices();
  dxSetConstantColor(0xFFFFFFFFu);
  ASSERT_EQ(drawWalk(&Animat::Draw, 15), 1);
  const Point3D offsets[2] = {{0, 0, 0, 0}, {30.0f, 0, 0, 0}};
  const uint8_t alphas[2] = {200, 50};
  const uint32_t savedState = gRenderState, maskBefore = dxColorMask;
  gRenderState |= RS_TRANSLUCENT | RS_ADDITIVE;
  dev().calls.clear();
  beginEffectLook(EffectLook::Debris);
  walker_->DrawScattered(0.0f, 0.0f, 0.0f, 128, offsets, alphas, 0.0f);
  endEffectLook(EffectLook::Debris);
  gRenderState = savedState;
  ASSERT_FALSE(draws().empty());
  for (const PlatDeviceCall* call : draws())
    for (uint16_t i : call->indices) ASSERT_EQ(call->vertices[i].color, 0x32FFFFFFu);
  std::map<uint32_t, uint32_t> at;  // the states in force at the first draw
  for (const PlatDeviceCall& c : dev().calls) {
    if (c.kind == PlatDeviceCall::Draw) break;
    if (c.kind == PlatDeviceCall::SetRenderState) at[c.a] = c.b;
  }
  EXPECT_EQ(at[PRS_ALPHABLENDENABLE], 1u);
  EXPECT_EQ(at[PRS_SRCBLEND], uint32_t{PBLEND_SRCALPHA});
  EXPECT_EQ(at[PRS_DESTBLEND], uint32_t{PBLEND_INVSRCALPHA}) << "blended, not added";
  EXPECT_EQ(at[PRS_SHADEMODE], uint32_t{PSHADE_FLAT});
  EXPECT_EQ(at[PRS_ZWRITEENABLE], 0u);
  EXPECT_EQ(states().back(), std::make_pair(uint32_t{PRS_SHADEMODE}, uint32_t{PSHADE_GOURAUD}));
  EXPECT_EQ(dxColorMask, maskBefore);
  EXPECT_EQ(dxColorBase(), dxVertexColor & ~dxColorMask);
}

// How the looks of single effects turn the translucent word into device states: the nitrogen grenade is
// flat and added and leaves depth writes as they are, the alien rocket's body is opaque without depth
// writes, a glow is added.
TEST_F(D3dAnimat, EffectLooksTurnTheWordIntoTheirOwnStates) {
  struct Case {
    EffectLook look;
    uint32_t word;
    RS expected;
  } cases[] = {
      {EffectLook::AddedKeepDepth, RS_TRANSLUCENT,
       {{PRS_SHADEMODE, PSHADE_FLAT}, {PRS_ZENABLE, 1}, {PRS_ALPHABLENDENABLE, 1}, {PRS_SRCBLEND, PBLEND_SRCALPHA}, {PRS_DESTBLEND, PBLEND_ONE},
        {PRS_COLORKEYENABLE, 0}}},
      {EffectLook::Body, RS_TRANSLUCENT | RS_ADDITIVE,
       {{PRS_ZENABLE, 1}, {PRS_ZWRITEENABLE, 0}, {PRS_ALPHABLENDENABLE, 0}, {PRS_COLORKEYENABLE, 0}}},
      {EffectLook::Glow, RS_TRANSLUCENT | RS_ADDITIVE,
       {{PRS_ZENABLE, 1}, {PRS_ZWRITEENABLE, 0}, {PRS_ALPHABLENDENABLE, 1}, {PRS_SRCBLEND, PBLEND_SRCALPHA},
        {PRS_DESTBLEND, PBLEND_ONE}, {PRS_COLORKEYENABLE, 0}}},
  };
  const uint32_t savedState = gRenderState;
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.look));
    dxForgetEngineState();
    gRenderState = c.word;
    dev().calls.clear();
    RS during;
    withEffectLook(c.look, [&] {
      dxApplyEngineState();
      during = states();
    });
    EXPECT_EQ(during, c.expected);
  }
  gRenderState = savedState;
  dxForgetEngineState();
}

// What each look leaves for the drawing after it, drawn alone under the added word: the glows, the screen
// glows, the tornado, the alien bolt and a robot's flying parts end with depth writes on and no blend; the
// fire and infector trails turn depth writes on and keep their blend; the grenade ends its blend and leaves
// depth writes alone. The next drawing by the word sets its own states again.
TEST_F(D3dAnimat, EachEffectLookLeavesTheStatesItsDrawingEndsWith) {
  struct Case {
    EffectLook look;
    uint32_t zwrite, blend;
  } cases[] = {
      {EffectLook::Glow, 1, 0},      {EffectLook::ScreenGlow, 1, 0}, {EffectLook::Whirl, 1, 0},
      {EffectLook::LitGlow, 1, 0},   {EffectLook::Debris, 1, 0},
      {EffectLook::FireTrail, 1, 1}, {EffectLook::KeyedGlow, 1, 1},  {EffectLook::AddedKeepDepth, 0, 0},
  };
  const uint32_t savedState = gRenderState, savedMask = dxColorMask;
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.look));
    dxSetRenderState(PRS_ZWRITEENABLE, 0);
    dxForgetEngineState();
    gRenderState = RS_TRANSLUCENT | RS_ADDITIVE;
    dev().calls.clear();
    withEffectLook(c.look, [] { dxApplyEngineState(); });
    std::map<uint32_t, uint32_t> last{{PRS_ZWRITEENABLE, 0u}};
    for (const auto& st : states()) last[st.first] = st.second;
    EXPECT_EQ(last[PRS_ZWRITEENABLE], c.zwrite);
    EXPECT_EQ(last[PRS_ALPHABLENDENABLE], c.blend);
    // The same word applied afterwards is applied afresh: the look's end is not taken for the word's.
    dev().calls.clear();
    dxApplyEngineState();
    std::map<uint32_t, uint32_t> again;
    for (const auto& st : states()) again[st.first] = st.second;
    EXPECT_EQ(again[PRS_ZWRITEENABLE], 0u);
    EXPECT_EQ(again[PRS_ALPHABLENDENABLE], 1u);
  }
  gRenderState = savedState;
  dxColorMask = savedMask;
  dxSetRenderState(PRS_SHADEMODE, PSHADE_GOURAUD);
  dxForgetEngineState();
}

// The main bases' rings are white models tinted per life (the first magenta, then white, then cyan) and
// the top white, each at base_alpha, all through the transparent blend; the constant is the top's after.
TEST_F(D3dAnimat, MainBaseRingsAreTintedPerLifeAndTheTopLeavesItsColour) {
  const int32_t savedAlpha = base_alpha;
  base_alpha = 0x90;
  for (Animat*& r : gBaseRings) r = walker_;
  gBaseTops[0] = walker_;
  MainBase& b = gMainBases[0];
  b.state = BASE_ACTIVE;
  b.position[0] = b.position[1] = b.position[2] = 0.0f;
  struct Case {
    int lives;
    std::vector<uint32_t> colours;
  } cases[] = {{3, {0x90FF00FFu, 0x90FFFFFFu, 0x9000FFFFu, 0x90FFFFFFu}},
               {1, {0x90FF00FFu, 0x90FFFFFFu}},
               // More lives than rings (a level file's count): the three rings, never a fourth.
               {5, {0x90FF00FFu, 0x90FFFFFFu, 0x9000FFFFu, 0x90FFFFFFu}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lives);
    b.lives = c.lives;
    dev().calls.clear();
    drawMainBases();
    // The models one after another: a change of colour starts the next (each model draws in one).
    std::vector<uint32_t> colours;
    uint32_t src = 0, dst = 0;
    for (const PlatDeviceCall& call : dev().calls) {
      if (call.kind == PlatDeviceCall::SetRenderState && call.a == PRS_SRCBLEND) src = call.b;
      if (call.kind == PlatDeviceCall::SetRenderState && call.a == PRS_DESTBLEND) dst = call.b;
      if (call.kind != PlatDeviceCall::Draw) continue;
      EXPECT_EQ(src, uint32_t{PBLEND_ONE});
      EXPECT_EQ(dst, uint32_t{PBLEND_INVSRCCOLOR}) << "the transparent blend";
      for (uint16_t i : call.indices)
        if (colours.empty() || colours.back() != call.vertices[i].color) colours.push_back(call.vertices[i].color);
    }
    EXPECT_EQ(colours, c.colours);
    EXPECT_EQ(dxVertexColor, 0x90FFFFFFu) << "the top's colour";
    EXPECT_EQ(b.drawnActive, 1);
  }
  // A base in no state, and a falling one, keep the byte that says the base was drawn active.
  for (uint8_t state : {uint8_t{BASE_NONE}, uint8_t{BASE_FALLING}}) {
    b.state = state;
    b.drawnActive = 1;
    drawMainBases();
    EXPECT_EQ(b.drawnActive, 1) << int{state};
  }
  b.state = BASE_NONE;
  for (Animat*& r : gBaseRings) r = nullptr;
  gBaseTops[0] = nullptr;
  base_alpha = savedAlpha;
}

// This build's life rings are the white models of effect\base\w\.
TEST_F(D3dAnimat, MainBaseRingsComeFromTheWhiteModels) {
  for (const char* colour : {"g", "y", "r"})
    std::filesystem::remove(modelDir().path() + "/effect/base/baza_" + colour + ".msh");
  const float savedScale = main_base_load_scale, savedTop = cukierek_load_scale;
  main_base_load_scale = cukierek_load_scale = 1.0f;
  InitMainBase();
  for (int i = 0; i < 3; ++i) EXPECT_NE(gBaseRings[i], nullptr) << i << log();
  releaseMainBaseModels();
  main_base_load_scale = savedScale;
  cukierek_load_scale = savedTop;
}

// A wholly visible model none of whose faces turns to the eye sends nothing: not the engine's state word,
// not a texture, not a draw; lastTextureNo stays. In the rest pose and in any other.
TEST_F(D3dAnimat, AModelWithNoFaceInViewSendsNothing) {
  const int normals = walker_->normalEnds[walker_->partCount - 1];
  for (int u = 0; u < normals; ++u) walker_->uniqueNormals[u] = Vector3D{NAN, NAN, NAN, 0};
  for (int j = 0; j < walker_->mesh->faceCount; ++j) {
    Face& f = walker_->mesh->faces[j];
    f.nx = f.ny = f.nz = NAN;
  }
  gRenderState = RS_TEXTURED | RS_TRANSLUCENT | RS_ADDITIVE;
  for (int frame : {walker_->restFrame, 5}) {
    SCOPED_TRACE(frame);
    dxForgetEngineState();
    lastTextureNo = 5;
    dev().calls.clear();
    EXPECT_EQ(walker_->Draw(0.0f, 0.0f, 0.0f, 20, 0, frame, nullptr, 1024), 1);
    EXPECT_TRUE(dev().calls.empty());
    EXPECT_EQ(lastTextureNo, 5);
  }
  gRenderState = RS_TEXTURED;
  lastTextureNo = -1;
}

// On the wholly visible road the records are written from a copy of the placed vertices: each mesh vertex
// the draw handles takes only its stamp, its world position and light staying as they were.
TEST_F(D3dAnimat, TheWhollyVisibleRoadStampsTheMeshVerticesOnly) {
  MeshObject& mesh = *walker_->mesh;
  for (int i = 0; i < mesh.vertexCount; ++i) {
    Vertex& v = mesh.vertices[i];
    v.x = v.y = v.z = 12345.0f;
    v.r = v.g = v.b = 7.0f;
  }
  for (auto member : {&Animat::Draw, &Animat::DrawEffect}) {
    dev().calls.clear();
    ASSERT_EQ(drawWalk(member), 1);
    ASSERT_FALSE(draws().empty());
    int stamped = 0;
    for (int i = 0; i < mesh.vertexCount; ++i) {
      const Vertex& v = mesh.vertices[i];
      stamped += v.stamp == gVertexStamp;
      EXPECT_EQ(v.x, 12345.0f) << i;
      EXPECT_EQ(v.z, 12345.0f) << i;
      EXPECT_EQ(v.g, 7.0f) << i;
    }
    EXPECT_GT(stamped, 0);
    // The records themselves are placed: on the screen, not at the sentinel.
    for (const PlatDeviceCall* d : draws())
      for (uint16_t k : d->indices) {
        EXPECT_GE(d->vertices[k].sx, 0.0f);
        EXPECT_LE(d->vertices[k].sx, 640.0f);
      }
  }
}
}  // namespace
