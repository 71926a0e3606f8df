// The Direct3D-style build's robot looks on the recording device: the frozen robot flat in its grey under
// the ice texture through the transparent blend, the infection sparkles in their own colour, the danger
// glow's orange pulse and the pulse rings as whole squares in the shield texture.
#include "tests/render_d3d/d3d_robot_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "battlefield/grid.h"
#include "core/adjust.h"
#include "core/tables.h"
#include "engine3d/animat_shading.h"
#include "engine3d/texture_slots.h"
#include "logic/beam_graphics.h"
#include "logic/bitmap.h"
#include "logic/effect_models.h"
#include "platform/platform.h"
#include "robots/legs.h"
#include "robots/parts.h"
#include "robots/robot.h"
#include "robots/robot_draw.h"
#include "robots/robot_head.h"
#include "tests/support/fatal_capture.h"
#include "tests/support/test_robot.h"

namespace {
constexpr int ICE_SLOT = 310, SPRITE_SLOT = 311, SHIELD_SLOT = 312;

class D3dRobotLooks : public D3dRobot {
 protected:
  void SetUp() override {
    D3dRobot::SetUp();
    if (HasFatalFailure()) return;
    for (int slot : {ICE_SLOT, SPRITE_SLOT, SHIELD_SLOT}) {
      testrobot::makeGreyTexture(slot);
      dxTextureHandles[slot] = 1000u + static_cast<uint32_t>(slot);
    }
    savedIce_ = realIceTextureNo;
    realIceTextureNo = ICE_SLOT;
    savedShield_ = shieldTextureNo;
    shieldTextureNo = SHIELD_SLOT;
    // The rings and the stop lights draw through the shield template the effect textures' start-up builds.
    buildEffectTemplates();
    bitmap_.width = bitmap_.height = 64;
    bitmap_.cellWidth = bitmap_.cellHeight = 64;
    bitmap_.frameCount = 1;
    bitmap_.frameRect[0] = BitmapFrameRect{0, 0, 1, 1};
    bitmap_.BuildFrameUV(1.0f, 1.0f);
    bitmap_.textureSlot = SPRITE_SLOT;
    for (int k : {6, 8, 10}) gEffectBitmaps[k] = &bitmap_;
    savedFrame_ = gFrameCounter;
    dev().calls.clear();
  }
  void TearDown() override {
    for (Bitmap*& b : gEffectBitmaps) b = nullptr;
    for (int slot : {ICE_SLOT, SPRITE_SLOT, SHIELD_SLOT}) dxTextureHandles[slot] = 0;
    realIceTextureNo = savedIce_;
    shieldTextureNo = savedShield_;
    frozen_robot_intensity = 0;
    danger_glow_alpha = danger_indicator_scale = 0;
    danger_glow_size = 0.0f;
    infected_alpha = infected_no = 0;
    infected_radius = infected_level = infected_size = 0.0f;
    infected_color[0] = infected_color[1] = infected_color[2] = 0;
    gFrameCounter = savedFrame_;
    platSetClock(nullptr);
    D3dRobot::TearDown();
  }
  // The texture handle in force at each draw, and the draws' vertex colours.
  std::vector<uint32_t> handlesAtDraws() {
    std::vector<uint32_t> out;
    uint32_t handle = 0;
    for (const PlatDeviceCall& c : dev().calls) {
      if (c.kind == PlatDeviceCall::SetRenderState && c.a == PRS_TEXTUREHANDLE) handle = c.b;
      if (c.kind == PlatDeviceCall::Draw) out.push_back(handle);
    }
    return out;
  }
  bool stateSet(uint32_t state, uint32_t value) {
    const RS s = states();
    return std::find(s.begin(), s.end(), std::make_pair(state, value)) != s.end();
  }
  Bitmap bitmap_;
  int32_t savedIce_ = 0, savedShield_ = 0;
  int savedFrame_ = 0;
};

TEST_F(D3dRobotLooks, AFrozenRobotIsFlatInItsGreyUnderTheIceTexture) {
  frozen_robot_intensity = 100;
  robot_->frozen_timer = 50;
  ASSERT_TRUE(robot_->PrepareDraw());
  dev().calls.clear();
  robot_->Draw();
  const std::vector<uint32_t> handles = handlesAtDraws();
  ASSERT_FALSE(handles.empty()) << "the frozen robot is drawn";
  for (uint32_t h : handles) EXPECT_EQ(h, 1000u + ICE_SLOT) << "every face under the ice texture";
  for (uint32_t c : colours()) EXPECT_EQ(c, 0xFF646464u) << "flat in the frozen grey";
  EXPECT_TRUE(stateSet(PRS_SHADEMODE, PSHADE_FLAT));
  // The transparent blend of this device (one, inverse source colour), put back to opaque at the end.
  EXPECT_TRUE(stateSet(PRS_DESTBLEND, PBLEND_INVSRCCOLOR));
  const RS s = states();
  ASSERT_FALSE(s.empty());
  EXPECT_TRUE(std::find(s.rbegin(), s.rend(), std::make_pair(uint32_t{PRS_SHADEMODE}, uint32_t{PSHADE_GOURAUD})) <
              std::find(s.rbegin(), s.rend(), std::make_pair(uint32_t{PRS_SHADEMODE}, uint32_t{PSHADE_FLAT})))
      << "Gouraud shading again after the frozen robot";
  EXPECT_EQ(std::find(s.rbegin(), s.rend(), std::make_pair(uint32_t{PRS_ALPHABLENDENABLE}, uint32_t{0})) -
                s.rbegin() <
                std::find(s.rbegin(), s.rend(), std::make_pair(uint32_t{PRS_ALPHABLENDENABLE}, uint32_t{1})) -
                    s.rbegin(),
            true)
      << "blending off again at the end";
}

// Under the stippled fall-back the frozen grey takes half alpha with its blend, and the robot leaves it so:
// the end of the blend does not give the constant its alpha back.
TEST_F(D3dRobotLooks, AFrozenRobotUnderTheStippledFallBackLeavesItsGreyAtHalfAlpha) {
  frozen_robot_intensity = 100;
  robot_->frozen_timer = 50;
  noBlending = stipple = true;  // the fixture's end sets them back
  ASSERT_TRUE(robot_->PrepareDraw());
  dev().calls.clear();
  robot_->Draw();
  ASSERT_FALSE(colours().empty()) << "the frozen robot is drawn";
  for (uint32_t c : colours()) EXPECT_EQ(c, 0x80646464u) << "flat in the frozen grey at half alpha";
  EXPECT_EQ(gConstantColor, 0x80646464u) << std::hex << gConstantColor;
}

// An animated ice texture (bit 0x4000) is drawn in the frame of the frame counter halved: the entry's slot
// minus the frame.
TEST_F(D3dRobotLooks, AFrozenRobotUnderAnAnimatedIceTextureTakesTheFramesSlot) {
  constexpr int ENTRY = 12;
  Bitmap animated;
  animated.frameCount = 3;
  animated.textureSlot = SHIELD_SLOT;
  gEffectBitmaps[ENTRY] = &animated;
  realIceTextureNo = 0x4000 | ENTRY;
  frozen_robot_intensity = 100;
  robot_->frozen_timer = 50;
  const struct {
    int counter;
    int slot;
  } cases[] = {{0, SHIELD_SLOT}, {2, SHIELD_SLOT - 1}, {5, SHIELD_SLOT - 2}, {6, SHIELD_SLOT}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.counter);
    gFrameCounter = c.counter;
    ASSERT_TRUE(robot_->PrepareDraw());
    lastTextureNo = gCurrentTexture = -1;
    dev().calls.clear();
    robot_->Draw();
    const std::vector<uint32_t> handles = handlesAtDraws();
    ASSERT_FALSE(handles.empty()) << "the frozen robot is drawn";
    for (uint32_t h : handles) EXPECT_EQ(h, 1000u + static_cast<uint32_t>(c.slot));
  }
  robot_->frozen_timer = 0;
}

