// The screens outside the battle in the Direct3D-style build on the recording device: the menus'
// translucent rectangles, the screens' scene brackets; and the set-up dialog's lists and its choice in
// korvane.ini.
#include "tests/render_d3d/d3d_fixture.h"

#include "core/ini.h"
#include "core/log.h"
#include "render/activation.h"
#include "render/d3d/setap.h"

#include <algorithm>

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

TEST_F(D3dScreens, RectangleIsOneBlendedQuadOverTheSceneWithItsColour) {
  ASSERT_TRUE(drawScreenRect(10.4f, 20.0f, 19.6f, 29.0f, 0x40112233u));
  const auto d = draws();
  ASSERT_EQ(d.size(), 1u);
  ASSERT_EQ(d[0]->vertices.size(), 4u);
  EXPECT_EQ(d[0]->indices, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));
  // The software build's blend covers the rounded corners inclusive: pixels 10..20 and 20..29.
  EXPECT_FLOAT_EQ(d[0]->vertices[0].sx, 10.0f);
  EXPECT_FLOAT_EQ(d[0]->vertices[0].sy, 20.0f);
  EXPECT_FLOAT_EQ(d[0]->vertices[2].sx, 21.0f);
  EXPECT_FLOAT_EQ(d[0]->vertices[2].sy, 30.0f);
  for (const PlatTLVertex& v : d[0]->vertices) EXPECT_EQ(v.color, 0x40112233u);
  // Drawn without the depth test, blended by its alpha, untextured and flat.
  EXPECT_EQ(stateAtDraw(PRS_ZENABLE), 0u);
  EXPECT_EQ(stateAtDraw(PRS_ALPHABLENDENABLE), 1u);
  EXPECT_EQ(stateAtDraw(PRS_SRCBLEND), static_cast<uint32_t>(PBLEND_SRCALPHA));
  EXPECT_EQ(stateAtDraw(PRS_DESTBLEND), static_cast<uint32_t>(PBLEND_INVSRCALPHA));
  EXPECT_EQ(stateAtDraw(PRS_TEXTUREHANDLE), 0u);
  EXPECT_EQ(stateAtDraw(PRS_SHADEMODE), static_cast<uint32_t>(PSHADE_FLAT));
  // Afterwards the depth test is on again and blending off.
  EXPECT_EQ(lastState(PRS_ZENABLE), 1u);
  EXPECT_EQ(lastState(PRS_ALPHABLENDENABLE), 0u);
  EXPECT_EQ(dxVertexColor, 0x40112233u);
}

// The shared index list holds what the draw before left there: a ribbon's turned quad, or a ground quad
// with one of its triangles. The rectangle still covers its whole box with its own two triangles.
TEST_F(D3dScreens, RectangleAfterOtherDrawsIsStillItsWholeQuad) {
  struct Left {
    const char* what;
    uint16_t list[6];
    int count;
  } cases[] = {{"ribbon", {0, 3, 2, 0, 1, 3}, 6}, {"ground quad, second triangle only", {0, 2, 3, 0, 2, 3}, 3}};
  for (const Left& c : cases) {
    for (int i = 0; i < 6; ++i) indices[i] = c.list[i];
    currIndexNo = c.count;
    dev().calls.clear();
    ASSERT_TRUE(drawScreenRect(0.0f, 0.0f, 9.0f, 9.0f, 0x80FFFFFFu)) << c.what;
    const auto d = draws();
    ASSERT_EQ(d.size(), 1u) << c.what;
    EXPECT_EQ(d[0]->indices, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3})) << c.what;
  }
}

TEST_F(D3dScreens, StippledFallBackDrawsEveryRectangleAtHalfStrength) {
  for (uint32_t alpha : {0x00u, 0x40u, 0xFFu}) {
    dev().calls.clear();
    dxStippledAlpha = 1;
    drawScreenRect(0.0f, 0.0f, 9.0f, 9.0f, alpha << 24 | 0x00ABCDEFu);
    const auto d = draws();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0]->vertices[0].color, 0x80ABCDEFu) << alpha;
  }
}

TEST_F(D3dScreens, EmptyRectangleDrawsNothingButRestoresTheStates) {
  drawScreenRect(30.0f, 30.0f, 20.0f, 40.0f, 0xFF000000u);
  EXPECT_TRUE(draws().empty());
  EXPECT_EQ(lastState(PRS_ZENABLE), 1u);
}

