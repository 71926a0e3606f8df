// Golden frames of the shop screen (with and without funds), the small map and the overlay marks.
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "battlefield/obstacle_hooks.h"
#include "core/lang.h"
#include "core/log.h"
#include "logic/world_hooks.h"
#include "core/startup.h"
#include "engine3d/animat_shading.h"
#include "engine3d/camera.h"
#include "engine3d/clip.h"
#include "engine3d/animat.h"
#include "engine3d/materials.h"
#include "platform/input.h"
#include "platform/platform.h"
#include "platform/window.h"
#include "render/render.h"
#include "render/soft/soft_internal.h"
#include "tests/support/cursor_pictures.h"
#include "tests/logic/world_fixture.h"
#include "tests/support/font_fixture.h"
#include "tests/support/golden.h"
#include "tests/support/shop_fixture.h"
#include "tools/formats/interface_pictures.h"
#include "tools/formats/pcx_writer.h"
#include "tools/formats/mesh_writer.h"
#include "tools/formats/msa_writer.h"
#include "tools/formats/part_models.h"
#include "tools/formats/animat_models.h"
#include "tools/formats/png_writer.h"
#include "ui/door.h"
#include "ui/draw2d.h"
#include "ui/gameplay.h"
#include "ui/logicgfx.h"
#include "ui/main_window.h"
#include "ui/overlay_marks.h"
#include "ui/shop.h"
#include "ui/small_map.h"
#include "ui/view.h"
#include "tests/support/test_paths.h"


namespace {
class ShopMapGolden : public shoptest::ShopFixture {
 protected:
  void SetUp() override {
    ShopFixture::SetUp();
    // The renderer's settings as the sample adjust.ini gives them.
    nommx_light_mult = 1.0f;
    wuc_zbuffer_multiplicator = 12.0f;
  }
  void expectFrameGolden(const std::string& name) {
    const std::vector<uint8_t> rgb = lastFrameRgb();
    ASSERT_EQ(rgb.size(), 640u * 480u * 3u);
    const GoldenCheck g = checkGoldenPicture(std::string(KV_SOURCE_DIR) + "/tests/ui/golden/" + name + ".png",
                                             std::string(KV_BUILD_DIR) + "/ui_failures", name, 640, 480, rgb);
    if (g.result == GoldenResult::Updated) GTEST_SKIP() << g.message;
    if (g.result == GoldenResult::Mismatch) FAIL() << g.message;
  }
};
}  // namespace

TEST_F(ShopMapGolden, ShopWithFunds) {
  placeMainBase(0, 10, 10, 1000, 0);
  gPlayers[0]->funds = 5000;
  mouseTo(90, 150);  // resting on head slot 1: its tooltip shows
  shopFrames(4);
  shopPromptOrdered();
  for (int i = 0; i < 12; ++i) drawShopScreen();
  leaveShop();
  expectFrameGolden("shop-with-funds");
}

TEST_F(ShopMapGolden, ShopWithoutFunds) {
  placeMainBase(0, 10, 10, 1000, 0);
  gPlayers[0]->funds = 0;
  mouseTo(320, 120);  // over the preview: no tooltip
  shopFrames(4);
  shopPromptRefused();
  for (int i = 0; i < 20; ++i) drawShopScreen();
  leaveShop();
  expectFrameGolden("shop-without-funds");
}

TEST_F(ShopMapGolden, RowsWithoutAPartStayEmpty) {
  placeMainBase(0, 10, 10, 1000, 0);
  for (int i = 5; i < 8; ++i) gSideHeads[i] = i == 5 ? -1 : (i == 6 ? 250 : 9999);  // none, past the catalogue
  gSideHeadCount[0] = 5;
  mouseTo(170, 246);  // resting on an empty row: no tooltip, no fault
  shopFrames(3);
  const std::vector<uint16_t>& f = platLastFrame();
  ASSERT_EQ(f.size(), 640u * 480u);
  auto windowPainted = [&](const ShopSlot& s) {
    int n = 0;
    for (int y = s.y1 + 4; y < s.y2 - 3; ++y)
      for (int x = s.x1 + 4; x < s.x2 - 3; ++x) n += f[static_cast<size_t>(y) * 640 + x] != 0;
    return n;
  };
  EXPECT_GT(windowPainted(gShopHeadSlots[1]), 20) << "a row with a part shows its model";
  for (int i = 5; i < 8; ++i) EXPECT_EQ(windowPainted(gShopHeadSlots[i]), 0) << "row " << i;
  // Choosing a broken row leaves no part: the preview and the price stay empty, nothing fails.
  gShopHeadSlot = 6, gShopHeadDef = shopSidePart(gSideHeads, 0, 6);
  ASSERT_EQ(gShopHeadDef, -1);
  drawShopScreen();
  leaveShop();
}