// Walking tracks (legs 203) run the animated textures on the frame counter shifted right by two, so a
// counter wrapped below zero rounds down; what the robot sets stays for the drawing after it.
TEST_F(D3dRobotLooks, WalkingTracksRunTheTextureClockOnTheCounterShiftedRightByTwo) {
  legs_.Desc = 203;
  robot_->legs->segment_walking = 1;
  const uint32_t savedClock = gAnimatTextureFrame;
  const struct {
    int counter;
    uint32_t clock;
  } cases[] = {{41, 10u}, {-1, 0xFFFFFFFFu}, {-5, 0xFFFFFFFEu}, {-8, 0xFFFFFFFEu}};
  for (const auto& c : cases) {
    gFrameCounter = c.counter;
    gAnimatTextureFrame = 7;
    ASSERT_TRUE(robot_->PrepareDraw());
    robot_->Draw();
    EXPECT_EQ(gAnimatTextureFrame, c.clock) << c.counter;
  }
  gAnimatTextureFrame = savedClock;
}

TEST_F(D3dRobotLooks, AnUnfrozenRobotKeepsItsTexturesAndLight) {
  frozen_robot_intensity = 100;
  ASSERT_TRUE(robot_->PrepareDraw());
  dev().calls.clear();
  robot_->Draw();
  for (uint32_t h : handlesAtDraws()) EXPECT_NE(h, 1000u + ICE_SLOT);
  EXPECT_FALSE(stateSet(PRS_DESTBLEND, PBLEND_INVSRCCOLOR));
}

TEST_F(D3dRobotLooks, ASightMarkedRobotKeepsItsLightAtAlpha0x60InThePremultipliedBlend) {
  robot_ambient = 100.0f;
  ASSERT_TRUE(robot_->PrepareDraw());
  dev().calls.clear();
  robot_->Draw();
  const std::vector<uint32_t> plain = colours();
  ASSERT_FALSE(plain.empty()) << "the robot is drawn";
  robot_->draw.sightMark = 1;
  ASSERT_TRUE(robot_->PrepareDraw());
  dev().calls.clear();
  robot_->Draw();
  const std::vector<uint32_t> marked = colours();
  robot_ambient = 0.0f;
  ASSERT_EQ(marked.size(), plain.size());
  for (size_t i = 0; i < plain.size(); ++i)
    EXPECT_EQ(marked[i], (plain[i] & 0x00FFFFFFu) | 0x60000000u) << "vertex " << i << ": lit colour, alpha 0x60";
  EXPECT_NE(plain[0] & 0x00FFFFFFu, 0u) << "the light reaches the vertices";
  EXPECT_TRUE(stateSet(PRS_SRCBLEND, PBLEND_ONE));
  EXPECT_TRUE(stateSet(PRS_DESTBLEND, PBLEND_INVSRCALPHA));
  const RS s = states();
  auto last = [&](uint32_t state) {
    for (auto it = s.rbegin(); it != s.rend(); ++it)
      if (it->first == state) return static_cast<int64_t>(it->second);
    return int64_t{-1};
  };
  EXPECT_EQ(last(PRS_ALPHABLENDENABLE), 0) << "blending off at the end";
  EXPECT_EQ(last(PRS_SHADEMODE), PSHADE_GOURAUD) << "Gouraud shading at the end";
  // The next robot is drawn opaque in its own light again (the constant's alpha stays as the mark left
  // it, unread with blending off).
  robot_->draw.sightMark = 0;
  ASSERT_TRUE(robot_->PrepareDraw());
  dev().calls.clear();
  robot_ambient = 100.0f;
  robot_->Draw();
  robot_ambient = 0.0f;
  const std::vector<uint32_t> again = colours();
  ASSERT_EQ(again.size(), plain.size());
  for (size_t i = 0; i < plain.size(); ++i) EXPECT_EQ(again[i] & 0x00FFFFFFu, plain[i] & 0x00FFFFFFu);
  for (const auto& [state, value] : states()) EXPECT_FALSE(state == PRS_ALPHABLENDENABLE && value == 1);
}

// The depth test is turned on after the sight mark's blend and constant, before the models are drawn; an
// unmarked robot turns it on after its Gouraud shading.
TEST_F(D3dRobotLooks, TheDepthTestComesAfterTheSightMarksBlend) {
  for (int mark : {0, 1}) {
    SCOPED_TRACE(mark ? "sight mark" : "plain");
    robot_->draw.sightMark = static_cast<uint8_t>(mark);
    ASSERT_TRUE(robot_->PrepareDraw());
    dev().calls.clear();
    robot_->Draw();
    robot_->draw.sightMark = 0;
    const std::vector<PlatDeviceCall>& c = dev().calls;
    auto firstAt = [&](auto match) {
      for (size_t i = 0; i < c.size(); ++i)
        if (match(c[i])) return static_cast<int64_t>(i);
      return int64_t{-1};
    };
    auto setTo = [](uint32_t state, uint32_t value) {
      return [=](const PlatDeviceCall& x) {
        return x.kind == PlatDeviceCall::SetRenderState && x.a == state && x.b == value;
      };
    };
    const int64_t draw = firstAt([](const PlatDeviceCall& x) { return x.kind == PlatDeviceCall::Draw; });
    const int64_t gouraud = firstAt(setTo(PRS_SHADEMODE, PSHADE_GOURAUD));
    const int64_t depth = firstAt(setTo(PRS_ZENABLE, 1));
    ASSERT_GE(draw, 0) << "the robot is drawn";
    ASSERT_GE(gouraud, 0);
    ASSERT_GE(depth, 0);
    EXPECT_LT(gouraud, depth) << "Gouraud shading, then the depth test";
    EXPECT_LT(depth, draw) << "depth tested before the first draw";
    if (mark) {
      const int64_t blend = firstAt(setTo(PRS_DESTBLEND, PBLEND_INVSRCALPHA));
      ASSERT_GE(blend, 0);
      EXPECT_LT(blend, depth) << "the premultiplied blend, then the depth test";
    }
  }
}

