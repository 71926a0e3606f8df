// Single rules of the shots, throws, rams and the turn that a battle's checksum alone would only catch by
// chance: each test names the rule it holds and sits right on its boundary.
#include <cstring>
#include <set>

#include "battlefield/obstacle_hooks.h"
#include "battlefield/obstacles.h"
#include "battlefield/taran.h"
#include "battlefield/triggers.h"
#include "core/tables.h"
#include "engine3d/dynamic_lights.h"
#include "logic/beam_graphics.h"
#include "logic/disturber.h"
#include "logic/effects.h"
#include "logic/logic_rand.h"
#include "logic/magnet.h"
#include "logic/oil.h"
#include "logic/rockets.h"
#include "logic/trails.h"
#include "logic/weapons2.h"
#include "robots/legs.h"
#include "robots/robot_head.h"
#include "tests/logic/area_weapons_fixture.h"

using logictest::countObjects;
using logictest::SampleAdjustables;
using logictest::stepObjects;
using logictest::WorldTest;

namespace {
class WeaponRules : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    initLookupTables();
    resetDynamicLightsForTests();
    logictest::clearGround();
    savedWorld_ = gWorldSizeX;
    gWorldSizeX = gWorldSizeY = 32 * 200.0f;
  }
  void TearDown() override {
    markAllFreeObjectsDeleted();
    deleteFreeObjects();
    gWorldSizeX = gWorldSizeY = savedWorld_;
    gdata = GameData{};
    WorldTest::TearDown();
    logictest::clearGround();
  }
  void removeAllRobots() {
    for (Robot* r = gRobots; r; r = r->next) r->to_be_removed = 1;
    removeDeadRobots();
  }
  SampleAdjustables settings_{"combat.tsv",  "weapons2.tsv",          "weapons3.tsv",
                              "robots_logic.tsv", "bases_weather.tsv", "taran_soul_booster.tsv"};
  float savedWorld_ = 0.0f;
};

float centreOf(int cell) { return 200.0f * static_cast<float>(cell) + 100.0f; }

// The two values LogicRand gives next, the generator left where it was.
void peekLogicRand(int* r1, int* r2) {
  const uint32_t state = gLogicRandState;
  *r1 = LogicRand();
  *r2 = LogicRand();
  gLogicRandState = state;
}
}  // namespace

// A shot younger than the building time-out flies through an obstacle; from that age on the obstacle stops
// it (age 0 with a time-out of 0).
TEST_F(WeaponRules, ARocketIgnoresObstaclesUntilItsBuildingTimeOut) {
  static RocketParams params{10, 20.0f, 20.0f, 0};
  Battlefield[0][10][10].flags |= 1;
  Battlefield[0][10][11].flags |= 1;
  struct Case {
    int timeout;
    int updates;  // the update in which the obstacle stops the shot
  } const cases[] = {{0, 1}, {3, 4}, {5, 6}};
  for (const Case& c : cases) {
    timeout_to_ignore_building = c.timeout;
    const float start[3] = {2100.0f, 2100.0f, -50.0f}, target[3] = {5000.0f, 2100.0f, -50.0f};
    Rocket* shot = new Rocket(nullptr, 0, start, 0, target);
    shot->params = &params;
    Rocket::Launch(shot, false);
    const int flashes = gExplosionBitmapsSpawned;
    int updates = 0;
    while (shot->deleteCountdown < 0 && updates < 20) {
      shot->UpdatePos();
      ++updates;
    }
    EXPECT_EQ(updates, c.updates) << "time-out " << c.timeout;
    EXPECT_EQ(gExplosionBitmapsSpawned, flashes + 1);
    markAllFreeObjectsDeleted();
    deleteFreeObjects();
  }
}

