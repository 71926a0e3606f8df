// Golden frames of the menu screens drawn by the software renderer from the generated data: the main
// menu, the side and difficulty screens, the mission menu, the options page, the research shop and the
// two save-slot selectors.
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battlefield/level_data.h"
#include "core/adjust.h"
#include "core/log.h"
#include "core/startup.h"
#include "core/tables.h"
#include "core/vfs.h"
#include "engine3d/animat_shading.h"
#include "engine3d/camera.h"
#include "engine3d/materials.h"
#include "engine3d/texture_slots.h"
#include "engine3d/clip.h"
#include "engine3d/menu_scene.h"
#include "frontend/camera_sequence.h"
#include "frontend/menu.h"
#include "frontend/menu_screens.h"
#include "platform/platform.h"
#include "platform/window.h"
#include "render/render.h"
#include "render/soft/soft_internal.h"
#include "robots/save_slots.h"
#include "tests/frontend/frame_golden.h"
#include "tests/support/font_fixture.h"
#include "tests/support/golden.h"
#include "tests/support/test_support.h"
#include "tools/formats/png_writer.h"
#include "ui/camera_control.h"
#include "ui/door.h"
#include "ui/fonts.h"
#include "ui/main_window.h"
#include "ui/view.h"

namespace {
class MenuGolden : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::make_unique<ScopedTempDir>();
    ASSERT_TRUE(mountBuildDataPack(*dir_)) << "the generated data pack is needed";
    dir_->write("adjust.ini", readWholeFile(KV_BUILD_DIR "/DATA/adjust.ini"));
    // The scenes' light files lie beside the pack.
    for (const auto& e : std::filesystem::directory_iterator(KV_BUILD_DIR "/DATA/effect"))
      dir_->write("effect/" + e.path().filename().string(), readWholeFile(e.path().string()));
    loadAdjustables(ADJUST_READ_ONLY);
    ASSERT_GT(menu_fade_speed, 0.0f);
    PlatformOptions o;
    o.forceHeadless = true;
    ASSERT_TRUE(platInit(o));
    gMmxPresent = 1;
    platSetDisplayMasks(PlatPixelMasks{0xF800, 0x07E0, 0x001F});
    wuc_zbuffer_multiplicator = 12.0f;
    nommx_light_mult = 1.0f;
    gGamma = 1.0f;
    initGammaTable();
    gRenderState = 0;
    gConstantColor = 0xffffffffu;
    gHalfResolution = 0;
    initLookupTables();
    initShadingTables();
    openDisplay();
    gViewSize = 256;
    updateViewport();
    gFovScaleX = 1.0f;
    gFovScaleY = 0.8f;
    initClipping();
    clipping = 1;
    ASSERT_TRUE(loadSampleFontsForTests());
    resetMaterialsForTests();
    ASSERT_TRUE(initMenuScene());
    loadMenuTiles();
    resetMenuForTests();
    resetInputStateForTests();
    gInputMode = 1;
    resetDoor();
    resetCameraSequence();
    view = ViewParams{0, 0, 0.0f, 0.0f, -1000.0f};
    disable_camera_move = 1;  // a standing camera: the pictures do not depend on the flight
    gdata = GameData{};
    gInGame = 0;
  }
  void TearDown() override {
    resetMenuForTests();
    resetMenuSceneForTests();
    resetMaterialsForTests();
    resetInputStateForTests();
    freeSampleFontsForTests();
    closeDisplay();
    platShutdown();
    gInputMode = 0;
    shutdownPackFiles();
    mountNoPacks();
    dir_.reset();
  }
  void mouseTo(int x, int y) {
    InputMessage m{};
    m.message = MSG_MOUSEMOVE;
    m.x = x, m.y = y;
    trackInputState(&m);
  }
  // A few frames (the item hit points settle after the first), then the picture at a fixed frame count.
  void expectGolden(const std::string& name) {
    for (int i = 0; i < 2; ++i) drawMainMenu();
    gFrameCounter = 100;
    drawMainMenu();
    expectFrameGolden(name);
  }
  std::unique_ptr<ScopedTempDir> dir_;
};

TEST_F(MenuGolden, MainMenu) {
  mouseTo(320, 150);
  SetMenu(4, MAIN_MENU_ITEMS, 2);
  expectGolden("main-menu");
}

TEST_F(MenuGolden, SideChoice) {
  gCampaignMenu = 1;
  gNewCampaign = 1;
  logo_fire_spd = 0.0f;  // the fire's drift adds up over every frame the process drew
  mouseTo(190, 220);  // on the left sign: its hint shows
  showCampaignMenu();
  expectGolden("side-choice");
}

TEST_F(MenuGolden, Difficulty) {
  mouseTo(600, 20);
  showDifficultyScreen();
  expectGolden("difficulty");
}

TEST_F(MenuGolden, MissionMenuWithBriefing) {
  gdata.money = 2500000;
  mouseTo(600, 20);
  showCampaignMenu();
  showBriefingText();
  expectGolden("mission-menu");
}

TEST_F(MenuGolden, DisplayOptions) {
  gGamma = 1.5f;
  gShadows = 1;
  gMipmapping = 0;
  gFiltering = 1;
  gLowQuality = 1;
  mouseTo(600, 20);
  showCampaignMenu();
  showDisplayOptions();
  expectGolden("options-display");
}

TEST_F(MenuGolden, ResearchBoosters) {
  gdata.money = 3500000;
  for (int i = 0; i <= 5; ++i) gdata.boosterAvailable[i] = 1;
  gdata.boosterOwned[1] = 1;
  mouseTo(200, opt_boosters_y + 2);  // over the first row of the left list: its bar lights
  showCampaignMenu();
  showBoosterList();
  expectGolden("research-boosters");
}

TEST_F(MenuGolden, LoadAndSaveSelectors) {
  gdata.level = 2;
  ASSERT_TRUE(saveGame("save.2", "Ashford crossing"));
  mouseTo(300, static_cast<int>(filesel_y) + 5);  // over the first row
  showLoadScreen();
  expectGolden("load-selector");
  onSaveQuestion(0);
  gEditedSaveSlot = 2;
  gSaveSlotNames[2][0] = '\0';
  for (char c : std::string("Relay held")) onSaveChar(c);
  expectGolden("save-selector");
}
}  // namespace

TEST_F(MenuGolden, PanelsBlendOnTheirPixels) {
  clearFrame();
  drawMenuBackground(100.0f, 100.0f, 200.0f, 150.0f, 255, 0, 0, 128);
  presentFrame();
  const std::vector<uint16_t>& f = platLastFrame();
  ASSERT_EQ(f.size(), 640u * 480u);
  const uint16_t half = static_cast<uint16_t>(((128 >> 3) & 31) << 11);  // half red on black, 5-6-5
  const struct {
    int x, y;
    bool inside;
  } cases[] = {{100, 100, true}, {200, 150, true}, {150, 125, true}, {99, 125, false}, {201, 125, false},
               {150, 99, false}, {150, 151, false}};
  for (const auto& c : cases)
    EXPECT_EQ(f[static_cast<size_t>(c.y) * 640 + c.x], c.inside ? half : 0) << c.x << "," << c.y;
  // Off the screen it is cut, not written past the frame.
  drawMenuBackground(-50.0f, 470.0f, 700.0f, 900.0f, 0, 0, 255, 255);
}
