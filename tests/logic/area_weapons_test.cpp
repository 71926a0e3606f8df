// The thrown and area weapons: where a nuke ring, a disturber ring, a base wave, an oil slick and frost
// reach and whom they hurt, the throws and their timing, and the adjustables that may be 0.
#include <cmath>
#include <typeinfo>

#include "engine3d/animat.h"
#include "core/tables.h"
#include "engine3d/camera.h"
#include "engine3d/clip.h"
#include "logic/beam_graphics.h"
#include "engine3d/dynamic_lights.h"
#include "engine3d/render_counters.h"
#include "logic/delayed_spawn.h"
#include "logic/area_common.h"
#include "logic/base_services.h"
#include "logic/disturber.h"
#include "logic/effect_draw.h"
#include "logic/effects.h"
#include "logic/flying_mine.h"
#include "logic/frost.h"
#include "logic/ground_effects.h"
#include "logic/logic_rand.h"
#include "logic/magnet.h"
#include "logic/nitrogen.h"
#include "logic/nuke.h"
#include "logic/oil.h"
#include "render/render.h"
#include "robots/heads_area.h"
#include "tools/battle/battle_script.h"
#include "ui/view.h"
#include "tests/logic/area_weapons_fixture.h"
#include "tests/support/adjustable_block.h"
#include "tests/logic/effect_bitmap_squares.h"

// Named for the file: the test files compiled as one unit keep their helpers apart.
namespace area_weapons_test {

using logictest::countObjects;
using logictest::firstObject;
using logictest::SampleAdjustables;
using logictest::stepObjects;
using logictest::WorldTest;

namespace {
constexpr int HEAD_MINES = 3, HEAD_OIL = 4, HEAD_MAGNET = 5, HEAD_NUKE = 7, HEAD_FROST = 12, HEAD_DISTURB = 13,
              HEAD_ALIEN = 16;

class AreaWeapons : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    initLookupTables();
    resetDynamicLightsForTests();
    logictest::clearGround();
    main_base_radius = 300.0f;
    gWorldSizeX = gWorldSizeY = 32 * 200.0f;
  }
  void TearDown() override {
    WorldTest::TearDown();
    logictest::clearGround();
    gWaterTile = gIceTile = -1;
  }
  // No models loaded, a full view looking down on the map's middle.
  static void viewWithoutModels() {
    resetAnimatsForTests();
    gViewWidth = 640;
    gViewHeight = 480;
    view = ViewParams{0, 20, 3000.0f, 2700.0f, -1500.0f};
    setupCamera();
  }
  SampleAdjustables settings_{"weapons3.tsv", "combat.tsv", "weapons2.tsv", "bases_weather.tsv"};
};

float centreOf(int cell) { return 200.0f * static_cast<float>(cell) + 100.0f; }
}  // namespace

// Rings are all built at the shot: each hits every enemy robot and base in range once; later rings
// only enter the list later.
TEST_F(AreaWeapons, NukeRingsHitEverythingInRangeAtTheShotAndEnterTheListLater) {
  Robot* own = robotAt(0, 11, 10);
  Robot* near = robotAt(1, 12, 10);  // 400 from the blast
  Robot* edge = robotAt(2, 13, 10);  // 600: not below the range
  Robot* far = robotAt(1, 10, 14);   // 800
  for (Robot* r : {own, near, edge, far}) r->energy = r->max_energy = 100000;
  placeMainBase(3, 10, 12, 10000, 0);  // 400 away
  placeMainBase(0, 8, 10, 10000, 0);   // the shooter's own base
  const int bitmaps = gBitmapEffectsSpawned;
  const uint32_t seed = gLogicRandState;
  const float at[3] = {centreOf(10), centreOf(10), -60.0f};
  fireNuke(0, at, 0);

  EXPECT_EQ(own->energy, 100000);
  EXPECT_EQ(near->energy, 100000 - 3 * 10000);
  EXPECT_EQ(edge->energy, 100000);
  EXPECT_EQ(far->energy, 100000);
  EXPECT_EQ(gMainBases[3].energy, 10000 - 3 * 1500);
  EXPECT_EQ(gMainBases[0].energy, 10000);
  EXPECT_EQ(gBitmapEffectsSpawned - bitmaps, 3 * num_nuke_bombs);
  // Three draws per sprite, all at the shot.
  uint32_t s = seed;
  for (int i = 0; i < 3 * 3 * num_nuke_bombs; ++i) s = (s * 12641u + 1063u) & 0xFFFFu;
  EXPECT_EQ(gLogicRandState, s);

  // Ring 0 at once; ring 1 after the 11th delayed-spawn update, ring 2 after the 21st.
  std::vector<int> rings;
  for (int frame = 1; frame <= 22; ++frame) {
    stepObjects();
    rings.push_back(countObjects<NukeBlast>());
  }
  EXPECT_EQ(rings[9], 1);
  EXPECT_EQ(rings[10], 2);
  EXPECT_EQ(rings[19], 2);
  EXPECT_EQ(rings[20], 3);
}

TEST_F(AreaWeapons, NukeRingGrowsFadesAndEndsAtTheEndScale) {
  const float at[3] = {centreOf(10), centreOf(10), 0.0f};
  nuke_ring_no = 1;
  fireNuke(0, at, 0);
  NukeBlast* ring = firstObject<NukeBlast>();
  ASSERT_NE(ring, nullptr);
  // 0.2 + 0.25 k reaches 6.0 after 24 updates (23 leave it at 5.95).
  struct Step {
    int frames;
    float scale;
    int alpha;
  } const steps[] = {{1, 0.45f, 244}, {11, 2.95f, 134}, {23, 5.95f, 2}};
  int done = 0;
  for (const Step& st : steps) {
    stepObjects(st.frames - done);
    done = st.frames;
    EXPECT_FLOAT_EQ(ring->scale, st.scale) << st.frames;
    EXPECT_EQ(ring->alpha, st.alpha) << st.frames;
  }
  EXPECT_GT(gDynamicLights[ring->light].range2, 0.0f);
  const int light = ring->light;
  stepObjects();
  EXPECT_EQ(countObjects<NukeBlast>(), 0);
  EXPECT_EQ(gDynamicLights[light].range2, 0.0f);
}

