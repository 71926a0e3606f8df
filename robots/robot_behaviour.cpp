// The robot's orders and its per-frame update: conditions, the behaviour machine, flight planning.
#include <cmath>
#include <cstdlib>

#include "robots/robot.h"
#include "robots/robot_head.h"
#include "robots/player.h"
#include "robots/base_services.h"
#include "battlefield/grid.h"
#include "battlefield/level_data.h"
#include "battlefield/obstacles.h"
#include "battlefield/triggers.h"
#include "core/adjust.h"
#include "core/cosmetic_rand.h"
#include "core/startup.h"
#include "core/lang.h"
#include "engine3d/animat.h"
#include "core/log.h"
#include "core/sound/sound.h"
#include "core/sound/sound_internal.h"
#include "logic/booster.h"
#include "logic/effects.h"
#include "logic/logic_loop.h"
#include "logic/logic_rand.h"
#include "logic/net_log.h"
#include "logic/world_hooks.h"
#include "platform/platform.h"

int32_t infector_infect_range = 0, acid_damage = 0, acid_dangle = 0, chaingun_delay = 0;
int32_t chaingun_ricochet_time = 0, shooting_frames_no = 0, chain_gun_rotation_speed = 0;
int32_t check_penalty_radius = 0, available_penalty_threshold = 0;
float ground_standing_threshold = 0.0f, min_escape_dist = 0.0f, escape_best_dist_threshold = 0.0f;
float available_penalty = 0.0f;
static IntAdjustable adj_infector_infect_range("infector_infect_range", &infector_infect_range);
static IntAdjustable adj_acid_damage("acid_damage", &acid_damage);
static IntAdjustable adj_acid_dangle("acid_dangle", &acid_dangle);
static FloatAdjustable adj_ground_standing_threshold("ground_standing_threshold", &ground_standing_threshold);
static IntAdjustable adj_chaingun_delay("chaingun_delay", &chaingun_delay);
static IntAdjustable adj_chaingun_ricochet_time("chaingun_ricochet_time", &chaingun_ricochet_time);
static IntAdjustable adj_shooting_frames_no("shooting_frames_no", &shooting_frames_no);
static IntAdjustable adj_chain_gun_rotation_speed("chain_gun_rotation_speed", &chain_gun_rotation_speed);
static FloatAdjustable adj_min_escape_dist("min_escape_dist", &min_escape_dist);
static FloatAdjustable adj_escape_best_dist_threshold("escape_best_dist_threshold", &escape_best_dist_threshold);
static IntAdjustable adj_check_penalty_radius("check_penalty_radius", &check_penalty_radius);
static IntAdjustable adj_available_penalty_threshold("available_penalty_threshold", &available_penalty_threshold);
static FloatAdjustable adj_available_penalty("available_penalty", &available_penalty);

