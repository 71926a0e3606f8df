// The Glide-style build's menu and editor screens on the layer's recording fake: the menus' panels as
// blended board quads over everything (the frame's pixels untouched), the menu, editor and tile chooser
// passes that only present while the program is in the background, the editor's help box opaque
// black, and the board state of the editor's own passes (the tile chooser's squares, the markers of the
// cells with triggers while T is held, the lights mode's translucent marker, the tile preview).
#include "core/startup.h"
#include "battlefield/ground_tiles.h"
#include "battlefield/grid.h"
#include "battlefield/obstacle_defs.h"
#include "battlefield/triggers.h"
#include "engine3d/level_lights.h"
#include "engine3d/materials.h"
#include "logic/bitmap.h"
#include "logic/texture_sprite.h"
#include "logic/ground_effects.h"
#include "render/ground_view.h"
#include "frontend/editor/editor.h"
#include "frontend/menu.h"
#include "frontend/menu_screens.h"
#include "platform/input.h"
#include "platform/platform.h"
#include "platform/window.h"
#include "render/glide/glide_internal.h"
#include "robots/placement.h"
#include "tests/engine3d/engine_fixture.h"
#include "tests/frontend/golden_scenes.h"
#include "tests/logic/world_fixture.h"
#include "tests/support/mark_scales.h"
#include "tests/support/font_fixture.h"
#include "ui/camera_control.h"
#include "ui/draw2d.h"
#include "ui/gameplay.h"
#include "ui/main_window.h"
#include "ui/overlay_marks.h"
#include "ui/viewport.h"
#include "ui/view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Named for the file: the test files compiled as one unit keep their helpers apart.
namespace glide_menu_editor_calls_test {

namespace {
constexpr uint16_t RED = 0xF800;

void postEscape() {
  InputMessage m{};
  m.message = MSG_KEYDOWN;
  m.param = KEY_ESCAPE;
  platPostMessage(m);
}

// Keeps every vertex the board was handed and the board state each draw saw.
class CapturingDevice : public PlatGlideDevice {
 public:
  std::vector<PlatGrVertex> triangles;
  std::vector<PlatGlideState> states;
  // For a screen's own loop: Escape is posted at the first swap, or after a run of clears that never
  // swaps (so a loop that spins without presenting ends too).
  bool escapeAtSwap = false;
  int clearsWithoutSwap = 0;
  // With trackView set: the camera's x when each state call or clear was made (NaN for other calls),
  // index for index with `calls`.
  bool trackView = false;
  std::vector<float> viewXAt;

 protected:
  void StateChanged() override { noteView(); }
  void noteView() {
    if (!trackView || calls.empty()) return;
    viewXAt.resize(calls.size(), std::nanf(""));
    viewXAt.back() = view.x;
  }
  void DrawTriangles(const PlatGrVertex* v, int n, bool asLines) override {
    if (asLines) return;
    triangles.insert(triangles.end(), v, v + n);
    states.push_back(state_);
  }
  void Clear(bool colour, bool depth, uint32_t rgb, uint16_t depthValue) override {
    noteView();
    PlatGlideDevice::Clear(colour, depth, rgb, depthValue);
    if (escapeAtSwap && ++clearsWithoutSwap == 20) postEscape();
  }
  void Swap() override {
    PlatGlideDevice::Swap();
    clearsWithoutSwap = 0;
    if (escapeAtSwap) postEscape();
  }
};

uint16_t at(const std::vector<uint16_t>& b, int x, int y) { return b[static_cast<size_t>(y) * 640 + x]; }

// Locks of the back buffer (the present reads the front buffer through a lock of its own).
size_t backBufferLocks(const PlatGlideDevice& d) {
  size_t n = 0;
  for (const PlatGlideCall& c : d.of("grLfbLock")) n += c.args.size() > 1 && c.args[1] == PGR_BUFFER_BACKBUFFER;
  return n;
}

class GlideScreenCalls : public enginetest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    PlatformOptions o;
    o.forceHeadless = true;
    ASSERT_TRUE(platInit(o));
    dev_ = std::make_unique<CapturingDevice>();
    glideUseDevice(dev_.get());
    openDisplay();
    dev_->recording = true;
    dev_->calls.clear();
  }
  void TearDown() override {
    gAppActive = 1;
    closeDisplay();
    glideUseDevice(nullptr);
    platShutdown();
    EngineTest::TearDown();
  }
  std::unique_ptr<CapturingDevice> dev_;
};

// A panel with the game's rect_* values: its faces lie before the panel camera and land on the pixel
// rectangle they were given; the caller's camera comes back afterwards.
class GlidePanel : public GlideScreenCalls {
 protected:
  void SetUp() override {
    GlideScreenCalls::SetUp();
    useGameAdjustables();
    useFullViewClipping();
    saved_[0] = gViewX, saved_[1] = gViewY, saved_[2] = gViewWidth, saved_[3] = gViewHeight;
    // The view the game sets at start-up, which the rect_* values are made for.
    setViewport(1, 1, 638, 478);
    view = ViewParams{40, -20, 1500.0f, 900.0f, -800.0f};
    setupCamera();
  }
  void TearDown() override {
    view = ViewParams{};
    gViewX = saved_[0], gViewY = saved_[1], gViewWidth = saved_[2], gViewHeight = saved_[3];
    restoreAdjustables();
    GlideScreenCalls::TearDown();
  }
  int32_t saved_[4] = {};
  struct Bounds {
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
  };
  Bounds drawn() const {
    Bounds b;
    for (const PlatGrVertex& v : dev_->triangles) {
      b.minX = std::min(b.minX, v.x - PLAT_GR_SNAP_BIAS), b.maxX = std::max(b.maxX, v.x - PLAT_GR_SNAP_BIAS);
      b.minY = std::min(b.minY, v.y - PLAT_GR_SNAP_BIAS), b.maxY = std::max(b.maxY, v.y - PLAT_GR_SNAP_BIAS);
    }
    return b;
  }
};

