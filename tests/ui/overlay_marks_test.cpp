// The overlay marks: base bar offsets and drawing, the key-help columns, click marks at the map's edge.
#include <algorithm>
#include <string>
#include <vector>

#include "battlefield/grid.h"
#include "battlefield/main_bases.h"
#include "core/lang.h"
#include "core/startup.h"
#include "engine3d/materials.h"
#include "engine3d/pixel_format.h"
#include "logic/beam_graphics.h"
#include "logic/texture_sprite.h"
#include "tests/support/font_fixture.h"
#include "tests/ui/ui_fixture.h"
#include "render/render.h"
#include "ui/gameplay.h"
#include "ui/grid_markers.h"
#include "ui/logicgfx.h"
#include "ui/main_window.h"
#include "ui/overlay_marks.h"
#include "ui/selection.h"
#include "robots/player.h"
#include "robots/robot.h"

namespace {
TEST(BaseStatus, TheMarkerRunsOverThreeStagesOfSeventyThreePixels) {
  const int32_t saved = initial_base_energy;
  initial_base_energy = 1000;
  struct Case {
    int energy, lives, offset;
  } cases[] = {{1000, 3, 0}, {500, 3, 36}, {0, 3, 73},     {1000, 2, 73}, {1000, 1, 146}, {0, 1, 219},
               // Outside the start energy the marker leaves its stage: past the bar's end, or left of it.
               {-50, 1, 222}, {2000, 3, -73}, {1500, 2, 37}};
  for (const Case& c : cases) EXPECT_EQ(baseStatusOffset(c.energy, c.lives), c.offset) << c.energy << "/" << c.lives;
  initial_base_energy = 0;
  EXPECT_EQ(baseStatusOffset(0, 3), 0) << "no division by a zero start energy";
  initial_base_energy = saved;
}

class OverlayFrame : public UiFrame {
 protected:
  void SetUp() override {
    UiFrame::SetUp();
    clearMainBases();
    for (int n = 0; n < LANGUAGE_TEXT_COUNT; ++n) saved_[n] = gLanguageText[n];
    savedSettings_[0] = base_status_left, savedSettings_[1] = base_status_right, savedSettings_[2] = base_status_top;
    savedSettings_[3] = base_status_increase, savedSettings_[4] = base_status_height;
    savedEnergy_ = initial_base_energy;
    savedBar_ = gBaseStatusBar;
    barPixels_.assign(219 * 8, 0x1234);
    gBaseStatusBar.pixels = barPixels_.data();
    gBaseStatusBar.width = 219;
    gBaseStatusBar.height = 8;
  }
  void TearDown() override {
    for (int n = 0; n < LANGUAGE_TEXT_COUNT; ++n) gLanguageText[n] = saved_[n];
    base_status_left = savedSettings_[0], base_status_right = savedSettings_[1], base_status_top = savedSettings_[2];
    base_status_increase = savedSettings_[3], base_status_height = savedSettings_[4];
    initial_base_energy = savedEnergy_;
    gBaseStatusBar = savedBar_;
    clearMainBases();
    UiFrame::TearDown();
  }
  const char* saved_[LANGUAGE_TEXT_COUNT] = {};
  int32_t savedSettings_[5] = {};
  int32_t savedEnergy_ = 0;
  Picture16 savedBar_;
  std::vector<uint16_t> barPixels_;
};

TEST_F(OverlayFrame, BaseBarsStackUpwardWithTheMarkerInTheBasesColour) {
  base_status_left = 410, base_status_right = 630, base_status_top = 476, base_status_increase = 18;
  base_status_height = 8;
  initial_base_energy = 1000;
  gPlayerBoundColour[0] = makeScreenPixel(255, 255, 0);
  gPlayerBoundColour[2] = makeScreenPixel(0, 255, 255);
  gMainBases[0].state = BASE_ACTIVE, gMainBases[0].energy = 1000, gMainBases[0].lives = 1;
  gMainBases[2].state = BASE_ACTIVE, gMainBases[2].energy = 0, gMainBases[2].lives = 1;
  drawBaseStatus();
  // Two bars: the first at 476 - 2 x 18 = 440, the second 18 lower; markers at 146 and 219.
  EXPECT_EQ(px(410 + 146, 444), gPlayerBoundColour[0]);
  EXPECT_EQ(px(410 + 219, 462), gPlayerBoundColour[2]);
  EXPECT_EQ(px(409, 440), makeScreenPixel(128, 128, 128)) << "the bevel's light edge";
  EXPECT_EQ(px(430, 443), 0x1234) << "the bar picture";
  EXPECT_EQ(px(410 + 146, 420), 0) << "nothing above the first bar's marker";
}

TEST_F(OverlayFrame, PiecesThatWouldLeaveTheScreenAreLeftOut) {
  base_status_left = 500, base_status_right = 720, base_status_top = 40, base_status_increase = 18;
  base_status_height = 8;
  initial_base_energy = 1000;
  gPlayerBoundColour[1] = makeScreenPixel(255, 0, 0);
  gMainBases[1].state = BASE_ACTIVE, gMainBases[1].energy = 1000, gMainBases[1].lives = 3;
  drawBaseStatus();  // the bar at y 22: its frame and picture would reach x 721
  EXPECT_EQ(px(520, 24), 0) << "the bar picture does not fit and is left out";
  EXPECT_EQ(px(573, 24), makeScreenPixel(128, 128, 128)) << "the second separator fits";
  EXPECT_EQ(px(530, 22), 0) << "the frame does not fit and is left out";
  EXPECT_EQ(px(500, 24), gPlayerBoundColour[1]) << "the marker at offset 0 fits";
}

TEST_F(OverlayFrame, KeyHelpStopsAtTheFirstDotAndIsCutToItsBuffer) {
  gLanguageText[810] = "Space";
  gLanguageText[811] = "shop";
  gLanguageText[812] = "F1";
  gLanguageText[813] = ".";
  gLanguageText[814] = "never";
  char keys[64], texts[64];
  buildKeyHelp(keys, sizeof keys, texts, sizeof texts);
  EXPECT_STREQ(keys, "Space\nF1\n");
  EXPECT_STREQ(texts, "shop\n");
  static const std::string longText(500, 'x');
  for (int n = 810; n < 900; ++n) gLanguageText[n] = longText.c_str();
  char small[40], other[40];
  buildKeyHelp(small, sizeof small, other, sizeof other);
  EXPECT_EQ(std::string(small).size(), sizeof small - 1);
  EXPECT_EQ(std::string(other).size(), sizeof other - 1);
}

// The pulse sets only the grey. The walk starts solid; a speed pick-up sets the glow (translucent, blend
// kind 2), and every later draw of the walk, markers and the other pick-up alike, keeps it until the end
// of the walk clears it.
TEST(CellMarkers, ASpeedPickUpsGlowStaysUntilTheEndOfTheWalk) {
  const uint32_t savedState = gRenderState, savedColour = gConstantColor;
  constexpr uint32_t kLook = 0x3FF00u, kGlow = 0x100u | 0x20000u;
  gRenderState = 0x5u;
  setMarkerPulse(0x80);
  EXPECT_EQ(gRenderState, 0x5u);
  EXPECT_EQ(gConstantColor, 0xFF808080u);
  const struct {
    const char* what;
    int booster;  // 0: a marker
    uint32_t look;
  } steps[] = {{"marker before any pick-up", 0, 0},  {"other pick-up before any speed pick-up", 2, 0},
               {"speed pick-up", 1, kGlow},          {"marker after it", 0, kGlow},
               {"other pick-up after it", 2, kGlow}, {"speed pick-up again", 1, kGlow}};
  for (const auto& s : steps) {
    SCOPED_TRACE(s.what);
    if (s.booster) drawBoosterModel(s.booster, 100.0f, 100.0f, 0.0f, 0xffffffffu);
    else drawMarkerModel(100.0f, 100.0f, 0.0f, 0xffff0000u);
    EXPECT_EQ(gRenderState & kLook, s.look);
    EXPECT_EQ(gRenderState & ~kLook, 0x5u);
  }
  endMarkers();
  EXPECT_EQ(gRenderState, 0x5u) << "the end of the walk clears the translucent bits";
  gRenderState = savedState;
  gConstantColor = savedColour;
}

TEST(ClickMark, CellsPastTheMapAreRefusedAndTheLastRowReadsInsideTheGrid) {
  clearBattlefieldCells();
  setMapSize(126, 126);
  gClickMark = ClickMark{};
  setClickMark(127, 3, 1);
  EXPECT_EQ(gClickMark.red, 1);
  EXPECT_EQ(gClickMark.x, 0) << "a cell beyond the map starts no mark";
  GroundMap[127][127].level = 2;
  setClickMark(126, 126, 0);  // cells up to the map size are taken: the far corner is grid vertex 127
  EXPECT_EQ(gClickMark.x, 126);
  EXPECT_EQ(gClickMark.y, 126);
  EXPECT_EQ(gClickMark.vertices[2].z, click_mark_level + LevelHeightTable[2]);
  EXPECT_EQ(gClickMark.vertices[0].z, click_mark_level + LevelHeightTable[0]);
  clearBattlefieldCells();
}

// The ring is mapped by the size of the slot the green texture's id stands for: a plain id is its slot,
// an animated one its first frame's slot; an id outside the tables maps nothing.
TEST(ClickMark, TheMarkTakesTheSizeOfTheSlotItsGreenIdStandsFor) {
  constexpr int ENTRY = 11, PLAIN = 7, FIRST_FRAME = 40;
  const int savedId = clickGreenTextureNo, savedFrame = gFrameCounter;
  TextureSprite* const savedSprite = bmpEffects[ENTRY];
  float savedScale[2][4];
  std::copy(gTextureScale[PLAIN], gTextureScale[PLAIN] + 4, savedScale[0]);
  std::copy(gTextureScale[FIRST_FRAME], gTextureScale[FIRST_FRAME] + 4, savedScale[1]);
  TextureSprite sprite;  // loads nothing: its frames are set here
  sprite.firstSlot = FIRST_FRAME;
  sprite.frameCount = 4;
  bmpEffects[ENTRY] = &sprite;
  gTextureScale[PLAIN][0] = 64.0f, gTextureScale[PLAIN][1] = 32.0f;
  gTextureScale[FIRST_FRAME][0] = 128.0f, gTextureScale[FIRST_FRAME][1] = 16.0f;
  clearBattlefieldCells();
  setMapSize(126, 126);
  const struct {
    int id, w, h;
  } cases[] = {{PLAIN, 64, 32}, {ANIMATED_TEXTURE_BIT | ENTRY, 128, 16}, {-1, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    clickGreenTextureNo = c.id;
    for (int red : {0, 1}) {
      gClickMark = ClickMark{};
      gFrameCounter = 5;  // a later frame of the animation: the mark still takes the first frame's size
      setClickMark(10, 10, red);
      // The far corner carries the size; the faces are made with the mark.
      EXPECT_EQ(gClickMark.vertices[2].tu, c.w);
      EXPECT_EQ(gClickMark.vertices[2].tv, c.h);
      EXPECT_EQ(gClickMark.vertices[1].tv, 0);
      EXPECT_EQ(gClickMark.faces[1].flags, 0x40);
    }
  }
  gFrameCounter = savedFrame;
  clickGreenTextureNo = savedId;
  bmpEffects[ENTRY] = savedSprite;
  std::copy(savedScale[0], savedScale[0] + 4, gTextureScale[PLAIN]);
  std::copy(savedScale[1], savedScale[1] + 4, gTextureScale[FIRST_FRAME]);
  clearBattlefieldCells();
}

// The mark's frame: it ends when its age reaches the timeout or its alpha falls below 0, and nothing
// else ends it; a start frame after the counter (an age below 0) is drawn like any other age.
TEST(ClickMark, TheMarkEndsOnlyAtItsTimeoutOrWhenItsAlphaRunsOut) {
  const ClickMark savedMark = gClickMark;
  const int savedFrame = gFrameCounter, savedTimeout = click_mark_timeout, savedStart = click_mark_start,
            savedBlendStart = click_mark_blend_start, savedBlendSpeed = click_mark_blend_speed;
  const float savedScale = click_mark_scale;
  click_mark_timeout = 40, click_mark_start = 10, click_mark_blend_start = 300, click_mark_blend_speed = 10;
  click_mark_scale = 1.5f;
  const struct {
    int age;
    bool drawn;
    int alpha;
    float halfSize;
  } cases[] = {
      {0, true, 255, 30.0f},     // 300 counts as 255
      {10, true, 200, 60.0f},
      {30, true, 0, 120.0f},     // alpha 0 is still drawn
      {31, false, 0, 0.0f},      // alpha below 0
      {-4, true, 255, 18.0f},    // before the start frame: larger alpha, smaller mark
      {-25, true, 255, -45.0f},  // the half-size goes below 0 with the age
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.age);
    gFrameCounter = 1000;
    gClickMark.startFrame = 1000 - c.age;
    int alpha = -1;
    float halfSize = -1.0f;
    EXPECT_EQ(clickMarkFrame(&alpha, &halfSize), c.drawn);
    if (!c.drawn) continue;
    EXPECT_EQ(alpha, c.alpha);
    EXPECT_FLOAT_EQ(halfSize, c.halfSize);
  }
  click_mark_timeout = 20;  // the timeout ends the mark before its alpha does
  gClickMark.startFrame = 1000 - 20;
  int alpha = 0;
  float halfSize = 0.0f;
  EXPECT_FALSE(clickMarkFrame(&alpha, &halfSize));
  gClickMark.startFrame = 1000 - 19;
  EXPECT_TRUE(clickMarkFrame(&alpha, &halfSize));
  EXPECT_EQ(alpha, 110);
  gClickMark = savedMark;
  gFrameCounter = savedFrame;
  click_mark_timeout = savedTimeout, click_mark_start = savedStart, click_mark_blend_start = savedBlendStart;
  click_mark_blend_speed = savedBlendSpeed, click_mark_scale = savedScale;
}
}  // namespace

