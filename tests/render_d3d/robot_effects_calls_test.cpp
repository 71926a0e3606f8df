// The Direct3D-style build's robot shadow and stop lights on the recording device: the shadow quad under
// the robot in the pass's colour, faded or left out by the teleport phase, the camera's tilt, the view's
// sides and the legs; the stop lights red and dim while walking, full from the second standing frame.
#include "tests/render_d3d/d3d_model_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "battlefield/grid.h"
#include "core/log.h"
#include "engine3d/level_lights.h"
#include "engine3d/texture_slots.h"
#include "logic/beam_graphics.h"
#include "robots/free_object.h"
#include "robots/legs.h"
#include "robots/parts.h"
#include "robots/robot.h"
#include "robots/robot_draw.h"
#include "robots/robot_head.h"
#include "tests/support/fatal_capture.h"
#include "tests/support/test_robot.h"

namespace {
constexpr int HEAD_SHADOW_SLOT = 300, LEGS_SHADOW_SLOT = 301, STOP_SLOT = 302;
constexpr uint32_t PASS_COLOUR = 0x00FFFFFFu;

class D3dRobotEffects : public D3dModel {
 protected:
  void SetUp() override {
    openDebugLogs();
    D3dModel::SetUp();
    ASSERT_NO_FATAL_FAILURE(loadWalker());
    setMapSize(32, 32);
    std::memset(GroundMap, 0, sizeof GroundMap);
    initShadowQuads();
    for (int slot : {HEAD_SHADOW_SLOT, LEGS_SHADOW_SLOT, STOP_SLOT}) testrobot::makeGreyTexture(slot);
    savedStopSlot_ = stopTextureNo;
    stopTextureNo = STOP_SLOT;
    // The stop lights draw through the shield template the effect textures' start-up builds.
    buildEffectTemplates();
    robot_shadow_bound = 100.0f;
    alien_shadow_size = 300.0f;
    alien_shadow_deform = 1.0f;
    shd_level = 4.0f;
    stop_spread = 20.0f;
    stop_size = 10.0f;
    stop_vert_size = 10.0f;
    rear_light_alpha = 200;
    head_.Desc = 100;
    head_.shadowTexture = HEAD_SHADOW_SLOT;
    legs_.Desc = 200;
    legs_.shadowTexture = LEGS_SHADOW_SLOT;
    legs_.model = model_;
    robot_ = testrobot::makeRobot(&head_, &legs_);
    robot_->draw.visible = 1;
    gConstantColor = PASS_COLOUR;
    dev().calls.clear();
  }
  void TearDown() override {
    delete robot_;
    legs_.model = nullptr;  // the fixture owns the model
    stopTextureNo = savedStopSlot_;
    robot_shadow_bound = alien_shadow_size = alien_shadow_deform = shd_level = 0.0f;
    stop_spread = stop_size = stop_vert_size = 0.0f;
    rear_light_alpha = 0;
    D3dModel::TearDown();
    closeDebugLogsForTests();
  }
  // The shadow pass around one robot: its colour and own states, as the frame's pass sets them.
  void shadow() {
    dev().calls.clear();
    gConstantColor = PASS_COLOUR;
    dxWithOwnStates([this] { robot_->DrawShadow(); });
  }
  int logCount(const std::string& text) const {
    // The log is in the directory the tests run in.
    std::ifstream in("DEBUG.LOG", std::ios::binary);
    const std::string l((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int n = 0;
    for (size_t p = l.find(text); p != std::string::npos; p = l.find(text, p + 1)) ++n;
    return n;
  }
  // The colour of every vertex the draws used (one value, or 1 when they differ).
  uint32_t drawnColour() const {
    uint32_t c = 0;
    bool first = true;
    for (const PlatDeviceCall* d : draws())
      for (uint16_t i : d->indices) {
        if (!first && d->vertices[i].color != c) return 1;
        c = d->vertices[i].color;
        first = false;
      }
    return c;
  }
  HeadDefinition head_{0};
  LegsDefinition legs_{LEGS_INDEX_BASE};
  Robot* robot_ = nullptr;
  int32_t savedStopSlot_ = 0;
};

TEST_F(D3dRobotEffects, TheShadowQuadLiesUnderTheRobotAcrossItsHeading) {
  robot_->heading = 0;
  shadow();
  ASSERT_EQ(draws().size(), 1u);
  EXPECT_EQ(draws()[0]->indices.size(), 6u);
  EXPECT_EQ(drawnColour(), PASS_COLOUR);
  // Heading 0 turned a quarter: A = 0, B = 100, so the corners are (100, -100), (100, 100), (-100, 100),
  // (-100, -100), just above the ground, with the head's shadow texture.
  const float corners[4][2] = {{100, -100}, {100, 100}, {-100, 100}, {-100, -100}};
  const float ground = GetGroundHeight(0.0f, 0.0f) - 4.0f;
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(gShadowQuadVertices[i].x, corners[i][0], 1e-3f) << i;
    EXPECT_NEAR(gShadowQuadVertices[i].y, corners[i][1], 1e-3f) << i;
    EXPECT_FLOAT_EQ(gShadowQuadVertices[i].z, ground) << i;
  }
  for (const Face& f : gShadowQuadFaces) EXPECT_EQ(f.texture, HEAD_SHADOW_SLOT);
  EXPECT_EQ(gConstantColor, PASS_COLOUR);
}

// The shadow's texture goes to the device with the quad, through the face drawer: a refused selection
// does not end the program and the quad is still drawn.
TEST_F(D3dRobotEffects, ARefusedShadowTextureSelectionGoesOn) {
  const int32_t surfaceLost = static_cast<int32_t>(0x887601C2u);
  int selections = 0;
  {
    FatalCapture fatal;
    dev().textureHandleResult = surfaceLost;
    lastTextureNo = -1;
    shadow();
    dxFlushTriangles();
    dev().textureHandleResult = 0;
    EXPECT_EQ(fatal.exitCount(), 0);
  }
  EXPECT_EQ(draws().size(), 1u);
  for (const auto& st : states()) selections += st.first == PRS_TEXTUREHANDLE;
  EXPECT_EQ(selections, 1) << "one change of texture for the quad";
}

// Teleporting: no shadow in the first half of the phase, a grey growing from 0 in the second, the
// normal shadow from 64; every phase but 0 logs itself.
TEST_F(D3dRobotEffects, TheTeleportPhaseHidesThenFadesTheShadowIn) {
  struct Case {
    int phase;
    bool drawn;
    uint32_t colour;
  } const cases[] = {{0, true, PASS_COLOUR},   {1, false, 0},         {31, false, 0},
                     {-20, false, 0},          {32, true, 0x000000u}, {63, true, 0xF8F8F8u},
                     {-40, true, 0x404040u},   {64, true, PASS_COLOUR}, {100, true, PASS_COLOUR}};
  int logged = 0;
  for (const Case& c : cases) {
    robot_->teleport_phase = static_cast<int8_t>(c.phase);
    shadow();
    EXPECT_EQ(!draws().empty(), c.drawn) << c.phase;
    if (c.drawn) {
      EXPECT_EQ(drawnColour(), c.colour) << c.phase;
    }
    if (c.phase != 0) ++logged;
    EXPECT_EQ(logCount("teleport_phase = "), logged) << c.phase;
    EXPECT_EQ(gConstantColor, PASS_COLOUR) << c.phase;
  }
}

// The frame's shadow pass shades every robot in the list, one marked for removal too: that robot is still
// drawn until the deletion pass takes it, so it keeps its shadow as long.
TEST_F(D3dRobotEffects, TheShadowPassShadesARobotMarkedForRemovalToo) {
  Robot* const savedRobots = gRobots;
  FreeObject* const savedObjects = gFreeObjects;
  const uint8_t savedCaps = dstBlendSrcColor;
  dstBlendSrcColor = 1;  // the pass needs the blend by the source colour
  gRobots = robot_;
  gFreeObjects = nullptr;
  for (uint8_t removed : {uint8_t{0}, uint8_t{1}}) {
    robot_->to_be_removed = removed;
    dev().calls.clear();
    drawShadowPass();
    ASSERT_EQ(draws().size(), 1u) << "marked " << int{removed};
    EXPECT_EQ(draws()[0]->indices.size(), 6u);
    EXPECT_EQ(drawnColour(), PASS_COLOUR);
  }
  robot_->to_be_removed = 0;
  gRobots = savedRobots;
  gFreeObjects = savedObjects;
  dstBlendSrcColor = savedCaps;
}

// The shadow pass ends with colours from the vertices, then depth writes, and leaves the blend to the
// opaque reset that follows it.
TEST_F(D3dRobotEffects, TheShadowPassEndsWithVertexColoursThenDepthWritesAndKeepsItsBlend) {
  Robot* const savedRobots = gRobots;
  FreeObject* const savedObjects = gFreeObjects;
  const uint8_t savedCaps = dstBlendSrcColor;
  dstBlendSrcColor = 1;
  gRobots = robot_;
  gFreeObjects = nullptr;
  dev().calls.clear();
  drawShadowPass();
  gRobots = savedRobots;
  gFreeObjects = savedObjects;
  dstBlendSrcColor = savedCaps;
  const std::vector<PlatDeviceCall>& c = dev().calls;
  size_t lastDraw = c.size();
  for (size_t i = 0; i < c.size(); ++i)
    if (c[i].kind == PlatDeviceCall::Draw) lastDraw = i;
  ASSERT_LT(lastDraw, c.size()) << "the shadow is drawn";
  std::vector<std::pair<uint32_t, uint32_t>> after;
  for (size_t i = lastDraw + 1; i < c.size(); ++i)
    if (c[i].kind == PlatDeviceCall::SetRenderState) after.emplace_back(c[i].a, c[i].b);
  const auto gouraud = std::find(after.begin(), after.end(), std::make_pair(uint32_t{PRS_SHADEMODE}, uint32_t{PSHADE_GOURAUD}));
  const auto writes = std::find(after.begin(), after.end(), std::make_pair(uint32_t{PRS_ZWRITEENABLE}, uint32_t{1}));
  ASSERT_NE(gouraud, after.end());
  ASSERT_NE(writes, after.end());
  EXPECT_LT(gouraud - after.begin(), writes - after.begin()) << "colours from the vertices, then depth writes";
  for (const auto& [state, value] : after) {
    EXPECT_NE(state, uint32_t{PRS_ALPHABLENDENABLE}) << "the blend is left to the opaque reset";
    EXPECT_NE(state, uint32_t{PRS_COLORKEYENABLE}) << "the blend is left to the opaque reset";
  }
}

// No shadow for the cube legs, at a flat camera either way, nor well outside a side of the view; the
// alien walker's displaced shadow skips that test (the device clips it), with its own texture and no depth test.
TEST_F(D3dRobotEffects, CubesFlatCamerasAndFarRobotsCastNoShadowButTheWalkerDoes) {
  struct Case {
    const char* what;
    int legsDesc, tilt;
    float away;  // how far out past the view's first side
    bool drawn;
  } const cases[] = {
      {"biped", 200, -40, 0.0f, true},        {"cube", 215, -40, 0.0f, false},
      {"tilt -62", 200, -62, 0.0f, false},    {"tilt 62", 200, 62, 0.0f, false},
      {"tilt -61", 200, -61, 0.0f, true},     {"far to the side", 200, -40, 20000.0f, false},
      {"walker", 216, -40, 0.0f, true},
      // Not tested against the view's sides: it is sent to the device, which clips it away.
      {"walker far to the side", 216, -40, 20000.0f, false},
  };
  const CompactPlane side = left_clip_plane[0];
  const float length = std::sqrt(side.nx * side.nx + side.ny * side.ny);
  ASSERT_GT(length, 0.1f);
  for (const Case& c : cases) {
    legs_.Desc = c.legsDesc;
    view.tilt = static_cast<int8_t>(c.tilt);
    robot_->pos[0] = -side.nx / length * c.away;
    robot_->pos[1] = -side.ny / length * c.away;
    shadow();
    EXPECT_EQ(!draws().empty(), c.drawn) << c.what;
    EXPECT_EQ(gConstantColor, PASS_COLOUR) << c.what;
    const RS s = states();
    const bool depthOff = std::find(s.begin(), s.end(), std::pair<uint32_t, uint32_t>(PRS_ZENABLE, 0)) != s.end();
    EXPECT_EQ(depthOff, c.legsDesc == 216) << c.what;
    if (c.legsDesc == 216) {
      for (const Face& f : gShadowQuadFaces) EXPECT_EQ(f.texture, LEGS_SHADOW_SLOT);
      EXPECT_EQ(s.back(), (std::pair<uint32_t, uint32_t>(PRS_ZENABLE, 1)));
    }
  }
}

// Legs with stop lights: dim rear lights while walking and in the first standing frame, full brake
// lights from the second; other legs have none.
TEST_F(D3dRobotEffects, StopLightsBrightenFromTheSecondStandingFrame) {
  struct Frame {
    int legsDesc;
    bool walking;
    int alpha;  // -1: no stop lights
  } const frames[] = {{204, true, 200}, {204, false, 200}, {204, false, 255}, {204, false, 255},
                      {204, true, 200}, {204, false, 200}, {200, false, -1}};
  for (const Frame& f : frames) {
    legs_.Desc = f.legsDesc;
    robot_->legs->segment_walking = f.walking ? 1 : 0;
    dev().calls.clear();
    ASSERT_TRUE(robot_->PrepareDraw());
    dxSetConstantColor(0x12345678u);
    robot_->Draw();
    dxFlushTriangles();
    // The lights leave their red as the constant.
    if (f.alpha >= 0) {
      EXPECT_EQ(gConstantColor, static_cast<uint32_t>(f.alpha) << 24 | 0x00FF0000u) << std::hex << gConstantColor;
    }
    // The lights are the red quads: four triangles in the constant red with the rear or brake alpha.
    int lights = 0, alpha = -1;
    for (const PlatDeviceCall* d : draws())
      for (uint16_t i : d->indices)
        if ((d->vertices[i].color & 0x00FFFFFFu) == 0x00FF0000u) {
          ++lights;
          alpha = static_cast<int>(d->vertices[i].color >> 24);
        }
    EXPECT_EQ(lights, f.alpha < 0 ? 0 : 12) << "walking " << f.walking;
    EXPECT_EQ(alpha, f.alpha) << "walking " << f.walking;
    if (f.alpha >= 0) {
      const RS s = states();
      const std::pair<uint32_t, uint32_t> stopTexture(PRS_TEXTUREHANDLE, dxTextureHandles[STOP_SLOT]);
      EXPECT_NE(std::find(s.begin(), s.end(), stopTexture), s.end());
      // The flag keeps whether the legs stood still at this drawing, for the next one.
      EXPECT_EQ(robot_->draw.brakeLightsOn, f.walking ? 0 : 1);
    }
  }
}
}  // namespace