// At x 1200 the walker crosses the view's edge and goes through the clipper, whose lit colours come from
// the build's constant part: the teleport fade puts its alpha there, and a robot drawn after a glow (which
// leaves every colour bit to the constant) takes its light again.
TEST_F(D3dRobotLooks, RobotsAtTheViewsEdgeTakeTheirLightAndTheFadesAlpha) {
  robot_ambient = 100.0f;
  robot_->pos[0] = 1200.0f;
  auto drawn = [this] {
    EXPECT_TRUE(robot_->PrepareDraw());
    dev().calls.clear();
    gClippedTriangles = 0;
    robot_->Draw();
    EXPECT_GT(gClippedTriangles, 0) << "the robot goes through the clipper";
    return colours();
  };
  const std::vector<uint32_t> plain = drawn();
  ASSERT_FALSE(plain.empty());
  EXPECT_EQ(plain[0] & 0x00FFFFFFu, 0x646464u) << "lit by the ground light";
  robot_->teleport_phase = 40;
  const std::vector<uint32_t> fading = drawn();
  ASSERT_EQ(fading.size(), plain.size());
  for (size_t i = 0; i < plain.size(); ++i)
    EXPECT_EQ(fading[i], (plain[i] & 0x00FFFFFFu) | 0x40000000u) << "vertex " << i << ": its light at the fade's alpha";
  EXPECT_TRUE(stateSet(PRS_ZWRITEENABLE, 0));
  EXPECT_TRUE(stateSet(PRS_SRCBLEND, PBLEND_SRCALPHA));
  EXPECT_TRUE(stateSet(PRS_DESTBLEND, PBLEND_INVSRCALPHA));
  robot_->teleport_phase = 0;
  danger_glow_size = 30.0f;
  drawGlow(0.0f, 0.0f, 0.0f);
  // Drawn unblended, so only the colour bits show; the alpha is what the glow's constant left.
  const std::vector<uint32_t> after = drawn();
  ASSERT_EQ(after.size(), plain.size());
  for (size_t i = 0; i < plain.size(); ++i)
    EXPECT_EQ(after[i] & 0x00FFFFFFu, plain[i] & 0x00FFFFFFu) << "vertex " << i << ": lit again after the glow";
  robot_ambient = 0.0f;
}

// A robot hidden by its teleport phase sets the robot's colour back to none, as a drawn robot does at its
// end; a robot past the phase's hidden half is drawn and leaves none either.
TEST_F(D3dRobotLooks, ARobotHiddenByItsTeleportPhaseLeavesNoColour) {
  const struct {
    int phase;
    bool drawn;
  } cases[] = {{10, false}, {-1, false}, {32, false}, {-32, false}, {40, true}};
  for (const auto& c : cases) {
    robot_->teleport_phase = static_cast<int8_t>(c.phase);
    ASSERT_TRUE(robot_->PrepareDraw());
    gAnimatAmbient[0] = 7, gAnimatAmbient[1] = 8, gAnimatAmbient[2] = 9;
    dev().calls.clear();
    robot_->Draw();
    EXPECT_EQ(colours().empty(), !c.drawn) << "phase " << c.phase;
    for (const int32_t a : gAnimatAmbient) EXPECT_EQ(a, 0) << "phase " << c.phase;
  }
  robot_->teleport_phase = 0;
  for (int32_t& a : gAnimatAmbient) a = 0;
}

// A ribbon trail before the robot leaves the mask taking alpha from the vertices: the fading robot
// still takes its alpha from the fade's constant, not the nothing its light carries.
TEST_F(D3dRobotLooks, TheFadesAlphaWhateverAlphaTheMaskTookBefore) {
  robot_ambient = 100.0f;
  robot_->pos[0] = 1200.0f;
  robot_->teleport_phase = -40;
  ASSERT_TRUE(robot_->PrepareDraw());
  dxColorMask |= 0xFF000000u;
  dev().calls.clear();
  robot_->Draw();
  const std::vector<uint32_t> fading = colours();
  ASSERT_FALSE(fading.empty());
  for (size_t i = 0; i < fading.size(); ++i)
    EXPECT_EQ(fading[i], 0x40646464u) << "vertex " << i << ": its light at the fade's alpha";
  robot_->teleport_phase = 0;
  robot_ambient = 0.0f;
}

// The colour mask around the robots: a sight-marked robot on the clipper's road takes alpha 0x60 from the
// constant whatever alpha the mask took before; after a sight-marked or frozen robot red, green and blue
// come from the light again; the robot pass starts so even when it draws no robot.
TEST_F(D3dRobotLooks, TheMaskAroundSightMarkedAndFrozenRobots) {
  robot_ambient = 100.0f;
  robot_->pos[0] = 1200.0f;
  robot_->draw.sightMark = 1;
  ASSERT_TRUE(robot_->PrepareDraw());
  dxColorMask = 0xFF000000u;  // as a ribbon trail leaves it
  dev().calls.clear();
  robot_->Draw();
  const std::vector<uint32_t> marked = colours();
  ASSERT_FALSE(marked.empty());
  for (size_t i = 0; i < marked.size(); ++i) EXPECT_EQ(marked[i], 0x60646464u) << "vertex " << i;
  EXPECT_EQ(dxColorMask & 0x00FFFFFFu, 0x00FFFFFFu) << "light again after the sight mark";
  robot_->draw.sightMark = 0;
  robot_ambient = 0.0f;
  frozen_robot_intensity = 100;
  robot_->frozen_timer = 50;
  ASSERT_TRUE(robot_->PrepareDraw());
  robot_->Draw();
  robot_->frozen_timer = 0;
  EXPECT_EQ(dxColorMask & 0x00FFFFFFu, 0x00FFFFFFu) << "light again after the frozen robot";
  // Frozen while it still materialises: after its untextured flash the next robot is lit and smooth again.
  platSetClock([] { return 70000u; });
  robot_->frozen_timer = 50;
  ASSERT_TRUE(robot_->PrepareDraw());
  robot_->creation_tick = 70000u - 50u * 8u;
  dev().calls.clear();
  robot_->Draw();
  robot_->frozen_timer = 0;
  markRobotLongBuilt(robot_);
  platSetClock(nullptr);
  EXPECT_EQ(dxColorMask & 0x00FFFFFFu, 0x00FFFFFFu) << "light again after the frozen robot's flash";
  {
    const RS s = states();
    const auto shade = std::find_if(s.rbegin(), s.rend(), [](const auto& st) { return st.first == PRS_SHADEMODE; });
    ASSERT_NE(shade, s.rend());
    EXPECT_EQ(shade->second, uint32_t{PSHADE_GOURAUD}) << "Gouraud shading after the frozen robot's flash";
  }
  ASSERT_EQ(gRobots, nullptr) << "the test robot is in no list";
  dxRgbFromConstant();
  drawRobots();
  EXPECT_EQ(dxColorMask & 0x00FFFFFFu, 0x00FFFFFFu) << "the robot pass starts lit";
}

TEST_F(D3dRobotLooks, InfectionSparklesTakeTheirColourAndAlpha) {
  robot_->infected = 1;
  infected_alpha = 0x90;
  infected_color[0] = 40, infected_color[1] = 220, infected_color[2] = 10;
  infected_no = 5;
  infected_size = 20.0f;
  infected_radius = 10.0f;
  ASSERT_TRUE(robot_->PrepareDraw());
  dev().calls.clear();
  robot_->DrawEffects();
  const std::vector<uint32_t> c = colours();
  ASSERT_EQ(c.size(), 20u) << "five sparkles of four corners";
  for (uint32_t v : c) EXPECT_EQ(v, 0x9028DC0Au);
  EXPECT_TRUE(stateSet(PRS_ALPHABLENDENABLE, 1));
  EXPECT_EQ(states().back().first == PRS_SHADEMODE || stateSet(PRS_ALPHABLENDENABLE, 0), true);
  // The infection's colour stays the constant after the sparkles, for the drawing that follows.
  EXPECT_EQ(dxConstantColour(), 0x9028DC0Au);
}

