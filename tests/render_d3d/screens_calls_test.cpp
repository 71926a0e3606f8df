// The screens outside the battle in the Direct3D-style build on the recording device: the menus'
// translucent rectangles, the screens' scene brackets; and the set-up dialog's lists and its choice in
// korvane.ini.
#include "tests/render_d3d/d3d_fixture.h"

#include "core/ini.h"
#include "core/adjust.h"
#include "core/log.h"
#include "core/tables.h"
#include "frontend/menu.h"
#include "tests/support/test_paths.h"
#include "ui/viewport.h"
#include "render/activation.h"
#include "render/d3d/setap.h"
#include "core/startup.h"
#include "engine3d/pixel_format.h"
#include "platform/input.h"
#include "platform/platform.h"
#include "ui/frame_stats.h"
#include "ui/gameplay.h"
#include "ui/main_window.h"

#include <algorithm>
#include <cstdlib>

namespace {
class D3dScreens : public D3dRecording {
 protected:
  size_t count(PlatDeviceCall::Kind kind) const {
    return static_cast<size_t>(std::count_if(dev().calls.begin(), dev().calls.end(),
                                             [&](const PlatDeviceCall& c) { return c.kind == kind; }));
  }
  PlatRecordingDevice& dev() const { return const_cast<D3dScreens*>(this)->D3dRecording::dev(); }
  // The value a render state had when the first draw was made (or ~0 when it was not set before it).
  uint32_t stateAtDraw(uint32_t state) const {
    uint32_t value = ~0u;
    for (const PlatDeviceCall& c : dev().calls) {
      if (c.kind == PlatDeviceCall::Draw) return value;
      if (c.kind == PlatDeviceCall::SetRenderState && c.a == state) value = c.b;
    }
    return value;
  }
  uint32_t lastState(uint32_t state) const {
    uint32_t value = ~0u;
    for (const PlatDeviceCall& c : dev().calls)
      if (c.kind == PlatDeviceCall::SetRenderState && c.a == state) value = c.b;
    return value;
  }
};

// A menu rectangle with the game's values: two flat faces before the panel camera, which the rect_*
// adjustables carry from the menu's pixels to the camera's plane.
class D3dPanel : public D3dScreens {
 protected:
  void SetUp() override {
    D3dScreens::SetUp();
    char* text = nullptr;
    size_t size = 0;
    formatAdjustables(&text, &size);
    savedAdjustables_.assign(text, size);
    std::free(text);
    dir_.write("adjust.ini", readWholeFile(std::string(KV_BUILD_DIR) + "/DATA/adjust.ini"));
    loadAdjustables(ADJUST_READ_ONLY);
    savedView_[0] = gViewX, savedView_[1] = gViewY, savedView_[2] = gViewWidth, savedView_[3] = gViewHeight;
    savedClipping_ = clipping;
    initLookupTables();
    gViewSize = 256;
    updateViewport();
    initClipping();
    clipping = 1;
    // The view the game sets at start-up, which the rect_* values are made for.
    setViewport(1, 1, 638, 478);
    view = ViewParams{40, -20, 1500.0f, 900.0f, -800.0f};
    setupCamera();
    dev().calls.clear();
  }
  void TearDown() override {
    view = ViewParams{};
    gViewX = savedView_[0], gViewY = savedView_[1], gViewWidth = savedView_[2], gViewHeight = savedView_[3];
    clipping = savedClipping_;
    dir_.write("adjust.ini", savedAdjustables_);
    loadAdjustables(ADJUST_READ_ONLY);
    D3dScreens::TearDown();
  }
  struct Bounds {
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
  };
  // The box of every vertex a draw used.
  Bounds drawn() const {
    Bounds b;
    for (const PlatDeviceCall* d : draws())
      for (uint16_t i : d->indices) {
        const PlatTLVertex& v = d->vertices[i];
        b.minX = std::min(b.minX, v.sx), b.maxX = std::max(b.maxX, v.sx);
        b.minY = std::min(b.minY, v.sy), b.maxY = std::max(b.maxY, v.sy);
      }
    return b;
  }
  std::string savedAdjustables_;
  int32_t savedView_[4] = {};
  int32_t savedClipping_ = 0;
};

TEST_F(D3dPanel, ARectangleIsTwoBlendedFlatFacesBeforeThePanelCameraInItsColour) {
  const ViewParams before = view;
  const float eyeX = gCamEye[0], scaleY = gCamYY;
  ASSERT_TRUE(drawScreenRect(100.0f, 60.0f, 300.0f, 200.0f, 0x40112233u));
  const auto d = draws();
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0]->indices.size(), 6u) << "two faces, wholly inside the view";
  // The corners land on the pixel rectangle, all at the one depth of the panel's plane.
  const Bounds b = drawn();
  EXPECT_NEAR(b.minX, 100.0f, 0.05f);
  EXPECT_NEAR(b.maxX, 300.0f, 0.05f);
  EXPECT_NEAR(b.minY, 60.0f, 0.05f);
  EXPECT_NEAR(b.maxY, 200.0f, 0.05f);
  for (uint16_t i : d[0]->indices) {
    EXPECT_EQ(d[0]->vertices[i].color, 0x40112233u);
    EXPECT_FLOAT_EQ(d[0]->vertices[i].rhw, d[0]->vertices[d[0]->indices[0]].rhw);
  }
  // Drawn without the depth test, blended by its alpha, untextured and flat.
  EXPECT_EQ(stateAtDraw(PRS_ZENABLE), 0u);
  EXPECT_EQ(stateAtDraw(PRS_ALPHABLENDENABLE), 1u);
  EXPECT_EQ(stateAtDraw(PRS_SRCBLEND), static_cast<uint32_t>(PBLEND_SRCALPHA));
  EXPECT_EQ(stateAtDraw(PRS_DESTBLEND), static_cast<uint32_t>(PBLEND_INVSRCALPHA));
  EXPECT_EQ(stateAtDraw(PRS_TEXTUREHANDLE), 0u);
  EXPECT_EQ(stateAtDraw(PRS_SHADEMODE), static_cast<uint32_t>(PSHADE_FLAT));
  // Afterwards the depth test is on again, blending off, and the caller's camera back.
  EXPECT_EQ(lastState(PRS_ZENABLE), 1u);
  EXPECT_EQ(lastState(PRS_ALPHABLENDENABLE), 0u);
  EXPECT_EQ(dxVertexColor, 0x40112233u);
  EXPECT_EQ(view.rotation, before.rotation);
  EXPECT_EQ(view.tilt, before.tilt);
  EXPECT_EQ(view.z, before.z);
  EXPECT_EQ(gCamEye[0], eyeX);
  EXPECT_EQ(gCamYY, scaleY);
}

