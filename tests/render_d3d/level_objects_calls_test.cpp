// Level objects of the Direct3D-style build on the recording device: the level switch's glow model,
// additive in the constant grey with depth writes off, nothing at all while its brightness is 0; the
// flying mine's glow fading at the end of its flight; the dust cloud's blend.
#include "tests/render_d3d/d3d_model_fixture.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include "battlefield/soul_dust.h"
#include "battlefield/switches.h"
#include "battlefield/taran.h"
#include "battlefield/weather.h"
#include "core/adjust.h"
#include "engine3d/pixel_format.h"
#include "engine3d/scene.h"
#include "engine3d/texture_slots.h"
#include "logic/flying_mine.h"
#include "tests/logic/effect_bitmap_squares.h"
#include "tests/support/dust_sheets.h"
#include "tests/support/fatal_capture.h"
#include "tests/support/test_robot.h"
#include "tools/formats/texture_3df.h"
#include "ui/view.h"

namespace {
class D3dLevelObjects : public D3dModel {
 protected:
  void SetUp() override {
    D3dModel::SetUp();
    ASSERT_NO_FATAL_FAILURE(
        load("effect\\base\\baza_r.txt", "effect\\base\\baza_r.msh", "effect\\base\\baza_r.vue", 1.5f, 2500.0f));
    fillEffectBitmapsWithSquares();
    setGlow("90", "200", "40");
  }
  void TearDown() override {
    freeEffectBitmaps();
    fmine_decay_start = fmine_final_alpha = 0.0f;
    hide_fmine = 0;
    setGlow("0", "0", "0");
    D3dModel::TearDown();
  }
  // The robot's danger glow, which a flying mine shows: size, alpha and indicator size.
  static void setGlow(const char* size, const char* alpha, const char* indicator) {
    char message[128];
    const char* names[3] = {"danger_glow_size", "danger_glow_alpha", "danger_indicator_scale"};
    const char* values[3] = {size, alpha, indicator};
    for (int i = 0; i < 3; ++i) {
      Adjustable* a = findAdjustable(names[i]);
      ASSERT_NE(a, nullptr) << names[i];
      a->SetValue(values[i], message, sizeof(message));
    }
  }
  // A soul of a robot whose legs are the loaded model.
  std::unique_ptr<Soul> soulOfTheModel() {
    HeadDefinition head{0};
    LegsDefinition legs{LEGS_INDEX_BASE};
    legs.model = model_;
    Robot* robot = testrobot::makeRobot(&head, &legs);
    auto soul = std::make_unique<Soul>(robot, 0);
    delete robot;
    return soul;
  }
  // Where in the recorded calls: the first state (state, value), the first and the last draw.
  size_t firstState(uint32_t state, uint32_t value) const {
    const std::vector<PlatDeviceCall>& calls = const_cast<D3dLevelObjects*>(this)->dev().calls;
    for (size_t k = 0; k < calls.size(); ++k)
      if (calls[k].kind == PlatDeviceCall::SetRenderState && calls[k].a == state && calls[k].b == value) return k;
    return calls.size();
  }
  size_t lastState(uint32_t state, uint32_t value) const {
    const std::vector<PlatDeviceCall>& calls = const_cast<D3dLevelObjects*>(this)->dev().calls;
    size_t at = calls.size();
    for (size_t k = 0; k < calls.size(); ++k)
      if (calls[k].kind == PlatDeviceCall::SetRenderState && calls[k].a == state && calls[k].b == value) at = k;
    return at;
  }
  size_t drawIndex(bool last) const {
    const std::vector<PlatDeviceCall>& calls = const_cast<D3dLevelObjects*>(this)->dev().calls;
    size_t at = calls.size();
    for (size_t k = 0; k < calls.size(); ++k)
      if (calls[k].kind == PlatDeviceCall::Draw) {
        at = k;
        if (!last) break;
      }
    return at;
  }
  // Every vertex of every draw in this colour.
  void expectColour(uint32_t colour) {
    const std::vector<const PlatDeviceCall*> d = draws();
    ASSERT_FALSE(d.empty());
    for (const PlatDeviceCall* call : d)
      for (uint16_t i : call->indices) ASSERT_EQ(call->vertices[i].color, colour);
  }
};

// A visible taran under a level camera with shadow texture 3; the camera and the taran's adjustables
// come back afterwards.
struct TaranInView {
  const ViewParams savedView = view;
  const int32_t savedShadow = taranShadowTextureNo, savedHide = hide_taran;
  Taran taran{-1};
  TaranInView() {
    view.tilt = 0;
    taranShadowTextureNo = 3;
    hide_taran = 0;
    taran.visible = 1;
  }
  ~TaranInView() {
    view = savedView;
    taranShadowTextureNo = savedShadow;
    hide_taran = savedHide;
  }
};

TEST_F(D3dLevelObjects, ASwitchAtBrightnessZeroTouchesNothing) {
  LevelSwitch dark(1, 1, model_, 0.0f, 0.0f);
  dark.phase = 0;
  dark.Draw();
  EXPECT_TRUE(dev().calls.empty());
}

// Without its model a switch glow, a storm cloud and a taran's shadow without its texture draw nothing
// and set no state (runs that load no effect models, no taran model).
TEST_F(D3dLevelObjects, WithoutTheirModelOrTextureNothingIsDrawnOrSet) {
  ASSERT_EQ(nukeCloudModel(), nullptr);
  LevelSwitch bare(1, 1, nullptr, 0.0f, 0.0f);
  bare.phase = 64;  // full brightness
  TaranInView scene;
  const struct {
    const char* what;
    int32_t shadowId;
    std::function<void()> draw;
  } cases[] = {{"switch without its model", 3, [&] { bare.Draw(); }},
               {"storm cloud without the nuke-cloud model", 3, [] { drawStormSmoke(0.0f, 0.0f, -50.0f, 1.0f, 128); }},
               {"taran without its shadow texture", -1, [&] { scene.taran.DrawShadow(); }},
               {"taran's shadow past the slot table", 600, [&] { scene.taran.DrawShadow(); }}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    taranShadowTextureNo = c.shadowId;
    dev().calls.clear();
    c.draw();
    dxFlushTriangles();
    EXPECT_TRUE(dev().calls.empty());
  }
}

// Full brightness: white on every vertex; under the stippled fall-back of a device that cannot blend
// the alpha is 0x80. Depth writes go off before the model and come back on afterwards (outside the object
// pass); the blend stays on.
TEST_F(D3dLevelObjects, ASwitchGlowsInTheConstantGrey) {
  const struct {
    bool stippled;
    uint32_t colour;
  } cases[] = {{false, 0xFFFFFFFFu}, {true, 0x80FFFFFFu}};
  for (const auto& c : cases) {
    noBlending = stipple = c.stippled;
    dev().calls.clear();
    LevelSwitch lit(1, 1, model_, 0.0f, 0.0f);
    lit.phase = 64;
    lit.Draw();
    const std::vector<const PlatDeviceCall*> d = draws();
    ASSERT_FALSE(d.empty()) << c.stippled;
    for (const PlatDeviceCall* call : d)
      for (uint16_t i : call->indices) ASSERT_EQ(call->vertices[i].color, c.colour) << c.stippled;
    // The depth writes are off from before the first draw until after the last.
    EXPECT_LT(firstState(PRS_ZWRITEENABLE, 0), drawIndex(false));
    EXPECT_GT(lastState(PRS_ZWRITEENABLE, 1), drawIndex(true));
    EXPECT_EQ(lastState(PRS_ALPHABLENDENABLE, 0), dev().calls.size()) << "the blend is left on";
    EXPECT_EQ(dxStippledAlpha, c.stippled ? 1 : 0);
    dxEndBlend();
  }
}

// In the object pass the glow leaves its additive blend in force behind it (the pass ends it after its
// list); a model that the engine's word draws next in the list still sets that word's own opaque state.
TEST_F(D3dLevelObjects, ASwitchGlowLeavesItsBlendAndTheNextModelSetsItsOwn) {
  const uint32_t savedState = gRenderState;
  noBlending = stipple = false;
  LevelSwitch lit(1, 1, model_, 0.0f, 0.0f);
  lit.phase = 64;
  // The pass's word, as drawFreeObjects sets it before its list.
  gRenderState = (gRenderState & ~0x3FFFFu) | 0x20000u;
  dxNoDepthWrites = true;
  dxEndBlend();
  dxApplyEngineState();
  dev().calls.clear();
  lit.Draw();
  dxFlushTriangles();
  const size_t glowEnd = dev().calls.size();
  ASSERT_LT(drawIndex(false), glowEnd) << "the glow drew";
  ASSERT_EQ(model_->Draw(0.0f, 0.0f, 0.0f, 20, 0, 0, nullptr, -1), 1);
  dxFlushTriangles();
  dxNoDepthWrites = false;
  const std::vector<PlatDeviceCall>& calls = dev().calls;
  // The value of a state in force at a call: the last one set before it (-1: none set).
  const auto inForce = [&](uint32_t state, size_t at) {
    int64_t value = -1;
    for (size_t k = 0; k < at && k < calls.size(); ++k)
      if (calls[k].kind == PlatDeviceCall::SetRenderState && calls[k].a == state) value = calls[k].b;
    return value;
  };
  EXPECT_EQ(inForce(PRS_ALPHABLENDENABLE, glowEnd), 1) << "left added after the glow";
  EXPECT_EQ(inForce(PRS_DESTBLEND, glowEnd), PBLEND_ONE);
  EXPECT_EQ(inForce(PRS_ZWRITEENABLE, glowEnd), 0);
  size_t modelDraw = calls.size();
  for (size_t k = glowEnd; k < calls.size(); ++k)
    if (calls[k].kind == PlatDeviceCall::Draw) {
      modelDraw = k;
      break;
    }
  ASSERT_LT(modelDraw, calls.size()) << "the model drew";
  EXPECT_EQ(inForce(PRS_ALPHABLENDENABLE, modelDraw), 0) << "the model after it is opaque";
  gRenderState = savedState;
  dxEndBlend();
  dxForgetEngineState();
}
// The glow's brightness over the flight: full until the decay starts, then down to the final value; a
// decay starting at or past the end of the flight does not divide by zero and stays full.
TEST_F(D3dLevelObjects, TheMineGlowFadesAtTheEndOfItsFlight) {
  const float start[3] = {0, 0, 0}, target[3] = {1000, 0, 0};
  FlyingMine mine(nullptr, 0, start, 0, target);
  ASSERT_FLOAT_EQ(mine.flightDistance, 1000.0f);
  const struct {
    float decay, finalAlpha, travelled;
    uint32_t level;
  } cases[] = {{0.5f, 64.0f, 0.0f, 255},  {0.5f, 64.0f, 500.0f, 255}, {0.5f, 64.0f, 750.0f, 160},
               {0.5f, 64.0f, 1000.0f, 64}, {0.5f, -50.0f, 1000.0f, 0}, {1.0f, 64.0f, 1000.0f, 255},
               {1.5f, 64.0f, 1000.0f, 255}, {0.0f, 0.0f, 1000.0f, 0}};
  for (const auto& c : cases) {
    fmine_decay_start = c.decay;
    fmine_final_alpha = c.finalAlpha;
    mine.travelled = c.travelled;
    EXPECT_EQ(mine.GlowLevel(), c.level) << c.decay << " " << c.finalAlpha << " " << c.travelled;
  }
}

// The mine's glow: flat, additive, depth writes off; the glow's sprites set their own colours, so the
// grey the mine computes for the end of its flight changes nothing drawn. The opaque state is back
// afterwards.
TEST_F(D3dLevelObjects, TheMineGlowKeepsItsOwnColoursToTheEndOfItsFlight) {
  const float start[3] = {0, 0, 100}, target[3] = {1000, 0, 100};
  FlyingMine mine(nullptr, 0, start, 0, target);
  fmine_decay_start = 0.5f;
  fmine_final_alpha = 64.0f;
  // The same pulse phase drawn at the start and three quarters of the way (the grey there is 0xA0).
  mine.travelled = 0.0f;
  mine.Draw();
  std::vector<uint32_t> full;
  for (const PlatDeviceCall* call : draws())
    for (uint16_t i : call->indices) full.push_back(call->vertices[i].color);
  ASSERT_FALSE(full.empty());
  dev().calls.clear();
  mine.travelled = 750.0f;
  ASSERT_EQ(mine.GlowLevel(), 160u);
  mine.Draw();
  std::vector<uint32_t> late;
  for (const PlatDeviceCall* call : draws())
    for (uint16_t i : call->indices) late.push_back(call->vertices[i].color);
  ASSERT_EQ(late.size(), full.size());
  for (size_t k = 0; k < full.size(); ++k) {
    EXPECT_EQ(late[k], full[k]);
    EXPECT_EQ(late[k] >> 16 & 0xFFu, 255u) << "red in full";
    EXPECT_EQ(late[k] & 0xFFu, 0u) << "no blue";
  }
  EXPECT_LT(firstState(PRS_SHADEMODE, PSHADE_FLAT), drawIndex(false));
  EXPECT_LT(firstState(PRS_ZWRITEENABLE, 0), drawIndex(false));
  EXPECT_LT(firstState(PRS_ALPHABLENDENABLE, 1), drawIndex(false));
  EXPECT_GT(lastState(PRS_ZWRITEENABLE, 1), drawIndex(true));
  EXPECT_GT(lastState(PRS_SHADEMODE, PSHADE_GOURAUD), drawIndex(true));
  EXPECT_EQ(dxColorMask & 0x00FFFFFFu, 0x00FFFFFFu);
  dev().calls.clear();
  hide_fmine = 1;
  mine.Draw();
  EXPECT_TRUE(dev().calls.empty());
}

// The dust: the screen-like blend of a device that has it, depth tested but not written.
// The soul is added in its grey at full alpha (half under the stippled fall-back): the brightness goes
// into the colour, not into an alpha on white, which the additive factor ONE would add as full white.
TEST_F(D3dLevelObjects, ASoulIsAddedInItsGrey) {
  const std::unique_ptr<Soul> made = soulOfTheModel();
  const Soul& soul = *made;
  const struct {
    bool stippled;
    uint32_t colour;
  } cases[] = {{false, 0xFF646464u}, {true, 0x80646464u}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stippled);
    noBlending = stipple = c.stippled;
    dev().calls.clear();
    drawSoulGlow(soul, 100);
    expectColour(c.colour);
  }
  noBlending = stipple = false;
}

