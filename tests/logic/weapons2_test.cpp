// Beam and pulse weapons: an arena of each head against a robot and a base, and the rules of each
// weapon (bolt delays, beams held by robot id, piercing pulses, comets meeting at one point, tornado
// pick-up, buzzer line and water spread, force-field power and links, infection).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "battlefield/route_search.h"
#include "core/adjust.h"
#include "battlefield/soul_dust.h"
#include "core/console.h"
#include "core/sound/sound.h"
#include "platform/sound_device.h"
#include "tools/formats/wav_writer.h"
#include "core/tables.h"
#include "engine3d/camera.h"
#include "engine3d/clip.h"
#include "engine3d/dynamic_lights.h"
#include "engine3d/mesh_draw.h"
#include "engine3d/render_counters.h"
#include "engine3d/texture_slots.h"
#include "logic/beam_graphics.h"
#include "logic/delayed_spawn.h"
#include "logic/effect_draw.h"
#include "logic/effects.h"
#include "logic/weapons2.h"
#include "robots/heads_beams.h"
#include "robots/legs.h"
#include "robots/robot_head.h"
#include "robots/robot_index.h"
#include "render/render.h"
#include "ui/view.h"
#include "tests/logic/world_fixture.h"
#include "tools/gen/adjust_apply.h"
#include "tests/support/fatal_capture.h"
#include "tests/support/test_paths.h"

using logictest::WorldTest;

namespace {
// Catalogue indices of the sample heads.
constexpr int H_FIELD = 6, H_LASER = 8, H_PULSE = 9, H_ERASER = 10, H_BUZZER = 11, H_HOLO = 14, H_INFECT = 15;

// The sample data's values of the combat and weapon tables, put back as they were afterwards.
class SampleSettings {
 public:
  SampleSettings() {
    initLookupTables();
    EXPECT_TRUE(tables_.Apply(KV_SOURCE_DIR, {"combat.tsv", "weapons2.tsv", "legs.tsv"}));
    saveWorld_ = gWorldSizeX;
    gWorldSizeX = gWorldSizeY = 32 * 200.0f;
    main_base_radius = 300.0f;
  }
  ~SampleSettings() {
    gWorldSizeX = gWorldSizeY = saveWorld_;
    main_base_radius = 0.0f;
  }

 private:
  AdjustTables tables_;
  float saveWorld_ = 0.0f;
};

void runFrames(int n) {
  for (int i = 0; i < n; ++i) logicFrame();
}

void resetArena() {
  abortGame();
  clearBattlefieldCells();
  clearMainBases();
  resetRobotStatistics();
  resetDynamicLightsForTests();
  gLogicRandState = 0;
  gLogicRunning = true;
  gGameResult = 0;
}

int countObjects() { return freeObjectCount(); }
}  // namespace

TEST_F(WorldTest, ArenaOfTheBeamAndPulseHeads) {
  SampleSettings settings;
  struct Case {
    int head;
    bool base;
    // Pinned after 600 frames: the target's energy (robot or base), deaths of its side, the target's
    // infection, free objects alive and shots fired.
    int energy, deaths, infected, objects, shots;
  } const cases[] = {
      {H_LASER, false, 100, 0, 0, 0, 10},   {H_LASER, true, 200, 0, -1, 0, 10},
      {H_PULSE, false, 420, 0, 0, 3, 9},    {H_PULSE, true, 460, 0, -1, 0, 9},
      {H_ERASER, false, 450, 0, 0, 0, 5},   {H_ERASER, true, 550, 0, -1, 0, 5},
      {H_BUZZER, false, 68, 0, 0, 1, 7},    {H_BUZZER, true, 132, 0, -1, 0, 7},
      // The tornado carries its robot off beyond the head's reach and drops it there.
      {H_HOLO, false, 810, 0, 0, 0, 1},     {H_HOLO, true, 800, 0, -1, 0, 5},
      // An infected robot is no longer a target; the infection eats its energy.
      {H_INFECT, false, 364, 0, 1, 0, 1},   {H_INFECT, true, 220, 0, -1, 2, 5},
      // Two field robots never shoot; their band hurts what stands between them.
      {H_FIELD, false, 300, 0, 0, 1, 0},    {H_FIELD, true, 0, 0, -1, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "head " << c.head << (c.base ? " at a base" : " at a robot"));
    resetArena();
    // The force field needs a partner: a second field robot across the target's cell.
    Robot* shooter = robotAt(0, c.head == H_FIELD ? 8 : 5, c.head == H_FIELD ? 7 : 10, c.head);
    if (c.head == H_FIELD) robotAt(0, 8, 13, c.head);
    // The unboostered eraser picks only robots next to it; the holo head reaches 500 units.
    const int victimX = c.head == H_ERASER ? 6 : (c.head == H_HOLO ? 7 : 8);
    Robot* victim = c.base ? nullptr : robotAt(1, victimX, 10, 0, 3);
    if (victim) victim->passive = 1;
    const uint32_t victimId = victim ? victim->id : 0;
    if (c.base) placeMainBase(1, 8, 10, 1000, 0);
    numberRobots();
    if (c.base && c.head != H_FIELD) shooter->OrderShootGround(RoutePoint{8, 10, 0});
    runFrames(600);
    const Robot* alive = victim ? findRobotById(victimId) : nullptr;
    const int energy = victim ? (alive ? alive->energy : 0) : gMainBases[1].energy;
    EXPECT_EQ(energy, c.energy);
    EXPECT_EQ(gDeathsByPlayer[1], c.deaths);
    EXPECT_EQ(alive ? alive->infected : -1, c.infected);
    EXPECT_EQ(countObjects(), c.objects);
    EXPECT_EQ(gHumanShots + gOtherShots, c.shots);
    EXPECT_FALSE(shooter->to_be_removed);
  }
}

namespace {
template <typename T>
int countOf() {
  int n = 0;
  for (FreeObject* o = gFreeObjects; o; o = o->next) n += dynamic_cast<T*>(o) ? 1 : 0;
  return n;
}

template <typename T>
T* firstOf() {
  for (FreeObject* o = gFreeObjects; o; o = o->next)
    if (T* t = dynamic_cast<T*>(o)) return t;
  return nullptr;
}

Robot* passiveAt(int player, int x, int y, int head = 0) {
  Robot* r = placeRobot(player, x, y, head, 3, -1);
  r->passive = 1;
  return r;
}

// A lake of water cells, dry again when the test ends.
struct Lake {
  Lake(int x0, int y0, int x1, int y1) : saved(gWaterTile) {
    gWaterTile = 5;
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        LiquidTriangleMap[y][x] = 1;
        GroundMap[y][x].liquidTile = 5;
      }
  }
  ~Lake() {
    gWaterTile = saved;
    std::memset(LiquidTriangleMap, 0, sizeof LiquidTriangleMap);
  }
  int32_t saved;
};
}  // namespace

TEST_F(WorldTest, LaserBoltsLeaveOneAfterAnother) {
  SampleSettings settings;
  laser_delay1 = 0;
  laser_delay2 = 3;
  Robot* r = passiveAt(0, 5, 10, H_LASER);
  const float target[3] = {5000.0f, 2100.0f, -60.0f};
  fireLaser(r, target, false);
  EXPECT_EQ(countOf<LaserLaunch>(), 2);
  const int expected[] = {1, 1, 1, 2};
  for (int want : expected) {
    logicFrame();
    EXPECT_EQ(countOf<Laser>(), want);
  }
  EXPECT_EQ(countOf<LaserLaunch>(), 0);
  // A launcher destroyed with its bolt still held frees the bolt with it (no leak, no double free).
  fireLaser(r, target, false);
  markAllFreeObjectsDeleted();
  deleteFreeObjects();
  EXPECT_EQ(freeObjectCount(), 0);
}

// The bolt keeps full brightness until the share of its way reaches laser_decay_start, then falls to
// laser_final_alpha at the end; a start right at the end fades nothing. A start past the end takes the
// same formula over a negative span (held to 0..255).
TEST_F(WorldTest, ALaserBoltFadesOnlyWithinItsFlight) {
  const float savedStart = laser_decay_start, savedFinal = laser_final_alpha;
  const float start[3] = {0.0f, 0.0f, 0.0f}, target[3] = {1000.0f, 0.0f, 0.0f};
  Laser bolt(nullptr, 0, start, 0, target);
  const struct {
    float decayStart, share, finalAlpha;
    int brightness;
  } cases[] = {
      {0.5f, 0.4f, 40.0f, 255}, {0.5f, 0.5f, 40.0f, 255}, {0.5f, 0.75f, 40.0f, 147}, {0.5f, 1.0f, 40.0f, 40},
      {1.0f, 0.5f, 40.0f, 255}, {1.0f, 1.0f, 40.0f, 255}, {1.5f, 1.0f, 40.0f, 255},  {1.5f, 1.6f, 40.0f, 255},
      {1.5f, 2.0f, 355.0f, 155},  // 255 - (255 - 355) x 0.5 / -0.5
  };
  for (const auto& c : cases) {
    laser_decay_start = c.decayStart;
    laser_final_alpha = c.finalAlpha;
    bolt.flightDistance = 1000.0f;
    bolt.travelled = c.share * 1000.0f;
    EXPECT_EQ(bolt.Brightness(), c.brightness) << "start " << c.decayStart << " share " << c.share;
  }
  // A flight of no length counts as finished.
  laser_decay_start = 0.5f;
  laser_final_alpha = 40.0f;
  bolt.flightDistance = bolt.travelled = 0.0f;
  EXPECT_EQ(bolt.Brightness(), 40);
  laser_decay_start = savedStart;
  laser_final_alpha = savedFinal;
}