namespace {
// The behaviour's draws are traced at fixed sites of the robot module, so the network debug logs of two
// builds (or of a build whose sources moved about) still compare line by line.
int behaviourRand(int site) { return logicRandFrom(ROBOT_MODULE, site); }

constexpr int HEAD_DESC_NUKE = 107;
constexpr int HEAD_DESC_BODY_TURN = 116;
constexpr int ESCAPE_ROOM = 100;
constexpr int SAMPLE_SPLASH = 98;

// The legs operations the machine asks for, in one place.
RoutePoint legsCellOf(const Robot* r) { return r->legs->cell; }
// Modes: MOVE_THROUGH_ROBOTS, and MOVE_SHOOT_FROM added for a walk to where the head can shoot from.
// The cell goes to the legs as it was given, all three words.
void legsMoveTo(Robot* r, RoutePoint cell, int mode) { r->legs->MoveTo(cell, mode); }
// A step under way ends on the cell the robot stands on; then the legs stand.
void legsStop(Robot* r) {
  r->legs->AbortMove();
  r->legs->StopWalk();
}
bool legsAllowShooting(const Robot* r) { return r->legs->AllowsShooting(); }
// A walk is broken off only where the legs can stand: a rolling cube once it has opened, a kangaroo
// between jumps. Until then the robot walks on and asks again at its next look.
bool legsMayStop(const Robot* r) { return r->legs->CanStopWalking(); }
bool legsFollowsRoute(const Robot* r) { return r->legs->FollowsRoute(); }

RoutePoint cellOf(float x, float y) {
  return RoutePoint{static_cast<int16_t>(static_cast<int>(std::nearbyint(x)) / 200),
                    static_cast<int16_t>(static_cast<int>(std::nearbyint(y)) / 200), 0};
}


bool humanSide(const Robot* r) { return !gNetworkGame && r->owner == human_player_nr; }

void countShot(const Robot* r) {
  if (r->owner == human_player_nr) ++gHumanShots;
  else ++gOtherShots;
}

// Whether the head can fire at the ground target from here (the robot's own legs do not block).
bool groundShotPossible(Robot* r, float* d2) {
  const float dx = r->ground_target[0] - r->pos[0], dy = r->ground_target[1] - r->pos[1];
  *d2 = dx * dx + dy * dy;
  r->legs->Hide();
  const bool ok = r->head->HasLineOfFire(r->ground_target[0], r->ground_target[1]);
  r->legs->Show();
  return ok;
}

void lookForEnemies(Robot* r) { r->SetPointedRobot(r->FindNearestVisibleEnemy()); }

// Oil holds a robot unless its own player laid it (a robot under a foreign owner has no bit).
bool heldByOil(const Robot* r, int x, int y) {
  if (!isOilSoaked(x, y)) return false;
  return r->owner < 0 || r->owner >= 8 || !(OilSlickBits[y][x] & (1u << r->owner));
}

// Water deeper than the legs can wade hurts as acid does, at the surface or below it.
bool tooDeepWater(const Robot* r, int x, int y) {
  return r->pos[2] >= 0.0f && isWater(x, y) && r->legs->Def()->MaxWaterLevel < gCellDepth[y][x];
}

bool wetCell(int x, int y) { return isCellInMap(x, y) && (isAcid(x, y) || isWater(x, y)); }
}  // namespace

int positionCell(float v) { return static_cast<int>(std::nearbyint(v)) / 200; }

// A robot at the surface that has just come there, from a dry cell onto water or acid.
bool splashes(const Robot* r) {
  const float band = ground_standing_threshold;
  if (std::fabs(r->pos[2]) > band) return false;
  const int x = positionCell(r->pos[0]), y = positionCell(r->pos[1]);
  const int px = positionCell(r->prev_pos[0]), py = positionCell(r->prev_pos[1]);
  const bool moved = x != px || y != py;
  if (!(std::fabs(r->prev_pos[2]) > band || moved)) return false;
  return wetCell(x, y) && !wetCell(px, py);
}

void Robot::StopLegs() { legsStop(this); }

void Robot::OrderMove(RoutePoint cell) {
  legsMoveTo(this, cell, 1);
  reorder_countdown = 60;
  behavior = BEH_WALK;
}

void Robot::OrderShootGround(RoutePoint cell) {
  if (!head->CanAttackRobots()) return;
  behavior_timer = 60;
  legs->rerouted = 0;
  ground_target[0] = static_cast<float>(cell.x * 200 + 100);
  ground_target[1] = static_cast<float>(cell.y * 200 + 100);
  ground_target[2] = -50.0f;
  behavior = BEH_FIND_AND_SHOOT_GROUND;
  SetPointedRobot(nullptr);
  float d2 = 0.0f;
  const bool ok = groundShotPossible(this, &d2);
  if (d2 < head->GetShootRange() && ok && legsAllowShooting(this)) {
    legs->StopWalk();
    behavior = BEH_TARGET_GROUND;
    legs->AbortMove();
  } else {
    legsMoveTo(this, cell, 1);
  }
}