TEST_F(GlidePanel, APanelIsABlendedFlatFaceOverEverythingAndTheFrameIsLeftAlone) {
  ASSERT_EQ(lockFrame(), 1);
  fillRect(0, 0, 639, 479, RED);
  unlockFrame();
  dev_->calls.clear();
  const ViewParams before = view;
  const float eyeX = gCamEye[0], scaleY = gCamYY;
  drawMenuBackground(100.0f, 60.0f, 300.0f, 200.0f, 0x11, 0x22, 0x33, 0x40);
  EXPECT_EQ(backBufferLocks(*dev_), 0u) << "the panel is not blended into the frame's pixels";
  EXPECT_EQ(at(dev_->MemoryBuffer(PGR_BUFFER_BACKBUFFER), 150, 100), RED);
  ASSERT_EQ(dev_->triangles.size(), 6u) << "two faces, wholly inside the view";
  ASSERT_EQ(dev_->states.size(), 2u);
  for (const PlatGlideState& s : dev_->states) {
    EXPECT_EQ(s.constant, 0x40112233u);
    EXPECT_EQ(s.depthFunc, PGR_CMP_ALWAYS);
    EXPECT_FALSE(s.depthMask);
    EXPECT_EQ(s.blend[0], PGR_BLEND_SRC_ALPHA);
    EXPECT_EQ(s.blend[1], PGR_BLEND_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(s.colorComb[2], PGR_COMBINE_LOCAL_CONSTANT);
    EXPECT_EQ(s.alphaComb[2], PGR_COMBINE_LOCAL_CONSTANT);
  }
  // The corners land on the pixel rectangle, and all at the one depth of the panel's plane.
  const Bounds b = drawn();
  EXPECT_NEAR(b.minX, 100.0f, 0.01f);
  EXPECT_NEAR(b.maxX, 300.0f, 0.01f);
  EXPECT_NEAR(b.minY, 60.0f, 0.01f);
  EXPECT_NEAR(b.maxY, 200.0f, 0.01f);
  for (const PlatGrVertex& v : dev_->triangles) EXPECT_FLOAT_EQ(v.oow, 12.0f / 130.0f);
  // The caller's camera and its projection are back.
  EXPECT_EQ(view.rotation, before.rotation);
  EXPECT_EQ(view.tilt, before.tilt);
  EXPECT_EQ(view.z, before.z);
  EXPECT_EQ(gCamEye[0], eyeX);
  EXPECT_EQ(gCamYY, scaleY);
  // Afterwards the 3D reset: depth test less-than with writes on, opaque blend.
  EXPECT_EQ(dev_->State().depthFunc, PGR_CMP_LESS);
  EXPECT_TRUE(dev_->State().depthMask);
  EXPECT_EQ(dev_->State().blend[0], PGR_BLEND_ONE);
  EXPECT_EQ(dev_->State().blend[1], PGR_BLEND_ZERO);
}

// The panel writes no depth, and afterwards depth writes are as the caller left them (the address and
// slot windows draw their panels with writes off).
TEST_F(GlidePanel, APanelGivesTheCallersDepthWritesBack) {
  for (bool callerWrites : {false, true, false}) {
    SCOPED_TRACE(callerWrites);
    dev_->DepthMask(callerWrites);
    dev_->calls.clear();
    dev_->states.clear();
    drawMenuBackground(100.0f, 60.0f, 300.0f, 200.0f, 0x11, 0x22, 0x33, 0x40);
    ASSERT_FALSE(dev_->states.empty());
    for (const PlatGlideState& s : dev_->states) EXPECT_FALSE(s.depthMask);
    EXPECT_EQ(dev_->State().depthMask, callerWrites);
    EXPECT_EQ(dev_->State().depthFunc, PGR_CMP_LESS);
  }
}

// What reaches past the view's sides is cut there by the clipper, as every face before a camera is.
TEST_F(GlidePanel, APanelReachingPastTheViewIsClippedToItsSides) {
  drawMenuBackground(-50.0f, 470.0f, 700.0f, 900.0f, 0, 0, 255, 255);
  ASSERT_FALSE(dev_->triangles.empty());
  const Bounds b = drawn();
  // The side planes stand half the view's size from its centre.
  EXPECT_NEAR(b.minX, gScreenCentreX - 0.5f * static_cast<float>(gViewWidth), 0.05f);
  EXPECT_NEAR(b.maxX, gScreenCentreX + 0.5f * static_cast<float>(gViewWidth), 0.05f);
  EXPECT_NEAR(b.minY, 470.0f, 0.05f);
  EXPECT_NEAR(b.maxY, gScreenCentreY + 0.5f * static_cast<float>(gViewHeight), 0.05f);
}

// The Display page's check boxes only store their settings; the board takes them up at the next panel,
// whose drawing flushes the render state before and after its quad.
TEST_F(GlidePanel, ADisplayPageCheckBoxReachesTheBoardAtTheNextPanel) {
  const uint8_t mipmapping = gMipmapping, filtering = gFiltering;
  gMipmapping = 1;
  gFiltering = 1;
  clearMenuWidgets();
  showDisplayOptions();
  const auto checkAt = [](int x, int y) -> MenuWidget* {
    for (int i = 0; i < MenuTextWindow.count; ++i) {
      MenuWidget& w = MenuTextWindow.widgets[i];
      if (w.kind == 'C' && w.x == x && w.y == y) return &w;
    }
    return nullptr;
  };
  MenuWidget* mip = checkAt(200, 250);
  MenuWidget* filter = checkAt(200, 210);
  ASSERT_TRUE(mip && mip->onChange && filter && filter->onChange);
  mip->onChange(0);
  filter->onChange(0);
  dev_->calls.clear();
  drawMenuBackground(10.0f, 20.0f, 19.0f, 29.0f, 0x11, 0x22, 0x33, 0x40);
  std::vector<std::string> order;
  for (const PlatGlideCall& c : dev_->calls)
    if (c.name == "grTexMipMapMode" || c.name == "grTexFilterMode" || c.name == "grDrawTriangle" ||
        c.name == "grDrawVertexArray")
      order.push_back(c.name == "grTexMipMapMode" || c.name == "grTexFilterMode" ? c.name : "draw");
  ASSERT_FALSE(order.empty());
  EXPECT_EQ(order.front(), "grTexMipMapMode") << "the settings go out before the panel";
  EXPECT_EQ(order.back(), "grTexFilterMode") << "and again after it";
  EXPECT_NE(std::find(order.begin(), order.end(), "draw"), order.end());
  for (const PlatGlideCall& c : dev_->of("grTexMipMapMode")) {
    ASSERT_GE(c.args.size(), 2u);
    if (c.args[0] == PGR_TMU0) {
      EXPECT_EQ(c.args[1], PGR_MIPMAP_DISABLE);
    }
  }
  for (const PlatGlideCall& c : dev_->of("grTexFilterMode")) {
    ASSERT_GE(c.args.size(), 3u);
    EXPECT_EQ(c.args[1], PGR_TEXTUREFILTER_POINT_SAMPLED);
    EXPECT_EQ(c.args[2], PGR_TEXTUREFILTER_POINT_SAMPLED);
  }
  clearMenuWidgets();
  gMipmapping = mipmapping;
  gFiltering = filtering;
}

TEST_F(GlideScreenCalls, InTheBackgroundAMenuPassOnlyPresents) {
  resetMenuForTests();
  gAppActive = 0;
  gFrameCounter = 57;
  drawMainMenu();
  EXPECT_EQ(gFrameCounter, 57) << "the menu's animations stand still";
  EXPECT_TRUE(dev_->triangles.empty());
  EXPECT_EQ(backBufferLocks(*dev_), 0u);
  EXPECT_TRUE(dev_->of("grBufferClear").empty());
  EXPECT_EQ(dev_->of("grBufferSwap").size(), 1u);
  resetMenuForTests();
}

// The live level behind a menu frame: the menu clears the whole frame first (the level's frame paints no
// overlay over the strip round its view), then the level's own frame clears (whole, or its depth where
// the ground fills the view), then the depth once more for the menu's objects.
TEST_F(GlideScreenCalls, TheLiveLevelIsClearedWholeThenByItsFrameThenItsDepth) {
  const int32_t savedAlways = always_clear;
  for (int always : {0, 1}) {
    SCOPED_TRACE(always ? "always cleared whole" : "as the visible ground says");
    always_clear = always;
    resetMenuForTests();
    dev_->calls.clear();
    drawMainMenu();
    std::vector<bool> colourCleared;
    bool colourOn = true;
    for (const PlatGlideCall& c : dev_->calls) {
      if (c.name == "grColorMask") colourOn = c.args[0] != 0;
      if (c.name == "grBufferClear") colourCleared.push_back(colourOn);
    }
    ASSERT_EQ(colourCleared.size(), 3u) << "the whole frame, the level's frame and the depth after it";
    EXPECT_TRUE(colourCleared[0]) << "the menu clears the whole frame first";
    if (always) {
      EXPECT_TRUE(colourCleared[1]) << "the level's frame clears whole when told to";
    }
    EXPECT_FALSE(colourCleared[2]) << "then only the depth";
  }
  always_clear = savedAlways;
  resetMenuForTests();
}

// A menu frame drawn from inside another (a fade started by a screen's hook) sets the backdrop's board
// state itself and leaves the white constant, whatever the hook left; it draws even in the background.
int gNestLevel = 0;
PlatGlideState gNestedHookState;
PlatGlideDevice* gNestDevice = nullptr;
void nestingSceneHook() {
  if (gNestLevel == 1) {
    gNestedHookState = gNestDevice->State();
    return;
  }
  ++gNestLevel;
  glideTransparentBlend();
  glideFlatColorCombine();
  glideDepthFunction(PGR_CMP_ALWAYS);
  glideDepthMask(false);
  glideConstant(0x12345678u);
  drawMainMenu();
  --gNestLevel;
}

TEST_F(GlideScreenCalls, ANestedMenuFrameSetsItsOwnStateAndDrawsInTheBackground) {
  for (int active : {1, 0}) {
    SCOPED_TRACE(active ? "active" : "in the background");
    resetMenuForTests();
    gNestDevice = dev_.get();
    gNestedHookState = PlatGlideState{};
    gNestLevel = 0;
    gMenuSceneHook = [] {
      // The outer frame's hook: the background starts once the outer frame is drawing.
      nestingSceneHook();
    };
    gAppActive = 1;
    if (!active) {
      // The outer frame is drawing when the focus goes: the nested frame still draws.
      gMenuSceneHook = [] {
        gAppActive = 0;
        nestingSceneHook();
      };
    }
    dev_->calls.clear();
    drawMainMenu();
    // Seen by the nested frame's hook: the backdrop's state, not what the outer hook left.
    EXPECT_EQ(gNestedHookState.blend[0], PGR_BLEND_ONE);
    EXPECT_EQ(gNestedHookState.blend[1], PGR_BLEND_ZERO);
    EXPECT_EQ(gNestedHookState.depthFunc, PGR_CMP_LESS);
    EXPECT_TRUE(gNestedHookState.depthMask);
    EXPECT_EQ(gNestedHookState.colorComb[2], PGR_COMBINE_LOCAL_ITERATED);
    // The nested frame ended with the white constant before the outer one went on.
    const auto constants = dev_->of("grConstantColorValue");
    bool afterOdd = false, seenOdd = false;
    for (const PlatGlideCall& c : constants) {
      if (c.args[0] == 0x12345678) seenOdd = true;
      else if (seenOdd && c.args[0] == 0xFFFFFFFF) afterOdd = true;
    }
    EXPECT_TRUE(afterOdd);
    EXPECT_EQ(dev_->of("grBufferSwap").size(), 2u);
    gAppActive = 1;
  }
  gMenuSceneHook = nullptr;
  resetMenuForTests();
}

// A menu frame drawn from the 2D phase's hook is nested too: in the background it still draws its 3D
// part and advances the frame counter, but takes no lock for its own 2D phase.
TEST_F(GlideScreenCalls, AMenuFrameFromTheOverlayHookIsNested) {
  resetMenuForTests();
  static int calls = 0;
  calls = 0;
  gMenuOverlayHook = [] {
    if (calls++ > 0) return;
    gAppActive = 0;
    drawMainMenu();
  };
  const int frame = gFrameCounter;
  drawMainMenu();
  EXPECT_EQ(calls, 1) << "no 2D phase for the nested frame in the background";
  EXPECT_EQ(gFrameCounter, frame + 2) << "the nested frame was drawn";
  EXPECT_EQ(dev_->of("grBufferSwap").size(), 2u);
  gAppActive = 1;
  gMenuOverlayHook = nullptr;
  resetMenuForTests();
}

// The board calls that set the combine, blend, constant, depth or colour-key state, with their places.
struct StateCall {
  size_t at;
  const PlatGlideCall* call;
};
std::vector<StateCall> stateCalls(const std::vector<PlatGlideCall>& calls, size_t from, size_t to) {
  static const char* const kNames[] = {"grColorCombine",       "grAlphaCombine", "grAlphaBlendFunction",
                                       "grConstantColorValue", "grDepthMask",    "grDepthBufferFunction",
                                       "grChromakeyMode",      "grChromakeyValue"};
  std::vector<StateCall> out;
  for (size_t i = from; i < to && i < calls.size(); ++i)
    for (const char* n : kNames)
      if (calls[i].name == n) out.push_back({i, &calls[i]});
  return out;
}

size_t firstCall(const std::vector<PlatGlideCall>& calls, const std::string& name) {
  for (size_t i = 0; i < calls.size(); ++i)
    if (calls[i].name == name) return i;
  return calls.size();
}

// What a menu frame set before its backdrop: exactly vertex-coloured textures, depth writes on, depth
// test less-than and opaque blending, in that order, all of it after the camera's move (the view the
// backdrop is drawn from), and no colour-key call.
void expectBackdropStatesAfterTheMove(const std::vector<PlatGlideCall>& calls, const std::vector<float>& viewXAt,
                                      float startX) {
  const size_t clear = firstCall(calls, "grBufferClear");
  ASSERT_LT(clear, calls.size()) << "the backdrop's clear";
  ASSERT_LT(clear, viewXAt.size());
  const float backdropX = viewXAt[clear];
  ASSERT_NE(backdropX, startX) << "the camera moved this frame";
  const std::vector<StateCall> before = stateCalls(calls, 0, clear);
  const std::vector<std::pair<std::string, std::vector<int64_t>>> want = {
      {"grColorCombine",
       {PGR_COMBINE_FUNCTION_SCALE_OTHER, PGR_COMBINE_FACTOR_LOCAL, PGR_COMBINE_LOCAL_ITERATED,
        PGR_COMBINE_OTHER_TEXTURE, 0}},
      {"grDepthMask", {1}},
      {"grDepthBufferFunction", {PGR_CMP_LESS}},
      {"grAlphaBlendFunction", {PGR_BLEND_ONE, PGR_BLEND_ZERO, PGR_BLEND_ONE, PGR_BLEND_ZERO}},
  };
  ASSERT_EQ(before.size(), want.size());
  for (size_t k = 0; k < want.size(); ++k) {
    SCOPED_TRACE(want[k].first);
    EXPECT_EQ(before[k].call->name, want[k].first);
    EXPECT_EQ(before[k].call->args, want[k].second);
    ASSERT_LT(before[k].at, viewXAt.size());
    EXPECT_EQ(viewXAt[before[k].at], backdropX) << "set after the camera's move";
  }
}

// A camera flight under way from x = startX: each menu frame takes a step of it.
void startMenuFlight(float startX) {
  view = ViewParams{};
  view.x = startX;
  ViewParams target = view;
  target.x = startX + 2000.0f;
  gCameraFlight = CameraFlight{};
  gCameraFlight.active = 1;
  gCameraFlight.start = view;
  gCameraFlight.target = target;
}

CapturingDevice* gBackdropDevice = nullptr;
std::vector<PlatGlideCall> gNestedCalls;
std::vector<float> gNestedViewXAt;

// The menu frame's backdrop state comes after the camera's move and right before the level: textured
// by the vertex colours, depth written and tested less-than, opaque; the colour key is not touched. A
// frame nested in another (a fade from a screen's hook) sets the same before its own backdrop.
TEST_F(GlideScreenCalls, TheBackdropStateFollowsTheCameraMoveAndPrecedesTheLevel) {
  const int32_t savedMove = disable_camera_move;
  const CameraFlight savedFlight = gCameraFlight;
  const ViewParams savedView = view;
  disable_camera_move = 0;
  gBackdropDevice = dev_.get();
  dev_->trackView = true;
  {
    SCOPED_TRACE("outermost frame");
    resetMenuForTests();
    startMenuFlight(100.0f);
    dev_->calls.clear();
    dev_->viewXAt.clear();
    drawMainMenu();
    expectBackdropStatesAfterTheMove(dev_->calls, dev_->viewXAt, 100.0f);
  }
  {
    SCOPED_TRACE("nested frame");
    resetMenuForTests();
    startMenuFlight(100.0f);
    gNestedCalls.clear();
    gNestedViewXAt.clear();
    gMenuSceneHook = [] {
      gMenuSceneHook = nullptr;
      // The nested frame's calls alone, from a flight of its own.
      startMenuFlight(5000.0f);
      gBackdropDevice->calls.clear();
      gBackdropDevice->viewXAt.clear();
      drawMainMenu();
      gNestedCalls = gBackdropDevice->calls;
      gNestedViewXAt = gBackdropDevice->viewXAt;
    };
    drawMainMenu();
    ASSERT_FALSE(gNestedCalls.empty()) << "the nested frame ran";
    expectBackdropStatesAfterTheMove(gNestedCalls, gNestedViewXAt, 5000.0f);
  }
  dev_->trackView = false;
  gMenuSceneHook = nullptr;
  gBackdropDevice = nullptr;
  disable_camera_move = savedMove;
  gCameraFlight = savedFlight;
  view = savedView;
  resetMenuForTests();
}

// The editor's frame over a level whose ground is hidden, with its help box shown.
class GlideEditorFrameCalls : public logictest::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    PlatformOptions o;
    o.forceHeadless = true;
    ASSERT_TRUE(platInit(o));
    platSetDisplayMasks(PlatPixelMasks{0xF800, 0x07E0, 0x001F});
    dev_ = std::make_unique<CapturingDevice>();
    glideUseDevice(dev_.get());
    openDisplay();
    dev_->recording = true;
    resetInputStateForTests();
    platClearInput();
    gInputMode = 1;
    resetEditorForTests();
    resetEditorTextForTests();
    gRobotPlacementCount = 0;
  }
  void TearDown() override {
    gAppActive = 1;
    platClearInput();
    resetInputStateForTests();
    gInputMode = 0;
    resetEditorForTests();
    resetEditorTextForTests();
    gRobotPlacementCount = 0;
    closeDisplay();
    glideUseDevice(nullptr);
    platShutdown();
    WorldTest::TearDown();
  }
  std::unique_ptr<CapturingDevice> dev_;
};