TEST_F(WorldTest, BoosteredBeamsHitTheNearestRobotUntilTheirOwnerGoes) {
  SampleSettings settings;
  long_laser_duration = 0;  // no end of its own
  long_laser_hurt_every = 8;
  Robot* r = passiveAt(0, 5, 10, H_LASER);
  Robot* aimed = passiveAt(1, 9, 10);
  Robot* nearer = passiveAt(1, 10, 10);
  // The point lies nearer the second robot: the beams hit that one.
  const float target[3] = {nearer->pos[0] - 40.0f, nearer->pos[1], -60.0f};
  const int e0 = nearer->energy, a0 = aimed->energy;
  fireLaser(r, target, true);
  ASSERT_EQ(countOf<LongLaser>(), 2);
  runFrames(16);
  EXPECT_EQ(e0 - nearer->energy, 2 * 2 * laser_rocket.fp);
  EXPECT_EQ(aimed->energy, a0);
  runFrames(200);
  EXPECT_EQ(countOf<LongLaser>(), 2);
  r->TakeDamage(nullptr, 1000000);
  runFrames(2);
  EXPECT_EQ(countOf<LongLaser>(), 0);
}

TEST_F(WorldTest, PulsesPierceALineOfEnemiesOnceEachAndFlyToTheBorder) {
  SampleSettings settings;
  Robot* r = passiveAt(0, 2, 10, H_PULSE);
  Robot* line[3] = {passiveAt(1, 5, 10), passiveAt(1, 7, 10), passiveAt(1, 9, 10)};
  int before[3];
  for (int i = 0; i < 3; ++i) before[i] = line[i]->energy;
  const float target[3] = {line[2]->pos[0], line[2]->pos[1], -60.0f};
  firePulsar(r, target, false);
  runFrames(300);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(before[i] - line[i]->energy, pulsar_rocket.fp) << i;
  EXPECT_EQ(countOf<Pulsar>(), 0);
  // The boostered gun: a fan of 17, only the middle one heard.
  firePulsar(r, target, true);
  EXPECT_EQ(countOf<Pulsar>(), 17);
  int heard = 0;
  for (FreeObject* o = gFreeObjects; o; o = o->next)
    if (auto* p = dynamic_cast<Pulsar*>(o)) heard += p->playsSound;
  EXPECT_EQ(heard, 1);
}

TEST_F(WorldTest, ErasersMeetAtTheTargetInOneFrame) {
  SampleSettings settings;
  const float start[3] = {1100.0f, 2100.0f, -80.0f}, target[3] = {2700.0f, 2500.0f, 0.0f};
  fireEraser(nullptr, 0, start, 0, target, false);
  ASSERT_EQ(countOf<Eraser>(), 3);
  int frames = 0;
  while (countOf<Eraser>() == 3 && frames < 200) {
    logicFrame();
    ++frames;
  }
  EXPECT_EQ(countOf<Eraser>(), 0) << "all three end together";
  EXPECT_LT(frames, 200);
  // No distance and no speed: the shots end at once instead of dividing by zero or hanging.
  eraser_start_speed = 0;
  eraser_speed_increase = 0;
  fireEraser(nullptr, 0, start, 0, start, false);
  runFrames(2);
  EXPECT_EQ(countOf<Eraser>(), 0);
}

TEST_F(WorldTest, TornadoCarriesOneRobotAndDropsIt) {
  SampleSettings settings;
  Robot* r = passiveAt(0, 5, 10, H_HOLO);
  Robot* v = passiveAt(1, 8, 10);
  const int e0 = v->energy;
  const float start[3] = {r->pos[0] + 80.0f, r->pos[1], r->head_height};
  fireTornadoAtRobot(r, 0, start, 0, v, false);
  Tornado* t = firstOf<Tornado>();
  ASSERT_NE(t, nullptr);
  int frames = 0;
  while (!v->caught && frames < 200) {
    logicFrame();
    ++frames;
  }
  ASSERT_TRUE(v->caught);
  EXPECT_EQ(t->carriedId, v->id);
  EXPECT_EQ(e0 - v->energy, tornado_params.fp);
  // A robot already carried is not taken by another tornado.
  Tornado other(r, 0, start, 0, v->pos);
  other.HitTheRobot(v);
  EXPECT_EQ(other.carriedId, 0u);
  const int afterTwoHits = v->energy;
  while (countOf<Tornado>() > 0 && frames < 2000) {
    logicFrame();
    ++frames;
  }
  EXPECT_FALSE(v->caught);
  EXPECT_EQ(afterTwoHits - v->energy, 50) << "dropped with 50 damage";
}

// A tornado's shooter marked for removal stays its attacker: the tornado's own post-update looks after the
// carried and the chased robot only. Once the deletion pass has taken the shooter there is none.
TEST_F(WorldTest, ATornadoKeepsItsShooterUntilTheShooterIsGone) {
  SampleSettings settings;
  Robot* r = passiveAt(0, 5, 10, H_HOLO);
  const uint32_t shooter = r->id;
  const float start[3] = {r->pos[0] + 80.0f, r->pos[1], r->head_height};
  const float target[3] = {r->pos[0] + 680.0f, r->pos[1], 0.0f};
  fireTornado(r, 0, start, 0, target, false);
  Tornado* t = firstOf<Tornado>();
  ASSERT_NE(t, nullptr);
  r->to_be_removed = 1;
  t->PostUpdate();
  EXPECT_EQ(t->ownerId, shooter);
  EXPECT_EQ(t->Owner(), r);
  removeDeadRobots();
  t->PostUpdate();
  EXPECT_EQ(t->Owner(), nullptr);
}

// With nothing to carry, a tornado runs on past its target and ends where it has gone three times the
// distance: the last step that continued lay short of that, the ending step reached it.
// A tornado marked for removal lets its robot go without damage and keeps its record of it; a robot to be
// removed is forgotten whether the tornado ends or not.
TEST_F(WorldTest, AnEndingTornadoLetsItsRobotGoAndKeepsItsRecord) {
  SampleSettings settings;
  Robot* r = passiveAt(0, 5, 10, H_HOLO);
  Robot* v = passiveAt(1, 8, 10);
  const int e0 = v->energy;
  const float start[3] = {r->pos[0] + 80.0f, r->pos[1], r->head_height};
  const struct {
    int countdown;
    bool removed, caughtAfter;
    uint32_t carriedAfter;
  } cases[] = {{-1, false, true, v->id}, {1, false, false, v->id}, {-1, true, true, 0u}, {1, true, true, 0u}};
  for (const auto& c : cases) {
    Tornado t(r, 0, start, 0, v->pos);
    t.carriedId = v->id;
    v->caught = 1;
    v->to_be_removed = c.removed ? 1 : 0;
    t.deleteCountdown = c.countdown;
    t.PostUpdate();
    EXPECT_EQ(v->caught != 0, c.caughtAfter) << c.countdown << " " << c.removed;
    EXPECT_EQ(t.carriedId, c.carriedAfter) << c.countdown << " " << c.removed;
    EXPECT_EQ(v->energy, e0);
    t.carriedId = 0;
  }
  v->caught = 0;
  v->to_be_removed = 0;
}

TEST_F(WorldTest, AnEmptyTornadoEndsAtThreeTimesItsDistance) {
  SampleSettings settings;
  Robot* r = passiveAt(0, 5, 10, H_HOLO);
  const float start[3] = {r->pos[0] + 80.0f, r->pos[1], r->head_height};
  const float target[3] = {r->pos[0] + 680.0f, r->pos[1], 0.0f};
  fireTornado(r, 0, start, 0, target, false);
  Tornado* t = firstOf<Tornado>();
  ASSERT_NE(t, nullptr);
  logicFrame();  // the first step sets the flight up
  ASSERT_EQ(countOf<Tornado>(), 1);
  const float distance = t->flightDistance, step = t->hSpeed;
  ASSERT_GT(distance, 500.0f);
  ASSERT_GT(step, 0.0f);
  float last = t->travelled;
  int frames = 0;
  while (countOf<Tornado>() > 0 && t->deleteCountdown < 0 && frames < 5000) {
    last = t->travelled;
    logicFrame();
    ++frames;
  }
  EXPECT_LT(last, 3.0f * distance);
  EXPECT_GE(last + step, 3.0f * distance);
}