// Red 255, green b pulsing 48..208 opposite to the alpha a (90..250); the first sprite's alpha scaled by
// danger_glow_alpha out of 256.
TEST_F(D3dRobotLooks, TheDangerGlowPulsesOrange) {
  danger_glow_size = 30.0f;
  danger_indicator_scale = 20;
  struct Case {
    int frame, glowAlpha;
    uint32_t first, second;
  } cases[] = {{0, 256, 0xAAFF8000u, 0xAAFF8000u}, {8, 256, 0xFAFF3000u, 0xFAFF3000u}, {8, 128, 0x7DFF3000u, 0xFAFF3000u},
               {24, 256, 0x5AFFD000u, 0x5AFFD000u}};
  for (const Case& k : cases) {
    gFrameCounter = k.frame;
    danger_glow_alpha = k.glowAlpha;
    dev().calls.clear();
    drawGlow(0.0f, 0.0f, 0.0f);
    const auto d = draws();
    ASSERT_EQ(d.size(), 2u) << "frame " << k.frame;
    EXPECT_EQ(d[0]->vertices[0].color, k.first) << "frame " << k.frame;
    EXPECT_EQ(d[1]->vertices[0].color, k.second) << "frame " << k.frame;
  }
  // Blending off again at the end.
  uint32_t blend = 1;
  for (const auto& st : states())
    if (st.first == PRS_ALPHABLENDENABLE) blend = st.second;
  EXPECT_EQ(blend, 0u);
}

TEST_F(D3dRobotLooks, PulseRingsAreThreeWholeSquaresInTheShieldTexture) {
  gFrameCounter = 0;
  lookAtOrigin(2500.0f);
  dev().calls.clear();
  drawPulseRings(0.0f, 0.0f, 0.0f, 100.0f);
  const std::vector<uint32_t> handles = handlesAtDraws();
  ASSERT_FALSE(handles.empty());
  for (uint32_t h : handles) EXPECT_EQ(h, 1000u + SHIELD_SLOT);
  const std::vector<uint32_t> c = colours();
  EXPECT_EQ(c.size(), 12u) << "three squares of four corners";
  for (uint32_t v : c) EXPECT_EQ(v, 0xFFFFFFFFu);
  EXPECT_TRUE(stateSet(PRS_ZWRITEENABLE, 0));
  EXPECT_EQ(states().back(), std::make_pair(uint32_t{PRS_ZWRITEENABLE}, uint32_t{1}));
  // A camera tilted to 62 either way draws none; 61 still does.
  for (int tilt : {62, -62, 61, -61}) {
    view.tilt = static_cast<int8_t>(tilt);
    dev().calls.clear();
    drawPulseRings(0.0f, 0.0f, 0.0f, 100.0f);
    EXPECT_EQ(draws().empty(), tilt == 62 || tilt == -62) << tilt;
  }
}
// The rings leave the constant as they set it: white, or half-alpha white under the stippled fall-back,
// which their end of the blend does not take back.
TEST_F(D3dRobotLooks, PulseRingsLeaveTheConstantTheySet) {
  gFrameCounter = 0;
  lookAtOrigin(2500.0f);
  // The fixture's end sets the blending capabilities back.
  for (const bool fallBack : {false, true}) {
    SCOPED_TRACE(fallBack ? "stippled" : "blended");
    noBlending = stipple = fallBack;
    gConstantColor = 0x12345678u;
    drawPulseRings(0.0f, 0.0f, 0.0f, 100.0f);
    EXPECT_EQ(dxVertexColor, fallBack ? 0x80FFFFFFu : 0xFFFFFFFFu);
    EXPECT_EQ(dxConstantColour(), fallBack ? 0x80FFFFFFu : 0xFFFFFFFFu);
  }
}
// The shield's rings and the booster's glow are drawn for a robot in view only.
TEST_F(D3dRobotLooks, ShieldRingsAndBoosterGlowShowOnlyForARobotInView) {
  gFrameCounter = 0;
  lookAtOrigin(2500.0f);
  gEffectBitmaps[32] = &bitmap_;
  // A glow of some size, most of the way from the camera to the robot (at the camera it is not drawn).
  Adjustable* scale = findAdjustable("robot_glow_scale");
  Adjustable* pos = findAdjustable("robot_glow_pos");
  ASSERT_TRUE(scale && pos);
  float& glowScale = *static_cast<float*>(scale->variable);
  float& glowPos = *static_cast<float*>(pos->variable);
  const float saved[2] = {glowScale, glowPos};
  glowScale = 30.0f;
  glowPos = 0.9f;
  const struct {
    const char* name;
    void (*draw)(Robot*);
  } members[] = {{"DrawShieldRings", [](Robot* r) { r->DrawShieldRings(); }},
                 {"DrawGlowSprite", [](Robot* r) { r->DrawGlowSprite(); }}};
  for (const auto& m : members) {
    for (const bool visible : {true, false}) {
      SCOPED_TRACE(::testing::Message() << m.name << (visible ? " in view" : " out of view"));
      ASSERT_TRUE(robot_->PrepareDraw());
      if (!visible) robot_->draw.visible = 0;
      dev().calls.clear();
      m.draw(robot_);
      EXPECT_EQ(draws().empty(), !visible);
    }
  }
  glowScale = saved[0];
  glowPos = saved[1];
}
// The rings are the shield template's three quads and the stop lights its first two: each writes its
// corners into the template's vertices and draws the template's faces with the template's texture
// coordinates (across the whole shield slot).
TEST_F(D3dRobotLooks, RingsAndStopLightsDrawThroughTheShieldTemplate) {
  gFrameCounter = 0;
  lookAtOrigin(2500.0f);
  const Vertex built[12] = {gShieldTemplate.vertices[0], gShieldTemplate.vertices[1], gShieldTemplate.vertices[2],
                            gShieldTemplate.vertices[3], gShieldTemplate.vertices[4], gShieldTemplate.vertices[5],
                            gShieldTemplate.vertices[6], gShieldTemplate.vertices[7], gShieldTemplate.vertices[8],
                            gShieldTemplate.vertices[9], gShieldTemplate.vertices[10], gShieldTemplate.vertices[11]};
  drawPulseRings(300.0f, 500.0f, 0.0f, 100.0f);
  for (int k = 0; k < 3; ++k) {
    const float s = gSinTable[(48 * k) & 255];
    const float r = (1.0f - std::fabs(s)) * 40.0f + 80.0f;
    const Vertex& first = gShieldTemplate.vertices[4 * k];
    const Vertex& third = gShieldTemplate.vertices[4 * k + 2];
    EXPECT_EQ(first.x, 300.0f - r) << k;
    EXPECT_EQ(first.y, 500.0f - r) << k;
    EXPECT_EQ(third.x, 300.0f + r) << k;
    EXPECT_EQ(third.y, 500.0f + r) << k;
    EXPECT_EQ(gShieldTemplate.faces[2 * k].texture, SHIELD_SLOT) << k;
  }
  // Each ring vertex carries the engine colour: red 255, green 128, blue 0 and alpha 255 (the alpha in
  // the record's common-index word); the vertices keep the stamp the face drawer gave them.
  for (int i = 0; i < 12; ++i) {
    const Vertex& v = gShieldTemplate.vertices[i];
    float alpha = 0.0f;
    std::memcpy(&alpha, &v.commonIndex, sizeof alpha);
    EXPECT_EQ(v.r, 255.0f) << i;
    EXPECT_EQ(v.g, 128.0f) << i;
    EXPECT_EQ(v.b, 0.0f) << i;
    EXPECT_EQ(alpha, 255.0f) << i;
  }
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(gShieldTemplate.vertices[i].tu, built[i].tu) << i;
    EXPECT_EQ(gShieldTemplate.vertices[i].tv, built[i].tv) << i;
  }
  EXPECT_EQ(gShieldTemplate.vertices[2].tu, static_cast<int16_t>(std::lrint(effectTextureWidth(SHIELD_SLOT))));
  // The stop lights behind a robot looking along x: the left light's corners go into vertices 0 to 3, the
  // right one's into 4 to 7; the third ring's vertices stay as the rings left them.
  const Vertex ring = gShieldTemplate.vertices[8];
  const float savedSpread = stop_spread, savedSize = stop_size, savedVert = stop_vert_size;
  stop_spread = 30.0f;
  stop_size = 10.0f;
  stop_vert_size = 5.0f;
  drawStopLights(1000.0f, 2000.0f, -50.0f, 0, 1);
  const float sx = stop_spread * gCosTable[64], sy = stop_spread * gSinTable[64];
  const float wx = stop_size * gCosTable[64], wy = stop_size * gSinTable[64];
  EXPECT_EQ(gShieldTemplate.vertices[0].x, 1000.0f - sx - wx);
  EXPECT_EQ(gShieldTemplate.vertices[0].y, 2000.0f - sy - wy);
  EXPECT_EQ(gShieldTemplate.vertices[2].z, -50.0f + stop_vert_size);
  EXPECT_EQ(gShieldTemplate.vertices[5].x, 1000.0f + sx + wx);
  EXPECT_EQ(gShieldTemplate.vertices[7].z, -50.0f + stop_vert_size);
  EXPECT_EQ(gShieldTemplate.vertices[8].x, ring.x);
  EXPECT_EQ(gShieldTemplate.vertices[8].y, ring.y);
  stop_spread = savedSpread;
  stop_size = savedSize;
  stop_vert_size = savedVert;
}