// Drawn outside an open scene, the rectangle's filter settings go to the device in a scene of their own,
// once before the faces and once after them; the depth test is off before the first of them.
TEST_F(D3dPanel, TheDepthTestGoesOffBeforeTheFilterSettingsAreSent) {
  ASSERT_TRUE(drawScreenRect(100.0f, 60.0f, 300.0f, 200.0f, 0x40112233u));
  const auto& calls = dev().calls;
  size_t depthOff = calls.size(), firstScene = calls.size();
  int scenes = 0;
  for (size_t i = 0; i < calls.size(); ++i) {
    const PlatDeviceCall& c = calls[i];
    if (c.kind == PlatDeviceCall::SetRenderState && c.a == PRS_ZENABLE && c.b == 0 && depthOff == calls.size())
      depthOff = i;
    if (c.kind == PlatDeviceCall::BeginScene) {
      ++scenes;
      if (firstScene == calls.size()) firstScene = i;
    }
  }
  EXPECT_EQ(scenes, 2) << "the filter settings before and after the faces";
  ASSERT_LT(depthOff, calls.size());
  EXPECT_LT(depthOff, firstScene);
}

// The untextured rectangle leaves no texture counted as current: the slot current before it sends its
// handle again at its next selection instead of drawing untextured.
TEST_F(D3dPanel, TheRectangleForgetsTheCurrentTexture) {
  dxTextureHandles[5] = 55;
  lastTextureNo = 5;
  ASSERT_TRUE(drawScreenRect(100.0f, 60.0f, 300.0f, 200.0f, 0x40112233u));
  EXPECT_EQ(lastTextureNo, -1);
  dev().calls.clear();
  dxSelectTexture(5);
  EXPECT_EQ(lastState(PRS_TEXTUREHANDLE), 55u);
  EXPECT_EQ(lastTextureNo, 5);
  dxTextureHandles[5] = 0;
}