// A tornado fired at its own point has a line of no length: it stands on its whirl round that point,
// never at an infinite or undefined place, and its flight ends in its first step.
TEST_F(WorldTest, ATornadoFiredAtItsOwnPointEndsOnItsWhirlWhereItStands) {
  SampleSettings settings;
  const float start[3] = {2050.0f, 2100.0f, 0.0f};
  Tornado t(nullptr, 0, start, 0, start);
  t.InitFlight();
  ASSERT_EQ(t.flightDistance, 0.0f);
  for (int i = 0; i < 5; ++i) {
    t.FlyStep();
    ASSERT_TRUE(std::isfinite(t.pos[0]) && std::isfinite(t.pos[1]) && std::isfinite(t.pos[2])) << i;
    EXPECT_NEAR(std::hypot(t.pos[0] - start[0], t.pos[1] - start[1]), whirl_radius, 0.01f) << i;
    EXPECT_EQ(t.deleteCountdown, 1) << i;
  }
}

// The boostered laser's beam hurts the nearest enemy strictly within 150 units of its end point, once in
// its first long_laser_hurt_every frames.
TEST_F(WorldTest, TheLongLaserHurtsOnlyWithinItsHitRadius) {
  SampleSettings settings;
  ASSERT_GT(long_laser_hurt_every, 1);
  for (const float off : {0.0f, 149.0f, 150.0f, 170.0f}) {
    SCOPED_TRACE(off);
    resetArena();
    Robot* shooter = passiveAt(0, 5, 10, H_LASER);
    Robot* victim = passiveAt(1, 10, 10);
    victim->invulnerable_timer = 0;
    const int e0 = victim->energy;
    const float target[3] = {victim->pos[0] + off, victim->pos[1], 0.0f};
    LongLaser beam(shooter, target, 0);
    for (int i = 0; i < long_laser_hurt_every; ++i) beam.UpdatePos();
    EXPECT_EQ(e0 - victim->energy, off < 150.0f ? laser_rocket.fp : 0);
  }
}

// At the flight's end the shot itself turns to the world's sign and takes the explosion's jitter: it
// stands where its explosion does.
TEST_F(WorldTest, AnErasersFlightEndsAtItsExplosionsPoint) {
  SampleSettings settings;
  const float start[3] = {1100.0f, 2100.0f, -60.0f}, target[3] = {1900.0f, 2100.0f, 0.0f};
  Eraser comet(nullptr, 0, start, 64, target, 0);
  comet.UpdatePos();  // the flight starts
  ASSERT_LT(comet.deleteCountdown, 0);
  const float savedDisplacement = rocket_explosion_displacement;
  rocket_explosion_displacement = 0.01f;
  comet.progress = comet.pathLength;  // the next step runs past the end
  const float before[3] = {comet.pos[0], comet.pos[1], comet.pos[2]};
  const uint32_t state = gLogicRandState;
  const int r1 = LogicRand(), r2 = LogicRand();
  gLogicRandState = state;
  comet.FlyStep();
  EXPECT_EQ(comet.deleteCountdown, 1);
  EXPECT_FLOAT_EQ(comet.pos[0], before[0] + static_cast<float>(r1 - 32768) * 0.01f);
  EXPECT_FLOAT_EQ(comet.pos[1], before[1] + static_cast<float>(r2 - 32768) * 0.01f);
  EXPECT_FLOAT_EQ(comet.pos[2], -before[2]);
  rocket_explosion_displacement = savedDisplacement;
}

// A comet runs 8 flight sub-steps a frame on a path shorter than eraser_small_threshold, 4 on a longer
// one; each sub-step speeds it up by eraser_speed_increase.
TEST_F(WorldTest, ShortCometPathsTakeEightSubStepsAFrame) {
  SampleSettings settings;
  ASSERT_GT(eraser_speed_increase, 0);
  for (const auto& [length, steps] : {std::pair{300.0f, 8}, std::pair{800.0f, 4}}) {
    SCOPED_TRACE(length);
    resetArena();
    const float start[3] = {1100.0f, 2100.0f, -60.0f};
    const float target[3] = {start[0] + length, start[1], 0.0f};
    Eraser comet(nullptr, 0, start, 64, target, 0);
    comet.UpdatePos();  // the flight starts
    const float before = comet.hSpeed;
    comet.UpdatePos();
    ASSERT_LT(comet.deleteCountdown, 0);
    EXPECT_EQ(comet.hSpeed - before, static_cast<float>(steps * eraser_speed_increase));
  }
}

// A second robot met on the step that also reaches three times the distance ends the tornado, and the
// step still runs on: the whirl turns and the end of the run is written to the console.
TEST_F(WorldTest, ASecondRobotOnTheLastStepStillLetsTheStepEnd) {
  SampleSettings settings;
  const float savedRadius = whirl_radius;
  whirl_radius = 0.0f;
  Robot* carried = passiveAt(1, 9, 10);
  passiveAt(1, 10, 10);
  const float start[3] = {2050.0f, 2100.0f, 0.0f}, target[3] = {2150.0f, 2100.0f, 0.0f};
  Tornado t(nullptr, 0, start, 0, target);
  t.InitFlight();
  t.travelled = 3.0f * t.flightDistance - 1.0f;  // this step reaches three times the distance
  t.carriedId = carried->id;
  carried->caught = 1;
  const int whirl = t.whirl;
  auto endLines = [] {
    int n = 0;
    for (int i = 0; i < CONSOLE_LOG_LINES; ++i) n += std::strstr(gConsoleLog[i], "tornado end reached") != nullptr;
    return n;
  };
  const int before = endLines();
  t.FlyStep();
  EXPECT_GE(t.deleteCountdown, 0);
  EXPECT_FALSE(carried->caught);
  EXPECT_EQ(t.whirl, whirl + whirl_speed);
  EXPECT_EQ(endLines(), before + 1);
  whirl_radius = savedRadius;
}

TEST_F(WorldTest, TornadoRunsOnWaterAtItsOwnHeight) {
  SampleSettings settings;
  Lake lake(10, 10, 12, 12);
  EXPECT_EQ(tornadoGroundHeight(2300.0f, 2300.0f), 0.0f);
  EXPECT_EQ(tornadoGroundHeight(1300.0f, 1300.0f), GetGroundHeight(1300.0f, 1300.0f));
}

// A carrying tornado meets the robots of the cell of its rounded point: within the last half unit of a
// cell it already stands in the next one (and a robot there ends it); short of that it does not.
TEST_F(WorldTest, ACarryingTornadoMeetsTheRobotsOfTheCellItLiesIn) {
  SampleSettings settings;
  const float savedRadius = whirl_radius;
  whirl_radius = 0.0f;  // the tornado stands on its base point
  Robot* carried = passiveAt(1, 9, 10);
  Robot* next = passiveAt(1, 10, 10);
  const int e0 = next->energy;
  struct Case {
    float x;
    bool meets;
  };
  for (const Case& c : {Case{1999.4f, false}, Case{1999.7f, true}, Case{2000.3f, true}}) {
    SCOPED_TRACE(c.x);
    const float start[3] = {c.x, 2100.0f, 0.0f}, target[3] = {c.x + 2000.0f, 2100.0f, 0.0f};
    Tornado t(nullptr, 0, start, 0, target);
    t.InitFlight();
    t.carriedId = carried->id;
    carried->caught = 1;
    t.FlyStep();
    int cx = -1, cy = -1;
    tornadoCell(t.pos[0], t.pos[1], &cx, &cy);
    EXPECT_EQ(cx, c.meets ? 10 : 9);
    EXPECT_EQ(cy, 10);
    EXPECT_EQ(t.deleteCountdown >= 0, c.meets) << "a second robot ends the tornado";
    EXPECT_EQ(next->energy < e0, c.meets);
    next->energy = e0;
    carried->caught = 0;
    t.carriedId = 0;
  }
  whirl_radius = savedRadius;
}

// A tornado standing on its base point (no whirl), starting at x on the row y = 2100 and running 2000
// units along it, with the robot caught; the whirl's radius comes back afterwards.
struct NoWhirl {
  NoWhirl() { whirl_radius = 0.0f; }
  ~NoWhirl() { whirl_radius = saved; }
  float saved = whirl_radius;
};
struct CarryingTornado : NoWhirl {
  CarryingTornado(Robot* robot, float x)
      : start{x, 2100.0f, 0.0f}, target{x + 2000.0f, 2100.0f, 0.0f}, t(nullptr, 0, start, 0, target) {
    t.InitFlight();
    t.carriedId = robot->id;
    robot->caught = 1;
  }
  float start[3], target[3];
  Tornado t;
};

