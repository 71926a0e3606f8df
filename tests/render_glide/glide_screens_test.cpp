// The screens outside the battle drawn by the Glide-style build on its GL board (Mesa's software GL,
// headless) from the generated data: the main menu, a briefing, a frame of a video, the level editor and
// a credits page, each against the software renderer's picture of the same screen (its golden under
// tests/frontend/golden) and against this build's own golden picture.
#include "tests/support/cursor_pictures.h"
#include "tests/frontend/golden_scenes.h"
#include "tests/render_d3d/frame_difference.h"
#include "tests/render_glide/shared_gl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <cstdlib>
#include <string>
#include <vector>

#include "battlefield/level_data.h"
#include "battlefield/obstacles.h"
#include "core/adjust.h"
#include "core/lang.h"
#include "core/startup.h"
#include "core/tables.h"
#include "core/vfs.h"
#include "engine3d/animat.h"
#include "engine3d/animat_shading.h"
#include "engine3d/camera.h"
#include "engine3d/clip.h"
#include "engine3d/dynamic_lights.h"
#include "engine3d/materials.h"
#include "engine3d/menu_scene.h"
#include "frontend/avi.h"
#include "frontend/briefing.h"
#include "frontend/camera_sequence.h"
#include "frontend/credits.h"
#include "frontend/editor/editor.h"
#include "frontend/frontend.h"
#include "frontend/menu.h"
#include "frontend/menu_screens.h"
#include "frontend/talk_choices.h"
#include "frontend/talk_script.h"
#include "frontend/talk_window.h"
#include "platform/input.h"
#include "platform/platform.h"
#include "platform/window.h"
#include "render/glide/glide_internal.h"
#include "engine3d/texture_bank.h"
#include "robots/placement.h"
#include "tests/logic/world_fixture.h"
#include "tests/support/font_fixture.h"
#include "tests/support/test_support.h"
#include "tools/formats/png_writer.h"
#include "ui/camera_control.h"
#include "ui/door.h"
#include "ui/draw2d.h"
#include "ui/fonts.h"
#include "ui/gameplay.h"
#include "ui/main_window.h"
#include "ui/view.h"
#include "tests/support/test_paths.h"

