// The area weapons' effect models in the Direct3D-style build on the recording device: each weapon's
// object draws its generated model through the shared model renderers, blended as its draw asks.
#include "tests/render_d3d/d3d_fixture.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>

#include "battlefield/weather.h"
#include "core/adjust.h"
#include "core/vfs.h"
#include "engine3d/animat.h"
#include "engine3d/materials.h"
#include "engine3d/texture_slots.h"
#include "logic/area_common.h"
#include "logic/beam_graphics.h"
#include "logic/disturber.h"
#include "logic/effect_look.h"
#include "logic/texture_sprite.h"
#include "logic/nitrogen.h"
#include "logic/nuke.h"
#include "logic/oil.h"
#include "logic/weapons2.h"
#include "robots/free_object.h"
#include "robots/robot.h"
#include "tests/support/fatal_capture.h"
#include "tests/support/sample_effect_models.h"
#include "tests/support/test_paths.h"
#include "ui/gameplay.h"

namespace {
class D3dAreaModels : public D3dRecording {
 protected:
  void SetUp() override {
    D3dRecording::SetUp();
    initLookupTables();
    ASSERT_TRUE(mountBuildDataPack(dir_));
    // The sample values the draws read (load scales, sizes, colours, fades).
    ASSERT_TRUE(sample_effect_models::loadAreaModelsWithSampleValues(dir_, &saved_));
    gViewSize = 256;
    updateViewport();
    initClipping();
    clipping = 1;
    view = ViewParams{0, -40, 1000.0f, 400.0f, -1500.0f};
    setupCamera();
    dev().calls.clear();
  }
  void TearDown() override {
    sample_effect_models::unloadEffectScene();
    sample_effect_models::restoreAdjustables(dir_, saved_);
    D3dRecording::TearDown();
  }
  std::string saved_;
};

TEST_F(D3dAreaModels, EachWeaponDrawsItsModelBlendedAsAsked) {
  static const float air[3] = {1000.0f, 1000.0f, -150.0f}, ground[3] = {1000.0f, 1000.0f, 0.0f};
  struct Case {
    const char* name;
    FreeObject* (*make)();
    int updates;
    bool blended;  // translucent or additive: blending is switched on around it
  };
  const Case cases[] = {
      {"nitrogen grenade", [] { return static_cast<FreeObject*>(new NitrogenGrenade(0, air, ground, false)); }, 0, true},
      {"oil can", [] { return static_cast<FreeObject*>(new OilCanister(0, air, ground, false)); }, 0, false},
      {"freezing cloud", [] { return static_cast<FreeObject*>(new NitrogenCloud(ground)); }, 10, true},
      {"bomb ball", [] { return static_cast<FreeObject*>(new NukeBomb(0, air, 0)); }, 0, true},
      {"nuke ring", [] { return static_cast<FreeObject*>(new NukeBlast(0, ground, false, 1.0f)); }, 4, true},
      {"blast wave", [] { return static_cast<FreeObject*>(new MegaDisturber(0, ground, -10.0f, 2.0f)); }, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreeObject* o = c.make();
    addFreeObject(o);
    for (int i = 0; i < c.updates; ++i) o->UpdatePos();
    dev().calls.clear();
    gRenderState = 0;
    // Each draw sets its states afresh, whatever the one before left applied.
    dxForgetEngineState();
    o->Draw();
    dxFlushTriangles();
    size_t indices = 0;
    for (const PlatDeviceCall* d : draws()) indices += d->indices.size();
    // More than a few quads: a model of its own, not a sprite.
    EXPECT_GT(indices, 3u * 24) << "triangles drawn";
    const RS s = states();
    const bool blending = std::find(s.begin(), s.end(), std::make_pair(uint32_t{PRS_ALPHABLENDENABLE}, 1u)) != s.end();
    EXPECT_EQ(blending, c.blended);
    EXPECT_EQ(gRenderState & 0x3FF00u, 0u);
    markAllFreeObjectsDeleted();
    deleteFreeObjects();
  }
}
}  // namespace

namespace {
// A falling bomb's ball is added in the ball's colour after the bomb's trail, writing depth (the trail's
// drawing ends with depth writes back on); blending and depth writes are put back after it.
TEST_F(D3dAreaModels, TheBombsBallIsAddedWritingDepthAfterItsTrail) {
  static const float air[3] = {1000.0f, 1000.0f, -150.0f};
  const uint32_t ball = (static_cast<uint32_t>(nuke_rain_ball_alpha) & 255u) << 24 |
                        static_cast<uint32_t>(nuke_rain_ball_color[0]) << 16 |
                        static_cast<uint32_t>(nuke_rain_ball_color[1]) << 8 | nuke_rain_ball_color[2];
  FreeObject* bomb = new NukeBomb(0, air, 0);
  addFreeObject(bomb);
  dxSetRenderState(PRS_ZWRITEENABLE, 0);
  dxForgetEngineState();
  gRenderState = 0;
  dev().calls.clear();
  bomb->Draw();
  dxFlushTriangles();
  uint32_t zwrite = 0, blend = 0, dst = 0;
  int ballDraws = 0;
  for (const PlatDeviceCall& c : dev().calls) {
    if (c.kind == PlatDeviceCall::SetRenderState) {
      if (c.a == PRS_ZWRITEENABLE) zwrite = c.b;
      if (c.a == PRS_ALPHABLENDENABLE) blend = c.b;
      if (c.a == PRS_DESTBLEND) dst = c.b;
    }
    if (c.kind != PlatDeviceCall::Draw || c.indices.empty() || c.vertices[c.indices[0]].color != ball) continue;
    ++ballDraws;
    EXPECT_EQ(zwrite, 1u) << "the ball writes depth";
    EXPECT_EQ(blend, 1u);
    EXPECT_EQ(dst, uint32_t{PBLEND_ONE}) << "added";
  }
  EXPECT_GT(ballDraws, 0) << "the ball is drawn in its colour";
  EXPECT_EQ(zwrite, 1u);
  EXPECT_EQ(blend, 0u);
  EXPECT_EQ(gRenderState & 0x3FF00u, 0u);
  markAllFreeObjectsDeleted();
  deleteFreeObjects();
}

// An oil or glue slick is screened over the ground (one, inverse source colour): its lit vertices' colours
// with the constant's full alpha, Gouraud-shaded; the blend is switched off after it. The slick sets no
// depth state itself: the ground-decal pass around it turns the depth test and writes off, and on again
// after the decals.
TEST_F(D3dAreaModels, TheSlickIsScreenedOverTheGround) {
  static const float ground[3] = {1000.0f, 1000.0f, 0.0f};
  for (const bool glue : {false, true}) {
    SCOPED_TRACE(glue ? "glue" : "oil");
    FreeObject* slick = new OilSplash(0, ground, glue);
    addFreeObject(slick);
    dxForgetEngineState();
    gRenderState = 0;
    dev().calls.clear();
    // A slick grows from nothing over the frames after its birth.
    const int32_t frame = gFrameCounter;
    gFrameCounter += 5;
    drawFreeObjectsGround();
    gFrameCounter = frame;
    std::map<uint32_t, uint32_t> st;
    int drawn = 0;
    size_t firstDraw = 0, lastDraw = 0;
    for (size_t i = 0; i < dev().calls.size(); ++i) {
      const PlatDeviceCall& c = dev().calls[i];
      if (c.kind == PlatDeviceCall::SetRenderState) st[c.a] = c.b;
      if (c.kind != PlatDeviceCall::Draw) continue;
      if (drawn++ == 0) firstDraw = i;
      lastDraw = i;
      EXPECT_EQ(st[PRS_ALPHABLENDENABLE], 1u);
      EXPECT_EQ(st[PRS_SRCBLEND], uint32_t{PBLEND_ONE});
      EXPECT_EQ(st[PRS_DESTBLEND], uint32_t{PBLEND_INVSRCCOLOR});
      EXPECT_EQ(st[PRS_ZENABLE], 0u);
      EXPECT_EQ(st[PRS_ZWRITEENABLE], 0u);
      EXPECT_EQ(st[PRS_SHADEMODE], uint32_t{PSHADE_GOURAUD});
      for (uint16_t k : c.indices) EXPECT_EQ(c.vertices[k].color >> 24, 0xFFu);
    }
    ASSERT_GT(drawn, 0);
    EXPECT_EQ(st[PRS_ALPHABLENDENABLE], 0u) << "the blend is switched off after the slick";
    EXPECT_EQ(st[PRS_ZENABLE], 1u) << "depth tested again after the decals";
    EXPECT_EQ(st[PRS_ZWRITEENABLE], 1u) << "depth written again after the decals";
    // Between its first and last draw the slick touches no depth state: the pass's are in force.
    for (size_t i = firstDraw; i < lastDraw; ++i) {
      const PlatDeviceCall& c = dev().calls[i];
      if (c.kind != PlatDeviceCall::SetRenderState) continue;
      EXPECT_TRUE(c.a != PRS_ZENABLE && c.a != PRS_ZWRITEENABLE) << "state " << c.a << " inside the decals";
    }
    // Drawn by itself, outside the pass, the slick leaves the depth states as it found them; its texture
    // is selected once its blend is on.
    dev().calls.clear();
    lastTextureNo = -1;
    gFrameCounter += 5;
    slick->DrawGround();
    gFrameCounter = frame;
    dxFlushTriangles();
    EXPECT_FALSE(draws().empty());
    for (const auto& state : states())
      EXPECT_TRUE(state.first != PRS_ZENABLE && state.first != PRS_ZWRITEENABLE) << "state " << state.first;
    const RS seq = states();
    const auto blendOn = std::find(seq.begin(), seq.end(), std::make_pair(uint32_t{PRS_ALPHABLENDENABLE}, 1u));
    const auto texture = std::find_if(seq.begin(), seq.end(), [](const auto& p) { return p.first == PRS_TEXTUREHANDLE; });
    ASSERT_NE(blendOn, seq.end());
    ASSERT_NE(texture, seq.end());
    EXPECT_LT(blendOn - seq.begin(), texture - seq.begin());
    markAllFreeObjectsDeleted();
    deleteFreeObjects();
  }
}

// A refused texture selection of the oil's and the freezing cloud's drawings ends the program with a
// report from the weapon's module quoting the call.
TEST_F(D3dAreaModels, RefusedSelectionsReportFromTheWeaponsModules) {
  static const float air[3] = {1000.0f, 1000.0f, -150.0f}, ground[3] = {1000.0f, 1000.0f, 0.0f};
  struct Case {
    const char* name;
    FreeObject* (*make)();
    int updates;
    bool onGround;
    const char* file;
    const char* text;
  };
  const Case cases[] = {
      {"oil can", [] { return static_cast<FreeObject*>(new OilCanister(0, air, ground, false)); }, 0, false, "oil",
       "device->SetRenderState(D3DRENDERSTATE_TEXTUREHANDLE,dxTextureHandles[realOilTextureNo])"},
      {"oil slick", [] { return static_cast<FreeObject*>(new OilSplash(0, ground, false)); }, 0, true, "oil",
       "device->SetRenderState(D3DRENDERSTATE_TEXTUREHANDLE,dxTextureHandles[booster?realGlueTextureNo:realOilTextureNo])"},
      {"freezing cloud", [] { return static_cast<FreeObject*>(new NitrogenCloud(ground)); }, 10, false, "grenade",
       "device->SetRenderState(D3DRENDERSTATE_TEXTUREHANDLE,dxTextureHandles[realIceTextureNo])"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreeObject* o = c.make();
    addFreeObject(o);
    for (int i = 0; i < c.updates; ++i) o->UpdatePos();
    FatalCapture fatal;
    lastTextureNo = -1;
    dev().textureHandleResult = static_cast<int32_t>(0x887601C2u);
    // A slick grows from nothing over the frames after its birth.
    const int32_t frame = gFrameCounter;
    gFrameCounter += 5;
    if (c.onGround) o->DrawGround();
    else o->Draw();
    gFrameCounter = frame;
    dxFlushTriangles();
    dev().textureHandleResult = 0;
    EXPECT_TRUE(reportedFrom(fatal.fatalMessage(), c.file, c.text));
    gRenderState = 0;
    markAllFreeObjectsDeleted();
    deleteFreeObjects();
  }
}

// The freezing cloud, the oil can and both slicks select an animated texture number's frame (the display
// frame counter / 2 counted down from the animation's base slot), and a refused selection of it reports the
// frame's call text; a plain number is selected as it stands.
TEST_F(D3dAreaModels, PatchesAndSlicksSelectTheirAnimationsFrame) {
  static const float air[3] = {1000.0f, 1000.0f, -150.0f}, ground[3] = {1000.0f, 1000.0f, 0.0f};
  constexpr int SPRITE = 402;
  TextureSprite* const savedSprite = bmpEffects[SPRITE];
  int32_t savedPatches[3];
  for (int i = 0; i < 3; ++i) savedPatches[i] = realPatchTextures[i];
  struct Restore {
    TextureSprite* sprite;
    int32_t patches[3];
    ~Restore() {
      bmpEffects[402] = sprite;
      for (int i = 0; i < 3; ++i) realPatchTextures[i] = patches[i];
      gHideAnimats = 0;
    }
  } restore{savedSprite, {savedPatches[0], savedPatches[1], savedPatches[2]}};
  TextureSprite sprite;
  sprite.frameCount = 3;
  sprite.firstSlot = 12;
  bmpEffects[SPRITE] = &sprite;
  const int animated = ANIMATED_TEXTURE_BIT | SPRITE;
  struct Case {
    const char* name;
    int32_t* texture;
    FreeObject* (*make)();
    int updates;
    bool onGround;
    const char* file;
  };
  const Case cases[] = {
      {"freezing cloud", &realIceTextureNo, [] { return static_cast<FreeObject*>(new NitrogenCloud(ground)); }, 10,
       false, "grenade"},
      {"oil can", &realOilTextureNo, [] { return static_cast<FreeObject*>(new OilCanister(0, air, ground, false)); },
       0, false, "oil"},
      {"oil slick", &realOilTextureNo, [] { return static_cast<FreeObject*>(new OilSplash(0, ground, false)); }, 0,
       true, "oil"},
      {"glue slick", &realGlueTextureNo, [] { return static_cast<FreeObject*>(new OilSplash(0, ground, true)); }, 0,
       true, "oil"},
  };
  for (const Case& c : cases) {
    const int32_t plain = *c.texture;
    for (const int number : {animated, static_cast<int>(plain)}) {
      for (const uint32_t frame : {100u, 102u, 105u}) {
        SCOPED_TRACE(std::string(c.name) + (number == animated ? " animated" : " plain") + " at frame " +
                     std::to_string(frame));
        *c.texture = number;
        FreeObject* o = c.make();
        addFreeObject(o);
        for (int i = 0; i < c.updates; ++i) o->UpdatePos();
        const uint32_t savedFrame = gFrameCounter;
        gFrameCounter = frame;
        // The cloud's model selects its own faces' textures after the patch: it is hidden here.
        gHideAnimats = c.onGround || c.texture != &realIceTextureNo ? 0 : 1;
        lastTextureNo = -1;
        if (c.onGround) o->DrawGround();
        else o->Draw();
        dxFlushTriangles();
        const int expected = number == animated ? sprite.firstSlot - static_cast<int>((frame / 2) % 3) : number;
        EXPECT_EQ(lastTextureNo, expected);
        // Refused, the selection reports the call text of the number's kind.
        FatalCapture fatal;
        lastTextureNo = -1;
        dev().textureHandleResult = static_cast<int32_t>(0x887601C2u);
        if (c.onGround) o->DrawGround();
        else o->Draw();
        dxFlushTriangles();
        dev().textureHandleResult = 0;
        if (number == animated) {
          EXPECT_TRUE(reportedFrom(fatal.fatalMessage(), c.file, DX_ANIMATED_SELECTION_TEXT)) << fatal.fatalMessage();
        }
        gFrameCounter = savedFrame;
        gHideAnimats = 0;
        gRenderState = 0;
        markAllFreeObjectsDeleted();
        deleteFreeObjects();
      }
    }
    *c.texture = plain;
  }
}

// A disturb ring is added in its own colour at its alpha, each face in its own texture (the ring's white
// in the disturb texture is the software build's look); depth writes off around it.
TEST_F(D3dAreaModels, DisturbRingsAreTintedWithTheirOwnColour) {
  static const float ground[3] = {1000.0f, 1000.0f, 0.0f};
  Robot shooter(0);
  shooter.owner = 0;
  const uint8_t saved[3] = {disturb_color[0], disturb_color[1], disturb_color[2]};
  disturb_color[0] = 0x20, disturb_color[1] = 0xC0, disturb_color[2] = 0x60;
  auto* ring = new Disturber(&shooter, ground, false, 1.0f);
  addFreeObject(ring);
  ring->alpha = 0x70;
  dev().calls.clear();
  dxForgetEngineState();
  ring->Draw();
  dxFlushTriangles();
  disturb_color[0] = saved[0], disturb_color[1] = saved[1], disturb_color[2] = saved[2];
  ASSERT_FALSE(draws().empty());
  for (const PlatDeviceCall* d : draws())
    for (const PlatTLVertex& v : d->vertices) ASSERT_EQ(v.color, 0x7020C060u);
  const RS s = states();
  const uint32_t disturbHandle = dxTextureHandles[disturbTextureNo[2]];
  for (const auto& st : s) {
    if (st.first == PRS_TEXTUREHANDLE) {
      EXPECT_NE(st.second, disturbHandle) << "the faces keep their own textures";
    }
  }
  EXPECT_NE(std::find(s.begin(), s.end(), std::make_pair(uint32_t{PRS_ZWRITEENABLE}, 0u)), s.end());
  EXPECT_EQ(s.back(), std::make_pair(uint32_t{PRS_ZWRITEENABLE}, 1u));
}
}  // namespace

namespace {
// The depth-write state each draw call of the free-object pass was made under.
std::vector<uint32_t> depthWritesOfDraws(const std::vector<PlatDeviceCall>& calls, uint32_t zwrite) {
  std::vector<uint32_t> out;
  for (const PlatDeviceCall& c : calls) {
    if (c.kind == PlatDeviceCall::SetRenderState && c.a == PRS_ZWRITEENABLE) zwrite = c.b;
    if (c.kind == PlatDeviceCall::Draw && !c.indices.empty()) out.push_back(zwrite);
  }
  return out;
}

// In the free-object pass a laser bolt ends with depth writes on, no blend and a white constant; the oil
// can drawn after it touches no depth state, so it draws opaque and writes depth (a body drawn later
// behind it is hidden). First in the pass it keeps the pass's depth writes off.
TEST_F(D3dAreaModels, TheOilCanKeepsTheDepthWritesTheDrawingBeforeItLeft) {
  static const float air[3] = {1000.0f, 1000.0f, -150.0f}, ground[3] = {1000.0f, 1000.0f, 0.0f};
  static const float start[3] = {900.0f, 1000.0f, 150.0f}, target[3] = {1900.0f, 1000.0f, 150.0f};
  struct Restore {
    ~Restore() { dxNoDepthWrites = false; }
  } restore;
  // As the pass begins: depth writes off, blended objects' word.
  dxNoDepthWrites = true;
  dxSetRenderState(PRS_ZWRITEENABLE, 0);
  dxForgetEngineState();
  gRenderState = 0x20000u;
  FreeObject* can = new OilCanister(0, air, ground, false);
  addFreeObject(can);
  dev().calls.clear();
  can->Draw();
  dxFlushTriangles();
  std::vector<uint32_t> z = depthWritesOfDraws(dev().calls, 0);
  ASSERT_FALSE(z.empty());
  for (uint32_t w : z) EXPECT_EQ(w, 0u) << "first in the pass: the pass's depth writes";
  for (const auto& st : states()) EXPECT_NE(st.first, uint32_t{PRS_ZWRITEENABLE}) << "the can sets no depth writes";

  auto* bolt = new Laser(nullptr, 0, start, 0, target);
  addFreeObject(bolt);
  // Far along its way the bolt has faded to a grey.
  bolt->travelled = bolt->flightDistance;
  ASSERT_LT(bolt->Brightness(), 255);
  gConstantColor = 0x12345678u;
  dev().calls.clear();
  bolt->Draw();
  dxFlushTriangles();
  EXPECT_FALSE(draws().empty()) << "the bolt is in view";
  std::map<uint32_t, uint32_t> after;
  for (const auto& st : states()) after[st.first] = st.second;
  EXPECT_EQ(after[PRS_ZWRITEENABLE], 1u) << "z on after the bolt";
  EXPECT_EQ(after[PRS_ALPHABLENDENABLE], 0u) << "end blend";
  EXPECT_EQ(after[PRS_SHADEMODE], uint32_t{PSHADE_GOURAUD}) << "RGB from the vertices";
  EXPECT_EQ(dxColorMask & 0x00FFFFFFu, 0x00FFFFFFu);
  EXPECT_EQ(gConstantColor, 0xFFFFFFFFu) << "the bolt's grey is not left for what follows";

  dev().calls.clear();
  can->Draw();
  dxFlushTriangles();
  z = depthWritesOfDraws(dev().calls, 1);
  ASSERT_FALSE(z.empty());
  for (uint32_t w : z) EXPECT_EQ(w, 1u) << "after the bolt the can writes depth";
  std::map<uint32_t, uint32_t> canStates;
  for (const auto& st : states()) canStates[st.first] = st.second;
  EXPECT_EQ(canStates.count(PRS_ZWRITEENABLE), 0u);
  EXPECT_EQ(canStates[PRS_ALPHABLENDENABLE], 0u) << "drawn without blending";
  markAllFreeObjectsDeleted();
  deleteFreeObjects();
}
// A storm's smoke cloud is a free object of the same pass: it draws flat in its tint with the colour taken
// from the constant, and the oil can after it in the list, which sets no shading, colour source or depth
// writes of its own, is drawn lit from its vertices with Gouraud shading, not flat in the cloud's tint,
// and writes no depth, as the pass has it.
TEST_F(D3dAreaModels, TheOilCanAfterASmokeCloudIsNotDrawnInTheCloudsTint) {
  static const float air[3] = {1000.0f, 1000.0f, -150.0f}, ground[3] = {1000.0f, 1000.0f, 0.0f};
  struct Restore {
    ~Restore() {
      dxNoDepthWrites = false;
      smoke_color[0] = smoke_color[1] = smoke_color[2] = 0;
    }
  } restore;
  ASSERT_TRUE(loadNukeCloudModel());
  smoke_color[0] = 200, smoke_color[1] = 160, smoke_color[2] = 100;
  FreeObject* can = new OilCanister(0, air, ground, false);
  addFreeObject(can);
  dxNoDepthWrites = true;
  dxSetRenderState(PRS_ZWRITEENABLE, 0);
  dxForgetEngineState();
  gRenderState = 0x20000u;
  dev().calls.clear();
  drawStormSmoke(1000.0f, 400.0f, -50.0f, 1.0f, 128);
  ASSERT_FALSE(draws().empty()) << "the cloud is in view";
  const size_t cloudCalls = dev().calls.size();
  can->Draw();
  dxFlushTriangles();
  // The device state in force at each of the can's draws.
  uint32_t shade = PSHADE_GOURAUD;
  int canDraws = 0;
  for (size_t i = 0; i < dev().calls.size(); ++i) {
    const PlatDeviceCall& c = dev().calls[i];
    if (c.kind == PlatDeviceCall::SetRenderState && c.a == PRS_SHADEMODE) shade = c.b;
    if (i < cloudCalls || c.kind != PlatDeviceCall::Draw) continue;
    ++canDraws;
    EXPECT_EQ(shade, uint32_t{PSHADE_GOURAUD}) << "the can is shaded across its corners";
  }
  // Inside the pass the cloud leaves depth writes off: the can, which sets none, writes no depth either.
  for (uint32_t w : depthWritesOfDraws(dev().calls, 0)) EXPECT_EQ(w, 0u) << "depth writes after the cloud";
  EXPECT_GT(canDraws, 0) << "the can is in view";
  EXPECT_EQ(dxColorMask & 0x00FFFFFFu, 0x00FFFFFFu) << "the can's colour comes from its vertices";
  markAllFreeObjectsDeleted();
  deleteFreeObjects();
}

// The nitrogen grenade is added flat in the constant's white and then gives red, green and blue back to
// the vertices with Gouraud shading, whatever the drawing before it left.
TEST_F(D3dAreaModels, TheGrenadeGivesTheVertexColoursBackAfterItsGlow) {
  static const float air[3] = {1000.0f, 1000.0f, -150.0f}, ground[3] = {1000.0f, 1000.0f, 0.0f};
  FreeObject* grenade = new NitrogenGrenade(0, air, ground, false);
  addFreeObject(grenade);
  // Flat, colour from the constant, as a drawing before it may leave them.
  dxRgbFromConstant();
  dxSetRenderState(PRS_SHADEMODE, PSHADE_FLAT);
  dxForgetEngineState();
  gRenderState = 0;
  dev().calls.clear();
  grenade->Draw();
  dxFlushTriangles();
  ASSERT_FALSE(draws().empty()) << "the grenade is in view";
  StatesAtDraw s = statesAroundFirstDraw();
  std::map<uint32_t, uint32_t>&atDraw = s.atFirstDraw, &after = s.after;
  EXPECT_EQ(atDraw[PRS_SHADEMODE], uint32_t{PSHADE_FLAT});
  EXPECT_EQ(atDraw[PRS_DESTBLEND], uint32_t{PBLEND_ONE}) << "added";
  EXPECT_EQ(after[PRS_SHADEMODE], uint32_t{PSHADE_GOURAUD});
  EXPECT_EQ(after[PRS_ALPHABLENDENABLE], 0u) << "end blend";
  EXPECT_EQ(dxColorMask, 0x00FFFFFFu) << "red, green and blue from the vertices, alpha from the constant";
  markAllFreeObjectsDeleted();
  deleteFreeObjects();
}

// What each area effect leaves on the device for the drawing after it: the nuke's ring and bomb, the freezing
// cloud end with depth writes on and no blend, the grenade ends its blend and leaves depth writes alone. The
// oil can drawn next then writes depth, or keeps what the grenade left.
TEST_F(D3dAreaModels, EachEffectLeavesTheStatesItsDrawingEndsWith) {
  static const float air[3] = {1000.0f, 1000.0f, -150.0f}, ground[3] = {1000.0f, 1000.0f, 0.0f};
  struct Restore {
    ~Restore() { dxNoDepthWrites = false; }
  } restore;
  struct Case {
    const char* name;
    FreeObject* (*make)();
    int updates;
    bool touchesDepth;  // ends with depth writes on; else leaves them as they were (off in the pass)
  };
  const Case cases[] = {
      {"nuke ring", [] { return static_cast<FreeObject*>(new NukeBlast(0, ground, false, 1.0f)); }, 4, true},
      {"freezing cloud", [] { return static_cast<FreeObject*>(new NitrogenCloud(ground)); }, 10, true},
      {"bomb ball", [] { return static_cast<FreeObject*>(new NukeBomb(0, air, 0)); }, 0, true},
      {"nitrogen grenade", [] { return static_cast<FreeObject*>(new NitrogenGrenade(0, air, ground, false)); }, 0,
       false},
  };
  FreeObject* can = new OilCanister(0, air, ground, false);
  addFreeObject(can);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreeObject* o = c.make();
    addFreeObject(o);
    for (int i = 0; i < c.updates; ++i) o->UpdatePos();
    // As the pass has it: depth writes off, the blended objects' word.
    dxNoDepthWrites = true;
    dxSetRenderState(PRS_ZWRITEENABLE, 0);
    dxForgetEngineState();
    gRenderState = 0x20000u;
    dev().calls.clear();
    o->Draw();
    dxFlushTriangles();
    ASSERT_FALSE(draws().empty()) << "the effect is in view";
    std::map<uint32_t, uint32_t> after{{PRS_ZWRITEENABLE, 0u}};
    for (const auto& st : states()) after[st.first] = st.second;
    EXPECT_EQ(after[PRS_ZWRITEENABLE], c.touchesDepth ? 1u : 0u);
    EXPECT_EQ(after[PRS_ALPHABLENDENABLE], 0u) << "end blend";
    dev().calls.clear();
    can->Draw();
    dxFlushTriangles();
    const std::vector<uint32_t> z = depthWritesOfDraws(dev().calls, after[PRS_ZWRITEENABLE]);
    ASSERT_FALSE(z.empty());
    for (uint32_t w : z) EXPECT_EQ(w, c.touchesDepth ? 1u : 0u) << "the can after it";
  }
  markAllFreeObjectsDeleted();
  deleteFreeObjects();
}
}  // namespace