// The carried robot's legs come off the map for the cell test and go back on: afterwards it stands on its
// cell again. Legs already off the map are a broken state, and hiding them again stops the game.
TEST_F(WorldTest, ACarryingTornadoTakesTheLegsOffForItsCellTestAndPutsThemBack) {
  SampleSettings settings;
  Robot* carried = passiveAt(1, 9, 10);
  CarryingTornado c(carried, 1900.0f);
  {
    FatalCapture capture;
    c.t.FlyStep();
    EXPECT_EQ(capture.exitCount(), 0);
  }
  EXPECT_LT(c.t.deleteCountdown, 0) << "the robot may stand in the tornado's cell";
  EXPECT_EQ(carried->legs->shown, 1);
  EXPECT_EQ(RobotMap[0][carried->legs->cell.y][carried->legs->cell.x], carried);
  {
    FatalCapture capture;
    carried->legs->Hide();
    c.t.FlyStep();
    EXPECT_EQ(capture.exitCount(), 1);
    EXPECT_EQ(capture.fatalMessage(), "shown != 1 (0)!\n");
  }
  carried->caught = 0;
  c.t.carriedId = 0;
}

// Carried beyond the map's edge, the robot may not stand there: it is dropped and the tornado ends.
TEST_F(WorldTest, ACarryingTornadoLeavingTheMapDropsItsRobot) {
  SampleSettings settings;
  Robot* carried = passiveAt(1, 30, 10);
  const int e0 = carried->energy;
  CarryingTornado c(carried, 32.0f * 200.0f + 50.0f);
  FatalCapture capture;
  c.t.FlyStep();
  EXPECT_EQ(capture.exitCount(), 0);
  EXPECT_EQ(c.t.deleteCountdown, 1);
  EXPECT_EQ(c.t.carriedId, 0u);
  EXPECT_FALSE(carried->caught);
  EXPECT_EQ(e0 - carried->energy, 50) << "dropped with 50 damage";
  EXPECT_EQ(carried->legs->shown, 1);
}

TEST_F(WorldTest, BuzzerBeamHitsTheLineOnceAFrameAndFloodsTheWater) {
  SampleSettings settings;
  buzzer_const_frame = 0;
  buzzer_shoot_timeout = 0;  // one frame of damage
  Lake lake(9, 8, 11, 12);
  Robot* s = passiveAt(0, 4, 10, H_BUZZER);
  Robot* dry = passiveAt(1, 6, 10);
  Robot* wet = passiveAt(1, 10, 10);
  Robot* ownWet = passiveAt(0, 10, 12);
  const int d0 = dry->energy, w0 = wet->energy, o0 = ownWet->energy;
  const float point[4] = {wet->pos[0], wet->pos[1], 0.0f, 0.0f};
  fireBuzzer(s, point);
  runFrames(5);
  const int D = static_cast<int>(buzzer_damage), W = static_cast<int>(buzzer_water_damage);
  EXPECT_EQ(d0 - dry->energy, D);
  EXPECT_EQ(w0 - wet->energy, D + W);
  EXPECT_EQ(o0 - ownWet->energy, W) << "the water spares no one";
  EXPECT_EQ(freeObjectCount(), 0);
  // A negative duration ends like a zero one.
  buzzer_shoot_timeout = -5;
  const int d2 = dry->energy;
  fireBuzzer(s, point);
  runFrames(5);
  EXPECT_EQ(d2 - dry->energy, D);
  EXPECT_EQ(freeObjectCount(), 0);
  // The shooter dies while the beam waits: no beam at all.
  buzzer_const_frame = 5;
  const int d1 = dry->energy;
  fireBuzzer(s, point);
  s->TakeDamage(nullptr, 1000000);
  runFrames(10);
  EXPECT_EQ(dry->energy, d1);
  EXPECT_EQ(freeObjectCount(), 0);
}

TEST_F(WorldTest, BuzzerWaterQueueRefusesTheNewestWhenFull) {
  SampleSettings settings;
  Lake lake(0, 0, 31, 31);  // 1024 cells: fits
  Robot* s = passiveAt(0, 4, 10, H_BUZZER);
  Robot* v = passiveAt(1, 6, 10);
  const int refused = gBuzzerQueueRefused;
  spreadWaterDamage(s, v);
  EXPECT_EQ(gBuzzerQueueRefused, refused);
  setMapSize(64, 64);
  Lake big(0, 0, 63, 63);  // a flood front wider than the ring
  spreadWaterDamage(s, v);
  EXPECT_GE(gBuzzerQueueRefused, refused);
}

TEST(WeaponLine, VisitsBothEndsInBresenhamOrder) {
  std::vector<std::pair<int, int>> pts;
  walkQuarterCellLine(0.0f, 0.0f, 250.0f, 100.0f, [&](int x, int y) {
    pts.emplace_back(x, y);
    return true;
  });
  const std::vector<std::pair<int, int>> want = {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}};
  EXPECT_EQ(pts, want);
  pts.clear();
  walkQuarterCellLine(130.0f, 130.0f, 140.0f, 140.0f, [&](int x, int y) {
    pts.emplace_back(x, y);
    return true;
  });
  EXPECT_EQ(pts.size(), 1u);
  // A far-off point is walked no further than the cap.
  int n = 0;
  walkQuarterCellLine(0.0f, 0.0f, 1.0e9f, 0.0f, [&](int, int) { return ++n > 0; });
  EXPECT_EQ(n, WEAPON_LINE_MAX_POINTS);
}

TEST_F(WorldTest, ForceFieldPowerFallsWithDistanceAndSparesItsOwnSide) {
  SampleSettings settings;
  force_field_initial_power = 30;
  EXPECT_EQ(forceFieldPower(400.0f), 30);  // 400 apart or closer: the full power
  EXPECT_EQ(forceFieldPower(800.0f), 12);   // 30 * 320 / 800
  EXPECT_EQ(forceFieldPower(3200.0f), 3);   // one tenth
  EXPECT_EQ(forceFieldPower(100.0f), 30);
  Robot* own = passiveAt(0, 8, 10);
  Robot* enemy = passiveAt(1, 9, 10);
  Robot* neutral = passiveAt(2, 10, 10);
  const int o0 = own->energy, e0 = enemy->energy, n0 = neutral->energy;
  damageForceFieldLine(0, 7, 1500.0f, 2100.0f, 2300.0f, 2100.0f);
  EXPECT_EQ(own->energy, o0);
  EXPECT_EQ(e0 - enemy->energy, 7);
  EXPECT_EQ(n0 - neutral->energy, 7);
}

namespace {
// Force-field heads look for partners every frame and link any in sight.
void linkEveryFrame() {
  forcefield_timeout = 1;
  force_field_tollerance1 = 0.0f;
  force_field_tollerance2 = 100.0f;
}
}  // namespace

TEST_F(WorldTest, ForceFieldHeadsLinkAndRefuseAFifthLink) {
  SampleSettings settings;
  linkEveryFrame();
  Robot* hub = passiveAt(0, 10, 10, H_FIELD);
  Robot* partners[5] = {passiveAt(0, 8, 10, H_FIELD), passiveAt(0, 12, 10, H_FIELD), passiveAt(0, 10, 8, H_FIELD),
                        passiveAt(0, 10, 12, H_FIELD), passiveAt(0, 12, 12, H_FIELD)};
  // Disturbed partners make no links of their own: only the hub links.
  for (Robot* p : partners) p->disturbed_timer = 100000;
  const int refused = gForceFieldLinksRefused;
  runFrames(3);
  auto* head = dynamic_cast<Head_ForceField*>(hub->head);
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(head->linkCount, FORCE_FIELD_MAX_LINKS);
  EXPECT_GT(gForceFieldLinksRefused, refused);
  EXPECT_EQ(countOf<ForceField>(), FORCE_FIELD_MAX_LINKS);
  // A pair gets one band: a partner free to link does not link back to the hub.
  partners[0]->disturbed_timer = 0;
  runFrames(3);
  EXPECT_FALSE(dynamic_cast<Head_ForceField*>(partners[0]->head)->LinksTo(hub));
  // Each link holds its own band.
  for (int i = 0; i < head->linkCount; ++i) {
    ASSERT_NE(head->fields[i], nullptr);
    EXPECT_EQ(head->fields[i]->artargetId, head->linked[i]->id);
  }
  // A partner that dies takes its link and band with it.
  const uint32_t goneId = head->linked[0]->id;
  head->linked[0]->TakeDamage(nullptr, 1000000);
  runFrames(2);
  EXPECT_EQ(findRobotById(goneId), nullptr);
  for (int i = 0; i < head->linkCount; ++i) EXPECT_NE(head->linked[i]->id, goneId);
  for (FreeObject* o = gFreeObjects; o; o = o->next)
    if (auto* f = dynamic_cast<ForceField*>(o)) {
      EXPECT_NE(f->artargetId, goneId);
    }
}