// A robot just built materialises: added to the frame as it fades in, then at full strength under a
// white untextured flash, at last laid down opaque under the fading flash. It is seen at every phase.
TEST_F(D3dRobotLooks, AMaterialisingRobotIsAddedThenLaidDownUnderAFlash) {
  struct Pass {
    uint32_t colour;
    bool additive, opaque, untextured, flat;
  };
  struct Case {
    int age;
    std::vector<Pass> passes;
  } cases[] = {
      {8, {{0x40FFFFFFu, true, false, false, false}}},
      {40, {{0xFFFFFFFFu, true, false, false, false}, {0x40FFFFFFu, true, false, true, true}}},
      {72, {{0x00FFFFFFu, false, true, false, false}, {0xB8FFFFFFu, true, false, true, true}}},
  };
  // The age is counted on the tick clock, stopped here.
  platSetClock([] { return 70000u; });
  for (const Case& c : cases) {
    ASSERT_TRUE(robot_->PrepareDraw());
    robot_->creation_tick = 70000u - static_cast<uint32_t>(c.age) * 8;
    lastTextureNo = SPRITE_SLOT;
    dev().calls.clear();
    robot_->Draw();
    // The states in force at each draw, and the passes they make (a pass: a run of draws in one colour).
    uint32_t blend = 0, src = 0, dst = 0, zwrite = 1, shade = PSHADE_GOURAUD, handle = 1;
    std::vector<Pass> seen;
    for (const PlatDeviceCall& call : dev().calls) {
      if (call.kind == PlatDeviceCall::SetRenderState) {
        if (call.a == PRS_ALPHABLENDENABLE) blend = call.b;
        if (call.a == PRS_SRCBLEND) src = call.b;
        if (call.a == PRS_DESTBLEND) dst = call.b;
        if (call.a == PRS_ZWRITEENABLE) zwrite = call.b;
        if (call.a == PRS_SHADEMODE) shade = call.b;
        if (call.a == PRS_TEXTUREHANDLE) handle = call.b;
      }
      if (call.kind != PlatDeviceCall::Draw) continue;
      ASSERT_FALSE(call.vertices.empty());
      const uint32_t colour = call.vertices[0].color;
      for (const PlatTLVertex& v : call.vertices) ASSERT_EQ(v.color, colour) << "age " << c.age;
      EXPECT_EQ(zwrite, 0u) << "age " << c.age << ": no depth written while it materialises";
      const Pass p{colour, blend == 1 && src == PBLEND_SRCALPHA && dst == PBLEND_ONE, blend == 0, handle == 0,
                   shade == PSHADE_FLAT};
      if (seen.empty() || seen.back().colour != colour) seen.push_back(p);
    }
    ASSERT_EQ(seen.size(), c.passes.size()) << "age " << c.age;
    for (size_t i = 0; i < seen.size(); ++i) {
      EXPECT_EQ(seen[i].colour, c.passes[i].colour) << "age " << c.age << " pass " << i;
      EXPECT_EQ(seen[i].additive, c.passes[i].additive) << "age " << c.age << " pass " << i;
      EXPECT_EQ(seen[i].opaque, c.passes[i].opaque) << "age " << c.age << " pass " << i;
      EXPECT_EQ(seen[i].untextured, c.passes[i].untextured) << "age " << c.age << " pass " << i;
      EXPECT_EQ(seen[i].flat, c.passes[i].flat) << "age " << c.age << " pass " << i;
    }
    // Blending off and depth writes on again; after the untextured flash no texture counts as current.
    EXPECT_EQ(blend, 0u) << "age " << c.age;
    EXPECT_EQ(zwrite, 1u) << "age " << c.age;
    if (c.passes.size() > 1) EXPECT_EQ(lastTextureNo, -1) << "age " << c.age;
    else EXPECT_NE(lastTextureNo, -1) << "age " << c.age;
    EXPECT_NE(robot_->draw.visible, 0) << "age " << c.age;
  }
  markRobotLongBuilt(robot_);
}
// The alien walker's eyes: untextured and flat in their pulsing colour, added to the frame without depth
// writes, whatever texture and blend were in force; the pass ends opaque, writing depth, lit again.
TEST_F(D3dRobotLooks, TheAlienEyesAreAddedUntexturedWithoutDepthWrites) {
  // The walker's files stand in for the eyes model.
  const ScopedTempDir& files = modelDir();
  files.write("robots/eyes.txt", files.read("robots/kvwalker.txt"));
  files.write("robots/eyes.msh", files.read("robots/kvwalker.msh"));
  files.write("robots/eyes.msa", files.read("robots/kvwalker.msa"));
  const float savedScale = alien_weapon_load_scale;
  alien_weapon_load_scale = 1.0f;
  const bool loaded = loadEffectModel(EffectModel::Eyes);
  alien_weapon_load_scale = savedScale;
  ASSERT_TRUE(loaded) << log();
  ASSERT_NE(effectModel(EffectModel::Eyes), nullptr) << log();
  uint8_t* eyes = static_cast<uint8_t*>(findAdjustable("alien_eyes_color")->variable);
  const uint8_t saved[3] = {eyes[0], eyes[1], eyes[2]};
  eyes[0] = 200, eyes[1] = 100, eyes[2] = 0;
  legs_.Desc = 216;
  gFrameCounter = 8;  // the pulse at its top: 255/256 of the colour
  ASSERT_TRUE(robot_->PrepareDraw());
  robot_->Draw();
  dxSelectTexture(SPRITE_SLOT);
  dxEndBlend();
  dev().calls.clear();
  dxSetConstantColor(0x12345678u);
  robot_->DrawEffects();
  EXPECT_EQ(gConstantColor, 0xFFC76300u) << "the eye colour stays the constant";
  uint32_t blend = 0, src = 0, dst = 0, zwrite = 1, shade = PSHADE_GOURAUD, handle = 1;
  int eyeDraws = 0;
  for (const PlatDeviceCall& call : dev().calls) {
    if (call.kind == PlatDeviceCall::SetRenderState) {
      if (call.a == PRS_ALPHABLENDENABLE) blend = call.b;
      if (call.a == PRS_SRCBLEND) src = call.b;
      if (call.a == PRS_DESTBLEND) dst = call.b;
      if (call.a == PRS_ZWRITEENABLE) zwrite = call.b;
      if (call.a == PRS_SHADEMODE) shade = call.b;
      if (call.a == PRS_TEXTUREHANDLE) handle = call.b;
    }
    if (call.kind != PlatDeviceCall::Draw) continue;
    ++eyeDraws;
    EXPECT_EQ(handle, 0u) << "untextured";
    EXPECT_EQ(blend, 1u);
    EXPECT_EQ(src, uint32_t{PBLEND_SRCALPHA});
    EXPECT_EQ(dst, uint32_t{PBLEND_ONE}) << "added to the frame";
    EXPECT_EQ(zwrite, 0u) << "no depth writes";
    EXPECT_EQ(shade, uint32_t{PSHADE_FLAT});
    for (const PlatTLVertex& v : call.vertices) EXPECT_EQ(v.color, 0xFFC76300u);
  }
  EXPECT_GT(eyeDraws, 0) << "the eyes are drawn";
  EXPECT_EQ(lastTextureNo, -1) << "no texture counts as current after them";
  EXPECT_EQ(blend, 0u);
  EXPECT_EQ(zwrite, 1u);
  EXPECT_EQ(shade, uint32_t{PSHADE_GOURAUD});
  EXPECT_EQ(dxColorMask & 0x00FFFFFFu, 0x00FFFFFFu) << "lit colours again";
  eyes[0] = saved[0], eyes[1] = saved[1], eyes[2] = saved[2];
}
// A refused ice texture of a frozen robot, or stop-light texture, reports from the robot module.
TEST_F(D3dRobotLooks, RefusedLookTexturesReportFromTheRobotModule) {
  constexpr int32_t LOST = static_cast<int32_t>(0x887601C2u);
  // The ice texture as a plain slot, and as an animated texture (bit 0x4000) quoting its own call.
  Bitmap animated;
  animated.frameCount = 1;
  animated.textureSlot = ICE_SLOT;
  gEffectBitmaps[12] = &animated;
  const struct {
    int32_t ice;
    const char* text;
  } ices[] = {{ICE_SLOT, "realIceTextureNo"}, {0x4000 | 12, "txt"}};
  for (const auto& ice : ices) {
    realIceTextureNo = ice.ice;
    frozen_robot_intensity = 100;
    robot_->frozen_timer = 50;
    ASSERT_TRUE(robot_->PrepareDraw());
    lastTextureNo = gCurrentTexture = -1;
    FatalCapture fatal;
    dev().textureHandleResult = LOST;
    robot_->Draw();
    dev().textureHandleResult = 0;
    const std::string message = fatal.fatalMessage();
    EXPECT_EQ(message.rfind(std::string("robot (2552) device->SetRenderState(D3DRENDERSTATE_TEXTUREHANDLE,"
                                        "dxTextureHandles[") +
                                ice.text + "]) Error code 450: ",
                            0),
              0u)
        << message;
    robot_->frozen_timer = 0;
  }
  realIceTextureNo = ICE_SLOT;
  {
    const int32_t savedStop = stopTextureNo;
    stopTextureNo = SPRITE_SLOT;
    lastTextureNo = gCurrentTexture = -1;
    FatalCapture fatal;
    dev().textureHandleResult = LOST;
    drawStopLights(0.0f, 0.0f, -50.0f, 0, 1);
    dev().textureHandleResult = 0;
    stopTextureNo = savedStop;
    const std::string message = fatal.fatalMessage();
    EXPECT_EQ(message.rfind("robot (", 0), 0u) << message;
    EXPECT_NE(message.find(") device->SetRenderState(D3DRENDERSTATE_TEXTUREHANDLE,dxTextureHandles[stopTextureNo]) "
                           "Error code 450: "),
              std::string::npos)
        << message;
  }
}
}  // namespace