void Robot::OrderAttack(Robot* t) {
  if (!head->CanAttackRobots()) return;
  assertRobot(t, ROBOT_MODULE, __LINE__, "atarget");
  legs->rerouted = 0;
  target_id = t->id;
  last_target_cell = legsCellOf(t);
  target_engaged = 0;
  behavior = BEH_SEEK_AND_DESTROY;
  if (ChooseTarget() == t && humanSide(this))
    last_target_dist2 = static_cast<int32_t>(std::nearbyint(DistanceSq(t)));
  else
    last_target_dist2 = 0;
  behavior_timer = 30;
}

void Robot::SetTarget(Robot* t) {
  assertRobot(t, ROBOT_MODULE, __LINE__, "atarget");
  target_id = t->id;
  behavior_timer = 30;
}

void Robot::Defend() {
  defended_cell[0] = legs->cell.x;
  defended_cell[1] = legs->cell.y;
  behavior = BEH_DEFEND;
}

void Robot::Escape() { behavior = BEH_ESCAPE; }

void Robot::SetIdle() {
  behavior = BEH_IDLE;
  behavior_timer = behaviourRand(1215) % 30;
  // The walking style runs on: a step under way is only cut short, the legs are not made to stand.
  legs->AbortMove();
}

void Robot::CheckCellTriggers() {
  const int x = positionCell(pos[0]), y = positionCell(pos[1]);
  const int px = positionCell(prev_pos[0]), py = positionCell(prev_pos[1]);
  if (x == px && y == py) return;
  fireTrigger(x, y, 0);
  fireTrigger(px, py, 1);
}

void Robot::PlanEscape() {
  legs->FollowRoute();
  if (legsFollowsRoute(this)) return;
  const Robot* near[ESCAPE_ROOM];
  int n = 0;
  float danger = 0.0f;
  const float limit = min_escape_dist * min_escape_dist;
  for (const Robot* r = gRobots; r; r = r->next) {
    assertRobot(r, ROBOT_MODULE, __LINE__, "other");
    if (r->owner == owner) continue;
    const float d2 = DistanceSq(r);
    // Enemies beyond the room of the gathering are left out of the plan.
    if (d2 < limit && n < ESCAPE_ROOM) {
      near[n++] = r;
      danger += d2;
    }
  }
  if (n == 0) return;
  const int lx = legs->cell.x, ly = legs->cell.y;
  float best = 0.0f;
  int bx = -1, by = -1;
  for (int y = std::max(0, ly - 3); y <= std::min(map_size_y - 1, ly + 3); ++y) {
    for (int x = std::max(0, lx - 3); x <= std::min(map_size_x - 1, lx + 3); ++x) {
      if (!legs->CanEnterCell(x, y)) continue;
      float score = 0.0f;
      const float cxw = static_cast<float>(x * 200 + 100), cyw = static_cast<float>(y * 200 + 100);
      for (int i = 0; i < n; ++i) {
        const float dx = near[i]->pos[0] - cxw, dy = near[i]->pos[1] - cyw;
        score += dx * dx + dy * dy;
      }
      int free = 0;
      for (int yy = std::max(0, y - check_penalty_radius); yy <= std::min(map_size_y - 1, y + check_penalty_radius); ++yy)
        for (int xx = std::max(0, x - check_penalty_radius); xx <= std::min(map_size_x - 1, x + check_penalty_radius);
             ++xx)
          if (legs->CanEnterCell(xx, yy)) ++free;
      if (free < available_penalty_threshold) score *= available_penalty;
      if (score > best) {
        best = score;
        bx = x;
        by = y;
      }
    }
  }
  if (bx >= 0 && best > escape_best_dist_threshold * danger) {
    legsMoveTo(this, RoutePoint{static_cast<int16_t>(bx), static_cast<int16_t>(by), 0}, 1);
    return;
  }
  // A map of 2 cells or less has no inner cell: flee to the first one.
  const int w = map_size_x - 2 > 0 ? map_size_x - 2 : 1, h = map_size_y - 2 > 0 ? map_size_y - 2 : 1;
  const int x = 1 + behaviourRand(427) % w;
  const int y = 1 + behaviourRand(427) % h;
  legsMoveTo(this, RoutePoint{static_cast<int16_t>(x), static_cast<int16_t>(y), 0}, 1);
}

