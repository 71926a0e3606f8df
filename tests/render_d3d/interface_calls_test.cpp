// The Direct3D-style interface graphics on the recording device: the click mark added in its red or
// green without the depth test, the depth test back afterwards.
#include "tests/render_d3d/d3d_fixture.h"
#include "tests/render_d3d/d3d_robot_fixture.h"

#include <algorithm>
#include <functional>

#include "battlefield/grid.h"
#include "battlefield/main_bases.h"
#include "engine3d/animat_shading.h"
#include "logic/beam_graphics.h"
#include "robots/player.h"
#include "robots/production.h"
#include "tests/support/fatal_capture.h"
#include "tests/support/test_robot.h"
#include "ui/logicgfx.h"
#include "ui/overlay_marks.h"
#include "ui/small_map.h"

namespace {
constexpr int GREEN_SLOT = 320, RED_SLOT = 321, MARK_SLOT = 322;

// Player 0's base with the robot at the head of its queue, 60 of 100 done (progress line 30), and the
// production preview drawn; the queue, base, player and progress as they were afterwards.
void drawPreviewOf(Robot* robot) {
  const uint8_t savedBase = gMainBases[0].state;
  const int32_t savedPlayer = human_player_nr, savedProgress = gLastProgress;
  const ProductionQueue savedQueue = gProductionQueues[0];
  gMainBases[0].state = BASE_ACTIVE;
  human_player_nr = 0;
  ProductionQueue& q = gProductionQueues[0];
  q = ProductionQueue{};
  q.length = 1;
  q.robot[0] = robot;
  q.total[0] = 100;
  q.remaining[0] = 40;
  drawPendingRobot();
  gProductionQueues[0] = savedQueue;
  gMainBases[0].state = savedBase;
  human_player_nr = savedPlayer;
  gLastProgress = savedProgress;
}

class D3dInterface : public D3dRecording {
 protected:
  void SetUp() override {
    D3dRecording::SetUp();
    initLookupTables();
    lookAtOrigin(1500.0f);
    for (int slot : {GREEN_SLOT, RED_SLOT, MARK_SLOT}) {
      testrobot::makeGreyTexture(slot);
      dxTextureHandles[slot] = 2000u + static_cast<uint32_t>(slot);
    }
    saved_[0] = clickGreenTextureNo, saved_[1] = clickRedTextureNo;
    clickGreenTextureNo = GREEN_SLOT, clickRedTextureNo = RED_SLOT;
    saved_[2] = clickMarkTextureNo;
    clickMarkTextureNo = MARK_SLOT;
    savedSettings_[0] = click_mark_timeout, savedSettings_[1] = click_mark_start;
    savedSettings_[2] = click_mark_blend_start, savedSettings_[3] = click_mark_blend_speed;
    savedScale_ = click_mark_scale;
    click_mark_timeout = 20, click_mark_start = 10, click_mark_blend_start = 300, click_mark_blend_speed = 20;
    click_mark_scale = 1.0f;
    savedFrame_ = gFrameCounter;
    gClickMark = ClickMark{};
    dev().calls.clear();
  }
  void TearDown() override {
    for (int slot : {GREEN_SLOT, RED_SLOT, MARK_SLOT}) dxTextureHandles[slot] = 0;
    clickGreenTextureNo = saved_[0], clickRedTextureNo = saved_[1], clickMarkTextureNo = saved_[2];
    click_mark_timeout = savedSettings_[0], click_mark_start = savedSettings_[1];
    click_mark_blend_start = savedSettings_[2], click_mark_blend_speed = savedSettings_[3];
    click_mark_scale = savedScale_;
    gFrameCounter = savedFrame_;
    gClickMark = ClickMark{};
    D3dRecording::TearDown();
  }
  long where(uint32_t state, uint32_t value) {
    const RS s = states();
    return std::find(s.begin(), s.end(), std::make_pair(state, value)) - s.begin();
  }
  // The blend, depth and texture states in force at each draw.
  struct AtDraw {
    const PlatDeviceCall* call;
    uint32_t blend, src, dst, zenable, zwrite, texture;
  };
  std::vector<AtDraw> drawsWithStates() const {
    std::vector<AtDraw> out;
    AtDraw now{nullptr, 0, 0, 0, 1, 1, 0};
    for (const PlatDeviceCall& c : const_cast<D3dInterface*>(this)->dev().calls) {
      if (c.kind == PlatDeviceCall::Draw || c.kind == PlatDeviceCall::Lines) {
        now.call = &c;
        out.push_back(now);
      }
      if (c.kind != PlatDeviceCall::SetRenderState) continue;
      if (c.a == PRS_ALPHABLENDENABLE) now.blend = c.b;
      if (c.a == PRS_SRCBLEND) now.src = c.b;
      if (c.a == PRS_DESTBLEND) now.dst = c.b;
      if (c.a == PRS_ZENABLE) now.zenable = c.b;
      if (c.a == PRS_ZWRITEENABLE) now.zwrite = c.b;
      if (c.a == PRS_TEXTUREHANDLE) now.texture = c.b;
    }
    return out;
  }
  int32_t saved_[3] = {}, savedSettings_[4] = {};
  float savedScale_ = 0.0f;
  int savedFrame_ = 0;
};

// Either kind of mark is mapped by the green texture's size as it was when the mark was set, whatever
// texture draws it and whatever that size is by then.
TEST_F(D3dInterface, TheClickMarkIsMappedByTheGreenTexturesSizeWhenItWasSet) {
  const float savedScale[2] = {gTextureScale[GREEN_SLOT][0], gTextureScale[GREEN_SLOT][1]};
  auto widestCoordinate = [&](float greenWhenSet, int red) {
    gTextureScale[GREEN_SLOT][0] = gTextureScale[GREEN_SLOT][1] = greenWhenSet;
    gFrameCounter = 100;
    setClickMark(0, 0, red);
    gTextureScale[GREEN_SLOT][0] = gTextureScale[GREEN_SLOT][1] = 16.0f;
    gFrameCounter = 105;
    lastTextureNo = -1;
    dev().calls.clear();
    drawClickMark();
    float widest = 0.0f;
    for (const PlatDeviceCall* c : draws())
      for (const PlatTLVertex& v : c->vertices) widest = std::max({widest, v.tu, v.tv});
    return widest;
  };
  for (int red : {0, 1}) {
    const float large = widestCoordinate(64.0f, red), small = widestCoordinate(32.0f, red);
    ASSERT_GT(small, 0.0f) << red;
    EXPECT_NEAR(large, 2.0f * small, 1e-3f * large) << red;
  }
  gTextureScale[GREEN_SLOT][0] = savedScale[0], gTextureScale[GREEN_SLOT][1] = savedScale[1];
}

TEST_F(D3dInterface, TheClickMarkIsAddedInItsColourWithoutTheDepthTest) {
  for (int red : {0, 1}) {
    gFrameCounter = 100;
    setClickMark(0, 0, red);
    gFrameCounter = 105;  // alpha 300 - 5 x 20 = 200
    lastTextureNo = -1;
    dev().calls.clear();
    drawClickMark();
    const auto d = draws();
    ASSERT_FALSE(d.empty()) << red;
    for (const PlatDeviceCall* c : d)
      for (const PlatTLVertex& v : c->vertices) EXPECT_EQ(v.color, red ? 0xC8FF0000u : 0xC800FF00u);
    EXPECT_LT(where(PRS_ZENABLE, 0), where(PRS_ZENABLE, 1)) << "no depth test for the mark";
    EXPECT_LT(where(PRS_ZWRITEENABLE, 0), static_cast<long>(states().size()));
    // Both colours tint the one mark texture; the software build's red and green ones stay unused.
    EXPECT_LT(where(PRS_TEXTUREHANDLE, 2000u + MARK_SLOT), static_cast<long>(states().size()));
    for (int other : {RED_SLOT, GREEN_SLOT})
      EXPECT_EQ(where(PRS_TEXTUREHANDLE, 2000u + other), static_cast<long>(states().size())) << red;
    uint32_t z = 0;
    for (const auto& s : states())
      if (s.first == PRS_ZENABLE) z = s.second;
    EXPECT_EQ(z, 1u) << "the depth test is back";
  }
  // Past its time the mark draws nothing.
  gFrameCounter = 130;
  dev().calls.clear();
  drawClickMark();
  EXPECT_TRUE(dev().calls.empty());
}

// The quad's corners run over the picture's share of the 128-texel map texture: (size + 2 * frame) / 128
// on each side, the whole of the picture's last texel included.
// The mark's slot is selected as it stands: slot 0 is a slot like any other.
TEST_F(D3dInterface, TheClickMarkSelectsItsSlotEvenSlotZero) {
  dxTextureHandles[0] = 2000u;
  for (const int slot : {MARK_SLOT, 0}) {
    SCOPED_TRACE(slot);
    clickMarkTextureNo = slot;
    gFrameCounter = 100;
    setClickMark(0, 0, 0);
    gFrameCounter = 105;
    lastTextureNo = -1;
    dev().calls.clear();
    drawClickMark();
    EXPECT_FALSE(draws().empty());
    EXPECT_LT(where(PRS_TEXTUREHANDLE, 2000u + static_cast<uint32_t>(slot)), static_cast<long>(states().size()));
    EXPECT_EQ(lastTextureNo, slot);
  }
  dxTextureHandles[0] = 0;
}

TEST_F(D3dInterface, TheSmallMapSpansThePicturesShareOfTheTexture) {
  const int32_t savedMap = mapTextureNo, savedFrame = map_frame, savedX = map_size_x, savedY = map_size_y;
  const uint8_t savedCut = gCutMap;
  mapTextureNo = GREEN_SLOT;
  map_size_x = 64, map_size_y = 32, map_frame = 2, gCutMap = 0;
  std::vector<uint8_t> picture(MAP_PICTURE_SIZE * MAP_PICTURE_SIZE);
  buildMapPicture(picture.data());
  dev().calls.clear();
  drawSmallMap();
  mapTextureNo = savedMap, map_frame = savedFrame, map_size_x = savedX, map_size_y = savedY, gCutMap = savedCut;
  const auto d = draws();
  ASSERT_EQ(d.size(), 1u);
  ASSERT_EQ(d[0]->vertices.size(), 4u);
  const float u = 68.0f / 128.0f, v = 36.0f / 128.0f;
  const float tu[4] = {0.0f, u, u, 0.0f}, tv[4] = {0.0f, 0.0f, v, v};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(d[0]->vertices[static_cast<size_t>(i)].tu, tu[i]) << i;
    EXPECT_EQ(d[0]->vertices[static_cast<size_t>(i)].tv, tv[i]) << i;
  }
}

