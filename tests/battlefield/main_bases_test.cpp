// Main bases: footprint and checksum, damage, lives, recharge, mines, destruction and bad player numbers.
#include <gtest/gtest.h>
#include "tests/support/font_fixture.h"

#include "battlefield/grid.h"
#include "battlefield/level_data.h"
#include "battlefield/main_bases.h"
#include "engine3d/animat.h"
#include "engine3d/animat_shading.h"
#include "engine3d/dynamic_lights.h"
#include "render/render.h"
#include "core/game_console.h"
#include "core/lang.h"
#include "core/tables.h"
#include "engine3d/camera.h"
#include "ui/view.h"

#include <algorithm>
#include <string>
#include <vector>
#include "logic/base_services.h"
#include "logic/effects.h"
#include "robots/base_services.h"
#include "robots/free_object.h"
#include "ui/gameplay.h"

namespace {
class Bases : public ::testing::Test {
 protected:
  void SetUp() override {
    map_size_x = 24;
    map_size_y = 20;
    clearBattlefieldCells();
    clearMainBases();
    initial_base_energy = 1000;
    base_damage = 100;
    main_base_radius = 300.0f;
    recharger_timeout = 150;
    recharge_speed = 2;
    mine_base_damage = 50;
    mine_timeout = 300;
    main_base_god_mode = 0;
    human_player_nr = 1;
    gdata.side = 0;
    gdata.level = 13;
    gLogicRandState = 0;
  }
  void TearDown() override {
    // What a lost life set off (explosions, their lights) goes with the test.
    markAllFreeObjectsDeleted();
    deleteFreeObjects();
    resetDynamicLightsForTests();
    clearMainBases();
    gdata = GameData{};
    human_player_nr = 0;
    // Off, as at the start of the process: other tests take lives from bases without setting it.
    main_base_god_mode = 0;
  }
  static void hit(int player, int percent) {
    const float p[3] = {gMainBases[player].position[0], gMainBases[player].position[1], 0.0f};
    mainBaseDamage(p, -1, percent);
  }
};

// Five empty cells take 0x800003 each: their four words XOR to that flag word and sum to five of it.
constexpr BattlefieldChecksum kOneBase{0x800003u, 5u * 0x800003u};

TEST_F(Bases, TimelineLosesALifeAndRecharges) {
  EXPECT_EQ(battlefieldChecksum(), (BattlefieldChecksum{0, 0}));
  placeMainBase(0, 5, 5, 1000, 0);
  markMainBases();
  EXPECT_EQ(battlefieldChecksum(), kOneBase);
  for (int k = 0; k < 2; ++k)
    for (int layer = 0; layer < 2; ++layer) {
      EXPECT_EQ(Battlefield[layer][5][4 + 2 * k].flags, MAIN_BASE_CELL_FLAGS);
      EXPECT_EQ(Battlefield[layer][4 + 2 * k][5].flags, MAIN_BASE_CELL_FLAGS);
    }
  // A hit of 10 percent of 100 costs 10; eleven hits of 100 percent empty the store and take a life.
  hit(0, 10);
  EXPECT_EQ(gMainBases[0].energy, 990);
  for (int k = 0; k < 10; ++k) hit(0, 100);
  EXPECT_EQ(gMainBases[0].energy, 1000);  // 990 - 1000 is below 0: a life lost, the store refilled
  EXPECT_EQ(gMainBases[0].lives, 2);
  EXPECT_EQ(gEarthquakeFrames, 30);
  EXPECT_EQ(battlefieldChecksum(), kOneBase);
  hit(0, 100);
  EXPECT_EQ(gMainBases[0].energy, 900);
  // Base 0 is not the local player's on level 13 of side 0: it recharges after 150 quiet frames.
  const int hitFrame = gMainBaseHits[0].lastHitFrame;
  for (int f = 0; f < recharger_timeout; ++f) updateMainBases();
  EXPECT_EQ(gMainBaseFrame, hitFrame + 150);
  EXPECT_EQ(gMainBases[0].energy, 900);
  updateMainBases();
  EXPECT_EQ(gMainBases[0].energy, 902);
  for (int f = 0; f < 100; ++f) updateMainBases();
  EXPECT_EQ(gMainBases[0].energy, 1000);  // capped
  EXPECT_EQ(battlefieldChecksum(), kOneBase);
}

TEST_F(Bases, RechargeRules) {
  struct Case {
    int side, level, local;
    uint8_t regeneration;
    bool recharges;
  } cases[] = {{0, 13, 1, 0, true}, {0, 13, 0, 0, false}, {1, 13, 1, 0, false}, {0, 12, 1, 0, false},
               // The bought regeneration recharges the local player's own base, on any level.
               {1, 4, 0, 1, true}, {1, 4, 1, 1, false}, {0, 13, 0, 1, true}};
  for (const Case& c : cases) {
    clearMainBases();
    gdata.side = c.side, gdata.level = c.level, human_player_nr = c.local;
    gdata.upgradeOwned[3] = c.regeneration;
    placeMainBase(0, 5, 5, 500, 0);
    gMainBaseHits[0].lastHitFrame = -1000;
    updateMainBases();
    EXPECT_EQ(gMainBases[0].energy, c.recharges ? 502 : 500)
        << c.side << " " << c.level << " " << c.local << " " << int(c.regeneration);
  }
}

TEST_F(Bases, DestroyedBaseClearsLayerZeroOnlyAndExplodesWithTenDraws) {
  placeMainBase(2, 10, 10, 1000, 0);
  markMainBases();
  for (int life = 0; life < 3; ++life) hit(2, 1100);
  EXPECT_EQ(gMainBases[2].state, BASE_NONE);
  EXPECT_EQ(gMainBases[2].energy, 0);
  EXPECT_EQ(Battlefield[0][10][10].flags, 0u);
  EXPECT_EQ(Battlefield[1][10][10].flags, MAIN_BASE_CELL_FLAGS);
  EXPECT_EQ(battlefieldChecksum(), (BattlefieldChecksum{0, 0}));
  // The destruction's explosions drew ten numbers from the logic generator.
  uint32_t s = 0;
  for (int k = 0; k < 10; ++k) s = (s * 12641u + 1063u) & 0xffffu;
  EXPECT_EQ(gLogicRandState, s);
  // A destroyed base is no longer hit.
  EXPECT_EQ(mainBaseDamage(gMainBases[2].position, -1, 100), 0);
}

TEST_F(Bases, AHitFlashesWhereItLandsUnlessTheWeaponAsksForNone) {
  placeMainBase(1, 5, 5, 1000, 0);
  struct Case {
    float x, y;
    uint8_t noFlash;
    int flashes;
  };
  const Case cases[] = {{1100.0f, 1100.0f, 0, 1}, {1100.0f, 1100.0f, 1, 0}, {3000.0f, 3000.0f, 0, 0}};
  for (const Case& c : cases) {
    gNoHitFlash = c.noFlash;
    const int before = gExplosionBitmapsSpawned;
    const float p[3] = {c.x, c.y, -20.0f};
    mainBaseDamage(p, -1, 10);
    EXPECT_EQ(gExplosionBitmapsSpawned - before, c.flashes) << c.x << "," << c.y << " noFlash " << int(c.noFlash);
  }
  gNoHitFlash = 0;
}

TEST_F(Bases, OnlyTheLowerPlayerIsHitAndTheExcludedIsSkipped) {
  placeMainBase(1, 5, 5, 1000, 0);
  placeMainBase(3, 6, 5, 1000, 0);
  const float p[3] = {1200.0f, 1100.0f, 0.0f};
  EXPECT_EQ(mainBaseDamage(p, -1, 100), 1);
  EXPECT_EQ(gMainBases[1].energy, 900);
  EXPECT_EQ(gMainBases[3].energy, 1000);
  EXPECT_EQ(mainBaseDamage(p, 1, 100), 1);
  EXPECT_EQ(gMainBases[3].energy, 900);
  const float far[3] = {3000.0f, 3000.0f, 0.0f};
  EXPECT_EQ(mainBaseDamage(far, -1, 100), 0);
}

TEST_F(Bases, AMineCountsDownThenDamages) {
  gdata.level = 0;  // no recharge
  placeMainBase(0, 5, 5, 1000, 0);
  EXPECT_EQ(mainBaseDamage(gMainBases[0].position, -1, MAIN_BASE_MINE_CODE), 0);
  EXPECT_EQ(gMainBaseHits[0].mineCountdown, 300);
  EXPECT_EQ(gMainBases[0].energy, 1000);
  // A second mine while the countdown runs does its 3 percent at once.
  EXPECT_EQ(mainBaseDamage(gMainBases[0].position, -1, MAIN_BASE_MINE_CODE), 1);
  EXPECT_EQ(gMainBases[0].energy, 997);
  for (int f = 0; f < 299; ++f) updateMainBases();
  EXPECT_EQ(gMainBases[0].energy, 997);
  updateMainBases();
  EXPECT_EQ(gMainBases[0].energy, 947);
  EXPECT_EQ(gMainBaseHits[0].mineCountdown, 0);
}

TEST_F(Bases, GodModeKeepsTheLives) {
  main_base_god_mode = 1;
  placeMainBase(0, 5, 5, 1000, 0);
  for (int k = 0; k < 5; ++k) hit(0, 1100);
  EXPECT_EQ(gMainBases[0].lives, 3);
  EXPECT_EQ(gMainBases[0].energy, 1000);
  EXPECT_EQ(gMainBases[0].state, BASE_ACTIVE);
}

// The local player's console: every life lost and the loss of the base are shown each time; the alarm is
// left out while it is already the newest line.
TEST_F(Bases, LocalBaseMessagesRepeatExceptTheAlarm) {
  const char* saved[3] = {gLanguageText[16], gLanguageText[17], gLanguageText[18]};
  gLanguageText[16] = "life lost";
  gLanguageText[17] = "base lost";
  gLanguageText[18] = "under attack";
  resetGameConsoleForTests();
  bua_timeout = 0;
  placeMainBase(1, 5, 5, 1000, 0);
  updateMainBases();
  hit(1, 10);  // the alarm
  updateMainBases();
  hit(1, 10);  // the alarm again, already the newest line
  hit(1, 1100);
  hit(1, 1100);
  hit(1, 1100);
  EXPECT_EQ(gMainBases[1].state, 0);
  const GameConsoleState c = gameConsoleState();
  std::string lines;
  for (int i = 0; i < c.lineCount; ++i) lines += std::string(c.lines[i].text) + "|";
  EXPECT_EQ(lines, "under attack|life lost|life lost|base lost|");
  resetGameConsoleForTests();
  for (int k = 0; k < 3; ++k) gLanguageText[16 + k] = saved[k];
}

TEST_F(Bases, PlayerNumbersOutsideTheTableAndEdgeCellsAreSafe) {
  for (int p : {-1, 4, 1000}) {
    placeMainBase(p, 5, 5, 1000, 0);
    moveMainBase(p, 6, 6);
    explodeMainBase(p);
  }
  for (const MainBase& b : gMainBases) EXPECT_EQ(b.state, BASE_NONE);
  EXPECT_EQ(gLogicRandState, 0u);
  // A base on the corner cell: the footprint is clamped into the map.
  placeMainBase(0, 0, 0, 1000, 0);
  placeMainBase(1, 23, 19, 1000, 1);
  markMainBases();
  EXPECT_EQ(Battlefield[0][0][0].flags, MAIN_BASE_CELL_FLAGS);
  EXPECT_EQ(Battlefield[0][19][23].flags, MAIN_BASE_CELL_FLAGS);
  EXPECT_EQ(gMainBases[1].position[2], -4000.0f);
  EXPECT_EQ(gMainBases[1].state, BASE_FALLING);
}
}  // namespace

