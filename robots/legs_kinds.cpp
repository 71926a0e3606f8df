// The walking styles (an animation that counts up, two walk cycles) and the ordinary leg kinds built
// on them: masks, walking sounds and their few overrides.
#include <cmath>
#include <cstring>

#include "battlefield/grid.h"
#include "core/console.h"
#include "core/tables.h"
#include "logic/logic_loop.h"
#include "robots/legs.h"
#include "robots/legs_special.h"
#include "robots/robot.h"

void SimpleLegs::ContinueWalk(bool standStill) {
  float speed = 0.0f;
  int steps = 0;
  GetCellSpeed(&speed, &steps);
  for (int i = 0; i < steps; ++i) {
    ++frame;
    StepAlongHeading(speed, standStill);
  }
}

void OrvikLegs::StartWalk() {
  if (frame == 0) frame = start_frame;
}

void OrvikLegs::ContinueWalk(bool standStill) { CycleWalk(loop_start, loop_end, standStill); }

void RecoilLegs::ContinueWalk(bool standStill) { CycleWalk(loop_start, loop_end, standStill); }

void RobotLegs::CycleWalk(int32_t loopStart, int32_t loopEnd, bool standStill) {
  float speed = 0.0f;
  int steps = 0;
  GetCellSpeed(&speed, &steps);
  for (int i = 0; i < steps; ++i) {
    ++frame;
    // Unsigned: a frame past the cycle (or below 0) from a stored robot snaps back to the start too.
    if (static_cast<uint32_t>(frame) >= static_cast<uint32_t>(loopEnd)) frame = loopStart;
    StepAlongHeading(speed, standStill);
  }
}