namespace {
// The chain gun's burst display and its sounds: cosmetic, never read by the logic.
void chainGunDisplay(Robot* r) {
  if (r->chaingun_hit && ++r->chaingun_hit_frames > 15) r->chaingun_hit = 0;
  if (!r->chaingun_firing) {
    if (r->chaingun_stop_pending && platTicks() - r->chaingun_stop_tick > static_cast<uint32_t>(chaingun_delay)) {
      playSampleAt(96, 0, r->pos, 0, sound_attenuation, sound_start_volume, sound_stop_volume, 0.0f);
      r->chaingun_stop_pending = 0;
    }
    return;
  }
  r->chaingun_jitter[0] = static_cast<uint8_t>(r->chaingun_jitter[0] + chain_gun_rotation_speed - 4 + (cosmeticRand() & 7));
  r->chaingun_jitter[1] = static_cast<uint8_t>(r->chaingun_jitter[1] - (chain_gun_rotation_speed - 4 + (cosmeticRand() & 7)));
  if (++r->firing_frames >= shooting_frames_no) {
    r->chaingun_firing = 0;
    r->chaingun_stop_pending = 1;
    r->chaingun_stop_tick = platTicks();
  }
  if (chaingun_ricochet_time < 1) chaingun_ricochet_time = 1;
  if (cosmeticRand() % chaingun_ricochet_time == 0) {
    const int sample = (cosmeticRand() & 1) ? 94 : 95;
    playSampleAt(sample, 0, r->pos, 0, sound_attenuation, sound_start_volume, sound_stop_volume, 0.0f);
  }
}
}  // namespace

float headSeatHeight(const Robot* r, float z) {
  const PartDefinition* legsDef = r->legs ? r->legs->definition : nullptr;
  if (legsDef && legsDef->Desc == LEGS_DESC_CUBE) return z;
  const float legsPivot = legsDef ? legsDef->PivotZ : 0.0f;
  const float headPivot = r->head && r->head->definition ? r->head->definition->PivotZ : 0.0f;
  return z - legsPivot - headPivot;
}

void Robot::UpdateShotHeights() {
  // The head's seat as the drawing places it.
  head_height = headSeatHeight(this, pos[2]);
  const Animat* m = head->definition->model;
  pivot_top = m ? m->TopHeightAt(head_height, 0, 0) : head_height - 40.0f;
}

