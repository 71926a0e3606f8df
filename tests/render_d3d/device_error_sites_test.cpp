// The Direct3D-style build's error report of a refused texture selection names the place the drawing
// module gives it (its file, line and call text), not where the renderer happens to make the call.
#include "tests/render_d3d/d3d_box_fixture.h"

#include <string>

#include "engine3d/materials.h"
#include "engine3d/pixel_format.h"
#include "engine3d/texture_slots.h"
#include "tests/support/fatal_capture.h"

namespace device_error_sites_test {
// DDERR_SURFACELOST: the report prints its low 16 bits, 450.
constexpr uint32_t SURFACE_LOST = 0x887601C2u;

std::string report(const char* file, int line, const char* text) {
  return std::string(file) + " (" + std::to_string(line) + ") " + text + " Error code 450: " +
         dxErrorName(static_cast<int32_t>(SURFACE_LOST)) + ": \n";
}

class D3dErrorSites : public D3dBoxMesh {
 protected:
  void SetUp() override {
    D3dBoxMesh::SetUp();
    dev().textureHandleResult = static_cast<int32_t>(SURFACE_LOST);
  }
  void TearDown() override {
    dev().textureHandleResult = 0;
    D3dBoxMesh::TearDown();
  }
  // The next selection goes to the device.
  static void forgetTexture() {
    lastTextureNo = -1;
    gCurrentTexture = -1;
  }
};

TEST_F(D3dErrorSites, TheMeshDrawingsReportFromTheirOwnLines) {
  const char* text = "device->SetRenderState(D3DRENDERSTATE_TEXTUREHANDLE,dxTextureHandles[lastTextureNo])";
  struct Case {
    const char* name;
    int pass;  // -1: Draw
    int line;
  } cases[] = {{"Draw", -1, 718}, {"DrawPass", 0, 253}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FatalCapture fatal;
    forgetTexture();
    if (c.pass < 0) box_.mesh.Draw();
    else box_.mesh.DrawPass(c.pass);
    dxFlushTriangles();
    EXPECT_GE(fatal.exitCount(), 1);
    EXPECT_EQ(fatal.fatalMessage(), report("..\\geom", c.line, text));
  }
}

// A selection outside those drawings does not borrow their place: the scope ends with the drawing.
TEST_F(D3dErrorSites, ASelectionAfterTheDrawingReportsFromTheRenderer) {
  FatalCapture fatal;
  forgetTexture();
  box_.mesh.Draw();
  fatal.fatalMessage();
  forgetTexture();
  selectTexture(0);
  const std::string message = fatal.fatalMessage();
  EXPECT_EQ(message.find("..\\geom"), std::string::npos) << message;
  EXPECT_NE(message.find(" device->SetRenderState(D3DRENDERSTATE_TEXTUREHANDLE,dxTextureHandles[slot]) Error code 450: "),
            std::string::npos)
      << message;
}

// Nested places: the inner one reports while it lasts, the outer one again after it.
TEST_F(D3dErrorSites, NestedPlacesReportTheInnermost) {
  static constexpr DxCallSite OUTER{"..\\outer", 10, "outer()"}, INNER{"inner", 20, "inner()"};
  FatalCapture fatal;
  const TextureSelectionSite outer(OUTER);
  {
    const TextureSelectionSite inner(INNER);
    forgetTexture();
    selectTexture(0);
    EXPECT_EQ(fatal.fatalMessage(), report("inner", 20, "inner()"));
  }
  forgetTexture();
  selectTexture(0);
  EXPECT_EQ(fatal.fatalMessage(), report("..\\outer", 10, "outer()"));
}
// The texture memory query reports from the support module's line.
TEST_F(D3dErrorSites, ARefusedMemoryQueryReportsFromTheSupportModule) {
  FatalCapture fatal;
  dxGetVideoMemory();
  EXPECT_EQ(fatal.exitCount(), 0);
  dev().textureMemoryResult = static_cast<int32_t>(SURFACE_LOST);
  dxGetVideoMemory();
  dev().textureMemoryResult = 0;
  EXPECT_EQ(fatal.fatalMessage(),
            report("dxsupp", 71, "directDraw2->GetAvailableVidMem(&dc,(LPDWORD)&mtotal,(LPDWORD)&mfree)"));
}
// The display's start-up states and the second texture memory query report with the calls' own texts.
class SecondMemoryQueryRefused : public PlatRecordingDevice {
 public:
  int32_t AvailableTextureMemory(uint32_t* total, uint32_t* free) override {
    if (++queries_ == 2) return static_cast<int32_t>(SURFACE_LOST);
    return PlatRecordingDevice::AvailableTextureMemory(total, free);
  }