TEST_F(GlideEditorFrameCalls, TheHelpBoxIsOpaqueBlack) {
  ASSERT_TRUE(loadSampleFontsForTests());
  drawEditorGoldenScene();
  freeSampleFontsForTests();
  const std::vector<uint16_t>& shown = platLastFrame();
  ASSERT_EQ(shown.size(), 640u * 480u);
  // The box's left margin and its rows below the help text: no text there, only the box.
  for (int y = 20; y <= 300; y += 20) EXPECT_EQ(at(shown, 30, y), 0) << "at (30, " << y << ")";
  for (int x = 20; x <= 400; x += 38) EXPECT_EQ(at(shown, x, 290), 0) << "at (" << x << ", 290)";
  // Its letters are written over it.
  int lit = 0;
  for (int y = 50; y < 120; ++y)
    for (int x = 50; x < 300; ++x) lit += at(shown, x, y) != 0;
  EXPECT_GT(lit, 100);
  // No translucent quad stands for it.
  for (const PlatGlideState& s : dev_->states) EXPECT_NE(s.blend[1], PGR_BLEND_ONE_MINUS_SRC_ALPHA);
}

// Inside the frame lock the help box is bracketed by the half-transparent board state (constant alpha
// from a half-white constant, blended by source alpha) and the opaque blend after it; no triangle is drawn
// in between. Without the help nothing of that is set inside the lock.
TEST_F(GlideEditorFrameCalls, TheHelpBoxIsBracketedByTheHalfTransparentState) {
  ASSERT_TRUE(loadSampleFontsForTests());
  for (const bool help : {true, false}) {
    SCOPED_TRACE(help ? "help shown" : "help hidden");
    dev_->calls.clear();
    if (help) {
      drawEditorGoldenScene();
    } else {
      gEditorHelpVisible = 0;
      drawEditorInfo();
    }
    // The calls made while the back buffer was locked.
    std::vector<const PlatGlideCall*> locked;
    bool inLock = false;
    for (const PlatGlideCall& c : dev_->calls) {
      const bool back = c.args.size() > 1 && c.args[1] == PGR_BUFFER_BACKBUFFER;
      if (c.name == "grLfbLock" && back) inLock = true;
      else if (c.name == "grLfbUnlock" && back) inLock = false;
      else if (inLock) locked.push_back(&c);
    }
    int combine = -1, constant = -1, transparent = -1, opaque = -1;
    for (size_t i = 0; i < locked.size(); ++i) {
      const PlatGlideCall& c = *locked[i];
      const int at = static_cast<int>(i);
      if (c.name == "grAlphaCombine" && c.args.at(2) == PGR_COMBINE_LOCAL_CONSTANT && combine < 0) combine = at;
      if (c.name == "grConstantColorValue" && c.args.at(0) == 0x80FFFFFF && constant < 0) constant = at;
      if (c.name == "grAlphaBlendFunction" && c.args.at(0) == PGR_BLEND_SRC_ALPHA &&
          c.args.at(1) == PGR_BLEND_ONE_MINUS_SRC_ALPHA && transparent < 0)
        transparent = at;
      if (c.name == "grAlphaBlendFunction" && c.args.at(0) == PGR_BLEND_ONE && c.args.at(1) == PGR_BLEND_ZERO &&
          transparent >= 0 && opaque < 0)
        opaque = at;
      EXPECT_NE(c.name, "grDrawTriangle") << "no 3D under the frame lock";
    }
    if (help) {
      ASSERT_GE(combine, 0) << "constant alpha combine";
      ASSERT_GE(constant, 0) << "half-white constant";
      ASSERT_GE(transparent, 0) << "transparent blend";
      ASSERT_GE(opaque, 0) << "opaque blend after the box";
      EXPECT_LT(combine, constant);
      EXPECT_LT(constant, transparent);
      EXPECT_LT(transparent, opaque);
    } else {
      EXPECT_LT(transparent, 0);
      EXPECT_LT(constant, 0);
    }
  }
  freeSampleFontsForTests();
  // The board is left opaque for what follows the frame.
  EXPECT_EQ(dev_->State().blend[0], PGR_BLEND_ONE);
  EXPECT_EQ(dev_->State().blend[1], PGR_BLEND_ZERO);
}