void Robot::Update() {
  if (to_be_removed) {
    debugLog("Returning as i am to be removed\n");
    return;
  }
  if (infection_sound) moveChannel(infection_sound, pos);
  if (caught) return;
  if (frozen_timer > 0) {
    --frozen_timer;
    return;
  }
  if (invulnerable_timer > 0) --invulnerable_timer;
  if (humanSide(this) && campaignItemFlag(ITEM_SECRET_SELF_REPAIR) && last_hit_frame + 1800 < static_cast<int32_t>(gLogicFrame) &&
      energy < max_energy)
    energy = std::min(max_energy, energy + 20);
  const int cx = positionCell(pos[0]), cy = positionCell(pos[1]);
  const bool inMap = isCellInMap(cx, cy);
  if (inMap && heldByOil(this, cx, cy)) {
    if (gLogicFrame % 32 == 0) TakeDamage(nullptr, 5);
    head->head_turn = static_cast<uint8_t>(behaviourRand(508) % 256);
    return;
  }
  if (disturbed_timer > 0) {
    --disturbed_timer;
    head->Update();
    head->head_turn = static_cast<uint8_t>(behaviourRand(516) % 256);
    return;
  }
  if (nuke_countdown > 0 && head->definition->Desc == HEAD_DESC_NUKE) {
    if (--nuke_countdown == 0) {
      netLogPrintf("%d/%d shooting NUKE at %f,%f,%f\n", owner, number, static_cast<double>(pos[0]),
                   static_cast<double>(pos[1]), static_cast<double>(pos[2]));
      head->ShootAtPoint(pos);
    }
    return;
  }
  if (rogue_timer > 0) {
    if (--rogue_timer == 0) {
      owner = saved_owner;
    } else if (behavior != BEH_SEEK_AND_DESTROY) {
      Robot* c = ChooseTarget();
      float v = 0.0f;
      if (!c) c = head->FindNearestEnemy(this, &v);
      if (c && c->id != target_id) OrderAttack(c);
    }
  }
  if (infected > 1 && inMap) SpreadInfection(cx, cy);
  if (infected != 0 && (gLogicFrame & 1)) {
    TakeDamage(nullptr, 2);
    if (to_be_removed) return;
  }
  legs->UpdateHeight();
  UpdateShotHeights();
  if (inMap && ((pos[2] > 5.0f && isAcid(cx, cy)) || tooDeepWater(this, cx, cy))) {
    legs->AbortMove();
    TakeDamage(nullptr, acid_damage);
    pos[2] = GetGroundHeight(pos[0], pos[1]);
    heading = static_cast<uint8_t>(heading + acid_dangle);
    // The spark is only for the eye: it follows the display's frames, never the logic's.
    if (gFrameCounter % 14 == 0) spawnExplosionBitmap(pos, 0);
    return;
  }
  UpdateEnemyList();
  chainGunDisplay(this);
  if (mine_timer > 0 && --mine_timer == 0) {
    ApplyDamage(nullptr, 10000000);
    playSampleAt(50, 0, pos, 0, sound_attenuation, sound_start_volume, sound_stop_volume, 0.0f);
    spawnRobotExplosion(this);
    return;
  }
  PushBlurGhost();
  // How many behaviour steps this frame runs is fixed here, before a booster taken below can change it.
  const int steps = speed_boosted ? 4 : 1;
  // The booster is looked for where the robot stands and taken from its legs' cell: while a diagonal
  // step passes the corner cell the two differ, and nothing lying on only one of them is taken.
  if (boosterKindAt(cx, cy) != BOOSTER_NONE) pickUpBooster(this, legs->cell.x, legs->cell.y);
  legs->StartQueuedMove();
  legs->ReturnToPost();
  head->Update();
  CheckCellTriggers();
  if (to_be_removed) debugLog("Uwaga - duze BUBU\n");
  if (splashes(this)) playSampleAt(SAMPLE_SPLASH, 0, pos, 0, sound_attenuation, sound_start_volume, sound_stop_volume, 0.0f);
  for (int i = 0; i < 3; ++i) prev_pos[i] = pos[i];
  for (int s = 0; s < steps; ++s) {
    if (to_be_removed) {
      debugLog("UWAGA! Jest BUBU\n");
      break;
    }
    // Robots removed earlier in this frame are let go at once, not at the end of the frame.
    if (pointed_id != 0) {
      const Robot* p = Pointed();
      if (!p || p->to_be_removed) pointed_id = 0;
    }
    if (target_id != 0) {
      const Robot* t = Target();
      if (!t || t->to_be_removed) target_id = 0;
    }
    if (behavior != BEH_SEEK_AND_DESTROY && behavior != BEH_DEFEND_SEEK) target_id = 0;
    const StepResult step = BehaviourStep();
    if (step == STEP_ENDS_UPDATE) return;
    if (to_be_removed) {
      debugLog("UWAGA! Jest BUBU 2\n");
      break;
    }
    // A step the machine did not walk still finishes the segment under way.
    if (step != STEP_FOLLOWED && legs->segment_walking) legs->FollowRoute();
    legs->Update();
    AimAndFire();
  }
}

