// The shop screen set up for golden frames: the generator's fonts, texts, part models and shop picture in
// a test directory, the chosen parts on offer, a player with a main base; each build's tests draw it
// with their own display device.
#pragma once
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
#include "engine3d/texture_bank.h"
#include "render/render.h"
#include "robots/robot_draw.h"
#include "tests/logic/world_fixture.h"
#include "tests/support/font_fixture.h"
#include "tests/support/part_model_files.h"
#include "tools/formats/interface_pictures.h"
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
#include "tests/support/player_colours.h"
#include "tests/support/test_support.h"

namespace shoptest {
inline std::string tga24(int w, int h, const std::vector<uint8_t>& rgb) {
  std::string tga(18, '\0');
  tga[2] = 2;
  tga[12] = static_cast<char>(w & 0xFF), tga[13] = static_cast<char>(w >> 8);
  tga[14] = static_cast<char>(h & 0xFF), tga[15] = static_cast<char>(h >> 8);
  tga[16] = 24;
  for (int y = h - 1; y >= 0; --y)
    for (int x = 0; x < w; ++x) {
      const uint8_t* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
      tga += static_cast<char>(p[2]);
      tga += static_cast<char>(p[1]);
      tga += static_cast<char>(p[0]);
    }
  return tga;
}

// The generator's language tables, so the pictures show the game's own wording. They are read once and
// kept for the whole program: a hint or message that an earlier test left showing still points into them.
inline std::vector<std::string> gTexts;
inline std::vector<bool> gTextLoaded;
inline void loadSampleTexts(const char* saved[LANGUAGE_TEXT_COUNT]) {
  for (int n = 0; n < LANGUAGE_TEXT_COUNT; ++n) saved[n] = gLanguageText[n];
  if (!gTexts.empty()) {
    for (int n = 0; n < LANGUAGE_TEXT_COUNT; ++n)
      if (gTextLoaded[static_cast<size_t>(n)]) gLanguageText[n] = gTexts[static_cast<size_t>(n)].c_str();
    return;
  }
  gTexts.assign(LANGUAGE_TEXT_COUNT, std::string());
  gTextLoaded.assign(LANGUAGE_TEXT_COUNT, false);
  for (const char* file : {"interface", "robots", "shop", "core", "levels"}) {
    std::ifstream in(std::string(KV_SOURCE_DIR) + "/tools/gen/lang/" + file + ".tsv");
    std::string line;
    while (std::getline(in, line)) {
      if (line.empty() || line[0] == '#') continue;
      const size_t tab = line.find('\t');
      if (tab == std::string::npos) continue;
      const int n = std::atoi(line.substr(0, tab).c_str());
      if (n < 0 || n >= LANGUAGE_TEXT_COUNT) continue;
      gTexts[static_cast<size_t>(n)] = line.substr(tab + 1);
      gTextLoaded[static_cast<size_t>(n)] = true;
      gLanguageText[n] = gTexts[static_cast<size_t>(n)].c_str();
    }
  }
}

class ShopFixture : public logictest::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    // Leaving the shop puts back the view and viewport it saved on entry; a test that leaves without
    // having entered would hand later tests the shop's stale copy, so the fixture keeps its own.
    savedView_ = view;
    savedViewport_[0] = gViewX, savedViewport_[1] = gViewY, savedViewport_[2] = gViewWidth,
    savedViewport_[3] = gViewHeight;
    savedRedraw_[0] = gCameraChanged, savedRedraw_[1] = gForceRedraw, savedRedraw_[2] = gForceFullClear;
    PlatformOptions o;
    o.forceHeadless = true;
    ASSERT_TRUE(platInit(o));
    gGamma = 1.0f;
    initGammaTable();
    if (!installDisplay()) GTEST_SKIP() << "no display device here";
    writeSampleVideoSettings();
    openDisplay();
    // The start-up bank on the device, as the game has it when the shop loads its models; no texture of
    // an earlier test in the bank, whose file the switch would look for.
    clearTextureBank();
    switchTextureBank(1);
    ASSERT_TRUE(loadSampleFontsForTests());
    loadSampleTexts(savedTexts_);
    resetShopState();
    // The interface's mark models belong to whatever loaded them last (an earlier test of the same
    // program may have freed them since): this shop shows none.
    for (Animat*& m : gBoosterModels) m = nullptr;
    gCubeModel = nullptr;
    resetInputStateForTests();
    gInputMode = 1;
    human_player_nr = 0;
    gEditorActive = 0;
    gPaused = false;
    gLogicRunning = false;  // the pictures show one moment of the game
    initShadingTables();
    // The renderer's settings as the sample adjust.ini gives them.
    resetMaterialsForTests();
    resetAnimatsForTests();
    gFovScaleX = 1.0f;
    gFovScaleY = 0.8f;
    initClipping();
    clipping = 1;
    for (int32_t& a : gAnimatAmbient) a = 80;  // a level's ambient light on the models
    // The part models as the generator writes them.
    writeSamplePartModelFiles(*dir_);
    dir_->write("effect/shop.tga", tga24(640, 480, kv_formats::shopPictureRgb()));
    freePartDefinitions();
    gLoadPartModels = true;
    ASSERT_TRUE(loadPartDefinitions("tessel.ini"));
    savedColours_.Save();
    setPlayerColours(0, "255,255,0", "60,160,255");
    setPlayerColours(1, "255,0,0", "230,60,40");
    const int heads[16] = {0, 1, 2, 3, 4, 5, 8, 9, 0, 1, 2, 7, 10, 11, 12, 13};
    const int legs[16] = {0, 1, 2, 3, 4, 5, 7, 8, 0, 3, 6, 9, 10, 11, 12, 13};
    for (int i = 0; i < 16; ++i) gSideHeads[i] = heads[i], gSideLegs[i] = legs[i];
    std::snprintf(gHeadsAvailable, sizeof gHeadsAvailable, "++++++++");
    std::snprintf(gLegsAvailable, sizeof gLegsAvailable, "++++++++");
    std::snprintf(gBoostersAvailable, sizeof gBoostersAvailable, "+++++++++");
    gSideHeadCount[0] = gSideLegsCount[0] = 8;
    shop_display_funds = 1;
    double_sel_frame = 1;
    hint_initial_popup_time = 0;
    scanner_speed = 4;
    const uint8_t green[3] = {120, 255, 140}, values[3] = {255, 230, 140}, labels[3] = {170, 200, 255},
                  line[3] = {255, 190, 0};
    for (int k = 0; k < 3; ++k)
      scanner_color[k] = green[k], shop_values_color[k] = values[k], shop_categories_color[k] = labels[k],
      shop_underline_color[k] = line[k];
  }
  void TearDown() override {
    for (int n = 0; n < LANGUAGE_TEXT_COUNT; ++n) gLanguageText[n] = savedTexts_[n];
    gInputMode = 0;
    resetInputStateForTests();
    resetShopState();
    freeSampleFontsForTests();
    for (int32_t& a : gAnimatAmbient) a = 0;
    // The players' colours as they were before.
    savedColours_.Restore();
    freePartDefinitions();
    resetAnimatsForTests();
    resetMaterialsForTests();
    gSelectedTextureBanks = 0xFFFFFFFFu;
    closeDisplay();
    platShutdown();
    view = savedView_;
    gViewX = savedViewport_[0], gViewY = savedViewport_[1], gViewWidth = savedViewport_[2],
    gViewHeight = savedViewport_[3];
    gCameraChanged = savedRedraw_[0], gForceRedraw = savedRedraw_[1], gForceFullClear = savedRedraw_[2];
    WorldTest::TearDown();
  }
  void mouseTo(int x, int y) {
    InputMessage m{};
    m.message = MSG_MOUSEMOVE;
    m.x = x, m.y = y;
    trackInputState(&m);
  }
  // The build's display device is in place (the software build needs none); false skips the test.
  virtual bool installDisplay() { return true; }
  // The last presented frame as RGB.
  static std::vector<uint8_t> lastFrameRgb() {
    const std::vector<uint16_t>& f = platLastFrame();
    if (f.size() != 640u * 480u) return {};
    return kv_formats::rgbFromPixels16(f.data(), 640, 480, 640, 0xF800, 0x07E0, 0x001F);
  }
  // One shop visit: the chosen parts, the mouse resting on a part, some frames.
  void shopFrames(int frames) {
    ASSERT_TRUE(enterShop());
    showHint(nullptr);  // the first visit's hint line belongs to the game's hint settings
    gShopHeadSlot = 2, gShopHeadDef = gSideHeads[2];
    gShopLegsSlot = 3, gShopLegsDef = gSideLegs[3];
    gShopBoosterSlot = gShopBooster = 1;
    for (int i = 0; i < frames; ++i) drawShopScreen();
  }
  const char* savedTexts_[LANGUAGE_TEXT_COUNT] = {};
  SavedPlayerColours savedColours_{};
  ViewParams savedView_{};
  int32_t savedViewport_[4] = {};
  uint8_t savedRedraw_[3] = {};
};

}  // namespace shoptest
