// The alien walker's shot: the weaving rocket pair that shoots small rockets for player 3, the fan of red
// bolts, what they hit, and the adjustables that may be 0.
#include <algorithm>
#include <set>
#include <vector>

#include "core/tables.h"
#include "engine3d/camera.h"
#include "engine3d/dynamic_lights.h"
#include "logic/effect_draw.h"
#include "logic/alien_weapons.h"
#include "logic/logic_rand.h"
#include "logic/trails.h"
#include "render/render.h"
#include "robots/robot_head.h"
#include "ui/view.h"
#include "tests/logic/area_weapons_fixture.h"
#include "tests/logic/effect_bitmap_squares.h"

using logictest::countObjects;
using logictest::firstObject;
using logictest::SampleAdjustables;
using logictest::stepObjects;
using logictest::WorldTest;

namespace {
constexpr int HEAD_ALIEN = 16;

// Removes every free object, leaving the robots standing.
void clearShots() {
  markAllFreeObjectsDeleted();
  deleteFreeObjects();
}

class AlienWeapons : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    initLookupTables();
    resetDynamicLightsForTests();
    logictest::clearGround();
    gWorldSizeX = gWorldSizeY = 32 * 200.0f;
    gLogicRandState = 0;
  }
  // An alien walker of player 3 (the aliens' side) facing +x at cell (5, 10) and a sturdy enemy robot
  // `cells` cells ahead of it.
  void Place(int cells) {
    alien_ = robotAt(ALIEN_ROCKET_PLAYER, 5, 10, HEAD_ALIEN);
    alien_->heading = 0;
    alien_->head->head_turn = 0;
    target_ = robotAt(1, 5 + cells, 10);
    target_->energy = target_->max_energy = 100000;
  }
  void Run(int frames) {
    for (int i = 0; i < frames && gFreeObjects; ++i) stepObjects();
  }
  SampleAdjustables settings_{"combat.tsv", "weapons2.tsv", "weapons3.tsv"};
  Robot* alien_ = nullptr;
  Robot* target_ = nullptr;
};

float centreOf(int cell) { return 200.0f * static_cast<float>(cell) + 100.0f; }
}  // namespace

// The head's shot: two alien rockets and the fan's launchers at once; rockets, small rockets and the
// middle bolt reach the robot ahead and hurt it, then every shot ends.
TEST_F(AlienWeapons, HeadShotMakesRocketsAndBoltsThatHurtTheRobotAhead) {
  Place(4);
  ASSERT_TRUE(alien_->head->ShootAtRobot(target_));
  EXPECT_EQ(countObjects<AlienRocket>(), 2);
  EXPECT_EQ(countObjects<LaserLaunch>(), 5);  // -16, -8, 0, 8, 16
  AlienRocket* rocket = firstObject<AlienRocket>();
  ASSERT_NE(rocket, nullptr);
  EXPECT_EQ(rocket->player, ALIEN_ROCKET_PLAYER);
  EXPECT_EQ(rocket->ownerId, alien_->id);
  EXPECT_EQ(rocket->params, &guided_rocket);
  EXPECT_EQ(rocket->hSpeed, alien_rocket_speed);
  EXPECT_EQ(rocket->vSpeed, 0.0f);  // level flight
  EXPECT_EQ(rocket->glowColour, 0xFF3C28u);
  int maxSmall = 0, maxBolts = 0;
  for (int i = 0; i < 200 && gFreeObjects; ++i) {
    stepObjects();
    maxSmall = std::max(maxSmall, countObjects<AlienGuidedRocket>());
    maxBolts = std::max(maxBolts, countObjects<AlienLaser>());
  }
  EXPECT_GT(maxSmall, 0);
  EXPECT_GT(maxBolts, 1);
  const int lost = 100000 - target_->energy;
  // At least both rockets (45 each) and the middle bolt (40).
  EXPECT_GE(lost, 2 * guided_rocket.fp + laser_rocket.fp);
  EXPECT_EQ(countObjects<AlienRocket>() + countObjects<AlienLaser>() + countObjects<AlienGuidedRocket>(), 0);
  // The small rockets start beside the walker but fight for its own side.
  EXPECT_EQ(alien_->energy, alien_->max_energy);
}