TEST_F(D3dLevelObjects, TheDustIsBlendedLikeAScreen) {
  char message[128];
  Adjustable* width = findAdjustable("dust1_width");
  ASSERT_NE(width, nullptr);
  width->SetValue("60", message, sizeof(message));
  Dust dust(0.0f, 0.0f, 0.0f, 0, 1.0f);
  drawDustCloud(dust, 0x406080u);
  width->SetValue("0", message, sizeof(message));
  EXPECT_FALSE(draws().empty());
  EXPECT_LT(firstState(PRS_DESTBLEND, PBLEND_INVSRCCOLOR), drawIndex(false));
  EXPECT_LT(firstState(PRS_ZWRITEENABLE, 0), drawIndex(false));
  EXPECT_LT(firstState(PRS_ZENABLE, 1), drawIndex(false));
  EXPECT_GT(lastState(PRS_ZWRITEENABLE, 1), drawIndex(true));
}

// The order of the steps: the dust selects its sheet before any blend or depth state and ends with
// depth writes, then opaque, then smooth shading; the soul ends smooth first, then opaque, then depth
// writes. Inside the object pass the depth writes stay off.
TEST_F(D3dLevelObjects, SoulAndDustStepsComeInTheirOrder) {
  char message[128];
  Adjustable* width = findAdjustable("dust1_width");
  ASSERT_NE(width, nullptr);
  width->SetValue("60", message, sizeof(message));
  // The sheets' pictures, which the cloud loads with its first drawing.
  testdust::writeSheets([&](const std::string& path, const std::string& bytes) { modelDir().write(path, bytes); });
  Dust dust(0.0f, 0.0f, 0.0f, 0, 1.0f);
  dust.frame = 4;
  const std::unique_ptr<Soul> made = soulOfTheModel();
  const Soul& soul = *made;
  using S = std::pair<uint32_t, uint32_t>;
  const S blendOff{PRS_ALPHABLENDENABLE, 0}, keyOff{PRS_COLORKEYENABLE, 0}, gouraud{PRS_SHADEMODE, PSHADE_GOURAUD};
  for (const bool inPass : {false, true}) {
    SCOPED_TRACE(inPass);
    const S depthWrites{PRS_ZWRITEENABLE, inPass ? 0u : 1u};
    dxNoDepthWrites = inPass;
    dev().calls.clear();
    lastTextureNo = -1;
    drawDustCloud(dust, 0x406080u);
    ASSERT_FALSE(draws().empty());
    const RS s = states();
    ASSERT_FALSE(s.empty());
    ASSERT_GE(dustTextureNo(), 0);
    EXPECT_EQ(s.front(), (S{PRS_TEXTUREHANDLE, dxTextureHandles[dustTextureNo() - 4]}));
    EXPECT_EQ(statesAfterLastDraw(dev().calls), (RS{depthWrites, blendOff, keyOff, gouraud}));
    dev().calls.clear();
    drawSoulGlow(soul, 100);
    ASSERT_FALSE(draws().empty());
    EXPECT_EQ(statesAfterLastDraw(dev().calls), (RS{gouraud, blendOff, keyOff, depthWrites}));
    EXPECT_EQ(dxColorMask & 0x00FFFFFFu, 0x00FFFFFFu);
  }
  dxNoDepthWrites = false;
  width->SetValue("0", message, sizeof(message));
  resetTextureSlotsForTests();  // the sheets' slots and number go with the test
}

