// Targeting: the enemy list, the choice of the aimed robot, the aiming and firing step, distances.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "robots/robot.h"
#include "robots/robot_head.h"
#include "robots/robot_index.h"
#include "robots/player.h"
#include "battlefield/grid.h"
#include "battlefield/level_data.h"
#include "core/adjust.h"
#include "core/console.h"
#include "core/lang.h"
#include "core/startup.h"
#include "logic/net_log.h"

int32_t targetting_tollerancy = 0, show_robot_sight = 0;
float oil_threshold = 0.0f;
static IntAdjustable adj_targetting_tollerancy("targetting_tollerancy", &targetting_tollerancy);
static IntAdjustable adj_show_robot_sight("show_robot_sight", &show_robot_sight);
static FloatAdjustable adj_oil_threshold("oil_threshold", &oil_threshold);

namespace {
constexpr int HEAD_DESC_BODY_TURN = 116;
constexpr uint8_t ENTRY_VISIBLE = 1, ENTRY_UNSEEN = 2, ENTRY_PRESENT = 4;

bool humanControlled(const Robot* r) { return gNetworkGame || r->owner == human_player_nr; }

const char* headName(const Robot* r) { return languageText(r->head->definition->Desc); }

void countShot(const Robot* r) {
  if (r->owner == human_player_nr) ++gHumanShots;
  else ++gOtherShots;
}
}  // namespace

int angleDistance256(int a, int b) {
  const int d = std::abs((a & 255) - (b & 255));
  return d < 256 - d ? d : 256 - d;
}

uint8_t turnSteps(uint8_t c, int a, int n) {
  for (int i = 0; i < n; ++i) {
    if (c == (a & 255)) break;
    c = static_cast<uint8_t>(angleDistance256(a, c - 1) < angleDistance256(a, c + 1) ? c - 1 : c + 1);
  }
  return c;
}

int headingTo(float fromX, float fromY, float toX, float toY) {
  const double a = std::atan2(static_cast<double>(toY - fromY), static_cast<double>(toX - fromX));
  return static_cast<int>(std::nearbyint(a * 128.0 / M_PI)) & 255;
}

bool Robot::IsStuckInOil() const {
  if (std::fabs(pos[2] - GetGroundHeight(pos[0], pos[1])) >= oil_threshold) return false;
  const int cx = static_cast<int>(std::nearbyint(pos[0])) / 200;
  const int cy = static_cast<int>(std::nearbyint(pos[1])) / 200;
  if (!isCellInMap(cx, cy) || !hasOil(cx, cy)) return false;
  // A player's own slick does not hold its robots; a robot under a foreign owner has no bit.
  return owner < 0 || owner >= 8 || !(OilSlickBits[cy][cx] & (1u << owner));
}

float Robot::Distance(const Robot* other) const {
  ROBOT_ASSERT(other);
  return std::sqrt(DistanceSq(other));
}

namespace {
// The robots of other owners within range of `self`, in robot-list order. The list runs from the newest
// robot to the oldest (ids descend along it), so the index's candidates sorted by id give that order.
std::vector<Robot*> gInRange;

void collectInRange(const Robot* self, float range) {
  gInRange.clear();
  if (robotIndexNear(self->pos[0], self->pos[1], range, &gInRange)) {
    size_t kept = 0;
    for (Robot* r : gInRange)
      if (r->owner != self->owner && self->DistanceSq(r) < range) gInRange[kept++] = r;
    gInRange.resize(kept);
    std::sort(gInRange.begin(), gInRange.end(), [](const Robot* a, const Robot* b) { return a->id > b->id; });
  } else {
    for (Robot* r = gRobots; r; r = r->next)
      if (r->owner != self->owner && self->DistanceSq(r) < range) gInRange.push_back(r);
  }
#ifndef NDEBUG
  // Checked builds walk the whole list too: the index must give exactly its robots in its order.
  size_t n = 0;
  bool same = true;
  for (Robot* r = gRobots; r; r = r->next)
    if (r->owner != self->owner && self->DistanceSq(r) < range) same = same && n < gInRange.size() && gInRange[n++] == r;
  if (!same || n != gInRange.size()) quitOnError("The robot index disagrees with the robot list\n");
#endif
}

// The entries of an enemy list by robot, so that each robot in range finds its entry without a walk of the
// list: the first entry of the robot, as the walk finds it. Only looked up, never walked, so the pointer
// values never decide an order.
class EntryFinder {
 public:
  // The table is filled on the first question: most robots have no robot in range at all.
  EntryFinder(const EnemyListEntry* entries, int count) : entries_(entries), count_(count) {}
  void Add(const Robot* r, int index) {
    if (!built_) Build();
    Insert(r, index);
  }
  // The index of r's first entry, or -1.
  int Find(const Robot* r) {
    if (!built_) Build();
    for (int s = SlotOf(r); slots_[s].robot; s = (s + 1) & (SLOTS - 1))
      if (slots_[s].robot == r) return slots_[s].index;
    return -1;
  }