// A ring whose light reaches nowhere (no light scale in the tables) still holds its own slot: the next
// ring and the next shot get other slots, and a ring's end puts out only its own light.
TEST_F(AreaWeapons, RingLightsOfNoReachKeepTheirSlots) {
  const float at[3] = {centreOf(10), centreOf(10), 0.0f};
  for (float* lightScale : {&nuke_light_scale, &disturber_light_scale}) {
    SCOPED_TRACE(lightScale == &nuke_light_scale ? "nuke" : "disturber");
    resetDynamicLightsForTests();
    const float saved = *lightScale;
    *lightScale = 0.0f;
    nuke_ring_no = disturb_ring_no = 1;
    Robot* shooter = robotAt(0, 5, 5);
    for (int shot = 0; shot < 2; ++shot) {
      if (lightScale == &nuke_light_scale) fireNuke(0, at, 0);
      else fireDisturber(shooter, at, 0);
    }
    std::vector<int> slots;
    for (FreeObject* o = gFreeObjects; o; o = o->next) {
      if (auto* n = dynamic_cast<NukeBlast*>(o)) slots.push_back(n->light);
      if (auto* d = dynamic_cast<Disturber*>(o)) slots.push_back(d->light);
    }
    ASSERT_EQ(slots.size(), 2u);
    EXPECT_GE(slots[0], 1);
    EXPECT_GE(slots[1], 1);
    EXPECT_NE(slots[0], slots[1]);
    // Taken, but dark: below what the light list takes in.
    for (int s : slots) EXPECT_GT(gDynamicLights[s].range2, 10.0f);
    buildActiveLightList();
    EXPECT_EQ(gAllActiveLightCount, 0);
    stepObjects(3);
    for (int s : slots) EXPECT_GT(gDynamicLights[s].range2, 10.0f);
    // Another light taken now is not one of the rings'.
    const int other = allocLight();
    EXPECT_TRUE(other != slots[0] && other != slots[1]) << other;
    markAllFreeObjectsDeleted();
    deleteFreeObjects();
    for (int s : slots) EXPECT_EQ(gDynamicLights[s].range2, 0.0f);
    *lightScale = saved;
    shooter->to_be_removed = 1;
    removeDeadRobots();
  }
}

TEST_F(AreaWeapons, BoosteredNukeRainsBombsThatSetOffPlainNukes) {
  nuke_ring_no = 1;
  const float at[3] = {centreOf(15), centreOf(15), -60.0f};
  const uint32_t seed = gLogicRandState;
  fireNuke(0, at, 1);
  uint32_t s = seed;
  for (int i = 0; i < 3 * num_nuke_bombs + 5; ++i) s = (s * 12641u + 1063u) & 0xFFFFu;
  EXPECT_EQ(gLogicRandState, s);
  EXPECT_EQ(countObjects<DelayedSpawn>(), 4);
  // The bombs fly out in a cross and come down as four single-ring nukes that throw nothing further.
  int landed = 0;
  for (int frame = 0; frame < 120 && (countObjects<NukeBomb>() || countObjects<DelayedSpawn>()); ++frame) {
    const int before = countObjects<NukeBlast>();
    stepObjects();
    if (countObjects<NukeBlast>() > before) landed += countObjects<NukeBlast>() - before;
  }
  EXPECT_EQ(landed, 4);
  EXPECT_EQ(countObjects<NukeBomb>(), 0);
  EXPECT_EQ(countObjects<DelayedSpawn>(), 0);
}

// A bomb is drawn only while it flies: marked for removal (it has landed) it draws neither its trail nor
// its ball, and leaves the render state as it found it.
TEST_F(AreaWeapons, ALandedBombIsNotDrawn) {
  viewWithoutModels();
  fillEffectBitmapsWithSquares();
  const float air[3] = {3000.0f, 3000.0f, -300.0f};
  auto* bomb = new NukeBomb(0, air, 0);
  addFreeObject(bomb);
  // A few points of trail behind it.
  for (int i = 1; i <= 4; ++i) {
    const float p[3] = {air[0] - 30.0f * static_cast<float>(i), air[1], air[2]};
    bomb->trail->AddPoint(p);
  }
  int drawn[2] = {0, 0};
  uint32_t stateAfter[2] = {0, 0};
  const uint32_t savedState = gRenderState;
  for (int marked = 0; marked < 2; ++marked) {
    bomb->deleteCountdown = marked ? 1 : -1;
    gRenderState = 0x05u | RS_TRANSLUCENT;
    const int before = gEffectSpritesDrawn;
    bomb->Draw();
    drawn[marked] = gEffectSpritesDrawn - before;
    stateAfter[marked] = gRenderState;
  }
  gRenderState = savedState;
  EXPECT_GT(drawn[0], 0);
  EXPECT_EQ(stateAfter[0], 0x05u);
  EXPECT_EQ(drawn[1], 0);
  EXPECT_EQ(stateAfter[1], 0x05u | RS_TRANSLUCENT);
  freeEffectBitmaps();
}

// A throw at the thrower's own point takes the fast root of 0 as it comes (large but finite): no
// direction, and the speed of a throw over next to no distance.
TEST(LobbedThrows, AThrowAtItsOwnPointHasNoDirectionAndAFiniteSpeed) {
  const float k = fastInvSqrt(0.0f);
  ASSERT_TRUE(std::isfinite(k));
  for (const bool threeD : {false, true}) {
    const float s[3] = {1200.0f, 800.0f, -40.0f};
    const LobbedThrow t = lobThrow(s, s, threeD);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(t.dir[i], 0.0f) << i;
    EXPECT_EQ(t.hSpeed, 0.8f * ((1.0f / k) / 15.0f)) << threeD;
    EXPECT_TRUE(std::isfinite(t.vSpeed));
    EXPECT_EQ(t.vSpeed, (s[2] - 0.5f * THROW_GRAVITY * 15.0f * 15.0f) / 15.0f);
  }
}

// Adjustables that divide or take a remainder may be 0 or equal in adjust.ini.
TEST_F(AreaWeapons, NukeAndRingsSurviveZeroRangesDelaysAndEqualScales) {
  struct Case {
    int range, displayDelay, rainDelay;
    float start, end;
  } const cases[] = {{0, 0, 0, 1.0f, 1.0f}, {-1, -1, -1, 0.0f, 0.0f}, {600, 0, 15, 2.0f, 2.0f}};
  const float at[3] = {centreOf(10), centreOf(10), -60.0f};
  for (const Case& c : cases) {
    nuke_range = c.range;
    nuke_display_delay = c.displayDelay;
    nuke_rain_delay = c.rainDelay;
    nuke_start_scale = c.start;
    nuke_end_scale = c.end;
    disturber_start_scale = c.start;
    disturber_end_scale = c.end;
    fireNuke(0, at, 1);
    Robot* shooter = robotAt(0, 5, 5);
    fireDisturber(shooter, at, 0);
    stepObjects(2);
    for (FreeObject* o = gFreeObjects; o; o = o->next) {
      if (auto* n = dynamic_cast<NukeBlast*>(o)) {
        EXPECT_EQ(n->alpha, 0);
      }
      if (auto* d = dynamic_cast<Disturber*>(o)) {
        EXPECT_EQ(d->alpha, 0);
      }
    }
    markAllFreeObjectsDeleted();
    deleteFreeObjects();
    shooter->to_be_removed = 1;
    removeDeadRobots();
  }
}

// The 5 x 5 cells round the shot point, within the kill range, other owners only.
TEST_F(AreaWeapons, DisturberRingMalfunctionsEnemiesInTheBoxWhenItEnds) {
  Robot* shooter = robotAt(0, 10, 10, HEAD_DISTURB);
  Robot* own = robotAt(0, 11, 10);
  Robot* inBox = robotAt(1, 12, 10);       // 400
  Robot* diagonal = robotAt(2, 11, 12);    // 447
  Robot* corner = robotAt(1, 12, 12);      // 566: in the box, out of range
  Robot* outsideBox = robotAt(3, 13, 10);  // 600, three cells away
  disturber_kill_range = 1000.0f;          // the box still bounds the reach
  const float at[3] = {shooter->pos[0], shooter->pos[1], -60.0f};
  disturb_ring_no = 1;
  fireDisturber(shooter, at, 0);
  // 0.2 + 0.25 k reaches 5.0 in the 20th update.
  stepObjects(19);
  EXPECT_EQ(inBox->disturbed_timer, 0);
  stepObjects(1);
  EXPECT_EQ(countObjects<Disturber>(), 0);
  EXPECT_EQ(own->disturbed_timer, 0);
  EXPECT_EQ(inBox->disturbed_timer, initial_malfunction_timeout);
  EXPECT_EQ(diagonal->disturbed_timer, initial_malfunction_timeout);
  EXPECT_EQ(corner->disturbed_timer, initial_malfunction_timeout);
  EXPECT_EQ(outsideBox->disturbed_timer, 0);
}

