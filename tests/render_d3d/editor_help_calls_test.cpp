// The Direct3D-style editor frame with its help shown, on the recording device: the help box is written
// black into the locked frame, not drawn as a translucent quad on the device.
#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "battlefield/ground_tiles.h"
#include "core/startup.h"
#include "engine3d/render_counters.h"
#include "frontend/editor/editor.h"
#include "platform/d3d_device.h"
#include "platform/input.h"
#include "platform/platform.h"
#include "platform/window.h"
#include "render/d3d/dx_internal.h"
#include "robots/placement.h"
#include "tests/frontend/golden_scenes.h"
#include "ui/gameplay.h"
#include "tests/logic/world_fixture.h"
#include "tests/support/font_fixture.h"
#include "ui/main_window.h"
#include "tests/support/test_support.h"
#include "tests/support/fatal_capture.h"

namespace {
class D3dEditorHelp : public logictest::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    PlatformOptions o;
    o.forceHeadless = true;
    ASSERT_TRUE(platInit(o));
    platSetDisplayMasks(PlatPixelMasks{0xF800, 0x07E0, 0x001F});
    dev_ = std::make_unique<PlatRecordingDevice>();
    dxUseDevice(dev_.get());
    writeSampleVideoSettings();
    openDisplay();
    resetInputStateForTests();
    platClearInput();
    gInputMode = 1;
    resetEditorForTests();
    resetEditorTextForTests();
    gRobotPlacementCount = 0;
    dev_->calls.clear();
  }
  void TearDown() override {
    platClearInput();
    resetInputStateForTests();
    gInputMode = 0;
    resetEditorForTests();
    resetEditorTextForTests();
    gRobotPlacementCount = 0;
    closeDisplay();
    dxUseDevice(nullptr);
    platShutdown();
    WorldTest::TearDown();
  }
  std::unique_ptr<PlatRecordingDevice> dev_;
};

TEST_F(D3dEditorHelp, TheHelpBoxIsBlackInTheFrameNotAQuad) {
  ASSERT_TRUE(loadSampleFontsForTests());
  drawEditorGoldenScene();
  freeSampleFontsForTests();
  // No quad of the device covers the box (20, 20) - (400, 300).
  for (const PlatDeviceCall& c : dev_->calls) {
    if (c.kind != PlatDeviceCall::Draw || c.vertices.size() != 4) continue;
    float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
    for (const PlatTLVertex& v : c.vertices) x0 = std::min(x0, v.sx), x1 = std::max(x1, v.sx), y0 = std::min(y0, v.sy),
                                             y1 = std::max(y1, v.sy);
    EXPECT_FALSE(x0 <= 21.0f && x1 >= 399.0f && y0 <= 21.0f && y1 >= 299.0f) << "a quad over the help box";
  }
  // The written frame holds the black box with the help's letters over it.
  std::vector<uint16_t> frame(640 * 480);
  dev_->ReadFrame(frame.data(), 1280, 0xF800, 0x07E0, 0x001F);
  for (int y = 20; y <= 300; y += 20) EXPECT_EQ(frame[y * 640 + 30], 0) << y;
  int lit = 0;
  for (int y = 50; y < 120; ++y)
    for (int x = 50; x < 300; ++x) lit += frame[y * 640 + x] != 0;
  EXPECT_GT(lit, 100);
}
// One pass of the tile chooser over nine tiles counts two triangles for each square, also when no
// quad reaches the device (calc_only).
TEST_F(D3dEditorHelp, TheTileChooserCountsTwoTrianglesForEachSquare) {
  const int32_t savedCount = gTileCount;
  const std::vector<TILE_DATA> savedTiles(gTileCatalogue, gTileCatalogue + 9);
  const int32_t savedCalcOnly = calc_only;
  const auto savedFrame = gFrameCounter;
  gTileCount = 9;
  for (int i = 0; i < 9; ++i) gTileCatalogue[i].firstSlot = 0, gTileCatalogue[i].frameCount = 1;
  for (const int32_t calcOnly : {0, 1}) {
    SCOPED_TRACE(calcOnly);
    calc_only = calcOnly;
    // Escape once the chooser has presented its first frame.
    const std::string script = std::to_string(platPresentCount() + 1) + " key escape\n";
    platSetInputScriptText(script.c_str());
    gTrianglesPerFrame = 0;
    EXPECT_FALSE(runListChooser());
    EXPECT_EQ(gTrianglesPerFrame, 18);
    platClearInput();
  }
  calc_only = savedCalcOnly;
  gFrameCounter = savedFrame;
  std::copy(savedTiles.begin(), savedTiles.end(), gTileCatalogue);
  gTileCount = savedCount;
  gTrianglesPerFrame = 0;
}