// The rocket pair alone, without small rockets: each rocket hits once with the guided rocket's damage.
TEST_F(AlienWeapons, RocketPairHitsWithTheGuidedRocketDamage) {
  Place(4);
  alien_rocket_shoot_every = 0;  // 0 would divide by zero: no small rockets
  alien_trail_update_every = 0;  // likewise: a trail point on every step
  const float a[3] = {centreOf(5), centreOf(10) - 60.0f, -30.0f}, b[3] = {centreOf(5), centreOf(10) + 60.0f, -30.0f};
  fireAlienRockets(alien_, ALIEN_ROCKET_PLAYER, a, b, 0, target_->pos, 0);
  AlienRocket* first = firstObject<AlienRocket>();
  ASSERT_NE(first, nullptr);
  stepObjects(alien_min_timeout + 3);
  // Weaving sideways: the model is turned off the flight heading, and the trail got a point per step.
  EXPECT_NE(first->spin, 0);
  EXPECT_EQ(first->shotCounter, alien_min_timeout + 3);
  EXPECT_EQ(first->trail->addCount, alien_min_timeout + 3);
  Run(100);
  EXPECT_EQ(countObjects<AlienGuidedRocket>(), 0);
  EXPECT_EQ(target_->energy, 100000 - 2 * guided_rocket.fp);
}

// Small rockets leave every `alien_rocket_shoot_every` steps, spread about the heading; they belong to
// player 3, have no owner and fly with their own parameters.
TEST_F(AlienWeapons, SmallRocketsBelongToPlayerThreeAndSpreadAboutTheHeading) {
  alien_rocket_shoot_every = 3;
  const float start[3] = {centreOf(5), centreOf(10), -30.0f}, aim[3] = {centreOf(25), centreOf(10), -30.0f};
  fireAlienRockets(nullptr, 0, start, start, 0, aim, 0);
  std::set<FreeObject*> seen;
  std::vector<int> headings;
  for (int frame = 0; frame < 10; ++frame) {
    stepObjects();
    for (FreeObject* o = gFreeObjects; o; o = o->next) {
      auto* s = dynamic_cast<AlienGuidedRocket*>(o);
      if (!s || !seen.insert(s).second) continue;
      EXPECT_EQ(s->player, ALIEN_ROCKET_PLAYER);
      EXPECT_EQ(s->ownerId, 0u);
      EXPECT_EQ(s->params, &alien_guided_rocket);
      EXPECT_EQ(s->side, 0.0f);
      headings.push_back(s->heading);
    }
  }
  // Two rockets, shooting on steps 0, 3, 6 and 9.
  EXPECT_EQ(headings.size(), 8u);
  for (int h : headings) {
    const int off = ((h + 128) & 255) - 128;
    EXPECT_GE(off, -alien_rocket_shoot_spread / 2);
    EXPECT_LT(off, alien_rocket_shoot_spread / 2);
  }
  // -1: every step, without spread; a spread of 0 is no spread either.
  clearShots();
  alien_rocket_shoot_every = -1;
  for (int spread : {-1, 0}) {
    alien_rocket_shoot_spread = spread;
    fireAlienRockets(nullptr, 0, start, start, 0, aim, 0);
    stepObjects(2);
    int straight = 0;
    for (FreeObject* o = gFreeObjects; o; o = o->next)
      if (auto* s = dynamic_cast<AlienGuidedRocket*>(o)) straight += s->heading == 0;
    EXPECT_EQ(straight, 4) << spread;
    clearShots();
  }
}

// A negative interval counts like its size: -3 shoots on the same steps as 3 and adds the trail's points
// on the same calls (-1 is every step), where only 0 is left out.
TEST_F(AlienWeapons, NegativeIntervalsShootAndAddTrailPointsLikeTheirSize) {
  const float start[3] = {centreOf(5), centreOf(10), -30.0f}, aim[3] = {centreOf(25), centreOf(10), -30.0f};
  struct Result {
    int small = 0, trailPoints = 0, steps = 0;
  };
  auto fly = [&](int every) {
    clearShots();
    alien_rocket_shoot_every = every;
    alien_trail_update_every = every;
    fireAlienRockets(nullptr, 0, start, start, 0, aim, 0);
    AlienRocket* first = firstObject<AlienRocket>();
    Result r;
    if (!first) return r;
    std::set<FreeObject*> seen;
    for (int frame = 0; frame < 10; ++frame) {
      stepObjects();
      for (FreeObject* o = gFreeObjects; o; o = o->next)
        if (dynamic_cast<AlienGuidedRocket*>(o) && seen.insert(o).second) ++r.small;
    }
    r.trailPoints = first->trail ? first->trail->addCount : -1;
    r.steps = first->shotCounter;
    clearShots();
    return r;
  };
  const Result three = fly(3), minusThree = fly(-3), minusOne = fly(-1);
  ASSERT_EQ(three.steps, 10);
  EXPECT_EQ(three.small, 8);  // two rockets on steps 0, 3, 6 and 9
  EXPECT_EQ(minusThree.small, three.small);
  EXPECT_EQ(minusThree.trailPoints, three.trailPoints);
  EXPECT_LT(minusThree.trailPoints, minusThree.steps);
  EXPECT_EQ(minusOne.small, 20);
  EXPECT_EQ(minusOne.trailPoints, minusOne.steps);
}

