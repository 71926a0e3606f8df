// Golden frames of the menu screens drawn by the software renderer from the generated data: the main
// menu, the side and difficulty screens, the mission menu, the options page, the research shop and the
// two save-slot selectors.
#include "tests/frontend/menu_golden_fixture.h"

#include "core/lang.h"
#include "core/screen_pixel.h"
#include "engine3d/render_counters.h"
#include "ui/camera_control.h"
#include "ui/frame_stats.h"

TEST_F(MenuGolden, MainMenu) {
  mouseTo(320, 150);
  SetMenu(MAIN_MENU_COUNT, MAIN_MENU_ITEMS, 2);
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

// A save that cannot be written says so under the list (a directory holds the slot's file name here).
TEST_F(MenuGolden, ASaveThatCannotBeWritten) {
  gdata.level = 2;
  std::filesystem::create_directory("save.3");
  mouseTo(600, 20);
  onSaveQuestion(0);
  gEditedSaveSlot = 2;
  gSaveSlotNames[2][0] = '\0';
  for (char c : std::string("Relay held")) onSaveChar(c);
  InitLanguageSystem();
  onSaveKey(KEY_RETURN);
  expectGolden("save-failed");
  shutdownLanguageSystem();
  std::filesystem::remove("save.3");
}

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

// A panel leaves no translucency bits behind for what is drawn after it; the other state bits stay.
TEST_F(MenuGolden, APanelClearsTheTranslucencyBits) {
  const uint32_t saved = gRenderState;
  gRenderState = 0x30000u | 0x3300u | 0x5u;
  drawMenuBackground(100.0f, 100.0f, 200.0f, 150.0f, 255, 0, 0, 128);
  EXPECT_EQ(gRenderState, 0x30005u);
  gRenderState = saved;
}

TEST_F(MenuGolden, PanelsBlendEveryPixelValueOfBothFormats) {
  const int32_t saved[6] = {gRedShift, gRedLoss, gGreenShift, gGreenLoss, gBlueShift, gBlueLoss};
  const struct {
    int32_t rs, rl, gs, gl, bs, bl;
  } formats[] = {{11, 3, 5, 2, 0, 3}, {10, 3, 5, 3, 0, 3}};
  for (const auto& f : formats) {
    gRedShift = f.rs, gRedLoss = f.rl, gGreenShift = f.gs, gGreenLoss = f.gl, gBlueShift = f.bs, gBlueLoss = f.bl;
    for (int alpha : {0, 77, 128, 255}) {
      // Every 16-bit value once, in the top-left 256x256 pixels; the panel covers exactly those.
      ASSERT_TRUE(lockFrame());
      for (int y = 0; y < 256; ++y) {
        uint16_t* row = reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(gScreenPtr) + y * gScreenPitch);
        for (int x = 0; x < 256; ++x) row[x] = static_cast<uint16_t>(y * 256 + x);
      }
      unlockFrame();
      drawMenuBackground(0.0f, 0.0f, 255.0f, 255.0f, 200, 100, 30, alpha);
      ASSERT_TRUE(lockFrame());
      int wrong = 0;
      for (int y = 0; y < 256; ++y) {
        const uint16_t* row = reinterpret_cast<const uint16_t*>(reinterpret_cast<uint8_t*>(gScreenPtr) + y * gScreenPitch);
        for (int x = 0; x < 256; ++x) {
          const uint32_t p = static_cast<uint32_t>(y * 256 + x), keep = 255 - static_cast<uint32_t>(alpha);
          auto blend = [&](int shift, int loss, uint32_t colour) {
            const uint32_t old = ((p >> shift) & (0xFFu >> loss)) << loss;
            return static_cast<int>((old * keep + colour * static_cast<uint32_t>(alpha)) / 255);
          };
          const uint16_t want = makeScreenPixel(blend(f.rs, f.rl, 200), blend(f.gs, f.gl, 100), blend(f.bs, f.bl, 30));
          if (row[x] != want && ++wrong <= 5) ADD_FAILURE() << "pixel " << p << " alpha " << alpha << ": " << row[x] << " not " << want;
        }
      }
      unlockFrame();
      EXPECT_EQ(wrong, 0) << "format with red at " << f.rs << ", alpha " << alpha;
    }
  }
  gRedShift = saved[0], gRedLoss = saved[1], gGreenShift = saved[2], gGreenLoss = saved[3], gBlueShift = saved[4],
  gBlueLoss = saved[5];
}