namespace {
// The key help over four base bars (one per stage of the marker), with the sample wording of the keys.
TEST_F(OverlayFrame, KeyHelpAndBaseBarsGolden) {
  ASSERT_TRUE(loadSampleFontsForTests());
  const char* keys[][2] = {{"Space", "open the shop"}, {"Escape", "leave the game"}, {"P", "pause"},
                           {"F1", "this help"},        {"Right click", "on the small map: jump there"},
                           {".", "."}};
  for (int i = 0; i < 6; ++i) gLanguageText[810 + 2 * i] = keys[i][0], gLanguageText[811 + 2 * i] = keys[i][1];
  base_status_left = 410, base_status_right = 630, base_status_top = 476, base_status_increase = 18;
  base_status_height = 8;
  initial_base_energy = 1000;
  const int energy[4] = {1000, 600, 300, 0}, lives[4] = {3, 2, 1, 1};
  const int bound[4][3] = {{255, 255, 0}, {255, 0, 0}, {0, 255, 255}, {255, 0, 255}};
  for (int i = 0; i < 4; ++i) {
    gPlayerBoundColour[i] = makeScreenPixel(bound[i][0], bound[i][1], bound[i][2]);
    gMainBases[i].state = BASE_ACTIVE, gMainBases[i].energy = energy[i], gMainBases[i].lives = lives[i];
  }
  for (int i = 0; i < 219 * 8; ++i) barPixels_[i] = makeScreenPixel(255 - (i % 219), (i % 219) + 36, 40);
  gKeyHelpVisible = 1;
  drawKeyHelp();
  gKeyHelpVisible = 0;
  drawBaseStatus();
  freeSampleFontsForTests();
  expectGolden("overlay-key-help-and-bars");
}
}  // namespace