namespace {
// The robot's two models are drawn with the clip flags the frame's placement left for them: a model the
// placement found out of view is not drawn, whatever its own sphere test would say; the cube legs (215)
// take the head's flags for their shrinking head too.
TEST_F(D3dRobotLooks, TheModelsTakeThePlacementsClipFlags) {
  struct Case {
    const char* name;
    int legsDesc;
    int stopCounter;
    bool legsOut, headOut;
    bool anything;
  } cases[] = {{"both out", 200, 30, true, true, false},
               {"legs out", 200, 30, true, false, true},
               {"head out", 200, 30, false, true, true},
               {"cube legs folding, both out", 215, 10, true, true, false}};
  ASSERT_TRUE(robot_->PrepareDraw());
  robot_->Draw();
  const size_t both = colours().size();
  ASSERT_GT(both, 0u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    legs_.Desc = c.legsDesc;
    robot_->stop_counter = static_cast<uint8_t>(c.stopCounter);
    ASSERT_TRUE(robot_->PrepareDraw());
    ASSERT_NE(robot_->draw.legsPlaced, 0);
    if (c.legsOut) robot_->draw.legsPlaced = 0;
    if (c.headOut) robot_->draw.headPlaced = 0;
    dev().calls.clear();
    robot_->Draw();
    dxFlushTriangles();
    const size_t drawn = colours().size();
    EXPECT_EQ(drawn > 0, c.anything) << drawn << " vertices";
    if (c.anything) {
      EXPECT_LT(drawn, both) << "only one of the two models";
    }
    EXPECT_EQ(robot_->draw.visible != 0, c.anything);
  }
  legs_.Desc = 200;
  robot_->stop_counter = 30;
}

// The walker standing in as the teleport model, its column one unit wide and high.
class D3dTeleportColumn : public D3dRobotLooks {
 protected:
  void SetUp() override {
    D3dRobotLooks::SetUp();
    if (HasFatalFailure()) return;
    const ScopedTempDir& files = modelDir();
    files.write("effect/teleport.txt", files.read("robots/kvwalker.txt"));
    files.write("effect/teleport.msh", files.read("robots/kvwalker.msh"));
    files.write("effect/teleport.msa", files.read("robots/kvwalker.msa"));
    ASSERT_TRUE(loadEffectModel(EffectModel::Teleport)) << log();
    ASSERT_NE(effectModel(EffectModel::Teleport), nullptr) << log();
    radius_ = static_cast<float*>(findAdjustable("teleport_radius")->variable);
    height_ = static_cast<float*>(findAdjustable("teleport_display_scale")->variable);
    savedRadius_ = *radius_, savedHeight_ = *height_;
    *radius_ = *height_ = 1.0f;
  }
  void TearDown() override {
    if (radius_) *radius_ = savedRadius_;
    if (height_) *height_ = savedHeight_;
    D3dRobotLooks::TearDown();
  }
  float *radius_ = nullptr, *height_ = nullptr;
  float savedRadius_ = 0.0f, savedHeight_ = 0.0f;
};

// The teleport column: below phase 70 the scaled model flat in the constant's white, added to the frame,
// the blend ended and the lit Gouraud colours given back after it; from 70 on the fading column keeps
// the vertices' colours with the constant's alpha 255 - 16 x (phase - 70), added as well.
TEST_F(D3dTeleportColumn, TheTeleportColumnIsFlatWhiteThenFades) {
  struct Case {
    int phase;
    bool white;
    uint32_t alpha;
  } cases[] = {{50, true, 0xFF000000u}, {-20, true, 0xFF000000u}, {80, false, 0x5F000000u}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.phase);
    robot_->teleport_phase = 0;
    ASSERT_TRUE(robot_->PrepareDraw());
    robot_->Draw();
    robot_->teleport_phase = static_cast<int8_t>(c.phase);
    dxEndBlend();
    dxRgbFromVertices();
    dev().calls.clear();
    robot_->DrawEffects();
    uint32_t blend = 0, src = 0, dst = 0, shade = PSHADE_GOURAUD;
    int columnDraws = 0;
    for (const PlatDeviceCall& call : dev().calls) {
      if (call.kind == PlatDeviceCall::SetRenderState) {
        if (call.a == PRS_ALPHABLENDENABLE) blend = call.b;
        if (call.a == PRS_SRCBLEND) src = call.b;
        if (call.a == PRS_DESTBLEND) dst = call.b;
        if (call.a == PRS_SHADEMODE) shade = call.b;
      }
      if (call.kind != PlatDeviceCall::Draw) continue;
      ++columnDraws;
      EXPECT_EQ(blend, 1u);
      EXPECT_EQ(src, uint32_t{PBLEND_SRCALPHA});
      EXPECT_EQ(dst, uint32_t{PBLEND_ONE}) << "added to the frame";
      if (c.white) {
        EXPECT_EQ(shade, uint32_t{PSHADE_FLAT});
      }
      for (const PlatTLVertex& v : call.vertices) {
        const uint32_t expected = c.white ? 0xFFFFFFFFu : c.alpha;
        EXPECT_EQ(v.color & (c.white ? 0xFFFFFFFFu : 0xFF000000u), expected) << std::hex << v.color;
      }
    }
    EXPECT_GT(columnDraws, 0) << "the column is drawn";
    EXPECT_EQ(blend, 0u);
    EXPECT_EQ(shade, uint32_t{PSHADE_GOURAUD});
    EXPECT_EQ(dxColorMask & 0x00FFFFFFu, 0x00FFFFFFu) << "lit colours again";
  }
  robot_->teleport_phase = 0;
}
}  // namespace