// With statistics on, a menu frame shows the frame rate in yellow where the game shows it; each menu
// frame starts the render counters over, whether or not the text shows.
TEST_F(MenuGolden, StatisticsShowOverTheMenuAndTheCountersStartOverEachFrame) {
  mouseTo(600, 400);  // the pointer away from the text
  SetMenu(MAIN_MENU_COUNT, MAIN_MENU_ITEMS, 2);
  const float savedFps = gFps;
  const int32_t savedHide = hide_statistics;
  const uint16_t yellow = makeScreenPixel(255, 255, 0);
  const auto yellowInBox = [&] {
    const std::vector<uint16_t>& f = platLastFrame();
    int n = 0;
    for (int y = stats_y; y < stats_y + 80 && y < 480; ++y)
      for (int x = stats_x; x < stats_x + 160 && x < 640; ++x) n += f[static_cast<size_t>(y) * 640 + x] == yellow;
    return n;
  };
  for (int i = 0; i < 3; ++i) drawMainMenu();
  gFps = 0.0f;
  hide_statistics = 0;
  drawMainMenu();
  EXPECT_EQ(gTrianglesPerFrame, 0);
  const int none = yellowInBox();
  gFps = 60.0f;
  hide_statistics = 1;
  drawMainMenu();
  EXPECT_EQ(gTrianglesPerFrame, 0);
  EXPECT_EQ(yellowInBox(), none);
  hide_statistics = 0;
  drawMainMenu();
  EXPECT_EQ(gTrianglesPerFrame, 0);
  EXPECT_GT(yellowInBox(), none + 50);
  gFps = savedFps;
  hide_statistics = savedHide;
}

// The menu's camera tour moves on only from a flight that has arrived; a flight stopped on its way (as
// CONTINUE stops it while the door closes) leaves the camera standing.
TEST_F(MenuGolden, TheCameraTourMovesOnOnlyFromAnArrivedFlight) {
  SetMenu(MAIN_MENU_COUNT, MAIN_MENU_ITEMS, 2);
  disable_camera_move = 0;
  setMenuCamera(0);
  const ViewParams stoppedAt = view;
  gCameraFlight.active = 0;
  gCameraFlight.progress = 0.5f;
  drawMainMenu();
  EXPECT_EQ(gCameraFlight.active, 0);
  EXPECT_FLOAT_EQ(gCameraFlight.progress, 0.5f);
  EXPECT_FLOAT_EQ(view.x, stoppedAt.x);
  EXPECT_FLOAT_EQ(view.y, stoppedAt.y);
  gCameraFlight.progress = 1.0f;
  drawMainMenu();
  EXPECT_EQ(gCameraFlight.active, 1);
  EXPECT_EQ(gCameraFlight.target.rotation, gCameraSequence.entries[1].view.rotation);
  EXPECT_FLOAT_EQ(gCameraFlight.target.x, gCameraSequence.entries[1].view.x);
  EXPECT_FLOAT_EQ(gCameraFlight.target.y, gCameraSequence.entries[1].view.y);
  disable_camera_move = 1;
}

// A cleared camera sequence keeps its entries in the table: the tour's start flies to entry 0 as it stands,
// and an entry past the count is flown to likewise; an n outside the table starts nothing.
TEST_F(MenuGolden, TheMenuCameraFliesToTheEntryAsTheTableHoldsIt) {
  const CameraSequenceEntry first = gCameraSequence.entries[0], third = gCameraSequence.entries[2];
  gCameraSequence.count = 0;
  gCameraFlight.active = 0;
  setMenuCamera(0);
  EXPECT_EQ(gCameraFlight.active, 1);
  EXPECT_EQ(gCameraFlight.target.rotation, first.view.rotation);
  EXPECT_FLOAT_EQ(gCameraFlight.target.z, first.view.z);
  gCameraSequence.count = 1;
  setMenuCamera(2);
  EXPECT_EQ(gCameraFlight.target.rotation, third.view.rotation);
  EXPECT_FLOAT_EQ(gCameraFlight.target.x, third.view.x);
  gCameraFlight.active = 0;
  for (const int n : {-1, CAMERA_SEQUENCE_MAX}) {
    setMenuCamera(n);
    EXPECT_EQ(gCameraFlight.active, 0) << n;
  }
  resetCameraSequence();
}