// A link ends the very band it made: the head sets that band's countdown, with no search of the object
// list for it (a band out of the list is ended all the same).
TEST_F(WorldTest, ADroppedForceFieldLinkEndsItsOwnBand) {
  SampleSettings settings;
  linkEveryFrame();
  Robot* hub = passiveAt(0, 10, 10, H_FIELD);
  Robot* partner = passiveAt(0, 12, 10, H_FIELD);
  partner->disturbed_timer = 100000;
  runFrames(2);
  auto* head = dynamic_cast<Head_ForceField*>(hub->head);
  ASSERT_NE(head, nullptr);
  ASSERT_EQ(head->linkCount, 1);
  ASSERT_EQ(head->linked[0], partner);
  ForceField* band = head->fields[0];
  ASSERT_NE(band, nullptr);
  EXPECT_EQ(band->aorgId, hub->id);
  EXPECT_EQ(band->artargetId, partner->id);
  EXPECT_LE(band->deleteCountdown, 0);
  unlinkFreeObject(band);
  head->DropLink(0);
  EXPECT_EQ(band->deleteCountdown, 1);
  EXPECT_EQ(head->linkCount, 0);
  EXPECT_EQ(head->linked[0], nullptr);
  EXPECT_EQ(head->fields[0], nullptr);
  delete band;
}

// The field heads look for partners among the robots of the moment: one that joins after the first look
// is found, and one that has left the list is no longer offered.
TEST_F(WorldTest, ForceFieldHeadFindsPartnersThatJoinAndForgetsThoseThatLeave) {
  SampleSettings settings;
  linkEveryFrame();
  Robot* hub = passiveAt(0, 10, 10, H_FIELD);
  passiveAt(0, 12, 10, H_LASER);
  passiveAt(1, 10, 12, H_FIELD);
  auto* head = dynamic_cast<Head_ForceField*>(hub->head);
  ASSERT_NE(head, nullptr);
  runFrames(3);
  EXPECT_EQ(head->linkCount, 0);  // no partner: another head, another player's field
  Robot* late = passiveAt(0, 8, 10, H_FIELD);
  late->disturbed_timer = 100000;
  const uint32_t lateId = late->id;
  runFrames(3);
  EXPECT_TRUE(head->LinksTo(late));
  late->TakeDamage(nullptr, 1000000);
  runFrames(3);
  EXPECT_EQ(findRobotById(lateId), nullptr);
  EXPECT_EQ(head->linkCount, 0);
  Robot* second = passiveAt(0, 10, 8, H_FIELD);
  second->disturbed_timer = 100000;
  runFrames(3);
  EXPECT_EQ(head->linkCount, 1);
  EXPECT_TRUE(head->LinksTo(second));
}

TEST_F(WorldTest, InfectorShotsInfectAndDrawOneRandomEach) {
  SampleSettings settings;
  Robot* v = passiveAt(1, 9, 10);
  v->infected = 3;
  const float start[4] = {1100.0f, 2100.0f, -60.0f, 0.0f}, aim[4] = {v->pos[0], v->pos[1], -60.0f, 0.0f};
  const uint32_t state = gLogicRandState;
  fireInfector1(0, start, 0, aim, 0);
  gLogicRandState = state;
  LogicRand();
  const uint32_t afterOne = gLogicRandState;
  markAllFreeObjectsDeleted();
  deleteFreeObjects();
  gLogicRandState = state;
  fireInfector1(0, start, 0, aim, 0);
  EXPECT_EQ(gLogicRandState, afterOne);
  Infector* shot = firstOf<Infector>();
  ASSERT_NE(shot, nullptr);
  EXPECT_EQ(shot->trailCount, 3);
  runFrames(200);
  EXPECT_EQ(v->infected, 1) << "an unboostered hit overwrites a stronger infection";
  EXPECT_EQ(countOf<Infector>(), 0);
  fireInfector2(0, start, 0, aim, 1);
  EXPECT_EQ(firstOf<Infector>()->trailCount, 1);
}

// The infector's flight: a straight line at its parameter set's speed (the boostered one faster), and
// an infection of any enemy that comes within 100 units, of strength 1, or infector_radius when boosted.
TEST_F(WorldTest, InfectorShotsFlyAtTheirSpeedAndInfectWithinAHundredUnits) {
  SampleSettings settings;
  struct Case {
    uint8_t boostered;
    float lateral;
    int infected;
  };
  const Case cases[] = {{0, 99.0f, 1}, {0, 101.0f, 0}, {1, 99.0f, infector_radius & 255}, {1, 101.0f, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.boostered) + " " + std::to_string(c.lateral));
    Robot* v = passiveAt(1, 15, 10);
    v->pos[1] = 2100.0f + c.lateral;
    robotIndexMoved(v);
    const float start[4] = {1100.0f, 2100.0f, -60.0f, 0.0f}, aim[4] = {6100.0f, 2100.0f, -60.0f, 0.0f};
    fireInfector1(0, start, 0, aim, c.boostered);
    Infector* shot = firstOf<Infector>();
    ASSERT_NE(shot, nullptr);
    const float x0 = shot->pos[0];
    shot->UpdatePos();
    EXPECT_FLOAT_EQ(shot->pos[0] - x0, c.boostered ? infector_params.bhs : infector_params.hs);
    EXPECT_FLOAT_EQ(shot->pos[1], 2100.0f);
    runFrames(250);
    EXPECT_EQ(v->infected, c.infected);
    if (v->infection_sound) stopChannel(v->infection_sound);
    v->infection_sound = 0;
    markAllFreeObjectsDeleted();
    deleteFreeObjects();
    v->to_be_removed = 1;
    removeDeadRobots();
  }
}

// The infector's flight direction, its height loss and the bodies' side vector take the fast inverse
// square root, bit for bit as every machine computes it; the exact root differs in the last bits for
// some of these aims.
TEST_F(WorldTest, InfectorShotsAimByTheFastInverseSquareRoot) {
  SampleSettings settings;
  const float start[4] = {1100.0f, 2100.0f, -60.0f, 0.0f};
  const float aims[][2] = {{6100.0f, 2100.0f}, {1733.0f, 5417.0f}, {100.0f, 1250.0f}, {4321.0f, 123.0f}};
  bool exactDiffers = false;
  for (const auto& a : aims) {
    SCOPED_TRACE(std::to_string(a[0]) + "," + std::to_string(a[1]));
    const float aim[4] = {a[0], a[1], -20.0f, 0.0f};
    Infector shot(0, start, aim, 0);
    const float dx = a[0] - start[0], dy = a[1] - start[1];
    const float k = fastInvSqrt(dx * dx + dy * dy);
    EXPECT_EQ(shot.dir[0], dx * k);
    EXPECT_EQ(shot.dir[1], dy * k);
    EXPECT_EQ(shot.vz, (shot.pos[2] + aim[2]) * k * shot.speed * 0.97f);
    const float v = shot.dir[0] * (shot.dir[0] + 1.0f) + shot.dir[1] * (shot.dir[1] - 1.0f);
    const float s[2] = {shot.dir[0] + 1.0f - v * shot.dir[0], shot.dir[1] - 1.0f - v * shot.dir[1]};
    const float ks = fastInvSqrt(s[0] * s[0] + s[1] * s[1]);
    EXPECT_EQ(shot.side[0], s[0] * ks);
    EXPECT_EQ(shot.side[1], s[1] * ks);
    exactDiffers |= dx * (1.0f / std::sqrt(dx * dx + dy * dy)) != shot.dir[0] ||
                    dy * (1.0f / std::sqrt(dx * dx + dy * dy)) != shot.dir[1];
  }
  EXPECT_TRUE(exactDiffers) << "the aims do not tell the two roots apart";
}

// The force-field band and the buzzer's strip count one effect each time they are drawn (also when the
// clipper leaves nothing of them); the laser beam is not such an effect.
TEST_F(WorldTest, TheBandAndTheBuzzerStripCountOneEffectADraw) {
  SampleSettings settings;
  gViewWidth = 640;
  gViewHeight = 480;
  view = ViewParams{0, 20, 3000.0f, 2700.0f, -1500.0f};
  setupCamera();
  const int32_t saved = gEffectCount;
  gEffectCount = 0;
  const float a[3] = {2900.0f, 2700.0f, -60.0f}, b[3] = {3100.0f, 2700.0f, -60.0f};
  const uint32_t stamp = gVertexStamp;
  drawForceFieldBeam(a, b, 255);
  EXPECT_EQ(gEffectCount, 1);
  EXPECT_EQ(gVertexStamp, stamp) << "the band leaves the engine's stamp as it stands";
  const float far1[3] = {-90000.0f, 2700.0f, 0.0f}, far2[3] = {-90000.0f, 2800.0f, 0.0f};
  drawForceFieldBeam(far1, far2, 128);
  EXPECT_EQ(gEffectCount, 2) << "a band outside the view still counts";
  drawLaserBeam(a, b);
  EXPECT_EQ(gEffectCount, 2);
  Robot* r = passiveAt(0, 15, 10, H_BUZZER);
  const float point[4] = {3000.0f, 5000.0f, -60.0f, 0.0f};
  fireBuzzer(r, point);
  runFrames(buzzer_const_frame + 2);
  BuzzerBeam* beam = firstOf<BuzzerBeam>();
  ASSERT_NE(beam, nullptr);
  gEffectCount = 0;
  beam->Draw();
  beam->Draw();
  EXPECT_EQ(gEffectCount, 2);
  resetRenderCounters();
  EXPECT_EQ(gEffectCount, 0);
  gEffectCount = saved;
}