namespace {
// The drag box of a selection under way is outlined in white; no box while none runs.
TEST_F(OverlayFrame, DragSelectionBoxIsDrawnInWhite) {
  const uint8_t savedMode = gDragMode;
  const Robot* savedRobots = gRobots;
  gRobots = nullptr;
  gPressPos[0] = 300, gPressPos[1] = 260;  // dragged up and to the left
  gDragPos[0] = 200, gDragPos[1] = 200;
  gDragMode = 0;
  drawRobotMarks();
  EXPECT_EQ(px(200, 230), 0);
  gDragMode = 1;
  const int32_t savedFormat[6] = {gRedShift, gRedLoss, gGreenShift, gGreenLoss, gBlueShift, gBlueLoss};
  // The word is 0xFFFF whatever the display's format: in 5-5-5 too, where packed white would be 0x7FFF.
  for (const bool format555 : {false, true}) {
    SCOPED_TRACE(format555 ? "5-5-5" : "5-6-5");
    if (format555) analysePixelFormat(PlatPixelMasks{0x7C00, 0x03E0, 0x001F});
    std::fill(frame_.begin(), frame_.end(), uint16_t{0});
    drawRobotMarks();
    EXPECT_EQ(px(200, 230), 0xFFFF);
    EXPECT_EQ(px(300, 230), 0xFFFF);
    EXPECT_EQ(px(250, 200), 0xFFFF);
    EXPECT_EQ(px(250, 260), 0xFFFF);
    EXPECT_EQ(px(250, 230), 0) << "only the outline";
  }
  gRedShift = savedFormat[0], gRedLoss = savedFormat[1], gGreenShift = savedFormat[2];
  gGreenLoss = savedFormat[3], gBlueShift = savedFormat[4], gBlueLoss = savedFormat[5];
  gDragMode = savedMode;
  gRobots = const_cast<Robot*>(savedRobots);
}

// Every robot on screen that carries a mine shows its countdown, a foreign unselected one too.
TEST_F(OverlayFrame, MineCountdownShowsOnEveryRobotOnScreen) {
  ASSERT_TRUE(loadSampleFontsForTests());
  Robot* const savedRobots = gRobots;
  Robot foreign(2);
  foreign.draw.visible = 1;
  foreign.draw.rect[0] = 100, foreign.draw.rect[1] = 200, foreign.draw.rect[2] = 160, foreign.draw.rect[3] = 260;
  foreign.mine_timer = 90;  // 3 seconds
  gRobots = &foreign;
  const int32_t savedY = mine_ind_y;
  mine_ind_y = -8;
  drawRobotMarks();
  int lit = 0;
  for (int y = 180; y < 205; ++y)
    for (int x = 110; x < 150; ++x) lit += px(x, y) != 0;
  EXPECT_GT(lit, 4) << "the countdown above the robot";
  mine_ind_y = savedY;
  gRobots = savedRobots;
  freeSampleFontsForTests();
}
}  // namespace