// Inside the object pass (depth writes off for the whole list) the mine glow, the soul and the dust put the
// blend and the colour source back after themselves, and none of them nor the switch glow (which leaves its
// blend for the pass to end) switches depth writes on: a nitrogen grenade's glow later in the list, which
// keeps the pass's depth state, would otherwise write depth and cut the effects drawn after it behind it.
TEST_F(D3dLevelObjects, InsideTheObjectPassNoObjectSwitchesDepthWritesOn) {
  char message[128];
  Adjustable* width = findAdjustable("dust1_width");
  ASSERT_NE(width, nullptr);
  width->SetValue("60", message, sizeof(message));
  const float start[3] = {0, 0, 100}, target[3] = {1000, 0, 100};
  FlyingMine mine(nullptr, 0, start, 0, target);
  LevelSwitch lit(1, 1, model_, 0.0f, 0.0f);
  lit.phase = 64;
  Dust dust(0.0f, 0.0f, 0.0f, 0, 1.0f);
  const std::unique_ptr<Soul> made = soulOfTheModel();
  const Soul& soul = *made;
  const std::function<void()> objects[] = {[&] { lit.Draw(); }, [&] { mine.Draw(); },
                                           [&] { drawDustCloud(dust, 0x406080u); },
                                           [&] { drawSoulGlow(soul, 100); }};
  for (size_t k = 0; k < std::size(objects); ++k) {
    dev().calls.clear();
    dxNoDepthWrites = true;
    objects[k]();
    dxNoDepthWrites = false;
    EXPECT_FALSE(draws().empty()) << k;
    EXPECT_EQ(firstState(PRS_ZWRITEENABLE, 1), dev().calls.size()) << k;
    EXPECT_GT(lastState(PRS_SHADEMODE, PSHADE_GOURAUD), drawIndex(true)) << k;
  }
  width->SetValue("0", message, sizeof(message));
}