namespace {
// The whole screen, looking down at the middle of the arena.
void lookAtTheArena() {
  gViewWidth = 640;
  gViewHeight = 480;
  view = ViewParams{0, 20, 3000.0f, 2700.0f, -1500.0f};
  setupCamera();
}
}  // namespace

// The band draws translucent and additive in place of whatever codes the translucency and blend fields
// held, and clears both fields after; the laser beam likewise. The mode byte stays.
TEST_F(WorldTest, BeamsSetTheTranslucencyAndBlendFieldsAndClearThemAfter) {
  SampleSettings settings;
  lookAtTheArena();
  const uint32_t savedState = gRenderState;
  const int32_t savedClipping = clipping;
  clipping = 1;
  static std::vector<uint32_t> states;
  states.clear();
  gTriangleObserver = [](const Vertex&, const Vertex&, const Vertex&) { states.push_back(gRenderState); };
  const float a[3] = {2900.0f, 2700.0f, -60.0f}, b[3] = {3100.0f, 2700.0f, -60.0f};
  for (const uint32_t before : {0x05u, 0x05u | 0x200u | 0x10000u, 0x05u | 0x100u | 0x20000u}) {
    states.clear();
    gRenderState = before;
    drawForceFieldBeam(a, b, 255);
    ASSERT_FALSE(states.empty());
    for (const uint32_t st : states) EXPECT_EQ(st, 0x05u | RS_TRANSLUCENT | RS_ADDITIVE) << std::hex << before;
    EXPECT_EQ(gRenderState, 0x05u) << std::hex << before;
    gRenderState = before;
    drawLaserBeam(a, b);
    EXPECT_EQ(gRenderState, 0x05u) << std::hex << before;
  }
  gTriangleObserver = nullptr;
  clipping = savedClipping;
  gRenderState = savedState;
}

// The band rewrites its template's corners and draws them where they now are, without moving the engine's
// vertex stamp on: the corners' own cleared stamps have them projected again. The bolt keeps the stamp too.
TEST_F(WorldTest, TheBandAndTheBoltAreProjectedAnewWithTheEnginesStampKept) {
  SampleSettings settings;
  lookAtTheArena();
  recalcSpotGeometry();
  const int32_t savedClipping = clipping;
  clipping = 1;
  static std::vector<float> xs;
  gTriangleObserver = [](const Vertex& p, const Vertex& q, const Vertex& r) {
    xs.push_back(std::min({p.sx, q.sx, r.sx}));
  };
  // The leftmost screen x of a drawing (the view looks along y, so a shift along x moves it sideways).
  const auto leftmost = [](const auto& draw) {
    xs.clear();
    draw();
    EXPECT_FALSE(xs.empty());
    return xs.empty() ? 0.0f : *std::min_element(xs.begin(), xs.end());
  };
  for (const float shift : {0.0f, 150.0f}) {
    SCOPED_TRACE(shift);
    const uint32_t stamp = gVertexStamp;
    const float a[3] = {2900.0f, 2700.0f, -60.0f}, b[3] = {3100.0f, 2700.0f, -60.0f};
    const float a2[3] = {a[0] + shift, a[1], a[2]}, b2[3] = {b[0] + shift, b[1], b[2]};
    const float first = leftmost([&] { drawForceFieldBeam(a, b, 255); });
    const float second = leftmost([&] { drawForceFieldBeam(a2, b2, 255); });
    if (shift == 0.0f) {
      EXPECT_EQ(second, first);
    } else {
      EXPECT_GT(second, first + 10.0f);
    }
    const float bolt[4][3] = {{2950.0f, 2690.0f, -60.0f}, {3050.0f, 2690.0f, -60.0f},
                              {3050.0f, 2710.0f, -60.0f}, {2950.0f, 2710.0f, -60.0f}};
    drawLaserQuad(bolt, 0xFFFFFFFFu);
    EXPECT_EQ(gVertexStamp, stamp);
  }
  gTriangleObserver = nullptr;
  clipping = savedClipping;
}

// The band's ends stand at the robots' heads as their drawing seats them this frame, not at the logic's
// copy of that height, which a frame whose update ends early leaves as it was.
TEST_F(WorldTest, AForceFieldBandStartsAtTheHeadsDrawnSeat) {
  SampleSettings settings;
  lookAtTheArena();
  Robot* f1 = passiveAt(0, 13, 13, H_FIELD);
  Robot* f2 = passiveAt(0, 17, 13, H_FIELD);
  ForceField* band = activateForceField(f1, f2);
  ASSERT_NE(band, nullptr);
  f1->pos[2] -= 30.0f;  // lifted since the logic last took the head's height
  f1->head_height = f2->head_height = 12345.0f;
  band->Draw();
  const float seat[2] = {headSeatHeight(f1, f1->pos[2]), headSeatHeight(f2, f2->pos[2])};
  const float z[4] = {seat[0] + force_field_level + force_field_up_level, seat[0] + force_field_level + force_field_down_level,
                      seat[1] + force_field_level + force_field_down_level, seat[1] + force_field_level + force_field_up_level};
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(gForceFieldQuad.vertices[i].z, z[i]) << "corner " << i;
}

// The buzzer's strip takes its texture's width and height rounded to whole texels: v runs 0 .. H on
// each side of the strip with H the rounded height.
namespace {
std::vector<int16_t> gStripTv;
}  // namespace

TEST_F(WorldTest, TheBuzzerStripTakesItsTexturesSizeInWholeTexels) {
  SampleSettings settings;
  lookAtTheArena();
  Robot* r = passiveAt(0, 15, 10, H_BUZZER);
  const float point[4] = {3000.0f, 3200.0f, -60.0f, 0.0f};
  fireBuzzer(r, point);
  runFrames(buzzer_const_frame + 2);
  BuzzerBeam* beam = firstOf<BuzzerBeam>();
  ASSERT_NE(beam, nullptr);
  float* scale = gTextureScale[buzzerTextureNo];
  const float saved[2] = {scale[0], scale[1]};
  scale[0] = scale[1] = 63.6f;
  gStripTv.clear();
  gTriangleObserver = [](const Vertex& a, const Vertex& b, const Vertex& c) {
    for (const Vertex* v : {&a, &b, &c}) gStripTv.push_back(v->tv);
  };
  const int32_t savedClipping = clipping;
  clipping = 1;
  beam->Draw();
  clipping = savedClipping;
  gTriangleObserver = nullptr;
  scale[0] = saved[0];
  scale[1] = saved[1];
  ASSERT_FALSE(gStripTv.empty());
  bool sawTop = false;
  for (const int16_t tv : gStripTv) {
    EXPECT_TRUE(tv == 0 || tv == 64) << tv;
    sawTop = sawTop || tv == 64;
  }
  EXPECT_TRUE(sawTop);
}

TEST_F(WorldTest, BeamsAndPulsesDraw) {
  SampleSettings settings;
  gViewWidth = 640;
  gViewHeight = 480;
  view = ViewParams{0, 20, 3000.0f, 2700.0f, -1500.0f};
  setupCamera();
  Robot* r = passiveAt(0, 15, 10, H_LASER);
  Robot* f1 = passiveAt(0, 13, 13, H_FIELD);
  Robot* f2 = passiveAt(0, 17, 13, H_FIELD);
  activateForceField(f1, f2);
  const float target[3] = {3000.0f, 5000.0f, -60.0f};
  fireLaser(r, target, true);
  firePulsar(r, target, false);
  const float point[4] = {target[0], target[1], target[2], 0.0f};
  fireBuzzer(r, point);
  runFrames(buzzer_const_frame + 3);
  gBeamsDrawn = 0;
  static int triangles;
  triangles = 0;
  gTriangleObserver = [](const Vertex&, const Vertex&, const Vertex&) { ++triangles; };
  const int32_t savedClipping = clipping;
  clipping = 1;
  for (FreeObject* o = gFreeObjects; o; o = o->next) o->Draw();
  clipping = savedClipping;
  gTriangleObserver = nullptr;
  EXPECT_GE(gBeamsDrawn, 3);
  EXPECT_GT(triangles, 0) << "the band, bolt and strip faces reach the renderer";
  // A beam across the middle of the view projects; its corners lie on the screen.
  const float c0[3] = {2900.0f, 2700.0f, -60.0f}, c1[3] = {3100.0f, 2700.0f, -60.0f};
  ASSERT_EQ(projectBeamQuad(c0, c1, 50.0f, 0, 0.001f, 0.375f, 0.0f, 1.0f), 1);
  for (const BeamCorner& c : gBeamQuad) {
    EXPECT_GT(c.oow, 0.0f);
    EXPECT_GE(c.sx, 0.0f);
    EXPECT_LE(c.sx, 640.0f);
  }
  // A beam wholly behind one side plane is not drawn.
  const float a[3] = {-90000.0f, 2700.0f, 0.0f}, b[3] = {-90000.0f, 2800.0f, 0.0f};
  EXPECT_EQ(projectBeamQuad(a, b, 50.0f, 0, 0.001f, 0.375f, 0.0f, 1.0f), 0);
  int lights = 0;
  for (FreeObject* o = gFreeObjects; o; o = o->next) o->AddLights(&lights);
}

