// The Direct3D-style shop screen on the recording device: its previews inside one scene closed before
// the second 2D pass and the present; the boosters added flat without depth writes; nothing drawn or
// presented in the no-draw mode.
#include "tests/support/shop_fixture.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/d3d_device.h"
#include "render/d3d/dx_internal.h"
#include "robots/parts.h"
#include "ui/overlay_marks.h"

namespace {
class D3dShop : public shoptest::ShopFixture {
 protected:
  bool installDisplay() override {
    dev_ = std::make_unique<PlatRecordingDevice>();
    dxUseDevice(dev_.get());
    platSetDisplayMasks(PlatPixelMasks{0xF800, 0x07E0, 0x001F});
    return true;
  }
  void TearDown() override {
    gNoDrawMode = 0;
    ShopFixture::TearDown();
    dxUseDevice(nullptr);
  }
  std::vector<int> at(PlatDeviceCall::Kind kind) const {
    std::vector<int> out;
    for (size_t i = 0; i < dev_->calls.size(); ++i)
      if (dev_->calls[i].kind == kind) out.push_back(static_cast<int>(i));
    return out;
  }
  std::unique_ptr<PlatRecordingDevice> dev_;
};

TEST_F(D3dShop, PreviewsInOneSceneThenTheOverlayThenThePresent) {
  placeMainBase(0, 10, 10, 1000, 0);
  gPlayers[0]->funds = 5000;
  mouseTo(90, 150);
  dev_->calls.clear();
  drawShopScreen();
  const std::vector<int> begins = at(PlatDeviceCall::BeginScene), ends = at(PlatDeviceCall::EndScene);
  const std::vector<int> draws = at(PlatDeviceCall::Draw), writes = at(PlatDeviceCall::WriteFrame);
  const std::vector<int> flips = at(PlatDeviceCall::Flip);
  ASSERT_EQ(begins.size(), 1u);
  ASSERT_EQ(ends.size(), 1u);
  ASSERT_FALSE(draws.empty());
  ASSERT_EQ(flips.size(), 1u);
  EXPECT_GT(draws.front(), begins[0]);
  EXPECT_LT(draws.back(), ends[0]) << "every preview inside the scene";
  ASSERT_FALSE(writes.empty());
  EXPECT_GT(writes.back(), ends[0]) << "the second 2D pass after the scene";
  EXPECT_LT(writes.back(), flips[0]);
  // The boosters' state block: added, flat, no depth writes, then Gouraud and depth writes again.
  std::vector<std::pair<uint32_t, uint32_t>> s;
  for (const PlatDeviceCall& c : dev_->calls)
    if (c.kind == PlatDeviceCall::SetRenderState) s.emplace_back(c.a, c.b);
  const auto where = [&](uint32_t state, uint32_t value) {
    return std::find(s.begin(), s.end(), std::make_pair(state, value)) - s.begin();
  };
  EXPECT_LT(where(PRS_SHADEMODE, PSHADE_FLAT), static_cast<long>(s.size()));
  EXPECT_LT(where(PRS_ZWRITEENABLE, 0), static_cast<long>(s.size()));
  leaveShop();
}

// The previews' first texture goes to the device whatever slot was current before the frame, and the
// scene ends with the colour from the constant and flat shading.
TEST_F(D3dShop, TheFirstPreviewTextureIsAlwaysSentAndTheSceneEndsFlat) {
  placeMainBase(0, 10, 10, 1000, 0);
  gPlayers[0]->funds = 5000;
  mouseTo(90, 150);
  drawShopScreen();
  const auto firstTexture = [&]() -> long {
    bool inScene = false;
    for (size_t i = 0; i < dev_->calls.size(); ++i) {
      const PlatDeviceCall& c = dev_->calls[i];
      if (c.kind == PlatDeviceCall::BeginScene) inScene = true;
      if (!inScene) continue;
      if (c.kind == PlatDeviceCall::Draw) return -1;  // drawn before any texture was sent
      if (c.kind == PlatDeviceCall::SetRenderState && c.a == PRS_TEXTUREHANDLE && c.b != 0) return c.b;
    }
    return -1;
  };
  const long handle = firstTexture();
  ASSERT_GT(handle, 0);
  int slot = -1;
  for (int i = 0; i < DX_TEXTURE_SLOTS && slot < 0; ++i)
    if (dxTextureHandles[i] == static_cast<uint32_t>(handle)) slot = i;
  ASSERT_GE(slot, 0);
  // That slot current before the next frame: the frame still sends it first.
  lastTextureNo = slot;
  dev_->calls.clear();
  drawShopScreen();
  EXPECT_EQ(firstTexture(), handle);
  uint32_t shade = 0;
  bool ended = false;
  for (const PlatDeviceCall& c : dev_->calls) {
    if (c.kind == PlatDeviceCall::EndScene) ended = true;
    if (!ended && c.kind == PlatDeviceCall::SetRenderState && c.a == PRS_SHADEMODE) shade = c.b;
  }
  EXPECT_EQ(shade, uint32_t{PSHADE_FLAT});
  EXPECT_EQ(dxColorMask & 0x00FFFFFFu, 0u) << "the colour from the constant";
  leaveShop();
}

TEST_F(D3dShop, TheNoDrawModeDrawsAndPresentsNothing) {
  gNoDrawMode = 1;
  dev_->calls.clear();
  drawShopScreen();
  EXPECT_TRUE(at(PlatDeviceCall::Draw).empty());
  EXPECT_TRUE(at(PlatDeviceCall::BeginScene).empty());
  EXPECT_TRUE(at(PlatDeviceCall::Flip).empty());
  gNoDrawMode = 0;
  leaveShop();
}
// Cube legs are drawn in the large preview by the shared legs model, flat in white; the head beside them
// and everything after are Gouraud-shaded again.
TEST_F(D3dShop, CubeLegsAreDrawnFlatInWhiteBesideAGouraudHead) {
  placeMainBase(0, 10, 10, 1000, 0);
  gPlayers[0]->funds = 5000;
  ASSERT_TRUE(enterShop());
  showHint(nullptr);
  gShopHeadSlot = 2, gShopHeadDef = gSideHeads[2];
  gShopLegsSlot = 3, gShopLegsDef = gSideLegs[3];
  LegsDefinition* legs = gLegsDefs[gShopLegsDef];
  ASSERT_NE(legs, nullptr);
  ASSERT_NE(legs->model, nullptr);
  const int32_t savedDesc = legs->Desc;
  legs->Desc = 215;
  gCubeModel = legs->model;  // stands in for the cube
  dev_->calls.clear();
  drawShopScreen();
  legs->Desc = savedDesc;
  gCubeModel = nullptr;
  // From the boosters on (drawn without depth writes) to the scene's end: the shading at each draw of the
  // large preview, run by run.
  size_t from = 0;
  for (size_t i = 0; i < dev_->calls.size(); ++i) {
    const PlatDeviceCall& c = dev_->calls[i];
    if (c.kind == PlatDeviceCall::SetRenderState && c.a == PRS_ZWRITEENABLE && c.b == 0) from = i;
  }
  uint32_t shade = PSHADE_GOURAUD, zwrite = 0;
  std::vector<uint32_t> runs;
  for (size_t i = from; i < dev_->calls.size(); ++i) {
    const PlatDeviceCall& c = dev_->calls[i];
    if (c.kind == PlatDeviceCall::EndScene) break;
    if (c.kind == PlatDeviceCall::SetRenderState && c.a == PRS_SHADEMODE) shade = c.b;
    if (c.kind == PlatDeviceCall::SetRenderState && c.a == PRS_ZWRITEENABLE) zwrite = c.b;
    if (c.kind == PlatDeviceCall::Draw && zwrite == 1 && (runs.empty() || runs.back() != shade)) runs.push_back(shade);
  }
  EXPECT_EQ(runs, (std::vector<uint32_t>{PSHADE_FLAT, PSHADE_GOURAUD})) << "the legs flat, then the head";
  EXPECT_EQ(gConstantColor, 0x00FFFFFFu) << "the cube legs' white stays" << std::hex << gConstantColor;
  leaveShop();
}

// After the composed robot the constant is the boosters' 0xFFFFFFFF (0x80FFFFFF under the stippled
// fall-back, which the end of their blend does not take back): the robot's legs and head set none.
TEST_F(D3dShop, TheRobotPreviewLeavesTheBoostersConstant) {
  placeMainBase(0, 10, 10, 1000, 0);
  gPlayers[0]->funds = 5000;
  ASSERT_TRUE(enterShop());
  gShopHeadSlot = 2, gShopHeadDef = gSideHeads[2];
  gShopLegsSlot = 1, gShopLegsDef = gSideLegs[1];
  ASSERT_NE(gLegsDefs[gShopLegsDef], nullptr);
  ASSERT_NE(gLegsDefs[gShopLegsDef]->Desc, 215);
  struct Restore {
    bool blending = noBlending, stippled = stipple;
    ~Restore() { noBlending = blending, stipple = stippled; }
  } restore;
  for (const bool fallBack : {false, true}) {
    SCOPED_TRACE(fallBack ? "stippled" : "blended");
    noBlending = stipple = fallBack;
    dxSetConstantColor(0x12345678u);
    drawShopScreen();
    const uint32_t expected = fallBack ? 0x80FFFFFFu : 0xFFFFFFFFu;
    EXPECT_EQ(gConstantColor, expected) << std::hex << gConstantColor;
    EXPECT_EQ(dxConstantColour(), expected) << std::hex << dxConstantColour();
  }
  leaveShop();
}

// The constant colour is the device's in this build: the first 2D pass sets none, so a frame whose scene
// cannot begin leaves the constant as it was.
TEST_F(D3dShop, AFrameWithoutItsSceneLeavesTheConstant) {
  placeMainBase(0, 10, 10, 1000, 0);
  dev_->failBeginScene = true;
  dxSetConstantColor(0x12345678u);
  dev_->calls.clear();
  drawShopScreen();
  dev_->failBeginScene = false;
  EXPECT_TRUE(at(PlatDeviceCall::Draw).empty()) << "no preview drawn";
  EXPECT_EQ(gConstantColor, 0x12345678u) << std::hex << gConstantColor;
  dxSetConstantColor(0xFFFFFFFFu);
  leaveShop();
}
}  // namespace
