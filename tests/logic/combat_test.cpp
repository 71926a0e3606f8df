// Combat: one shooter of each weapon head against a robot, a main base and an obstacle; the head's
// reload and turning rules; rocket flight, hit tests and steering; trails and explosions, and their drawing.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "battlefield/route_search.h"
#include "core/game_console.h"
#include "core/lang.h"
#include "core/log.h"
#include "core/startup.h"
#include "core/tables.h"
#include "engine3d/animat.h"
#include "engine3d/camera.h"
#include "engine3d/dynamic_lights.h"
#include "logic/bitmap.h"
#include "logic/effect_draw.h"
#include "logic/effects.h"
#include "logic/explosions.h"
#include "logic/rockets.h"
#include "logic/trails.h"
#include "robots/base_services.h"
#include "robots/robot_head.h"
#include "ui/view.h"
#include "tests/logic/world_fixture.h"
#include "tests/logic/effect_bitmap_squares.h"
#include "tests/logic/area_weapons_fixture.h"
#include "tests/support/fatal_capture.h"
#include "tests/support/test_support.h"

// Named for the file: the test files compiled as one unit keep their helpers apart.
namespace combat_test {

using logictest::WorldTest;

namespace {
constexpr int HEAD_CHAIN = 0, HEAD_ROCKET = 1, HEAD_HEAT = 2;

// The combat adjustables at the sample data's values, and back to 0 afterwards.
struct CombatSettings {
  CombatSettings() {
    initLookupTables();
    set(true);
  }
  ~CombatSettings() { set(false); }
  static void set(bool on) {
    ground_level_to_shoot = on ? -1000.0f : 0.0f;
    base_reload_time = on ? 100 : 0;
    after_shot_return_time = on ? 15 : 0;
    targetting_tollerancy = on ? 4 : 0;
    guided_rocket_spread = on ? 40.0f : 0.0f;
    guided_rocket_level = on ? -20.0f : 0.0f;
    trailed_rocket_level = on ? -30.0f : 0.0f;
    chain_gun_params = on ? RocketParams{10, 40.0f, 40.0f, 0} : RocketParams{};
    guided_rocket = on ? RocketParams{45, 36.0f, 36.0f, 8} : RocketParams{};
    trailed_rocket = on ? RocketParams{120, 18.0f, 18.0f, 6} : RocketParams{};
    timeout_to_ignore_building = on ? 3 : 0;
    trailed_rocket_final_timeout = on ? 12 : 0;
    trailed_vert_speed = on ? 4.0f : 0.0f;
    trailed_vert_accuracy = on ? 5.0f : 0.0f;
    trailed_dest_height = on ? 80.0f : 0.0f;
    explosion_no = on ? 10 : 0;
    explosion_delay = on ? 10 : 0;
    explosion_speed = on ? 8 : 0;
    explosion_trail_len = on ? 12 : 0;
    exp_start = on ? 0.9f : 0.0f;
    gSilentRocketTest = 0;
    gRocketPathFailed = 0;
    main_base_radius = on ? 300.0f : 0.0f;
    gWorldSizeX = gWorldSizeY = on ? 32 * 200.0f : 0.0f;
  }
};

void runFrames(int n) {
  for (int i = 0; i < n; ++i) logicFrame();
}

enum class Target { Robot, Base, Obstacle };

// An empty battlefield and a game running from the first draw, for each case of a table.
void startArena() {
  abortGame();
  clearBattlefieldCells();
  clearMainBases();
  resetRobotStatistics();
  gLogicRandState = 0;
  gLogicRunning = true;
  gGameResult = 0;
}

struct ArenaCase {
  int head;
  Target target;
  int frames;
  // Pinned after the frames: the target robot's energy (or the base's), deaths of the target's side, free
  // objects alive and shots fired.
  int energy;
  int deaths;
  int objects;
  int shots;
};
}  // namespace

TEST_F(WorldTest, ArenaOfTheThreeHeads) {
  CombatSettings settings;
  // Robot: a passive caterpillar robot 600 units away (900 energy). Base: a main base there (1000).
  // Obstacle: a ground order at a cell behind an obstacle cell (the shooter walks to a cell it can fire from).
  const ArenaCase cases[] = {
      {HEAD_CHAIN, Target::Robot, 600, 0, 1, 0, 31},     {HEAD_ROCKET, Target::Robot, 600, 270, 0, 2, 8},
      {HEAD_HEAT, Target::Robot, 600, 180, 0, 0, 6},     {HEAD_CHAIN, Target::Base, 600, 620, 0, 0, 38},
      {HEAD_ROCKET, Target::Base, 600, 280, 0, 0, 8},    {HEAD_HEAT, Target::Base, 600, 0, 0, 0, 6},
      {HEAD_CHAIN, Target::Obstacle, 600, -1, 0, 0, 27}, {HEAD_ROCKET, Target::Obstacle, 600, -1, 0, 0, 6},
      {HEAD_HEAT, Target::Obstacle, 600, -1, 0, 1, 5},
  };

  for (const ArenaCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "head " << c.head << " target " << static_cast<int>(c.target));
    startArena();
    Robot* shooter = robotAt(0, 5, 10, c.head);
    Robot* victim = nullptr;
    if (c.target == Target::Robot) victim = robotAt(1, 8, 10, 0, 3);
    if (victim) victim->passive = 1;  // a target that does not fire back
    const uint32_t victimId = victim ? victim->id : 0;
    if (c.target == Target::Base) placeMainBase(1, 8, 10, 1000, 0);
    if (c.target == Target::Obstacle) Battlefield[0][10][8].flags |= CELL_BLOCKED;
    numberRobots();
    if (c.target != Target::Robot) shooter->OrderShootGround(RoutePoint{static_cast<int16_t>(c.target == Target::Base ? 8 : 9), 10, 0});
    runFrames(c.frames);
    // A destroyed target robot is gone from the list: its energy counts as 0.
    const Robot* alive = victim ? findRobotById(victimId) : nullptr;
    const int energy = victim ? (alive ? alive->energy : 0) : (c.target == Target::Base ? gMainBases[1].energy : -1);
    const int deaths = gDeathsByPlayer[1];
    EXPECT_EQ(energy, c.energy);
    EXPECT_EQ(deaths, c.deaths);
    EXPECT_EQ(freeObjectCount(), c.objects);
    EXPECT_EQ(gHumanShots + gOtherShots, c.shots);
    EXPECT_FALSE(shooter->to_be_removed);
  }
}