TEST_F(D3dScreens, SceneBracketOpensAndClosesItsOwnSceneOnly) {
  ASSERT_EQ(beginScreenScene(), 1);
  EXPECT_EQ(count(PlatDeviceCall::BeginScene), 1u);
  EXPECT_EQ(lastState(PRS_ZENABLE), 1u);
  EXPECT_EQ(lastState(PRS_ZWRITEENABLE), 1u);
  EXPECT_EQ(lastState(PRS_SHADEMODE), static_cast<uint32_t>(PSHADE_GOURAUD));
  endScreenScene();
  EXPECT_EQ(count(PlatDeviceCall::EndScene), 1u);
  EXPECT_EQ(dxVertexColor, 0xFFFFFFFFu);

  // A scene the game frame left open is drawn into and left open.
  dev().calls.clear();
  ASSERT_EQ(beginScene(0), 1);
  ASSERT_EQ(beginScreenScene(), 1);
  endScreenScene();
  EXPECT_EQ(count(PlatDeviceCall::EndScene), 0u);
  endScene();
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
  void TearDown() override { setapUseDevices(nullptr); }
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

// A machine with no device to list says so in the dialog's own words.
TEST_F(Setap, NoDeviceToListIsShownInTheDialogsWords) {
  openDebugLogs();
  const std::vector<PlatGlDevice> none;
  setapUseDevices(&none);
  setapInitDialog(dialog_);
  closeDebugLogsForTests();
  EXPECT_NE(dir_.read("DEBUG.LOG").find("Setup: Unable to enumerate DirectDraw drivers\n"), std::string::npos)
      << dir_.read("DEBUG.LOG");
}

TEST_F(Setap, SoftwareOnlyMachineHasSoftwareSupport) {
  const std::vector<PlatGlDevice> devices = {device("Software OpenGL (Mesa)", 0, PDEV_SOFTWARE)};
  setapUseDevices(&devices);
  setapInitDialog(dialog_);
  EXPECT_EQ(dialog_.drivers[0], "Primary Display Driver (3D Software Support)");
  EXPECT_EQ(dialog_.deviceSelection, 0);
  EXPECT_EQ(dialog_.modes[dialog_.modeSelection], "640x480x16 bpp (HEL)");
}

TEST_F(Setap, AppliedChoiceReachesKorvaneIni) {
  dir_.write("korvane.ini", "[config]\nLastSidePlayed=1\nGamma=1.000000\n\n[display]\nRenderingMode=2\nDeviceNo=0\n");
  const std::vector<PlatGlDevice> devices = {device("Software OpenGL (Mesa)", 0, PDEV_SOFTWARE),
                                             device("OpenGL on /dev/dri/card0", 1, PDEV_GPU)};
  setapUseDevices(&devices);
  setapInitDialog(dialog_);
  setapSelectDevice(dialog_, 0);
  setapSelectMode(dialog_, 1);
  setapCheck(dialog_, SETAP_OPTION1 + 2, true);
  setapCheck(dialog_, SETAP_OPTION1, false);
  setapCheck(dialog_, SETAP_OPTION1 + 9, true);  // no such box
  ASSERT_TRUE(setapApply(dialog_, "korvane.ini"));
  EXPECT_TRUE(gSetap.applied);
  IniFile ini("korvane.ini");
  ini.SelectSection("config");
  EXPECT_EQ(ini.GetInt("LastSidePlayed", 0), 1);
  ini.SelectSection("display");
  EXPECT_EQ(ini.GetInt("RenderingMode", -1), 1);
  EXPECT_EQ(ini.GetInt("DeviceNo", -1), 0);
  ini.SelectSection("setup");
  char text[64] = {};
  ini.GetString("Device", text, sizeof text, "");
  EXPECT_STREQ(text, "guid:4B560002000000000000000000000000");
  ini.GetString("DeviceName", text, sizeof text, "");
  EXPECT_STREQ(text, "Software OpenGL (Mesa)");
  EXPECT_EQ(ini.GetInt("Width", 0), 640);
  EXPECT_EQ(ini.GetInt("BitsPerPixel", 0), 32);
  EXPECT_EQ(ini.GetInt("Hardware", -1), 0);
  EXPECT_EQ(ini.GetInt("Option1", -1), 0);
  EXPECT_EQ(ini.GetInt("Option2", -1), 0);
  EXPECT_EQ(ini.GetInt("Option3", -1), 1);
  EXPECT_EQ(ini.GetInt("Option4", -1), 0);
}

TEST_F(Setap, NoDeviceMeansNothingToApply) {
  const std::vector<PlatGlDevice> none;
  setapUseDevices(&none);
  setapInitDialog(dialog_);
  EXPECT_TRUE(dialog_.devices.empty());
  EXPECT_EQ(dialog_.deviceSelection, -1);
  EXPECT_FALSE(setapApply(dialog_, "korvane.ini"));
  EXPECT_FALSE(dir_.exists("korvane.ini"));
  setapClose(dialog_);
  EXPECT_EQ(dialog_.driverSelection, -1);
}

// This machine's list: EGL offers at least Mesa's software renderer, and choosing it reaches the file.
TEST_F(Setap, ThisMachineListsMesasSoftwareRenderer) {
  setapInitDialog(dialog_);
  const auto it = std::find(dialog_.devices.begin(), dialog_.devices.end(), "Software OpenGL (Mesa)");
  ASSERT_NE(it, dialog_.devices.end()) << "EGL listed " << dialog_.devices.size() << " devices";
  setapSelectDevice(dialog_, static_cast<int>(it - dialog_.devices.begin()));
  ASSERT_TRUE(setapApply(dialog_, "korvane.ini"));
  IniFile ini("korvane.ini");
  ini.SelectSection("setup");
  char text[64] = {};
  ini.GetString("DeviceName", text, sizeof text, "");
  EXPECT_STREQ(text, "Software OpenGL (Mesa)");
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