namespace {
// The corner brackets of an own robot are an eighth of its width long, but never shorter than 4.
TEST_F(OverlayFrame, RobotBracketsAreAnEighthOfTheWidthAndAtLeastFour) {
  Robot* const savedRobots = gRobots;
  const int32_t savedHuman = human_player_nr;
  human_player_nr = 0;
  gPlayerBoundColour[0] = makeScreenPixel(255, 255, 0);
  struct Case {
    int width;
    int arm;
  } const cases[] = {{16, 4}, {32, 4}, {40, 5}, {80, 10}};
  for (const Case& c : cases) {
    std::fill(frame_.begin(), frame_.end(), 0);
    Robot own(0);
    own.draw.visible = 1;
    own.draw.rect[0] = 100, own.draw.rect[1] = 200, own.draw.rect[2] = 100 + c.width, own.draw.rect[3] = 260;
    gRobots = &own;
    drawRobotMarks();
    gRobots = savedRobots;
    EXPECT_EQ(px(100 + c.arm, 200), gPlayerBoundColour[0]) << "width " << c.width;
    EXPECT_EQ(px(100 + c.arm + 1, 200), 0) << "width " << c.width;
    EXPECT_EQ(px(100, 200 + c.arm), gPlayerBoundColour[0]) << "width " << c.width;
    EXPECT_EQ(px(100, 200 + c.arm + 1), 0) << "width " << c.width;
  }
  human_player_nr = savedHuman;
}
}  // namespace

