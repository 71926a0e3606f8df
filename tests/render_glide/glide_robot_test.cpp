// The Glide-style build's robot drawing on the layer's recording fake: the board state of each look of a
// robot (teleport fade, materialising flash, frozen, plain) and of its overlays, what every pass leaves
// behind, and the shadow quad of the frame's shadow pass (cube legs, a flat camera, the walker's own
// shadow without depth test, the teleport phase).
#include "tests/engine3d/animat_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "battlefield/grid.h"
#include "core/adjust.h"
#include "core/startup.h"
#include "engine3d/camera.h"
#include "engine3d/mesh_draw.h"
#include "engine3d/level_lights.h"
#include "engine3d/texture_slots.h"
#include "logic/beam_graphics.h"
#include "render/glide/glide_internal.h"
#include "platform/platform.h"
#include "robots/free_object.h"
#include "robots/legs.h"
#include "robots/parts.h"
#include "robots/robot.h"
#include "robots/robot_draw.h"
#include "robots/robot_head.h"
#include "tests/render_glide/vertex_recorder.h"
#include "tests/support/test_robot.h"
#include "ui/view.h"

extern int32_t shooting_frames_no;

namespace {
constexpr int HEAD_SHADOW_SLOT = 300, LEGS_SHADOW_SLOT = 301, ICE_SLOT = 302;
constexpr uint32_t PASS_COLOUR = 0x00FFFFFFu;

// The board's state in force for each triangle drawn.
struct Drawn {
  bool depthWrites;
  int32_t depthFunc;
  uint32_t constant;
  int32_t blend[2];
  int32_t colourLocal, colourOther, colourFunction;
  int32_t alphaLocal;
  int32_t texture;
};

class TriangleStates : public PlatGlideDevice {
 public:
  using PlatGlideDevice::PlatGlideDevice;
  std::vector<Drawn> drawn;

