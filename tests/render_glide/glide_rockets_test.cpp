// The three rockets and the flying mine's glow drawn whole by the Glide-style build on the layer's
// recording fake: which of body, trail and glow goes out in which order and in which board state, nothing
// at all for a rocket out of view, and the alien rocket's model at its own scale.
#include "tests/logic/effect_bitmap_squares.h"
#include "tests/render_glide/vertex_recorder.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <string>
#include <vector>

#include "core/startup.h"
#include "core/tables.h"
#include "engine3d/dynamic_lights.h"
#include "logic/alien_weapons.h"
#include "logic/effect_models.h"
#include "logic/flying_mine.h"
#include "logic/rockets.h"
#include "logic/trails.h"
#include "robots/robot_draw.h"
#include "robots/free_object.h"

extern uint8_t trailed_rocket_glow_color[3], guided_rocket_glow_color[3];
extern int32_t trailed_rocket_glow_alpha, guided_rocket_glow_alpha;
extern float trailed_rocket_glow_size, guided_rocket_glow_size;
extern float trailed_rocket_glow_displacement, guided_rocket_glow_displacement, guided_rocket_vglow_displacement;

using enginetest::cubeModel;

namespace {
// The board state and the vertices of each triangle handed to the fake.
class RocketRecorder : public PlatGlideDevice {
 public:
  using PlatGlideDevice::PlatGlideDevice;
  struct Drawn {
    PlatGlideState state;
    std::vector<PlatGrVertex> vertices;
  };
  std::vector<Drawn> drawn;

