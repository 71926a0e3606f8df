// The Glide-style build's start-up and its board-side settings on the layer's recording fake: the
// graphics start-up's steps, a level's fog reaching the board's table, the brightness reaching the
// board each time (and the images left as loaded), the board's gamma on the shown frame only, and the
// stress loop giving the screen up meanwhile.
#include "battlefield/level_io.h"

#include <algorithm>
#include <cstring>
#include "core/console.h"
#include "core/startup.h"
#include "core/tables.h"
#include "engine3d/console_commands.h"
#include "engine3d/texture_slots.h"
#include "frontend/menu.h"
#include "frontend/menu_screens.h"
#include "logic/console_commands.h"
#include "platform/input.h"
#include "platform/window.h"
#include "render/glide/glide_internal.h"
#include "tests/support/brightness_restart.h"
#include "tests/engine3d/engine_fixture.h"
#include "tests/support/test_paths.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {
class GlideStartUp : public enginetest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    savedGamma_ = gamma_correction;
    savedFilter_ = gFiltering;
    savedMip_ = gMipmapping;
    dev_ = std::make_unique<PlatGlideDevice>(2);
    dev_->recording = true;
    glideUseDevice(dev_.get());
  }
  void TearDown() override {
    closeDisplay();
    glideUseDevice(nullptr);
    resetTextureSlotsForTests();
    gamma_correction = savedGamma_;
    gFiltering = savedFilter_;
    gMipmapping = savedMip_;
    fog_table_scale = 0.0f;
    fog_color[0] = fog_color[1] = fog_color[2] = 0;
    EngineTest::TearDown();
  }
  size_t indexOf(const std::string& name, size_t from = 0) const {
    for (size_t i = from; i < dev_->calls.size(); ++i)
      if (dev_->calls[i].name == name) return i;
    return dev_->calls.size();
  }
  static float gammaSent(const PlatGlideCall& c) {
    const uint32_t bits = static_cast<uint32_t>(c.args.at(0));
    float g;
    std::memcpy(&g, &bits, sizeof g);
    return g;
  }
  std::unique_ptr<PlatGlideDevice> dev_;
  float savedGamma_ = 1.0f;
  uint8_t savedFilter_ = 1, savedMip_ = 1;
};

TEST_F(GlideStartUp, TheFirstStartUpSetsTheClipWindowTextureMemoryFilterAndTheClampedGammaInOrder) {
  resetTextureSlotsForTests();
  gamma_correction = -1.0f;
  // The board's texture-memory reset is what empties the slot table here.
  gTopTextureSlot = 100;
  std::memset(static_cast<void*>(&gTextureSlots[7]), 0xA5, sizeof gTextureSlots[7]);
  InitGFX();
  const uint8_t* slot7 = reinterpret_cast<const uint8_t*>(&gTextureSlots[7]);
  EXPECT_TRUE(std::all_of(slot7, slot7 + sizeof gTextureSlots[7], [](uint8_t b) { return b == 0; }));
  const size_t open = indexOf("grSstWinOpen"), clip = indexOf("grClipWindow", open);
  const size_t filter = indexOf("grTexFilterMode", clip), gamma = indexOf("grGammaCorrectionValue");
  ASSERT_LT(open, dev_->calls.size());
  ASSERT_LT(clip, dev_->calls.size());
  EXPECT_EQ(dev_->calls[clip].args, (std::vector<int64_t>{0, 0, 640, 480}));
  ASSERT_LT(filter, dev_->calls.size()) << "the options' filter from the start, not from the first menu";
  EXPECT_EQ(dev_->calls[filter].args[1], PGR_TEXTUREFILTER_BILINEAR);
  ASSERT_LT(gamma, dev_->calls.size());
  EXPECT_GT(gamma, filter);
  EXPECT_EQ(indexOf("grGammaCorrectionValue", gamma + 1), dev_->calls.size()) << "sent once, after the clamp";
  EXPECT_EQ(gammaSent(dev_->calls[gamma]), 0.0f);
  EXPECT_EQ(gamma_correction, 0.0f);
  EXPECT_EQ(gTopTextureSlot, 511);
  EXPECT_EQ(gTmu0Next, dev_->TexMinAddress(PGR_TMU0));
  // A second start-up does nothing.
  dev_->calls.clear();
  InitGFX();
  EXPECT_TRUE(dev_->calls.empty());
}

TEST_F(GlideStartUp, EachBrightnessChangeReachesTheBoardClamped) {
  openDisplay();
  dev_->calls.clear();
  const struct {
    float asked, sent;
  } cases[] = {{1.5f, 1.5f}, {-1.0f, 0.0f}, {25.0f, 20.0f}, {0.8f, 0.8f}};
  for (const auto& c : cases) {
    applyGammaCorrection(c.asked);
    EXPECT_EQ(gamma_correction, c.sent);
    EXPECT_EQ(dev_->State().gamma, c.sent) << c.asked;
  }
  EXPECT_EQ(dev_->of("grGammaCorrectionValue").size(), 4u);
}

