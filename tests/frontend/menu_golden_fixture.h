// The menu screens' golden-frame fixture: the generated data pack, the software renderer headless, the
// sample fonts, the menu tiles and scenes; a frame is compared with its PNG under tests/frontend/golden.
#pragma once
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
#include "tests/support/test_paths.h"

namespace {
class MenuGolden : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::make_unique<ScopedTempDir>();
    ASSERT_TRUE(mountBuildDataPack(*dir_)) << "the generated data pack is needed";
    dir_->write("adjust.ini", readWholeFile((std::string(KV_BUILD_DIR) + "/DATA/adjust.ini")));
    // The scenes' light files lie beside the pack.
    for (const auto& e : std::filesystem::directory_iterator((std::string(KV_BUILD_DIR) + "/DATA/effect")))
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
    freeMenuTiles();  // tiles another test loaded may be in another pixel format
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
    compareLastFrame(name);
  }
  // The frame presented last against the golden picture of that name.
  void compareLastFrame(const std::string& name) { expectFrameGolden(name); }
  std::unique_ptr<ScopedTempDir> dir_;
};
}  // namespace