// The small map is one quad blended transparent over the world in the map's alpha (white, the texture
// its colour), depth tested and written, and the blend is off again afterwards.
TEST_F(D3dInterface, TheSmallMapIsBlendedTransparentInTheMapsAlpha) {
  const int32_t savedMap = mapTextureNo, savedAlpha = map_alpha;
  mapTextureNo = GREEN_SLOT;
  map_alpha = 0x90;
  drawSmallMap();
  mapTextureNo = savedMap;
  map_alpha = savedAlpha;
  const std::vector<AtDraw> d = drawsWithStates();
  ASSERT_EQ(d.size(), 1u);
  ASSERT_EQ(d[0].call->vertices.size(), 4u);
  for (const PlatTLVertex& v : d[0].call->vertices) EXPECT_EQ(v.color, 0x90FFFFFFu);
  EXPECT_EQ(d[0].blend, 1u);
  EXPECT_EQ(d[0].src, uint32_t{PBLEND_ONE});
  EXPECT_EQ(d[0].dst, uint32_t{PBLEND_INVSRCCOLOR});
  EXPECT_EQ(d[0].zenable, 1u);
  EXPECT_EQ(d[0].zwrite, 1u);
  EXPECT_EQ(d[0].texture, 2000u + GREEN_SLOT);
  uint32_t blend = 1;
  for (const auto& st : states())
    if (st.first == PRS_ALPHABLENDENABLE) blend = st.second;
  EXPECT_EQ(blend, 0u) << "no blending after the map";
  for (const auto& st : states())
    EXPECT_TRUE(st.first != PRS_TEXTUREMAG && st.first != PRS_TEXTUREMIN) << "the device's own filtering";
}