// Between the level's 3D part and the frame lock the editor frame sets only the tinted combine: no opaque
// blend or white constant follows it for the 2D pass (the tile preview sets its own state).
TEST_F(GlideEditorFrameCalls, TheSceneEndsWithTheTintedCombineAloneBeforeTheLock) {
  gEditorHelpVisible = 0;
  for (int lights : {0, 1}) {
    SCOPED_TRACE(lights ? "lights mode" : "tiles mode");
    gEditorLightMode = lights;
    dev_->calls.clear();
    drawEditorInfo();
    size_t lock = dev_->calls.size();
    for (size_t i = 0; i < dev_->calls.size(); ++i) {
      const PlatGlideCall& c = dev_->calls[i];
      if (c.name == "grLfbLock" && c.args.size() > 1 && c.args[1] == PGR_BUFFER_BACKBUFFER) {
        lock = i;
        break;
      }
    }
    ASSERT_LT(lock, dev_->calls.size()) << "the frame lock";
    const std::vector<StateCall> before = stateCalls(dev_->calls, 0, lock);
    ASSERT_FALSE(before.empty());
    EXPECT_EQ(before.back().call->name, "grColorCombine");
    EXPECT_EQ(before.back().call->args.at(2), PGR_COMBINE_LOCAL_CONSTANT) << "tinted by the constant";
  }
  gEditorLightMode = 0;
}

void holdKey(uint32_t key, bool down) {
  InputMessage m{};
  m.message = down ? MSG_KEYDOWN : MSG_KEYUP;
  m.param = key;
  trackInputState(&m);
}

TEST_F(GlideEditorFrameCalls, InTheBackgroundTheEditorFrameDrawsAndEditsNothing) {
  // The camera key held: in the background it moves nothing; the first frame after activation does.
  holdKey(KEY_RIGHT, true);
  ASSERT_TRUE(isKeyDown(KEY_RIGHT));
  gEditorCamera[0] = 1000.0f, gEditorCamera[1] = 1000.0f;
  gAppActive = 0;
  gFrameCounter = 12;
  dev_->calls.clear();
  drawEditorInfo();
  EXPECT_EQ(gEditorCamera[0], 1000.0f);
  EXPECT_TRUE(dev_->triangles.empty());
  EXPECT_EQ(backBufferLocks(*dev_), 0u);
  EXPECT_EQ(dev_->of("grBufferSwap").size(), 1u);
  EXPECT_EQ(gFrameCounter, 12) << "the pass only presents";
  gAppActive = 1;
  drawEditorInfo();
  EXPECT_EQ(gEditorCamera[0], 1030.0f);
  EXPECT_EQ(backBufferLocks(*dev_), 1u);
}

// The right button held over the ground: a drawn frame picks the cell under the pointer; in the
// background the frame picks no cell and edits none; the first frame after activation picks again.
TEST_F(GlideEditorFrameCalls, InTheBackgroundAHeldRightButtonPicksAndEditsNoCell) {
  holdKey(KEY_RBUTTON, true);
  ASSERT_TRUE(isKeyDown(KEY_RBUTTON));
  InputMessage move{};
  move.message = MSG_MOUSEMOVE;
  move.x = 240, move.y = 360;
  trackInputState(&move);
  // The editor's own camera: turned 0, tilted down as the editor starts it, 3000 above the ground.
  const ViewParams savedView = view;
  view.rotation = 0;
  view.tilt = -16;
  gEditorCamera[0] = 1000.0f, gEditorCamera[1] = 1000.0f, gEditorCamera[2] = -3000.0f;
  // A drawn frame first, so the camera the pick goes through is set up.
  gEditorCellX = gEditorCellY = -7;
  drawEditorInfo();
  ASSERT_GE(gEditorCellX, 0) << "the pointer stands over the ground";
  ASSERT_GE(gEditorCellY, 0);
  gEditorCellX = gEditorCellY = -7;
  gAppActive = 0;
  drawEditorInfo();
  EXPECT_EQ(gEditorCellX, -7);
  EXPECT_EQ(gEditorCellY, -7);
  gAppActive = 1;
  drawEditorInfo();
  EXPECT_GE(gEditorCellX, 0);
  EXPECT_GE(gEditorCellY, 0);
  holdKey(KEY_RBUTTON, false);
  view = savedView;
}

// One pass of the tile chooser, then Escape: in the foreground the tiles are drawn (each square counted
// as two triangles), the 2D pass locked and the frame presented; in the background the pass clears, draws and locks nothing, and still
// presents after its half-second wait, so the chooser's loop neither spins nor stops handling keys.
TEST_F(GlideEditorFrameCalls, InTheBackgroundATileChooserPassWaitsAndPresentsWithoutDrawing) {
  const int32_t savedCount = gTileCount;
  const std::vector<TILE_DATA> savedTiles(gTileCatalogue, gTileCatalogue + 9);
  gTileCount = 9;
  for (int i = 0; i < 9; ++i) gTileCatalogue[i].firstSlot = 0, gTileCatalogue[i].frameCount = 1;
  dev_->escapeAtSwap = true;
  // A script event that never comes due: a headless queue with nothing scripted would ask to quit.
  platSetInputScriptText("1000000 quit\n");
  for (const int active : {1, 0}) {
    SCOPED_TRACE(active ? "foreground" : "background");
    gAppActive = static_cast<uint8_t>(active);
    gFrameCounter = 40;
    gTrianglesPerFrame = 0;
    dev_->calls.clear();
    dev_->triangles.clear();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(runListChooser());
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(dev_->of("grBufferSwap").size(), 1u) << "one pass, presented";
    EXPECT_EQ(dev_->of("grBufferClear").size(), 1u);
    EXPECT_EQ(backBufferLocks(*dev_), active ? 1u : 0u);
    EXPECT_EQ(dev_->triangles.empty(), active == 0);
    EXPECT_EQ(gFrameCounter, active ? 41 : 40);
    EXPECT_EQ(gTrianglesPerFrame, active ? 18 : 0) << "two triangles for each tile drawn";
    if (!active) {
      EXPECT_GE(waited, std::chrono::milliseconds(500));
    }
  }
  dev_->escapeAtSwap = false;
  platClearInput();
  std::copy(savedTiles.begin(), savedTiles.end(), gTileCatalogue);
  gTileCount = savedCount;
  gTrianglesPerFrame = 0;
}