// The file list locks the frame with the guarded write lock: it draws also while the program is in the
// background, and a refused lock ends the program with the lock's call text instead of drawing nothing.
TEST_F(D3dEditorHelp, TheFileListTakesTheGuardedWriteLock) {
  dir_->write("maps/top.map", "");
  const struct {
    bool active;
    int32_t readResult;
    bool written, fatal;
  } cases[] = {{true, 0, true, false}, {false, 0, true, false}, {true, static_cast<int32_t>(0x887601C2u), false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.active << " " << c.readResult);
    FatalCapture fatal;
    gAppActive = c.active ? 1 : 0;
    dev_->readFrameResult = c.readResult;
    dev_->calls.clear();
    const std::string script = std::to_string(platPresentCount() + 1) + " key escape\n";
    platSetInputScriptText(script.c_str());
    char result[64];
    EXPECT_FALSE(browseDirectory(result, sizeof result, "maps\\*.map"));
    dev_->readFrameResult = 0;
    EXPECT_EQ(!dev_->of(PlatDeviceCall::WriteFrame).empty(), c.written);
    EXPECT_FALSE(noFocus) << "no focus test";
    EXPECT_EQ(fatal.exitCount() > 0, c.fatal);
    if (c.fatal) {
      EXPECT_NE(fatal.fatalMessage().find("renderSurface->Lock(NULL,&ddsd,DDLOCK_WAIT|DDLOCK_WRITEONLY,NULL)"),
                std::string::npos);
    }
    if (frameLocked) unlockFrame();
    platClearInput();
    resetInputStateForTests();
    gAppActive = 1;
    noFocus = false;
  }
}
}  // namespace