namespace {
// Every second call steps the cycle once: the legs keep stepping slowly while the robot turns in place.
template <class Legs>
void stepWhileTurning(Legs* l) {
  const int32_t before = l->turn_steps++;
  if (before % 2 != 0) return;
  ++l->frame;
  // As the walk cycle: unsigned, so a frame past the cycle (or below 0) comes back to its start.
  if (static_cast<uint32_t>(l->frame) >= static_cast<uint32_t>(l->loop_end)) l->frame = l->loop_start;
}

// An ordinary kind: its class identity, walking sample (0 silent) and walk mask.
template <class Base, int Id, int Sample, uint32_t Mask = LEGS_DEFAULT_MASK>
class OrdinaryLegs : public Base {
 public:
  OrdinaryLegs(LegsDefinition* d, const char* n) : Base(d, n) {
    this->walk_sample = Sample;
    this->walk_mask = Mask;
  }
  int GetClassId() const override { return Id; }
};

using Legs_Caterpillar = OrdinaryLegs<SimpleLegs, 30, 77>;
using Legs_4Tires = OrdinaryLegs<SimpleLegs, 31, 75>;
using Legs_Spider = OrdinaryLegs<SimpleLegs, 33, 78>;
using Legs_JetCar = OrdinaryLegs<SimpleLegs, 34, 0>;
using Legs_4Legs = OrdinaryLegs<OrvikLegs, 28, 123, 0x1920001>;

class Legs_Amphibian : public OrdinaryLegs<SimpleLegs, 32, 76, 0x900001> {
 public:
  Legs_Amphibian(LegsDefinition* d, const char* n) : OrdinaryLegs(d, n) {
    consolePrintf("setting walk mask to %d\n", static_cast<int>(walk_mask));
  }
  void UpdateHeight() override {
    RobotLegs::UpdateHeight();
    const int x = worldToCell(robot->pos[0]), y = worldToCell(robot->pos[1]);
    if (isWater(x, y) && robot->pos[2] >= max_amphibian_level)
      robot->pos[2] = (1.0f + gSinTable[(2u * gLogicFrame) & 255u]) * amphibian_amplitude + max_amphibian_level;
  }
};

// Not a registered class: it keeps the identity of the plain walking style.
class Legs_Snail : public SimpleLegs {
 public:
  using SimpleLegs::SimpleLegs;
  void ContinueWalk(bool standStill) override {
    float speed = 0.0f;
    int steps = 0;
    GetCellSpeed(&speed, &steps);
    for (int i = 0; i < steps; ++i) {
      ++frame;
      if (frame == snail_frame_count) frame = 0;  // back to 0 when it reaches the count
      if (frame >= snail_walk_start && frame <= snail_walk_end) StepAlongHeading(snail_speed, standStill);
    }
  }
};

class Legs_2LegsA : public OrdinaryLegs<OrvikLegs, 27, 121> {
 public:
  using OrdinaryLegs::OrdinaryLegs;
  void StepAnimation() override { stepWhileTurning(this); }
};

class Legs_2LegsB : public OrdinaryLegs<RecoilLegs, 29, 122> {
 public:
  Legs_2LegsB(LegsDefinition* d, const char* n) : OrdinaryLegs(d, n) {
    loop_start = 11;
    loop_end = 50;
  }
  void StepAnimation() override { stepWhileTurning(this); }
};

constexpr float ALIEN_CRUSH_RANGE_SQ = 122500.0f;
constexpr int ALIEN_CRUSH_DAMAGE = 100000;

class Legs_Alien : public Legs_2LegsB {
 public:
  Legs_Alien(LegsDefinition* d, const char* n) : Legs_2LegsB(d, n) {
    loop_start = 0;
    loop_end = 521;
  }
  bool IsPushable() override { return false; }
  bool IsFlying() override { return false; }
  void Update() override {
    RobotLegs::Update();
    // Every cell of the block is crushed: a robot walking a segment holds up to three of them and takes
    // the blow once for each (a dying robot only hears the later ones).
    for (int y = cell.y - 2; y <= cell.y + 2; ++y)
      for (int x = cell.x - 2; x <= cell.x + 2; ++x) {
        if (!isCellInMap(x, y)) continue;
        Robot* other = RobotMap[0][y][x];
        if (!other || other == robot || other->owner == robot->owner) continue;
        if (robot->DistanceSq(other) >= ALIEN_CRUSH_RANGE_SQ) continue;
        other->TakeDamage(nullptr, ALIEN_CRUSH_DAMAGE);
      }
  }
};

template <class L>
RobotLegs* make(LegsDefinition* d, const char* n) {
  return new L(d, n);
}
struct LegsKind {
  const char* name;
  RobotLegs* (*create)(LegsDefinition*, const char*);
};
const LegsKind kKinds[] = {
    {"Legs_2LegsA", make<Legs_2LegsA>},       {"Legs_4Legs", make<Legs_4Legs>},
    {"Legs_Caterpillar", make<Legs_Caterpillar>}, {"Legs_4Tires", make<Legs_4Tires>},
    {"Legs_Amphibian", make<Legs_Amphibian>}, {"Legs_Snail", make<Legs_Snail>},
    {"Legs_2LegsB", make<Legs_2LegsB>},       {"Legs_Spider", make<Legs_Spider>},
    {"Legs_JetCar", make<Legs_JetCar>},       {"Legs_Alien", make<Legs_Alien>},
    {"Legs_Kangaroo", make<Legs_Kangaroo>},   {"Legs_Propeller", make<Legs_Propeller>},
    {"Legs_Teleport", make<Legs_Teleport>},   {"Legs_JetPack", make<Legs_JetPack>},
    {"Legs_Hovercraft", make<Legs_Hovercraft>}, {"Legs_Antigrav", make<Legs_Antigrav>},
    {"Legs_Cube", make<Legs_Cube>},
};
}  // namespace

RobotLegs* createLegsOfClass(LegsDefinition* def, const char* className) {
  for (const LegsKind& k : kKinds)
    if (std::strcmp(k.name, className) == 0) return k.create(def, k.name);
  return nullptr;
}