namespace {
const std::string kFailures = std::string(KV_BUILD_DIR) + "/render_glide_failures";

std::vector<uint8_t> rgbOf(const std::vector<uint16_t>& frame) {
  return kv_formats::rgbFromPixels16(frame.data(), 640, 480, 640, 0xF800, 0x07E0, 0x001F);
}

// The frame against the software build's golden of the same screen within the allowance, and against this
// build's own golden tests/render_glide/golden/NAME-glide.png (written when missing or with
// KV_UPDATE_GOLDEN=1: the test then skips).
void compareScreen(const std::string& soft, const std::vector<uint16_t>& frame, double mean, double outside) {
  ASSERT_EQ(frame.size(), 640u * 480u);
  const std::vector<uint8_t> rgb = rgbOf(frame);
  EXPECT_EQ(checkAgainstSoftPng(std::string(KV_SOURCE_DIR) + "/tests/frontend/golden/" + soft + ".png", kFailures,
                                soft + "-glide", soft, rgb, mean, outside),
            "");
  bool updated = false;
  const std::string own = checkOwnGolden(std::string(KV_SOURCE_DIR) + "/tests/render_glide/golden/" + soft +
                                             "-glide.png",
                                         kFailures, soft + "-glide", soft, rgb, &updated);
  if (updated) GTEST_SKIP() << own;
  EXPECT_EQ(own, "");
}

// Opens this build's display on the shared GL board; false (the test skips) where GL cannot be had.
bool openGlideDisplay() {
  std::string why;
  PlatGlideDevice* gl = sharedGl(&why);
  if (!gl) return false;
  glideUseDevice(gl);
  openDisplay();
  // The start-up bank on the board, as the game has it when its screens load their textures; no texture
  // of an earlier test in the bank, whose file the switch would look for.
  clearTextureBank();
  switchTextureBank(1);
  return gGlide != nullptr;
}

void closeGlideDisplay() {
  if (gGlide) closeDisplay();
  glideUseDevice(nullptr);
}

void mouseTo(int x, int y) {
  InputMessage m{};
  m.message = MSG_MOUSEMOVE;
  m.x = x, m.y = y;
  trackInputState(&m);
}

// The menus, the credits page and the briefing: the generated data pack, the sample fonts, a headless
// window with a 5-6-5 display.
class GlideScreens : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::make_unique<ScopedTempDir>();
    ASSERT_TRUE(mountBuildDataPack(*dir_)) << "the generated data pack is needed";
    dir_->write("adjust.ini", readWholeFile((std::string(KV_BUILD_DIR) + "/DATA/adjust.ini")));
    for (const auto& e : std::filesystem::directory_iterator((std::string(KV_BUILD_DIR) + "/DATA/effect")))
      dir_->write("effect/" + e.path().filename().string(), readWholeFile(e.path().string()));
    // The game's adjustables for these screens; the values before come back afterwards, so the later
    // tests of the program see what they set themselves.
    char* before = nullptr;
    size_t size = 0;
    formatAdjustables(&before, &size);
    savedAdjustables_.assign(before, size);
    std::free(before);
    loadAdjustables(ADJUST_READ_ONLY);
    PlatformOptions o;
    o.forceHeadless = true;
    ASSERT_TRUE(platInit(o));
    platSetDisplayMasks(PlatPixelMasks{0xF800, 0x07E0, 0x001F});
    gGamma = 1.0f;
    initGammaTable();
    gRenderState = 0;
    gConstantColor = 0xffffffffu;
    gHalfResolution = 0;
    initLookupTables();
    initShadingTables();
    if (!openGlideDisplay()) GTEST_SKIP() << "no OpenGL 3.3 context can be made here";
    // Point-sampled without mipmaps, as the software renderer samples.
    gMipmapping = 0;
    gFiltering = 0;
    flushRenderState();
    gViewSize = 256;
    updateViewport();
    gFovScaleX = 1.0f;
    gFovScaleY = 0.8f;
    initClipping();
    clipping = 1;
    ASSERT_TRUE(loadSampleFontsForTests());
    resetInputStateForTests();
    gInputMode = 1;
    resetDoor();
    gdata = GameData{};
    gInGame = 0;
  }
  void TearDown() override {
    if (!savedAdjustables_.empty()) {
      dir_->write("adjust.ini", savedAdjustables_);
      loadAdjustables(ADJUST_READ_ONLY);
    }
    resetInputStateForTests();
    freeSampleFontsForTests();
    closeGlideDisplay();
    platShutdown();
    gInputMode = 0;
    shutdownPackFiles();
    mountNoPacks();
    dir_.reset();
  }
  std::unique_ptr<ScopedTempDir> dir_;
  std::string savedAdjustables_;
};

class GlideMenus : public GlideScreens {
 protected:
  void SetUp() override {
    GlideScreens::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    resetMaterialsForTests();
    ASSERT_TRUE(initMenuScene());
    loadMenuTiles();
    resetMenuForTests();
    resetCameraSequence();
    view = ViewParams{0, 0, 0.0f, 0.0f, -1000.0f};
    disable_camera_move = 1;
    // No level is loaded here: the menus show the flat picture.
    gGlideMenuShowsLevel = false;
    menus_ = true;
  }
  void TearDown() override {
    if (menus_) {
      gGlideMenuShowsLevel = true;
      resetCreditsForTests();
      removeAllAnimats();
      resetMenuForTests();
      resetMenuSceneForTests();
      resetMaterialsForTests();
    }
    GlideScreens::TearDown();
  }
  bool menus_ = false;
};