namespace {
// An infected robot's sparkles end with the blend alone: the fading teleport column after them is drawn
// flat, its red, green and blue from the constant's white, at the constant's alpha.
TEST_F(D3dTeleportColumn, AfterTheInfectionTheFadingColumnIsFlatInTheConstantsWhite) {
  robot_->infected = 1;
  infected_alpha = 0x90;
  infected_color[0] = 40, infected_color[1] = 220, infected_color[2] = 10;
  infected_no = 0;
  robot_->teleport_phase = 0;
  ASSERT_TRUE(robot_->PrepareDraw());
  robot_->Draw();
  robot_->teleport_phase = 80;
  dxEndBlend();
  dxRgbFromVertices();
  dev().calls.clear();
  robot_->DrawEffects();
  uint32_t shade = PSHADE_GOURAUD;
  int columnDraws = 0;
  for (const PlatDeviceCall& call : dev().calls) {
    if (call.kind == PlatDeviceCall::SetRenderState && call.a == PRS_SHADEMODE) shade = call.b;
    if (call.kind != PlatDeviceCall::Draw) continue;
    ++columnDraws;
    EXPECT_EQ(shade, uint32_t{PSHADE_FLAT});
    for (const PlatTLVertex& v : call.vertices) EXPECT_EQ(v.color, 0x5FFFFFFFu) << std::hex << v.color;
  }
  EXPECT_GT(columnDraws, 0) << "the column is drawn";
  robot_->teleport_phase = 0;
  robot_->infected = 0;
}
}  // namespace

namespace {
// The folding legs' head is drawn lit even on a frozen robot: by the ground light under the robot as
// when it is not frozen, not by the frozen grey (which is the constant's, for the untextured models).
TEST_F(D3dRobotLooks, AFrozenFoldingRobotsHeadKeepsTheGroundLight) {
  frozen_robot_intensity = 200;
  legs_.Desc = 215;
  robot_->stop_counter = 0;  // the head shows, unscaled
  auto headColours = [&](int frozen) {
    robot_->frozen_timer = frozen;
    EXPECT_TRUE(robot_->PrepareDraw());
    robot_->draw.legsPlaced = 0;  // the head alone
    dev().calls.clear();
    robot_->Draw();
    dxFlushTriangles();
    std::vector<uint32_t> rgb;
    for (uint32_t c : colours()) rgb.push_back(c & 0x00FFFFFFu);
    return rgb;
  };
  const std::vector<uint32_t> thawed = headColours(0), frozen = headColours(50);
  ASSERT_FALSE(thawed.empty()) << "the head is drawn";
  EXPECT_EQ(frozen, thawed);
  for (uint32_t c : frozen) EXPECT_LT(c & 0xFFu, 200u) << std::hex << c << ": the frozen grey on the head";
  robot_->frozen_timer = 0;
  legs_.Desc = 200;
  robot_->stop_counter = 30;
}
}  // namespace

extern int32_t shooting_frames_no;