 private:
  void Build() {
    built_ = true;
    for (auto& slot : slots_) slot = {nullptr, 0};
    for (int i = 0; i < count_; ++i) Insert(entries_[i].robot, i);
  }
  void Insert(const Robot* r, int index) {
    int s = SlotOf(r);
    while (slots_[s].robot && slots_[s].robot != r) s = (s + 1) & (SLOTS - 1);
    if (!slots_[s].robot) slots_[s] = {r, index};
  }
  // At least twice the list's room, so the probe runs stay short and a free slot always remains.
  static constexpr int SLOT_BITS = 6;
  static constexpr int SLOTS = 1 << SLOT_BITS;
  static_assert(SLOTS >= 2 * ENEMY_LIST_SIZE, "room for every entry and free slots");
  static int SlotOf(const Robot* r) {
    const uint64_t v = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(r)) * 0x9E3779B97F4A7C15ull;
    return static_cast<int>(v >> (64 - SLOT_BITS));
  }
  struct Entry {
    const Robot* robot;
    int index;
  };
  const EnemyListEntry* entries_;
  int count_;
  bool built_ = false;
  Entry slots_[SLOTS];
};
}  // namespace

void Robot::UpdateEnemyList() {
  const int range = static_cast<int>(std::nearbyint(head->GetShootRange()));
  for (int i = 0; i < enemy_count; ++i) enemies[i].flags &= static_cast<uint8_t>(~ENTRY_PRESENT);
  collectInRange(this, static_cast<float>(range));
  EntryFinder entries(enemies, enemy_count);
  for (Robot* r : gInRange) {
    assertRobot(r, ROBOT_MODULE, __LINE__, "other");
    const float d2 = DistanceSq(r);
    const int i = entries.Find(r);
    if (i >= 0) {
      enemies[i].flags |= ENTRY_PRESENT;
      enemies[i].distance = d2;
    } else if (enemy_count < ENEMY_LIST_SIZE) {
      entries.Add(r, enemy_count);
      enemies[enemy_count++] = EnemyListEntry{r, 0xFFFFFFFFu, d2, ENTRY_PRESENT};
    } else {
      consolePrintf("maximum number of robots exceeded\n");
    }
  }
  for (int i = 0; i < enemy_count;) {
    if (enemies[i].flags & ENTRY_PRESENT) {
      ++i;
      continue;
    }
    enemies[i] = enemies[--enemy_count];
  }
  head->ScanEnemies(enemies, enemy_count);
  if (show_robot_sight && selected) {
    for (Robot* r = gRobots; r; r = r->next) {
      r->frozen_timer = 0;
      r->draw.sightMark = 0;
    }
    for (int i = 0; i < enemy_count; ++i) {
      if (enemies[i].flags & ENTRY_VISIBLE) enemies[i].robot->frozen_timer = 10000;
      if (enemies[i].flags & ENTRY_UNSEEN) enemies[i].robot->draw.sightMark = 1;
    }
  }
}