// A refused depth or shading state of the level objects leaves the picture slightly off, not missing: it
// does not end the program.
TEST_F(D3dLevelObjects, RefusedDepthAndShadingStatesGoOn) {
  char message[128];
  Adjustable* width = findAdjustable("dust1_width");
  ASSERT_NE(width, nullptr);
  width->SetValue("60", message, sizeof(message));
  const float start[3] = {0, 0, 100}, target[3] = {1000, 0, 100};
  FlyingMine mine(nullptr, 0, start, 0, target);
  LevelSwitch lit(1, 1, model_, 0.0f, 0.0f);
  lit.phase = 64;
  Dust dust(0.0f, 0.0f, 0.0f, 0, 1.0f);
  for (const uint32_t state : {uint32_t{PRS_ZENABLE}, uint32_t{PRS_ZWRITEENABLE}, uint32_t{PRS_SHADEMODE}}) {
    SCOPED_TRACE(state);
    FatalCapture fatal;
    dev().stateResult = static_cast<int32_t>(0x887601C2u);
    dev().failingState = state;
    lit.Draw();
    mine.Draw();
    drawDustCloud(dust, 0x406080u);
    dxFlushTriangles();
    dev().stateResult = 0;
    EXPECT_EQ(fatal.exitCount(), 0);
    EXPECT_FALSE(draws().empty());
  }
  width->SetValue("0", message, sizeof(message));
}