// A chooser entry whose tile has no valid texture slot is skipped before it is drawn, and its two
// triangles are not counted: only the squares drawn count.
TEST_F(GlideEditorFrameCalls, TheTileChooserCountsOnlyTheSquaresItDraws) {
  const int32_t savedCount = gTileCount;
  const std::vector<TILE_DATA> savedTiles(gTileCatalogue, gTileCatalogue + 9);
  gTileCount = 9;
  for (int i = 0; i < 9; ++i) gTileCatalogue[i].firstSlot = 0, gTileCatalogue[i].frameCount = 1;
  gTileCatalogue[2].firstSlot = -1;
  gTileCatalogue[5].firstSlot = -1;
  gTileCatalogue[7].firstSlot = 600;
  dev_->escapeAtSwap = true;
  platSetInputScriptText("1000000 quit\n");
  gAppActive = 1;
  gTrianglesPerFrame = 0;
  dev_->calls.clear();
  dev_->triangles.clear();
  EXPECT_FALSE(runListChooser());
  EXPECT_EQ(dev_->triangles.size(), 36u) << "six squares drawn: twelve triangles of three corners";
  EXPECT_EQ(gTrianglesPerFrame, 12) << "two triangles for each square drawn, none for the skipped";
  dev_->escapeAtSwap = false;
  platClearInput();
  std::copy(savedTiles.begin(), savedTiles.end(), gTileCatalogue);
  gTileCount = savedCount;
  gTrianglesPerFrame = 0;
}

// The text prompt and the file browser unlock the frame their caller holds and, leaving, take the lock
// back for it as any back-buffer lock: while the program is active, and not once it has gone to the
// background meanwhile (the caller's 2D drawing then finds no frame and draws nothing).
TEST_F(GlideEditorFrameCalls, ThePromptAndTheBrowserGiveTheCallersLockBackOnlyWhileActive) {
  struct Case {
    const char* screen;
    std::function<void()> run;
    unsigned activeLocks;  // with the program active: the browser draws its list once before Escape is read
  };
  char text[64];
  const Case cases[] = {
      {"text prompt", [&] { editorMessageScreen(text, sizeof text, false, nullptr); }, 1u},
      {"file browser", [&] { browseDirectory(text, sizeof text, "*.map"); }, 2u},
  };
  platSetInputScriptText("1000000 quit\n");
  const int savedEditor = gEditorActive;
  gEditorActive = 0;  // no message area: the only lock after the prompt's unlock is the one given back
  for (const Case& c : cases)
    for (const int active : {1, 0}) {
      SCOPED_TRACE(std::string(c.screen) + (active ? ", active" : ", in the background"));
      gAppActive = 1;
      ASSERT_EQ(lockFrame(), 1);
      gAppActive = static_cast<uint8_t>(active);
      postEscape();
      dev_->calls.clear();
      c.run();
      EXPECT_EQ(gScreenPtr != nullptr, active == 1) << "the caller's lock given back only while active";
      EXPECT_EQ(backBufferLocks(*dev_), active ? c.activeLocks : 0u) << "the list's drawing and the lock taken back";
      // The caller's 2D drawing that follows lands in the frame it holds again, or finds none.
      fillRect(0, 0, 9, 9, 0xFFFF);
      if (active) {
        ASSERT_NE(gScreenPtr, nullptr);
        EXPECT_EQ(gScreenPtr[0], 0xFFFF);
      }
      gAppActive = 1;
      unlockFrame();
    }
  gEditorActive = savedEditor;
  platClearInput();
}

// An obstacle definition whose model is one triangle in the middle of the cell it is drawn into.
struct TriangleDef : ObstacleDef {
  void Draw() override {
    GrVertex v[3] = {};
    const float cx = static_cast<float>(gViewX + 32), cy = static_cast<float>(gViewY + 32);
    const float xy[3][2] = {{cx - 20, cy - 20}, {cx + 20, cy - 20}, {cx, cy + 20}};
    for (int i = 0; i < 3; ++i) {
      v[i].x = xy[i][0], v[i].y = xy[i][1];
      v[i].oow = v[i].tmuvtx[0].oow = 1.0f;
      v[i].r = v[i].g = v[i].b = v[i].a = 255.0f;
    }
    drawTriangle(&v[0], &v[1], &v[2]);
  }
};

// One pass of the obstacle chooser, then Escape: in the foreground the light spots are cleared, each
// model is drawn depth tested inside its cell, flat, texels times a white constant and opaque whatever
// combine the board was left in (here the vertex colours of a lit level pass, blended): the previews' own
// vertex colours do not shade them. The depth test is set to always before the grid, the names and the
// cursor go into the locked frame; in the background nothing is cleared, drawn or locked and the pass
// still presents.
TEST_F(GlideEditorFrameCalls, TheObstacleChooserDrawsEachModelDepthTestedThenItsGridOverThem) {
  TriangleDef defs[2];
  // The chooser shows the catalogue (obstcls.dat's definitions).
  ObstacleDef* saved[2] = {gObstacleCatalogue[0], gObstacleCatalogue[1]};
  const int32_t savedCount = gObstacleCatalogueCount;
  gObstacleCatalogue[0] = &defs[0], gObstacleCatalogue[1] = &defs[1];
  gObstacleCatalogueCount = 2;
  glideTexturedGouraudCombine();
  glideTransparentBlend();
  glideConstant(0x40102030u);
  dev_->escapeAtSwap = true;
  platSetInputScriptText("1000000 quit\n");
  for (const int active : {1, 0}) {
    SCOPED_TRACE(active ? "foreground" : "background");
    gAppActive = static_cast<uint8_t>(active);
    LightSpotTable[3][3].r = 9;
    gCameraChanged = 0, gForceRedraw = 0, gForceFullClear = 0;
    dev_->calls.clear();
    dev_->states.clear();
    chooseObstacleDef();
    EXPECT_EQ(LightSpotTable[3][3].r, active ? 0 : 9) << "the light spots cleared in a drawn pass";
    // The redraw flags are the drawn pass's: a pass in the background sets none of them.
    EXPECT_EQ(gCameraChanged, active ? 1 : 0);
    EXPECT_EQ(gForceRedraw, active ? 1 : 0);
    EXPECT_EQ(gForceFullClear, active ? 2 : 0);
    EXPECT_EQ(dev_->of("grBufferSwap").size(), 1u);
    EXPECT_EQ(backBufferLocks(*dev_), active ? 1u : 0u);
    EXPECT_EQ(dev_->states.size(), active ? 2u : 0u);
    for (const PlatGlideState& st : dev_->states) {
      EXPECT_EQ(st.depthFunc, PGR_CMP_LESS);
      EXPECT_EQ(st.colorComb[2], PGR_COMBINE_LOCAL_CONSTANT) << "the constant's colour, not the vertices'";
      EXPECT_EQ(st.colorComb[3], PGR_COMBINE_OTHER_TEXTURE);
      EXPECT_EQ(st.constant & 0x00FFFFFFu, 0x00FFFFFFu);
      EXPECT_EQ(st.blend[0], PGR_BLEND_ONE);
      EXPECT_EQ(st.blend[1], PGR_BLEND_ZERO);
    }
    if (!active) continue;
    // The last depth test set before the frame's lock is "always".
    int32_t func = -1;
    for (const PlatGlideCall& c : dev_->calls) {
      if (c.name == "grDepthBufferFunction") func = static_cast<int32_t>(c.args[0]);
      if (c.name == "grLfbLock" && c.args[1] == PGR_BUFFER_BACKBUFFER) break;
    }
    EXPECT_EQ(func, PGR_CMP_ALWAYS);
  }
  dev_->escapeAtSwap = false;
  platClearInput();
  LightSpotTable[3][3].r = 0;
  gObstacleCatalogue[0] = saved[0], gObstacleCatalogue[1] = saved[1];
  gObstacleCatalogueCount = savedCount;
}