// The Display page's brightness slider (the page's only slider).
int brightnessSlider() {
  clearMenuWidgets();
  showDisplayOptions();
  for (int i = 0; i < MenuTextWindow.count; ++i)
    if (MenuTextWindow.widgets[i].kind == 'S') return MenuTextWindow.widgets[i].value;
  ADD_FAILURE() << "no slider on the Display page";
  return -1;
}

// korvane.ini's Gamma is the board's gamma itself: the start takes it over what adjust.ini gave, the
// slider shows it, and a change made anywhere else is what the slider shows and what is saved.
TEST_F(GlideStartUp, KorvaneIniGammaIsTheBoardsGammaTheSliderShowsAndTheExitSaves) {
  ScopedTempDir dir;
  dir.write("korvane.ini", "[config]\nMusicVolume=30\nGamma=1.6\n");
  resetTextureSlotsForTests();
  resetStartupStateForTests();
  gamma_correction = 1.0f;  // what adjust.ini holds; the adjustables are read before korvane.ini
  loadConfig();
  InitGFX();
  EXPECT_FLOAT_EQ(dev_->State().gamma, 1.6f) << "the board starts from the saved brightness";
  EXPECT_EQ(brightnessSlider(), 55);

  registerEngineConsoleCommands();
  const struct {
    const char* what;
    const char* line;  // a console line, or none for the slider
    int slider;        // the slider moved to this, when no line
    float gamma;
    int shown;
  } changes[] = {
      {"the console", "setGammaCorrection 1.2", 0, 1.2f, 35},
      {"the slider", nullptr, 80, 2.1f, 80},
      {"the console again", "setGammaCorrection 2.4", 0, 2.4f, 95},
  };
  for (const auto& c : changes) {
    SCOPED_TRACE(c.what);
    if (c.line) {
      executeConsoleLine(c.line);
    } else {
      brightnessSlider();
      for (int i = 0; i < MenuTextWindow.count; ++i)
        if (MenuTextWindow.widgets[i].kind == 'S') MenuTextWindow.widgets[i].onChange(c.slider);
    }
    EXPECT_FLOAT_EQ(gamma_correction, c.gamma);
    EXPECT_FLOAT_EQ(dev_->State().gamma, c.gamma);
    EXPECT_EQ(brightnessSlider(), c.shown);
    saveConfig();
    // The next start, after a data rebuild put adjust.ini back to its own value.
    resetStartupStateForTests();
    gamma_correction = 1.0f;
    loadConfig();
    EXPECT_FLOAT_EQ(gamma_correction, c.gamma) << dir.read("korvane.ini");
    EXPECT_EQ(brightnessSlider(), c.shown);
  }
  EXPECT_NE(dir.read("korvane.ini").find("Gamma=2.4"), std::string::npos) << dir.read("korvane.ini");
  clearMenuWidgets();
  resetStartupStateForTests();
}

TEST_F(GlideStartUp, ImagesAreLoadedWithoutTheGammaInThisBuild) {
  const float saved = gGamma;
  gGamma = 2.0f;
  initGammaTable();
  for (int i = 0; i < 256; ++i) ASSERT_EQ(gGammaTable[i], i) << "entry " << i;
  gGamma = saved;
  initGammaTable();
}

TEST_F(GlideStartUp, TheBoardsGammaBrightensTheShownFrameOnly) {
  openDisplay();
  gAppActive = 1;
  for (const float gamma : {1.0f, 2.0f, 0.5f}) {
    applyGammaCorrection(gamma);
    // A mid grey in the back buffer, shown by the swap.
    ASSERT_EQ(lockFrame(), 1);
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) gScreenPtr[y * (gScreenPitch / 2) + x] = static_cast<uint16_t>(16 << 11 | 32 << 5 | 16);
    unlockFrame();
    presentFrame();
    const uint16_t shown = platLastFrame().at(240 * 640 + 320);
    const int r = shown >> 11, g = (shown >> 5) & 63, b = shown & 31;
    // round(max * (c / max)^(1 / gamma)) per channel.
    const int er = static_cast<int>(std::lrint(31.0 * std::pow(16.0 / 31.0, 1.0 / gamma)));
    const int eg = static_cast<int>(std::lrint(63.0 * std::pow(32.0 / 63.0, 1.0 / gamma)));
    EXPECT_EQ(r, er) << gamma;
    EXPECT_EQ(g, eg) << gamma;
    EXPECT_EQ(b, er) << gamma;
    // The buffers keep what was drawn.
    PlatGrLfbInfo info{};
    info.size = 20;
    ASSERT_TRUE(dev_->LfbLock(PGR_LFB_READ_ONLY, PGR_BUFFER_FRONTBUFFER, PGR_LFBWRITEMODE_ANY, PGR_ORIGIN_UPPER_LEFT,
                              false, &info));
    const uint16_t* front = static_cast<const uint16_t*>(info.lfbPtr);
    EXPECT_EQ(front[240 * (info.strideInBytes / 2) + 320], static_cast<uint16_t>(16 << 11 | 32 << 5 | 16));
    dev_->LfbUnlock(PGR_LFB_READ_ONLY, PGR_BUFFER_FRONTBUFFER);
  }
  EXPECT_EQ(static_cast<int>(std::lrint(31.0 * std::pow(16.0 / 31.0, 0.5))), 22) << "gamma 2 brightens";
}