// The overlays laid over the robot in their own device states: the chain gun's fire (and a boostered
// robot's big fire), the motion-blur ghosts and a boostered robot's glow are each drawn flat in the
// constant, added to the frame without depth writes; after them depth writes, opaque drawing and Gouraud
// shading are back.
TEST_F(D3dRobotLooks, OverlaysAreAddedFlatWithoutDepthWritesAndThePassEndsOpaque) {
  gFrameCounter = 1;  // an odd period of the chain gun's fire: it shows
  lookAtOrigin(2500.0f);
  gEffectBitmaps[25] = gEffectBitmaps[32] = &bitmap_;
  // Adjustables of the overlays, put back at the end.
  std::vector<std::pair<void*, uint32_t>> saved;
  auto setAdj = [&saved](const char* name, const char* value) {
    Adjustable* a = findAdjustable(name);
    ASSERT_NE(a, nullptr) << name;
    uint32_t bits;
    std::memcpy(&bits, a->variable, 4);
    saved.emplace_back(a->variable, bits);
    char message[128];
    a->SetValue(value, message, sizeof message);
  };
  for (const auto& [name, value] : {std::pair{"chain_gun_alpha", "200"}, {"chaingun_big_alpha", "160"},
                                    {"chain_gun_size", "30"}, {"chain_gun_width", "10"},
                                    {"chaingun_big_width", "20"}, {"robot_glow_scale", "30"},
                                    {"robot_glow_pos", "0.9"}, {"robot_blur_len", "2"},
                                    {"robot_blur_delay", "1"}, {"robot_blur_alpha", "200"},
                                    {"robot_blur_intensity", "100"}})
    setAdj(name, value);
  const int32_t savedShooting = shooting_frames_no;
  shooting_frames_no = 10;
  chain_gun_disapear_time = 1;
  // m = min(2, 10 - 2) = 2: the fire at 200 >> 2, the big fire at 160 >> 2; the ghosts in grey 100 at
  // 200 then 100; the glow white.
  struct Case {
    const char* what;
    bool chain, boostered, blur;
    std::vector<uint32_t> colours;
  } const cases[] = {
      {"chain gun", true, false, false, {0x32FFFFFFu}},
      {"chain gun, boostered", true, true, false, {0x32FFFFFFu, 0x28FFFFFFu, 0xFFFFFFFFu}},
      {"motion blur", false, false, true, {0xC8646464u, 0x64646464u}},
      {"boostered glow", false, true, false, {0xFFFFFFFFu}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(robot_->PrepareDraw());
    robot_->chaingun_firing = c.chain ? 1 : 0;
    robot_->firing_frames = 2;
    robot_->boostered = c.boostered ? 1 : 0;
    robot_->speed_boosted = c.blur ? 1 : 0;
    robot_->blur_index = 0;
    for (BlurGhost& g : robot_->blur_ring) g = BlurGhost{robot_->pos[0] + 300.0f, robot_->pos[1], robot_->pos[2]};
    dev().calls.clear();
    dxSetConstantColor(0x12345678u);
    robot_->DrawEffects();
    // The last ghost's colour stays the constant.
    if (c.blur) {
      EXPECT_EQ(gConstantColor, 0x64646464u) << std::hex << gConstantColor;
    }
    // The states in force at each draw, from those set since the clear (0xFFFFFFFF: not set).
    std::map<uint32_t, uint32_t> now;
    auto at = [&now](uint32_t state) { return now.count(state) ? now[state] : 0xFFFFFFFFu; };
    int drawn = 0;
    for (const PlatDeviceCall& call : dev().calls) {
      if (call.kind == PlatDeviceCall::SetRenderState) now[call.a] = call.b;
      if (call.kind != PlatDeviceCall::Draw) continue;
      ++drawn;
      EXPECT_EQ(at(PRS_SHADEMODE), uint32_t{PSHADE_FLAT}) << "draw " << drawn;
      EXPECT_EQ(at(PRS_ZWRITEENABLE), 0u) << "draw " << drawn;
      EXPECT_EQ(at(PRS_ALPHABLENDENABLE), 1u) << "draw " << drawn;
      EXPECT_EQ(at(PRS_DESTBLEND), uint32_t{PBLEND_ONE}) << "draw " << drawn;
      for (const PlatTLVertex& v : call.vertices)
        EXPECT_NE(std::find(c.colours.begin(), c.colours.end(), v.color), c.colours.end())
            << "draw " << drawn << " colour " << std::hex << v.color;
    }
    EXPECT_GT(drawn, 0);
    std::vector<uint32_t> seen;
    for (uint32_t v : colours())
      if (std::find(seen.begin(), seen.end(), v) == seen.end()) seen.push_back(v);
    EXPECT_EQ(seen.size(), c.colours.size()) << "each overlay's colour drawn";
    EXPECT_EQ(at(PRS_ZWRITEENABLE), 1u);
    EXPECT_EQ(at(PRS_ALPHABLENDENABLE), 0u);
    EXPECT_EQ(at(PRS_COLORKEYENABLE), 0u);
    EXPECT_EQ(at(PRS_SHADEMODE), uint32_t{PSHADE_GOURAUD});
  }
  robot_->chaingun_firing = robot_->boostered = robot_->speed_boosted = 0;
  for (const auto& [variable, bits] : saved) std::memcpy(variable, &bits, 4);
  shooting_frames_no = savedShooting;
  chain_gun_disapear_time = 0;
}

namespace {
// Every robot drawn ends unblended with depth writes on, a plain one as well as one whose looks set
// states of their own; a robot hidden in its teleport changes no device state at all.
TEST_F(D3dRobotLooks, EveryRobotDrawnEndsUnblendedWithDepthWritesOn) {
  struct Case {
    const char* what;
    int8_t teleport;
    uint8_t sightMark;
  } const cases[] = {{"plain", 0, 0}, {"fading in", 40, 0}, {"sight mark", 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    robot_->teleport_phase = c.teleport;
    robot_->draw.sightMark = c.sightMark;
    ASSERT_TRUE(robot_->PrepareDraw());
    dev().calls.clear();
    robot_->Draw();
    ASSERT_FALSE(draws().empty());
    const RS after = statesAfterLastDraw(dev().calls);
    auto sent = [&after](uint32_t state, uint32_t value) {
      return std::find(after.begin(), after.end(), std::make_pair(state, value)) != after.end();
    };
    EXPECT_TRUE(sent(PRS_ALPHABLENDENABLE, 0));
    EXPECT_TRUE(sent(PRS_ZWRITEENABLE, 1));
  }
  robot_->teleport_phase = 10;
  robot_->draw.sightMark = 0;
  ASSERT_TRUE(robot_->PrepareDraw());
  dev().calls.clear();
  robot_->Draw();
  EXPECT_TRUE(dev().calls.empty()) << "hidden in its teleport";
  robot_->teleport_phase = 0;
}

// The constant colour is the device's here: a robot leaves it as its drawing last set it (the fade's
// white at its alpha, the sight mark's), and a plain robot, which sets none, leaves the caller's.
TEST_F(D3dRobotLooks, ARobotLeavesTheConstantAsItsDrawingSetIt) {
  struct Case {
    const char* what;
    int8_t teleport;
    uint8_t sightMark;
    uint32_t constant;
  } const cases[] = {{"plain", 0, 0, 0x12345678u}, {"fading in", 40, 0, 0x40FFFFFFu}, {"sight mark", 0, 1, 0x60000000u}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    robot_->teleport_phase = c.teleport;
    robot_->draw.sightMark = c.sightMark;
    ASSERT_TRUE(robot_->PrepareDraw());
    dxSetConstantColor(0x12345678u);
    robot_->Draw();
    EXPECT_EQ(gConstantColor, c.constant) << std::hex << gConstantColor;
    EXPECT_EQ(dxConstantColour(), c.constant) << std::hex << dxConstantColour();
  }
  robot_->teleport_phase = 0;
  robot_->draw.sightMark = 0;
  dxSetConstantColor(0xFFFFFFFFu);
}

// The nuke head shakes only while its countdown runs: unarmed (-1) or spent (0) it stands where any
// other head stands.
TEST_F(D3dRobotLooks, OnlyAnArmedNukeHeadShakes) {
  Adjustable* scale = findAdjustable("nuke_shake_scale");
  Adjustable* speed = findAdjustable("nuke_shake_speed");
  ASSERT_NE(scale, nullptr);
  ASSERT_NE(speed, nullptr);
  float& nukeShakeScale = *static_cast<float*>(scale->variable);
  int32_t& nukeShakeSpeed = *static_cast<int32_t*>(speed->variable);
  const float savedScale = nukeShakeScale;
  const int32_t savedSpeed = nukeShakeSpeed;
  nukeShakeScale = 300.0f;
  nukeShakeSpeed = 10;
  auto headRecords = [this](int headDesc, int32_t countdown) {
    head_.Desc = headDesc;
    robot_->nuke_countdown = countdown;
    EXPECT_TRUE(robot_->PrepareDraw());
    dev().calls.clear();
    robot_->Draw();
    std::vector<float> xs;
    for (const PlatDeviceCall* d : draws())
      for (const PlatTLVertex& v : d->vertices) xs.push_back(v.sx);
    return xs;
  };
  const std::vector<float> still = headRecords(100, -1);
  ASSERT_FALSE(still.empty());
  for (int32_t countdown : {-1, 0}) EXPECT_EQ(headRecords(107, countdown), still) << "countdown " << countdown;
  EXPECT_NE(headRecords(107, 5), still) << "armed: the head shakes";
  EXPECT_EQ(headRecords(100, 5), still) << "only the nuke head shakes";
  head_.Desc = 100;
  robot_->nuke_countdown = -1;
  nukeShakeScale = savedScale;
  nukeShakeSpeed = savedSpeed;
}
}  // namespace