// A refused texture selection of the small map or the click mark, or a refused draw of the map or the
// preview's box, ends the program with a report from the interface graphics' module quoting the call; a
// refused depth, shading or blend state does not.
TEST_F(D3dInterface, RefusedCallsReportFromTheInterfaceModule) {
  constexpr int32_t SURFACE_LOST = static_cast<int32_t>(0x887601C2u);
  const int32_t savedMap = mapTextureNo;
  mapTextureNo = GREEN_SLOT;
  const auto clickMark = [] {
    gFrameCounter = 100;
    setClickMark(0, 0, 0);
    gFrameCounter = 105;
    drawClickMark();
  };
  const auto preview = [] {
    Robot* robot = new Robot(0);
    drawPreviewOf(robot);
    delete robot;
  };
  struct Case {
    const char* name;
    std::function<void()> draw;
    bool refuseSelection;
    const char* text;
  } cases[] = {
      {"map selection", drawSmallMap, true, "device->SetRenderState(D3DRENDERSTATE_TEXTUREHANDLE,dxTextureHandles[mapTextureNo])"},
      {"map draw", drawSmallMap, false, DX_QUAD_DRAW_TEXT},
      {"click mark selection", clickMark, true,
       "device->SetRenderState(D3DRENDERSTATE_TEXTUREHANDLE,dxTextureHandles[clickMarkTextureNo])"},
      {"box draw", preview, false, DX_QUAD_DRAW_TEXT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FatalCapture fatal;
    lastTextureNo = -1;
    (c.refuseSelection ? dev().textureHandleResult : dev().drawResult) = SURFACE_LOST;
    c.draw();
    dev().textureHandleResult = dev().drawResult = 0;
    EXPECT_TRUE(reportedFrom(fatal.fatalMessage(), "logicgfx", c.text));
  }
  for (const uint32_t state : {uint32_t{PRS_ZENABLE}, uint32_t{PRS_ZWRITEENABLE}, uint32_t{PRS_SHADEMODE}}) {
    SCOPED_TRACE(state);
    FatalCapture fatal;
    dev().stateResult = SURFACE_LOST;
    dev().failingState = state;
    drawSmallMap();
    clickMark();
    preview();
    dev().stateResult = 0;
    EXPECT_EQ(fatal.exitCount(), 0);
  }
  mapTextureNo = savedMap;
}

// The production preview: the box blended in 0x50bd1006 without depth writes, its frame in 0x80ff0000,
// the progress line in 0x60ffff00 at 395 + the progress without the depth test; the view window as it was.
TEST_F(D3dInterface, ThePendingRobotsBoxFrameAndProgressLine) {
  Robot* robot = new Robot(0);  // no parts: only the box, frame and line are drawn
  const auto window = [] { return std::vector<int32_t>{gViewX, gViewY, gViewWidth, gViewHeight}; };
  const std::vector<int32_t> before = window();
  drawPreviewOf(robot);
  EXPECT_EQ(window(), before) << "the view window is put back";
  delete robot;
  // The box's states in their order: flat, no texture, the alpha blend, no depth writes, no colour key,
  // and no texture again.
  std::vector<std::pair<uint32_t, uint32_t>> boxStates;
  for (const PlatDeviceCall& c : dev().calls) {
    if (c.kind != PlatDeviceCall::SetRenderState) break;
    boxStates.emplace_back(c.a, c.b);
  }
  const std::vector<std::pair<uint32_t, uint32_t>> wantBox{
      {PRS_SHADEMODE, PSHADE_FLAT},        {PRS_TEXTUREHANDLE, 0},       {PRS_ALPHABLENDENABLE, 1},
      {PRS_SRCBLEND, PBLEND_SRCALPHA},     {PRS_DESTBLEND, PBLEND_INVSRCALPHA}, {PRS_ZWRITEENABLE, 0},
      {PRS_COLORKEYENABLE, 0},             {PRS_TEXTUREHANDLE, 0}};
  EXPECT_EQ(boxStates, wantBox);
  int box = 0, frame = 0, line = 0;
  for (const AtDraw& d : drawsWithStates()) {
    const uint32_t colour = d.call->vertices.at(0).color;
    for (const PlatTLVertex& v : d.call->vertices) EXPECT_EQ(v.color, colour);
    float y0 = 1e9f, y1 = -1e9f, x0 = 1e9f, x1 = -1e9f;
    for (const PlatTLVertex& v : d.call->vertices)
      x0 = std::min(x0, v.sx), x1 = std::max(x1, v.sx), y0 = std::min(y0, v.sy), y1 = std::max(y1, v.sy);
    if (colour == 0x50BD1006u) {
      ++box;
      EXPECT_EQ(d.blend, 1u);
      EXPECT_EQ(d.src, uint32_t{PBLEND_SRCALPHA});
      EXPECT_EQ(d.dst, uint32_t{PBLEND_INVSRCALPHA});
      EXPECT_EQ(d.zwrite, 0u);
      EXPECT_EQ(d.texture, 0u);
      EXPECT_EQ(x0, 6.0f);
      EXPECT_EQ(y0, 386.0f);
      // The box reaches the border width past the window's far edges, no further.
      EXPECT_EQ(x1, 74.0f);
      EXPECT_EQ(y1, 454.0f);
    } else if (colour == 0x80FF0000u) {
      ++frame;
      // The window's outline: one line list over its four corners.
      EXPECT_EQ(d.call->kind, PlatDeviceCall::Lines);
      EXPECT_EQ(d.blend, 1u);
      EXPECT_EQ(d.zwrite, 0u);
      ASSERT_EQ(d.call->vertices.size(), 4u);
      const float corners[4][2] = {{10.0f, 390.0f}, {70.0f, 390.0f}, {70.0f, 450.0f}, {10.0f, 450.0f}};
      for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(d.call->vertices[static_cast<size_t>(i)].sx, corners[i][0]) << i;
        EXPECT_EQ(d.call->vertices[static_cast<size_t>(i)].sy, corners[i][1]) << i;
      }
      EXPECT_EQ(d.call->indices, (std::vector<uint16_t>{0, 1, 1, 2, 2, 3, 3, 0}));
    } else if (colour == 0x60FFFF00u) {
      ++line;
      // One line from x + 1 to x + w - 2 at p + 395.
      EXPECT_EQ(d.call->kind, PlatDeviceCall::Lines);
      EXPECT_EQ(d.zenable, 0u) << "the line stands in front of the robot";
      EXPECT_EQ(d.texture, 0u);
      ASSERT_EQ(d.call->vertices.size(), 2u);
      EXPECT_EQ(x0, 11.0f);
      EXPECT_EQ(x1, 68.0f);
      EXPECT_EQ(y0, 425.0f);
      EXPECT_EQ(y1, 425.0f);
      EXPECT_EQ(d.call->vertices[0].rhw, 0.001f);
      EXPECT_EQ(d.call->indices, (std::vector<uint16_t>{0, 1}));
    } else {
      ADD_FAILURE() << "a draw in colour " << std::hex << colour;
    }
  }
  EXPECT_EQ(box, 1);
  EXPECT_EQ(frame, 1);
  EXPECT_EQ(line, 1);
  uint32_t blend = 1, zenable = 0;
  for (const auto& st : states()) {
    if (st.first == PRS_ALPHABLENDENABLE) blend = st.second;
    if (st.first == PRS_ZENABLE) zenable = st.second;
  }
  EXPECT_EQ(blend, 0u);
  EXPECT_EQ(zenable, 1u);
}