// A beam whose line passes through the eye has a side vector of length 0: fastInvSqrt(0) is large but
// finite, so the side is zero and the beam is projected as a quad of no width (it covers no pixel), with
// every corner finite.
TEST_F(WorldTest, ABeamLinedUpWithTheEyeProjectsAsAQuadOfNoWidth) {
  SampleSettings settings;
  gViewWidth = 640;
  gViewHeight = 480;
  view = ViewParams{0, 20, 3000.0f, 2700.0f, -1500.0f};
  setupCamera();
  EXPECT_TRUE(std::isfinite(fastInvSqrt(0.0f)));
  float savedEye[3];
  std::copy(gCamEye, gCamEye + 3, savedEye);
  // The eye on the beam's own line, behind its start: the cross product is exactly zero.
  const float c0[3] = {2900.0f, 2700.0f, -60.0f}, c1[3] = {3100.0f, 2700.0f, -60.0f};
  gCamEye[0] = 2000.0f, gCamEye[1] = 2700.0f, gCamEye[2] = -60.0f;
  const int drawn = projectBeamQuad(c0, c1, 50.0f, 0, 0.001f, 0.375f, 0.0f, 1.0f);
  std::copy(savedEye, savedEye + 3, gCamEye);
  ASSERT_EQ(drawn, 1);
  for (const BeamCorner& c : gBeamQuad) {
    EXPECT_TRUE(std::isfinite(c.sx) && std::isfinite(c.sy) && std::isfinite(c.oow));
    EXPECT_GT(c.oow, 0.0f);
  }
  // Both sides of each end coincide: corners 0 and 2 at the far end, 1 and 3 at the near one.
  EXPECT_EQ(gBeamQuad[0].sx, gBeamQuad[2].sx);
  EXPECT_EQ(gBeamQuad[0].sy, gBeamQuad[2].sy);
  EXPECT_EQ(gBeamQuad[1].sx, gBeamQuad[3].sx);
  EXPECT_EQ(gBeamQuad[1].sy, gBeamQuad[3].sy);
  EXPECT_NE(gBeamQuad[0].sx, gBeamQuad[1].sx) << "the ends stay apart";
}

// The beam projection puts each corner's texels in the given slot's scale: s along the beam, t at the v
// range's start on edge A (records 2 and 3) and at its end on edge B (records 0 and 1).
TEST_F(WorldTest, BeamCornersTakeTheSlotsSizeAndTheVRange) {
  gViewWidth = 640;
  gViewHeight = 480;
  view = ViewParams{0, 20, 3000.0f, 2700.0f, -1500.0f};
  setupCamera();
  constexpr int SLOT = 500;
  const float saved[2] = {gTextureScale[SLOT][0], gTextureScale[SLOT][1]};
  gTextureScale[SLOT][0] = 128.0f;
  gTextureScale[SLOT][1] = 64.0f;
  const float c0[3] = {2900.0f, 2700.0f, -60.0f}, c1[3] = {3100.0f, 2700.0f, -60.0f};
  const struct {
    float vStart, vEnd;
  } ranges[] = {{0.0f, 1.0f}, {0.25f, 0.75f}, {1.0f, 0.5f}};
  for (const auto& r : ranges) {
    ASSERT_EQ(projectBeamQuad(c0, c1, 50.0f, SLOT, 0.001f, 0.375f, r.vStart, r.vEnd), 1);
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE(testing::Message() << "v " << r.vStart << "-" << r.vEnd << " corner " << i);
      EXPECT_FLOAT_EQ(gBeamQuad[i].s, gBeamQuad[i].u * 128.0f);
      EXPECT_FLOAT_EQ(gBeamQuad[i].t, (i < 2 ? r.vEnd : r.vStart) * 64.0f);
    }
  }
  gTextureScale[SLOT][0] = saved[0];
  gTextureScale[SLOT][1] = saved[1];
}

// The pulse shines at its alpha: each vertex's red, green and blue are the flicker's alpha, 128 at
// display frame 0 and 248 at frame 15, as its constant's alpha is.
TEST_F(WorldTest, APulsesVerticesShineAtItsAlpha) {
  SampleSettings settings;
  gViewWidth = 640;
  gViewHeight = 480;
  view = ViewParams{0, 20, 3000.0f, 2700.0f, -1500.0f};
  setupCamera();
  Robot* r = passiveAt(0, 15, 10, H_LASER);
  const float target[3] = {3000.0f, 5000.0f, -60.0f};
  firePulsar(r, target, false);
  runFrames(3);
  Pulsar* pulse = firstOf<Pulsar>();
  ASSERT_NE(pulse, nullptr);
  static std::vector<float> shades;
  gTriangleObserver = [](const Vertex& a, const Vertex& b, const Vertex& c) {
    for (const Vertex* v : {&a, &b, &c}) shades.insert(shades.end(), {v->r, v->g, v->b});
  };
  const int32_t savedClipping = clipping, savedFrame = gFrameCounter;
  clipping = 1;
  for (const auto& [frame, alpha] : {std::pair{0, 128.0f}, std::pair{15, 248.0f}}) {
    SCOPED_TRACE(frame);
    shades.clear();
    gFrameCounter = frame;
    pulse->Draw();
    ASSERT_FALSE(shades.empty());
    for (float v : shades) EXPECT_EQ(v, alpha);
  }
  clipping = savedClipping;
  gFrameCounter = savedFrame;
  gTriangleObserver = nullptr;
}

// A bolt is drawn through the laser quad the effect textures' start-up builds: its four corners go into
// the quad's vertices, whose faces, texture and coordinates stay the quad's own.
TEST_F(WorldTest, ABoltIsDrawnThroughTheLaserQuad) {
  SampleSettings settings;
  gViewWidth = 640;
  gViewHeight = 480;
  view = ViewParams{0, 20, 3000.0f, 2700.0f, -1500.0f};
  setupCamera();
  buildEffectTemplates();
  const int32_t savedHide = hide_laser;
  hide_laser = 0;
  Robot* r = passiveAt(0, 15, 10, H_LASER);
  const float target[3] = {3000.0f, 5000.0f, -60.0f};
  fireLaser(r, target, false);
  Laser* bolt = nullptr;
  for (int i = 0; i < 40 && !bolt; ++i) {
    runFrames(1);
    bolt = firstOf<Laser>();
  }
  ASSERT_NE(bolt, nullptr);
  const Face facesBefore[2] = {gLaserQuad.faces[0], gLaserQuad.faces[1]};
  const int16_t tuBefore = gLaserQuad.vertices[2].tu, tvBefore = gLaserQuad.vertices[2].tv;
  const int32_t drawnBefore = gBeamsDrawn;
  bolt->Draw();
  hide_laser = savedHide;
  float q[4][3];
  laserBoltCorners(*bolt, q);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(gLaserQuad.vertices[i].x, q[i][0]) << i;
    EXPECT_EQ(gLaserQuad.vertices[i].y, q[i][1]) << i;
    EXPECT_EQ(gLaserQuad.vertices[i].z, q[i][2]) << i;
  }
  EXPECT_EQ(gLaserQuad.faces[0].texture, facesBefore[0].texture);
  EXPECT_EQ(gLaserQuad.faces[1].c, facesBefore[1].c);
  EXPECT_EQ(gLaserQuad.vertices[2].tu, tuBefore);
  EXPECT_EQ(gLaserQuad.vertices[2].tv, tvBefore);
  EXPECT_EQ(gBeamsDrawn, drawnBefore + 1) << "the quad is handed to the clipper once";
}

namespace {
// The sound device on OpenAL's loopback (rendering to memory) with the sample manager started.
bool startLoopbackSound() {
  platSetSoundDeviceOpener([](SoundBackend) { return platOpenSoundDeviceDirect(SoundBackend::Loopback); });
  resetSoundForTests();
  return InitSound(0, 44100, 8) == 0 && InitSampleManager(8, 255) == 0;
}
// A mono 16-bit tone of `samples` samples at 22050 Hz as a WAV file.
std::vector<uint8_t> toneWav(size_t samples) {
  std::vector<float> pcm(samples);
  for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = 0.5f * std::sin(static_cast<float>(i) * 0.3f);
  return makeWavMono(pcm, 22050, 16);
}
}  // namespace