// The box of the main menu's five entries (their planks and inscriptions are the menu scene's 3D
// drawing, compared on its own elsewhere): left out of this picture, so that what is compared is this
// build's menu frame: the backdrop, the steps of the frame and its 2D part.
constexpr int ENTRIES_LEFT = 200, ENTRIES_TOP = 70, ENTRIES_RIGHT = 445, ENTRIES_BOTTOM = 395;
void maskEntries(std::vector<uint8_t>* rgb) {
  for (int y = ENTRIES_TOP; y < ENTRIES_BOTTOM; ++y)
    std::fill_n(rgb->begin() + (static_cast<ptrdiff_t>(y) * 640 + ENTRIES_LEFT) * 3, (ENTRIES_RIGHT - ENTRIES_LEFT) * 3,
                uint8_t{0});
}

// Measured with llvmpipe (mean channel difference / share of pixels beyond 48); the allowances in each
// test lie a little above.
TEST_F(GlideMenus, MainMenuMatchesTheSoftwarePictureAroundItsEntries) {
  mouseTo(320, 150);
  SetMenu(MAIN_MENU_COUNT, MAIN_MENU_ITEMS, 2);
  for (int i = 0; i < 2; ++i) drawMainMenu();
  gFrameCounter = 100;
  drawMainMenu();
  EXPECT_EQ(gScreenPtr, nullptr) << "the menu gives back no lock it was not handed";
  std::vector<uint8_t> rgb = rgbOf(platLastFrame());
  maskEntries(&rgb);
  int w = 0, h = 0;
  std::vector<uint8_t> soft;
  ASSERT_TRUE(kv_formats::readPngRgb(std::string(KV_SOURCE_DIR) + "/tests/frontend/golden/main-menu.png", &w, &h, &soft));
  ASSERT_EQ(soft.size(), rgb.size());
  maskEntries(&soft);
  // Measured: mean 0.00, none beyond 48 (the backdrop is the same picture copied in both builds).
  const FrameDifference d = frameDifference(rgb, soft);
  std::printf("main-menu around its entries against the software renderer: mean %.2f, beyond 48: %.2f%%\n", d.mean,
              d.outside * 100);
  EXPECT_LE(d.mean, 0.5);
  EXPECT_LE(d.outside, 0.002);
  bool updated = false;
  const std::string own = checkOwnGolden(std::string(KV_SOURCE_DIR) + "/tests/render_glide/golden/main-menu-glide.png",
                                         kFailures, "main-menu-glide", "main-menu", rgb, &updated);
  if (updated) GTEST_SKIP() << own;
  EXPECT_EQ(own, "");
}

// The pointer's text state is set and cleared for an empty text too, as in the other builds: the fixed
// colour follows the highlight and the unlit switch is left off.
TEST_F(GlideMenus, AnEmptyPointerTextStillSetsAndClearsTheTextState) {
  for (const int highlighted : {0, 1}) {
    gSceneUnlitColour[0] = gSceneUnlitColour[1] = gSceneUnlitColour[2] = 0.25f;
    gSceneUnlit = 1;
    drawMenuTrumna(320, 240, highlighted, "", 1.0f);
    for (const float c : gSceneUnlitColour) EXPECT_FLOAT_EQ(c, highlighted ? 1.0f : 0.7f) << highlighted;
    EXPECT_EQ(gSceneUnlit, 0) << highlighted;
  }
}

TEST_F(GlideMenus, CreditsPageMatchesTheSoftwarePicture) {
  drawCreditsGoldenPage();
  if (HasFatalFailure()) return;
  // Measured: mean 0.37, 0.10% beyond 48 (the letters' edges: perspective-correct against affine texturing).
  compareScreen("credits-page", platLastFrame(), 1.0, 0.005);
}

class GlideBriefing : public GlideScreens {
 protected:
  void SetUp() override {
    GlideScreens::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    LoadMouseSprites();
    InitLanguageSystem();
    resetTalkChoices();
    resetTalkWindow();
    resetBriefing();
    clearDialogVariables();
    gTalkWindow = TalkWindow{};
    gdata.money = 2500000;
    briefing_ = true;
  }
  void TearDown() override {
    if (briefing_) {
      resetBriefing();
      shutdownLanguageSystem();
      releaseCursorPictures();
    }
    GlideScreens::TearDown();
  }
  bool briefing_ = false;
};