namespace {
// The last value each render state was given among the calls [from, to).
uint32_t lastState(const std::vector<PlatDeviceCall>& calls, size_t from, size_t to, uint32_t state, uint32_t none) {
  uint32_t value = none;
  for (size_t i = from; i < to && i < calls.size(); ++i)
    if (calls[i].kind == PlatDeviceCall::SetRenderState && calls[i].a == state) value = calls[i].b;
  return value;
}
size_t firstCall(const std::vector<PlatDeviceCall>& calls, PlatDeviceCall::Kind kind, size_t from = 0) {
  for (size_t i = from; i < calls.size(); ++i)
    if (calls[i].kind == kind) return i;
  return calls.size();
}
// The first scene's BeginScene and EndScene among the calls.
std::pair<size_t, size_t> firstScene(const std::vector<PlatDeviceCall>& calls) {
  const size_t begin = firstCall(calls, PlatDeviceCall::BeginScene);
  return {begin, firstCall(calls, PlatDeviceCall::EndScene, begin)};
}

// The help box goes into the locked frame between the half-white alpha blend and its end, the alpha from
// the constant; without the help the 2D pass turns no blend on.
TEST_F(D3dEditorHelp, TheHelpBoxIsBracketedByTheHalfWhiteBlend) {
  ASSERT_TRUE(loadSampleFontsForTests());
  for (int shown : {1, 0}) {
    SCOPED_TRACE(shown);
    dev_->calls.clear();
    drawEditorGoldenScene();
    if (!shown) {
      dev_->calls.clear();
      gEditorHelpVisible = 0;
      drawEditorInfo();
    }
    const std::vector<PlatDeviceCall>& calls = dev_->calls;
    const size_t end = firstCall(calls, PlatDeviceCall::EndScene);
    const size_t next = firstCall(calls, PlatDeviceCall::BeginScene, end);
    ASSERT_LT(end, calls.size());
    std::vector<uint32_t> blend;
    for (size_t i = end; i < next; ++i) {
      ASSERT_NE(calls[i].kind, PlatDeviceCall::Draw) << "nothing drawn by the device in the 2D pass";
      if (calls[i].kind == PlatDeviceCall::SetRenderState && calls[i].a == PRS_ALPHABLENDENABLE)
        blend.push_back(calls[i].b);
    }
    EXPECT_EQ(std::count(blend.begin(), blend.end(), 1u), shown ? 1 : 0);
    if (shown && !blend.empty()) {
      EXPECT_EQ(blend.back(), 0u);
    }
  }
  freeSampleFontsForTests();
  dxColorMask = 0xFFFFFFFFu;
  dxSetConstantColor(0xFFFFFFFFu);
  beginEditorPass(EditorPass::HelpBox);
  EXPECT_EQ(dxColorMask, 0x00FFFFFFu) << "the alpha from the constant";
  EXPECT_EQ(dxVertexColor, 0x80FFFFFFu);
  endEditorPass(EditorPass::HelpBox);
  dxColorMask = 0;
}

// The editor frame's level passes start depth tested, without colour key or blend, flat, red, green and
// blue from a white constant, and end flat, depth tested, with no colour channel from the vertices.
TEST_F(D3dEditorHelp, TheLevelPassesStartAndEndFlatAndDepthTested) {
  ASSERT_TRUE(loadSampleFontsForTests());
  drawEditorGoldenScene();
  freeSampleFontsForTests();
  const std::vector<PlatDeviceCall>& calls = dev_->calls;
  const auto [begin, end] = firstScene(calls);
  ASSERT_LT(end, calls.size());
  const size_t firstDraw = firstCall(calls, PlatDeviceCall::Draw, begin);
  const size_t start = std::min(firstDraw, end);
  EXPECT_EQ(lastState(calls, begin, start, PRS_ZENABLE, 99), 1u);
  EXPECT_EQ(lastState(calls, begin, start, PRS_COLORKEYENABLE, 99), 0u);
  EXPECT_EQ(lastState(calls, begin, start, PRS_ALPHABLENDENABLE, 99), 0u);
  EXPECT_EQ(lastState(calls, begin, start, PRS_SHADEMODE, 99), uint32_t{PSHADE_FLAT});
  EXPECT_EQ(lastState(calls, begin, end, PRS_SHADEMODE, 99), uint32_t{PSHADE_FLAT}) << "the scene ends flat";
  EXPECT_EQ(lastState(calls, 0, end, PRS_ZENABLE, 99), 1u);
  // The colour source at the passes' start and end.
  dxColorMask = 0xFFFFFFFFu;
  beginEditorPass(EditorPass::Scene);
  EXPECT_EQ(dxColorMask & 0x00FFFFFFu, 0u) << "red, green and blue from the constant";
  EXPECT_EQ(dxVertexColor, 0xFFFFFFFFu);
  dxColorMask = 0xFFFFFFFFu;  // as the obstacles leave it
  endEditorPass(EditorPass::Scene);
  EXPECT_EQ(dxColorMask & 0x00FFFFFFu, 0u) << "no colour channel from the vertices";
}

// The corner preview is drawn in a scene of its own that sets no state: the editor frame ends as its 3D
// part left the device, flat, with no colour channel from the vertices.
TEST_F(D3dEditorHelp, TheFrameEndsFlatWithNoColourChannelFromTheVertices) {
  const int32_t savedCount = gTileCount;
  const TILE_DATA savedTile = gTileCatalogue[0];
  gTileCount = 1;
  gTileCatalogue[0].firstSlot = 0, gTileCatalogue[0].frameCount = 1;
  gCurrentTile = 0;
  dxColorMask = 0xFFFFFFFFu;
  drawEditorInfo();
  const std::vector<PlatDeviceCall>& calls = dev_->calls;
  const auto [first, firstEnd] = firstScene(calls);
  const size_t begin = firstCall(calls, PlatDeviceCall::BeginScene, firstEnd);
  const size_t end = firstCall(calls, PlatDeviceCall::EndScene, begin);
  ASSERT_LT(end, calls.size()) << "the preview's scene";
  EXPECT_LT(firstCall(calls, PlatDeviceCall::Draw, begin), end) << "the preview is drawn in it";
  for (size_t i = begin; i < end; ++i) {
    if (calls[i].kind == PlatDeviceCall::SetRenderState) {
      EXPECT_EQ(calls[i].a, uint32_t{PRS_TEXTUREHANDLE}) << "only the tile's texture is set in the scene";
    }
  }
  EXPECT_EQ(lastState(calls, 0, calls.size(), PRS_SHADEMODE, 99), uint32_t{PSHADE_FLAT});
  EXPECT_EQ(dxColorMask & 0x00FFFFFFu, 0u);
  gCurrentTile = -1;
  gTileCatalogue[0] = savedTile;
  gTileCount = savedCount;
  dxColorMask = 0;
}

// The obstacles' pass takes red, green and blue from the vertices; outside the lights mode its constant
// is white of alpha 0, which lit faces drawn with alpha from the constant take; in the lights mode it
// stays as it was.
TEST_F(D3dEditorHelp, TheObstaclesPassTakesAlphaZeroOutsideTheLightsMode) {
  const int32_t savedMode = gEditorLightMode;
  for (int32_t mode : {0, 1}) {
    SCOPED_TRACE(mode);
    gEditorLightMode = mode;
    beginEditorPass(EditorPass::Scene);
    ASSERT_EQ(dxVertexColor, 0xFFFFFFFFu);
    dxAlphaFromConstant();
    dev_->calls.clear();
    beginEditorPass(EditorPass::Obstacles);
    EXPECT_EQ(dxColorMask & 0x00FFFFFFu, 0x00FFFFFFu);
    EXPECT_EQ(lastState(dev_->calls, 0, dev_->calls.size(), PRS_SHADEMODE, 99), uint32_t{PSHADE_GOURAUD});
    EXPECT_EQ(dxVertexColor, mode ? 0xFFFFFFFFu : 0x00FFFFFFu);
    EXPECT_EQ(dxColorBase() >> 24, mode ? 0xFFu : 0u) << "the lit faces' alpha";
    // The depth test goes on again; depth writes and blending stay as the liquids left them.
    EXPECT_EQ(lastState(dev_->calls, 0, dev_->calls.size(), PRS_ZENABLE, 99), 1u);
    EXPECT_EQ(lastState(dev_->calls, 0, dev_->calls.size(), PRS_ZWRITEENABLE, 99), 99u);
    EXPECT_EQ(lastState(dev_->calls, 0, dev_->calls.size(), PRS_ALPHABLENDENABLE, 99), 99u);
    EXPECT_EQ(lastState(dev_->calls, 0, dev_->calls.size(), PRS_SRCBLEND, 99), 99u);
    endEditorPass(EditorPass::Obstacles);
  }
  gEditorLightMode = savedMode;
}

// The editor's set-up turns depth test and writes on; the obstacle chooser's scene turns only the depth
// test on before its previews (the shading and the colour source stay as the editor frame left them:
// flat, no colour channel from the vertices) and leaves it off after them.
TEST_F(D3dEditorHelp, TheEditorsSetUpAndTheObstacleChoosersDepthTest) {
  beginEditorPass(EditorPass::Start);
  EXPECT_EQ(lastState(dev_->calls, 0, dev_->calls.size(), PRS_ZENABLE, 99), 1u);
  EXPECT_EQ(lastState(dev_->calls, 0, dev_->calls.size(), PRS_ZWRITEENABLE, 99), 1u);
  dxRgbFromConstant();
  dxSetRenderState(PRS_SHADEMODE, PSHADE_FLAT);
  const uint32_t mask = dxColorMask;
  dev_->calls.clear();
  // Escape once the chooser has presented its first frame.
  const std::string script = std::to_string(platPresentCount() + 1) + " key escape\n";
  platSetInputScriptText(script.c_str());
  chooseObstacleDef();
  platClearInput();
  const std::vector<PlatDeviceCall>& calls = dev_->calls;
  const auto [begin, end] = firstScene(calls);
  ASSERT_LT(end, calls.size());
  EXPECT_EQ(lastState(calls, begin, end, PRS_ZENABLE, 99), 0u) << "off after the previews";
  bool testedBefore = false;
  for (size_t i = begin; i < end; ++i)
    if (calls[i].kind == PlatDeviceCall::SetRenderState && calls[i].a == PRS_ZENABLE && calls[i].b == 1)
      testedBefore = true;
  EXPECT_TRUE(testedBefore);
  std::vector<std::pair<uint32_t, uint32_t>> opening;
  for (size_t i = begin; i < end && calls[i].kind != PlatDeviceCall::Draw; ++i)
    if (calls[i].kind == PlatDeviceCall::SetRenderState) opening.emplace_back(calls[i].a, calls[i].b);
  ASSERT_FALSE(opening.empty());
  EXPECT_EQ(opening.front(), (std::pair<uint32_t, uint32_t>{PRS_ZENABLE, 1})) << "the scene's first state";
  EXPECT_EQ(lastState(calls, begin, end, PRS_SHADEMODE, 99), 99u) << "no shading set by the chooser";
  EXPECT_EQ(dxColorMask, mask) << "no colour source set by the chooser";
  dxColorMask = 0;
}
}  // namespace