namespace {
// The nearest entry with the visible bit that the head may target, in list order (a later entry must be
// strictly nearer); robots with catalogue head 10 are skipped when asked.
Robot* nearestVisible(Robot* self, bool skipHead10) {
  Robot* best = nullptr;
  float bestD = 1e10f;
  for (int i = 0; i < self->enemy_count; ++i) {
    const EnemyListEntry& e = self->enemies[i];
    if (!(e.flags & ENTRY_VISIBLE) || self->head->IsUntargetable(e.robot)) continue;
    if (skipHead10 && e.robot->head->definition->catalogueIndex == 10) continue;
    if (e.distance < bestD) {
      bestD = e.distance;
      best = e.robot;
    }
  }
  return best;
}
}  // namespace

Robot* Robot::ChooseTarget() {
  if (passive) return nullptr;
  Robot* t = Target();
  for (int i = 0; t && i < enemy_count; ++i)
    if ((enemies[i].flags & ENTRY_VISIBLE) && enemies[i].robot == t) return t;
  return nearestVisible(this, false);
}

Robot* Robot::FindNearestVisibleEnemy() { return passive ? nullptr : nearestVisible(this, false); }

Robot* Robot::FindNearestEnemyExceptHead10() { return passive ? nullptr : nearestVisible(this, true); }

bool Robot::SetPointedRobot(Robot* r) {
  if (!humanControlled(this)) pointed_id = 0;
  const uint32_t rid = r ? r->id : 0;
  if (rid == pointed_id) return head->CanRetarget();
  if (head->CanRetarget() || !r || rid == target_id) pointed_id = rid;
  return head->CanRetarget();
}

void Robot::AimAndFire() {
  Robot* p = Pointed();
  if (p && p->id != target_id && camouflaged) {
    pointed_id = 0;
    p = nullptr;
  }
  if (!p) {
    if (behavior != BEH_TARGET_GROUND && behavior != BEH_SHOOT_GROUND && head->IsReloaded())
      head->head_turn = turnSteps(head->head_turn, 0, head->GetTurnSpeed());
    return;
  }
  const int a = headingTo(pos[0], pos[1], p->pos[0], p->pos[1]);
  const bool bodyTurn = head->definition->Desc == HEAD_DESC_BODY_TURN;
  const int tolerance = bodyTurn ? 64 : targetting_tollerancy;
  if (angleDistance256(a, heading + head->head_turn) < tolerance) {
    if (!head->CanShootNow() || !head->CanSeeRobot(p)) return;
    const float d2 = DistanceSq(p);
    if (!(d2 < head->GetShootRange())) return;
    netLogPrintf("%d/%d shooting %s at %d/%d at %f,%f,%f my_z2 = %f my_z1 = %f frame = %d,%d\n", owner, number,
                 headName(this), p->owner, p->number, static_cast<double>(p->pos[0]), static_cast<double>(p->pos[1]),
                 static_cast<double>(p->pos[2]), static_cast<double>(pivot_top), static_cast<double>(head_height),
                 legs->frame, head->frame);
    const bool fired = head->ShootAtRobot(p);
    if (!fired && p->id == target_id) {
      SetIdle();  // which also ends the route
      legs->StopWalk();
    } else if (fired) {
      countShot(this);
    }
    head->StartReload();
  } else if (!bodyTurn) {
    head->head_turn = static_cast<uint8_t>(turnSteps(static_cast<uint8_t>(heading + head->head_turn), a,
                                                     head->GetTurnSpeed()) -
                                           heading);
  }
}

void Robot::PostUpdate() {
  for (int i = 0; i < enemy_count;) {
    if (!enemies[i].robot->to_be_removed) {
      ++i;
      continue;
    }
    enemies[i] = enemies[--enemy_count];
  }
  const Robot* t = Target();
  if (!t || t->to_be_removed) target_id = 0;
  Robot* p = Pointed();
  if (pointed_id != 0 && (!p || p->to_be_removed || !head->CanTarget(p))) SetPointedRobot(nullptr);
  head->PostUpdate();
  legs->PostUpdate();
  legs->PostUpdate();
}