TEST_F(GlideBriefing, PresidentMatchesTheSoftwarePicture) {
  gdata.side = 0;
  loadBriefingPortraits();
  mouseTo(420, 200);
  selectTalker(TALKER_PRESIDENT);
  ASSERT_STREQ(gTalkWindow.label, "R_first");
  for (int i = 0; i < 12; ++i) drawBriefingFrame();
  // Measured: mean 0.00, none beyond 48 (2D only: the same pixels through the frame-buffer lock).
  compareScreen("briefing-president", platLastFrame(), 0.5, 0.002);
}

// A video frame goes to the front buffer and shows without a swap: the window has it when the player
// hands the frame on.
class GlideVideo : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::make_unique<ScopedTempDir>();
    ASSERT_TRUE(mountBuildDataPack(*dir_));
    PlatformOptions o;
    o.forceHeadless = true;
    ASSERT_TRUE(platInit(o));
    platSetDisplayMasks(PlatPixelMasks{0xF800, 0x07E0, 0x001F});
    platClearInput();
    if (!openGlideDisplay()) GTEST_SKIP() << "no OpenGL 3.3 context can be made here";
    ASSERT_TRUE(loadSampleFontsForTests());
    resetAviPlayer();
    gVideoPathPrefix[0] = 0;
    gSelf = this;
    setAviFrameHook([](int frameNo) {
      if (frameNo == 2) gSelf->frame_ = platLastFrame();
    });
  }
  void TearDown() override {
    setAviFrameHook(nullptr);
    freeSampleFontsForTests();
    closeGlideDisplay();
    platClearInput();
    platShutdown();
    shutdownPackFiles();
    mountNoPacks();
    dir_.reset();
  }
  std::unique_ptr<ScopedTempDir> dir_;
  std::vector<uint16_t> frame_;
  static GlideVideo* gSelf;
};
GlideVideo* GlideVideo::gSelf = nullptr;

TEST_F(GlideVideo, IntroVideoFrameMatchesTheSoftwarePicture) {
  const std::string video = std::string(KV_BUILD_DIR) + "/DATA/pak2/intro0.avi";
  ASSERT_EQ(playAvi(video.c_str(), 1, 0, 60, "intro0.dsc", 405), AVI_PLAYED);
  ASSERT_FALSE(frame_.empty());
  // Measured: mean 0.00, none beyond 48.
  compareScreen("video-intro0-frame2", frame_, 0.5, 0.002);
}

// One editor frame over a level whose ground is hidden, as the software build's golden shows it.
class GlideEditor : public logictest::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    PlatformOptions o;
    o.forceHeadless = true;
    ASSERT_TRUE(platInit(o));
    platSetDisplayMasks(PlatPixelMasks{0xF800, 0x07E0, 0x001F});
    if (!openGlideDisplay()) GTEST_SKIP() << "no OpenGL 3.3 context can be made here";
    gMipmapping = 0;
    gFiltering = 0;
    flushRenderState();
    resetInputStateForTests();
    platClearInput();
    gInputMode = 1;
    resetEditorForTests();
    resetEditorTextForTests();
    gRobotPlacementCount = 0;
  }
  void TearDown() override {
    platClearInput();
    resetInputStateForTests();
    gInputMode = 0;
    resetEditorForTests();
    resetEditorTextForTests();
    gRobotPlacementCount = 0;
    closeGlideDisplay();
    platShutdown();
    WorldTest::TearDown();
  }
};