namespace {
// One active light: r, g, b as given, reach squared `range2`, full strength inside `inner2`.
DynamicLight& activeLight(float x, float y, float z, float range2, float inner2, float r, float g, float b) {
  const int slot = allocLight();
  DynamicLight& l = gDynamicLights[slot];
  l.x = x, l.y = y, l.z = z;
  l.range2 = range2, l.inner2 = inner2;
  l.r = r, l.g = g, l.b = b;
  buildActiveLightList();
  return l;
}
}  // namespace

TEST_F(Bases, LightsReachingABaseFallOnTheSideFacingThem) {
  resetDynamicLightsForTests();
  const float savedMult = animat_dynamic_light_multiplicator;
  animat_dynamic_light_multiplicator = 1.0f;
  placeMainBase(0, 5, 5, 1000, 0);
  const MainBase& b = gMainBases[0];
  struct Case {
    float dx, dy, dz, range2, inner2;
    int group;      // the group that should be lit, -1 none
    float expectR;  // the red byte of that group (the light is 300, 200, 100)
  } cases[] = {
      {400, 0, 0, 1e6f, 5e5f, 0, 255},           // +x, inside the inner reach: full colour, clamped
      {-400, 0, 0, 1e6f, 5e5f, 1, 255},          // -x
      {0, 0, -400, 1e6f, 5e5f, 5, 255},          // above (-z)
      {0, 400, 0, 1e6f, 0.0f, 2, 300 * 0.84f},  // +y, fading: f = 1 - 160000/1e6
      {0, 990, 0, 1e6f, 0.0f, -1, 0},            // f = 0.0199 < 0.05: skipped
      {0, 1100, 0, 1e6f, 0.0f, -1, 0},           // beyond the outer reach
  };
  for (const Case& c : cases) {
    resetDynamicLightsForTests();
    activeLight(b.position[0] + c.dx, b.position[1] + c.dy, b.position[2] + c.dz, c.range2, c.inner2, 300, 200, 100);
    uint8_t light[18];
    mainBaseLight(b, light);
    for (int g = 0; g < 6; ++g) {
      const bool lit = g == c.group;
      EXPECT_NEAR(light[g * 3], lit ? c.expectR : 0.0f, 1.0f) << "group " << g << " light at " << c.dx << "," << c.dy;
      if (lit) {
        EXPECT_GT(light[g * 3], light[g * 3 + 2]) << "colours kept apart";
      }
    }
  }
  resetDynamicLightsForTests();
  animat_dynamic_light_multiplicator = savedMult;
}

