// The Direct3D-style rocket bodies on the recording device: solid in the rocket's colour, not added to the
// frame as the glows around them are; the heat-guided missile's body writes depth, and so does a guided or
// alien rocket's after its trail (whose drawing ends with depth writes on), but not without one.
#include "tests/render_d3d/d3d_model_fixture.h"

#include <algorithm>
#include <map>

#include "logic/alien_weapons.h"
#include "logic/bitmap.h"
#include "logic/effect_models.h"
#include "logic/rockets.h"
#include "logic/trails.h"
#include "robots/free_object.h"

// The heat-guided missile's glow: its size, and the vertical displacement only the Glide-style build reads.
extern float guided_rocket_glow_size, guided_rocket_vglow_displacement;

namespace {
class D3dRocketBody : public D3dModel {
 protected:
  void SetUp() override {
    D3dModel::SetUp();
    ASSERT_NO_FATAL_FAILURE(
        load("robots\\kvwalker.txt", "robots\\kvwalker.msh", "robots\\kvwalker.msa", 2.0f, 2500.0f));
  }
  // The walker's files serve as the rocket's effect model.
  void loadRocketModel() {
    const ScopedTempDir& files = modelDir();
    files.write("effect/rocket.txt", files.read("robots/kvwalker.txt"));
    files.write("effect/rocket.msh", files.read("robots/kvwalker.msh"));
    files.write("effect/rocket.msa", files.read("robots/kvwalker.msa"));
    ASSERT_TRUE(loadEffectModel(EffectModel::Rocket)) << log();
  }
  // A heat-guided missile at the view's centre flying along x, drawn and gone; the device's calls are
  // those of its drawing.
  void drawMissileAtTheCentre() {
    const float start[3] = {0.0f, 0.0f, 0.0f}, target[3] = {1000.0f, 0.0f, 0.0f};
    auto* rocket = new TrailedRocket(nullptr, 0, start, 0, target);
    dev().calls.clear();
    rocket->Draw();
    dxFlushTriangles();
    delete rocket;
  }
};

// The blend and depth-write states in force at the first draw of the recorded calls.
struct AtFirstDraw {
  uint32_t blend, zwrite;
};
AtFirstDraw statesAtDraw(const std::vector<PlatDeviceCall>& calls, uint32_t zwriteBefore, uint32_t colour) {
  AtFirstDraw at{1, zwriteBefore};
  for (const PlatDeviceCall& c : calls) {
    if (c.kind == PlatDeviceCall::Draw && !c.indices.empty() && c.vertices[c.indices[0]].color == colour) break;
    if (c.kind != PlatDeviceCall::SetRenderState) continue;
    if (c.a == PRS_ALPHABLENDENABLE) at.blend = c.b;
    if (c.a == PRS_ZWRITEENABLE) at.zwrite = c.b;
  }
  return at;
}

TEST_F(D3dRocketBody, TheBodyIsSolidInItsColourAndWritesDepthInTheSolidLookOrAfterATrail) {
  struct Case {
    uint32_t colour;
    EffectLook look;
    bool afterTrail, scaled;
    uint32_t zwrite, zwriteBefore;
  };
  for (const Case& k : {Case{0xFFFFFFFFu, EffectLook::Body, false, false, 0u, 0u},
                        Case{0xFF3080F0u, EffectLook::Body, false, false, 0u, 1u},
                        Case{0xFF3080F0u, EffectLook::Body, true, false, 1u, 0u},
                        Case{0xFF3080F0u, EffectLook::Body, true, true, 1u, 0u},
                        Case{0xFF3080F0u, EffectLook::Body, false, true, 0u, 1u},
                        Case{0xFFFFFFFFu, EffectLook::Solid, false, false, 1u, 0u},
                        Case{0xFF3080F0u, EffectLook::Solid, false, false, 1u, 1u}}) {
    const uint32_t colour = k.colour;
    SCOPED_TRACE(testing::Message() << static_cast<int>(k.look) << " after trail " << k.afterTrail << " scaled "
                                    << k.scaled);
    // The free objects' pass leaves depth writes and blending as its objects set them: additive here.
    dxBeginAdditive();
    dxSetRenderState(PRS_ZWRITEENABLE, k.zwriteBefore);
    dev().calls.clear();
    RocketBody body;
    body.colour = colour;
    body.look = k.look;
    body.afterTrail = k.afterTrail;
    body.scaled = k.scaled;
    body.scale = 1.5f;
    drawRocketBodyModel(model_, body);
    const auto d = draws();
    ASSERT_FALSE(d.empty());
    for (const PlatDeviceCall* c : d)
      for (uint16_t i : c->indices) ASSERT_EQ(c->vertices[i].color, colour);
    const AtFirstDraw at = statesAtDraw(dev().calls, k.zwriteBefore, colour);
    EXPECT_EQ(at.blend, 0u) << "not added";
    EXPECT_EQ(at.zwrite, k.zwrite);
  }
}

// A guided or alien rocket drawn whole: its body writes depth when the rocket has a trail (drawn just
// before it), not when it has none.
TEST_F(D3dRocketBody, AGuidedOrAlienRocketsBodyWritesDepthAfterItsTrail) {
  ASSERT_NO_FATAL_FAILURE(loadRocketModel());
  lookAtOrigin(2500.0f);
  const float savedScale = alien_rocket_scale;
  alien_rocket_scale = 1.0f;
  const float start[3] = {0.0f, 0.0f, 0.0f}, target[3] = {1000.0f, 0.0f, 0.0f};
  for (const bool alien : {false, true})
    for (const bool withTrail : {true, false}) {
      SCOPED_TRACE(testing::Message() << (alien ? "alien" : "guided") << (withTrail ? " with" : " without")
                                      << " a trail");
      GuidedRocket* rocket = alien ? new AlienRocket(nullptr, 0, start, 0, target, 0)
                                   : new GuidedRocket(nullptr, 0, start, 0, target, 0);
      rocket->glowColour = 0x123456u;
      const float at[3] = {0.0f, 0.0f, -25.0f};
      if (withTrail) rocket->trail = new FireTrail(8, at);
      dxSetRenderState(PRS_ZWRITEENABLE, 0);
      dxForgetEngineState();
      dev().calls.clear();
      rocket->Draw();
      dxFlushTriangles();
      delete rocket->trail;
      rocket->trail = nullptr;
      delete rocket;
      bool bodyDrawn = false;
      for (const PlatDeviceCall* c : draws())
        bodyDrawn = bodyDrawn || (!c->indices.empty() && c->vertices[c->indices[0]].color == 0x00123456u);
      ASSERT_TRUE(bodyDrawn) << "the rocket at the view's centre is drawn";
      const AtFirstDraw body = statesAtDraw(dev().calls, 0, 0x00123456u);
      EXPECT_EQ(body.blend, 0u);
      EXPECT_EQ(body.zwrite, withTrail ? 1u : 0u);
      // The glow ends the drawing with depth writes on and no blend, for the drawing after the rocket.
      std::map<uint32_t, uint32_t> last;
      for (const auto& st : states()) last[st.first] = st.second;
      EXPECT_EQ(last[PRS_ZWRITEENABLE], 1u);
      EXPECT_EQ(last[PRS_ALPHABLENDENABLE], 0u);
    }
  alien_rocket_scale = savedScale;
}

// The heat-guided missile is placed at its own height for the view test, its body drawn 25 units lower:
// near the view's edge the missile is drawn exactly when its own height is in view.
TEST_F(D3dRocketBody, TheHeatGuidedMissileIsPlacedAtItsOwnHeight) {
  ASSERT_NO_FATAL_FAILURE(loadRocketModel());
  Animat* model = effectModel(EffectModel::Rocket);
  ASSERT_NE(model, nullptr);
  lookAtOrigin(2500.0f);
  // Heights where the two placements disagree: one in view, the other not.
  std::vector<float> edges;
  for (float z = -6000.0f; z < 6000.0f; z += 5.0f) {
    const bool here = model->SetPlacement(0.0f, 0.0f, z, 128, 0, 0) != 0;
    const bool lower = model->SetPlacement(0.0f, 0.0f, z - 25.0f, 128, 0, 0) != 0;
    if (here != lower) edges.push_back(z);
  }
  ASSERT_FALSE(edges.empty());
  for (float z : {edges.front(), edges.back()}) {
    SCOPED_TRACE(z);
    const bool inView = model->SetPlacement(0.0f, 0.0f, z, 128, 0, 0) != 0;
    const float start[3] = {0.0f, 0.0f, z}, target[3] = {1000.0f, 0.0f, z};
    auto* rocket = new TrailedRocket(nullptr, 0, start, 0, target);
    dev().calls.clear();
    rocket->Draw();
    dxFlushTriangles();
    // A missile out of view calls the device not at all; one in view sets its body's states at least.
    EXPECT_EQ(!dev().calls.empty(), inView);
    delete rocket;
  }
}

// The heat-guided missile's body goes out solid in white with alpha 0, the constant its drawing sets.
TEST_F(D3dRocketBody, TheHeatGuidedMissilesBodyIsWhiteWithAlphaZero) {
  ASSERT_NO_FATAL_FAILURE(loadRocketModel());
  lookAtOrigin(2500.0f);
  drawMissileAtTheCentre();
  const auto d = draws();
  ASSERT_FALSE(d.empty()) << "the missile at the view's centre is drawn";
  // The body is the first draw; the trail and the glow follow it.
  ASSERT_FALSE(d.front()->indices.empty());
  for (uint16_t i : d.front()->indices) ASSERT_EQ(d.front()->vertices[i].color, 0x00FFFFFFu);
}

// The heat-guided missile's glow lies at its level above the missile, behind it by its displacement: its
// vertical displacement (the Glide-style build's) does not lift it here.
TEST_F(D3dRocketBody, TheHeatGuidedMissilesGlowIsNotLiftedByItsVerticalDisplacement) {
  ASSERT_NO_FATAL_FAILURE(loadRocketModel());
  lookAtOrigin(2500.0f);
  const float saved = guided_rocket_vglow_displacement, savedSize = guided_rocket_glow_size;
  guided_rocket_glow_size = 60.0f;
  // Every effect sprite a square picture, the glow's among them.
  Bitmap glow;
  glow.width = glow.height = 64;
  glow.cellWidth = glow.cellHeight = 64;
  glow.frameCount = 1;
  glow.frameRect[0] = BitmapFrameRect{0, 0, 1, 1};
  glow.BuildFrameUV(1.0f, 1.0f);
  glow.textureSlot = 5;
  for (Bitmap*& b : gEffectBitmaps) b = &glow;
  std::vector<std::vector<PlatTLVertex>> drawn[2];
  for (int k = 0; k < 2; ++k) {
    guided_rocket_vglow_displacement = k == 0 ? 0.0f : 200.0f;
    drawMissileAtTheCentre();
    for (const PlatDeviceCall* d : draws()) drawn[k].push_back(d->vertices);
  }
  guided_rocket_vglow_displacement = saved;
  guided_rocket_glow_size = savedSize;
  for (Bitmap*& b : gEffectBitmaps) b = nullptr;
  ASSERT_GT(drawn[0].size(), 1u) << "the body and its glow";
  ASSERT_EQ(drawn[0].size(), drawn[1].size());
  for (size_t i = 0; i < drawn[0].size(); ++i) {
    ASSERT_EQ(drawn[0][i].size(), drawn[1][i].size()) << i;
    for (size_t v = 0; v < drawn[0][i].size(); ++v) {
      EXPECT_EQ(drawn[0][i][v].sx, drawn[1][i][v].sx) << i << " " << v;
      EXPECT_EQ(drawn[0][i][v].sy, drawn[1][i][v].sy) << i << " " << v;
    }
  }
}

// The heat-guided missile's glow ends its drawing as the other rockets' do: depth writes on, no blend.
TEST_F(D3dRocketBody, TheHeatGuidedMissileEndsWithDepthWritesOnAndNoBlend) {
  ASSERT_NO_FATAL_FAILURE(loadRocketModel());
  lookAtOrigin(2500.0f);
  const float start[3] = {0.0f, 0.0f, 0.0f}, target[3] = {1000.0f, 0.0f, 0.0f};
  auto* rocket = new TrailedRocket(nullptr, 0, start, 0, target);
  dxSetRenderState(PRS_ZWRITEENABLE, 0);
  dxForgetEngineState();
  dev().calls.clear();
  rocket->Draw();
  dxFlushTriangles();
  delete rocket;
  ASSERT_FALSE(draws().empty()) << "the missile at the view's centre is drawn";
  std::map<uint32_t, uint32_t> last;
  for (const auto& st : states()) last[st.first] = st.second;
  EXPECT_EQ(last[PRS_ZWRITEENABLE], 1u);
  EXPECT_EQ(last[PRS_ALPHABLENDENABLE], 0u);
}

// Each rocket ends its drawing opaque and writing depth: the guided and the alien rocket end the blend
// first and then turn depth writes on, the heat-guided missile the other way round.
TEST_F(D3dRocketBody, EachRocketEndsItsBlendAndDepthWritesInItsOwnOrder) {
  ASSERT_NO_FATAL_FAILURE(loadRocketModel());
  lookAtOrigin(2500.0f);
  const float start[3] = {0.0f, 0.0f, 0.0f}, target[3] = {1000.0f, 0.0f, 0.0f};
  struct Case {
    const char* name;
    FreeObject* (*make)(const float*, const float*);
    bool depthFirst;
  };
  const Case cases[] = {
      {"guided", [](const float* s, const float* t) -> FreeObject* { return new GuidedRocket(nullptr, 0, s, 0, t, 0); },
       false},
      {"alien", [](const float* s, const float* t) -> FreeObject* { return new AlienRocket(nullptr, 0, s, 0, t, 0); },
       false},
      {"heat-guided", [](const float* s, const float* t) -> FreeObject* { return new TrailedRocket(nullptr, 0, s, 0, t); },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreeObject* rocket = c.make(start, target);
    dev().calls.clear();
    rocket->Draw();
    dxFlushTriangles();
    delete rocket;
    ASSERT_FALSE(draws().empty()) << "the rocket at the view's centre is drawn";
    const RS s = states();
    const auto blendOff = std::find(s.rbegin(), s.rend(), std::make_pair(uint32_t{PRS_ALPHABLENDENABLE}, 0u));
    const auto depthOn = std::find(s.rbegin(), s.rend(), std::make_pair(uint32_t{PRS_ZWRITEENABLE}, 1u));
    ASSERT_NE(blendOff, s.rend());
    ASSERT_NE(depthOn, s.rend());
    // Counted from the end, the one set first lies further from it.
    EXPECT_EQ(depthOn > blendOff, c.depthFirst);
  }
}
}  // namespace