TEST_F(WorldTest, AnInfectedRobotCarriesOneLoopingSoundThatEndsWithIt) {
  SampleSettings settings;
  ASSERT_TRUE(startLoopbackSound());
  const std::vector<uint8_t> wav = toneWav(2000);
  dir_->write("infect.wav", std::string(wav.begin(), wav.end()));
  ASSERT_EQ(loadSample(SND_INFECT1, "infect.wav", 1, false, true), SAMPLE_OK);
  ASSERT_EQ(loadSample(SND_INFECT2, "infect.wav", 1, false, true), SAMPLE_OK);

  Robot* v = passiveAt(1, 9, 10);
  const float start[4] = {1100.0f, 2100.0f, -60.0f, 0.0f}, aim[4] = {v->pos[0], v->pos[1], -60.0f, 0.0f};
  fireInfector1(0, start, 0, aim, 0);
  runFrames(200);
  ASSERT_EQ(v->infected, 1);
  const SoundHandle loop = v->infection_sound;
  ASSERT_NE(loop, 0u);
  // A second hit keeps the one loop.
  fireInfector1(0, start, 0, aim, 0);
  runFrames(200);
  EXPECT_EQ(v->infection_sound, loop);
  updateSound();
  const int playing = activeChannelCount();
  EXPECT_GE(playing, 1) << "the loop still plays after the hit sounds ended";
  v->to_be_removed = 1;
  removeDeadRobots();
  EXPECT_EQ(activeChannelCount(), playing - 1) << "the robot's end stops its loop";
  resetSoundForTests();
  platSetSoundDeviceOpener(nullptr);
}

// A soul's money sound is not looped and plays to its end: the soul reaching its base does not cut it.
TEST_F(WorldTest, ASoulsMoneySoundPlaysOnAfterTheSoulIsGone) {
  SampleSettings settings;
  ASSERT_TRUE(startLoopbackSound());
  const std::vector<uint8_t> wav = toneWav(44100);  // two seconds
  dir_->write("money.wav", std::string(wav.begin(), wav.end()));
  ASSERT_EQ(loadSample(SND_MONEY, "money.wav", 1, false, true), SAMPLE_OK);
  placeMainBase(0, 2, 2, 1000, 0);
  Robot* r = robotAt(0, 2, 10);
  createSoul(r);
  ASSERT_NE(gFreeObjects, nullptr);
  gFreeObjects->UpdatePos();
  updateSound();
  const int playing = activeChannelCount();
  ASSERT_GE(playing, 1) << "the soul started its sound";
  markAllFreeObjectsDeleted();
  deleteFreeObjects();
  EXPECT_EQ(activeChannelCount(), playing);
  resetSoundForTests();
  platSetSoundDeviceOpener(nullptr);
}

// The money sound follows the soul on every frame, also once the channel starts have gone past 2^21 and
// the kept handle reads as a negative number.
TEST_F(WorldTest, ASoulsMoneySoundFollowsItWhateverItsHandleReadsAs) {
  SampleSettings settings;
  const float savedSpeed = soul_speed, savedLevel = soul_level;
  soul_speed = 40.0f;
  soul_level = -150.0f;
  const std::vector<uint8_t> wav = toneWav(44100);
  dir_->write("money.wav", std::string(wav.begin(), wav.end()));
  int row = 10;
  for (uint32_t generation : {0u, 1u << 21}) {
    ASSERT_TRUE(startLoopbackSound());
    ASSERT_EQ(loadSample(SND_MONEY, "money.wav", 1, false, true), SAMPLE_OK);
    setChannelGenerationForTests(generation);
    placeMainBase(0, 2, 2, 1000, 0);
    Robot* r = robotAt(0, 2, row);
    row += 4;
    createSoul(r);
    Soul* soul = dynamic_cast<Soul*>(gFreeObjects);
    ASSERT_NE(soul, nullptr);
    for (int frame = 0; frame < 3; ++frame) {
      soul->UpdatePos();
      EXPECT_EQ(soul->soundHandle < 0, generation != 0) << generation;
      float where[3] = {};
      ASSERT_TRUE(channelPositionForTests(static_cast<SoundHandle>(soul->soundHandle), where)) << generation;
      for (int i = 0; i < 3; ++i) EXPECT_EQ(where[i], soul->pos[i]) << generation << " frame " << frame << " axis " << i;
      EXPECT_NE(where[2], soul->start[2]) << "the sound left the point where it started";
    }
    markAllFreeObjectsDeleted();
    deleteFreeObjects();
  }
  soul_speed = savedSpeed;
  soul_level = savedLevel;
  resetSoundForTests();
  platSetSoundDeviceOpener(nullptr);
}

// A bolt's quad lies along its path: its front end is where the flight takes it, lower for a
// descending bolt, higher for a climbing one, level for a level one (drawing z grows downwards).
TEST(LaserBolt, TheQuadPointsAlongTheFlight) {
  initLookupTables();
  const float savedLen = laser_len, savedWidth = laser_width, savedSlope = laser_slope;
  laser_len = 30.0f;
  laser_width = 5.0f;
  laser_slope = 1.0f;
  const float start[3] = {1000.0f, 1000.0f, -100.0f}, target[3] = {3000.0f, 1000.0f, -100.0f};
  for (const float vSpeed : {4.0f, -4.0f, 0.0f}) {
    Laser bolt(nullptr, 0, start, 0, target);
    bolt.hSpeed = 20.0f;
    bolt.vSpeed = vSpeed;
    float q[4][3];
    laserBoltCorners(bolt, q);
    const float z = -bolt.pos[2];
    // The flight lowers the bolt's own height by vSpeed a step: its drawing z grows by vSpeed.
    const float nextZ = -(bolt.pos[2] - vSpeed);
    const float rise = (q[1][2] + q[2][2]) / 2.0f - (q[0][2] + q[3][2]) / 2.0f;
    EXPECT_NEAR(rise, 2.0f * vSpeed / 20.0f, 1e-4f) << vSpeed;
    EXPECT_EQ(rise > 0.0f, nextZ > z) << "the front end points where the bolt goes, vSpeed " << vSpeed;
    EXPECT_EQ(rise < 0.0f, nextZ < z) << vSpeed;
    // The front end lies ahead along the heading (0: along x).
    EXPECT_GT(q[1][0], q[0][0]);
  }
  laser_len = savedLen;
  laser_width = savedWidth;
  laser_slope = savedSlope;
}

// A beam's side vector is the cross product of the eye direction and the beam, brought to half the width
// through fastInvSqrt (the laser beam and every segment of the buzzer beam); a beam pointing at the eye
// has none. The exact root differs from it in the sixth digit, which a tolerance of 1e-7 tells apart.
TEST(BeamSide, IsTheCrossProductScaledThroughFastInvSqrt) {
  struct Case {
    float e[3], d[3], width;
  };
  const Case cases[] = {{{0, 0, 1000}, {30, 10, 0}, 50.0f},
                        {{-120, 400, 900}, {600, 0, -20}, 50.0f},
                        {{5, 5, 5}, {1, 2, 3}, 7.5f}};
  for (const Case& c : cases) {
    const float n[3] = {c.e[1] * c.d[2] - c.e[2] * c.d[1], c.e[2] * c.d[0] - c.e[0] * c.d[2],
                        c.e[0] * c.d[1] - c.e[1] * c.d[0]};
    const float len2 = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
    const float k = fastInvSqrt(len2) * c.width * 0.5f;
    float side[3];
    ASSERT_TRUE(beamHalfSide(c.e, c.d, c.width, side));
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(side[i], n[i] * k, 1e-7f * std::fabs(n[i] * k) + 1e-12f) << i;
  }
  const float eye[3] = {0, 0, 100}, along[3] = {0, 0, -50};
  float side[3] = {1, 1, 1};
  EXPECT_FALSE(beamHalfSide(eye, along, 50.0f, side));
  EXPECT_EQ(side[0], 0.0f);
  EXPECT_EQ(side[1], 0.0f);
  EXPECT_EQ(side[2], 0.0f);
}

// The buzzer's alpha flicker steps the sine by the frame shifted left by buzzer_flash_speed, mod 256: a
// shift of 8 or more leaves nothing in the low byte, so the alpha holds still at sin[0] (never a smaller
// shift taken from the count's low bits); a negative shift, which has no left shift, holds it too.
TEST(BuzzerFlash, TheFrameShiftedLeftModuloTheSineTable) {
  struct Case {
    int frame, shift, step;
  };
  const Case cases[] = {{5, 0, 5},   {5, 4, 80},   {300, 0, 44}, {3, 7, 128}, {5, 8, 0},  {5, 15, 0},
                        {5, 16, 0},  {5, 17, 0},   {7, 32, 0},   {7, 33, 0},  {3, -1, 0}, {-1, 1, 254},
                        {-1, 0, 255}};
  for (const Case& c : cases) EXPECT_EQ(buzzerFlashStep(c.frame, c.shift), c.step) << c.frame << " << " << c.shift;
}
