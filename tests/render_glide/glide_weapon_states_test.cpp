// The Glide-style build's weapon effects on the layer's recording fake: what the alien bolt, the laser's
// bolt, the pulse, the buzzer's zigzag and the force field leave on the board, and the eraser's beam and
// jagged bolt (their board calls, shape by frame, wireframe, counters and the view's sides).
#include "tests/engine3d/animat_fixture.h"
#include "tests/render_glide/vertex_recorder.h"

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/cosmetic_rand.h"
#include "core/startup.h"
#include "engine3d/clip.h"
#include "engine3d/render_counters.h"
#include "engine3d/texture_slots.h"
#include "logic/alien_weapons.h"
#include "logic/beam_graphics.h"
#include "logic/effect_models.h"
#include "logic/weapons2.h"
#include "render/glide/effects_glide.h"
#include "render/glide/glide_internal.h"

using enginetest::cubeModel;

namespace {
// The board state in force for each triangle handed to the fake.
class StateRecorder : public PlatGlideDevice {
 public:
  using PlatGlideDevice::PlatGlideDevice;
  std::vector<PlatGlideState> atTriangle;
  std::vector<PlatGrVertex> vertices;  // three per triangle

 protected:
  void DrawTriangles(const PlatGrVertex* v, int count, bool lines) override {
    if (lines) return;
    atTriangle.push_back(State());
    vertices.insert(vertices.end(), v, v + count);
  }
};

class GlideWeaponStates : public glidecalls::BoardCallTestOn<StateRecorder> {
 protected:
  void SetUp() override {
    BoardCallTestOn::SetUp();
    model_ = load(cubeModel(), 1.0f);
    dev_->recording = true;
    savedEraser_ = eraserTextureNo;
    savedFrame_ = gFrameCounter;
  }
  void TearDown() override {
    eraserTextureNo = savedEraser_;
    gFrameCounter = savedFrame_;
    gConstantColor = 0xFFFFFFFFu;
    BoardCallTestOn::TearDown();
  }
  // The cube's own texture slot, as its draw selects it.
  int cubeTexture() {
    gCurrentTexture = -1;
    if (!model_ || model_->Draw(0, 0, 0, 10, 0, 0, nullptr, -1) != 1) return -1;
    return gCurrentTexture;
  }
  // The board as the frame's lit drawing leaves it.
  void litBoard() {
    glideTexturedGouraudCombine();
    glideOpaqueBlend();
    gGlide->ConstantColorValue(0xFFFFFFFFu);
    glideDepthMask(true);
  }
  void clear() {
    dev_->calls.clear();
    dev_->atTriangle.clear();
    dev_->vertices.clear();
  }
  Animat* model_ = nullptr;
  int32_t savedEraser_ = 0;
  int savedFrame_ = 0;
};

// The alien bolt is drawn as the laser's bolt: its texture tinted by the bolt's grey (the laser's fade
// scaled by alien_laser_alpha / 256), added by the constant's alpha with no depth writes; afterwards the
// board is opaque, lit and white again.
TEST_F(GlideWeaponStates, TheAlienBoltIsTintedByItsFadedGreyAndLeavesWhite) {
  auto d = cubeModel();
  d.base = "effect/shot";
  writeModel(d);
  const float savedScale = alien_laser_load_scale;
  const int32_t savedAlpha = alien_laser_alpha;
  alien_laser_load_scale = 1.0f;
  ASSERT_TRUE(loadEffectModel(EffectModel::Shot)) << log();
  for (int32_t alpha : {256, 128, 40}) {
    SCOPED_TRACE(alpha);
    alien_laser_alpha = alpha;
    const float start[3] = {0.0f, 0.0f, 50.0f}, target[3] = {1000.0f, 0.0f, 50.0f};
    auto bolt = std::make_unique<AlienLaser>(nullptr, 0, start, 0, target);
    const uint32_t g = static_cast<uint32_t>(bolt->Brightness() * alpha) >> 8;
    ASSERT_GT(g, 0u);
    litBoard();
    clear();
    bolt->Draw();
    ASSERT_FALSE(dev_->atTriangle.empty());
    for (const PlatGlideState& s : dev_->atTriangle) {
      EXPECT_EQ(s.colorComb[0], PGR_COMBINE_FUNCTION_SCALE_OTHER);
      EXPECT_EQ(s.colorComb[2], PGR_COMBINE_LOCAL_CONSTANT);
      EXPECT_EQ(s.colorComb[3], PGR_COMBINE_OTHER_TEXTURE);
      EXPECT_EQ(s.alphaComb[2], PGR_COMBINE_LOCAL_CONSTANT);
      EXPECT_EQ(s.constant, 0xFF000000u | g * 0x010101u);
      EXPECT_EQ(s.blend[0], PGR_BLEND_SRC_ALPHA);
      EXPECT_EQ(s.blend[1], PGR_BLEND_ONE);
      EXPECT_FALSE(s.depthMask);
    }
    const PlatGlideState& after = dev_->State();
    EXPECT_EQ(after.constant, 0xFFFFFFFFu);
    EXPECT_EQ(after.colorComb[2], PGR_COMBINE_LOCAL_ITERATED);
    EXPECT_EQ(after.blend[1], PGR_BLEND_ZERO);
    EXPECT_TRUE(after.depthMask);
  }
  alien_laser_load_scale = savedScale;
  alien_laser_alpha = savedAlpha;
}

// The laser's bolt and the buzzer's zigzag send the white constant after their drawing; the pulse and the
// force field leave the constant they drew in.
TEST_F(GlideWeaponStates, TheLaserBoltAndTheBuzzerLeaveWhiteThePulseAndTheForceFieldTheirOwnConstant) {
  const int texture = cubeTexture();
  ASSERT_GE(texture, 0) << log();
  const int32_t savedLaser1 = laser1TextureNo, savedPulsar = pulsarTextureNo, savedForce = forceTextureNo;
  laser1TextureNo = pulsarTextureNo = forceTextureNo = texture;
  // The bolt draws through the laser quad, which takes the laser texture when the templates are built.
  buildEffectTemplates();
  const float start[3] = {0.0f, 0.0f, 0.0f}, target[3] = {1000.0f, 0.0f, 0.0f};
  Laser laser(nullptr, 0, start, 0, target);
  // Near its end the bolt has faded to a grey.
  const float savedStart = laser_decay_start, savedFinal = laser_final_alpha;
  laser_decay_start = 0.5f, laser_final_alpha = 100.0f;
  laser.travelled = 0.9f * laser.flightDistance;
  ASSERT_LT(laser.Brightness(), 255);
  Pulsar pulse(nullptr, 0, start, 0, target, 0);
  Vertex strip[4] = {};
  const float corners[4][2] = {{-100, -100}, {100, -100}, {100, 100}, {-100, 100}};
  for (int i = 0; i < 4; ++i) {
    strip[i].x = corners[i][0];
    strip[i].y = corners[i][1];
    strip[i].r = strip[i].g = strip[i].b = 255.0f;
  }
  const float a[3] = {-200.0f, 0.0f, 0.0f}, b[3] = {200.0f, 0.0f, 0.0f};
  struct Case {
    const char* what;
    std::function<void()> draw;
    bool white;
  };
  const Case cases[] = {
      {"laser bolt", [&] { laser.Draw(); }, true},
      {"buzzer zigzag", [&] { drawEffectStrip(strip, 4, 0xC0404040u, texture); }, true},
      {"pulse", [&] { pulse.Draw(); }, false},
      {"force field", [&] { drawForceFieldBeam(a, b, 0x40); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    litBoard();
    clear();
    c.draw();
    ASSERT_FALSE(dev_->atTriangle.empty());
    const uint32_t drawnIn = dev_->atTriangle.back().constant;
    EXPECT_NE(drawnIn, 0xFFFFFFFFu);
    EXPECT_EQ(dev_->State().constant, c.white ? 0xFFFFFFFFu : drawnIn);
    EXPECT_EQ(dev_->State().blend[1], PGR_BLEND_ZERO);
    EXPECT_TRUE(dev_->State().depthMask);
  }
  laser_decay_start = savedStart, laser_final_alpha = savedFinal;
  laser1TextureNo = savedLaser1;
  pulsarTextureNo = savedPulsar;
  forceTextureNo = savedForce;
  buildEffectTemplates();
}

// Where the calls named so lie in the recorded list.
std::vector<size_t> indicesOf(const std::vector<PlatGlideCall>& calls, const std::string& name) {
  std::vector<size_t> out;
  for (size_t i = 0; i < calls.size(); ++i)
    if (calls[i].name == name) out.push_back(i);
  return out;
}

// A laser bolt at full strength is tinted by white: it sends that constant before its triangles even
// when the board holds white already (from the bolt before it), and white once more after them.
TEST_F(GlideWeaponStates, AFullLaserBoltSendsItsWhiteBeforeItsTrianglesThoughTheBoardHoldsIt) {
  const int texture = cubeTexture();
  ASSERT_GE(texture, 0) << log();
  const int32_t savedLaser1 = laser1TextureNo;
  laser1TextureNo = texture;
  buildEffectTemplates();
  const float start[3] = {0.0f, 0.0f, 0.0f}, target[3] = {1000.0f, 0.0f, 0.0f};
  Laser laser(nullptr, 0, start, 0, target);
  ASSERT_EQ(laser.Brightness(), 255);
  for (int bolt : {1, 2}) {
    SCOPED_TRACE(bolt);
    if (bolt == 1) litBoard();
    ASSERT_EQ(dev_->State().constant, 0xFFFFFFFFu);
    clear();
    laser.Draw();
    const std::vector<size_t> triangles = indicesOf(dev_->calls, "grDrawTriangle");
    ASSERT_FALSE(triangles.empty());
    size_t before = 0, after = 0;
    for (size_t i : indicesOf(dev_->calls, "grConstantColorValue")) {
      EXPECT_EQ(dev_->calls[i].args, (std::vector<int64_t>{0xFFFFFFFFll}));
      if (i < triangles.front()) ++before;
      if (i > triangles.back()) ++after;
    }
    EXPECT_EQ(before, 1u);
    EXPECT_EQ(after, 1u);
  }
  laser1TextureNo = savedLaser1;
  buildEffectTemplates();
}

// The infector's bodies: chroma keying goes off before them and once more after them; they are drawn
// opaque with depth writes on, so nothing else is sent after the last of them.
TEST_F(GlideWeaponStates, TheInfectorsBodiesSwitchTheKeyOffBeforeAndAfterThemAndSendNothingElseAfter) {
  auto d = cubeModel();
  d.base = "effect/bullet";
  writeModel(d);
  ASSERT_TRUE(loadEffectModel(EffectModel::Bullet)) << log();
  const float start[4] = {0.0f, 0.0f, 0.0f, 0.0f}, aim[4] = {500.0f, 0.0f, 0.0f, 0.0f};
  Infector shot(0, start, aim, 0);
  for (int i = 0; i < shot.trailCount; ++i)
    for (float& c : shot.trailPoints[i]) c = 0.0f;
  litBoard();
  glideChromaKey(true);
  clear();
  shot.Draw();
  const std::vector<size_t> triangles = indicesOf(dev_->calls, "grDrawTriangle");
  ASSERT_FALSE(triangles.empty());
  // The bodies begin with the flat colour combine.
  size_t flat = dev_->calls.size();
  for (size_t i = 0; i < dev_->calls.size(); ++i)
    if (dev_->calls[i].name == "grColorCombine" && dev_->calls[i].args[0] == PGR_COMBINE_FUNCTION_LOCAL) flat = i;
  ASSERT_LT(flat, triangles.back());
  size_t keyOffBefore = 0;
  for (size_t i = flat; i < triangles.back(); ++i)
    if (dev_->calls[i].name == "grChromakeyMode" && dev_->calls[i].args[0] == PGR_CHROMAKEY_DISABLE) ++keyOffBefore;
  EXPECT_EQ(keyOffBefore, 1u);
  std::vector<std::string> after;
  for (size_t i = triangles.back() + 1; i < dev_->calls.size(); ++i) after.push_back(dev_->calls[i].name);
  EXPECT_EQ(after, (std::vector<std::string>{"grChromakeyMode"}));
  EXPECT_FALSE(dev_->State().chromaKey);
  EXPECT_EQ(dev_->State().blend[1], PGR_BLEND_ZERO);
  EXPECT_TRUE(dev_->State().depthMask);
}

// The calls of one eraser drawing from its first state call on, by name.
std::vector<std::string> names(const std::vector<PlatGlideCall>& calls) {
  std::vector<std::string> out;
  for (const PlatGlideCall& c : calls) out.push_back(c.name);
  return out;
}

// The eraser's beam: by the frame's two low bits 80 or 40 wide with t running 0 to 1 or 1 to 0, lowered
// by half its width; added at half strength in the eraser texture with no depth writes; afterwards
// opaque, depth writes on and the white constant.
TEST_F(GlideWeaponStates, TheEraserBeamTakesItsShapeFromTheFrameAndItsStateAroundTwoTriangles) {
  const int texture = cubeTexture();
  ASSERT_GE(texture, 0) << log();
  eraserTextureNo = texture;
  const float from[3] = {-300.0f, 0.0f, 0.0f}, to[3] = {300.0f, 0.0f, 0.0f};
  struct Phase {
    int frame;
    float width, tOne, tTwo;
  };
  const Phase phases[] = {{100, 80.0f, 0, 1}, {101, 40.0f, 0, 1}, {102, 80.0f, 1, 0}, {103, 40.0f, 1, 0}};
  for (const Phase& p : phases) {
    SCOPED_TRACE(p.frame);
    gFrameCounter = p.frame;
    const float a[3] = {from[0], from[1], from[2] - p.width * 0.5f}, b[3] = {to[0], to[1], to[2] - p.width * 0.5f};
    ASSERT_EQ(buildBeamQuad(a, b, p.width, 0.004f, 0.03125f, p.tOne, p.tTwo, eraserTextureNo), 1);
    const PlatGrVertex A = gBeamA, B = gBeamB, C = gBeamC, D = gBeamD;
    litBoard();
    gCurrentTexture = -1;
    clear();
    const int32_t triangles = gTrianglesPerFrame;
    drawEraserBeam(from, to);
    EXPECT_EQ(gTrianglesPerFrame, triangles + 2);
    ASSERT_EQ(dev_->atTriangle.size(), 2u);
    for (const PlatGlideState& s : dev_->atTriangle) {
      EXPECT_EQ(s.colorComb[2], PGR_COMBINE_LOCAL_CONSTANT);
      EXPECT_EQ(s.alphaComb[2], PGR_COMBINE_LOCAL_CONSTANT);
      EXPECT_EQ(s.constant, 0x80FFFFFFu);
      EXPECT_EQ(s.blend[0], PGR_BLEND_SRC_ALPHA);
      EXPECT_EQ(s.blend[1], PGR_BLEND_ONE);
      EXPECT_FALSE(s.depthMask);
    }
    EXPECT_EQ(gCurrentTexture, texture);
    // The triangles (D, A, B) and (D, C, A) of the quad built for this frame's shape.
    ASSERT_EQ(dev_->vertices.size(), 6u);
    const auto same = [](const PlatGrVertex& v, const PlatGrVertex& w) {
      return v.x == w.x && v.y == w.y && v.oow == w.oow && v.tmuvtx[0].sow == w.tmuvtx[0].sow &&
             v.tmuvtx[0].tow == w.tmuvtx[0].tow;
    };
    const PlatGrVertex* want[6] = {&D, &A, &B, &D, &C, &A};
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(same(dev_->vertices[i], *want[i])) << i;
    // Edge one (D, C) carries tOne, edge two (B, A) tTwo: reversed in frames 2 and 3 of each four.
    EXPECT_EQ(D.tmuvtx[0].tow > B.tmuvtx[0].tow, p.tOne > p.tTwo);
    const PlatGlideState& after = dev_->State();
    EXPECT_EQ(after.constant, 0xFFFFFFFFu);
    EXPECT_EQ(after.blend[0], PGR_BLEND_ONE);
    EXPECT_EQ(after.blend[1], PGR_BLEND_ZERO);
    EXPECT_TRUE(after.depthMask);
    // Set after the quad was built, the depth writes turned off before the triangles and on after them.
    const std::vector<std::string> n = names(dev_->calls);
    const auto at = [&](const std::string& name, size_t from) {
      for (size_t i = from; i < n.size(); ++i)
        if (n[i] == name) return i;
      return n.size();
    };
    const size_t maskOff = at("grDepthMask", 0), first = at("grDrawTriangle", 0);
    ASSERT_LT(maskOff, first);
    EXPECT_EQ(dev_->calls[maskOff].args[0], 0);
    EXPECT_LT(at("grDepthMask", first), n.size());
  }
  // Wireframe: six lines, the counter still up by two.
  wireframe = 1;
  clear();
  const int32_t triangles = gTrianglesPerFrame;
  drawEraserBeam(from, to);
  EXPECT_EQ(count("grDrawLine"), 6);
  EXPECT_EQ(count("grDrawTriangle"), 0);
  EXPECT_EQ(gTrianglesPerFrame, triangles + 2);
  wireframe = 0;
}

// A beam wholly beyond one side of the view calls the board not at all.
TEST_F(GlideWeaponStates, AnEraserBeamOutsideTheViewCallsTheBoardNotAtAll) {
  const float left[3] = {-90000.0f, 0.0f, 0.0f}, further[3] = {-95000.0f, 0.0f, 0.0f};
  clear();
  drawEraserBeam(left, further);
  EXPECT_TRUE(dev_->calls.empty());
}

// The jagged bolt: one effect draw, its faces through the effect clipper under the eraser's state (half
// strength white, added, no depth writes), with its two inner points jumping sideways from frame to
// frame; afterwards opaque, depth writes on and white.
TEST_F(GlideWeaponStates, TheEraserBoltIsClippedFacesInTheEraserStateAndJitters) {
  const int texture = cubeTexture();
  ASSERT_GE(texture, 0) << log();
  eraserTextureNo = texture;
  const float from[3] = {-300.0f, 0.0f, 0.0f}, to[3] = {300.0f, 0.0f, 0.0f};
  std::vector<std::vector<float>> shapes;
  for (int frame : {200, 201, 202, 203}) {
    SCOPED_TRACE(frame);
    gFrameCounter = frame;
    litBoard();
    clear();
    const int32_t effects = gEffectCount;
    drawEraserBolt(from, to);
    EXPECT_EQ(gEffectCount, effects + 1);
    ASSERT_FALSE(dev_->atTriangle.empty());
    for (const PlatGlideState& s : dev_->atTriangle) {
      EXPECT_EQ(s.colorComb[2], PGR_COMBINE_LOCAL_CONSTANT);
      EXPECT_EQ(s.alphaComb[2], PGR_COMBINE_LOCAL_CONSTANT);
      EXPECT_EQ(s.constant, 0x80FFFFFFu);
      EXPECT_EQ(s.blend[0], PGR_BLEND_SRC_ALPHA);
      EXPECT_EQ(s.blend[1], PGR_BLEND_ONE);
      EXPECT_FALSE(s.depthMask);
    }
    const PlatGlideState& after = dev_->State();
    EXPECT_EQ(after.constant, 0xFFFFFFFFu);
    EXPECT_EQ(after.blend[1], PGR_BLEND_ZERO);
    EXPECT_TRUE(after.depthMask);
    std::vector<float> shape;
    for (const PlatGrVertex& v : dev_->vertices) {
      shape.push_back(v.x);
      shape.push_back(v.y);
    }
    shapes.push_back(shape);
  }
  // The inner points jump: not every frame's bolt lies where the first one did.
  bool moved = false;
  for (size_t i = 1; i < shapes.size(); ++i) moved = moved || shapes[i] != shapes[0];
  EXPECT_TRUE(moved);
}

// The engine vertices of each bolt triangle handed over, in order.
std::vector<Vertex> gBoltSeen;
void seeBoltTriangle(const Vertex& a, const Vertex& b, const Vertex& c) {
  gBoltSeen.push_back(a);
  gBoltSeen.push_back(b);
  gBoltSeen.push_back(c);
}
// While it lives, the bolt's triangles are seen into gBoltSeen.
struct BoltWatch {
  TriangleObserver saved = gTriangleObserver;
  BoltWatch() { gTriangleObserver = seeBoltTriangle; }
  ~BoltWatch() { gTriangleObserver = saved; }
  BoltWatch(const BoltWatch&) = delete;
  BoltWatch& operator=(const BoltWatch&) = delete;
};

// The bolt's two inner points are pushed sideways by one draw of the cosmetic generator, by the same
// amount in opposite directions; the texture the faces are drawn in gives the texel scales.
TEST_F(GlideWeaponStates, TheEraserBoltsInnerPointsMoveByOneDrawInOppositeDirections) {
  const int texture = cubeTexture();
  ASSERT_GE(texture, 0) << log();
  eraserTextureNo = texture;
  const float from[3] = {-300.0f, 0.0f, 0.0f}, to[3] = {300.0f, 0.0f, 0.0f};
  const BoltWatch watch;
  std::vector<Vertex>& seen = gBoltSeen;
  const uint32_t savedSeed = cosmeticRandState();
  bool pushed = false;
  for (uint32_t seed : {1u, 7u, 12345u, 99999u}) {
    SCOPED_TRACE(seed);
    gFrameCounter = 200;
    seedCosmeticRand(seed);
    const int draw = cosmeticRand();
    const uint32_t afterOneDraw = cosmeticRandState();
    seedCosmeticRand(seed);
    litBoard();
    clear();
    seen.clear();
    drawEraserBolt(from, to);
    EXPECT_EQ(cosmeticRandState(), afterOneDraw) << "one draw";
    ASSERT_FALSE(seen.empty());
    // The clipper hands over the bolt's own vertices where nothing is cut; each of vertices 2 to 5 lies in
    // three faces, so the mean of those near a third and two thirds of the way is each inner point.
    const float expected = static_cast<float>((draw & 15) - 8) / 160.0f * 600.0f;
    float sum1 = 0.0f, sum2 = 0.0f;
    int n1 = 0, n2 = 0;
    for (const Vertex& v : seen) {
      if (std::fabs(v.x - (-100.0f)) < 40.0f) sum1 += v.y, ++n1;
      if (std::fabs(v.x - 100.0f) < 40.0f) sum2 += v.y, ++n2;
    }
    ASSERT_GT(n1, 0);
    ASSERT_GT(n2, 0);
    EXPECT_NEAR(sum1 / static_cast<float>(n1), expected, 0.5f);
    EXPECT_NEAR(sum2 / static_cast<float>(n2), -expected, 0.5f);
    pushed = pushed || expected != 0.0f;
  }
  EXPECT_TRUE(pushed);
  seedCosmeticRand(savedSeed);
}
}  // namespace

namespace {
// The bolt's texel u goes into its 16-bit field as any float is stored there, its fraction dropped
// toward zero (after the modulo that keeps it in the field): at the inner points, -32 x frame + k x 0.002
// x sScale x length with a fraction past one half, the field holds the whole part, not the nearest texel.
TEST_F(GlideWeaponStates, TheEraserBoltsTexelUDropsItsFractionTowardZero) {
  const int texture = cubeTexture();
  ASSERT_GE(texture, 0) << log();
  eraserTextureNo = texture;
  const float from[3] = {-300.0f, 0.0f, 0.0f}, to[3] = {300.0f, 0.0f, 0.0f};
  const BoltWatch watch;
  struct Case {
    int frame;
    int16_t first, second;  // the inner points' u: a third and two thirds of the way
  };
  // sScale 256 over a length of 600: k x 307.2 past -32 x frame.
  const Case cases[] = {{200, -6092, -5785}, {2000, -30924, -30617}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frame);
    gFrameCounter = c.frame;
    const int slot = textureSlotOf(static_cast<uint16_t>(texture), c.frame >> 1);
    ASSERT_GE(slot, 0);
    const TmuResidency saved = gTmuResidency[slot];
    gTmuResidency[slot].sScale = 256.0f;
    litBoard();
    clear();
    gBoltSeen.clear();
    drawEraserBolt(from, to);
    gTmuResidency[slot] = saved;
    int n1 = 0, n2 = 0;
    for (const Vertex& v : gBoltSeen) {
      if (std::fabs(v.x - (-100.0f)) < 40.0f) {
        EXPECT_EQ(v.tu, c.first);
        ++n1;
      }
      if (std::fabs(v.x - 100.0f) < 40.0f) {
        EXPECT_EQ(v.tu, c.second);
        ++n2;
      }
    }
    EXPECT_GT(n1, 0);
    EXPECT_GT(n2, 0);
  }
}
}  // namespace