// The fan: bolts from -spread to +spread in steps of angle_add, each a step of delay later; a step below
// 1 gives the one bolt along the turret, a negative spread none.
TEST_F(AlienWeapons, LaserFanFollowsTheTurretWithGrowingDelays) {
  Place(4);
  alien_->head->head_turn = 10;
  alien_laser_delay = 3;
  struct Case {
    int spread, step;
    std::vector<int> angles;
  } const cases[] = {
      {8, 4, {2, 6, 10, 14, 18}}, {0, 4, {10}}, {8, 0, {10}}, {8, -2, {10}}, {-1, 4, {}}, {5, 20, {5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "spread " << c.spread << " step " << c.step);
    clearShots();
    alien_laser_spread = c.spread;
    alien_laser_angle_add = c.step;
    fireAlienLaser(alien_, target_->pos, 0);
    std::vector<int> angles, delays;
    for (FreeObject* o = gFreeObjects; o; o = o->next)
      if (auto* l = dynamic_cast<LaserLaunch*>(o)) {
        ASSERT_NE(dynamic_cast<AlienLaser*>(l->shot), nullptr);
        angles.push_back(l->shot->heading);
        delays.push_back(l->delay);
      }
    std::sort(angles.begin(), angles.end());
    std::sort(delays.begin(), delays.end());
    EXPECT_EQ(angles, c.angles);
    for (size_t i = 0; i < delays.size(); ++i) EXPECT_EQ(delays[i], static_cast<int>(3 * i));
  }
}

// One bolt straight at the robot: the laser's damage, a red light, and the bolt starts ahead of the walker.
TEST_F(AlienWeapons, SingleBoltHitsWithTheLaserDamage) {
  Place(4);
  alien_laser_spread = 0;
  fireAlienLaser(alien_, target_->pos, 0);
  stepObjects();
  AlienLaser* bolt = firstObject<AlienLaser>();
  ASSERT_NE(bolt, nullptr);
  ASSERT_GE(bolt->lightSlot, 0);
  EXPECT_EQ(gDynamicLights[bolt->lightSlot].r, 255.0f);
  EXPECT_EQ(gDynamicLights[bolt->lightSlot].g, 32.0f);
  EXPECT_EQ(bolt->glowColour, 0xFF2020u);
  EXPECT_EQ(bolt->params, &laser_rocket);
  Run(60);
  EXPECT_EQ(target_->energy, 100000 - laser_rocket.fp);
  EXPECT_EQ(countObjects<AlienLaser>(), 0);
}

// In view, the rockets draw their body, trail and flare, the bolts their red shot; hidden bolts draw
// nothing, and the render state is left as it was.
TEST_F(AlienWeapons, RocketsAndBoltsDrawInView) {
  gViewWidth = 640;
  gViewHeight = 480;
  view = ViewParams{0, 20, 3000.0f, 2700.0f, -1500.0f};
  setupCamera();
  alien_ = robotAt(ALIEN_ROCKET_PLAYER, 14, 15, HEAD_ALIEN);
  alien_->heading = 0;
  alien_->head->head_turn = 0;
  const float aim[4] = {centreOf(20), centreOf(15), 0.0f, 0.0f};
  alien_->head->ShootAtPoint(aim);
  stepObjects(3);
  fillEffectBitmapsWithSquares();
  int rockets = 0, bolts = 0;
  for (FreeObject* o = gFreeObjects; o; o = o->next) {
    const bool rocket = dynamic_cast<AlienRocket*>(o) != nullptr, bolt = dynamic_cast<AlienLaser*>(o) != nullptr;
    if (!rocket && !bolt) continue;
    gEffectSpritesDrawn = 0;
    o->Draw();
    EXPECT_GT(gEffectSpritesDrawn, rocket ? 2 : 0);
    rockets += rocket;
    bolts += bolt;
    if (bolt) {
      hide_laser = 1;
      gEffectSpritesDrawn = 0;
      o->Draw();
      EXPECT_EQ(gEffectSpritesDrawn, 0);
      hide_laser = 0;
    }
  }
  EXPECT_EQ(rockets, 2);
  EXPECT_GT(bolts, 0);
  EXPECT_EQ(gRenderState & (RS_TRANSLUCENT | RS_ADDITIVE), 0u);
  freeEffectBitmaps();
}