// The ground hit's blast is moved by two LogicRand draws, x first: it changes the game, so it must come
// from the logic's generator and never from the cosmetic one.
TEST_F(WeaponRules, AGroundHitIsJitteredByTwoLogicRandDraws) {
  rocket_explosion_displacement = 0.01f;
  const float start[3] = {3000.0f, 3000.0f, -50.0f}, target[3] = {4000.0f, 3000.0f, -50.0f};
  Rocket shot(nullptr, 0, start, 0, target);
  for (const uint32_t seed : {0u, 12345u, 99999u}) {
    gLogicRandState = seed;
    int r1 = 0, r2 = 0;
    peekLogicRand(&r1, &r2);
    LogicRand();
    LogicRand();
    const uint32_t afterTwo = gLogicRandState;
    gLogicRandState = seed;
    seedCosmeticRand(7);
    const int cosmeticNext = cosmeticRand();
    seedCosmeticRand(7);
    float p[3] = {3000.0f, 3000.0f, 0.0f};
    shot.HitTheGround(p);
    EXPECT_FLOAT_EQ(p[0], 3000.0f + static_cast<float>(r1 - 32768) * 0.01f) << seed;
    EXPECT_FLOAT_EQ(p[1], 3000.0f + static_cast<float>(r2 - 32768) * 0.01f) << seed;
    EXPECT_EQ(gLogicRandState, afterTwo) << "two draws, no more";
    EXPECT_EQ(cosmeticRand(), cosmeticNext) << "the cosmetic generator is not drawn";
  }
}

// A boostered guided pair flies 10 frames, then each rocket splits into two more; an unboostered pair
// never splits.
TEST_F(WeaponRules, ABoosteredGuidedPairSplitsAfterTenFrames) {
  for (const bool boostered : {false, true}) {
    const float a[3] = {1000.0f, 3100.0f, -50.0f}, b[3] = {1000.0f, 3300.0f, -50.0f};
    const float target[3] = {6000.0f, 3200.0f, -50.0f};
    fireGuidedRockets(nullptr, 0, a, b, 0, target, boostered);
    stepObjects(9);
    EXPECT_EQ(countObjects<GuidedRocket>(), 2) << "frame 9, boostered " << boostered;
    stepObjects(1);
    EXPECT_EQ(countObjects<GuidedRocket>(), boostered ? 6 : 2) << "frame 10";
    stepObjects(10);
    EXPECT_EQ(countObjects<GuidedRocket>(), boostered ? 6 : 2) << "sub-rockets do not split again";
    markAllFreeObjectsDeleted();
    deleteFreeObjects();
  }
}

// The heat-guided missile hits a main base for 0.8 of its fire power (rounded), once per sub-step it spends
// over the base.
TEST_F(WeaponRules, ATrailedRocketHitsABaseForEightTenthsOfItsPower) {
  ASSERT_EQ(trailed_rocket.fp, 120);
  ASSERT_EQ(base_damage, 100);
  placeMainBase(1, 20, 10, 100000, 0);
  const float start[3] = {centreOf(8), centreOf(10), -60.0f}, target[3] = {centreOf(20), centreOf(10), 0.0f};
  gRocketPathFailed = 0;
  fireTrailedRocket(nullptr, 0, start, 0, target);
  ASSERT_FALSE(gRocketPathFailed);
  for (int i = 0; i < 200 && gMainBases[1].energy == 100000; ++i) stepObjects();
  const int lost = 100000 - gMainBases[1].energy;
  // One to three sub-steps of the frame find the base: 96 each (120 would never be a multiple of 96 here).
  EXPECT_GT(lost, 0);
  EXPECT_LE(lost, 3 * 96);
  EXPECT_EQ(lost % 96, 0) << lost;
}

// The heat-guided missile's smoke ribbon: 20 points, 50 wide, fading by 0.8 a point, in the blue trail
// texture (not whatever texture happens to sit in slot 0).
TEST_F(WeaponRules, ATrailedRocketsRibbonUsesTheBlueTrailTexture) {
  const int32_t saved = bluetrTextureNo;
  bluetrTextureNo = 37;
  const float start[3] = {centreOf(8), centreOf(10), -60.0f}, target[3] = {centreOf(20), centreOf(10), 0.0f};
  gRocketPathFailed = 0;
  {
    TrailedRocket rocket(nullptr, 0, start, 0, target);
    ASSERT_FALSE(gRocketPathFailed);
    ASSERT_NE(rocket.smoke, nullptr);
    EXPECT_EQ(rocket.smoke->texture, 37);
    EXPECT_EQ(rocket.smoke->capacity, 20);
    EXPECT_FLOAT_EQ(rocket.smoke->size, 50.0f);
    EXPECT_FLOAT_EQ(rocket.smoke->decay, 0.8f);
  }
  bluetrTextureNo = saved;
}