 protected:
  void DrawTriangles(const PlatGrVertex*, int count, bool lines) override {
    if (lines) return;
    const PlatGlideState& s = State();
    for (int i = 0; i < count / 3; ++i)
      drawn.push_back(Drawn{s.depthMask, s.depthFunc, s.constant, {s.blend[0], s.blend[1]}, s.colorComb[2],
                            s.colorComb[3], s.colorComb[0], s.alphaComb[2], gCurrentTexture});
  }
};

class GlideRobot : public glidecalls::BoardCallTestOn<TriangleStates> {
 protected:
  void SetUp() override {
    BoardCallTestOn::SetUp();
    model_ = load(enginetest::cubeModel(), 1.0f);
    ASSERT_NE(model_, nullptr) << log();
    setMapSize(32, 32);
    std::memset(GroundMap, 0, sizeof GroundMap);
    initShadowQuads();
    for (int slot : {HEAD_SHADOW_SLOT, LEGS_SHADOW_SLOT, ICE_SLOT}) testrobot::makeGreyTexture(slot);
    savedIce_ = realIceTextureNo;
    realIceTextureNo = ICE_SLOT;
    robot_shadow_bound = 100.0f;
    alien_shadow_size = 300.0f;
    alien_shadow_deform = 1.0f;
    shd_level = 4.0f;
    frozen_robot_intensity = 100;
    head_.Desc = 100;
    head_.shadowTexture = HEAD_SHADOW_SLOT;
    head_.model = model_;
    legs_.Desc = 200;
    legs_.shadowTexture = LEGS_SHADOW_SLOT;
    legs_.model = model_;
    robot_ = testrobot::makeRobot(&head_, &legs_);
    savedRobots_ = gRobots;
    for (const char* name : {"chain_gun_alpha", "chaingun_big_alpha", "infected_alpha"}) {
      Adjustable* a = findAdjustable(name);
      ASSERT_NE(a, nullptr) << name;
      // All three are whole numbers.
      savedAdjustables_.emplace_back(static_cast<int32_t*>(a->variable), *static_cast<int32_t*>(a->variable));
    }
    setAdjustable("chain_gun_alpha", "200");
    setAdjustable("chaingun_big_alpha", "160");
    setAdjustable("infected_alpha", "80");
    savedShootingFrames_ = shooting_frames_no;
    shooting_frames_no = 10;
    dev_->recording = true;
    forget();
  }
  static void setAdjustable(const char* name, const char* value) {
    Adjustable* a = findAdjustable(name);
    ASSERT_NE(a, nullptr) << name;
    char message[128];
    a->SetValue(value, message, sizeof message);
  }
  void TearDown() override {
    platSetClock(nullptr);
    gRobots = savedRobots_;
    delete robot_;
    head_.model = legs_.model = nullptr;  // the model registry owns the model
    realIceTextureNo = savedIce_;
    robot_shadow_bound = alien_shadow_size = alien_shadow_deform = shd_level = 0.0f;
    frozen_robot_intensity = 0;
    for (const auto& saved : savedAdjustables_) *saved.first = saved.second;
    shooting_frames_no = savedShootingFrames_;
    robot_blur_len = robot_blur_delay = robot_blur_alpha = robot_blur_intensity = 0;
    chain_gun_disapear_time = 0;
    BoardCallTestOn::TearDown();
  }
  // The board as another pass may have left it: textured Gouraud, opaque, depth writes on.
  void forget() {
    glideTexturedGouraudCombine();
    glideIteratedAlphaCombine();
    glideOpaqueBlend();
    dev_->DepthMask(true);
    dev_->DepthBufferFunction(PGR_CMP_LESS);
    selectTexture(-1);
    dev_->calls.clear();
    dev_->drawn.clear();
  }
  void drawRobot() {
    forget();
    ASSERT_TRUE(robot_->PrepareDraw());
    robot_->Draw();
  }
  void drawEffects() {
    forget();
    robot_->draw.visible = 1;
    robot_->DrawEffects();
  }
  void shadow() {
    dev_->ConstantColorValue(PASS_COLOUR);
    dev_->calls.clear();
    dev_->drawn.clear();
    glideWithOwnState([this] { robot_->DrawShadow(); });
  }
  bool called(const std::string& name, std::vector<int64_t> args) const {
    for (const PlatGlideCall& c : dev_->of(name))
      if (c.args.size() >= args.size() && std::equal(args.begin(), args.end(), c.args.begin())) return true;
    return false;
  }
  // After every robot pass: depth writes on, the depth test LESS, the opaque blend, no fog with fog off.
  void expectLeftOpaque() const {
    const PlatGlideState& s = dev_->State();
    EXPECT_TRUE(s.depthMask);
    EXPECT_EQ(s.depthFunc, PGR_CMP_LESS);
    EXPECT_EQ(s.blend[0], PGR_BLEND_ONE);
    EXPECT_EQ(s.blend[1], PGR_BLEND_ZERO);
    for (const PlatGlideCall& c : dev_->of("grFogMode")) EXPECT_NE(c.args[0], PGR_FOG_WITH_TABLE);
  }
  Animat* model_ = nullptr;
  HeadDefinition head_{0};
  LegsDefinition legs_{LEGS_INDEX_BASE};
  Robot* robot_ = nullptr;
  int32_t savedIce_ = 0;
  int32_t savedShootingFrames_ = 0;
  Robot* savedRobots_ = nullptr;
  std::vector<std::pair<int32_t*, int32_t>> savedAdjustables_;
};

bool isAdditive(const Drawn& d) { return d.blend[0] == PGR_BLEND_SRC_ALPHA && d.blend[1] == PGR_BLEND_ONE; }
bool isTransparent(const Drawn& d) {
  return d.blend[0] == PGR_BLEND_SRC_ALPHA && d.blend[1] == PGR_BLEND_ONE_MINUS_SRC_ALPHA;
}
bool isOpaque(const Drawn& d) { return d.blend[0] == PGR_BLEND_ONE && d.blend[1] == PGR_BLEND_ZERO; }
bool isOverlaid(const Drawn& d) {
  return d.blend[0] == PGR_BLEND_ONE && d.blend[1] == PGR_BLEND_ONE_MINUS_SRC_ALPHA;
}
bool isScreen(const Drawn& d) { return d.blend[0] == PGR_BLEND_ONE && d.blend[1] == PGR_BLEND_ONE_MINUS_SRC_COLOR; }
bool texturedGouraud(const Drawn& d) {
  return d.colourLocal == PGR_COMBINE_LOCAL_ITERATED && d.colourOther == PGR_COMBINE_OTHER_TEXTURE;
}
bool tinted(const Drawn& d) {
  return d.colourFunction == PGR_COMBINE_FUNCTION_SCALE_OTHER && d.colourLocal == PGR_COMBINE_LOCAL_CONSTANT &&
         d.colourOther == PGR_COMBINE_OTHER_TEXTURE;
}
bool flat(const Drawn& d) {
  return d.colourFunction == PGR_COMBINE_FUNCTION_LOCAL && d.colourLocal == PGR_COMBINE_LOCAL_CONSTANT;
}

// A robot hidden by its teleport phase makes no board call at all, yet keeps its screen rectangle.
TEST_F(GlideRobot, ARobotHiddenByItsTeleportPhaseMakesNoBoardCall) {
  for (int phase : {20, -20, 1, 32, -32}) {
    SCOPED_TRACE(phase);
    robot_->teleport_phase = static_cast<int8_t>(phase);
    robot_->draw.rect[0] = robot_->draw.rect[2] = -9999;
    drawRobot();
    EXPECT_TRUE(dev_->calls.empty()) << dev_->calls.front().name;
    EXPECT_GT(robot_->draw.rect[2], robot_->draw.rect[0]);
  }
}

// Each look of the robot: the board state every one of its triangles is drawn in. The birth flash runs
// on the tick clock, stopped here at 40 ms, so that every creation tick of the flash lies across the
// clock's wrap.
TEST_F(GlideRobot, EachLookDrawsInItsOwnBoardState) {
  static constexpr uint32_t kNowMs = 40;
  platSetClock([] { return kNowMs; });
  struct Case {
    const char* what;
    int teleport;
    uint32_t ageMs;  // milliseconds on the tick clock since the robot was built (steps of 8 ms)
    int frozen;
    // What the first and the last triangle are drawn in, and whether any triangle writes depth.
    std::function<bool(const Drawn&)> first, last;
    bool writesDepth;
    int sightMark = 0;
  } const cases[] = {
      {"plain", 0, 100000, 0, [](const Drawn& d) { return isOpaque(d) && texturedGouraud(d); },
       [](const Drawn& d) { return isOpaque(d) && texturedGouraud(d); }, true},
      // 8 x 40 - 256 = 64.
      {"teleport 40", 40, 100000, 0,
       [](const Drawn& d) { return isTransparent(d) && d.alphaLocal == PGR_COMBINE_LOCAL_CONSTANT && d.constant == 0x40FFFFFFu; },
       [](const Drawn& d) { return isTransparent(d) && d.constant == 0x40FFFFFFu; }, false},
      {"teleport -63", -63, 100000, 0, [](const Drawn& d) { return isTransparent(d) && d.constant == 0xF8FFFFFFu; },
       [](const Drawn& d) { return isTransparent(d) && d.constant == 0xF8FFFFFFu; }, false},
      // Materialising at step 12: only the textured model, added at alpha 96.
      {"birth 12", 0, 96, 0, [](const Drawn& d) { return isAdditive(d) && texturedGouraud(d) && d.constant == 0x60FFFFFFu; },
       [](const Drawn& d) { return isAdditive(d) && texturedGouraud(d) && d.constant == 0x60FFFFFFu; }, false},
      // 0.4 s old, step 50: textured and added at full alpha, then flat white added at alpha 400 & 255 = 144.
      {"birth 50", 0, 400, 0, [](const Drawn& d) { return isAdditive(d) && texturedGouraud(d) && d.constant == 0xFFFFFFFFu; },
       [](const Drawn& d) { return isAdditive(d) && flat(d) && d.constant == 0x90FFFFFFu; }, false},
      // 767 ms old, step 95: the last step of the flash, flat white at alpha 760 - 760 = 0.
      {"birth 95", 0, 767, 0, [](const Drawn& d) { return isOpaque(d) && texturedGouraud(d) && d.constant == 0x00FFFFFFu; },
       [](const Drawn& d) { return isAdditive(d) && flat(d) && d.constant == 0x00FFFFFFu; }, false},
      // 768 ms old, step 96: drawn as built.
      {"birth 96", 0, 768, 0, [](const Drawn& d) { return isOpaque(d) && texturedGouraud(d); },
       [](const Drawn& d) { return isOpaque(d) && texturedGouraud(d); }, true},
      // At 80: textured and opaque, then flat white added at alpha 760 - 640 = 120.
      {"birth 80", 0, 640, 0, [](const Drawn& d) { return isOpaque(d) && texturedGouraud(d) && d.constant == 0x00FFFFFFu; },
       [](const Drawn& d) { return isAdditive(d) && flat(d) && d.constant == 0x78FFFFFFu; }, false},
      // Frozen: the ice texture tinted grey 100, screened over the frame.
      {"frozen", 0, 100000, 50,
       [](const Drawn& d) { return isScreen(d) && tinted(d) && d.constant == 0xFF646464u && d.texture == ICE_SLOT; },
       [](const Drawn& d) { return isScreen(d) && tinted(d) && d.texture == ICE_SLOT; }, true},
      // Frozen while it still materialises: the flash as for any robot, and the lit combine handed on.
      {"frozen, birth 50", 0, 400, 50,
       [](const Drawn& d) { return isAdditive(d) && texturedGouraud(d) && d.constant == 0xFFFFFFFFu; },
       [](const Drawn& d) { return isAdditive(d) && flat(d) && d.constant == 0x90FFFFFFu; }, false},
      // Marked by the sight display: the lit models over the frame at the constant alpha 0x60.
      {"sight mark", 0, 100000, 0,
       [](const Drawn& d) { return isOverlaid(d) && texturedGouraud(d) && d.alphaLocal == PGR_COMBINE_LOCAL_CONSTANT && d.constant == 0x60000000u; },
       [](const Drawn& d) { return isOverlaid(d) && texturedGouraud(d) && d.constant == 0x60000000u; }, true, 1},
      // Marked while it materialises: the fade-in adds by the sight mark's constant alpha combine.
      {"sight mark, birth 12", 0, 96, 0,
       [](const Drawn& d) { return isAdditive(d) && d.alphaLocal == PGR_COMBINE_LOCAL_CONSTANT && d.constant == 0x60FFFFFFu; },
       [](const Drawn& d) { return isAdditive(d) && d.alphaLocal == PGR_COMBINE_LOCAL_CONSTANT; }, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    robot_->teleport_phase = static_cast<int8_t>(c.teleport);
    robot_->frozen_timer = c.frozen;
    robot_->draw.sightMark = static_cast<uint8_t>(c.sightMark);
    robot_->creation_tick = kNowMs - c.ageMs;
    drawRobot();
    ASSERT_FALSE(dev_->drawn.empty());
    EXPECT_TRUE(c.first(dev_->drawn.front()));
    EXPECT_TRUE(c.last(dev_->drawn.back()));
    bool anyDepth = false;
    for (const Drawn& d : dev_->drawn) {
      anyDepth |= d.depthWrites;
      EXPECT_EQ(d.depthFunc, PGR_CMP_LESS);
    }
    EXPECT_EQ(anyDepth, c.writesDepth);
    EXPECT_TRUE(called("grDepthBufferFunction", {PGR_CMP_LESS}));
    // The depth test is set after the sight mark's constant.
    if (c.sightMark) {
      size_t mark = dev_->calls.size(), depth = dev_->calls.size();
      for (size_t i = 0; i < dev_->calls.size(); ++i) {
        const PlatGlideCall& call = dev_->calls[i];
        if (mark == dev_->calls.size() && call.name == "grConstantColorValue" && call.args[0] == 0x60000000) mark = i;
        if (call.name == "grDepthBufferFunction" && depth == dev_->calls.size()) depth = i;
      }
      EXPECT_LT(mark, depth);
    }
    expectLeftOpaque();
    // A frozen or marked robot hands the next one the lit combine back.
    if (c.frozen || c.sightMark) {
      EXPECT_EQ(dev_->State().colorComb[2], PGR_COMBINE_LOCAL_ITERATED);
    }
  }
}

// The animated ice texture is selected only when its frame moves to another slot.
TEST_F(GlideRobot, AFrozenRobotSelectsTheIceTextureOnlyOnAChange) {
  robot_->frozen_timer = 50;
  drawRobot();
  const size_t first = dev_->of("grTexSource").size();
  EXPECT_GE(first, 1u);
  ASSERT_TRUE(robot_->PrepareDraw());
  dev_->calls.clear();
  robot_->Draw();  // the ice is still the board's texture: nothing to select
  EXPECT_TRUE(dev_->of("grTexSource").empty());
}

// The overlays: each draws in its own board state, and the pass ends with depth writes on, the opaque
// blend and the lit combine.
TEST_F(GlideRobot, EachOverlaySetsItsBoardStateAndThePassEndsOpaque) {
  struct Case {
    const char* what;
    std::function<void(Robot*)> set;
    std::vector<std::pair<std::string, std::vector<int64_t>>> calls;  // each made at least once
  } const cases[] = {
      {"nothing", [](Robot*) {}, {{"grDepthMask", {0}}}},
      {"infected",
       [](Robot* r) { r->infected = 1; },
       {{"grAlphaBlendFunction", {PGR_BLEND_SRC_ALPHA, PGR_BLEND_ONE}}, {"grConstantColorValue", {0x50000000}}}},
      {"teleport beam 50",
       [](Robot* r) { r->teleport_phase = 50; },
       {{"grConstantColorValue", {0xFFFFFFFF}}, {"grAlphaBlendFunction", {PGR_BLEND_SRC_ALPHA, PGR_BLEND_ONE}}}},
      // 255 - 16 x (80 - 70) = 95.
      {"teleport beam 80",
       [](Robot* r) { r->teleport_phase = 80; },
       {{"grConstantColorValue", {0x5FFFFFFF}}, {"grAlphaBlendFunction", {PGR_BLEND_SRC_ALPHA, PGR_BLEND_ONE}}}},
      // m = min(2, 10 - 2) = 2: the fire at 200 >> 2, the boostered fire at 160 >> 2, then the glow in white.
      {"chain gun, boostered",
       [](Robot* r) {
         r->chaingun_firing = 1;
         r->firing_frames = 2;
         r->boostered = 1;
       },
       {{"grConstantColorValue", {0x32FFFFFF}},
        {"grConstantColorValue", {0x28FFFFFF}},
        {"grConstantColorValue", {0xFFFFFFFF}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    robot_->infected = 0;
    robot_->teleport_phase = 0;
    robot_->chaingun_firing = 0;
    robot_->boostered = 0;
    c.set(robot_);
    chain_gun_disapear_time = 1;
    gFrameCounter |= 1;  // an odd period: the fire shows
    drawEffects();
    for (const auto& call : c.calls) EXPECT_TRUE(called(call.first, call.second)) << call.first;
    expectLeftOpaque();
    EXPECT_EQ(dev_->State().colorComb[2], PGR_COMBINE_LOCAL_ITERATED);
    EXPECT_EQ(dev_->State().colorComb[3], PGR_COMBINE_OTHER_TEXTURE);
  }
}

// The shadow quad: none at all for the cube legs or a far side of the view; with the camera tilted flat
// only the pass's colour is set back; the walker's own larger shadow in its legs' texture without the
// depth test, which is back to LESS afterwards.
TEST_F(GlideRobot, TheShadowQuadFollowsTheLegsAndTheCamerasTilt) {
  struct Case {
    const char* what;
    int legsDesc, tilt;
    int texture;  // -1: no triangle
    bool anyCall;
    float halfSize;
  } const cases[] = {
      {"biped", 200, 40, HEAD_SHADOW_SLOT, true, 100.0f},  {"cube", 215, 40, -1, false, 0.0f},
      {"tilt -62", 200, -62, -1, true, 0.0f},              {"tilt 62", 200, 62, -1, true, 0.0f},
      {"tilt -61", 200, -61, HEAD_SHADOW_SLOT, true, 100.0f}, {"tilt 61", 200, 61, HEAD_SHADOW_SLOT, true, 100.0f},
      {"walker", 216, 40, LEGS_SHADOW_SLOT, true, 300.0f},
  };
  robot_->draw.visible = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    legs_.Desc = c.legsDesc;
    view.tilt = static_cast<int8_t>(c.tilt);
    setupCamera();
    const auto stamp = gVertexStamp;
    shadow();
    // The corners' own stamps were cleared: the frame stamp does not move.
    EXPECT_EQ(gVertexStamp, stamp);
    EXPECT_EQ(!dev_->calls.empty(), c.anyCall);
    if (!c.anyCall) continue;
    EXPECT_EQ(!dev_->drawn.empty(), c.texture >= 0);
    const bool walker = c.legsDesc == 216;
    for (const Drawn& d : dev_->drawn) {
      EXPECT_EQ(d.texture, c.texture);
      EXPECT_EQ(d.constant, PASS_COLOUR);
      EXPECT_EQ(d.depthFunc, walker ? PGR_CMP_ALWAYS : PGR_CMP_LESS);
    }
    if (c.texture >= 0) {
      float reach = 0.0f;
      for (int i = 0; i < 4; ++i)
        reach = std::max({reach, std::fabs(gShadowQuadVertices[i].x), std::fabs(gShadowQuadVertices[i].y)});
      EXPECT_NEAR(reach, c.halfSize, 1e-2f);
    } else {
      // Only the pass's colour set back.
      ASSERT_EQ(dev_->calls.size(), 1u);
      EXPECT_TRUE(called("grConstantColorValue", {PASS_COLOUR}));
    }
    EXPECT_EQ(dev_->State().depthFunc, PGR_CMP_LESS);
    EXPECT_EQ(dev_->State().constant, PASS_COLOUR);
  }
}

// Teleporting: no shadow and no call after the log line in the first half of the phase, a grey growing
// from 0 over the second, the pass's colour from 64; every phase but 0 logs itself.
TEST_F(GlideRobot, TheTeleportPhaseHidesThenFadesTheShadowIn) {
  struct Case {
    int phase;
    bool drawn;
    uint32_t colour;
  } const cases[] = {{0, true, PASS_COLOUR},  {1, false, 0},          {-20, false, 0},
                     {32, true, 0x000000u},   {-40, true, 0x404040u}, {63, true, 0xF8F8F8u},
                     {64, true, PASS_COLOUR}, {100, true, PASS_COLOUR}};
  robot_->draw.visible = 1;
  int logged = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.phase);
    robot_->teleport_phase = static_cast<int8_t>(c.phase);
    shadow();
    EXPECT_EQ(!dev_->drawn.empty(), c.drawn);
    for (const Drawn& d : dev_->drawn) EXPECT_EQ(d.constant, c.colour);
    // Hidden: the pass's colour is not even set back.
    EXPECT_EQ(dev_->calls.empty(), !c.drawn);
    if (c.phase != 0) ++logged;
    int lines = 0;
    const std::string text = log();
    for (size_t p = text.find("teleport_phase = "); p != std::string::npos; p = text.find("teleport_phase = ", p + 1))
      ++lines;
    EXPECT_EQ(lines, logged);
  }
}

// A shadow quad that the view's sides cut away whole selects no texture: the clipper selects the quad's
// slot for the first face it draws, once for both faces.
TEST_F(GlideRobot, AShadowQuadSelectsItsTextureOnlyThroughTheFacesDrawn) {
  robot_->draw.visible = 1;
  view.tilt = 40;
  setupCamera();
  const float savedX = robot_->pos[0];
  robot_shadow_bound = 1e9f;  // every place passes the bound test
  const int perSelection = gVoodoo2 ? 2 : 1;
  struct Case {
    const char* what;
    float x;
    size_t triangles;
  } const cases[] = {{"in view", savedX, 2}, {"far off to one side", -1e6f, 0}, {"far off to the other", 1e6f, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    robot_->pos[0] = c.x;
    forget();
    shadow();
    EXPECT_EQ(dev_->drawn.size(), c.triangles);
    EXPECT_EQ(dev_->of("grTexSource").size(), c.triangles ? static_cast<size_t>(perSelection) : 0u);
    EXPECT_EQ(gCurrentTexture, c.triangles ? HEAD_SHADOW_SLOT : -1);
    EXPECT_EQ(dev_->State().constant, PASS_COLOUR);
  }
  robot_->pos[0] = savedX;
}

// The chain gun's flash: tinted, added, weighed by the constant's alpha, no depth writes, in this order.
TEST_F(GlideRobot, TheChainGunFlashSetsItsStateInOrder) {
  forget();
  robotLook(RobotLook::ChainFlash, 0x80FFFFFFu);
  std::vector<std::string> names;
  for (const PlatGlideCall& c : dev_->calls) names.push_back(c.name);
  EXPECT_EQ(names, (std::vector<std::string>{"grColorCombine", "grAlphaBlendFunction", "grAlphaCombine",
                                             "grConstantColorValue", "grDepthMask"}));
  const PlatGlideState& s = dev_->State();
  EXPECT_EQ(s.colorComb[2], PGR_COMBINE_LOCAL_CONSTANT);
  EXPECT_EQ(s.blend[0], PGR_BLEND_SRC_ALPHA);
  EXPECT_EQ(s.blend[1], PGR_BLEND_ONE);
  EXPECT_EQ(s.alphaComb[2], PGR_COMBINE_LOCAL_CONSTANT);
  EXPECT_EQ(s.constant, 0x80FFFFFFu);
  EXPECT_FALSE(s.depthMask);
  robotLook(RobotLook::ChainEnd);
  robotLook(RobotLook::EffectsEnd);
  expectLeftOpaque();
}

// The frame's shadow pass darkens the ground under every robot, one marked for removal included, writing
// no depth, and ends with the textured Gouraud combine and depth writes on; the darken blend stays for
// the opaque scene to replace.
TEST_F(GlideRobot, TheShadowPassDarkensUnderEveryRobot) {
  robot_->draw.visible = 1;
  gRobots = robot_;
  forget();
  drawShadowPass();
  ASSERT_EQ(dev_->drawn.size(), 2u);
  for (const Drawn& d : dev_->drawn) {
    EXPECT_FALSE(d.depthWrites);
    EXPECT_EQ(d.blend[0], PGR_BLEND_ZERO);
    EXPECT_EQ(d.blend[1], PGR_BLEND_ONE_MINUS_SRC_COLOR);
    EXPECT_TRUE(tinted(d));
    EXPECT_EQ(d.texture, HEAD_SHADOW_SLOT);
  }
  // A robot marked for removal is still drawn until the deletion pass, and so is its shadow.
  robot_->to_be_removed = 1;
  forget();
  drawShadowPass();
  EXPECT_EQ(dev_->drawn.size(), 2u);
  ASSERT_GE(dev_->calls.size(), 2u);
  const PlatGlideCall& combine = dev_->calls[dev_->calls.size() - 2];
  const PlatGlideCall& mask = dev_->calls.back();
  EXPECT_EQ(combine.name, "grColorCombine");
  EXPECT_EQ(combine.args.at(2), PGR_COMBINE_LOCAL_ITERATED);
  EXPECT_EQ(mask.name, "grDepthMask");
  EXPECT_EQ(mask.args.at(0), 1);
  const PlatGlideState& s = dev_->State();
  EXPECT_EQ(s.blend[0], PGR_BLEND_ZERO);
  EXPECT_EQ(s.blend[1], PGR_BLEND_ONE_MINUS_SRC_COLOR);
  EXPECT_TRUE(s.depthMask);
}
}  // namespace

// The frozen grey is held within 0..255: a value out of range never spills into the other channels or
// the alpha, nor wraps round to a dark tint.
TEST_F(GlideRobot, TheFrozenGreyIsHeldWithinAByte) {
  const struct {
    int intensity;
    uint32_t constant;
  } cases[] = {{100, 0xFF646464u}, {255, 0xFFFFFFFFu}, {300, 0xFFFFFFFFu}, {-20, 0xFF000000u}};
  robot_->frozen_timer = 50;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.intensity);
    frozen_robot_intensity = c.intensity;
    drawRobot();
    ASSERT_FALSE(dev_->drawn.empty());
    EXPECT_EQ(dev_->drawn.front().texture, ICE_SLOT);
    EXPECT_EQ(dev_->drawn.front().constant, c.constant) << std::hex << dev_->drawn.front().constant;
  }
}