// A fade step of 0 or below would never end a fade: such a fade takes one step, one frame at its end
// level, and the level ends where a fade leaves it (1.0 after a fade-in, 0 after a fade-out alone).
TEST_F(MenuGolden, AFadeWithoutAStepIsOverInOneFrame) {
  const float savedSpeed = menu_fade_speed;
  for (const float speed : {0.0f, -0.25f}) {
    SCOPED_TRACE(speed);
    menu_fade_speed = speed;
    gMenuFadeEnabled = 1;
    gMenuFadeLevel = 0.37f;
    uint32_t presents = platPresentCount();
    SetMenu(MAIN_MENU_COUNT, MAIN_MENU_ITEMS, 2);
    EXPECT_EQ(platPresentCount() - presents, 2u) << "a frame of the fade-out and one of the fade-in";
    EXPECT_FLOAT_EQ(gMenuFadeLevel, 1.0f);
    EXPECT_EQ(gMenuFading, 0);
    presents = platPresentCount();
    SetMenu(MAIN_MENU_COUNT, MAIN_MENU_ITEMS, 0);
    EXPECT_EQ(platPresentCount() - presents, 1u);
    EXPECT_FLOAT_EQ(gMenuFadeLevel, 0.0f);
    presents = platPresentCount();
    SetMenu(MAIN_MENU_COUNT, MAIN_MENU_ITEMS, 1);
    EXPECT_EQ(platPresentCount() - presents, 1u);
    EXPECT_FLOAT_EQ(gMenuFadeLevel, 1.0f);
  }
  menu_fade_speed = savedSpeed;
  // With a step the fade runs its frames as before: 1.0 down to 0 in four steps, and up again.
  gMenuFadeEnabled = 1;
  const uint32_t presents = platPresentCount();
  menu_fade_speed = 0.25f;
  SetMenu(MAIN_MENU_COUNT, MAIN_MENU_ITEMS, 2);
  EXPECT_EQ(platPresentCount() - presents, 8u);
  menu_fade_speed = savedSpeed;
  gMenuFadeEnabled = 0;
}

// Every item whose hit area holds the pointer is drawn lit, not only the last of them (the one a click
// takes). Hit areas as wide as the screen hold the pointer for every item: each item's picture then
// differs from the frame where none holds it.
TEST_F(MenuGolden, EveryItemWhoseHitAreaHoldsThePointerIsLit) {
  const int32_t savedWidth = trumna_width, savedHeight = trumna_height;
  SetMenu(MAIN_MENU_COUNT, MAIN_MENU_ITEMS, 2);
  mouseTo(630, 470);  // in no item's own hit area, and the cursor away from every item
  for (int i = 0; i < 2; ++i) drawMainMenu();  // the items' screen points settle
  const auto frameAt = [](int32_t width, int32_t height) {
    trumna_width = width;
    trumna_height = height;
    gFrameCounter = 100;
    drawMainMenu();
    return platLastFrame();
  };
  const std::vector<uint16_t> none = frameAt(savedWidth, savedHeight);
  EXPECT_EQ(gMenuHoverItem, -1);
  const std::vector<uint16_t> all = frameAt(2000, 2000);
  EXPECT_EQ(gMenuHoverItem, MAIN_MENU_COUNT - 1) << "a click still takes the last item under the pointer";
  ASSERT_EQ(none.size(), 640u * 480u);
  ASSERT_EQ(all.size(), none.size());
  for (int i = 0; i < gMenuItemCount; ++i) {
    const MenuItem& it = *gMenuItems[i];
    SCOPED_TRACE(it.label);
    int changed = 0;
    for (int y = std::max(0, it.screenY - 12); y < std::min(480, it.screenY + 12); ++y)
      for (int x = std::max(0, it.screenX - 40); x < std::min(640, it.screenX + 40); ++x)
        changed += none[static_cast<size_t>(y * 640 + x)] != all[static_cast<size_t>(y * 640 + x)];
    EXPECT_GT(changed, 20) << "the item is drawn lit";
  }
  trumna_width = savedWidth;
  trumna_height = savedHeight;
}