// The band hurts a robot only at a point of the cell its legs stand in: a robot registered on the crossed
// cell while its legs stand in the next one is spared, one on its own cell is hurt once.
TEST_F(WeaponRules, AForceFieldHurtsOnlyRobotsStandingInTheCrossedCell) {
  Robot* standing = robotAt(1, 9, 10);
  Robot* passing = robotAt(1, 11, 10);
  const int s0 = standing->energy, p0 = passing->energy;
  // The passing robot's legs have moved on to the row below; the map still holds it on row 10.
  passing->legs->cell.y = 11;
  damageForceFieldLine(0, 7, 1500.0f, 2100.0f, 2500.0f, 2100.0f);
  EXPECT_EQ(s0 - standing->energy, 7);
  EXPECT_EQ(passing->energy, p0);
  passing->legs->cell.y = 10;
}

// A flying oil can hurts the enemy it passes over for 50, a boostered one (glue) for 250; only once while
// that robot stays the nearest.
TEST_F(WeaponRules, AnOilCanHitsForFiftyAndABoosteredOneForTwoHundredFifty) {
  for (const bool boostered : {false, true}) {
    Robot* victim = robotAt(1, 10, 10);
    victim->energy = victim->max_energy = 10000;
    const float above[3] = {centreOf(10) - 20.0f, centreOf(10), -400.0f};
    const float far[3] = {centreOf(10) + 30.0f, centreOf(10), 0.0f};
    OilCanister* can = new OilCanister(0, above, far, boostered);
    addFreeObject(can);
    stepObjects(2);
    EXPECT_EQ(10000 - victim->energy, boostered ? 250 : 50) << "boostered " << boostered;
    markAllFreeObjectsDeleted();
    deleteFreeObjects();
    removeAllRobots();
  }
}

// A thrown robot that never stops bouncing (bounce factor 1) ends its throw at the fifth ground contact
// once the slide is spent.
TEST_F(WeaponRules, AMagnetThrowEndsAfterFiveBounces) {
  small_magnet_hspeed = 2.0f;
  small_magnet_hdecel = -1.0f;
  small_magnet_vspeed = -12.0f;
  small_magnet_vdecel = 4.0f;
  small_magnet_bounce = 1.0f;
  small_magnet_stop_level = 0.0f;
  Robot* shooter = robotAt(0, 10, 10, 5);
  Robot* victim = robotAt(1, 12, 10);
  victim->energy = victim->max_energy = 100000;
  Magnet throw_(shooter, victim, false);
  int frames = 0;
  while (throw_.deleteCountdown < 0 && frames < 200) {
    throw_.UpdatePos();
    ++frames;
  }
  EXPECT_LT(frames, 200);
  EXPECT_EQ(throw_.bounces, 5);
  EXPECT_EQ(throw_.stopped, 0);
}