TEST(GlideGammaRamp, FullAndEmptyChannelsStayAndGammaOneOrNoneChangesNothing) {
  const uint16_t frame[4] = {0xFFFF, 0x0000, static_cast<uint16_t>(31 << 11), static_cast<uint16_t>(1 << 5)};
  std::vector<uint16_t> out;
  EXPECT_FALSE(platGammaFrame565(frame, 4, 1, 8, 1.0f, &out));
  EXPECT_TRUE(out.empty());
  ASSERT_TRUE(platGammaFrame565(frame, 4, 1, 8, 2.0f, &out));
  EXPECT_EQ(out[0], 0xFFFF);
  EXPECT_EQ(out[1], 0x0000);
  EXPECT_EQ(out[2], static_cast<uint16_t>(31 << 11));
  EXPECT_EQ(out[3], static_cast<uint16_t>(8 << 5)) << "round(63 * sqrt(1 / 63))";
  out.clear();
  EXPECT_FALSE(platGammaFrame565(frame, 4, 1, 8, 0.0f, &out)) << "a missing setting shows the frame as drawn";
  EXPECT_FALSE(platGammaFrame565(frame, 4, 1, 8, -1.0f, &out));
  EXPECT_TRUE(out.empty());
}

TEST_F(GlideStartUp, AFoggedLevelLoadsItsTableAndColourIntoTheBoard) {
  openDisplay();
  const std::string path = dir().path() + "/fogged.ini";
  std::FILE* f = std::fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs("[shadow]\nfogScale=0.4\nfogColor=8421536\n", f);  // 0x8080A0
  std::fclose(f);
  dev_->calls.clear();
  loadLevelIni(path.c_str());
  uint8_t expected[PGR_FOG_TABLE_SIZE];
  platFogGenerateExp2(expected, 0.4f);
  ASSERT_EQ(dev_->of("grFogTable").size(), 1u);
  EXPECT_EQ(std::vector<uint8_t>(dev_->State().fogTable, dev_->State().fogTable + PGR_FOG_TABLE_SIZE),
            std::vector<uint8_t>(expected, expected + PGR_FOG_TABLE_SIZE));
  EXPECT_GT(dev_->State().fogTable[PGR_FOG_TABLE_SIZE - 1], 0) << "a fogged level's table is not empty";
  EXPECT_EQ(dev_->State().fogColor, 0x8080A0u);
}

TEST_F(GlideStartUp, TheStressLoopGivesTheScreenUpAndTakesItBack) {
  openDisplay();
  dev_->calls.clear();
  platClearInput();
  InputMessage escape{};
  escape.message = MSG_KEYDOWN;
  escape.param = KEY_ESCAPE;
  platPostMessage(escape);
  InputMessage taken{};
  ASSERT_TRUE(platPeekMessage(&taken, true));
  ASSERT_TRUE(platKeyDown(KEY_ESCAPE));
  // Tests link only the objects they use: the logic's commands are registered as at start-up.
  registerLogicConsoleCommands();
  executeConsoleLine("memTest");
  platClearInput();
  const auto controls = dev_->of("grSstControl");
  ASSERT_EQ(controls.size(), 2u);
  EXPECT_EQ(controls[0].args, std::vector<int64_t>{PGR_CONTROL_DEACTIVATE});
  EXPECT_EQ(controls[1].args, std::vector<int64_t>{PGR_CONTROL_ACTIVATE});
}
}  // namespace

namespace {
// The sample data's fogged levels: near ground (w 100, a depth of 1200) stays nearly clear, the far
// ground (w 400) is well into the fog, where a density of the order of 1 fogged the whole view.
TEST_F(GlideStartUp, TheSampleFoggedLevelsFogTheDistanceNotTheWholeView) {
  openDisplay();
  for (const char* level : {"lev_14", "lev_b1", "lev_b4", "lev_b8", "lev_b10", "lev_b15"}) {
    const std::string path = std::string(KV_BUILD_DIR) + "/DATA/maps/" + level + "/" + level + ".ini";
    loadLevelIni(path.c_str());
    const uint8_t* table = dev_->State().fogTable;
    EXPECT_GT(fog_table_scale, 0.0f) << level;
    EXPECT_LT(table[26], 64) << level << ": near ground";
    EXPECT_GT(table[34], 96) << level << ": far ground";
  }
}
}  // namespace

// The Glide-style build keeps the player's brightness in the one value the next start hands the board.
TEST(GlideGamma, TheBrightnessSetIsTheNextStartsBoardGamma) { checkBrightnessSurvivesARestart(false); }