namespace {
// The robot under the pointer is found by the strict test: a pointer on the rectangle's edge is not on
// the robot, one a pixel inside is; a robot whose drawing left it off the screen is never under it.
TEST_F(OverlayFrame, ThePointerIsOnARobotOnlyStrictlyInsideItsRectangleWhileItIsOnScreen) {
  Robot* const savedRobots = gRobots;
  const int32_t savedHuman = human_player_nr;
  human_player_nr = 0;
  const int32_t savedMode = gInputMode;
  gInputMode = 1;  // the mouse is where the messages put it
  Robot foreign(1);
  foreign.draw.rect[0] = 100, foreign.draw.rect[1] = 200, foreign.draw.rect[2] = 160, foreign.draw.rect[3] = 260;
  gRobots = &foreign;
  const struct {
    int x, y;
    uint8_t visible;
    bool under;
  } cases[] = {{100, 230, 1, false}, {160, 230, 1, false}, {130, 200, 1, false}, {130, 260, 1, false},
               {101, 201, 1, true},  {159, 259, 1, true},  {130, 230, 1, true},  {130, 230, 0, false}};
  for (const auto& c : cases) {
    foreign.draw.visible = c.visible;
    InputMessage m{};
    m.message = MSG_MOUSEMOVE;
    m.x = c.x, m.y = c.y;
    trackInputState(&m);
    drawRobotMarks();
    EXPECT_EQ(gEnemyUnderMouse != 0, c.under) << c.x << "," << c.y << " visible " << int(c.visible);
  }
  resetInputStateForTests();
  gInputMode = savedMode;
  gRobots = savedRobots;
  human_player_nr = savedHuman;
}

// An own robot whose drawing left it off the screen gets no marks, wherever its rectangle lies.
TEST_F(OverlayFrame, ARobotOffTheScreenGetsNoMarks) {
  Robot* const savedRobots = gRobots;
  const int32_t savedHuman = human_player_nr;
  human_player_nr = 0;
  gPlayerBoundColour[0] = makeScreenPixel(255, 255, 0);
  Robot own(0);
  own.selected = 1;
  own.draw.visible = 0;
  own.draw.rect[0] = 100, own.draw.rect[1] = 200, own.draw.rect[2] = 160, own.draw.rect[3] = 260;
  gRobots = &own;
  drawRobotMarks();
  EXPECT_TRUE(std::all_of(frame_.begin(), frame_.end(), [](uint16_t p) { return p == 0; }));
  gRobots = savedRobots;
  human_player_nr = savedHuman;
}

// The mine countdown is drawn after the robot's brackets and bars, so where they meet it stands on top.
TEST_F(OverlayFrame, TheMineCountdownLiesOverTheBracketsAndBars) {
  ASSERT_TRUE(loadSampleFontsForTests());
  Robot* const savedRobots = gRobots;
  const int32_t savedHuman = human_player_nr, savedY = mine_ind_y;
  human_player_nr = 0;
  gPlayerBoundColour[0] = makeScreenPixel(0, 0, 255);
  gPlayerFillColour[0] = makeScreenPixel(0, 0, 255);
  Robot own(0);
  own.selected = 1;
  own.energy = own.max_energy = 100;
  own.draw.visible = 1;
  own.draw.rect[0] = 100, own.draw.rect[1] = 200, own.draw.rect[2] = 160, own.draw.rect[3] = 260;
  own.mine_timer = 90;
  gRobots = &own;
  mine_ind_y = -2;  // the text over the energy bar (rows 194..197)
  drawRobotMarks();
  int countdown = 0, bar = 0;
  for (int y = 194; y <= 197; ++y)
    for (int x = 110; x < 150; ++x) {
      const uint16_t p = px(x, y);
      if (p == gPlayerFillColour[0]) ++bar;
      else if ((p >> 11) == 31) ++countdown;  // full red: the countdown's colour
    }
  EXPECT_GT(bar, 0);
  EXPECT_GT(countdown, 0) << "the bar was drawn over the countdown";
  mine_ind_y = savedY;
  gRobots = savedRobots;
  human_player_nr = savedHuman;
  freeSampleFontsForTests();
}
}  // namespace