TEST_F(AreaWeapons, BoosteredRingTurnsEachEnemyBerserkUnderAnOwnerOfItsOwn) {
  Robot* shooter = robotAt(0, 10, 10, HEAD_DISTURB);
  Robot* a = robotAt(1, 11, 10);
  Robot* b = robotAt(2, 10, 11);
  Robot* busy = robotAt(3, 9, 10);
  busy->rogue_timer = 5;
  const int next = gNextRogueOwner;
  const float at[3] = {shooter->pos[0], shooter->pos[1], -60.0f};
  disturb_ring_no = 1;
  fireDisturber(shooter, at, 1);
  stepObjects(20);
  // Row by row from the lowest: a (row 10) before b (row 11).
  EXPECT_EQ(a->owner, next - 1);
  EXPECT_EQ(a->saved_owner, 1);
  EXPECT_EQ(b->owner, next - 2);
  EXPECT_EQ(b->rogue_timer, initial_beserk_timeout);
  EXPECT_EQ(busy->owner, 3);
  EXPECT_EQ(busy->rogue_timer, 5);
}

// Every game's first berserk robot is -2, never the neutral owner -1: it counts the neutral robots near it
// among its enemies, and a game played before changes nothing.
TEST_F(AreaWeapons, TheFirstBerserkRobotOfEveryGameIsAnOwnerOfItsOwnNotTheNeutralOne) {
  for (int game = 0; game < 2; ++game) {
    SCOPED_TRACE(game);
    gHeadDefs[0]->ShootRange = 1000.0f;  // the catalogue is read afresh for every test
    Robot* shooter = robotAt(0, 10, 10, HEAD_DISTURB);
    Robot* victim = robotAt(1, 11, 10);
    // Outside the ring's 5 x 5 cells, 400 units from the victim.
    Robot* neutral = robotAt(1, 13, 10);
    neutral->owner = -1;
    const float at[3] = {shooter->pos[0], shooter->pos[1], -60.0f};
    disturb_ring_no = 1;
    fireDisturber(shooter, at, 1);
    stepObjects(20);
    ASSERT_EQ(victim->owner, -2);
    EXPECT_EQ(victim->saved_owner, 1);
    EXPECT_EQ(neutral->owner, -1);
    victim->UpdateEnemyList();
    bool seesNeutral = false;
    for (int i = 0; i < victim->enemy_count; ++i) seesNeutral |= victim->enemies[i].robot == neutral;
    EXPECT_TRUE(seesNeutral);
    abortGame();
  }
}

TEST_F(AreaWeapons, RingsNearAnEnemyBaseHitTheBaseAndSpareTheRobots) {
  Robot* shooter = robotAt(0, 10, 10, HEAD_DISTURB);
  Robot* enemy = robotAt(1, 11, 10);
  placeMainBase(1, 12, 11, 10000, 0);
  const float at[3] = {shooter->pos[0], shooter->pos[1], -60.0f};
  fireDisturber(shooter, at, 0);
  Disturber* first = firstObject<Disturber>();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->baseHit, 1);
  EXPECT_EQ(first->colour, 0xFF5A5Au);
  stepObjects(60);
  EXPECT_EQ(countObjects<Disturber>(), 0);
  EXPECT_EQ(gMainBases[1].energy, 10000 - 3 * 300);
  EXPECT_EQ(enemy->disturbed_timer, 0);
}

// A ring's light takes (colour byte × alpha) >> 8 as its fade gives it, past 256 too, as the nuke's ring
// does; the ring is drawn at the fade's low byte.
TEST_F(AreaWeapons, ARingsLightFollowsItsFadeUnboundedAsTheNukesDoes) {
  Robot* shooter = robotAt(0, 10, 10, HEAD_DISTURB);
  const float at[3] = {shooter->pos[0], shooter->pos[1], -60.0f};
  disturb_ring_no = 1;
  disturber_alpha = 400;
  disturb_color[0] = 200, disturb_color[1] = 100, disturb_color[2] = 0;
  fireDisturber(shooter, at, 0);
  Disturber* ring = firstObject<Disturber>();
  ASSERT_NE(ring, nullptr);
  ASSERT_GE(ring->light, 0);
  stepObjects();
  // 0.2 + 0.25 of the way from 0.2 to 5.0: 400 × (1 - 0.25 / 4.8), rounded.
  ASSERT_EQ(ring->alpha, 379);
  const DynamicLight& l = gDynamicLights[ring->light];
  EXPECT_EQ(l.r, static_cast<float>(200 * 379 >> 8));
  EXPECT_EQ(l.g, static_cast<float>(100 * 379 >> 8));
  EXPECT_EQ(l.b, 0.0f);
  EXPECT_EQ(withAlphaByte(0xFFFFFFu, ring->alpha), 0x7BFFFFFFu);  // 379 & 255 = 123
}

TEST_F(AreaWeapons, RingsOfARemovedShooterEndWithoutActingAlsoWhileWaiting) {
  Robot* shooter = robotAt(0, 10, 10, HEAD_DISTURB);
  Robot* enemy = robotAt(1, 11, 10);
  const float at[3] = {shooter->pos[0], shooter->pos[1], -60.0f};
  fireDisturber(shooter, at, 0);
  EXPECT_EQ(countObjects<Disturber>(), 1);
  EXPECT_EQ(countObjects<DelayedSpawn>(), 2);
  shooter->to_be_removed = 1;
  stepObjects();
  removeDeadRobots();
  EXPECT_EQ(countObjects<Disturber>(), 0);
  EXPECT_EQ(countObjects<DelayedSpawn>(), 0);
  stepObjects(40);
  EXPECT_EQ(enemy->disturbed_timer, 0);
}

// A base wave's band [R - 300, R] with R = (0.2 + 2 n) × 100 in its n-th update, until the scale passes 12
// (the 6th update still hurts). The bounds are compared squared, so the band of R = 220 starts at 80:
// a robot on the blast's centre is never hit.
TEST_F(AreaWeapons, BaseWaveHurtsWhatItsBandSweepsOverInEachFrame) {
  struct Case {
    int cellsAway;  // along the row from the blast's cell
    int hits;
  } const cases[] = {{0, 0}, {1, 2}, {3, 2}, {5, 2}, {6, 1}, {7, 0}};
  std::vector<Robot*> robots;
  for (const Case& c : cases) {
    Robot* r = robotAt(1, 5 + c.cellsAway, 10);
    r->energy = r->max_energy = 10000;
    robots.push_back(r);
  }
  Robot* own = robotAt(0, 6, 11);
  own->energy = 5;
  megaDisturberBlast(centreOf(5), centreOf(10), 0.0f, 0, -10.0f, 2.0f, 0);
  stepObjects(8);
  EXPECT_EQ(countObjects<MegaDisturber>(), 0);
  for (size_t i = 0; i < robots.size(); ++i)
    EXPECT_EQ(robots[i]->energy, 10000 - cases[i].hits * mega_disturber_damage) << cases[i].cellsAway;
  EXPECT_EQ(own->energy, 5);
}