// A one-frame marker bitmap over a texture slot nothing was loaded into: the board's state is what is
// looked at, not its texels.
std::unique_ptr<Bitmap> markerBitmap() {
  auto b = std::make_unique<Bitmap>();
  b->frameCount = 1;
  b->textureSlot = 3;
  b->frameRect[0] = BitmapFrameRect{0.0f, 0.0f, 1.0f, 1.0f};
  const float uv[4][2] = {{0, 0}, {255, 0}, {255, 255}, {0, 255}};
  std::copy(&uv[0][0], &uv[0][0] + 8, &b->frameUV[0][0][0]);
  return b;
}

// What a pass's triangles must be drawn in.
struct Expected {
  int32_t colourLocal;  // the colour combine's local source: the constant (tinted) or the vertices
  int32_t alphaLocal;
  int32_t blendSrc, blendDst;
  uint32_t constant;
  int32_t depthFunc;
  bool depthMask;
};

// The editor's passes over the level with its ground and water hidden and no obstacles, so what is drawn
// is the editor's own marks; nine tiles in the catalogue.
class GlideEditorPassStates : public GlideEditorFrameCalls {
 protected:
  void SetUp() override {
    GlideEditorFrameCalls::SetUp();
    savedTileCount_ = gTileCount;
    savedTiles_.assign(gTileCatalogue, gTileCatalogue + 9);
    gTileCount = 9;
    for (int i = 0; i < 9; ++i) gTileCatalogue[i].firstSlot = 0, gTileCatalogue[i].frameCount = 1;
    savedMarker_ = gEffectBitmaps[7];
    marker_ = markerBitmap();
  }
  void TearDown() override {
    gEffectBitmaps[7] = savedMarker_;
    std::copy(savedTiles_.begin(), savedTiles_.end(), gTileCatalogue);
    gTileCount = savedTileCount_;
    std::fill(std::begin(TriggerMap), std::end(TriggerMap), uint8_t{0});
    gLevelLightCount = 0;
    shutdownPackFiles();
    mountNoPacks();
    packDir_.reset();
    GlideEditorFrameCalls::TearDown();
  }

  // The marker model of the build's data set (the cell markers' model).
  void loadMarkerModel() {
    packDir_ = std::make_unique<ScopedTempDir>();
    ASSERT_TRUE(mountBuildDataPack(*packDir_));
    SampleMarkScales scales;
    loadMarkModels();
    ASSERT_NE(gMetalModel, nullptr);
  }

  // Lights mode with one light selected above the view's middle whose reach meets the ground.
  void selectLightWithReach() {
    gEffectBitmaps[7] = marker_.get();
    gEditorLightMode = 1;
    LightSource& l = gLevelLights[0];
    l = LightSource{};
    l.x = 3300.0f, l.y = 2900.0f, l.z = -100.0f;
    l.range = 100.0f * 100.0f + 300.0f * 300.0f;
    l.r = l.g = l.b = l.intensity = 1.0f;
    l.UpdateReach();
    gLevelLightCount = 1;
    gSelectedLight = 0;
  }

  void editorFrame() {
    setUpEditorGoldenView();
    const int32_t saved[2] = {hide_ground, hide_water};
    hide_ground = hide_water = 1;
    gFrameCounter = 100;
    // With the ground hidden the frame leaves the visible cells as they were: they are those of the
    // editor's view, its corners projected as the data set's settings project them.
    const float savedArea[3] = {Battlefield_extents, Battlefield_level1, Battlefield_level2};
    Battlefield_extents = 1.2f, Battlefield_level1 = 300.0f, Battlefield_level2 = 0.0f;
    gViewX = 2, gViewY = 2, gViewWidth = 480, gViewHeight = 476;
    setupCamera();
    calcVisibleArea();
    computeVisibleGround();
    Battlefield_extents = savedArea[0], Battlefield_level1 = savedArea[1], Battlefield_level2 = savedArea[2];
    drawEditorInfo();
    hide_ground = saved[0], hide_water = saved[1];
  }

  // The triangles drawn (three vertices each, with the state of their draw).
  size_t triangleCount() const { return dev_->states.size(); }
  const PlatGrVertex* triangle(size_t i) const { return &dev_->triangles[3 * i]; }
  // The corner preview's triangles: the only ones whose corners come without the snapping bias.
  bool isPreview(size_t i) const {
    const float x = triangle(i)[0].x;
    return x >= 600.0f && x < PLAT_GR_SNAP_BIAS * 0.5f;
  }
  void clearDrawn() {
    dev_->triangles.clear();
    dev_->states.clear();
  }

  int32_t savedTileCount_ = 0;
  std::vector<TILE_DATA> savedTiles_;
  Bitmap* savedMarker_ = nullptr;
  std::unique_ptr<Bitmap> marker_;
  std::unique_ptr<ScopedTempDir> packDir_;
};