// The rect_* adjustables place the rectangle: a start moved by ten pixels' worth moves it ten pixels,
// a doubled scale doubles its distance from the view's centre.
TEST_F(D3dPanel, TheRectangleAdjustablesPlaceTheRectangle) {
  const float xStart = rect_x_start, yStart = rect_y_start, xScale = rect_x_scale, yScale = rect_y_scale;
  struct Case {
    const char* what;
    float dxStart, dyStart, xScaleBy, yScaleBy;
    Bounds expected;
  };
  // Pixel p lands at the view's centre c + (p x scale + start) / game scale, with start = -c x game scale.
  const Case cases[] = {
      {"as made", 0, 0, 1, 1, {100, 300, 60, 200}},
      {"x start ten pixels on", 10 * xScale, 0, 1, 1, {110, 310, 60, 200}},
      {"y start ten pixels on", 0, 10 * yScale, 1, 1, {100, 300, 70, 210}},
      {"x scale doubled", 0, 0, 2, 1, {200, 600, 60, 200}},
      {"y scale doubled", 0, 0, 1, 2, {100, 300, 120, 400}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rect_x_start = xStart + c.dxStart, rect_y_start = yStart + c.dyStart;
    rect_x_scale = xScale * c.xScaleBy, rect_y_scale = yScale * c.yScaleBy;
    dev().calls.clear();
    // Small enough to stay inside the view when doubled.
    drawScreenRect(100.0f, 60.0f, 300.0f, 200.0f, 0x80FFFFFFu);
    ASSERT_FALSE(draws().empty());
    const Bounds b = drawn();
    EXPECT_NEAR(b.minX, c.expected.minX, 0.1f);
    EXPECT_NEAR(b.maxX, c.expected.maxX, 0.1f);
    EXPECT_NEAR(b.minY, c.expected.minY, 0.1f);
    EXPECT_NEAR(b.maxY, c.expected.maxY, 0.1f);
  }
  rect_x_start = xStart, rect_y_start = yStart, rect_x_scale = xScale, rect_y_scale = yScale;
}

// What reaches past the view's sides is cut there by the clipper, as every face before a camera is.
TEST_F(D3dPanel, ARectangleReachingPastTheViewIsClippedToItsSides) {
  drawScreenRect(-50.0f, 470.0f, 700.0f, 900.0f, 0xFF0000FFu);
  ASSERT_FALSE(draws().empty());
  const Bounds b = drawn();
  EXPECT_NEAR(b.minX, gScreenCentreX - 0.5f * static_cast<float>(gViewWidth), 0.05f);
  EXPECT_NEAR(b.maxX, gScreenCentreX + 0.5f * static_cast<float>(gViewWidth), 0.05f);
  EXPECT_NEAR(b.minY, 470.0f, 0.05f);
  EXPECT_NEAR(b.maxY, gScreenCentreY + 0.5f * static_cast<float>(gViewHeight), 0.05f);
}

// The index list holds what the draw before left there: a ribbon's turned quad, or a ground quad with
// one of its triangles. The rectangle still covers its whole box with its own two triangles.
TEST_F(D3dPanel, RectangleAfterOtherDrawsIsStillItsWholeQuad) {
  struct Left {
    const char* what;
    uint16_t list[6];
    int count;
  } cases[] = {{"ribbon", {0, 3, 2, 0, 1, 3}, 6}, {"ground quad, second triangle only", {0, 2, 3, 0, 2, 3}, 3}};
  for (const Left& c : cases) {
    for (int i = 0; i < 6; ++i) indices[i] = c.list[i];
    currIndexNo = c.count;
    dev().calls.clear();
    ASSERT_TRUE(drawScreenRect(10.0f, 10.0f, 19.0f, 19.0f, 0x80FFFFFFu)) << c.what;
    const auto d = draws();
    ASSERT_EQ(d.size(), 1u) << c.what;
    EXPECT_EQ(d[0]->indices.size(), 6u) << c.what;
    const Bounds b = drawn();
    EXPECT_NEAR(b.minX, 10.0f, 0.05f) << c.what;
    EXPECT_NEAR(b.maxX, 19.0f, 0.05f) << c.what;
    EXPECT_NEAR(b.minY, 10.0f, 0.05f) << c.what;
    EXPECT_NEAR(b.maxY, 19.0f, 0.05f) << c.what;
  }
}

TEST_F(D3dPanel, StippledFallBackDrawsEveryRectangleAtHalfStrength) {
  for (uint32_t alpha : {0x00u, 0x40u, 0xFFu}) {
    dev().calls.clear();
    dxStippledAlpha = 1;
    drawScreenRect(10.0f, 10.0f, 19.0f, 19.0f, alpha << 24 | 0x00ABCDEFu);
    const auto d = draws();
    ASSERT_EQ(d.size(), 1u);
    for (uint16_t i : d[0]->indices) EXPECT_EQ(d[0]->vertices[i].color, 0x80ABCDEFu) << alpha;
  }
}

// Corners given the wrong way round make the same two faces, drawn as the other builds' faces are (the
// device culls nothing); the states come back all the same.
TEST_F(D3dPanel, ARectangleGivenRightToLeftCoversTheSameBoxAndRestoresTheStates) {
  drawScreenRect(30.0f, 30.0f, 20.0f, 40.0f, 0xFF000000u);
  ASSERT_EQ(draws().size(), 1u);
  const Bounds b = drawn();
  EXPECT_NEAR(b.minX, 20.0f, 0.05f);
  EXPECT_NEAR(b.maxX, 30.0f, 0.05f);
  EXPECT_EQ(lastState(PRS_ZENABLE), 1u);
  EXPECT_EQ(lastState(PRS_ALPHABLENDENABLE), 0u);
}

// The screens' scene bracket opens and closes the device's scene and sets no state: the editor, its
// choosers and the credits set their own in their steps.
TEST_F(D3dScreens, SceneBracketOpensAndClosesItsOwnSceneOnly) {
  ASSERT_EQ(beginScreenScene(), 1);
  EXPECT_EQ(count(PlatDeviceCall::BeginScene), 1u);
  EXPECT_EQ(count(PlatDeviceCall::SetRenderState), 0u);
  const uint32_t mask = dxColorMask, constant = dxVertexColor;
  endScreenScene();
  EXPECT_EQ(count(PlatDeviceCall::EndScene), 1u);
  EXPECT_EQ(count(PlatDeviceCall::SetRenderState), 0u);
  EXPECT_EQ(dxColorMask, mask);
  EXPECT_EQ(dxVertexColor, constant);

  // A scene the device refuses, one already open among them: nothing 3D this frame, and the open scene
  // is left to the one who opened it.
  dev().calls.clear();
  ASSERT_EQ(beginScene(0), 1);
  EXPECT_EQ(beginScreenScene(), 0);
  endScreenScene();
  EXPECT_EQ(count(PlatDeviceCall::EndScene), 0u);
  endScene();
  EXPECT_EQ(count(PlatDeviceCall::EndScene), 1u);
}

namespace {
// The place in the call list where the screen hook below left the device in other states, and whether
// it has drawn its nested menu frame.
size_t gNestedMark = 0;
bool gNestedDrawn = false;
PlatRecordingDevice* gNestedDevice = nullptr;
void drawNestedMenuFrame() {
  if (gNestedDrawn) return;
  gNestedDrawn = true;
  dxSetRenderState(PRS_SHADEMODE, PSHADE_FLAT);
  dxSetRenderState(PRS_ZWRITEENABLE, 0);
  dxSetRenderState(PRS_ZENABLE, 0);
  dxBeginAdditive();
  dxRgbFromConstant();
  gNestedMark = gNestedDevice->calls.size();
  drawMainMenu();
}
}  // namespace

// Every menu frame, a nested one (drawn from within a menu frame) too, prepares its 3D pass before its
// backdrop: colours from the vertices, Gouraud shading, depth written and tested, no blend.
TEST_F(D3dScreens, EveryMenuFramePreparesItsThreeDimensionalPassANestedOneToo) {
  resetMenuForTests();
  gNestedDrawn = false;
  gNestedDevice = &dev();
  gMenuSceneHook = drawNestedMenuFrame;
  drawMainMenu();
  gMenuSceneHook = nullptr;
  ASSERT_TRUE(gNestedDrawn);
  const std::vector<std::pair<uint32_t, uint32_t>> pass{{PRS_SHADEMODE, PSHADE_GOURAUD},
                                                        {PRS_ZWRITEENABLE, 1},
                                                        {PRS_ZENABLE, 1},
                                                        {PRS_ALPHABLENDENABLE, 0},
                                                        {PRS_COLORKEYENABLE, 0}};
  const auto statesFrom = [&](size_t from) {
    std::vector<std::pair<uint32_t, uint32_t>> out;
    for (size_t i = from; i < dev().calls.size() && out.size() < pass.size(); ++i)
      if (dev().calls[i].kind == PlatDeviceCall::SetRenderState) out.emplace_back(dev().calls[i].a, dev().calls[i].b);
    return out;
  };
  size_t begin = 0;
  while (begin < dev().calls.size() && dev().calls[begin].kind != PlatDeviceCall::BeginScene) ++begin;
  EXPECT_EQ(statesFrom(begin), pass) << "the outermost frame";
  EXPECT_EQ(statesFrom(gNestedMark), pass) << "the nested frame";
  EXPECT_EQ(count(PlatDeviceCall::BeginScene), 1u) << "the nested frame draws in the outer one's scene";
  EXPECT_EQ(dxColorMask & 0x00FFFFFFu, 0x00FFFFFFu);
  resetMenuForTests();
}

// The menu frame holds its scene over the whole frame: the 2D pass is written under the frame lock
// inside it, the scene ends after the unlock and before the frame is shown.
TEST_F(D3dScreens, TheMenuFrameEndsItsSceneAfterTheTwoDimensionalPass) {
  resetMenuForTests();
  drawMainMenu();
  std::vector<PlatDeviceCall::Kind> order;
  for (const PlatDeviceCall& c : dev().calls)
    if (c.kind == PlatDeviceCall::BeginScene || c.kind == PlatDeviceCall::EndScene ||
        c.kind == PlatDeviceCall::ReadFrame || c.kind == PlatDeviceCall::WriteFrame || c.kind == PlatDeviceCall::Flip)
      order.push_back(c.kind);
  const std::vector<PlatDeviceCall::Kind> want = {PlatDeviceCall::BeginScene, PlatDeviceCall::ReadFrame,
                                                  PlatDeviceCall::WriteFrame, PlatDeviceCall::EndScene,
                                                  PlatDeviceCall::Flip};
  EXPECT_EQ(order, want);
  EXPECT_EQ(dxVertexColor, 0xFFFFFFFFu) << "the 2D pass's white constant";
  resetMenuForTests();
}

TEST_F(D3dScreens, InactiveProgramDrawsNoScene) {
  setAppActive(0);
  EXPECT_EQ(beginScreenScene(), 0);
  EXPECT_EQ(count(PlatDeviceCall::BeginScene), 0u);
  setAppActive(1);
  // The first present after reactivation restores the display; then scenes begin again.
  presentFrame();
  EXPECT_EQ(beginScreenScene(), 1);
  endScreenScene();
}

TEST_F(D3dScreens, ScreenReadBackReadsTheFrameAndWritesNothingBack) {
  lockFrameForRead();
  ASSERT_NE(gScreenPtr, nullptr);
  EXPECT_EQ(gScreenPitch, 1280);
  unlockFrameForRead();
  EXPECT_EQ(count(PlatDeviceCall::ReadFrame), 1u);
  EXPECT_EQ(count(PlatDeviceCall::WriteFrame), 0u);
}

class Setap : public ::testing::Test {
 protected:
  // The module's selection is zero when the program starts.
  void SetUp() override { gSetap = SetapSelection{}; }
  void TearDown() override {
    setapUseDevices(nullptr);
    gSetap = SetapSelection{};
  }
  static PlatGlDevice device(const char* name, int index, PlatDeviceKind kind) {
    return PlatGlDevice{name, platMakeDeviceId(index, kind)};
  }
  ScopedTempDir dir_;
  SetapDialog dialog_;
};

TEST_F(Setap, ListsTheDevicesAndPrefersTheLastHardwareOne) {
  const std::vector<PlatGlDevice> devices = {device("OpenGL on /dev/dri/card0", 0, PDEV_GPU),
                                             device("OpenGL on /dev/dri/card1", 1, PDEV_GPU),
                                             device("Software OpenGL (Mesa)", 2, PDEV_SOFTWARE)};
  setapUseDevices(&devices);
  setapInitDialog(dialog_);
  EXPECT_EQ(dialog_.drivers, (std::vector<std::string>{"Primary Display Driver (3D Hardware Support)"}));
  EXPECT_EQ(dialog_.driverSelection, 0);
  EXPECT_EQ(dialog_.devices, (std::vector<std::string>{"OpenGL on /dev/dri/card0", "OpenGL on /dev/dri/card1",
                                                      "Software OpenGL (Mesa)"}));
  EXPECT_EQ(dialog_.deviceSelection, 1);
  ASSERT_FALSE(dialog_.modes.empty());
  EXPECT_EQ(dialog_.modes[0], "640x480x16 bpp (HAL)");
  EXPECT_EQ(dialog_.modeSelection, 0);
  EXPECT_EQ(gSetap.mode.hardware, 1);
  EXPECT_EQ(dialog_.checked[0], 1);
  EXPECT_EQ(gSetap.options[0], 1);

  // The software device: its modes are emulated.
  setapSelectDevice(dialog_, 2);
  EXPECT_EQ(dialog_.modes[0], "640x480x16 bpp (HEL)");
  EXPECT_EQ(gSetap.mode.hardware, 0);
  EXPECT_FALSE(gSetap.deviceIsHardware);
  // A choice out of the list changes nothing.
  setapSelectMode(dialog_, 99);
  EXPECT_EQ(dialog_.modeSelection, 0);
  setapSelectMode(dialog_, 1);
  EXPECT_EQ(gSetap.mode.bitsPerPixel, 32);
}

// A machine with no device to list says so in the dialog's own words, in a box captioned "Setup" (the
// platform layer notes each box it is asked for); the game's debug log gets no line of its own.
std::string gSetapBoxLines;
void keepSetapBoxLines(const char* text) { gSetapBoxLines += text; }

TEST_F(Setap, NoDeviceToListIsShownInTheDialogsWords) {
  openDebugLogs();
  gSetapBoxLines.clear();
  platSetLogSink(keepSetapBoxLines);
  const std::vector<PlatGlDevice> none;
  setapUseDevices(&none);
  setapInitDialog(dialog_);
  platSetLogSink(nullptr);
  closeDebugLogsForTests();
  EXPECT_NE(gSetapBoxLines.find("MessageBox [Setup]: Unable to enumerate DirectDraw drivers\n"), std::string::npos)
      << gSetapBoxLines;
  EXPECT_EQ(dir_.read("DEBUG.LOG").find("Setup: "), std::string::npos) << dir_.read("DEBUG.LOG");
}

TEST_F(Setap, SoftwareOnlyMachineHasSoftwareSupport) {
  const std::vector<PlatGlDevice> devices = {device("Software OpenGL (Mesa)", 0, PDEV_SOFTWARE)};
  setapUseDevices(&devices);
  setapInitDialog(dialog_);
  EXPECT_EQ(dialog_.drivers[0], "Primary Display Driver (3D Software Support)");
  EXPECT_EQ(dialog_.deviceSelection, 0);
  EXPECT_EQ(dialog_.modes[dialog_.modeSelection], "640x480x16 bpp (HEL)");
}

// Apply only marks the choice as taken: the choice is the selection the lists and boxes left, and no
// file is written.
TEST_F(Setap, ApplyMarksTheChoiceAndWritesNothing) {
  const std::string before = "[config]\nLastSidePlayed=1\nGamma=1.000000\n\n[display]\nRenderingMode=2\nDeviceNo=0\n";
  dir_.write("korvane.ini", before);
  const std::vector<PlatGlDevice> devices = {device("Software OpenGL (Mesa)", 0, PDEV_SOFTWARE),
                                             device("OpenGL on /dev/dri/card0", 1, PDEV_GPU)};
  setapUseDevices(&devices);
  setapInitDialog(dialog_);
  EXPECT_FALSE(gSetap.applied);
  setapSelectDevice(dialog_, 0);
  setapSelectMode(dialog_, 1);
  setapCheck(dialog_, SETAP_OPTION1 + 2, true);
  setapCheck(dialog_, SETAP_OPTION1, false);
  setapCheck(dialog_, SETAP_OPTION1 + 9, true);  // no such box
  setapApply();
  EXPECT_TRUE(gSetap.applied);
  EXPECT_EQ(gSetap.device, 0);
  EXPECT_FALSE(gSetap.deviceIsHardware);
  EXPECT_EQ(gSetap.mode.width, 640);
  EXPECT_EQ(gSetap.mode.bitsPerPixel, 32);
  EXPECT_EQ(gSetap.mode.hardware, 0);
  const int options[4] = {0, 0, 1, 0};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(gSetap.options[k], options[k]) << "option " << k + 1;
  EXPECT_EQ(dir_.read("korvane.ini"), before) << "apply stores nothing in the settings file";
  EXPECT_FALSE(dir_.exists("korvane.ini.tmp"));
}

// With no device listed, apply still only marks the (empty) choice: no message, no file.
TEST_F(Setap, NoDeviceIsAppliedAsTheEmptyChoice) {
  const std::vector<PlatGlDevice> none;
  setapUseDevices(&none);
  setapInitDialog(dialog_);
  EXPECT_TRUE(dialog_.devices.empty());
  EXPECT_EQ(dialog_.deviceSelection, -1);
  openDebugLogs();
  setapApply();
  closeDebugLogsForTests();
  EXPECT_TRUE(gSetap.applied);
  EXPECT_EQ(gSetap.device, -1);
  EXPECT_EQ(dir_.read("DEBUG.LOG").find("Setup:"), std::string::npos) << dir_.read("DEBUG.LOG");
  EXPECT_FALSE(dir_.exists("korvane.ini"));
  // Closing forgets the driver's devices and leaves the dialog as it stood.
  const SetapDialog before = dialog_;
  setapClose(dialog_);
  EXPECT_EQ(dialog_.driverSelection, before.driverSelection);
  EXPECT_EQ(dialog_.drivers, before.drivers);
}

// A negative device index (the list's "no selection") clears the device list's selection and ends there:
// the mode list, its selection and the module's choice stay as they were.
TEST_F(Setap, ANegativeDeviceIndexLeavesTheModesAndTheChoice) {
  const std::vector<PlatGlDevice> devices = {device("OpenGL on /dev/dri/card0", 0, PDEV_GPU),
                                             device("Software OpenGL (Mesa)", 1, PDEV_SOFTWARE)};
  setapUseDevices(&devices);
  setapInitDialog(dialog_);
  setapSelectMode(dialog_, 1);
  const std::vector<std::string> modes = dialog_.modes;
  ASSERT_FALSE(modes.empty());
  setapSelectDevice(dialog_, -1);
  EXPECT_EQ(dialog_.deviceSelection, -1);
  EXPECT_EQ(dialog_.modes, modes);
  EXPECT_EQ(dialog_.modeSelection, 1);
  EXPECT_EQ(gSetap.device, 0);
  EXPECT_EQ(gSetap.mode.bitsPerPixel, 32);
  // The mode list still chooses from the device's modes.
  setapSelectMode(dialog_, 0);
  EXPECT_EQ(gSetap.mode.bitsPerPixel, 16);
}

// Closing releases the driver's devices: the lists stay as they were shown, but a device chosen from them
// afterwards finds nothing to take.
TEST_F(Setap, ClosingReleasesTheDevicesAndLeavesTheLists) {
  const std::vector<PlatGlDevice> devices = {device("OpenGL on /dev/dri/card0", 0, PDEV_GPU)};
  setapUseDevices(&devices);
  setapInitDialog(dialog_);
  ASSERT_EQ(gSetap.device, 0);
  const std::vector<std::string> shown = dialog_.devices;
  setapClose(dialog_);
  EXPECT_EQ(dialog_.devices, shown);
  EXPECT_EQ(dialog_.deviceSelection, 0);
  setapSelectDevice(dialog_, 0);
  EXPECT_EQ(gSetap.device, -1);
  EXPECT_TRUE(dialog_.modes.empty());
}

// Opening the dialog ticks option 1; options 2 to 4 and the applied flag keep what an earlier dialog left.
TEST_F(Setap, OpeningTheDialogAgainSetsOnlyOptionOne) {
  const std::vector<PlatGlDevice> devices = {device("Software OpenGL (Mesa)", 0, PDEV_SOFTWARE)};
  setapUseDevices(&devices);
  setapInitDialog(dialog_);
  setapCheck(dialog_, SETAP_OPTION1, false);
  setapCheck(dialog_, SETAP_OPTION1 + 2, true);
  setapApply();
  setapClose(dialog_);
  setapInitDialog(dialog_);
  const int options[4] = {1, 0, 1, 0};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(gSetap.options[k], options[k]) << "option " << k + 1;
  EXPECT_TRUE(gSetap.applied);
  EXPECT_EQ(dialog_.checked[0], 1);
  EXPECT_EQ(dialog_.checked[2], 0) << "a new dialog's box starts unticked";
}

// This machine's list: EGL offers at least Mesa's software renderer, and choosing it makes it the
// selection that apply marks.
TEST_F(Setap, ThisMachineListsMesasSoftwareRenderer) {
  setapInitDialog(dialog_);
  const auto it = std::find(dialog_.devices.begin(), dialog_.devices.end(), "Software OpenGL (Mesa)");
  ASSERT_NE(it, dialog_.devices.end()) << "EGL listed " << dialog_.devices.size() << " devices";
  const int index = static_cast<int>(it - dialog_.devices.begin());
  setapSelectDevice(dialog_, index);
  setapApply();
  EXPECT_TRUE(gSetap.applied);
  EXPECT_EQ(gSetap.device, index);
  EXPECT_FALSE(gSetap.deviceIsHardware);
  EXPECT_FALSE(dir_.exists("korvane.ini"));
}
}  // namespace