 private:
  int queries_ = 0;
};

TEST_F(D3dErrorSites, TheDisplaysOwnChecksQuoteTheirCalls) {
  const auto reopen = [&] {
    closeDisplay();
    dxUseDevice(&dev());
    writeSampleVideoSettings();
    openDisplay();
  };
  {
    FatalCapture fatal;
    reopen();
    dev().textureHandleResult = 0;
    EXPECT_NE(fatal.fatalMessage().find(" device->SetRenderState(D3DRENDERSTATE_TEXTUREHANDLE,NULL) Error code 450: "),
              std::string::npos);
  }
  {
    FatalCapture fatal;
    dev().stateResult = static_cast<int32_t>(SURFACE_LOST);
    dev().failingState = PRS_SPECULARENABLE;
    reopen();
    dev().stateResult = 0;
    EXPECT_NE(fatal.fatalMessage().find(" device->SetRenderState(D3DRENDERSTATE_SPECULARENABLE,FALSE) Error code 450: "),
              std::string::npos);
  }
  {
    SecondMemoryQueryRefused second;
    PlatD3DDevice* const open = device;
    device = &second;
    FatalCapture fatal;
    dxEnumTextureFormats();
    device = open;
    EXPECT_NE(fatal.fatalMessage().find(
                  " directDraw2->GetAvailableVidMem(&dc,(LPDWORD)&total,(LPDWORD)&free) Error code 450: "),
              std::string::npos);
  }
}
// Running out of memory, of video memory, or of video memory for the depth buffer: the player sees the
// out-of-memory message (text 1002), not a report naming the code.
TEST(D3dOutOfMemory, EveryMemoryShortageShowsTheMemoryMessage) {
  for (const uint32_t code : {0x8007000Eu, 0x8876017Cu, 0x887602EAu}) {
    SCOPED_TRACE(code);
    FatalCapture fatal;
    dxCheckResult(static_cast<int32_t>(code), 3);
    EXPECT_EQ(fatal.exitCount(), 1);
    EXPECT_EQ(fatal.fatalMessage().find(dxErrorName(static_cast<int32_t>(code))), std::string::npos)
        << fatal.fatalMessage();
  }
}
// The Direct3D-style build names its failures from its own table: the texture-locked code with its
// underscore, and the further Direct3D codes the other builds do not know.
TEST(D3dErrorNames, TheBuildsOwnTable) {
  EXPECT_STREQ(dxErrorName(static_cast<int32_t>(0x887602D7u)), "D3DERR_TEXTURE_LOCKED");
  EXPECT_STREQ(dxErrorName(static_cast<int32_t>(0x887602C3u)), "D3DERR_DEVICEAGGREGATED");
  EXPECT_STREQ(dxErrorName(static_cast<int32_t>(0x887602EAu)), "D3DERR_ZBUFF_NEEDS_VIDEOMEMORY");
  EXPECT_STREQ(dxErrorName(static_cast<int32_t>(0x887602D8u)), "D3DERR_TEXTURE_NOT_LOCKED");
}
}  // namespace device_error_sites_test