// A refused texture selection of the taran's shadow and the menu scene's meshes ends the program with the
// report of their own module, line and call text (DDERR_SURFACELOST prints as 450).
TEST_F(D3dLevelObjects, RefusedSelectionsReportTheirModulesPlace) {
  const uint32_t surfaceLost = 0x887601C2u;
  const std::string tail = std::string(" Error code 450: ") + dxErrorName(static_cast<int32_t>(surfaceLost)) + ": \n";
  TaranInView scene;
  Taran& taran = scene.taran;
  const int32_t sceneFace[8] = {0, 0, 0, 0, -1, 0, 0, 0};
  const struct Case {
    const char* name;
    int32_t shadowId;
    std::function<void()> draw;
    std::string report;
  } cases[] = {
      {"taran's shadow", 3, [&] { taran.DrawShadow(); },
       "..\\taran (714) device->SetRenderState(D3DRENDERSTATE_TEXTUREHANDLE,dxTextureHandles[taranShadowTextureNo])"},
      {"taran's animated shadow", 0x4000 | 1, [&] { taran.DrawShadow(); },
       "..\\taran (714) device->SetRenderState(D3DRENDERSTATE_TEXTUREHANDLE,dxTextureHandles[txt])"},
      {"menu scene", 3, [&] { drawSceneMesh(sceneFace); },
       "render (145) device->SetRenderState(D3DRENDERSTATE_TEXTUREHANDLE,dxTextureHandles[txt])"},
  };
  dev().textureHandleResult = static_cast<int32_t>(surfaceLost);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    taranShadowTextureNo = c.shadowId;
    FatalCapture fatal;
    lastTextureNo = -1;
    gCurrentTexture = -1;
    c.draw();
    dxFlushTriangles();
    EXPECT_GE(fatal.exitCount(), 1);
    EXPECT_EQ(fatal.fatalMessage(), c.report + tail);
  }
  dev().textureHandleResult = 0;
}