TEST_F(GlideEditorPassStates, EachPassDrawsInItsOwnBoardState) {
  loadMarkerModel();
  struct Case {
    const char* pass;
    std::function<void()> run;
    // Which of the triangles drawn belong to the pass.
    std::function<bool(size_t)> ofPass;
    Expected expected;
  };
  const auto all = [](size_t) { return true; };
  const Case cases[] = {
      {"tile chooser squares",
       [&] {
         dev_->escapeAtSwap = true;
         // A script event that never comes due: a headless queue with nothing scripted would ask to quit.
         platSetInputScriptText("1000000 quit\n");
         EXPECT_FALSE(runListChooser());
         dev_->escapeAtSwap = false;
         platClearInput();
       },
       all,
       // Tinted by a constant whose alpha is half, yet drawn opaque, depth tested.
       {PGR_COMBINE_LOCAL_CONSTANT, PGR_COMBINE_LOCAL_CONSTANT, PGR_BLEND_ONE, PGR_BLEND_ZERO, 0x80FFFFFFu,
        PGR_CMP_LESS, true}},
      {"cell markers while T is held",
       [&] {
         // Two cells with triggers near the middle of the view.
         TriggerMap[14 * TRIGGER_MAP_SIZE + 16] = 1;
         TriggerMap[15 * TRIGGER_MAP_SIZE + 15] = 2;
         holdKey(KEY_A + ('T' - 'A'), true);
         editorFrame();
         holdKey(KEY_A + ('T' - 'A'), false);
       },
       all,
       // Over everything, writing no depth.
       {PGR_COMBINE_LOCAL_CONSTANT, PGR_COMBINE_LOCAL_CONSTANT, PGR_BLEND_ONE, PGR_BLEND_ZERO, 0xFFFFFFFFu,
        PGR_CMP_ALWAYS, false}},
      {"selected light's reach marker",
       [&] {
         selectLightWithReach();
         editorFrame();
         EXPECT_EQ(gVisibleLightCount, 1) << "the light's own marker is in view";
       },
       // The last two triangles are its quad; the light's and the reach's markers come before it.
       [&](size_t i) { return i + 2 >= triangleCount(); },
       // Half blended over the scene: its alpha from the constant.
       {PGR_COMBINE_LOCAL_CONSTANT, PGR_COMBINE_LOCAL_CONSTANT, PGR_BLEND_SRC_ALPHA, PGR_BLEND_ONE_MINUS_SRC_ALPHA,
        0x80FFFFFFu, PGR_CMP_LESS, true}},
      {"tile preview",
       [&] {
         gCurrentTile = 4;
         editorFrame();
       },
       [&](size_t i) { return isPreview(i); },
       // The state the frame's 3D drawing ends in: tinted by white, opaque, depth test less-than.
       {PGR_COMBINE_LOCAL_CONSTANT, PGR_COMBINE_LOCAL_CONSTANT, PGR_BLEND_ONE, PGR_BLEND_ZERO, 0xFFFFFFFFu,
        PGR_CMP_LESS, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pass);
    clearDrawn();
    c.run();
    ASSERT_EQ(dev_->triangles.size(), 3 * triangleCount());
    size_t mine = 0;
    for (size_t i = 0; i < triangleCount(); ++i) {
      if (!c.ofPass(i)) continue;
      ++mine;
      const PlatGlideState& s = dev_->states[i];
      const Expected& e = c.expected;
      const bool asExpected = s.colorComb[2] == e.colourLocal && s.colorComb[3] == PGR_COMBINE_OTHER_TEXTURE &&
                              s.alphaComb[2] == e.alphaLocal && s.blend[0] == e.blendSrc && s.blend[1] == e.blendDst &&
                              s.constant == e.constant && s.depthFunc == e.depthFunc && s.depthMask == e.depthMask;
      if (asExpected) continue;
      // The first triangle that differs shows how.
      EXPECT_EQ(s.colorComb[2], e.colourLocal);
      EXPECT_EQ(s.colorComb[3], PGR_COMBINE_OTHER_TEXTURE) << "textured";
      EXPECT_EQ(s.alphaComb[2], e.alphaLocal);
      EXPECT_EQ(s.blend[0], e.blendSrc);
      EXPECT_EQ(s.blend[1], e.blendDst);
      EXPECT_EQ(s.constant, e.constant);
      EXPECT_EQ(s.depthFunc, e.depthFunc);
      EXPECT_EQ(s.depthMask, e.depthMask);
      break;
    }
    EXPECT_GT(mine, 0u) << "the pass drew nothing";
  }
}

// The corner preview is drawn after the frame's unlock in every frame that draws: also when the board
// refused the frame's lock (the 2D pass is then skipped, the preview is not).
TEST_F(GlideEditorPassStates, TheTilePreviewIsDrawnWhetherOrNotTheFrameLockWasTaken) {
  gCurrentTile = 4;
  for (int refused : {0, 1}) {
    SCOPED_TRACE(refused ? "lock refused" : "lock taken");
    clearDrawn();
    dev_->calls.clear();
    dev_->failLfbLocks = refused;
    editorFrame();
    EXPECT_EQ(dev_->failLfbLocks, 0) << "the frame asked for its lock";
    size_t preview = 0;
    for (size_t i = 0; i < triangleCount(); ++i)
      if (isPreview(i)) ++preview;
    EXPECT_EQ(preview, 2u);
    // Drawn after the unlock (when there was a lock to give back).
    size_t unlock = dev_->calls.size(), lastTriangle = 0;
    for (size_t i = 0; i < dev_->calls.size(); ++i) {
      if (dev_->calls[i].name == "grLfbUnlock" && unlock == dev_->calls.size()) unlock = i;
      if (dev_->calls[i].name == "grDrawTriangle") lastTriangle = i;
    }
    if (!refused) {
      EXPECT_LT(unlock, lastTriangle);
    }
  }
  dev_->failLfbLocks = 0;
}

// The corner preview's corners go to the board as the whole pixels they are, 600 and 632 across, 440 and
// 472 down, without the snapping bias, at oow 1: triangles (A, B, C) and (A, C, D).
TEST_F(GlideEditorPassStates, TheTilePreviewsCornersReachTheBoardWithoutTheSnappingBias) {
  gCurrentTile = 4;
  clearDrawn();
  drawTilePreview();
  ASSERT_EQ(triangleCount(), 2u);
  const float corners[6][2] = {{600, 440}, {632, 440}, {632, 472}, {600, 440}, {632, 472}, {600, 472}};
  for (size_t k = 0; k < 6; ++k) {
    SCOPED_TRACE(k);
    const PlatGrVertex& v = dev_->triangles[k];
    EXPECT_EQ(v.x, corners[k][0]);
    EXPECT_EQ(v.y, corners[k][1]);
    EXPECT_EQ(v.oow, 1.0f);
  }
}

// The corner preview's two triangles count in the frame's triangle counter like every other drawn
// triangle; with no paint tile nothing is drawn and nothing counted.
TEST_F(GlideEditorPassStates, TheTilePreviewCountsTheTrianglesItDraws) {
  struct Case {
    int tile;
    int32_t drawn;
  };
  for (const Case c : {Case{4, 2}, Case{0, 2}, Case{-1, 0}}) {
    SCOPED_TRACE(c.tile);
    gCurrentTile = c.tile;
    clearDrawn();
    gTrianglesPerFrame = 0;
    drawTilePreview();
    EXPECT_EQ(triangleCount(), static_cast<size_t>(c.drawn));
    EXPECT_EQ(gTrianglesPerFrame, c.drawn);
  }
  gTrianglesPerFrame = 0;
}

// The editor starts depth tested less-than with depth writes on, whatever the screens before it left.
TEST_F(GlideEditorFrameCalls, TheEditorStartsDepthTestedLessThanWithDepthWrites) {
  dev_->DepthBufferFunction(PGR_CMP_ALWAYS);
  dev_->DepthMask(false);
  dev_->calls.clear();
  beginEditorPass(EditorPass::Start);
  ASSERT_EQ(dev_->calls.size(), 2u);
  EXPECT_EQ(dev_->calls[0].name, "grDepthBufferFunction");
  EXPECT_EQ(dev_->calls[0].args, (std::vector<int64_t>{PGR_CMP_LESS}));
  EXPECT_EQ(dev_->calls[1].name, "grDepthMask");
  EXPECT_EQ(dev_->calls[1].args, (std::vector<int64_t>{1}));
  EXPECT_EQ(dev_->State().depthFunc, PGR_CMP_LESS);
  EXPECT_TRUE(dev_->State().depthMask);
}

// An editor frame sets, after its clear, the depth test less-than and then the ground's start (colour key
// off, opaque, the alpha from the constant, textures tinted by a white constant) and nothing more: no
// vertex-coloured combine or depth-write call of its own before the ground.
TEST_F(GlideEditorPassStates, TheEditorFrameStartsWithTheDepthTestThenTheGroundsState) {
  dev_->DepthMask(true);
  dev_->calls.clear();
  editorFrame();
  const size_t clear = firstCall(dev_->calls, "grBufferClear");
  ASSERT_LT(clear, dev_->calls.size());
  const std::vector<StateCall> after = stateCalls(dev_->calls, clear + 1, dev_->calls.size());
  const std::vector<std::pair<std::string, std::vector<int64_t>>> want = {
      {"grDepthBufferFunction", {PGR_CMP_LESS}},
      {"grChromakeyMode", {PGR_CHROMAKEY_DISABLE}},
      {"grAlphaBlendFunction", {PGR_BLEND_ONE, PGR_BLEND_ZERO, PGR_BLEND_ONE, PGR_BLEND_ZERO}},
      {"grAlphaCombine",
       {PGR_COMBINE_FUNCTION_LOCAL, PGR_COMBINE_FACTOR_ONE, PGR_COMBINE_LOCAL_CONSTANT, PGR_COMBINE_OTHER_CONSTANT,
        0}},
      {"grColorCombine",
       {PGR_COMBINE_FUNCTION_SCALE_OTHER, PGR_COMBINE_FACTOR_LOCAL, PGR_COMBINE_LOCAL_CONSTANT,
        PGR_COMBINE_OTHER_TEXTURE, 0}},
      {"grConstantColorValue", {0xFFFFFFFFll}},
  };
  ASSERT_GE(after.size(), want.size());
  for (size_t k = 0; k < want.size(); ++k) {
    SCOPED_TRACE(want[k].first);
    EXPECT_EQ(after[k].call->name, want[k].first);
    EXPECT_EQ(after[k].call->args, want[k].second);
  }
}

// Before the obstacles: the depth test less-than, vertex-coloured textures and, in tiles mode, a constant
// with zero alpha; nothing else. Lights mode leaves the constant the liquids set.
TEST_F(GlideEditorFrameCalls, TheObstaclePassSetsTheDepthTestTheCombineAndInTilesModeTheConstant) {
  const std::vector<int64_t> gouraud = {PGR_COMBINE_FUNCTION_SCALE_OTHER, PGR_COMBINE_FACTOR_LOCAL,
                                        PGR_COMBINE_LOCAL_ITERATED, PGR_COMBINE_OTHER_TEXTURE, 0};
  const uint32_t savedConstant = gConstantColor;
  for (int lights : {0, 1}) {
    SCOPED_TRACE(lights ? "lights mode" : "tiles mode");
    gEditorLightMode = lights;
    gConstantColor = lights ? 0xFFFFFFFFu : 0x00FFFFFFu;
    dev_->ConstantColorValue(0x7FFFFFFFu);
    dev_->calls.clear();
    // The depth test goes out before lights mode builds its light list, the combine after it.
    beginEditorPass(EditorPass::ObstacleDepth);
    beginEditorPass(EditorPass::Obstacles);
    std::vector<std::pair<std::string, std::vector<int64_t>>> want = {
        {"grDepthBufferFunction", {PGR_CMP_LESS}}, {"grColorCombine", gouraud}};
    if (!lights) want.push_back({"grConstantColorValue", {0x00FFFFFFll}});
    const std::vector<StateCall> made = stateCalls(dev_->calls, 0, dev_->calls.size());
    ASSERT_EQ(made.size(), want.size());
    for (size_t k = 0; k < want.size(); ++k) {
      EXPECT_EQ(made[k].call->name, want[k].first);
      EXPECT_EQ(made[k].call->args, want[k].second);
    }
    EXPECT_EQ(dev_->State().constant, lights ? 0x7FFFFFFFu : 0x00FFFFFFu);
    endEditorPass(EditorPass::Obstacles);
  }
  gEditorLightMode = 0;
  gConstantColor = savedConstant;
}

// The tile chooser's pass sets its own board state only: tinted textures, the alpha from a half-alpha
// white constant, opaque (again for every square and after them). The colour key, the depth test and the
// depth writes stay as the editor left them, and the half-alpha constant stays after the pass.
TEST_F(GlideEditorPassStates, TheChooserSetsOnlyItsOwnBoardState) {
  dev_->DepthMask(true);
  dev_->DepthBufferFunction(PGR_CMP_ALWAYS);
  dev_->ChromakeyMode(PGR_CHROMAKEY_ENABLE);
  dev_->calls.clear();
  dev_->escapeAtSwap = true;
  platSetInputScriptText("1000000 quit\n");
  EXPECT_FALSE(runListChooser());
  dev_->escapeAtSwap = false;
  platClearInput();
  ASSERT_EQ(triangleCount(), 18u) << "nine squares";
  const std::vector<StateCall> calls = stateCalls(dev_->calls, 0, dev_->calls.size());
  const std::vector<std::pair<std::string, std::vector<int64_t>>> opening = {
      {"grColorCombine",
       {PGR_COMBINE_FUNCTION_SCALE_OTHER, PGR_COMBINE_FACTOR_LOCAL, PGR_COMBINE_LOCAL_CONSTANT,
        PGR_COMBINE_OTHER_TEXTURE, 0}},
      {"grAlphaCombine",
       {PGR_COMBINE_FUNCTION_LOCAL, PGR_COMBINE_FACTOR_ONE, PGR_COMBINE_LOCAL_CONSTANT, PGR_COMBINE_OTHER_CONSTANT,
        0}},
      {"grAlphaBlendFunction", {PGR_BLEND_ONE, PGR_BLEND_ZERO, PGR_BLEND_ONE, PGR_BLEND_ZERO}},
      {"grConstantColorValue", {0x80FFFFFF}},
  };
  // The opening four, then one opaque blend per square and one after them.
  ASSERT_EQ(calls.size(), opening.size() + 9 + 1);
  for (size_t k = 0; k < calls.size(); ++k) {
    SCOPED_TRACE(k);
    if (k < opening.size()) {
      EXPECT_EQ(calls[k].call->name, opening[k].first);
      EXPECT_EQ(calls[k].call->args, opening[k].second);
    } else {
      EXPECT_EQ(calls[k].call->name, "grAlphaBlendFunction");
      EXPECT_EQ(calls[k].call->args, (std::vector<int64_t>{PGR_BLEND_ONE, PGR_BLEND_ZERO, PGR_BLEND_ONE, PGR_BLEND_ZERO}));
    }
  }
  EXPECT_EQ(dev_->State().constant, 0x80FFFFFFu);
  EXPECT_EQ(dev_->State().depthFunc, PGR_CMP_ALWAYS);
  EXPECT_TRUE(dev_->State().chromaKey);
  dev_->ChromakeyMode(PGR_CHROMAKEY_DISABLE);
}

// Each chooser square shows its tile's whole picture at fixed corners: s/w and t/w from 0 to 255 of the
// board's 256, whatever the shape of the tile's texture (one narrower on an axis repeats along it).
TEST_F(GlideEditorPassStates, TheChooserSquaresRunOverTheWholeTexture) {
  const float savedScale[2] = {gTextureScale[0][0], gTextureScale[0][1]};
  const float shapes[][2] = {{256.0f, 256.0f}, {256.0f, 128.0f}, {128.0f, 256.0f}};
  for (const auto& shape : shapes) {
    SCOPED_TRACE(testing::Message() << shape[0] << " by " << shape[1]);
    gTextureScale[0][0] = shape[0];
    gTextureScale[0][1] = shape[1];
    dev_->calls.clear();
    clearDrawn();
    dev_->escapeAtSwap = true;
    platSetInputScriptText("1000000 quit\n");
    EXPECT_FALSE(runListChooser());
    dev_->escapeAtSwap = false;
    platClearInput();
    ASSERT_GE(triangleCount(), 2u);
    ASSERT_EQ(tileChooserSlot(0), 0);
    // The first square's corners A, B, C, then A, C, D.
    const PlatGrVertex* abc = triangle(0);
    const PlatGrVertex* acd = triangle(1);
    const float want[4][2] = {{0.0f, 0.0f}, {255.0f, 0.0f}, {255.0f, 255.0f}, {0.0f, 255.0f}};
    const PlatGrVertex* got[4] = {&abc[0], &abc[1], &abc[2], &acd[2]};
    for (int k = 0; k < 4; ++k) {
      SCOPED_TRACE(k);
      EXPECT_FLOAT_EQ(got[k]->tmuvtx[0].sow, want[k][0]);
      EXPECT_FLOAT_EQ(got[k]->tmuvtx[0].tow, want[k][1]);
    }
  }
  gTextureScale[0][0] = savedScale[0];
  gTextureScale[0][1] = savedScale[1];
}

// Of the lights mode's markers only the selected light's reach marker is blended: the light's own marker
// and the four on its reach keep the sprites' screen blend, and the board is opaque again afterwards.
TEST_F(GlideEditorPassStates, OnlyTheReachMarkerIsTranslucent) {
  selectLightWithReach();
  editorFrame();
  ASSERT_GE(triangleCount(), 4u) << "the light's marker and the reach marker at least";
  int translucent = 0;
  for (const PlatGlideState& s : dev_->states) {
    const bool blended = s.blend[0] == PGR_BLEND_SRC_ALPHA && s.blend[1] == PGR_BLEND_ONE_MINUS_SRC_ALPHA;
    translucent += blended;
    if (!blended) {
      EXPECT_EQ(s.blend[0], PGR_BLEND_ONE);
      EXPECT_EQ(s.blend[1], PGR_BLEND_ONE_MINUS_SRC_COLOR) << "a marker in the sprites' screen blend";
    }
  }
  EXPECT_EQ(translucent, 2) << "one quad";
  EXPECT_EQ(dev_->State().blend[0], PGR_BLEND_ONE);
  EXPECT_EQ(dev_->State().blend[1], PGR_BLEND_ZERO);
}

// With T released the cells with triggers show nothing; after a frame that drew their markers the depth
// test is back to less-than with depth writes on.
TEST_F(GlideEditorPassStates, CellMarkersOnlyWhileTIsHeld) {
  loadMarkerModel();
  TriggerMap[14 * TRIGGER_MAP_SIZE + 16] = 1;
  editorFrame();
  EXPECT_EQ(triangleCount(), 0u);
  holdKey(KEY_A + ('T' - 'A'), true);
  editorFrame();
  holdKey(KEY_A + ('T' - 'A'), false);
  EXPECT_GT(triangleCount(), 0u);
  EXPECT_EQ(dev_->State().depthFunc, PGR_CMP_LESS);
  EXPECT_TRUE(dev_->State().depthMask);
}
}  // namespace

}  // namespace glide_menu_editor_calls_test