void Robot::PushBlurGhost() {
  if (blur_synced != speed_boosted) {
    for (BlurGhost& g : blur_ring) g = BlurGhost{};
    blur_synced = speed_boosted;
  }
  if (!speed_boosted) return;
  if (--blur_index < 0) blur_index = BLUR_RING_SIZE - 1;
  BlurGhost& g = blur_ring[blur_index];
  g.x = pos[0];
  g.y = pos[1];
  g.z = pos[2];
  g.headAnimation = head->animation;
  g.legsAnimation = legs->animation;
  g.headFrame = static_cast<uint8_t>(head->frame);
  g.legsFrame = static_cast<uint8_t>(legs->frame);
  g.heading = heading;
  g.headHeading = static_cast<uint8_t>(heading + head->head_turn);
}

void Robot::SpreadInfection(int cx, int cy) {
  const int r = infector_infect_range;
  const int x0 = std::max(0, cx - r), x1 = std::min(map_size_x - 1, cx + r);
  const int y0 = std::max(0, cy - r), y1 = std::min(map_size_y - 1, cy + r);
  for (int layer = 0; layer < 2; ++layer)
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        Robot* o = RobotMap[layer][y][x];
        // A robot without an owner of its own (a rogue) infects anyone near it.
        if (!o || o == this || o->infected != 0 || (owner >= 0 && o->owner != owner)) continue;
        o->infected = infected - 1;
      }
}

Robot::StepResult Robot::BehaviourStep() {
  switch (behavior) {
    case BEH_IDLE:
      if (++behavior_timer > 29) {
        behavior_timer = behaviourRand(800) % 30;
        lookForEnemies(this);
      }
      return STEP_STOOD;
    case BEH_WALK:
      ++behavior_timer;
      legs->FollowRoute();
      if (reorder_countdown >= 1 && --reorder_countdown == 0) legsMoveTo(this, legs->goal, 1);
      if (behavior_timer > 29) {
        behavior_timer = behaviourRand(816) % 30;
        lookForEnemies(this);
      }
      return STEP_FOLLOWED;
    case BEH_ESCAPE:
      PlanEscape();
      return STEP_FOLLOWED;
    case BEH_SEEK_AND_DESTROY:
    case BEH_DEFEND_SEEK:
      return SeekStep();
    case BEH_DEFEND:
      ++behavior_timer;
      legs->FollowRoute();
      if (behavior_timer > 29) {
        if (!legsFollowsRoute(this) && (legs->cell.x != defended_cell[0] || legs->cell.y != defended_cell[1]))
          legsMoveTo(this, RoutePoint{static_cast<int16_t>(defended_cell[0]), static_cast<int16_t>(defended_cell[1]), 0}, 1);
        lookForEnemies(this);
        behavior_timer = behaviourRand(842) % 30;
      }
      return STEP_FOLLOWED;
    case BEH_FIND_AND_SHOOT_GROUND: {
      legs->FollowRoute();
      if (++behavior_timer > 60) {
        behavior_timer = behaviourRand(933) % 60;
        float d2 = 0.0f;
        const bool ok = groundShotPossible(this, &d2);
        lookForEnemies(this);
        if (d2 < head->GetShootRange() && ok && legsMayStop(this)) {
          legs->StopWalk();
          behavior = BEH_TARGET_GROUND;
          legs->AbortMove();
        } else if (!legsFollowsRoute(this)) {
          legsMoveTo(this, cellOf(ground_target[0], ground_target[1]), legs->rerouted ? 100 : 101);
          if (!legsFollowsRoute(this)) behavior = BEH_IDLE;
        }
      }
      return STEP_FOLLOWED;
    }
    case BEH_TARGET_GROUND: {
      legs->FollowRoute();
      SetPointedRobot(nullptr);
      const int a = headingTo(pos[0], pos[1], ground_target[0], ground_target[1]);
      const int n = head->GetTurnSpeed();
      if (angleDistance256(a, heading + head->head_turn) < targetting_tollerancy) {
        behavior = BEH_SHOOT_GROUND;
      } else if (head->definition->Desc == HEAD_DESC_BODY_TURN) {
        heading = static_cast<uint8_t>(turnSteps(static_cast<uint8_t>(heading + head->head_turn), a, n) - head->head_turn);
      } else {
        head->head_turn = static_cast<uint8_t>(turnSteps(static_cast<uint8_t>(heading + head->head_turn), a, n) - heading);
      }
      return STEP_FOLLOWED;
    }
    case BEH_SHOOT_GROUND: {
      legs->FollowRoute();
      if (!head->CanShootNow()) return STEP_FOLLOWED;
      float d2 = 0.0f;
      if (!groundShotPossible(this, &d2)) {
        OrderShootGround(cellOf(ground_target[0], ground_target[1]));
        return STEP_FOLLOWED;
      }
      const float point[4] = {ground_target[0], ground_target[1], GetGroundHeight(ground_target[0], ground_target[1]),
                              ground_target[3]};
      netLogPrintf("%d/%d shooting %s at %f,%f,%f my_z2 = %f frame = %d,%d\n", owner, number,
                   languageText(head->definition->Desc),
                   static_cast<double>(point[0]), static_cast<double>(point[1]), static_cast<double>(point[2]),
                   static_cast<double>(pivot_top), legs->frame, head->frame);
      if (!head->ShootAtPoint(point)) {
        SetIdle();  // which also ends the route
        legs->StopWalk();
      } else {
        countShot(this);
      }
      head->StartReload();
      return STEP_FOLLOWED;
    }
    default:
      return STEP_STOOD;
  }
}

