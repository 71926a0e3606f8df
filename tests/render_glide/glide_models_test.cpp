// The Glide-style build's model drawing on the layer's recording fake: the animated models' road (edges
// in wireframe, s/w and t/w from this draw's projection, a texture selected only on a change of slot),
// the main bases' tinted life rings, and the board state every world object leaves behind.
#include "tests/engine3d/animat_fixture.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "battlefield/animated_obstacles.h"
#include "battlefield/main_bases.h"
#include "battlefield/switches.h"
#include "battlefield/taran.h"
#include "core/startup.h"
#include "engine3d/materials.h"
#include "logic/texture_sprite.h"
#include "logic/weapons2.h"
#include "engine3d/camera.h"
#include "engine3d/clip.h"
#include "engine3d/render_counters.h"
#include "engine3d/texture_slots.h"
#include "render/glide/glide_internal.h"
#include "robots/free_object.h"
#include "ui/gameplay.h"
#include "tests/render_glide/vertex_recorder.h"
#include "tests/support/dust_sheets.h"
#include "robots/legs_special.h"
#include "ui/view.h"

using enginetest::cubeModel;

namespace {
using glidecalls::gEngineVertices;
using glidecalls::seeTriangle;

class GlideModels : public glidecalls::BoardCallTest {
 protected:
  void SetUp() override {
    BoardCallTest::SetUp();
    model_ = load(cubeModel(), 1.0f);
    dev_->recording = true;
    dev_->calls.clear();
    gEngineVertices.clear();
    gTriangleObserver = seeTriangle;
  }
  void TearDown() override {
    for (Animat*& r : gBaseRings) r = nullptr;
    for (Animat*& t : gBaseTops) t = nullptr;
    for (MainBase& b : gMainBases) b.state = BASE_NONE;
    BoardCallTest::TearDown();
  }
  Animat* model_ = nullptr;
};

TEST_F(GlideModels, WireframeSendsEachTriangleAsItsThreeEdgesAndCountsItOnce) {
  ASSERT_NE(model_, nullptr) << log();
  for (int wire : {0, 1}) {
    SCOPED_TRACE(wire);
    wireframe = wire;
    dev_->calls.clear();
    gEngineVertices.clear();
    const int before = gTrianglesPerFrame;
    ASSERT_EQ(model_->Draw(0, 0, 0, 10, 0, 0, nullptr, -1), 1);
    ASSERT_EQ(model_->outcode, 1024);  // wholly in view: the road, not the clipper
    const int faces = static_cast<int>(gEngineVertices.size() / 3);
    ASSERT_GT(faces, 0);
    EXPECT_EQ(gTrianglesPerFrame - before, faces);
    EXPECT_EQ(count("grDrawTriangle"), wire ? 0 : faces);
    EXPECT_EQ(count("grDrawLine"), wire ? 3 * faces : 0);
  }
}

// The board takes s/w and t/w: the engine's s and t times this draw's oow. Drawing the cube again
// nearer must not reuse the first draw's board vertices.
TEST_F(GlideModels, TextureCoordinatesFollowEachDrawsProjection) {
  ASSERT_NE(model_, nullptr) << log();
  for (float distance : {-1500.0f, -900.0f}) {
    SCOPED_TRACE(distance);
    view = ViewParams{0, 40, 0, 0, distance};
    setupCamera();
    dev_->triangles.clear();
    gEngineVertices.clear();
    ASSERT_EQ(model_->Draw(0, 0, 0, 10, 0, 0, nullptr, -1), 1);
    ASSERT_EQ(dev_->triangles.size(), gEngineVertices.size());
    ASSERT_FALSE(dev_->triangles.empty());
    for (size_t i = 0; i < gEngineVertices.size(); ++i) {
      const Vertex& e = gEngineVertices[i];
      const PlatGrVertex& b = dev_->triangles[i];
      ASSERT_FLOAT_EQ(b.oow, e.oow) << i;
      ASSERT_FLOAT_EQ(b.tmuvtx[0].sow, e.u * e.oow) << i;
      ASSERT_FLOAT_EQ(b.tmuvtx[0].tow, e.v * e.oow) << i;
      ASSERT_FLOAT_EQ(b.x, e.sx + PLAT_GR_SNAP_BIAS) << i;
    }
  }
}

TEST_F(GlideModels, ATextureIsSelectedOnlyWhenTheSlotChanges) {
  ASSERT_NE(model_, nullptr) << log();
  gCurrentTexture = -1;
  ASSERT_EQ(model_->Draw(0, 0, 0, 10, 0, 0, nullptr, -1), 1);
  // Every face of the cube has the one material: one selection for the whole model, none the next time.
  EXPECT_EQ(count("grTexSource"), 1);
  dev_->calls.clear();
  ASSERT_EQ(model_->Draw(0, 0, 0, 20, 0, 0, nullptr, -1), 1);
  EXPECT_EQ(count("grTexSource"), 0);
  EXPECT_GT(count("grDrawTriangle"), 0);
}

// Three lives: the rings drawn magenta, white, cyan, then the top in white, each at base_alpha; nothing
// of the pass writes depth; one life draws only the magenta ring. Each colour goes to the board before its
// model even when the base lies out of view, and the board keeps the last top's.
TEST_F(GlideModels, MainBaseRingsAreTintedPerLifeAndWriteNoDepth) {
  ASSERT_NE(model_, nullptr) << log();
  const int32_t savedAlpha = base_alpha;
  base_alpha = 0x90;
  for (Animat*& r : gBaseRings) r = model_;
  gBaseTops[0] = model_;
  MainBase& b = gMainBases[0];
  b.state = BASE_ACTIVE;
  b.position[0] = b.position[1] = b.position[2] = 0.0f;
  struct Case {
    int lives;
    float x;  // far aside: out of view
    std::vector<uint32_t> colours;
  };
  const Case cases[] = {
      {3, 0.0f, {0xFFFFFFFFu, 0x90FF00FFu, 0x90FFFFFFu, 0x9000FFFFu, 0x90FFFFFFu}},
      {1, 0.0f, {0xFFFFFFFFu, 0x90FF00FFu, 0x90FFFFFFu}},
      {3, -90000.0f, {0xFFFFFFFFu, 0x90FF00FFu, 0x90FFFFFFu, 0x9000FFFFu, 0x90FFFFFFu}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lives << " lives at x " << c.x);
    b.lives = c.lives;
    b.position[0] = c.x;
    dev_->calls.clear();
    dev_->depthWrites.clear();
    drawMainBases();
    std::vector<uint32_t> colours;
    for (const PlatGlideCall& call : dev_->of("grConstantColorValue")) colours.push_back(static_cast<uint32_t>(call.args[0]));
    EXPECT_EQ(colours, c.colours);
    EXPECT_EQ(dev_->State().constant, 0x90FFFFFFu);
    EXPECT_EQ(dev_->depthWrites.empty(), c.x != 0.0f) << "drawn only in view";
    for (bool w : dev_->depthWrites) EXPECT_FALSE(w);
    EXPECT_EQ(b.drawnActive, 1);
    EXPECT_TRUE(dev_->State().depthMask);
  }
  b.position[0] = 0.0f;
  // A base in no state, and a falling one, keep the byte that says the base was drawn active (the level
  // file stores it).
  const uint8_t savedState = b.state;
  for (uint8_t state : {uint8_t{BASE_NONE}, uint8_t{BASE_FALLING}}) {
    b.state = state;
    b.drawnActive = 1;
    drawMainBases();
    EXPECT_EQ(b.drawnActive, 1) << int{state};
  }
  b.state = savedState;
  base_alpha = savedAlpha;
}

// Every world object of this build ends with opaque blending, depth writes on and the fog mode the frame
// wants, whether it drew anything or not; with fog on it switches fog off exactly once and back on once.
TEST_F(GlideModels, WorldObjectsLeaveOpaqueBlendingDepthWritesAndTheFramesFog) {
  ASSERT_NE(model_, nullptr) << log();
  const int32_t savedHide = hide_animated_obstacle_parts;
  const SpotBeam beam{model_, 0, 0, 0, 0, 0, 1.0f};
  const std::vector<std::pair<const char*, std::function<void()>>> draws = {
      {"main bases, none in use", [] { drawMainBases(); }},
      {"spot beam, obstacles' pass", [&] { drawSpotBeam(beam, 0x80FFFF00u, false); }},
      {"spot beam, effects pass", [&] { drawSpotBeam(beam, 0x80FFFF00u, true); }},
      {"spot beam hidden", [&] {
         hide_animated_obstacle_parts = 1;
         drawSpotBeam(beam, 0x80FFFF00u, true);
         hide_animated_obstacle_parts = savedHide;
       }},
      {"jet flame", [&] { drawJetFlame(model_, 0, 0, 0, 0, 0); }},
  };
  for (const auto& [name, draw] : draws) {
    for (int fog : {0, 1}) {
      SCOPED_TRACE(std::string(name) + (fog ? ", fog on" : ", fog off"));
      gFogEnabled = fog;
      // The frame's opaque state: fog as it wants it.
      if (fog) glideFogOn();
      else glideFogOff();
      dev_->calls.clear();
      draw();
      const PlatGlideState& s = dev_->State();
      EXPECT_EQ(s.blend[0], PGR_BLEND_ONE);
      EXPECT_EQ(s.blend[1], PGR_BLEND_ZERO);
      EXPECT_TRUE(s.depthMask);
      EXPECT_EQ(s.fogMode, fog ? PGR_FOG_WITH_TABLE : PGR_FOG_DISABLE);
      EXPECT_EQ(gFogActive, fog);
      const auto modes = dev_->of("grFogMode");
      if (fog) {
        ASSERT_EQ(modes.size(), 2u);
        EXPECT_EQ(modes[0].args[0], PGR_FOG_DISABLE);
        EXPECT_EQ(modes[1].args[0], PGR_FOG_WITH_TABLE);
      } else {
        EXPECT_TRUE(modes.empty());
      }
    }
  }
}
// A dust cloud selects its sheet's picture before any of its states, then the screen blend, depth writes
// off with the LESS test, the tinted combine and the constant colour; its sheets come after all of them.
TEST_F(GlideModels, TheDustSelectsItsPictureBeforeItsStates) {
  const testdust::WideSheets wide;
  testdust::writeSheets([&](const std::string& path, const std::string& bytes) { write(path, bytes); });
  Dust dust(0.0f, 0.0f, 0.0f, 0, 1.0f);
  dust.frame = 4;
  // The frame's opaque state before it, so every state of the cloud reaches the board.
  glideOpaqueBlend();
  glideTexturedGouraudCombine();
  glideDepthMask(true);
  glideDepthFunction(PGR_CMP_LEQUAL);
  gCurrentTexture = -1;
  dev_->calls.clear();
  drawDustCloud(dust, 0x406080u);
  std::vector<std::string> steps;
  for (const PlatGlideCall& c : dev_->calls) {
    if (c.name == "grDrawTriangle") {
      steps.push_back("sheets");
      break;
    }
    if (c.name == "grTexSource") steps.push_back("picture");
    else if (c.name == "grAlphaBlendFunction" && c.args.at(0) == PGR_BLEND_ONE &&
             c.args.at(1) == PGR_BLEND_ONE_MINUS_SRC_COLOR)
      steps.push_back("screen blend");
    else if (c.name == "grDepthMask" && c.args.at(0) == 0) steps.push_back("mask off");
    else if (c.name == "grDepthBufferFunction" && c.args.at(0) == PGR_CMP_LESS) steps.push_back("less");
    else if (c.name == "grColorCombine" && c.args.at(2) == PGR_COMBINE_LOCAL_CONSTANT) steps.push_back("tinted");
    else if (c.name == "grConstantColorValue" && c.args.at(0) == 0xFF406080) steps.push_back("colour");
  }
  const std::vector<std::string> expected = {"picture", "screen blend", "mask off", "less",
                                             "tinted",  "colour",       "sheets"};
  const int sheets = dustTextureNo(), selected = gCurrentTexture;
  resetTextureSlotsForTests();  // the sheets' slots and number go with the test
  EXPECT_EQ(steps, expected);
  ASSERT_GE(sheets, 0);
  EXPECT_EQ(selected, sheets - 4);
  EXPECT_EQ(count("grTexSource"), 1);
}

// A spot beam closes with the opaque blend and the textured Gouraud combine: the obstacles' pass sets the
// blend first, the effects pass the combine first and then turns depth writes back on.
TEST_F(GlideModels, ASpotBeamPutsBackBlendAndCombineInItsPassOrder) {
  ASSERT_NE(model_, nullptr) << log();
  const SpotBeam beam{model_, 0, 0, 0, 0, 0, 1.0f};
  for (bool effectsPass : {false, true}) {
    SCOPED_TRACE(effectsPass ? "effects pass" : "obstacles' pass");
    dev_->calls.clear();
    drawSpotBeam(beam, 0x80FFFF00u, effectsPass);
    std::vector<std::string> closing;
    for (const PlatGlideCall& c : dev_->calls) {
      // What follows the beam's own additive blend and its triangles.
      if (c.name == "grDrawTriangle" || (c.name == "grAlphaBlendFunction" && c.args.at(0) == PGR_BLEND_SRC_ALPHA))
        closing.clear();
      else if (c.name == "grAlphaBlendFunction" && c.args.at(0) == PGR_BLEND_ONE && c.args.at(1) == PGR_BLEND_ZERO)
        closing.push_back("opaque");
      else if (c.name == "grColorCombine" && c.args.at(2) == PGR_COMBINE_LOCAL_ITERATED)
        closing.push_back("gouraud");
      else if (c.name == "grDepthMask")
        closing.push_back(c.args.at(0) ? "mask on" : "mask off");
    }
    const std::vector<std::string> expected =
        effectsPass ? std::vector<std::string>{"gouraud", "opaque", "mask on"}
                    : std::vector<std::string>{"opaque", "gouraud"};
    EXPECT_EQ(closing, expected);
  }
}

// A switch glow leaves depth writes off and the additive blend in force, for the next objects of the free
// objects' pass; the pass puts the opaque state back after its list.
TEST_F(GlideModels, ASwitchGlowLeavesItsStateToTheFreeObjectsPass) {
  ASSERT_NE(model_, nullptr) << log();
  glideOpaqueBlend();
  glideDepthMask(true);
  glideTexturedGouraudCombine();
  drawSwitchGlowModel(model_, 128, 0, 0, 0, 0);
  {
    const PlatGlideState& s = dev_->State();
    EXPECT_EQ(s.blend[0], PGR_BLEND_SRC_ALPHA);
    EXPECT_EQ(s.blend[1], PGR_BLEND_ONE);
    EXPECT_FALSE(s.depthMask);
  }
  drawFreeObjects();
  const PlatGlideState& s = dev_->State();
  EXPECT_EQ(s.blend[0], PGR_BLEND_ONE);
  EXPECT_EQ(s.blend[1], PGR_BLEND_ZERO);
  EXPECT_TRUE(s.depthMask);
}

// A taran's shadow texture may be an animated id: it is resolved through its animation every second
// frame (the base slot minus (frame / 2) mod the frame count), and that slot is the one selected.
TEST_F(GlideModels, AnAnimatedTaranShadowRunsThroughItsFrames) {
  const ViewParams savedView = view;
  const int32_t savedShadow = taranShadowTextureNo, savedHide = hide_taran, savedFrame = gFrameCounter;
  TextureSprite sprite;  // loads nothing: its frames are set here
  sprite.firstSlot = 40;
  sprite.frameCount = 3;
  const int entry = ANIMATED_MATERIAL_BASE + 5;
  TextureSprite* const savedEntry = bmpEffects[entry];
  bmpEffects[entry] = &sprite;
  view.tilt = 0;
  hide_taran = 0;
  Taran taran(-1);
  taran.visible = 1;
  const struct {
    int32_t id;
    int frame, slot;
  } cases[] = {
      {ANIMATED_TEXTURE_BIT | entry, 0, 40}, {ANIMATED_TEXTURE_BIT | entry, 3, 39},
      {ANIMATED_TEXTURE_BIT | entry, 4, 38}, {ANIMATED_TEXTURE_BIT | entry, 6, 40},
      {12, 5, 12},  // a plain slot stays itself
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << " at frame " << c.frame);
    taranShadowTextureNo = c.id;
    gFrameCounter = c.frame;
    gCurrentTexture = -1;
    taran.DrawShadow();
    EXPECT_EQ(gCurrentTexture, c.slot);
  }
  bmpEffects[entry] = savedEntry;
  view = savedView;
  taranShadowTextureNo = savedShadow;
  hide_taran = savedHide;
  gFrameCounter = savedFrame;
}
// A taran's body is drawn lit and opaque, depth tested and written, whatever the object before it left;
// its shadow takes the texture in white inside the shadow pass's darken blend.
TEST_F(GlideModels, ATaranSetsItsOwnBoardStateForBodyAndShadow) {
  const ViewParams savedView = view;
  const int32_t savedHide = hide_taran, savedShadow = taranShadowTextureNo;
  Animat* const savedModel = gTaranModel;
  int savedIndex = -1;
  int index = -1;
  for (int i = 0; i < MAX_ANIMATED_OBJECTS; ++i)
    if (gAnimatRegistry[i] == model_) index = i;
    else if (savedModel && gAnimatRegistry[i] == savedModel) savedIndex = i;
  ASSERT_GE(index, 0);
  useTaranModelForTests(model_, index);
  hide_taran = 0;
  view.tilt = 0;
  Taran taran(-1);
  taran.x = taran.y = 0.0f;
  glideAdditiveBlend();
  glideFlatColorCombine();
  glideDepthFunction(PGR_CMP_ALWAYS);
  glideDepthMask(false);
  dev_->calls.clear();
  taran.Draw();
  ASSERT_NE(taran.visible, 0);
  ASSERT_FALSE(dev_->of("grDrawTriangle").empty());
  const PlatGlideState& body = dev_->State();
  EXPECT_EQ(body.blend[0], PGR_BLEND_ONE);
  EXPECT_EQ(body.blend[1], PGR_BLEND_ZERO);
  EXPECT_EQ(body.depthFunc, PGR_CMP_LESS);
  EXPECT_TRUE(body.depthMask);
  EXPECT_EQ(body.colorComb[2], PGR_COMBINE_LOCAL_ITERATED);
  EXPECT_EQ(body.colorComb[3], PGR_COMBINE_OTHER_TEXTURE);

  taranShadowTextureNo = 12;
  glideConstant(0x00FFFFFFu);
  glideTexturedGouraudCombine();
  dev_->calls.clear();
  taran.DrawShadow();
  const PlatGlideState& shadow = dev_->State();
  EXPECT_EQ(shadow.constant, 0xFFFFFFFFu);
  EXPECT_EQ(shadow.colorComb[2], PGR_COMBINE_LOCAL_CONSTANT);
  EXPECT_EQ(shadow.colorComb[3], PGR_COMBINE_OTHER_TEXTURE);

  useTaranModelForTests(savedModel, savedIndex);
  taranShadowTextureNo = savedShadow;
  hide_taran = savedHide;
  view = savedView;
}
}  // namespace

namespace {
// The eraser's comet is lit by a light of its own grey, as every build draws it: a darker grey hands the
// board darker vertices (the full light of no light at all would make every grey the same).
TEST_F(GlideModels, TheEraserCometIsLitInItsGrey) {
  ASSERT_NE(model_, nullptr) << log();
  float brightest[2] = {0.0f, 0.0f};
  const uint32_t greys[2] = {0x40u, 0xC0u};
  for (int i = 0; i < 2; ++i) {
    dev_->triangles.clear();
    drawEraserCometModel(model_, 0.0f, 0.0f, 0.0f, 10, 0xFF000000u | greys[i] * 0x010101u);
    ASSERT_FALSE(dev_->triangles.empty());
    for (const PlatGrVertex& v : dev_->triangles) {
      EXPECT_EQ(v.r, v.g);
      EXPECT_EQ(v.g, v.b);
      brightest[i] = std::max(brightest[i], v.r);
    }
  }
  EXPECT_GT(brightest[0], 0.0f);
  EXPECT_LT(brightest[0], brightest[1]);
  EXPECT_LE(brightest[1], 255.0f);
}
}  // namespace