namespace {
// A chooser tile whose number carries bit 0x4000 shows the slot the ground shows for it: the animated
// texture of that number, stepping every second frame; not the effect bitmap of the same number.
TEST(GlideTileChooser, AnAnimatedTileNumberResolvesAsTheGroundDoes) {
  constexpr int ENTRY = 7;
  TextureSprite* const savedSprite = bmpEffects[ENTRY];
  Bitmap* const savedBitmap = gEffectBitmaps[ENTRY];
  const TILE_DATA savedTiles[2] = {gTileCatalogue[0], gTileCatalogue[1]};
  const uint32_t savedFrame = gFrameCounter;
  TextureSprite sprite;  // loads nothing: its frames are set here
  sprite.frameCount = 3;
  sprite.firstSlot = 30;
  Bitmap flame;  // another picture under the same number in the effect bitmaps
  flame.textureSlot = 80;
  flame.frameCount = 4;
  bmpEffects[ENTRY] = &sprite;
  gEffectBitmaps[ENTRY] = &flame;
  gTileCatalogue[0].firstSlot = ANIMATED_TEXTURE_BIT | ENTRY, gTileCatalogue[0].frameCount = -1;
  gTileCatalogue[1].firstSlot = 60, gTileCatalogue[1].frameCount = 3;
  const struct {
    uint32_t frame;
    int animated, plain;
  } cases[] = {{0, 30, 60}, {2, 29, 60}, {5, 28, 60}, {6, 30, 60}, {8, 29, 59}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frame);
    gFrameCounter = c.frame;
    EXPECT_EQ(tileChooserSlot(0), c.animated);
    EXPECT_EQ(tileChooserSlot(0), textureSlotOf(static_cast<uint16_t>(gTileCatalogue[0].firstSlot),
                                                static_cast<int>(gFrameCounter >> 1)));
    EXPECT_EQ(tileChooserSlot(1), c.plain);
  }
  gFrameCounter = savedFrame;
  gTileCatalogue[0] = savedTiles[0], gTileCatalogue[1] = savedTiles[1];
  bmpEffects[ENTRY] = savedSprite;
  gEffectBitmaps[ENTRY] = savedBitmap;
}
}  // namespace