namespace {
TEST_F(D3dScreens, ReadBackInsideAWriteLockLeavesThatLockAlone) {
  ASSERT_EQ(lockFrame(), 1);
  gScreenPtr[5] = 0x1234;
  lockFrameForRead();
  unlockFrameForRead();
  // The writer's lock still holds, and its pixels reach the device when it ends.
  EXPECT_TRUE(frameLocked);
  dev().calls.clear();
  unlockFrame();
  EXPECT_EQ(count(PlatDeviceCall::WriteFrame), 1u);
}

// A read lock ended by the writer's unlock leaves no read lock behind: a write lock taken afterwards is
// not taken for it, so the reader's unlock leaves that lock alone and its drawing reaches the frame.
TEST_F(D3dScreens, AReadLockEndedByUnlockFrameLeavesNoReadLockBehind) {
  lockFrameForRead();
  unlockFrame();
  EXPECT_FALSE(frameLocked);
  ASSERT_EQ(lockFrame(), 1);
  gScreenPtr[7] = 0x4321;
  unlockFrameForRead();
  EXPECT_TRUE(frameLocked) << "the writer's lock still holds";
  dev().calls.clear();
  unlockFrame();
  EXPECT_EQ(count(PlatDeviceCall::WriteFrame), 1u) << "what was drawn goes back into the frame";
  lockFrameForRead();
  ASSERT_NE(gScreenPtr, nullptr);
  EXPECT_EQ(gScreenPtr[7], 0x4321);
  unlockFrameForRead();
  EXPECT_FALSE(frameLocked);
}

TEST_F(D3dScreens, FileListFrameTurnsBlendingAndTheDepthTestOffWithAWhiteConstant) {
  struct Case {
    uint8_t stippled;
    uint32_t colour, alpha;
  };
  const uint32_t savedMask = dxColorMask;
  for (const Case c : {Case{0, 0xFFFFFFFFu, 0xFF000000u}, Case{1, 0x80FFFFFFu, 0x80000000u}}) {
    SCOPED_TRACE(static_cast<int>(c.stippled));
    dev().calls.clear();
    dxStippledAlpha = c.stippled;
    drawScreenRect(0.0f, 0.0f, 9.0f, 9.0f, 0x40112233u);
    dxColorMask = 0xFF00FF00u;  // whatever mask the screen finds stays as it is
    EXPECT_EQ(beginFileListFrame(), 1);
    EXPECT_EQ(dxColorMask, 0xFF00FF00u);
    EXPECT_EQ(dxVertexColor, c.colour);
    EXPECT_EQ(dxColorBase(), ~0xFF00FF00u & c.colour);
    EXPECT_EQ(dxColorAlpha(), c.alpha);
    EXPECT_EQ(lastState(PRS_ZENABLE), 0u);
    EXPECT_EQ(lastState(PRS_ALPHABLENDENABLE), 0u);
  }
  dxStippledAlpha = 0;
  dxColorMask = savedMask;
}

TEST_F(D3dScreens, TheBlackoutStateIsTheConstantsWhiteFlatAndUnblended) {
  struct Case {
    uint8_t stippled;
    uint32_t colour, alpha;
  };
  const uint32_t savedMask = dxColorMask;
  for (const Case c : {Case{0, 0xFFFFFFFFu, 0xFF000000u}, Case{1, 0x80FFFFFFu, 0x80000000u}}) {
    SCOPED_TRACE(static_cast<int>(c.stippled));
    drawScreenRect(0.0f, 0.0f, 9.0f, 9.0f, 0x40112233u);
    dev().calls.clear();
    dxStippledAlpha = c.stippled;
    dxColorMask = 0xFF00FF00u;
    gConstantColor = 0x12345678u;
    resetBlackoutState();
    EXPECT_EQ(gConstantColor, c.colour) << "the engine's constant is the device's";
    EXPECT_EQ(dxColorMask, 0xFF000000u) << "only the alpha from the vertices";
    EXPECT_EQ(dxVertexColor, c.colour);
    EXPECT_EQ(dxColorBase(), ~0xFF000000u & c.colour);
    EXPECT_EQ(dxColorAlpha(), c.alpha);
    EXPECT_EQ(lastState(PRS_SHADEMODE), static_cast<uint32_t>(PSHADE_FLAT));
    EXPECT_EQ(lastState(PRS_ALPHABLENDENABLE), 0u);
  }
  dxStippledAlpha = 0;
  dxColorMask = savedMask;
}
}  // namespace