 protected:
  void DrawTriangles(const PlatGrVertex* v, int count, bool lines) override {
    if (lines) return;
    drawn.push_back(Drawn{State(), std::vector<PlatGrVertex>(v, v + count)});
  }
};

// The glows' constants: alpha and colour each rocket kind takes from its own adjustables.
constexpr uint32_t TRAILED_GLOW = 0x60112233u;  // the guided and alien rockets' glow
constexpr uint32_t GUIDED_GLOW = 0x50445566u;   // the heat-guided missile's glow

class GlideRockets : public glidecalls::BoardCallTestOn<RocketRecorder> {
 protected:
  void SetUp() override {
    BoardCallTestOn::SetUp();
    // The cube stands in for the rocket model: written where the effect models are looked for.
    kv_formats::AnimatModelDesc d = cubeModel();
    d.base = "effect\\rocket";
    writeModel(d);
    loadEffectModels();
    ASSERT_NE(effectModel(EffectModel::Rocket), nullptr) << log();
    fillEffectBitmapsWithSquares();
    saved_ = Saved{fire_trail_size, trailed_rocket_glow_size, guided_rocket_glow_size, alien_rocket_glow_size,
                   alien_rocket_scale, alien_trail_start_scale, alien_trail_scale_mult, trailed_rocket_glow_alpha,
                   guided_rocket_glow_alpha, trailed_rocket_glow_displacement, guided_rocket_glow_displacement,
                   guided_rocket_vglow_displacement, gFrameCounter};
    std::copy_n(trailed_rocket_glow_color, 3, saved_.trailedColour);
    std::copy_n(guided_rocket_glow_color, 3, saved_.guidedColour);
    fire_trail_size = 40.0f;
    trailed_rocket_glow_size = guided_rocket_glow_size = alien_rocket_glow_size = 60.0f;
    alien_rocket_scale = 1.0f;
    alien_trail_start_scale = 30.0f;
    alien_trail_scale_mult = 0.9f;
    setGlow(trailed_rocket_glow_color, &trailed_rocket_glow_alpha, TRAILED_GLOW);
    setGlow(guided_rocket_glow_color, &guided_rocket_glow_alpha, GUIDED_GLOW);
  }
  void TearDown() override {
    // A rocket's trail joins the list as its rocket goes: a second round takes it.
    for (int round = 0; round < 2; ++round) {
      markAllFreeObjectsDeleted();
      deleteFreeObjects();
    }
    freeEffectBitmaps();
    fire_trail_size = saved_.fireTrail;
    trailed_rocket_glow_size = saved_.trailedSize;
    guided_rocket_glow_size = saved_.guidedSize;
    alien_rocket_glow_size = saved_.alienSize;
    alien_rocket_scale = saved_.alienScale;
    alien_trail_start_scale = saved_.alienTrailStart;
    alien_trail_scale_mult = saved_.alienTrailMult;
    trailed_rocket_glow_alpha = saved_.trailedAlpha;
    guided_rocket_glow_alpha = saved_.guidedAlpha;
    trailed_rocket_glow_displacement = saved_.trailedDisplacement;
    guided_rocket_glow_displacement = saved_.guidedDisplacement;
    guided_rocket_vglow_displacement = saved_.guidedRise;
    gFrameCounter = saved_.frameCounter;
    std::copy_n(saved_.trailedColour, 3, trailed_rocket_glow_color);
    std::copy_n(saved_.guidedColour, 3, guided_rocket_glow_color);
    gRenderState = 0;
    gConstantColor = 0xFFFFFFFFu;
    BoardCallTestOn::TearDown();
  }
  static void setGlow(uint8_t colour[3], int32_t* alpha, uint32_t argb) {
    colour[0] = static_cast<uint8_t>(argb >> 16);
    colour[1] = static_cast<uint8_t>(argb >> 8);
    colour[2] = static_cast<uint8_t>(argb);
    *alpha = static_cast<int32_t>(argb >> 24);
  }
  // Draws the rocket on a fresh record and names each triangle: "body" (opaque), "glow" (added in the
  // glow's constant) or "trail" (any other blended triangle); runs of one name count once.
  std::vector<std::string> drawParts(FreeObject* rocket, uint32_t glow) {
    dev_->recording = true;
    dev_->calls.clear();
    dev_->drawn.clear();
    rocket->Draw();
    std::vector<std::string> parts;
    for (const RocketRecorder::Drawn& d : dev_->drawn) {
      const PlatGlideState& s = d.state;
      const char* name = "trail";
      if (s.blend[0] == PGR_BLEND_ONE && s.blend[1] == PGR_BLEND_ZERO) name = "body";
      else if (s.constant == glow && s.blend[0] == PGR_BLEND_SRC_ALPHA && s.blend[1] == PGR_BLEND_ONE) name = "glow";
      if (parts.empty() || parts.back() != name) parts.push_back(name);
    }
    return parts;
  }
  std::vector<const RocketRecorder::Drawn*> of(const std::string& part, uint32_t glow) const {
    std::vector<const RocketRecorder::Drawn*> found;
    for (const RocketRecorder::Drawn& d : dev_->drawn) {
      const PlatGlideState& s = d.state;
      const bool body = s.blend[0] == PGR_BLEND_ONE && s.blend[1] == PGR_BLEND_ZERO;
      const bool isGlow = !body && s.constant == glow && s.blend[1] == PGR_BLEND_ONE;
      if ((part == "body" && body) || (part == "glow" && isGlow) || (part == "trail" && !body && !isGlow))
        found.push_back(&d);
    }
    return found;
  }
  // Every rocket ends opaque, depth writes on.
  // Every rocket ends opaque with depth writes on; its combines stay as its glow set them (tinted by the
  // constant) for what draws next to replace.
  void expectOpaqueAfter() const {
    EXPECT_EQ(dev_->State().blend[0], PGR_BLEND_ONE);
    EXPECT_EQ(dev_->State().blend[1], PGR_BLEND_ZERO);
    EXPECT_TRUE(dev_->State().depthMask);
    EXPECT_EQ(dev_->State().colorComb[2], PGR_COMBINE_LOCAL_CONSTANT);
  }
  // Screen width of the triangles' bounding box.
  static float width(const std::vector<const RocketRecorder::Drawn*>& drawn) {
    float lo = 1e30f, hi = -1e30f;
    for (const RocketRecorder::Drawn* d : drawn)
      for (const PlatGrVertex& v : d->vertices) lo = std::min(lo, v.x), hi = std::max(hi, v.x);
    return hi - lo;
  }
  // Screen centre of the glow's triangles.
  std::pair<float, float> glowCentre(FreeObject* rocket, uint32_t glow) {
    drawParts(rocket, glow);
    const auto drawn = of("glow", glow);
    float x = 0.0f, y = 0.0f;
    int n = 0;
    for (const RocketRecorder::Drawn* d : drawn)
      for (const PlatGrVertex& v : d->vertices) x += v.x, y += v.y, ++n;
    EXPECT_GT(n, 0) << "no glow drawn";
    return n ? std::make_pair(x / n, y / n) : std::make_pair(0.0f, 0.0f);
  }
  // The glow of `moved` with the setting at `value` lies where that of `reference` lies with it at 0;
  // gives the first centre.
  std::pair<float, float> expectGlowWhereTheOther(FreeObject* moved, FreeObject* reference, float* setting,
                                                  float value, uint32_t glow) {
    addFreeObject(moved);
    addFreeObject(reference);
    *setting = value;
    const auto a = glowCentre(moved, glow);
    *setting = 0.0f;
    const auto b = glowCentre(reference, glow);
    EXPECT_NEAR(a.first, b.first, 0.5f);
    EXPECT_NEAR(a.second, b.second, 0.5f);
    return a;
  }
  struct Saved {
    float fireTrail, trailedSize, guidedSize, alienSize, alienScale, alienTrailStart, alienTrailMult;
    int32_t trailedAlpha, guidedAlpha;
    float trailedDisplacement, guidedDisplacement, guidedRise;
    int frameCounter;
    uint8_t trailedColour[3], guidedColour[3];
  } saved_{};
};

const float kHere[3] = {0.0f, 0.0f, 0.0f};
const float kAhead[3] = {2000.0f, 0.0f, 0.0f};
// Far beside the view: the placement test refuses it.
const float kAside[3] = {-90000.0f, 0.0f, 0.0f};

// The guided rocket: trail, body, glow. The body is opaque in the rocket's colour and, drawn after its
// trail (which ends with depth writes on), writes its depth; the glow is added in its own constant
// without depth writes.
TEST_F(GlideRockets, TheGuidedRocketDrawsTrailBodyGlowTheBodyOpaqueInItsColourWritingDepthAfterItsTrail) {
  auto* rocket = new GuidedRocket(nullptr, 0, kHere, 0, kAhead, 0);
  addFreeObject(rocket);
  rocket->StartLight();
  ASSERT_NE(rocket->trail, nullptr);
  rocket->glowColour = 0x00A01020u;
  EXPECT_EQ(drawParts(rocket, TRAILED_GLOW), (std::vector<std::string>{"trail", "body", "glow"}));
  for (const auto* d : of("trail", TRAILED_GLOW)) EXPECT_FALSE(d->state.depthMask);
  for (const auto* d : of("body", TRAILED_GLOW)) {
    EXPECT_TRUE(d->state.depthMask) << "after the trail";
    EXPECT_EQ(d->state.constant & 0xFFFFFFu, 0xA01020u);
    EXPECT_EQ(d->state.colorComb[2], PGR_COMBINE_LOCAL_CONSTANT) << "tinted by the constant";
  }
  for (const auto* d : of("glow", TRAILED_GLOW)) EXPECT_FALSE(d->state.depthMask);
  expectOpaqueAfter();
}

// The heat-guided missile: body, trail, glow. The body is opaque, white and writes its depth; the smoke
// and the glow write none.
TEST_F(GlideRockets, TheHeatGuidedMissileDrawsBodyTrailGlowTheBodyOpaqueWritingDepth) {
  auto* rocket = new TrailedRocket(nullptr, 0, kHere, 0, kAhead);
  addFreeObject(rocket);
  // No map to plan a route over: the missile's smoke is given by hand, as its flight would start it.
  const float start[3] = {0.0f, 0.0f, -50.0f};
  ASSERT_EQ(rocket->smoke, nullptr);
  SmokeTrail smoke(20, start, 50.0f, -1, 0.8f);
  const float later[3] = {-100.0f, 0.0f, -50.0f};
  smoke.AddPoint(later);
  rocket->smoke = &smoke;
  const std::vector<std::string> parts = drawParts(rocket, GUIDED_GLOW);
  rocket->smoke = nullptr;
  EXPECT_EQ(parts, (std::vector<std::string>{"body", "trail", "glow"}));
  for (const auto* d : of("body", GUIDED_GLOW)) {
    EXPECT_TRUE(d->state.depthMask);
    EXPECT_EQ(d->state.constant, 0x00FFFFFFu) << "white, its alpha unread by the opaque blend";
    EXPECT_EQ(d->state.colorComb[2], PGR_COMBINE_LOCAL_CONSTANT);
  }
  for (const auto* d : of("trail", GUIDED_GLOW)) EXPECT_FALSE(d->state.depthMask);
  for (const auto* d : of("glow", GUIDED_GLOW)) EXPECT_FALSE(d->state.depthMask);
  expectOpaqueAfter();
}

// The alien rocket: trail (in its colour at half strength), body (its model, opaque in its colour,
// writing depth after the trail), glow; the model placed and drawn at alien_rocket_scale.
TEST_F(GlideRockets, TheAlienRocketDrawsTrailBodyGlowWithItsModelAtItsScale) {
  auto* rocket = new AlienRocket(nullptr, 0, kHere, 0, kAhead, 0);
  addFreeObject(rocket);
  rocket->StartLight();
  ASSERT_NE(rocket->trail, nullptr);
  rocket->glowColour = 0x0030C040u;
  EXPECT_EQ(drawParts(rocket, TRAILED_GLOW), (std::vector<std::string>{"trail", "body", "glow"}));
  for (const auto* d : of("trail", TRAILED_GLOW)) {
    EXPECT_FALSE(d->state.depthMask);
    EXPECT_EQ(d->state.constant, 0x8030C040u);
  }
  const auto body = of("body", TRAILED_GLOW);
  ASSERT_FALSE(body.empty());
  for (const auto* d : body) {
    EXPECT_TRUE(d->state.depthMask) << "after the trail";
    EXPECT_EQ(d->state.constant & 0xFFFFFFu, 0x30C040u);
  }
  expectOpaqueAfter();
  const float single = width(body);
  alien_rocket_scale = 2.0f;
  drawParts(rocket, TRAILED_GLOW);
  const float twice = width(of("body", TRAILED_GLOW));
  // Twice the size, give or take the perspective: the larger model's near faces come closer.
  EXPECT_NEAR(twice / single, 2.0f, 0.25f) << single << " " << twice;
}

// A rocket its placement test refuses calls the board not at all: no trail state, no body, no glow.
TEST_F(GlideRockets, ARocketOutOfViewCallsTheBoardNotAtAll) {
  auto* guided = new GuidedRocket(nullptr, 0, kAside, 0, kAhead, 0);
  auto* alien = new AlienRocket(nullptr, 0, kAside, 0, kAhead, 0);
  auto* trailed = new TrailedRocket(nullptr, 0, kAside, 0, kAhead);
  for (FreeObject* o : {static_cast<FreeObject*>(guided), static_cast<FreeObject*>(alien),
                        static_cast<FreeObject*>(trailed)})
    addFreeObject(o);
  guided->StartLight();
  alien->StartLight();
  SmokeTrail smoke(20, kAside, 50.0f, -1, 0.8f);
  trailed->smoke = &smoke;
  const struct {
    const char* name;
    FreeObject* rocket;
  } cases[] = {{"guided", guided}, {"alien", alien}, {"heat-guided", trailed}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dev_->recording = true;
    dev_->calls.clear();
    c.rocket->Draw();
    EXPECT_TRUE(dev_->calls.empty()) << dev_->calls.size() << " calls, the first " << dev_->calls.front().name;
  }
  trailed->smoke = nullptr;
}
// A guided rocket without a trail still sets the trail's state (added, the constant 0x80FFFFFF, no depth
// writes) before its body, as one with a trail does; with no trail to turn them on again, its body
// writes no depth.
TEST_F(GlideRockets, AGuidedRocketWithoutATrailStillSetsTheTrailState) {
  auto* rocket = new GuidedRocket(nullptr, 0, kHere, 0, kAhead, 0);
  addFreeObject(rocket);
  ASSERT_EQ(rocket->trail, nullptr);
  rocket->glowColour = 0x00A01020u;
  EXPECT_EQ(drawParts(rocket, TRAILED_GLOW), (std::vector<std::string>{"body", "glow"}));
  for (const auto* d : of("body", TRAILED_GLOW)) EXPECT_FALSE(d->state.depthMask);
  const std::vector<PlatGlideCall> constants = dev_->of("grConstantColorValue");
  ASSERT_FALSE(constants.empty());
  EXPECT_EQ(static_cast<uint32_t>(constants.front().args[0]), 0x80FFFFFFu);
  // The trail state comes before the body's constant.
  bool trailState = false, bodyAfterIt = false;
  for (const PlatGlideCall& c : dev_->calls) {
    if (c.name != "grConstantColorValue") continue;
    const uint32_t v = static_cast<uint32_t>(c.args[0]);
    if (v == 0x80FFFFFFu) trailState = true;
    if (trailState && (v & 0xFFFFFFu) == 0xA01020u) bodyAfterIt = true;
  }
  EXPECT_TRUE(bodyAfterIt);
  expectOpaqueAfter();
}

// The alien rocket and the heat-guided missile without a trail still set the trail's state, as the
// guided rocket does: the alien's half-strength colour goes out before its body, the missile's trail look
// (depth writes off, then on again) comes between its body and its glow.
TEST_F(GlideRockets, RocketsWithoutATrailStillSetTheTrailState) {
  auto* alien = new AlienRocket(nullptr, 0, kHere, 0, kAhead, 0);
  addFreeObject(alien);
  ASSERT_EQ(alien->trail, nullptr);
  alien->glowColour = 0x0030C040u;
  EXPECT_EQ(drawParts(alien, TRAILED_GLOW), (std::vector<std::string>{"body", "glow"}));
  for (const auto* d : of("body", TRAILED_GLOW)) EXPECT_FALSE(d->state.depthMask) << "no trail before it";
  const std::vector<PlatGlideCall> constants = dev_->of("grConstantColorValue");
  ASSERT_FALSE(constants.empty());
  EXPECT_EQ(static_cast<uint32_t>(constants.front().args[0]), 0x8030C040u);
  expectOpaqueAfter();

  auto* missile = new TrailedRocket(nullptr, 0, kHere, 0, kAhead);
  addFreeObject(missile);
  ASSERT_EQ(missile->smoke, nullptr);
  EXPECT_EQ(drawParts(missile, GUIDED_GLOW), (std::vector<std::string>{"body", "glow"}));
  // Depth writes switched off between the body's last triangle and the glow's first: by the trail's
  // look and by the glow's own.
  size_t lastBody = 0, firstGlow = dev_->calls.size(), triangles = 0;
  const size_t bodyTriangles = of("body", GUIDED_GLOW).size();
  for (size_t i = 0; i < dev_->calls.size(); ++i) {
    if (dev_->calls[i].name != "grDrawTriangle") continue;
    if (++triangles == bodyTriangles) lastBody = i;
    if (triangles == bodyTriangles + 1) firstGlow = i;
  }
  int writesOff = 0;
  for (size_t i = lastBody; i < firstGlow; ++i)
    writesOff += dev_->calls[i].name == "grDepthMask" && dev_->calls[i].args[0] == 0;
  EXPECT_EQ(writesOff, 2);
  expectOpaqueAfter();
}

// The guided rocket's glow, and the alien rocket's (a guided rocket of its own kind), show the frame of
// the display's frame counter, wrapping over the sprite's frames.
TEST_F(GlideRockets, TheGuidedRocketsGlowFollowsTheFrameCounter) {
  for (Bitmap* b : gEffectBitmaps) {
    b->frameCount = 4;
    for (int f = 0; f < 4; ++f) b->frameRect[f] = BitmapFrameRect{0.25f * f, 0.0f, 0.25f * (f + 1), 1.0f};
    b->BuildFrameUV(32.0f, 32.0f);
  }
  for (const bool alien : {false, true}) {
    SCOPED_TRACE(alien ? "alien rocket" : "guided rocket");
    FreeObject* rocket = alien ? static_cast<FreeObject*>(new AlienRocket(nullptr, 0, kHere, 0, kAhead, 0))
                               : static_cast<FreeObject*>(new GuidedRocket(nullptr, 0, kHere, 0, kAhead, 0));
    addFreeObject(rocket);
    auto firstS = [&](int counter) {
      gFrameCounter = counter;
      drawParts(rocket, TRAILED_GLOW);
      const auto glow = of("glow", TRAILED_GLOW);
      EXPECT_FALSE(glow.empty());
      float lo = 1e30f;
      for (const RocketRecorder::Drawn* d : glow)
        for (const PlatGrVertex& v : d->vertices) lo = std::min(lo, v.tmuvtx[0].sow / v.oow);
      return glow.empty() ? -1.0f : lo;
    };
    const float f0 = firstS(0), f2 = firstS(2), f4 = firstS(4);
    EXPECT_GT(f2, f0 + 1.0f) << "frame 2 lies right of frame 0 on the sheet";
    EXPECT_NEAR(f4, f0, 0.01f) << "four frames: counter 4 shows frame 0 again";
  }
}

// The guided rocket's glow sits trailed_rocket_glow_displacement behind it along its heading: where the
// glow of an undisplaced rocket that far back sits.
TEST_F(GlideRockets, TheGuidedRocketsGlowSitsBehindItAlongItsHeading) {
  for (int heading : {0, 64, 96}) {
    SCOPED_TRACE(heading);
    const float d = 300.0f;
    const float back[3] = {-d * gCosTable[heading], -d * gSinTable[heading], 0.0f};
    auto* displaced = new GuidedRocket(nullptr, 0, kHere, heading, kAhead, 0);
    auto* behind = new GuidedRocket(nullptr, 0, back, heading, kAhead, 0);
    displaced->heading = behind->heading = heading;
    expectGlowWhereTheOther(displaced, behind, &trailed_rocket_glow_displacement, d, TRAILED_GLOW);
  }
}

// The heat-guided missile's glow rises by guided_rocket_vglow_displacement: where the glow of a missile
// flying that much higher without it sits.
TEST_F(GlideRockets, TheHeatGuidedMissilesGlowRisesByItsVerticalDisplacement) {
  const float rise = 120.0f;
  const float higher[3] = {kHere[0], kHere[1], kHere[2] - rise};
  auto* lifted = new TrailedRocket(nullptr, 0, kHere, 0, kAhead);
  auto* up = new TrailedRocket(nullptr, 0, higher, 0, kAhead);
  const auto a = expectGlowWhereTheOther(lifted, up, &guided_rocket_vglow_displacement, rise, GUIDED_GLOW);
  const auto level = glowCentre(lifted, GUIDED_GLOW);
  EXPECT_GT(std::abs(a.second - level.second), 5.0f) << "the rise moves the glow on the screen";
}
// A flying mine's glow never writes depth, whatever the free object before it left on: after a heat-guided
// missile (whose body writes depth and which ends with writes on), or with writes simply left on, its
// sprites go out with depth writes off, so they cannot hide translucent objects drawn after the mine.
TEST_F(GlideRockets, AFlyingMinesGlowWritesNoDepthWhateverWasDrawnBeforeIt) {
  // The glow's two sprites at a size that shows them; put back whatever the test's end.
  struct GlowSizes {
    float glow = danger_glow_size;
    int32_t indicator = danger_indicator_scale;
    ~GlowSizes() {
      danger_glow_size = glow;
      danger_indicator_scale = indicator;
    }
  } saved;
  danger_glow_size = 60.0f;
  danger_indicator_scale = 60;
  auto* missile = new TrailedRocket(nullptr, 0, kHere, 0, kAhead);
  auto* mine = new FlyingMine(nullptr, 0, kHere, 0, kAhead);
  addFreeObject(missile);
  addFreeObject(mine);
  for (bool afterMissile : {true, false}) {
    SCOPED_TRACE(afterMissile ? "after a heat-guided missile" : "depth writes left on");
    dev_->recording = true;
    dev_->calls.clear();
    if (afterMissile) missile->Draw();
    else dev_->DepthMask(true);
    ASSERT_TRUE(dev_->State().depthMask) << "the case needs depth writes on before the mine";
    dev_->drawn.clear();
    mine->Draw();
    ASSERT_FALSE(dev_->drawn.empty()) << "the mine's glow reached the board";
    for (const RocketRecorder::Drawn& d : dev_->drawn) {
      EXPECT_FALSE(d.state.depthMask);
      EXPECT_EQ(d.state.blend[1], PGR_BLEND_ONE) << "added";
    }
    EXPECT_EQ(dev_->State().blend[0], PGR_BLEND_ONE) << "the glow leaves the opaque blend";
    EXPECT_EQ(dev_->State().blend[1], PGR_BLEND_ZERO);
    // That blend is the glow's own end: the mine sets nothing after it.
    size_t lastTriangle = 0;
    for (size_t i = 0; i < dev_->calls.size(); ++i)
      if (dev_->calls[i].name == "grDrawTriangle") lastTriangle = i;
    std::vector<std::string> after;
    for (size_t i = lastTriangle + 1; i < dev_->calls.size(); ++i) after.push_back(dev_->calls[i].name);
    EXPECT_EQ(after, (std::vector<std::string>{"grAlphaBlendFunction"}));
  }
}
}  // namespace