// Inside the shadow pass (colour from the constant, the pass's constant 0x00FFFFFF) the taran's shadow
// quad narrows the mask, goes flat and sets the constant white through the set-colour step: white on
// every vertex, alpha 0x80 while the stippled fall-back's half alpha is in force.
TEST_F(D3dLevelObjects, TheTaranShadowIsFlatInTheConstantWhite) {
  TaranInView scene;
  Taran& taran = scene.taran;
  const struct {
    bool stippled;
    uint32_t colour;
  } cases[] = {{false, 0xFFFFFFFFu}, {true, 0x80FFFFFFu}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stippled ? "stippled" : "blended");
    noBlending = stipple = c.stippled;
    dxSetRenderState(PRS_SHADEMODE, PSHADE_GOURAUD);
    dxRgbFromVertices();
    dxBeginAdditive();  // under the fall-back: the stippled half alpha
    dxRgbFromConstant();
    dxAlphaFromConstant();
    dxSetConstantColor(0x00FFFFFFu);
    dxFlushTriangles();
    dev().calls.clear();
    gCurrentTexture = -1;
    dxWithOwnStates([&] { taran.DrawShadow(); });
    ASSERT_NO_FATAL_FAILURE(expectColour(c.colour));
    EXPECT_LT(lastState(PRS_SHADEMODE, PSHADE_FLAT), drawIndex(false)) << "flat before the quad";
    EXPECT_EQ(dxColorMask, 0u) << "the shadow pass's alpha mask narrowed to the constant's";
  }
  dxEndBlend();
  noBlending = stipple = false;
  dxRgbFromVertices();
}
}  // namespace