// The base's ambient starts every one of the 18 light sums, the dynamic lights are added to it, and each
// sum goes to its byte at the nearest whole number (held to 0..255).
TEST_F(Bases, TheBaseAmbientStartsEveryLightSumAndTheSumsAreRounded) {
  resetDynamicLightsForTests();
  const float savedAmbient = animat_ambient, savedMult = animat_dynamic_light_multiplicator;
  animat_dynamic_light_multiplicator = 1.0f;
  placeMainBase(0, 5, 5, 1000, 0);
  const MainBase& b = gMainBases[0];
  struct Case {
    const char* name;
    float ambient;
    float red;  // red of one light straight along +x inside its inner reach; 0: no light
    int lit, unlit;  // the red byte of group 0 and of every other group
  } cases[] = {
      {"sample ambient, no light", 64.0f, 0.0f, 64, 64},
      {"ambient rounded up", 10.6f, 0.0f, 11, 11},
      {"ambient rounded down", 10.4f, 0.0f, 10, 10},
      {"ambient above 255", 300.0f, 0.0f, 255, 255},
      {"ambient below 0", -20.0f, 0.0f, 0, 0},
      {"a light on the ambient", 64.0f, 100.0f, 164, 64},
      {"a light's fraction rounded", 0.0f, 40.7f, 41, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    resetDynamicLightsForTests();
    animat_ambient = c.ambient;
    if (c.red > 0.0f) activeLight(b.position[0] + 400.0f, b.position[1], b.position[2], 1e6f, 5e5f, c.red, 0, 0);
    uint8_t light[18];
    mainBaseLight(b, light);
    EXPECT_EQ(light[0], c.lit);
    for (int k = 1; k < 18; ++k) EXPECT_EQ(light[k], c.unlit) << "byte " << k;
  }
  resetDynamicLightsForTests();
  animat_ambient = savedAmbient;
  animat_dynamic_light_multiplicator = savedMult;
}

// With the sample ambient of 64 and no light, the top is shaded by its normals: a face along an axis
// comes out at 68 and one along a diagonal of all three axes at 102 (the ramp's entries 4 and 6), and the
// renderer adds no flat ambient while the bases are drawn.
TEST_F(Bases, TheTopIsShadedByItsNormalsWithoutTheRenderersAmbient) {
  initLookupTables();
  initShadingTables();
  resetDynamicLightsForTests();
  const float savedAmbient = animat_ambient;
  animat_ambient = 64.0f;
  placeMainBase(0, 5, 5, 1000, 0);
  uint8_t light[18];
  mainBaseLight(gMainBases[0], light);
  setupAnimatLight(light, 0);
  const auto shaded = [](int qx, int qy, int qz) {
    Vertex v{};
    v.cr = static_cast<uint8_t>(qx & 31), v.cg = static_cast<uint8_t>(qy & 31), v.cb = static_cast<uint8_t>(qz & 0xFF);
    shadeAnimatVertex(&v);
    return v.r;
  };
  EXPECT_EQ(shaded(15, 0, 0), 68.0f);
  EXPECT_EQ(shaded(0, 0, -15), 68.0f);
  EXPECT_EQ(shaded(9, 9, 9), 102.0f);
  // The ambient each model is drawn under: the callback runs just before every ring and top is drawn.
  static std::vector<int32_t> ambientAtDraw;
  ambientAtDraw.clear();
  Animat top;  // no frames: nothing reaches the screen
  for (Animat*& t : gBaseTops) t = &top;
  MainBaseLook look{{0x40FFFFFFu, 0x40FFFFFFu, 0x40FFFFFFu}, false, 0xFFFFFFFFu};
  look.setColour = [](uint32_t) { ambientAtDraw.push_back(gAnimatAmbient[0]); };
  drawMainBaseModels(look);
  for (Animat*& t : gBaseTops) t = nullptr;
  ASSERT_FALSE(ambientAtDraw.empty());
  for (int32_t a : ambientAtDraw) EXPECT_EQ(a, 0);
  animat_ambient = savedAmbient;
}

// The render state is given back; the constant colour is left white, or the last ring's colour
// (base_alpha with white in this build) when a ring was drawn.
TEST_F(Bases, DrawingRestoresTheRenderStateAndLeavesTheLastColour) {
  const int32_t savedAlpha = base_alpha;
  base_alpha = 0x40;
  const struct {
    const char* name;
    uint8_t state;
    int lives;
    uint32_t colour;
  } cases[] = {
      {"active", BASE_ACTIVE, 3, 0x40FFFFFFu},
      {"active, no life left", BASE_ACTIVE, 0, 0xFFFFFFFFu},
      {"falling", BASE_FALLING, 3, 0xFFFFFFFFu},
      {"none", BASE_NONE, 3, 0xFFFFFFFFu},
  };
  for (const auto& c : cases) {
    clearMainBases();
    placeMainBase(0, 5, 5, 1000, 0);
    placeMainBase(2, 9, 5, 1000, 0);
    gMainBases[0].state = c.state, gMainBases[0].lives = c.lives;
    gMainBases[2].state = BASE_NONE;
    gMainBases[2].drawnActive = 1;
    gRenderState = 0x80;
    gConstantColor = 0x12345678;
    gAnimatAmbient[0] = gAnimatAmbient[1] = gAnimatAmbient[2] = 0;
    drawMainBases();  // no models loaded: only the flags, the state and the colour
    EXPECT_EQ(gRenderState, 0x80u) << c.name;
    EXPECT_EQ(gConstantColor, c.colour) << c.name;
    EXPECT_EQ(gAnimatAmbient[0], 0) << c.name;
    EXPECT_EQ(gMainBases[0].drawnActive, c.state == BASE_ACTIVE ? 1 : 0) << c.name;
    EXPECT_EQ(gMainBases[2].drawnActive, 0) << c.name;
  }
  base_alpha = savedAlpha;
}

// A top drawn as a model keeps the pass's constant colour: white until a ring is drawn, then the last
// ring's (base_alpha with white in this build), for that base's top and the tops drawn after it.
TEST_F(Bases, TopsDrawnAsModelsKeepTheLastRingsColour) {
  static std::vector<uint32_t> colours;
  Animat top;  // no frames: nothing reaches the screen
  const uint32_t ring = 0x40FFFFFFu, white = 0xFFFFFFFFu;
  MainBaseLook look{{ring, ring, ring}, false, white};
  look.setColour = [](uint32_t c) { colours.push_back(c); };
  struct Case {
    const char* name;
    uint8_t state0, state1;
    int lives0;
    std::vector<uint32_t> expected;  // each ring's colour, then each top's
  } cases[] = {
      {"active, three lives", BASE_ACTIVE, BASE_NONE, 3, {ring, ring, ring, ring}},
      {"active, one life", BASE_ACTIVE, BASE_NONE, 1, {ring, ring}},
      {"active, no life left", BASE_ACTIVE, BASE_NONE, 0, {white}},
      {"falling", BASE_FALLING, BASE_NONE, 3, {white}},
      {"falling after an active one", BASE_ACTIVE, BASE_FALLING, 2, {ring, ring, ring, ring}},
  };
  for (const Case& c : cases) {
    clearMainBases();
    placeMainBase(0, 5, 5, 1000, 0);
    placeMainBase(1, 9, 5, 1000, 0);
    for (Animat*& t : gBaseTops) t = &top;
    gMainBases[0].state = c.state0, gMainBases[0].lives = c.lives0;
    gMainBases[1].state = c.state1;
    colours.clear();
    drawMainBaseModels(look);
    EXPECT_EQ(colours, c.expected) << c.name;
  }
  for (Animat*& t : gBaseTops) t = nullptr;
}

namespace {
// Pixels of the frame that differ from the cleared background.
int paintedPixels(const std::vector<uint16_t>& frame, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = std::max(y0, 0); y < std::min(y1, 480); ++y)
    for (int x = std::max(x0, 0); x < std::min(x1, 640); ++x) n += frame[static_cast<size_t>(y) * 640 + x] != 0;
  return n;
}
}  // namespace

