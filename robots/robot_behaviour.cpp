// The robot's orders and its per-frame step: walking, choosing a target in range and firing at it.
// The weapon heads' own fire routines and the full behaviour machine build on this simple form.
#include "robots/robot.h"
#include "robots/player.h"
#include "battlefield/main_bases.h"
#include "core/log.h"
#include "logic/logic_rand.h"

namespace {
// Every head deals the same plain hit until the weapon heads fire their own shots.
constexpr int SHOT_DAMAGE = 40;
constexpr int GROUND_SHOT_PERCENT = 30;

bool isEnemy(const Robot* a, const Robot* b) {
  return b != a && !b->to_be_removed && b->owner != a->owner && b->owner >= 0 && a->owner >= 0;
}

void startReload(Robot* r) {
  const HeadDefinition* d = r->head->Def();
  r->head->reload = r->booster == 4 ? d->BoosteredReloadTime : d->ReloadTime;
  if (r->head->reload < 1) r->head->reload = 1;
}
}  // namespace

void Robot::OrderMove(RoutePoint cell) {
  behavior = BEH_MOVE;
  target_id = 0;
  cell.steps = 0;
  legs->MoveTo(cell, MOVE_THROUGH_ROBOTS);
  reorder_countdown = 60;
}

void Robot::OrderShootGround(RoutePoint cell) {
  behavior = BEH_SHOOT_GROUND;
  target_id = 0;
  ground_target[0] = static_cast<float>(cell.x * 200 + 100);
  ground_target[1] = static_cast<float>(cell.y * 200 + 100);
  ground_target[2] = 0.0f;
  legs->MoveTo(cell, MOVE_THROUGH_ROBOTS);
}

void Robot::OrderAttack(Robot* t) {
  ROBOT_ASSERT(t);
  behavior = BEH_SEEK_AND_DESTROY;
  target_engaged = 0;
  SetTarget(t);
  legs->MoveTo(t->legs->cell, MOVE_THROUGH_ROBOTS);
  reorder_countdown = 60;
}

void Robot::SetTarget(Robot* t) { target_id = t ? t->id : 0; }

void Robot::Update() {
  if (to_be_removed) {
    debugLog("Returning as i am to be removed\n");
    return;
  }
  for (int i = 0; i < 3; ++i) prev_pos[i] = pos[i];
  if (invulnerable_timer > 0) --invulnerable_timer;
  if (frozen_timer > 0) --frozen_timer;
  if (head->reload > 0) --head->reload;
  legs->UpdateHeight();
  legs->StartQueuedMove();
  legs->ReturnToPost();
  legs->FollowRoute();
  legs->Update();
  const bool walking = legs->cur_route >= 0 || legs->segment_walking;
  if (walking) stop_counter = 0;
  else if (stop_counter < 30) ++stop_counter;
  if (!walking && legs->cur_route < 0 && behavior == BEH_MOVE) behavior = BEH_IDLE;

  const float range2 = head->GetShootRange();
  Robot* t = nullptr;
  if (behavior == BEH_SEEK_AND_DESTROY || behavior == BEH_DEFEND_SEEK) {
    t = findRobotById(target_id);
    if (!t || t->to_be_removed) {
      behavior = BEH_IDLE;
      target_id = 0;
      t = nullptr;
    } else if (DistanceSq(t) > range2) {
      // Follow the target, re-planning now and then as it moves.
      if (--reorder_countdown <= 0 || legs->cur_route < 0) {
        legs->MoveTo(t->legs->cell, MOVE_THROUGH_ROBOTS);
        reorder_countdown = 60;
      }
      t = nullptr;
    } else if (!legs->segment_walking && legs->cur_route >= 0) {
      legs->AbortMove();
      legs->StopWalk();
    }
  }
  if (!t && !passive) {
    float best = range2;
    for (Robot* o = gRobots; o; o = o->next) {
      if (!isEnemy(this, o) || o->camouflaged) continue;
      const float d = DistanceSq(o);
      if (d <= best) {
        best = d;
        t = o;
      }
    }
  }
  pointed_id = t ? t->id : 0;
  if (t && head->reload == 0) {
    if (owner == human_player_nr) ++gHumanShots;
    else ++gOtherShots;
    startReload(this);
    // A little spread in the reload keeps whole groups from firing in step.
    head->reload += LogicRand() & 3;
    t->TakeDamage(this, SHOT_DAMAGE);
    return;
  }
  if (behavior == BEH_SHOOT_GROUND) {
    const float dx = ground_target[0] - pos[0], dy = ground_target[1] - pos[1];
    if (dx * dx + dy * dy <= range2) {
      if (!legs->segment_walking && legs->cur_route >= 0) {
        legs->AbortMove();
        legs->StopWalk();
      }
      if (head->reload == 0) {
        startReload(this);
        mainBaseDamage(ground_target, owner, GROUND_SHOT_PERCENT);
      }
    }
  }
}

void Robot::PostUpdate() {
  const Robot* p = findRobotById(pointed_id);
  if (!p || p->to_be_removed) pointed_id = 0;
}