TEST_F(AreaWeapons, AntiExplosionUpgradeLeavesTenEnergyOnceThenTheWaveHurts) {
  human_player_nr = 1;
  gdata.upgradeOwned[7] = 1;
  Robot* r = robotAt(1, 8, 10);  // 600 away: in the band in the 3rd and 4th updates
  r->energy = 50;
  megaDisturberBlast(centreOf(5), centreOf(10), 0.0f, 0, -10.0f, 2.0f, 0);
  stepObjects(3);
  EXPECT_EQ(r->energy, 10);
  stepObjects(1);
  EXPECT_TRUE(r->to_be_removed);
  human_player_nr = 0;
}

TEST_F(AreaWeapons, OnlyTheMarkedWaveBlowsUpOtherBases) {
  placeMainBase(2, 8, 10, 100000, 0);  // 600 from the blast
  megaDisturberBlast(centreOf(5), centreOf(10), 0.0f, 0, -15.0f, 1.8f, 0);
  stepObjects(10);
  EXPECT_EQ(gMainBases[2].energy, 100000);
  megaDisturberBlast(centreOf(5), centreOf(10), 0.0f, 0, -10.0f, 2.0f, 1);
  stepObjects(10);
  EXPECT_EQ(gMainBases[2].energy, 100000 - blow_up_power);
}

// The slick marks the cells within oil_range of its cell, clipped to the map, and takes its oil away.
TEST_F(AreaWeapons, OilSlickMarksItsCellsForItsLifeAndTakesItsOilAway) {
  const float nearCorner[3] = {centreOf(1), centreOf(0), 0.0f};
  addFreeObject(new OilSplash(2, nearCorner, false));
  int marked = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      if (OilMap[y][x]) {
        ++marked;
        EXPECT_EQ(OilMap[y][x], 1);
        EXPECT_EQ(OilSlickBits[y][x], 1u << 2);
        EXPECT_TRUE(x <= 3 && y <= 2) << x << "," << y;
      }
  EXPECT_EQ(marked, 4 * 3);
  stepObjects(oil_timeout);
  EXPECT_EQ(OilMap[0][0], 1);
  stepObjects(1);
  EXPECT_EQ(countObjects<OilSplash>(), 0);
  EXPECT_EQ(OilMap[0][0], 0);
  EXPECT_EQ(OilSlickBits[0][0], 0);
}

TEST_F(AreaWeapons, GlueSoaksWithoutOilingAndOverlappingSlicksShareTheOwnersBit) {
  const float a[3] = {centreOf(10), centreOf(10), 0.0f}, b[3] = {centreOf(12), centreOf(10), 0.0f};
  auto* first = new OilSplash(1, a, false);
  auto* glue = new OilSplash(1, b, true);
  EXPECT_EQ(OilMap[10][11], 17);
  EXPECT_TRUE(hasOil(11, 10));
  EXPECT_TRUE(isOilSoaked(14, 10));
  EXPECT_FALSE(hasOil(14, 10));
  delete first;
  // The player's bit goes although the glue still lies there; the counter keeps the glue's amount.
  EXPECT_EQ(OilMap[10][11], 16);
  EXPECT_EQ(OilSlickBits[10][11], 0);
  delete glue;
  EXPECT_EQ(OilMap[10][11], 0);
}

TEST_F(AreaWeapons, OilCanBurstsIntoASlickOnLandAndIsLostInWater) {
  logictest::makeLake(20, 5, 25, 15, false);
  struct Case {
    int targetX;
    bool slick;
  } const cases[] = {{14, true}, {22, false}};
  for (const Case& c : cases) {
    const float start[3] = {centreOf(10), centreOf(10), -60.0f}, target[3] = {centreOf(c.targetX), centreOf(10), 0.0f};
    throwOil(0, start, 0, target, 0);
    int frames = 0;
    while (countObjects<OilCanister>() && frames < 200) {
      stepObjects();
      ++frames;
    }
    EXPECT_LT(frames, 200);
    EXPECT_EQ(countObjects<OilSplash>(), c.slick ? 1 : 0) << c.targetX;
    if (c.slick) {
      EXPECT_EQ(OilMap[10][c.targetX], 1);
    }
    markAllFreeObjectsDeleted();
    deleteFreeObjects();
  }
}

// The can at rest bursts when its count of frames there reaches the timeout; a timeout it never reaches
// (0 or below) leaves the can lying where it came to rest.
TEST_F(AreaWeapons, OilCanBurstsWhenItsRestReachesTheTimeout) {
  const int32_t saved = oil_grenade_timeout;
  const struct {
    int timeout;
    bool bursts;
  } cases[] = {{5, true}, {1, true}, {0, false}, {-3, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.timeout);
    oil_grenade_timeout = c.timeout;
    const float start[3] = {centreOf(10), centreOf(10), -60.0f}, target[3] = {centreOf(14), centreOf(10), 0.0f};
    throwOil(0, start, 0, target, 0);
    for (int frame = 0; frame < 300 && countObjects<OilCanister>(); ++frame) stepObjects();
    EXPECT_EQ(countObjects<OilSplash>(), c.bursts ? 1 : 0);
    EXPECT_EQ(countObjects<OilCanister>(), c.bursts ? 0 : 1);
    if (OilCanister* can = firstObject<OilCanister>()) {
      EXPECT_GT(can->state, 0);
    }
    markAllFreeObjectsDeleted();
    deleteFreeObjects();
  }
  oil_grenade_timeout = saved;
}

// One ring of cells per frame outward from the burst's cell (8 neighbours), only over connected water.
TEST_F(AreaWeapons, FrostSpreadsOneRingPerFrameAndThawsRingByRing) {
  logictest::makeLake(10, 10, 17, 14, true);
  logictest::makeLake(19, 10, 20, 14, true);  // a separate pool
  nitro_timeout = 4;
  const float at[2] = {centreOf(11), centreOf(11)};
  freezeAt(at);
  stepObjects(3);
  EXPECT_EQ(logictest::frostPicture(9, 9, 21, 15),
            ".............\n"
            ".####~~~~.~~.\n"
            ".####~~~~.~~.\n"
            ".####~~~~.~~.\n"
            ".####~~~~.~~.\n"
            ".~~~~~~~~.~~.\n"
            ".............\n");
  EXPECT_EQ(Battlefield[0][11][11].flags & (CELL_BLOCKED | CELL_PERMANENT | CELL_FROZEN), CELL_FROZEN);
  EXPECT_GT(gFreezing, 0);
  stepObjects(5);
  EXPECT_EQ(logictest::frostPicture(9, 9, 21, 15),
            ".............\n"
            ".########.~~.\n"
            ".########.~~.\n"
            ".########.~~.\n"
            ".########.~~.\n"
            ".########.~~.\n"
            ".............\n");
}