TEST_F(GlideEditor, EditorFrameMatchesTheSoftwarePictureAndItsHelpBoxIsBlack) {
  ASSERT_TRUE(loadSampleFontsForTests());
  drawEditorGoldenScene();
  freeSampleFontsForTests();
  const std::vector<uint8_t> rgb = rgbOf(platLastFrame());
  ASSERT_EQ(rgb.size(), 640u * 480u * 3u);
  int w = 0, h = 0;
  std::vector<uint8_t> soft;
  ASSERT_TRUE(kv_formats::readPngRgb(std::string(KV_SOURCE_DIR) + "/tests/frontend/golden/editor.png", &w, &h, &soft));
  ASSERT_EQ(soft.size(), rgb.size());
  // The help box (20, 20)-(400, 300): this build writes it opaque black where the software build blends a
  // half-white box, so the two are compared outside it.
  auto maskHelp = [](std::vector<uint8_t> p) {
    for (int y = 20; y <= 300; ++y) std::fill_n(p.begin() + (static_cast<ptrdiff_t>(y) * 640 + 20) * 3, 381 * 3, uint8_t{0});
    return p;
  };
  // Measured: mean 0.00, none beyond 48.
  const FrameDifference d = frameDifference(maskHelp(rgb), maskHelp(soft));
  std::printf("editor outside its help box against the software renderer: mean %.2f, beyond 48: %.2f%%\n", d.mean,
              d.outside * 100);
  EXPECT_LE(d.mean, 0.5);
  EXPECT_LE(d.outside, 0.002);
  // Inside: black but for the help text (its left margin and the rows below it hold no letters).
  for (int y = 20; y <= 300; ++y)
    for (int x = 20; x <= 400; ++x) {
      if (x >= 46 && y < 250) continue;
      const size_t p = (static_cast<size_t>(y) * 640 + x) * 3;
      ASSERT_EQ(rgb[p] | rgb[p + 1] | rgb[p + 2], 0) << "help box pixel (" << x << ", " << y << ")";
    }
  bool updated = false;
  const std::string own = checkOwnGolden(std::string(KV_SOURCE_DIR) + "/tests/render_glide/golden/editor-glide.png",
                                         kFailures, "editor-glide", "editor", rgb, &updated);
  if (updated) GTEST_SKIP() << own;
  EXPECT_EQ(own, "");
}

// The editor's yes/no question on the board's frame: every pixel of it where the shared message area
// puts it (its first letter from the frame's left column, its shadow one pixel right and down), so no
// part of it is lost at the left edge.
TEST_F(GlideEditor, TheYesNoQuestionShowsWholeFromTheLeftColumn) {
  ASSERT_TRUE(loadSampleFontsForTests());
  // The fonts' colours go through the gamma table, which the game builds at start-up: built here too, so
  // the test does not depend on one that ran before it.
  initGammaTable();
  const char* question = "Are you sure ? (Y/N) ";
  const int baseline = 15 + 20 * 3;  // the area's fourth line: the typed answer's line comes after it
  // The question alone as the message area draws it, into a frame of the test's own.
  std::vector<uint16_t> want(640 * 480, 0);
  uint16_t* const savedPtr = gScreenPtr;
  const int savedPitch = gScreenPitch;
  gScreenPtr = want.data();
  gScreenPitch = 640 * 2;
  gFontPlain.Print(1, baseline + 1, question, 0);
  gFontPlain.Print(0, baseline, question, -1);
  gScreenPtr = savedPtr;
  gScreenPitch = savedPitch;

  enterEditor();
  InputMessage m{};
  m.message = MSG_CHAR;
  m.param = 'n';
  platPostMessage(m);
  EXPECT_FALSE(askYesNo(nullptr));
  leaveEditor();
  EXPECT_STREQ(editorMessageLine(3), question);
  const std::vector<uint16_t> shown = platLastFrame();
  freeSampleFontsForTests();
  ASSERT_EQ(shown.size(), want.size());

  // The rows of the fourth line only (the third is empty, the fifth starts below them).
  int letters = 0, leftColumn = 0;
  for (int y = baseline - 18; y <= baseline + 6; ++y)
    for (int x = 0; x < 640; ++x) {
      const uint16_t w = want[static_cast<size_t>(y) * 640 + x];
      if (w == 0) continue;
      ++letters;
      if (x == 0) ++leftColumn;
      ASSERT_EQ(shown[static_cast<size_t>(y) * 640 + x], w) << "question pixel (" << x << ", " << y << ")";
    }
  EXPECT_GT(letters, 100);
  EXPECT_GT(leftColumn, 0) << "the first letter reaches the left column";
}
}  // namespace