// Without language texts (a run that loaded none, or a head whose name number is past the table) the
// texts a robot writes read "NO_STRING", as every reader of the table does: the shot lines of the net log
// name the head so, and the human's dying robot puts it on the game console.
TEST_F(WorldTest, ARobotsTextsReadNoStringWithoutLanguageTexts) {
  CombatSettings settings;
  shutdownLanguageSystem();
  ASSERT_EQ(languageTextOrNull(15), nullptr);
  struct Case {
    const char* what;
    Target target;
    int desc;  // the shooter's head name number
    const char* line;
  };
  const int loadedDesc = gHeadDefs[HEAD_CHAIN]->Desc;
  const Case cases[] = {
      {"robot shot", Target::Robot, loadedDesc, "0/0 shooting NO_STRING at 1/0 at "},
      {"ground shot", Target::Base, loadedDesc, "0/0 shooting NO_STRING at 1700.000000,2100.000000,"},
      {"name past the table", Target::Robot, 5000, "0/0 shooting NO_STRING at 1/0 at "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    startArena();
    gHeadDefs[HEAD_CHAIN]->Desc = c.desc;
    Robot* shooter = robotAt(0, 5, 10, HEAD_CHAIN);
    if (c.target == Target::Robot) robotAt(1, 8, 10, 0, 3)->passive = 1;
    else placeMainBase(1, 8, 10, 1000, 0);
    numberRobots();
    if (c.target == Target::Base) shooter->OrderShootGround(RoutePoint{8, 10, 0});
    std::string log;
    netLogToString(&log);
    for (int frame = 0; frame < 600 && log.find(" shooting ") == std::string::npos; ++frame) logicFrame();
    netLogDisable();
    gHeadDefs[HEAD_CHAIN]->Desc = loadedDesc;
    EXPECT_NE(log.find(c.line), std::string::npos) << log.substr(0, 2000);
  }
  // The human's robot dies: text 15 goes to the console.
  resetGameConsoleForTests();
  Robot* victim = robotAt(human_player_nr, 2, 2);
  victim->frozen_timer = 5;  // any hit kills a frozen robot
  victim->TakeDamage(nullptr, 1);
  const GameConsoleState console = gameConsoleState();
  resetGameConsoleForTests();
  ASSERT_TRUE(victim->to_be_removed);
  ASSERT_EQ(console.lineCount, 1);
  EXPECT_STREQ(console.lines[0].text, "NO_STRING");
}

// Every head's sight scan traces its draw at the one fixed site "head", line 72, whichever head class
// and source make it, and its countdown is 20 to 39, so the next scan comes 21 to 40 frames later.
TEST_F(WorldTest, TheSightScanTracesItsDrawAtTheHeadsFixedSite) {
  CombatSettings settings;
  for (const int headKind : {HEAD_CHAIN, HEAD_ROCKET, HEAD_HEAT}) {
    SCOPED_TRACE(headKind);
    Robot* r = robotAt(0, 5, 5 + 2 * headKind, headKind);
    ASSERT_NE(r->head, nullptr);
    r->head->scan_countdown = 0;
    std::string log;
    netLogToString(&log);
    gLogicRandState = 0;
    r->head->ScanEnemies(nullptr, 0);
    netLogDisable();
    EXPECT_EQ(log, "head:72 Calling LogicRand():\n");
    EXPECT_EQ(r->head->scan_countdown, 20 + 1063 % 20);
    // The frames of the countdown draw nothing; the one after it scans again.
    const int wait = r->head->scan_countdown;
    log.clear();
    netLogToString(&log);
    for (int frame = 0; frame < wait; ++frame) r->head->ScanEnemies(nullptr, 0);
    EXPECT_EQ(log, "");
    EXPECT_EQ(r->head->scan_countdown, 0);
    r->head->ScanEnemies(nullptr, 0);
    netLogDisable();
    EXPECT_EQ(log, "head:72 Calling LogicRand():\n");
    EXPECT_GE(r->head->scan_countdown, 20);
    EXPECT_LE(r->head->scan_countdown, 39);
  }
}

TEST_F(WorldTest, ReloadFollowsBoostersAndOil) {
  CombatSettings settings;
  struct Case {
    int booster;
    bool oil;
    int reload;
  } const cases[] = {{-1, false, 60}, {4, false, 42}, {4, true, 84}, {-1, true, 120}};
  gHeadDefs[0]->ReloadTime = 30;
  for (const Case& c : cases) {
    Robot* r = robotAt(0, 5, 5, 0, 0, c.booster);
    if (c.oil) OilMap[5][5] = 16;
    r->head->StartReload();
    EXPECT_EQ(r->head->reload, c.reload) << c.booster << " " << c.oil;
    EXPECT_EQ(r->head->after_shot, 15);
    OilMap[5][5] = 0;
    r->to_be_removed = 1;
    removeDeadRobots();
  }
}

// The shot animation lasts the frame count of the head's current animation in its model; an animation
// number the model has no slot for (a restored head's) gives no length, not another slot's.
TEST_F(WorldTest, AShotAnimationLastsItsOwnAnimationsFrameCount) {
  CombatSettings settings;
  Animat model;
  for (int slot = 0; slot < ANIMAT_SLOTS; ++slot) model.frameCount[slot] = 10 * (slot + 1);
  Robot* r = robotAt(0, 5, 5, 0, 0);
  Animat* const kept = r->head->model;
  r->head->model = &model;
  const struct {
    uint8_t animation;
    int32_t length;
  } cases[] = {{0, 10}, {2, 30}, {3, 40}, {4, 0}, {6, 0}};
  for (const auto& c : cases) {
    r->head->animation = c.animation;
    r->head->anim_length = -1;
    r->head->StartReload();
    EXPECT_EQ(r->head->anim_length, c.length) << static_cast<int>(c.animation);
    EXPECT_EQ(r->head->frame, 1);
  }
  r->head->model = kept;
  r->head->animation = 0;
}

// The catalogue's CanSeeThroughWalls is read and kept, but sight is the same for every head: a wall
// stops it, as it stops the line of fire, and nothing is seen from below the firing level.
TEST_F(WorldTest, AWallStopsTheSightOfAHeadMarkedToSeeThroughWalls) {
  CombatSettings settings;
  std::string tessel = kv_formats::sampleTesselIni();
  const size_t key = tessel.find("CanSeeThroughWalls=0");
  ASSERT_NE(key, std::string::npos);
  tessel.replace(key, 20, "CanSeeThroughWalls=1");
  dir_->write("tessel.ini", tessel);
  freePartDefinitions();
  ASSERT_TRUE(loadPartDefinitions("tessel.ini"));
  int through = -1;
  for (int h = 0; h < MAX_PART_DEFS && through < 0; ++h)
    if (gHeadDefs[h] && gHeadDefs[h]->CanSeeThroughWalls) through = h;
  ASSERT_GE(through, 0);
  const int plain = through == 0 ? 1 : 0;
  ASSERT_EQ(gHeadDefs[plain]->CanSeeThroughWalls, 0);
  Robot* seer = robotAt(0, 5, 5, through);
  Robot* other = robotAt(0, 5, 9, plain);
  Battlefield[0][5][8].flags |= CELL_BLOCKED | CELL_MAIN_BASE;
  const float beyond[2] = {200.0f * 11 + 100.0f, 200.0f * 5 + 100.0f};
  const float otherBeyond[2] = {200.0f * 11 + 100.0f, 200.0f * 9 + 100.0f};
  Battlefield[0][9][8].flags |= CELL_BLOCKED | CELL_MAIN_BASE;
  EXPECT_FALSE(seer->head->CanSeeCell(beyond[0], beyond[1]));
  EXPECT_FALSE(seer->head->HasLineOfFire(beyond[0], beyond[1]));
  EXPECT_FALSE(other->head->CanSeeCell(otherBeyond[0], otherBeyond[1]));
  // Without the wall both look as far.
  Battlefield[0][5][8].flags &= ~(CELL_BLOCKED | CELL_MAIN_BASE);
  Battlefield[0][9][8].flags &= ~(CELL_BLOCKED | CELL_MAIN_BASE);
  EXPECT_TRUE(seer->head->CanSeeCell(beyond[0], beyond[1]));
  EXPECT_TRUE(other->head->CanSeeCell(otherBeyond[0], otherBeyond[1]));
  const float saved = ground_level_to_shoot;
  ground_level_to_shoot = seer->pos[2];
  EXPECT_FALSE(seer->head->CanSeeCell(beyond[0], beyond[1]));
  ground_level_to_shoot = saved;
}

TEST_F(WorldTest, ShootRangeGrowsWithTheRangeBoosters) {
  gHeadDefs[0]->ShootRange = 500.0f;
  Robot* plain = robotAt(0, 5, 5, 0);
  Robot* boosted = robotAt(0, 7, 5, 0, 0, 3);
  EXPECT_FLOAT_EQ(plain->head->GetShootRange(), 250000.0f);
  EXPECT_FLOAT_EQ(boosted->head->GetShootRange(), 810000.0f);
}

TEST(TurnSteps, TiesTurnUpAndSettleOnTheWantedAngle) {
  EXPECT_EQ(turnSteps(0, 128, 1), 1);  // a tie turns +1
  EXPECT_EQ(turnSteps(10, 5, 3), 7);
  EXPECT_EQ(turnSteps(250, 3, 20), 3);
  EXPECT_EQ(turnSteps(3, 3, 5), 3);
  EXPECT_EQ(angleDistance256(250, 3), 9);
  // A rocket steering toward a heading one step away stays; pointing exactly at it turns +1 first.
  EXPECT_EQ(steerOneStep(10, 11), 10);
  EXPECT_EQ(steerOneStep(10, 10), 11);
  EXPECT_EQ(steerOneStep(10, 20), 11);
  EXPECT_EQ(steerOneStep(0, 250), 255);
}

// A sight test takes both robots off the occupancy map (their own cells do not block the line) and puts
// them back on their cells afterwards.
TEST_F(WorldTest, ASightTestPutsBothRobotsBackOnTheirCells) {
  CombatSettings settings;
  Robot* me = robotAt(0, 15, 15);
  Robot* other = robotAt(1, 18, 15);
  EXPECT_TRUE(me->head->CanSeeRobot(other));
  for (Robot* r : {me, other}) {
    EXPECT_EQ(r->legs->shown, 1);
    EXPECT_EQ(RobotMap[0][15][r == me ? 15 : 18], r);
    EXPECT_NE(Battlefield[0][15][r == me ? 15 : 18].flags & CELL_ROBOT, 0u);
  }
}

// The asked robot's legs are tested first: a robot asking about itself with its legs hidden stops at
// "Not shown at", with them shown at "Self not shown".
TEST_F(WorldTest, AskingAboutItselfStopsTheGameAfterTheShownTest) {
  CombatSettings settings;
  Robot* me = robotAt(0, 15, 15);
  {
    FatalCapture capture;
    me->head->CanSeeRobot(me);
    EXPECT_GE(capture.exitCount(), 1);
    EXPECT_EQ(capture.fatalMessage(), "Self not shown\n");
  }
  me->legs->Hide();
  {
    FatalCapture capture;
    me->head->CanSeeRobot(me);
    EXPECT_GE(capture.exitCount(), 1);
    EXPECT_EQ(capture.fatalMessage(), "Not shown at 15,15\n");
  }
  if (!me->legs->shown) me->legs->Show();
}

// The oil that doubles the reload is looked up at the robot's position / 200, rounded to the nearest
// unit first: a robot 120 units into the cell right of its legs' cell reloads on that cell's oil.
TEST_F(WorldTest, ReloadReadsTheOilAtTheRobotsPosition) {
  CombatSettings settings;
  gHeadDefs[0]->ReloadTime = 30;
  Robot* r = robotAt(0, 5, 5, 0, 0, -1);
  r->pos[0] = 6 * 200.0f + 120.0f;
  OilMap[5][6] = 16;
  r->head->StartReload();
  EXPECT_EQ(r->head->reload, 120);
  OilMap[5][6] = 0;
  r->pos[0] = 6 * 200.0f - 0.4f;  // rounds to 1199: still the legs' column
  r->head->StartReload();
  EXPECT_EQ(r->head->reload, 60);
}

// A robot whose own legs are off the map cannot ask: hiding them a second time stops the game, as it
// does for the other robot ("Not shown at").
TEST_F(WorldTest, ARobotAskingWithItsLegsHiddenStopsTheGame) {
  CombatSettings settings;
  Robot* me = robotAt(0, 15, 15);
  Robot* other = robotAt(1, 18, 15);
  FatalCapture capture;
  me->legs->Hide();
  me->head->CanSeeRobot(other);
  EXPECT_EQ(capture.exitCount(), 1);
  EXPECT_EQ(capture.fatalMessage(), "shown != 1 (0)!\n");
}

// The two other tests that lift legs off the map hide and show them whatever state they are in: legs
// already hidden stop the game there too (a ground shot's line of fire; the robot a cell names, lifted
// while its neighbour asks whether it could enter). Each test shows the legs again afterwards.
TEST_F(WorldTest, LiftingLegsThatAreAlreadyHiddenStopsTheGame) {
  CombatSettings settings;
  Robot* me = robotAt(0, 15, 15);
  Robot* other = robotAt(1, 18, 15);
  const struct {
    const char* what;
    Robot* hidden;
    std::function<void()> ask;
  } cases[] = {
      {"ground shot", me, [me] { me->OrderShootGround(RoutePoint{20, 15, 0}); }},
      {"cell naming a hidden robot", other, [me, other] {
         RobotMap[0][15][18] = other;
         me->legs->CanEnterIgnoringRobot(18, 15);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FatalCapture capture;
    c.hidden->legs->Hide();
    c.ask();
    EXPECT_EQ(capture.exitCount(), 1);
    EXPECT_EQ(capture.fatalMessage(), "shown != 1 (0)!\n");
    EXPECT_EQ(c.hidden->legs->shown, 1);
  }
}

// The robots that ask are always on the map: one deployed from production scans in the frame it arrives,
// beside robots placed with the level, and the game runs on.
TEST_F(WorldTest, RobotsJustDeployedAndPlacedScanWithoutStopping) {
  CombatSettings settings;
  gHeadDefs[0]->ShootRange = 5000.0f;
  placeMainBase(0, 10, 10, 1000, 0);
  Robot* placed = robotAt(1, 14, 10);
  FatalCapture capture;
  immediate_production = 1;
  ASSERT_TRUE(enqueueRobot(0, 0, 0, -1));
  Robot* fresh = nullptr;
  for (int frame = 0; frame < 3 && !fresh; ++frame) {
    logicFrame();
    for (Robot* r = gRobots; r; r = r->next)
      if (r->owner == 0) fresh = r;
  }
  immediate_production = 0;
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(capture.exitCount(), 0);
  ASSERT_EQ(fresh->enemy_count, 1);
  EXPECT_EQ(fresh->enemies[0].robot, placed);
  EXPECT_EQ(fresh->enemies[0].flags & 3u, 1u);  // seen
  for (int frame = 0; frame < 60; ++frame) logicFrame();
  EXPECT_EQ(capture.exitCount(), 0);
  for (Robot* r = gRobots; r; r = r->next) EXPECT_EQ(r->legs->shown, 1);
}

TEST_F(WorldTest, EnemyListKeepsThirtyTwoAndChoosesTheEarlierOnATie) {
  CombatSettings settings;
  gHeadDefs[0]->ShootRange = 5000.0f;
  Robot* me = robotAt(0, 15, 15);
  std::vector<Robot*> enemies;
  for (int i = 0; i < 33; ++i) enemies.push_back(robotAt(1, 2 + i % 11, 2 + (i / 11) * 2));
  me->UpdateEnemyList();
  EXPECT_EQ(me->enemy_count, 32);
  // The one left out enters when an entry frees up.
  enemies[5]->to_be_removed = 1;
  me->PostUpdate();
  EXPECT_EQ(me->enemy_count, 31);
  removeDeadRobots();
  me->UpdateEnemyList();
  EXPECT_EQ(me->enemy_count, 32);
  // Two visible enemies at the same distance: the earlier entry wins.
  for (int i = 0; i < me->enemy_count; ++i) {
    me->enemies[i].flags = (i == 3 || i == 7) ? 5 : 4;
    me->enemies[i].distance = 100.0f;
  }
  EXPECT_EQ(me->FindNearestVisibleEnemy(), me->enemies[3].robot);
  me->passive = 1;
  EXPECT_EQ(me->ChooseTarget(), nullptr);
}

TEST_F(WorldTest, TheDebugSightDisplayMarksTheEnemiesTheHeadDidNotSee) {
  CombatSettings settings;
  gHeadDefs[0]->ShootRange = 5000.0f;
  Robot* me = robotAt(0, 15, 15);
  Robot* seen = robotAt(1, 16, 15);
  Robot* unseen = robotAt(1, 17, 15);
  Robot* far = robotAt(1, 60, 60);
  me->UpdateEnemyList();
  ASSERT_EQ(me->enemy_count, 2);
  // The head's last scan said which of them it saw; a pending scan leaves those bits alone.
  for (int i = 0; i < me->enemy_count; ++i) me->enemies[i].flags = me->enemies[i].robot == seen ? 5 : 6;
  me->head->scan_countdown = 5;
  me->selected = 1;
  far->draw.sightMark = 1;
  far->frozen_timer = 7;
  struct Case {
    int32_t show;
    uint8_t seenMark, unseenMark, farMark;
    int32_t seenFrozen, unseenFrozen, farFrozen;
  };
  for (const Case& c : {Case{0, 0, 0, 1, 0, 0, 7}, Case{1, 0, 1, 0, 10000, 0, 0}}) {
    show_robot_sight = c.show;
    me->UpdateEnemyList();
    EXPECT_EQ(seen->draw.sightMark, c.seenMark) << "show " << c.show;
    EXPECT_EQ(unseen->draw.sightMark, c.unseenMark) << "show " << c.show;
    EXPECT_EQ(far->draw.sightMark, c.farMark) << "show " << c.show;
    EXPECT_EQ(seen->frozen_timer, c.seenFrozen) << "show " << c.show;
    EXPECT_EQ(unseen->frozen_timer, c.unseenFrozen) << "show " << c.show;
    EXPECT_EQ(far->frozen_timer, c.farFrozen) << "show " << c.show;
  }
  show_robot_sight = 0;
}

TEST_F(WorldTest, RocketSearchWalksCellsInOrderAndAZeroDistanceShotEnds) {
  CombatSettings settings;
  Robot* a = robotAt(1, 10, 10);
  Robot* b = robotAt(1, 11, 10);
  robotAt(0, 10, 11);
  float d2 = 0.0f;
  // Equal distances: the robot of the earlier cell in row-then-column order.
  EXPECT_EQ(findNearestEnemyRobot(0, 2200.0f, 2100.0f, &d2), a);
  EXPECT_FLOAT_EQ(d2, 10000.0f);
  EXPECT_EQ(findNearestEnemyRobot(0, 2250.0f, 2100.0f, &d2), b);
  EXPECT_EQ(findNearestEnemyRobot(1, 2250.0f, 2100.0f, &d2)->owner, 0);
  EXPECT_EQ(findNearestEnemyRobot(2, 5900.0f, 5900.0f, &d2), nullptr);
  EXPECT_FLOAT_EQ(d2, 1.0e10f);
  // A target at the start's own place: the shot does not divide by zero and ends at its first step.
  const float p[3] = {3000.0f, 3000.0f, -50.0f};
  GuidedRocket* g = new GuidedRocket(nullptr, 0, p, 0, p, 0);
  Rocket::Launch(g, false);
  EXPECT_EQ(g->vSpeed, 0.0f);
  const int flashes = gExplosionBitmapsSpawned;
  runFrames(1);
  EXPECT_EQ(freeObjectCount(), 1);  // the rocket is gone, its trail fades
  EXPECT_EQ(gExplosionBitmapsSpawned, flashes + 1);
}

// A shot enters the world when its fire routine launches it, once, at the head of the list; its trail
// stays with it while it flies and is handed to the list when the shot ends. Building either inserts
// nothing: a shot that is never launched is not in the world.
TEST_F(WorldTest, AShotJoinsTheWorldWhenLaunchedAndItsTrailWhenItEnds) {
  CombatSettings settings;
  const float p[3] = {3000.0f, 3000.0f, -50.0f};
  addDelayedSound(93, 50);
  FreeObject* const before = gFreeObjects;
  GuidedRocket* g = new GuidedRocket(nullptr, 0, p, 0, p, 0);
  EXPECT_EQ(gFreeObjects, before);
  EXPECT_EQ(freeObjectCount(), 1);
  Rocket::Launch(g, false);
  EXPECT_EQ(gFreeObjects, g);
  EXPECT_EQ(g->next, before);
  EXPECT_EQ(before->prev, g);
  EXPECT_EQ(freeObjectCount(), 2);
  ASSERT_NE(g->trail, nullptr);
  const uint32_t trailId = g->trail->id;
  EXPECT_EQ(findFreeObject(trailId), nullptr);  // fed and drawn by the shot while it flies
  runFrames(1);                                 // a target at its own place: the shot ends at once
  ASSERT_NE(findFreeObject(trailId), nullptr);
  EXPECT_EQ(freeObjectCount(), 2);  // the delayed sound and the trail that fades by itself
}

namespace {
// A shot that remembers where its flight sound was last put.
class SoundedShot : public Rocket {
 public:
  using Rocket::Rocket;
  void MoveSound(const float point[3]) override {
    for (int i = 0; i < 3; ++i) heard[i] = point[i];
  }
  float heard[3] = {-1.0f, -1.0f, -1.0f};
};
}  // namespace

// When no sub-step of an update reaches the effects (the flight ran out in its first step), the sound
// is put where the shot is now, not where it started the update; the shot keeps its stored height.
TEST_F(WorldTest, AShotEndingInItsFirstStepPutsItsSoundWhereItIsNow) {
  RocketParams fast{};
  fast.hs = 30.0f;
  const float start[3] = {3000.0f, 3000.0f, -50.0f}, target[3] = {3010.0f, 3000.0f, -50.0f};
  SoundedShot* shot = new SoundedShot(nullptr, 0, start, 0, target);
  shot->params = &fast;
  Rocket::Launch(shot, false);
  shot->UpdatePos();
  EXPECT_GT(shot->deleteCountdown, 0);
  EXPECT_FLOAT_EQ(shot->heard[0], 3030.0f);
  EXPECT_FLOAT_EQ(shot->heard[1], 3000.0f);
  EXPECT_FLOAT_EQ(shot->heard[2], -50.0f);
  EXPECT_FLOAT_EQ(shot->pos[2], 50.0f);
}

TEST_F(WorldTest, ObstacleBandsDecideNearTheCellEdges) {
  Battlefield[0][10][10].flags |= 1;
  Battlefield[0][10][11].flags |= 1;
  EXPECT_TRUE(rocketHitsObstacle(2100.0f, 2100.0f));   // middle of an obstacle cell
  EXPECT_TRUE(rocketHitsObstacle(2040.0f, 2160.0f));   // exactly 40 and 160: the middle band
  EXPECT_TRUE(rocketHitsObstacle(2190.0f, 2100.0f));   // near the side toward another obstacle
  EXPECT_FALSE(rocketHitsObstacle(2010.0f, 2100.0f));  // near the side toward an open cell
  EXPECT_FALSE(rocketHitsObstacle(2500.0f, 2100.0f));  // an open cell
  EXPECT_TRUE(rocketHitsObstacle(100.0f, 2100.0f));    // the border cells count as hits
  // A robot standing in the cell: no obstacle.
  robotAt(0, 10, 10);
  EXPECT_FALSE(rocketHitsObstacle(2100.0f, 2100.0f));
}

TEST(RocketParamsText, ParsedAndSetFromTheConsole) {
  RocketParams p;
  parseRocketParams("fp:45 hs:36.5 bhs:30 ts:8", &p);
  EXPECT_EQ(p.fp, 45);
  EXPECT_FLOAT_EQ(p.hs, 36.5f);
  EXPECT_FLOAT_EQ(p.bhs, 30.0f);
  EXPECT_EQ(p.ts, 8);
  parseRocketParams("fp:7 junk", &p);
  EXPECT_EQ(p.fp, 7);
  EXPECT_FLOAT_EQ(p.hs, 36.5f);
  RocketParamsAdjustable adj("test_rocket_params", &p);
  char msg[64] = {};
  adj.SetValue("hs=12.5 bs=3", msg, sizeof msg);
  EXPECT_EQ(p.fp, 7);
  EXPECT_FLOAT_EQ(p.hs, 12.5f);
  EXPECT_FLOAT_EQ(p.bhs, 3.0f);
  EXPECT_EQ(p.ts, 8);
  char line[128];
  adj.WriteLine(line, sizeof line);
  EXPECT_STREQ(line, "test_rocket_params=fp:7 hs:12.50 bhs:3.00 ts:8\n");
  {
    // When adjust.ini is left unwritten at exit, the set's lost line shows in the debug log.
    ScopedTempDir dir;
    openDebugLogs();
    const size_t before = dir.read("DEBUG.LOG").size();
    adj.LineNotWritten();
    closeDebugLogsForTests();
    EXPECT_EQ(dir.read("DEBUG.LOG").substr(before), "FAILED!\n");
  }
  // Unregister the local adjustable again.
  if (gAdjustables == &adj) {
    gAdjustables = adj.next;
    if (gAdjustables) gAdjustables->prev = nullptr;
  }
}

TEST(Trails, RingOpensEveryOtherPointAndFadesAfterHandOver) {
  const float s[3] = {0, 0, 0};
  Trail* t = new SmokeTrail(8, s, 50.0f, 0, 0.8f);
  for (int i = 0; i < 5; ++i) {
    const float p[3] = {static_cast<float>(i), 0, 0};
    t->AddPoint(p);
  }
  EXPECT_EQ(t->addCount, 5);
  EXPECT_EQ(t->head, 8 - 3);  // ceil(5 / 2) ring entries opened
  EXPECT_FLOAT_EQ(t->points[t->head][0], 4.0f);
  delete t;
  FireTrail f(8, s);
  f.fadeAge = 2;
  int frames = 0;
  while (f.deleteCountdown < 0 && frames < 100) {
    f.UpdatePos();
    ++frames;
  }
  EXPECT_EQ(frames, 6);
  // An empty ring (a trail length that reads 0) keeps one entry, so adding a point stays inside it.
  FireTrail empty(0, s);
  EXPECT_EQ(empty.capacity, 1);
  empty.AddPoint(s);
  EXPECT_EQ(empty.head, 0);
}

// A shot handed a missing robot stops the program naming its module, as the other weapons do, not the
// path the source was built from.
TEST_F(WorldTest, ARocketHittingAMissingRobotStopsNamingItsModule) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const float start[3] = {3000.0f, 3000.0f, -50.0f}, target[3] = {3400.0f, 3000.0f, -50.0f};
  Rocket shot(nullptr, 0, start, 0, target);
  EXPECT_EXIT(shot.HitTheRobot(nullptr), ::testing::ExitedWithCode(EXIT_FATAL),
              "Robot assertion failed \\(rock: [0-9]+\\) r = ");
}

// The robot's own checks (attack and target orders, the distance to another robot) name the robot module
// too, not the path of the file they were compiled from.
TEST_F(WorldTest, TheRobotsOwnAssertionsNameTheRobotModule) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Robot* r = robotAt(0, 5, 5);
  ASSERT_NE(r, nullptr);
  const struct {
    const char* what;
    std::function<void()> call;
    const char* pattern;
  } cases[] = {
      {"OrderAttack", [r] { r->OrderAttack(nullptr); }, "Robot assertion failed \\(robot: [0-9]+\\) atarget = "},
      {"SetTarget", [r] { r->SetTarget(nullptr); }, "Robot assertion failed \\(robot: [0-9]+\\) atarget = "},
      {"DistanceSq", [r] { (void)r->DistanceSq(nullptr); }, "Robot assertion failed \\(robot: [0-9]+\\) other = "},
      {"Distance", [r] { (void)r->Distance(nullptr); }, "Robot assertion failed \\(robot: [0-9]+\\) other = "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EXIT(c.call(), ::testing::ExitedWithCode(EXIT_FATAL), c.pattern);
  }
}

// A ring longer than its room ends the program.
TEST(Trails, ARingLongerThanItsRoomIsFatal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const float s[3] = {0, 0, 0};
  EXPECT_EXIT({ FireTrail tooLong(TRAIL_MAX_POINTS + 1, s); }, ::testing::ExitedWithCode(EXIT_FATAL), "Trail too long");
  FireTrail longest(TRAIL_MAX_POINTS, s);
  EXPECT_EQ(longest.capacity, TRAIL_MAX_POINTS);
}

TEST_F(WorldTest, RobotExplosionPartsFadeAndTheExplosionEnds) {
  CombatSettings settings;
  Robot* r = robotAt(0, 5, 5);
  RobotExplosion e(r);
  EXPECT_EQ(e.partCount, 0);  // no models loaded: nothing flies
  e.UpdatePos();
  EXPECT_EQ(e.deleteCountdown, 1);
  e.partCount = 1;
  e.deleteCountdown = -1;
  e.velocities[0][2] = 0.0f;
  e.alphas[0] = 255;
  int frames = 0;
  while (e.deleteCountdown < 0 && frames < 20) {
    e.UpdatePos();
    ++frames;
  }
  EXPECT_EQ(frames, 8);
  const int before = gExplosionBitmapsSpawned;
  explosion_no = 500;
  const float c[3] = {1000, 1000, 0};
  Explosion big(c);
  EXPECT_EQ(gExplosionBitmapsSpawned - before, EXPLOSION_MAX_BITMAPS);
}

TEST_F(WorldTest, EffectsDrawSpritesAndAddLights) {
  CombatSettings settings;
  gViewWidth = 640;
  gViewHeight = 480;
  view = ViewParams{0, 20, 3000.0f, 2700.0f, -1500.0f};  // looking at the rockets
  setupCamera();
  Robot* r = robotAt(0, 15, 10, HEAD_ROCKET);
  const float from[3] = {3000.0f, 2500.0f, -60.0f}, to[3] = {3000.0f, 5000.0f, -60.0f};
  fireGuidedRockets(r, 0, from, from, 64, to, false);
  ASSERT_EQ(freeObjectCount(), 2);
  runFrames(3);
  fillEffectBitmapsWithSquares();
  const int lightsBefore = gActiveLightCount;
  gEffectSpritesDrawn = 0;
  for (FreeObject* o = gFreeObjects; o; o = o->next) o->Draw();
  EXPECT_GT(gEffectSpritesDrawn, 0);
  int lights = 0;
  for (FreeObject* o = gFreeObjects; o; o = o->next) o->AddLights(&lights);
  buildActiveLightList();
  EXPECT_GE(gActiveLightCount, lightsBefore);
  gEffectSpritesDrawn = 0;
  spawnRobotExplosion(r);
  for (FreeObject* o = gFreeObjects; o; o = o->next) o->Draw();
  EXPECT_GT(gEffectSpritesDrawn, 0);
  markAllFreeObjectsDeleted();
  deleteFreeObjects();
  freeEffectBitmaps();
}

// The rockets' and explosions' settings that no rule reads are still registered, so the console lists
// them and adjust.ini keeps them; the sample table gives each its value.
TEST(RegisteredOnlySettings, RocketAndExplosionSettingsAreRegisteredWithTheirSampleValues) {
  logictest::SampleAdjustables settings{"combat.tsv"};
  struct Case {
    const char* name;
    const char* value;
  };
  const Case cases[] = {
      {"trailed_rocket_flash_color", "90,120,255"},
      {"guided_rocket_vglow_displacement", "0.000000"},
      {"tb_start_vangle", "0"},
      {"trailed_boostered_fly_height", "200.000000"},
      {"tb_hspeed", "20.000000"},
      {"guided_rocket_trail_delay", "30.000000"},
      {"guided_rocket_trail_zdelay", "0.000000"},
      {"guided_rocket_trail_level", "0.000000"},
      {"guided_look_ahead_dist", "400.000000"},
      {"guided_look_ahead_no", "4"},
      {"guided_vangle_adjust", "0.000000"},
      {"guided_level_tolerance", "10.000000"},
      {"guided_level_up_tolerance", "10.000000"},
      {"guided_vangle_down_adjust", "0.000000"},
      {"trailed_boostered_explosion_level", "0.000000"},
      {"tb_timeout", "100"},
      {"trailed_boostered_look_before", "200.000000"},
      {"trailed_boostered_look_ahead", "400.000000"},
      {"trailed_boostered_look_ahead_step", "50.000000"},
      {"trailed_boostered_vspeed", "4.000000"},
      {"guided_vangle_add", "0"},
      {"trailed_boostered_hspeed", "20.000000"},
      {"tb_vfly_speed", "4.000000"},
      {"tb_vchange_threshold", "10.000000"},
      {"tb_vturn_speed", "4"},
      {"explosion_max_flash_size", "200.000000"},
      {"explode_first_blended_frame", "10"},
      {"explode_blend_speed", "8"},
      {"explode_max_intensity", "255"},
      {"explode_speed", "1"},
      {"explode2_first_blended_frame", "10"},
      {"explode2_blend_speed", "8"},
      {"explode2_max_intensity", "255"},
      {"explode2_speed", "1"},
  };
  for (const Case& c : cases) {
    Adjustable* a = findAdjustable(c.name);
    ASSERT_NE(a, nullptr) << c.name;
    char line[96] = "";
    a->WriteLine(line, sizeof line);
    EXPECT_EQ(std::string(line), std::string(c.name) + "=" + c.value + "\n");
  }
}

}  // namespace combat_test