TEST_F(AreaWeapons, ThawDrownsARobotLeftOnDeepWaterAndRestoresTheCells) {
  logictest::makeLake(10, 10, 12, 12, true);
  nitro_timeout = 2;
  const uint32_t before = Battlefield[0][11][11].flags;
  const float at[2] = {centreOf(11), centreOf(11)};
  freezeAt(at);
  stepObjects(3);  // the start cell, the ring round it, then nothing left to freeze
  Robot* walker = robotAt(1, 12, 12);
  walker->pos[2] = 10.0f;  // standing below the zero level, on the ice of deep water
  stepObjects(3);          // the frost holds
  EXPECT_FALSE(walker->to_be_removed);
  stepObjects(2);  // the thaw's first frame takes no cell, its second the start cell
  EXPECT_FALSE(walker->to_be_removed);
  stepObjects(1);  // the thaw reaches the walker's cell in its second ring
  EXPECT_TRUE(walker->to_be_removed);
  removeDeadRobots();
  stepObjects(3);
  EXPECT_EQ(countObjects<GroundPatch>(), 0);
  EXPECT_EQ(Battlefield[0][11][11].flags, before);
  EXPECT_EQ(GroundMap[11][11].liquidTile, logictest::WATER_TILE);
  EXPECT_EQ(GroundMap[11][11].frost, 0);
  EXPECT_EQ(GroundMap[11][11].level, 2);
  EXPECT_EQ(gFreezing, 0);
}

// The freezing flag of the ground drawing: set by the first freezing cell the frost writes, not by the
// patch's start, and kept once the patch has thawed and gone.
TEST_F(AreaWeapons, FrostSetsTheWaterFreezingFlagWithItsFirstFreezingCell) {
  const int32_t saved = gWaterFreezing;
  gWaterFreezing = 0;
  logictest::makeLake(10, 10, 12, 12, true);
  nitro_timeout = 1;
  const float at[2] = {centreOf(11), centreOf(11)};
  freezeAt(at);
  EXPECT_GT(gFreezing, 0);
  EXPECT_EQ(gWaterFreezing, 0);
  stepObjects(1);
  bool freezingCell = false;
  for (int y = 9; y <= 13; ++y)
    for (int x = 9; x <= 13; ++x) freezingCell = freezingCell || GroundMap[y][x].liquidTile <= -4;
  EXPECT_TRUE(freezingCell);
  EXPECT_EQ(gWaterFreezing, 1);
  stepObjects(12);
  EXPECT_EQ(countObjects<GroundPatch>(), 0);
  EXPECT_EQ(gFreezing, 0);
  EXPECT_EQ(gWaterFreezing, 1);
  gWaterFreezing = saved;
}

TEST_F(AreaWeapons, BurstOnIceRenewsEveryPatchThatIsNotThawing) {
  logictest::makeLake(10, 10, 12, 12, false);
  nitro_timeout = 5;
  const float at[2] = {centreOf(11), centreOf(11)};
  freezeAt(at);
  stepObjects(6);
  GroundPatch* patch = firstObject<GroundPatch>();
  ASSERT_NE(patch, nullptr);
  ASSERT_EQ(patch->frozenDone, 1);
  EXPECT_LT(patch->timeout, 5);
  freezeAt(at);
  EXPECT_EQ(patch->timeout, 5);
  EXPECT_EQ(countObjects<GroundPatch>(), 1);
}

// A lake as large as the map: every cell enters the queue once per phase, the map stays bounded.
TEST_F(AreaWeapons, FrostOnAWholeMapLakeStaysBoundedAndEnds) {
  setMapSize(126, 126);
  logictest::makeLake(1, 1, 125, 125, false);
  nitro_timeout = 1;
  const float at[2] = {centreOf(60), centreOf(60)};
  freezeAt(at);
  int frames = 0;
  while (countObjects<GroundPatch>() && frames < 1000) {
    stepObjects();
    ++frames;
  }
  // 66 rings out, one empty step, one frame of wait, the thaw's start, its first frame (no cell: the
  // start cell becomes the front), 66 rings back and the end.
  EXPECT_EQ(frames, 66 + 1 + 1 + 1 + 1 + 66 + 1);
  EXPECT_EQ(GroundMap[1][1].frost, 0);
  EXPECT_EQ(GroundMap[125][125].liquidTile, logictest::WATER_TILE);
}

TEST_F(AreaWeapons, GrenadeFreezesEnemiesStrictlyInsideItsRangeAndSparesItsOwn) {
  Robot* own = robotAt(0, 12, 11);
  Robot* inside = robotAt(1, 13, 10);
  Robot* atRange = robotAt(2, 11, 12);
  atRange->pos[0] = centreOf(12);
  atRange->pos[1] = centreOf(10) + static_cast<float>(grenade_range);
  const float start[3] = {centreOf(10), centreOf(10), -80.0f}, target[3] = {centreOf(12), centreOf(10), 0.0f};
  throwGrenade(0, start, 0, target, 0);
  NitrogenGrenade* g = firstObject<NitrogenGrenade>();
  ASSERT_NE(g, nullptr);
  // 400 units: the slow branch, 0.8 × 400 / 20 (flight 20 frames) times the random factor.
  EXPECT_NEAR(g->hSpeed, 0.8f * 400.0f / 20.0f, 0.8f * 400.0f / 20.0f * 0.1f);
  int frames = 0;
  while (countObjects<NitrogenGrenade>() && frames < 200) {
    stepObjects();
    ++frames;
  }
  EXPECT_LT(frames, 200);
  EXPECT_EQ(countObjects<NitrogenCloud>(), 1);
  EXPECT_EQ(own->frozen_timer, 0);
  EXPECT_EQ(inside->frozen_timer, freeze_timeout);
  EXPECT_EQ(atRange->frozen_timer, 0);
  stepObjects(nitro_cloud_timeout);
  EXPECT_EQ(countObjects<NitrogenCloud>(), 0);
}

TEST_F(AreaWeapons, GrenadeInWaterBurstsWithoutACloudAndFreezesTheWater) {
  logictest::makeLake(11, 8, 15, 12, false);
  const float start[3] = {centreOf(10), centreOf(10), -80.0f}, target[3] = {centreOf(13), centreOf(10), 0.0f};
  throwGrenade(0, start, 0, target, 0);
  for (int i = 0; i < 100 && countObjects<NitrogenGrenade>(); ++i) stepObjects();
  EXPECT_EQ(countObjects<NitrogenGrenade>(), 0);
  EXPECT_EQ(countObjects<NitrogenCloud>(), 0);
  EXPECT_EQ(countObjects<GroundPatch>(), 1);
}

TEST_F(AreaWeapons, MagnetHurtsAtOnceThenThrowsTheVictimAwayFromTheShooter) {
  Robot* shooter = robotAt(0, 10, 10, HEAD_MAGNET);
  Robot* victim = robotAt(1, 11, 10);
  victim->energy = victim->max_energy = 1000;
  fireMagnet(shooter, victim, 0);
  EXPECT_EQ(victim->energy, 1000 - magneton_damage);
  EXPECT_EQ(countObjects<Magnet>(), 0);
  stepObjects(small_attract_delay + 1);
  EXPECT_EQ(countObjects<Magnet>(), 1);
  const float x0 = victim->pos[0];
  for (int i = 0; i < 60 && countObjects<Magnet>(); ++i) stepObjects();
  EXPECT_EQ(countObjects<Magnet>(), 0);
  // 24 per frame less 1.2 each frame: 20 frames and 228 units (the first step from the delayed start).
  EXPECT_GT(victim->pos[0], x0 + 200.0f);
  EXPECT_NEAR(victim->pos[1], centreOf(10), 0.01f);
  EXPECT_EQ(RobotMap[0][worldToCell(victim->pos[1])][worldToCell(victim->pos[0])], victim);
  EXPECT_EQ(victim->energy, 1000 - magneton_damage);
}