namespace {
InputMessage gameKeyPress(uint32_t key) {
  InputMessage m{};
  m.message = MSG_KEYDOWN;
  m.param = key;
  return m;
}
constexpr uint32_t LETTER_B = KEY_A + 1, LETTER_D = KEY_A + 3;

// Key B steps the blending fall-back round 0..3, but only with the console unlocked and Shift held.
TEST_F(D3dScreens, KeyBCyclesTheBlendingModeUnlockedWithShift) {
  struct Case {
    const char* name;
    bool unlocked, shift;
    int32_t start;
    std::vector<int32_t> after;  // after each press
  } cases[] = {{"unlocked, Shift", true, true, 2, {3, 0, 1, 2, 3}},
               {"no Shift", true, false, 2, {2, 2}},
               {"locked", false, true, 1, {1, 1}}};
  const int lock = qy_lock;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qy_lock = c.unlocked ? 2860521 : 0;
    resetInputStateForTests();
    if (c.shift) {
      InputMessage shift = gameKeyPress(KEY_SHIFT);
      trackInputState(&shift);
    }
    blending_mode = c.start;
    for (int32_t expected : c.after) {
      EXPECT_EQ(dispatchGameInput(gameKeyPress(LETTER_B)), 0);
      EXPECT_EQ(blending_mode, expected);
    }
    EXPECT_TRUE(dev().calls.empty()) << "nothing is shown";
  }
  resetInputStateForTests();
  qy_lock = lock;
}

// Key D reads the last frame back for the picture and writes nothing into the frame, whether or not the
// program has the focus.
TEST_F(D3dScreens, KeyDReadsTheFrameBackForThePicture) {
  const int32_t savedNumber = gScreenshotNumber;
  gScreenshotNumber = 0;
  for (int active : {1, 0}) {
    SCOPED_TRACE(active ? "active" : "in the background");
    setAppActive(active);
    dev().calls.clear();
    EXPECT_EQ(dispatchGameInput(gameKeyPress(LETTER_D)), 0);
    EXPECT_EQ(count(PlatDeviceCall::ReadFrame), 1u);
    EXPECT_EQ(count(PlatDeviceCall::WriteFrame), 0u) << "a read lock gives nothing back";
    EXPECT_EQ(gScreenshotSeries, 0);
  }
  setAppActive(1);
  presentFrame();
  EXPECT_TRUE(dir_.exists("ref00000.tga"));
  EXPECT_TRUE(dir_.exists("ref00001.tga"));
  gScreenshotNumber = savedNumber;
}
}  // namespace