Robot::StepResult Robot::SeekStep() {
  Robot* t = Target();
  if (!t) {
    if (behavior == BEH_DEFEND_SEEK) behavior = BEH_DEFEND;
    else if (target_engaged == 0) OrderMove(last_target_cell);
    else SetIdle();
    return STEP_STOOD;
  }
  legs->FollowRoute();
  last_target_cell = legsCellOf(t);
  ++behavior_timer;
  if (behavior == BEH_DEFEND_SEEK) {
    const float dx = t->pos[0] - static_cast<float>(defended_cell[0] * 200 + 100);
    const float dy = t->pos[1] - static_cast<float>(defended_cell[1] * 200 + 100);
    if (t->head->GetShootRange() < dx * dx + dy * dy) behavior = BEH_DEFEND;
  }
  if (behavior_timer <= 30) return STEP_FOLLOWED;
  behavior_timer = behaviourRand(880) % 30;
  if (rogue_timer <= 0) {
    SetPointedRobot(ChooseTarget());
    if (pointed_id == target_id) target_engaged = 1;
  } else {
    Robot* e = FindNearestVisibleEnemy();
    if (e && e->id != target_id) {
      OrderAttack(e);
      return STEP_ENDS_UPDATE;
    }
  }
  const float d2 = DistanceSq(t);
  // Only a computer's robot in a game without network re-plans while it already aims at its target.
  if (static_cast<float>(last_target_dist2) < d2 &&
      (t->id != pointed_id || (!gNetworkGame && owner != human_player_nr))) {
    legsMoveTo(this, legsCellOf(t), legs->rerouted ? 100 : 101);
    if (pointed_id != target_id && !legsFollowsRoute(this)) {
      netLogPrintf("123\n");
      SetIdle();
    }
  }
  last_target_dist2 = static_cast<int32_t>(std::nearbyint(d2));
  return STEP_FOLLOWED;
}