TEST_F(AreaWeapons, MagnetThrowIntoTheMapEdgeOrAWallHurtsAgain) {
  struct Case {
    int victimX;
    bool wall;
    uint8_t boostered;
    int energy;
  } const cases[] = {{1, false, 0, 1000 - 60 - 150}, {12, true, 0, 1000 - 60 - 150}, {1, false, 1, 0}};
  for (const Case& c : cases) {
    Robot* shooter = robotAt(0, c.victimX == 1 ? 2 : c.victimX + 1, 10, HEAD_MAGNET);
    Robot* victim = robotAt(1, c.victimX, 10);
    victim->energy = victim->max_energy = 1000;
    if (c.wall) Battlefield[0][10][c.victimX - 1].flags |= CELL_BLOCKED;
    const uint32_t victimId = victim->id;
    fireMagnet(shooter, victim, c.boostered);
    for (int i = 0; i < 40 && (countObjects<Magnet>() || countObjects<DelayedSpawn>()); ++i) stepObjects();
    const Robot* alive = findRobotById(victimId);
    EXPECT_EQ(alive ? alive->energy : 0, c.energy) << c.victimX;
    // The hit leaves the robot where it was: inside the inner map, off the wall.
    if (alive) {
      EXPECT_GE(alive->pos[0], 200.0f);
      if (c.wall) {
        EXPECT_NE(worldToCell(alive->pos[0] - illegal_pos_radius), c.victimX - 1);
      }
    }
    markAllFreeObjectsDeleted();
    deleteFreeObjects();
    for (Robot* r = gRobots; r; r = r->next) r->to_be_removed = 1;
    removeDeadRobots();
    Battlefield[0][10][c.victimX - 1].flags &= ~CELL_BLOCKED;
  }
}

// A cell held by a robot whose block bit is gone (a thaw restores the flags under it): the thrown robot
// lands on the nearest free cell instead of sharing it, or stays with a log line when there is none.
TEST_F(AreaWeapons, MagnetLandingOnATakenCellMovesToTheNearestFreeCell) {
  small_magnet_hspeed = 200.0f;
  small_magnet_hdecel = -200.0f;
  small_magnet_vspeed = 0.0f;
  for (const bool walledIn : {false, true}) {
    SCOPED_TRACE(walledIn ? "no free cell near" : "a free cell near");
    Robot* shooter = robotAt(0, 10, 10, HEAD_MAGNET);
    Robot* victim = robotAt(1, 11, 10);
    Robot* holder = robotAt(2, 12, 10);
    Battlefield[0][10][12].flags &= ~CELL_BLOCKED;
    if (walledIn)
      for (int y = 8; y <= 12; ++y)
        for (int x = 10; x <= 14; ++x)
          if (!RobotMap[0][y][x]) Battlefield[0][y][x].flags |= CELL_BLOCKED;
    fireMagnet(shooter, victim, 0);
    stepObjects(small_attract_delay + 2);
    EXPECT_EQ(RobotMap[0][10][12], holder);
    const int vx = worldToCell(victim->pos[0]), vy = worldToCell(victim->pos[1]);
    EXPECT_EQ(RobotMap[0][vy][vx], victim);
    if (walledIn) {
      EXPECT_EQ(vx, 11);
      EXPECT_EQ(vy, 10);
    } else {
      EXPECT_FALSE(vx == 12 && vy == 10);
      EXPECT_LE(std::abs(vx - 12), 1);
      EXPECT_LE(std::abs(vy - 10), 1);
    }
    markAllFreeObjectsDeleted();
    deleteFreeObjects();
    for (Robot* r = gRobots; r; r = r->next) r->to_be_removed = 1;
    removeDeadRobots();
    clearBattlefieldCells();
  }
}

TEST_F(AreaWeapons, MagnetOfAShooterWhoDiesWhileWaitingNeverStarts) {
  Robot* shooter = robotAt(0, 10, 10, HEAD_MAGNET);
  Robot* victim = robotAt(1, 11, 10);
  victim->energy = 1000;
  const float x0 = victim->pos[0];
  fireMagnet(shooter, victim, 0);
  shooter->to_be_removed = 1;
  stepObjects();
  removeDeadRobots();
  EXPECT_EQ(countObjects<DelayedSpawn>(), 0);
  stepObjects(20);
  EXPECT_EQ(victim->energy, 1000 - magneton_damage);
  EXPECT_EQ(victim->pos[0], x0);
}

TEST_F(AreaWeapons, FlyingMineStartsAtTheLogicHeadHeightAndArmsOnlyAnUnarmedRobot) {
  Robot* spreader = robotAt(0, 10, 10, HEAD_MINES);
  spreader->boostered = 1;
  Robot* target = robotAt(1, 13, 10);
  spreader->UpdateShotHeights();
  const float headHeight = spreader->head_height;
  const float aim[3] = {target->pos[0], target->pos[1], target->pivot_top};
  spreader->pos[3] = 6.5f;  // the launch point's fourth component is the robot's
  launchFlyingMine(spreader, aim);
  spreader->pos[3] = 0.0f;
  FlyingMine* mine = firstObject<FlyingMine>();
  ASSERT_NE(mine, nullptr);
  EXPECT_FLOAT_EQ(mine->pos[2], -(fmine_start_level + headHeight));
  EXPECT_FLOAT_EQ(mine->posW, 6.5f);
  EXPECT_EQ(mine->stepsPerUpdate, 3);
  for (int i = 0; i < 30 && countObjects<FlyingMine>(); ++i) stepObjects();
  EXPECT_EQ(countObjects<FlyingMine>(), 0);
  EXPECT_EQ(target->mine_timer, mine_timeout);
  target->mine_timer = 7;
  launchFlyingMine(spreader, aim);
  for (int i = 0; i < 30 && countObjects<FlyingMine>(); ++i) stepObjects();
  EXPECT_EQ(target->mine_timer, 7);
}

// The crush damage (12345678) arms a nuke robot and sets it off in the same hit; one already counting
// down goes off once, not twice.
TEST_F(AreaWeapons, CrushDamageSetsANukeRobotOffOnce) {
  for (const int countdown : {-1, 40}) {
    Robot* nuke = robotAt(0, 5, 5, HEAD_NUKE);
    nuke->nuke_countdown = countdown;
    const int energy = nuke->energy;
    nuke->TakeDamage(nullptr, 12345678);
    EXPECT_EQ(countObjects<NukeBlast>(), 1) << countdown;
    EXPECT_TRUE(nuke->to_be_removed) << countdown;
    EXPECT_LT(nuke->energy, energy);
    removeDeadRobots();
    for (int i = 0; i < 3000 && gFreeObjects; ++i) stepObjects();
  }
}

