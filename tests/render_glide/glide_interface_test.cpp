// The Glide-style build's interface graphics on the layer's recording fake, over a generated level: the
// small map's blend, depth and constant (triangles or edges), the click mark's fading alpha and colour
// and what an expired mark leaves alone, and the production preview's box, build-up and progress line.
#include "tests/render_glide/glide_recorded_level.h"
#include "tests/support/queued_robot.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "battlefield/main_bases.h"
#include "core/startup.h"
#include "engine3d/animat_shading.h"
#include "engine3d/scene.h"
#include "engine3d/texture_slots.h"
#include "logic/beam_graphics.h"
#include "logic/texture_sprite.h"
#include "logic/logic_loop.h"
#include "render/glide/glide_internal.h"
#include "robots/parts.h"
#include "robots/player.h"
#include "robots/production.h"
#include "ui/gameplay.h"
#include "ui/logicgfx.h"
#include "ui/overlay_marks.h"
#include "ui/small_map.h"
#include "ui/view.h"

// Named for the file: the test files compiled as one unit keep their helpers apart.
namespace glide_interface_test {

namespace {
// One primitive as the board drew it: the state in force and its corners (bias removed).
struct Drawn {
  bool line;
  PlatGlideState state;
  std::vector<float> x, y, oow, r;
};

class StateRecorder : public PlatGlideDevice {
 public:
  using PlatGlideDevice::PlatGlideDevice;
  std::vector<Drawn> drawn;