TEST_F(Bases, MineCountdownsArePrintedAboveTheirBasesOnlyInFrontOfTheCamera) {
  initLookupTables();
  ASSERT_TRUE(loadSampleFontsForTests());
  std::vector<uint16_t> frame(640 * 480, 0);
  uint16_t* savedPtr = gScreenPtr;
  const int savedPitch = gScreenPitch;
  const ViewParams savedView = view;
  gScreenPtr = frame.data();
  gScreenPitch = 640 * 2;
  gViewSize = 256;
  updateViewport();
  placeMainBase(0, 5, 5, 1000, 0);
  main_base_timeout_level = -100.0f;
  // Looking at the base from above and behind.
  view = ViewParams{0, 40, gMainBases[0].position[0], gMainBases[0].position[1], -1500.0f};
  setupCamera();
  Vertex at{};
  at.x = gMainBases[0].position[0], at.y = gMainBases[0].position[1], at.z = main_base_timeout_level;
  projectVertex(at);
  const int px = static_cast<int>(at.sx), py = static_cast<int>(at.sy);

  drawMainBaseTimeouts();  // no countdown running: nothing
  EXPECT_EQ(paintedPixels(frame, 0, 0, 640, 480), 0);

  gMainBaseHits[0].mineCountdown = 299;  // "10" seconds
  drawMainBaseTimeouts();
  EXPECT_GT(paintedPixels(frame, px, py, px + 40, py + 20), 0) << "text at " << px << "," << py;
  EXPECT_EQ(paintedPixels(frame, 0, 0, 640, 480), paintedPixels(frame, px, py, px + 40, py + 20));

  // Looking almost level and away (the base behind the camera): nothing is printed.
  std::fill(frame.begin(), frame.end(), 0);
  bool behind = false;
  for (int r = 0; r < 256 && !behind; r += 64)
    for (const float off : {4000.0f, -4000.0f}) {
      view = ViewParams{static_cast<uint8_t>(r), 60, gMainBases[0].position[0] + off, gMainBases[0].position[1], -1500.0f};
      setupCamera();
      if (cameraDepth(at.x, at.y, at.z) < 0.1f) {
        behind = true;
        break;
      }
    }
  ASSERT_TRUE(behind) << "no test camera faces away from the base";
  drawMainBaseTimeouts();
  EXPECT_EQ(paintedPixels(frame, 0, 0, 640, 480), 0);
  gScreenPtr = savedPtr;
  gScreenPitch = savedPitch;
  view = savedView;
  setupCamera();
  freeSampleFontsForTests();
}