// In the no-draw mode (a played-back keys.log with Q) the shop's frame draws and presents nothing: the
// logic goes on behind it, the picture on screen stays the last one shown.
TEST_F(ShopMapGolden, TheNoDrawModeDrawsAndPresentsNothing) {
  placeMainBase(0, 10, 10, 1000, 0);
  gPlayers[0]->funds = 5000;
  mouseTo(90, 150);
  shopFrames(2);
  const std::vector<uint16_t> shown = platLastFrame();
  const uint32_t presents = platPresentCount();
  gNoDrawMode = 1;
  mouseTo(300, 300);
  for (int i = 0; i < 3; ++i) drawShopScreen();
  gNoDrawMode = 0;
  EXPECT_EQ(platPresentCount(), presents);
  EXPECT_TRUE(platLastFrame() == shown);
  leaveShop();
}

// A prompt types itself out one character a frame and is gone after 30 frames, however long it is.
TEST_F(ShopMapGolden, TheShopPromptVanishesAfterThirtyFrames) {
  placeMainBase(0, 10, 10, 1000, 0);
  gPlayers[0]->funds = 5000;
  mouseTo(320, 120);
  shopFrames(1);
  shopPromptOrdered();
  int frames = 0;
  while (gShopPromptCount >= 0 && frames < 100) {
    drawShopScreen();
    ++frames;
  }
  EXPECT_EQ(frames, 30);
  leaveShop();
}

// The cursor leaves no image behind: one frame after it moved on, the place where it stood shows the shop
// again, whichever of its two records the cursor filled there.
TEST_F(ShopMapGolden, TheCursorLeavesNoImageBehind) {
  placeMainBase(0, 10, 10, 1000, 0);
  const int ax = 600, ay = 440, bx = 560, by = 20;
  auto regionAt = [](int x, int y) {
    const std::vector<uint16_t>& f = platLastFrame();
    std::vector<uint16_t> r;
    for (int row = y - 2; row < y + 30; ++row)
      for (int col = x - 2; col < x + 30; ++col) r.push_back(f[static_cast<size_t>(row) * 640 + col]);
    return r;
  };
  // The cursor pictures, which the shop's frames draw at the mouse.
  const kv_formats::IndexedPicture arrow = kv_formats::cursorPicture(1);
  const std::vector<uint8_t> pcx = kv_formats::writePcx8(32, 32, arrow.indices, arrow.palette);
  for (const char* name : {"mouse1", "mouse2", "mouse", "mouse3", "mouse4", "ar_lft", "ar_rgt"})
    dir_->write(std::string("effect/") + name + ".pcx", std::string(pcx.begin(), pcx.end()));
  LoadMouseSprites();
  for (int parity = 0; parity < 2; ++parity) {
    // Another screen's odd number of cursor draws leaves the cursor's records out of step with the shop's.
    if (parity) gCursorHistoryNext ^= 1;
    mouseTo(bx, by);
    shopFrames(4);  // past the whole repaints
    // The door (which hides the cursor) stands open: the logic that would open it does not run here.
    const auto doorWas = gDoor.active;
    gDoor.active = 0;
    drawShopScreen();
    const std::vector<uint16_t> clean = regionAt(ax, ay);
    mouseTo(ax, ay);
    drawShopScreen();
    EXPECT_NE(regionAt(ax, ay), clean) << "the cursor is not drawn";
    mouseTo(bx, by);
    drawShopScreen();
    EXPECT_EQ(regionAt(ax, ay), clean) << "parity " << parity;
    gDoor.active = doorWas;
    leaveShop();
  }
  releaseCursorPictures();
}

// A renderer that had its surfaces back makes the shop repaint the whole picture.
TEST_F(ShopMapGolden, ARestoredRendererRepaintsTheWholeShop) {
  placeMainBase(0, 10, 10, 1000, 0);
  mouseTo(320, 120);
  shopFrames(5);
  ASSERT_EQ(gShopFullRedraw, 0);
  const size_t at = static_cast<size_t>(470) * 640 + 20;
  const uint16_t shown = platLastFrame()[at];
  gFrameBuffer[at] = static_cast<uint16_t>(shown ^ 0xFFFF);  // what a lost surface might hold
  gRendererRestored = 1;
  drawShopScreen();
  EXPECT_EQ(gRendererRestored, 0);
  EXPECT_EQ(gShopFullRedraw, 3);
  drawShopScreen();
  EXPECT_EQ(platLastFrame()[at], shown);
  leaveShop();
}