namespace {
// A glow whose alpha setting is 0 adds nothing and draws no triangle, but its state still goes out: the
// glow's constant is the last one sent and stays on the board, and the rocket ends opaque writing depth.
TEST_F(GlideRockets, AGlowAtAlphaZeroDrawsNothingButStillSetsItsState) {
  struct Case {
    const char* name;
    FreeObject* rocket;
    uint32_t glow;
  };
  trailed_rocket_glow_alpha = 0;
  guided_rocket_glow_alpha = 0;
  const Case cases[] = {
      {"guided rocket", new GuidedRocket(nullptr, 0, kHere, 0, kAhead, 0), TRAILED_GLOW & 0xFFFFFFu},
      {"heat-guided missile", new TrailedRocket(nullptr, 0, kHere, 0, kAhead), GUIDED_GLOW & 0xFFFFFFu},
      {"alien rocket", new AlienRocket(nullptr, 0, kHere, 0, kAhead, 0), TRAILED_GLOW & 0xFFFFFFu},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    addFreeObject(c.rocket);
    EXPECT_EQ(drawParts(c.rocket, c.glow), (std::vector<std::string>{"body"}));
    const std::vector<PlatGlideCall> constants = dev_->of("grConstantColorValue");
    ASSERT_FALSE(constants.empty());
    EXPECT_EQ(static_cast<uint32_t>(constants.back().args[0]), c.glow);
    EXPECT_EQ(dev_->State().constant, c.glow);
    expectOpaqueAfter();
  }
}
}  // namespace