TEST_F(AreaWeapons, HeadShotRulesOfTheAreaHeads) {
  Robot* nuke = robotAt(0, 5, 5, HEAD_NUKE);
  Robot* target = robotAt(1, 7, 5);
  // The first shot arms the robot, the second goes off and ends it.
  EXPECT_TRUE(nuke->head->ShootAtRobot(target));
  EXPECT_EQ(nuke->nuke_countdown, 90);
  EXPECT_FALSE(nuke->head->CanRetarget());
  EXPECT_EQ(countObjects<NukeBlast>(), 0);
  nuke->nuke_countdown = 0;
  nuke->head->ShootAtPoint(nuke->pos);
  EXPECT_TRUE(nuke->to_be_removed);
  EXPECT_EQ(countObjects<NukeBlast>(), 1);

  Robot* disturber = robotAt(0, 5, 8, HEAD_DISTURB);
  EXPECT_FLOAT_EQ(disturber->head->GetShootRange(), 360000.0f);
  Robot* spreader = robotAt(0, 5, 11, HEAD_MINES);
  Robot* mined = robotAt(1, 7, 11);
  EXPECT_TRUE(spreader->head->ShootAtRobot(mined));
  EXPECT_EQ(mined->mine_timer, mine_timeout);
  EXPECT_FALSE(spreader->head->ShootAtRobot(mined));
  EXPECT_FALSE(spreader->head->CanTarget(mined));
  EXPECT_TRUE(spreader->head->IsUntargetable(mined));
  spreader->boostered = 1;
  EXPECT_FLOAT_EQ(spreader->head->GetShootRange(), mine_boostered_range * mine_boostered_range);

  Robot* oiler = robotAt(0, 5, 14, HEAD_OIL);
  Robot* oiled = robotAt(1, 7, 14);
  EXPECT_TRUE(oiler->head->CanTarget(oiled));
  OilMap[14][7] = 1;
  OilSlickBits[14][7] = 1;
  EXPECT_FALSE(oiler->head->CanTarget(oiled));

  Robot* frost = robotAt(0, 5, 17, HEAD_FROST);
  auto* grenades = static_cast<Head_NitrogenGrenades*>(frost->head);
  frost->head->ShootAtPoint(target->pos);
  frost->head->ShootAtPoint(target->pos);
  EXPECT_EQ(grenades->barrel, 0);
  EXPECT_EQ(countObjects<NitrogenGrenade>(), 2);

  // The alien sees only robots in front of it.
  Robot* alien = robotAt(0, 10, 20, HEAD_ALIEN);
  Robot* ahead = robotAt(1, 12, 20);
  Robot* behind = robotAt(1, 8, 20);
  alien->heading = 0;
  EXPECT_EQ(alien->head->CanSeeRobot(ahead), alien->head->RobotHead::CanSeeRobot(ahead));
  EXPECT_TRUE(alien->head->RobotHead::CanSeeRobot(behind));
  EXPECT_FALSE(alien->head->CanSeeRobot(behind));
}

namespace {
enum class ArenaTarget { Robot, Base, Obstacle };
struct ArenaCase {
  int head;
  ArenaTarget target;
  // Pinned after 600 frames: the target robot's energy (or the base's), deaths of the target's side, free
  // objects alive and shots fired.
  int energy;
  int deaths;
  int objects;
  int shots;
};
}  // namespace

// Each area head attacking a passive caterpillar robot 600 units away (900 energy), a main base there
// (1000), and a ground order at a cell behind an obstacle; 600 logic frames with the sample values.
TEST_F(AreaWeapons, ArenaOfTheAreaHeads) {
  // The oil can finds the robot far off first and so never hits it; the oiler's own slicks do not hold it; the nuke arms, then goes off 600 units
  // away, not within its range; the disturber's rings start at the shooter, out of the base's reach. The alien's
  // small rockets fight for the aliens' side (player 3), so they also hurt a walker of player 0 that fires
  // them: at the base it falls after four shots; shots still in flight at the end are the objects left.
  const ArenaCase cases[] = {
      {HEAD_MINES, ArenaTarget::Robot, 0, 1, 0, 1},     {HEAD_MINES, ArenaTarget::Base, 950, 0, 0, 0},
      {HEAD_MINES, ArenaTarget::Obstacle, -1, 0, 0, 0}, {HEAD_OIL, ArenaTarget::Robot, 900, 0, 1, 2},
      {HEAD_OIL, ArenaTarget::Base, 1000, 0, 5, 7},     {HEAD_OIL, ArenaTarget::Obstacle, -1, 0, 5, 5},
      {HEAD_MAGNET, ArenaTarget::Robot, 600, 0, 1, 5},  {HEAD_MAGNET, ArenaTarget::Base, 800, 0, 0, 5},
      {HEAD_MAGNET, ArenaTarget::Obstacle, -1, 0, 0, 4}, {HEAD_NUKE, ArenaTarget::Robot, 900, 0, 0, 1},
      {HEAD_NUKE, ArenaTarget::Base, 1000, 0, 0, 1},    {HEAD_NUKE, ArenaTarget::Obstacle, -1, 0, 0, 1},
      {HEAD_FROST, ArenaTarget::Robot, 0, 1, 0, 2},     {HEAD_FROST, ArenaTarget::Base, 700, 0, 0, 6},
      {HEAD_FROST, ArenaTarget::Obstacle, -1, 0, 1, 4}, {HEAD_DISTURB, ArenaTarget::Robot, 900, 0, 0, 4},
      {HEAD_DISTURB, ArenaTarget::Base, 1000, 0, 0, 4}, {HEAD_DISTURB, ArenaTarget::Obstacle, -1, 0, 0, 3},
      {HEAD_ALIEN, ArenaTarget::Robot, 0, 1, 0, 4},     {HEAD_ALIEN, ArenaTarget::Base, 710, 0, 0, 4},
      {HEAD_ALIEN, ArenaTarget::Obstacle, -1, 0, 3, 9},
  };
  for (const ArenaCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "head " << c.head << " target " << static_cast<int>(c.target));
    abortGame();
    clearBattlefieldCells();
    clearMainBases();
    resetRobotStatistics();
    gLogicRandState = 0;
    gLogicRunning = true;
    gGameResult = 0;
    Robot* shooter = robotAt(0, 5, 10, c.head);
    Robot* victim = c.target == ArenaTarget::Robot ? robotAt(1, 8, 10, 0, 3) : nullptr;
    if (victim) victim->passive = 1;
    const uint32_t victimId = victim ? victim->id : 0;
    if (c.target == ArenaTarget::Base) placeMainBase(1, 8, 10, 1000, 0);
    if (c.target == ArenaTarget::Obstacle) Battlefield[0][10][8].flags |= CELL_BLOCKED;
    numberRobots();
    // The nuke and the mine spreader never pick a robot of their own accord: all are ordered to attack.
    if (victim) shooter->OrderAttack(victim);
    if (c.target != ArenaTarget::Robot)
      shooter->OrderShootGround(RoutePoint{static_cast<int16_t>(c.target == ArenaTarget::Base ? 8 : 9), 10, 0});
    for (int i = 0; i < 600; ++i) logicFrame();
    const Robot* alive = victim ? findRobotById(victimId) : nullptr;
    const int energy =
        victim ? (alive ? alive->energy : 0) : (c.target == ArenaTarget::Base ? gMainBases[1].energy : -1);
    EXPECT_EQ(energy, c.energy);
    EXPECT_EQ(gDeathsByPlayer[1], c.deaths);
    EXPECT_EQ(freeObjectCount(), c.objects);
    EXPECT_EQ(gHumanShots + gOtherShots, c.shots);
  }
}