 protected:
  void DrawTriangles(const PlatGrVertex* v, int count, bool lines) override {
    const int per = lines ? 2 : 3;
    for (int i = 0; i + per <= count; i += per) {
      Drawn d{lines, State(), {}, {}, {}, {}};
      for (int k = 0; k < per; ++k) {
        d.x.push_back(v[i + k].x - PLAT_GR_SNAP_BIAS);
        d.y.push_back(v[i + k].y - PLAT_GR_SNAP_BIAS);
        d.oow.push_back(v[i + k].oow);
        d.r.push_back(v[i + k].r);
      }
      drawn.push_back(d);
    }
  }
};

bool blendIs(const PlatGlideState& s, int src, int dst) { return s.blend[0] == src && s.blend[1] == dst; }

class GlideInterface : public glidetest::RecordedGlideLevel<StateRecorder> {
 protected:
  void SetUp() override {
    RecordedGlideLevel::SetUp();
    InitMapTexture();
    uploadMapTexture();
    start();
  }
  void TearDown() override {
    wireframe = 0;
    gFogEnabled = 0;
    glideFogOff();
    RecordedGlideLevel::TearDown();
  }
  void start() {
    dev_->recording = true;
    dev_->calls.clear();
    dev_->drawn.clear();
  }
  int fogWithTable() const {
    int n = 0;
    for (const PlatGlideCall& c : dev_->of("grFogMode")) n += c.args.at(0) == PGR_FOG_WITH_TABLE;
    return n;
  }
};

TEST_F(GlideInterface, SmallMapScreenBlendedAtItsAlphaAsTrianglesOrEdges) {
  struct Case {
    int wireframe, fog;
    int triangles, lines;
  };
  const Case cases[] = {{0, 0, 2, 0}, {1, 0, 0, 6}, {0, 1, 2, 0}, {1, 1, 0, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "wireframe " << c.wireframe << ", fog " << c.fog);
    gFogEnabled = c.fog;
    glideOpaqueBlend();  // fog on as the frame wants it
    start();
    wireframe = c.wireframe;
    const int before = gTrianglesPerFrame;
    drawSmallMap();
    wireframe = 0;
    EXPECT_EQ(gTrianglesPerFrame - before, 2) << "two triangles counted either way";
    int triangles = 0, lines = 0;
    for (const Drawn& d : dev_->drawn) {
      (d.line ? lines : triangles)++;
      EXPECT_TRUE(blendIs(d.state, PGR_BLEND_ONE, PGR_BLEND_ONE_MINUS_SRC_COLOR)) << "the screen blend";
      EXPECT_EQ(d.state.constant, (static_cast<uint32_t>(map_alpha) << 24) | 0x00FFFFFFu);
      EXPECT_EQ(d.state.colorComb[2], PGR_COMBINE_LOCAL_CONSTANT) << "the texture tinted by the constant";
      EXPECT_EQ(d.state.alphaComb[2], PGR_COMBINE_LOCAL_CONSTANT);
      EXPECT_EQ(d.state.depthFunc, PGR_CMP_LESS);
      EXPECT_TRUE(d.state.depthMask);
      EXPECT_EQ(d.state.fogMode, PGR_FOG_DISABLE) << "blended: no fog";
      for (const float oow : d.oow) EXPECT_FLOAT_EQ(oow, map_oow);
    }
    EXPECT_EQ(triangles, c.triangles);
    EXPECT_EQ(lines, c.lines);
    // The map is sampled as every texture is: no filter change of its own.
    EXPECT_TRUE(dev_->of("grTexFilterMode").empty());
    // Left opaque with the less-than test, fog back as the frame wants it.
    EXPECT_TRUE(blendIs(dev_->State(), PGR_BLEND_ONE, PGR_BLEND_ZERO));
    EXPECT_EQ(dev_->State().depthFunc, PGR_CMP_LESS);
    EXPECT_EQ(fogWithTable(), c.fog);
    EXPECT_EQ(dev_->State().fogMode, c.fog ? PGR_FOG_WITH_TABLE : PGR_FOG_DISABLE);
  }
}

// An animated map texture steps its frame every second display frame, as animated slots do elsewhere.
TEST_F(GlideInterface, AnAnimatedMapTextureStepsEverySecondFrame) {
  constexpr int SPRITE = 400;
  TextureSprite* const savedSprite = bmpEffects[SPRITE];
  const int32_t savedMap = mapTextureNo;
  const uint32_t savedFrame = gFrameCounter;
  TextureSprite sprite;  // loads nothing: its frames are set here
  sprite.frameCount = 4;
  sprite.firstSlot = mapTextureNo + 3;
  bmpEffects[SPRITE] = &sprite;
  mapTextureNo = ANIMATED_TEXTURE_BIT | SPRITE;
  for (uint32_t frame : {0u, 1u, 2u, 3u, 6u}) {
    SCOPED_TRACE(frame);
    gFrameCounter = frame;
    gCurrentTexture = -1;
    start();
    drawSmallMap();
    EXPECT_EQ(gCurrentTexture, sprite.firstSlot - static_cast<int>((frame / 2) % 4));
  }
  bmpEffects[SPRITE] = savedSprite;
  mapTextureNo = savedMap;
  gFrameCounter = savedFrame;
}

// A scene face's texture word: a plain slot is selected as it is, an animated id selects its frame's slot
// (every second display frame), and a word past the slot table selects slot 0 rather than reading past
// the board's tables.
TEST_F(GlideInterface, ASceneFaceSelectsItsSlotItsAnimationFrameOrSlot0) {
  constexpr int SPRITE = 401;
  TextureSprite* const savedSprite = bmpEffects[SPRITE];
  const uint32_t savedFrame = gFrameCounter;
  TextureSprite sprite;  // loads nothing: its frames are set here
  sprite.frameCount = 3;
  sprite.firstSlot = 20;
  bmpEffects[SPRITE] = &sprite;
  gFrameCounter = 2;
  const struct {
    int32_t word;
    int slot;
  } cases[] = {{5, 5}, {ANIMATED_TEXTURE_BIT | SPRITE, 19}, {0x7FFF, 0}, {0x12345 /* low 16 bits 0x2345 */, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    gCurrentTexture = -1;
    const int32_t face[8] = {c.word, 0, 1, 2, -1, 0, 0, 0};
    start();
    drawSceneMesh(face);
    EXPECT_EQ(gCurrentTexture, c.slot);
  }
  bmpEffects[SPRITE] = savedSprite;
  gFrameCounter = savedFrame;
}

TEST_F(GlideInterface, ClickMarkFadesInItsKindsColourAndExpiresWithoutABoardCall) {
  const int32_t saved[] = {click_mark_timeout, click_mark_start, click_mark_blend_start, click_mark_blend_speed};
  const float savedScale = click_mark_scale, savedLevel = click_mark_level;
  const int32_t savedGreen = clickGreenTextureNo, savedRed = clickRedTextureNo, savedRing = clickMarkTextureNo;
  click_mark_timeout = 30, click_mark_start = 5, click_mark_blend_start = 300, click_mark_blend_speed = 10;
  click_mark_scale = 1.5f, click_mark_level = -4.0f;
  // Any resident slot stands for the one white ring; the coloured rings of the other builds are not used.
  clickMarkTextureNo = mapTextureNo;
  clickGreenTextureNo = clickRedTextureNo = -1;
  struct Case {
    const char* what;
    int age, red, blendStart;
    bool drawn;
    uint32_t constant;
  };
  const Case cases[] = {
      {"new move mark: alpha 300 drawn at 255", 0, 0, 300, true, 0xFF00FF00u},
      {"move mark at age 10", 10, 0, 300, true, 0xC800FF00u},
      {"attack mark at age 10", 10, 1, 300, true, 0xC8FF0000u},
      {"expired at the time-out", 30, 0, 300, false, 0},
      {"alpha below 0", 10, 0, 90, false, 0},
  };
  const int cx = static_cast<int>(view.x / 200.0f), cy = static_cast<int>(view.y / 200.0f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    click_mark_blend_start = c.blendStart;
    setClickMark(cx, cy, c.red);
    gFrameCounter = gClickMark.startFrame + c.age;
    start();
    gCurrentTexture = -1;
    drawClickMark();
    if (!c.drawn) {
      EXPECT_TRUE(dev_->calls.empty()) << dev_->calls.size() << " board calls, the first " << dev_->calls[0].name;
      continue;
    }
    ASSERT_FALSE(dev_->drawn.empty()) << "the mark lies where the camera looks";
    EXPECT_EQ(gCurrentTexture, mapTextureNo) << "the one ring for either kind";
    for (const Drawn& d : dev_->drawn) {
      EXPECT_EQ(d.state.constant, c.constant);
      EXPECT_TRUE(blendIs(d.state, PGR_BLEND_SRC_ALPHA, PGR_BLEND_ONE)) << "additive";
      EXPECT_EQ(d.state.depthFunc, PGR_CMP_ALWAYS);
      EXPECT_FALSE(d.state.depthMask);
      EXPECT_EQ(d.state.colorComb[2], PGR_COMBINE_LOCAL_CONSTANT);
    }
    EXPECT_TRUE(blendIs(dev_->State(), PGR_BLEND_ONE, PGR_BLEND_ZERO));
    EXPECT_TRUE(dev_->State().depthMask);
    EXPECT_EQ(dev_->State().depthFunc, PGR_CMP_LESS);
  }
  click_mark_timeout = saved[0], click_mark_start = saved[1], click_mark_blend_start = saved[2];
  click_mark_blend_speed = saved[3], click_mark_scale = savedScale, click_mark_level = savedLevel;
  clickGreenTextureNo = savedGreen, clickRedTextureNo = savedRed, clickMarkTextureNo = savedRing;
  gClickMark.startFrame = -100000;
}

// Slot 0 is a texture slot like any other: a mark whose ring texture lies there is drawn from it.
TEST_F(GlideInterface, AClickMarkInTextureSlotZeroIsDrawn) {
  const int32_t savedRing = clickMarkTextureNo, savedTimeout = click_mark_timeout,
                savedStart = click_mark_blend_start;
  clickMarkTextureNo = 0;
  click_mark_timeout = 30;
  click_mark_blend_start = 255;
  setClickMark(static_cast<int>(view.x / 200.0f), static_cast<int>(view.y / 200.0f), 0);
  gFrameCounter = gClickMark.startFrame;
  start();
  gCurrentTexture = -1;
  drawClickMark();
  EXPECT_FALSE(dev_->drawn.empty());
  EXPECT_EQ(gCurrentTexture, 0);
  clickMarkTextureNo = savedRing;
  click_mark_timeout = savedTimeout, click_mark_blend_start = savedStart;
  gClickMark.startFrame = -100000;
}

// An animated ring (an id with bit 0x4000) is drawn in its frame's slot, stepping every second frame.
TEST_F(GlideInterface, AnAnimatedClickMarkIsDrawnInItsFramesSlot) {
  constexpr int SPRITE = 402;
  TextureSprite* const savedSprite = bmpEffects[SPRITE];
  const int32_t savedRing = clickMarkTextureNo, savedTimeout = click_mark_timeout,
                savedStart = click_mark_blend_start;
  const uint32_t savedFrame = gFrameCounter;
  TextureSprite sprite;  // loads nothing: its frames are set here
  sprite.frameCount = 3;
  sprite.firstSlot = 12;
  bmpEffects[SPRITE] = &sprite;
  clickMarkTextureNo = ANIMATED_TEXTURE_BIT | SPRITE;
  click_mark_timeout = 30;
  click_mark_blend_start = 255;
  for (uint32_t frame : {100u, 102u, 105u}) {
    SCOPED_TRACE(frame);
    gFrameCounter = frame;
    setClickMark(static_cast<int>(view.x / 200.0f), static_cast<int>(view.y / 200.0f), 0);
    start();
    gCurrentTexture = -1;
    drawClickMark();
    EXPECT_FALSE(dev_->drawn.empty());
    EXPECT_EQ(gCurrentTexture, sprite.firstSlot - static_cast<int>((frame / 2) % 3));
  }
  bmpEffects[SPRITE] = savedSprite;
  clickMarkTextureNo = savedRing;
  click_mark_timeout = savedTimeout, click_mark_blend_start = savedStart;
  gFrameCounter = savedFrame;
  gClickMark.startFrame = -100000;
}

class GlidePendingRobot : public GlideInterface {
 protected:
  void SetUp() override {
    GlideInterface::SetUp();
    kvtest::queueRobotForPlayer0();
    if (HasFatalFailure()) return;
    start();
  }
  void TearDown() override {
    kvtest::clearQueuedRobot();
    GlideInterface::TearDown();
  }
};

TEST_F(GlidePendingRobot, BoxBuildUpAndProgressLineFollowTheProduction) {
  ProductionQueue& q = gProductionQueues[0];
  const int total = q.total[q.head];
  ASSERT_GT(total, 0);
  struct Case {
    const char* what;
    int remaining, progress;
  };
  const Case cases[] = {{"just begun", total, 0}, {"half done", total / 2, (total - total / 2) * 50 / total},
                        {"finished", 0, 50}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    q.remaining[q.head] = c.remaining;
    start();
    const int32_t view0[4] = {gViewX, gViewY, gViewWidth, gViewHeight};
    drawPendingRobot();
    EXPECT_EQ(gViewX, view0[0]);
    EXPECT_EQ(gViewY, view0[1]);
    EXPECT_EQ(gViewWidth, view0[2]);
    EXPECT_EQ(gViewHeight, view0[3]);
    const float row = static_cast<float>(395 + c.progress);
    int background = 0, border = 0, buildUp = 0, progressLine = 0;
    for (const Drawn& d : dev_->drawn) {
      const auto [minY, maxY] = std::minmax_element(d.y.begin(), d.y.end());
      const auto [minX, maxX] = std::minmax_element(d.x.begin(), d.x.end());
      if (!d.line && d.state.constant == 0x50BD1006u) {
        ++background;
        EXPECT_TRUE(blendIs(d.state, PGR_BLEND_SRC_ALPHA, PGR_BLEND_ONE_MINUS_SRC_ALPHA));
        EXPECT_EQ(d.state.depthFunc, PGR_CMP_ALWAYS);
        EXPECT_EQ(*minX, 6.0f);
        EXPECT_EQ(*maxX, 74.0f);
        EXPECT_EQ(*minY, 386.0f);
        EXPECT_EQ(*maxY, 454.0f);
      } else if (d.line && d.state.constant == 0x80FF0000u) {
        ++border;
      } else if (!d.line && d.state.constant == 0x60FFFF00u) {
        ++buildUp;
        EXPECT_TRUE(blendIs(d.state, PGR_BLEND_SRC_ALPHA, PGR_BLEND_ONE)) << "additive";
        EXPECT_EQ(d.state.depthFunc, PGR_CMP_GREATER) << "only over the robot, never the far background";
        EXPECT_EQ(*minY, row);
        EXPECT_EQ(*maxY, 450.0f);
      } else if (d.line && d.state.constant == 0x60FFFF00u) {
        ++progressLine;
        EXPECT_TRUE(blendIs(d.state, PGR_BLEND_ONE, PGR_BLEND_ZERO));
        EXPECT_EQ(*minY, row);
        EXPECT_EQ(*maxY, row);
        EXPECT_EQ(*minX, 11.0f);
        EXPECT_EQ(*maxX, 68.0f);
      }
    }
    EXPECT_EQ(background, 2);
    EXPECT_EQ(border, 4);
    EXPECT_EQ(buildUp, 2);
    EXPECT_EQ(progressLine, 1);
    EXPECT_EQ(gLastProgress, c.progress);
    EXPECT_TRUE(blendIs(dev_->State(), PGR_BLEND_ONE, PGR_BLEND_ZERO));
    EXPECT_EQ(dev_->State().depthFunc, PGR_CMP_LESS);
  }
}

// With the part models loaded, the robot's triangles show its textures in white, not lit by its vertices.
class GlidePendingRobotModels : public GlidePendingRobot {
 protected:
  void SetUp() override {
    gLoadPartModels = true;
    GlideInterface::SetUp();
    InitPartDefinitions();
    InitPlayers();
    human_player_nr = 0;
    ASSERT_NE(gPlayers[0], nullptr);
    gPlayers[0]->funds = 1000000;
    ASSERT_TRUE(enqueueRobot(0, 0, 0, -1));
    start();
  }
};

TEST_F(GlidePendingRobotModels, TheModelsAreDrawnInTheTintedCombineAndWhite) {
  // The board takes the states; the engine's state word and constant stay as the frame left them.
  const uint32_t savedState = gRenderState, savedColour = gConstantColor;
  gRenderState = 0x0003FF01u;
  gConstantColor = 0x12345678u;
  drawPendingRobot();
  EXPECT_EQ(gRenderState, 0x0003FF01u);
  EXPECT_EQ(gConstantColor, 0x12345678u);
  gRenderState = savedState;
  gConstantColor = savedColour;
  int model = 0;
  for (const Drawn& d : dev_->drawn) {
    if (d.line || d.state.constant == 0x50BD1006u || d.state.constant == 0x60FFFF00u) continue;
    ++model;
    EXPECT_EQ(d.state.colorComb[2], PGR_COMBINE_LOCAL_CONSTANT);
    EXPECT_EQ(d.state.colorComb[3], PGR_COMBINE_OTHER_TEXTURE);
    EXPECT_EQ(d.state.constant, 0x00FFFFFFu);
    EXPECT_TRUE(blendIs(d.state, PGR_BLEND_ONE, PGR_BLEND_ZERO));
  }
  EXPECT_GT(model, 0) << "the preview drew its robot";
}

// The preview's draws set the model lighting themselves (no light given: every group full white), so its
// robot looks the same whatever lighting the frame left in force, and that full-white set-up stays in
// force after the preview.
TEST_F(GlidePendingRobotModels, ThePreviewLightsItsRobotFullWhiteAndLeavesThatLightingInForce) {
  const AnimatLighting saved = saveAnimatLighting();
  auto modelReds = [this] {
    std::vector<float> reds;
    for (const Drawn& d : dev_->drawn)
      if (!d.line && d.state.constant == 0x00FFFFFFu) reds.insert(reds.end(), d.r.begin(), d.r.end());
    return reds;
  };
  setupAnimatLight(nullptr, 0);
  dev_->drawn.clear();
  drawPendingRobot();
  const std::vector<float> whiteLit = modelReds();
  ASSERT_FALSE(whiteLit.empty());
  // A dim frame, as a robot pass could leave it.
  uint8_t dim[18];
  std::fill(std::begin(dim), std::end(dim), uint8_t{0x30});
  setupAnimatLight(dim, 40);
  dev_->drawn.clear();
  drawPendingRobot();
  EXPECT_EQ(modelReds(), whiteLit);
  for (int k = 0; k < 18; ++k) EXPECT_EQ(gAnimatLight[k], 15) << "light group entry " << k;
  restoreAnimatLighting(saved);
}
}  // namespace

}  // namespace glide_interface_test