// The robot in the box is drawn flat in the constant white: its models, lit at full light, come out
// white with the constant's alpha 0, and the preview leaves the colour to the constant and the shading flat.
TEST_F(D3dRobot, ThePendingRobotIsDrawnFlatInTheConstantWhite) {
  initShadingTables();
  drawPreviewOf(robot_);
  uint32_t shade = 0;
  int modelDraws = 0;
  for (const PlatDeviceCall& c : dev().calls) {
    if (c.kind == PlatDeviceCall::SetRenderState && c.a == PRS_SHADEMODE) shade = c.b;
    if (c.kind != PlatDeviceCall::Draw || c.vertices.empty()) continue;
    const uint32_t colour = c.vertices[0].color;
    if (colour == 0x50BD1006u || colour == 0x80FF0000u || colour == 0x60FFFF00u) continue;
    ++modelDraws;
    EXPECT_EQ(shade, uint32_t{PSHADE_FLAT}) << "draw " << modelDraws << " of the model";
    for (const PlatTLVertex& v : c.vertices) EXPECT_EQ(v.color, 0x00FFFFFFu) << std::hex << v.color;
  }
  EXPECT_GE(modelDraws, 2) << "legs and head";
  EXPECT_EQ(shade, uint32_t{PSHADE_FLAT}) << "left flat";
  EXPECT_EQ(dxVertexColor, 0x00FFFFFFu);
  EXPECT_EQ(dxColorMask & 0x00FFFFFFu, 0u) << "red, green and blue left to the constant";
  EXPECT_EQ(dxColorBase() & 0x00FFFFFFu, 0x00FFFFFFu);
}

// The preview draws through its own camera and puts the game's back: what the frame does after it (the
// mouse's picking, the robots' screen rectangles) projects with the game's view again.
TEST_F(D3dRobot, ThePendingRobotLeavesTheGamesCamera) {
  const ViewParams savedView = view;
  view = ViewParams{40, -30, 1500.0f, 1700.0f, -900.0f};
  setupCamera();
  const float eye[3] = {gCamEye[0], gCamEye[1], gCamEye[2]};
  const float rows[3] = {gCamXX, gCamYZ, gCamDC};
  const float centre[2] = {gScreenCentreX, gScreenCentreY};
  drawPreviewOf(robot_);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(gCamEye[k], eye[k]) << "eye " << k;
  EXPECT_EQ(gCamXX, rows[0]);
  EXPECT_EQ(gCamYZ, rows[1]);
  EXPECT_EQ(gCamDC, rows[2]);
  EXPECT_EQ(gScreenCentreX, centre[0]);
  EXPECT_EQ(gScreenCentreY, centre[1]);
  view = savedView;
  setupCamera();
}
}  // namespace