TEST_F(AreaWeapons, BattleScriptBoostOrderBoostersOnlyTheNamedRobots) {
  kv_battle::BattleScript s;
  std::string error;
  ASSERT_TRUE(kv_battle::parseBattleScript("level a\nframes 10\nat 5 1 boost 1\n", &s, &error)) << error;
  ASSERT_EQ(s.orders.size(), 1u);
  EXPECT_TRUE(s.orders[0].message.empty());
  Robot* a = robotAt(1, 5, 5);
  Robot* b = robotAt(1, 6, 5);
  Robot* other = robotAt(2, 7, 5);
  numberRobots();
  kv_battle::applyBehaviourOrder(s.orders[0]);
  Robot* named = a->number == 1 ? a : b;
  Robot* unnamed = named == a ? b : a;
  EXPECT_EQ(named->boostered, 1);
  EXPECT_EQ(unnamed->boostered, 0);
  EXPECT_EQ(other->boostered, 0);
}

// Without the effect models loaded an effect draws nothing and leaves the render state clear; the slick
// (which needs no model) draws its disc, and the rings light the ground. (The models' drawing is in
// area_models_test.cpp.)
TEST_F(AreaWeapons, AreaEffectsWithoutModelsAndLightTheirRings) {
  viewWithoutModels();
  const float at[3] = {3000.0f, 3000.0f, -60.0f}, ground[3] = {3000.0f, 3000.0f, 0.0f};
  Robot* shooter = robotAt(0, 15, 15, HEAD_DISTURB);
  FreeObject* effects[] = {
      new NukeBlast(0, at, false, 1.0f),
      new Disturber(shooter, at, false, 1.0f),
      new MegaDisturber(0, at, -10.0f, 2.0f),
      new NitrogenCloud(ground),
      new NitrogenGrenade(0, at, ground, false),
      new OilCanister(0, at, ground, false),
      new NukeBomb(0, at, 0),
  };
  fillEffectBitmapsWithSquares();
  for (FreeObject* e : effects) {
    addFreeObject(e);
    const int drawn = gTrianglesPerFrame;
    e->Draw();
    // A bomb still draws its trail.
    if (!dynamic_cast<NukeBomb*>(e)) {
      EXPECT_EQ(gTrianglesPerFrame, drawn) << typeid(*e).name();
    }
    EXPECT_EQ(gRenderState & 0x3FF00u, 0u) << typeid(*e).name();
  }
  auto* slick = new OilSplash(0, ground, false);
  addFreeObject(slick);
  slick->birthFrame -= 10;  // some displayed frames of growth
  const int triangles = gTrianglesPerFrame;
  const int32_t savedClipping = clipping;
  clipping = 1;
  slick->DrawGround();
  clipping = savedClipping;
  // The disc's sixteen faces, some cut in two by the view's sides.
  EXPECT_GE(gTrianglesPerFrame - triangles, 16);
  EXPECT_GT(gDynamicLights[static_cast<NukeBlast*>(effects[0])->light].range2, 0.0f);
  EXPECT_GT(gDynamicLights[static_cast<Disturber*>(effects[1])->light].range2, 0.0f);
  EXPECT_EQ(gRenderState & 0x3FF00u, 0u);
  freeEffectBitmaps();
}

// Oil holds robots of the other players only; a robot under a foreign owner has no bit of its own.
TEST_F(AreaWeapons, OwnOilDoesNotHoldARobot) {
  Robot* own = robotAt(1, 10, 10);
  Robot* other = robotAt(2, 11, 10);
  Robot* berserk = robotAt(3, 10, 11);
  berserk->owner = -4;
  const float at[3] = {centreOf(10), centreOf(10), 0.0f};
  addFreeObject(new OilSplash(1, at, false));
  EXPECT_FALSE(own->IsStuckInOil());
  EXPECT_TRUE(other->IsStuckInOil());
  EXPECT_TRUE(berserk->IsStuckInOil());
}

// In flight a grenade hits each enemy robot it passes within 100 units once, however many frames it
// stays near; the burst then freezes without hurting.
TEST_F(AreaWeapons, GrenadeInFlightHitsEachRobotItPassesOnce) {
  Robot* first = robotAt(1, 12, 10);
  Robot* second = robotAt(2, 14, 10);
  for (Robot* r : {first, second}) r->energy = r->max_energy = 1000;
  const float start[3] = {centreOf(10), centreOf(10), -80.0f}, target[3] = {centreOf(17), centreOf(10), 0.0f};
  throwGrenade(0, start, 0, target, 0);
  for (int i = 0; i < 200 && countObjects<NitrogenGrenade>(); ++i) stepObjects();
  EXPECT_EQ(first->energy, 1000 - 50);
  EXPECT_EQ(second->energy, 1000 - 50);
}

// The slick and frost values come in one block of adjust.ini, which is written in registration order:
// the frost's time stands fourth, among the slick's values, though the frost code reads it.
TEST(AreaWeaponAdjustables, OilAndFrostValuesRegisteredTogetherInTheirOrder) {
  static const char* const kOilBlock[] = {
      "oil_range",      "oil_timeout",      "oil_alpha",      "nitro_timeout",       "oil_max_frame",
      "oil_scale",      "oil_alpha_scale",  "oil_grow_scale", "oil_height_scale",    "oil_light_mult",
      "oil_grenade_timeout", "oil_grenade_range"};
  adjustable_block::expectRegisteredBlock(kOilBlock, sizeof kOilBlock / sizeof kOilBlock[0]);
}

// A blast wave's light keeps the colour its construction gave it while the band grows: a console change
// of `mega_disturb_color` during the wave moves only its reach, not its colour.
TEST_F(AreaWeapons, ABlastWavesLightKeepsItsColourAsItGrows) {
  const uint8_t saved[3] = {mega_disturb_color[0], mega_disturb_color[1], mega_disturb_color[2]};
  mega_disturb_color[0] = 200, mega_disturb_color[1] = 100, mega_disturb_color[2] = 40;
  const float at[3] = {centreOf(10), centreOf(10), -60.0f};
  auto* wave = new MegaDisturber(4, at, -10.0f, 2.0f);
  addFreeObject(wave);
  ASSERT_GE(wave->light, 0);
  const DynamicLight& l = gDynamicLights[wave->light];
  const float first[3] = {l.r, l.g, l.b};
  EXPECT_EQ(first[0], 200.0f);
  EXPECT_EQ(first[1], 100.0f);
  EXPECT_EQ(first[2], 40.0f);
  mega_disturb_color[0] = 10, mega_disturb_color[1] = 20, mega_disturb_color[2] = 30;
  const float scale = wave->scale;
  wave->UpdatePos();
  EXPECT_GT(wave->scale, scale);
  EXPECT_EQ(l.r, first[0]);
  EXPECT_EQ(l.g, first[1]);
  EXPECT_EQ(l.b, first[2]);
  const float reach = wave->scale * disturber_light_scale;
  EXPECT_EQ(l.range2, std::max(reach * reach, 11.0f));
  std::copy(saved, saved + 3, mega_disturb_color);
}

}  // namespace area_weapons_test