// A base's blast wave in a single-player game with the campaign's explosion upgrades: "More Powerful"
// deals 130 %, "Broader" reaches 1.3 times as far, "Energy Fill-Up" fills the own robots the band sweeps
// and "Anti-Explosion Protection" leaves the player's robots with 10; a computer's wave gets none of them.
TEST_F(WeaponRules, BlastWaveUpgradesOfTheCampaign) {
  ASSERT_EQ(mega_disturber_damage, 60);
  ASSERT_EQ(mega_disturber_end_scale, 12);
  struct Case {
    int item;  // -1: none
    int player;
    int enemyLoss;  // of a robot of another player in the band
    int ownEnergy;  // of a damaged robot of the wave's player
    int humanEnergy;  // of the human player's damaged robot under another player's wave
    float endScale;
  } const cases[] = {
      {-1, 0, 60, 300, -1, 12.0f},
      {ITEM_STRONGER_EXPLOSIONS, 0, 78, 300, -1, 12.0f},
      {ITEM_STRONGER_EXPLOSIONS, 1, 60, 300, 500 - 60, 12.0f},
      {ITEM_BROADER_EXPLOSIONS, 0, 60, 300, -1, 12.0f * 1.3f},
      {ITEM_BROADER_EXPLOSIONS, 1, 60, 300, 500 - 60, 12.0f},
      {ITEM_ENERGY_FILL_UP, 0, 60, 500, -1, 12.0f},
      {ITEM_ENERGY_FILL_UP, 1, 60, 300, 500 - 60, 12.0f},
      {ITEM_ANTI_EXPLOSION, 1, 60, 300, 10, 12.0f},
  };
  ASSERT_EQ(human_player_nr, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "item " << c.item << " wave of player " << c.player);
    gdata = GameData{};
    if (c.item >= 0) reinterpret_cast<uint8_t*>(&gdata)[c.item] = 1;
    // The band after the first frame: 0.2 + 8.8 = 9 times a radius of 100, 300 wide: 600..900 units.
    gDisturbModelRadius = 100.0f;
    const float at[3] = {centreOf(10), centreOf(10), 0.0f};
    Robot* own = robotAt(c.player, 14, 10);
    Robot* enemy = robotAt(2, 10, 14);
    Robot* human = c.player == 0 ? nullptr : robotAt(0, 6, 10);
    for (Robot* r : {own, enemy, human})
      if (r) r->energy = r->max_energy = 500;
    own->energy = 300;
    MegaDisturber wave(c.player, at, 0.0f, 8.8f);
    EXPECT_FLOAT_EQ(wave.endScale, c.endScale);
    wave.UpdatePos();
    EXPECT_EQ(500 - enemy->energy, c.enemyLoss);
    EXPECT_EQ(own->energy, c.ownEnergy);
    if (human) {
      EXPECT_EQ(human->energy, c.humanEnergy);
    }
    removeAllRobots();
  }
}

// A ram crushes the nearest robot strictly within 150 units of it, whoever owns it; it moves four times
// as far along a short one-cell segment as along a long one.
TEST_F(WeaponRules, ARamCrushesWithin150AndRunsFourTimesFasterOnAShortSegment) {
  auto oneSegment = [](int kind, float length) {
    initTaranTracks();
    TaranTrack& s = gTaranTracks[0];
    s = TaranTrack{};
    s.next = s.prev = -1;
    s.kind = kind;
    s.rotation = 0;
    s.end1X = 2000.0f;
    s.end1Y = s.end2Y = 2100.0f;
    s.end2X = 2000.0f + length;
    gTaranTrackCount = 1;
  };
  struct Speed {
    int kind;
    float length;
    float t;
  } const speeds[] = {{TRACK_STRAIGHT, 800.0f, 0.51f}, {TRACK_SHORT, 200.0f, 0.54f}};
  for (const Speed& c : speeds) {
    oneSegment(c.kind, c.length);
    Taran ram(0);
    ram.SetSpeed(0.01f);
    ram.UpdatePos();
    EXPECT_FLOAT_EQ(ram.t, c.t) << "kind " << c.kind;
  }
  struct Crush {
    int owner;
    float offset;
    bool crushed;
  } const crushes[] = {{0, 149.0f, true}, {1, 149.0f, true}, {-1, 149.0f, true}, {1, 151.0f, false}};
  for (const Crush& c : crushes) {
    oneSegment(TRACK_STRAIGHT, 800.0f);
    Taran ram(0);
    ram.SetSpeed(0.00001f);
    ASSERT_FLOAT_EQ(ram.x, 2400.0f);
    Robot* r = robotAt(c.owner, 12, 10);
    r->pos[0] = ram.x + c.offset;
    ram.UpdatePos();
    EXPECT_EQ(r->to_be_removed != 0, c.crushed) << "owner " << c.owner << " at " << c.offset;
    removeAllRobots();
  }
  initTaranTracks();
}
