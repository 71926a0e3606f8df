// Robots, heads and legs through the archive: their Serialize functions and the factories that make
// blank objects of each class for restoring.
#include "robots/archive.h"
#include "robots/heads_area.h"
#include "robots/heads_beams.h"
#include "robots/legs.h"
#include "robots/legs_special.h"
#include "robots/robot.h"

#include <utility>

namespace {
constexpr int CLASS_ROBOT = 1;
constexpr int CLASS_ROBOT_PART = 5;
constexpr int CLASS_ROBOT_LEGS = 6;
constexpr int CLASS_ROBOT_HEAD = 7;
constexpr size_t HEAD_BLOCK_SIZE = 44;
constexpr size_t LEGS_BLOCK_SIZE = 104;
// The robot's state from group to deleted (with the drawing state the logic keeps), then its id.
constexpr size_t ROBOT_BLOCK_SIZE = 780;

Robot* readRobotReference(Archive& ar) { return static_cast<Robot*>(ar.CheckClass(ar.ReadObject(), CLASS_ROBOT)); }

void routePoint(ArchiveBlock& b, RoutePoint& p) {
  b.I16(p.x);
  b.I16(p.y);
  b.I32(p.steps);
}

void aiData(ArchiveBlock& b, Archive& ar, AiData*& data) {
  uint8_t present = data != nullptr;
  b.U8(present);
  AiData blank(0.0f, 0.0f);
  if (!ar.IsStoring() && present && !data) data = new AiData(0.0f, 0.0f);
  AiData& d = data ? *data : blank;
  for (int32_t* v : {&d.startX, &d.startY, &d.phase, &d.producer, &d.targetX, &d.targetY}) b.I32(*v);
}
}  // namespace

void RobotPart::Serialize(Archive& ar) {
  if (ar.IsStoring()) {
    ar.WriteInt(definition ? definition->catalogueIndex : -1);
    ar.WriteInt(animation);
    ar.WriteInt(frame);
    ar.WriteObject(robot);
    return;
  }
  const int32_t index = ar.ReadInt();
  // A head takes its definition from the head table, legs from the legs table, never the other way.
  const bool head = IsKindOf(CLASS_ROBOT_HEAD), legs = IsKindOf(CLASS_ROBOT_LEGS);
  PartDefinition* def = nullptr;
  if (!legs && isValidHeadIndex(index)) def = gHeadDefs[index];
  else if (!head && index >= LEGS_INDEX_BASE && isValidLegsIndex(index - LEGS_INDEX_BASE))
    def = gLegsDefs[index - LEGS_INDEX_BASE];
  if (!def && !ar.Failed()) ar.Fail("Serialized part names no catalogue entry %d\n", index);
  definition = def;
  model = def ? def->model : nullptr;
  animation = static_cast<uint8_t>(ar.ReadInt());
  frame = ar.ReadInt();
  robot = readRobotReference(ar);
}

void RobotHead::Serialize(Archive& ar) {
  RobotPart::Serialize(ar);
  ArchiveBlock b(ar, HEAD_BLOCK_SIZE);
  b.U8(spare);
  b.U8(head_turn);
  b.U8(head_flag);
  b.U8(aiming);
  for (float& v : aim_point) b.F32(v);
  for (int32_t* v : {&reload, &reload_total, &anim_length, &after_shot, &scan_countdown, &hold}) b.I32(*v);
  b.Finish();
}

void Head_Infector::Serialize(Archive& ar) {
  RobotHead::Serialize(ar);
  int32_t word = toggle;
  ar.SerializeInt(word);
  toggle = static_cast<uint8_t>(word);
}

void RobotLegs::Serialize(Archive& ar) {
  RobotPart::Serialize(ar);
  ArchiveBlock b(ar, LEGS_BLOCK_SIZE);
  b.Spare8();
  b.U8(stop_requested);
  b.Spare8();
  b.Spare8();
  for (int32_t* v : {&layer, &segment_walking, &queued_x, &queued_y, &queued_mode, &shown_count}) b.I32(*v);
  b.U32(sound_channel);
  b.I32(walk_sample);
  b.Spare32();
  b.U8(stopped);
  b.Spare8();
  b.Spare8();
  b.Spare8();
  for (RoutePoint* p : {&cell, &segment_from, &segment_corner, &segment_to, &goal}) routePoint(b, *p);
  for (int32_t* v : {&cur_route, &route_length, &seg_start}) b.I32(*v);
  b.Spare8();
  for (uint8_t* v : {&rerouted, &wait_count, &segments_since_plan}) b.U8(*v);
  b.I32(shown);
  b.Finish();
  if (ar.IsStoring()) return;
  // The channel was the writer's: stopping it when this copy goes would silence the robot it came from.
  sound_channel = 0;
  // Values that index the grids and the route store.
  if ((layer != 0 && layer != 1) || cur_route >= LEGS_ROUTE_SIZE || route_length < 0 ||
      route_length > LEGS_ROUTE_SIZE) {
    ar.Fail("Serialized legs out of range (layer %d, route %d of %d)\n", layer, cur_route, route_length);
    layer = 0;
    cur_route = -1;
    route_length = 0;
  }
}

void OrvikLegs::Serialize(Archive& ar) {
  RobotLegs::Serialize(ar);
  for (int32_t* v : {&loop_start, &loop_end, &start_frame}) ar.SerializeInt(*v);
}

void RecoilLegs::Serialize(Archive& ar) {
  RobotLegs::Serialize(ar);
  for (int32_t* v : {&loop_start, &loop_end}) ar.SerializeInt(*v);
}

void Legs_Cube::Serialize(Archive& ar) {
  RobotLegs::Serialize(ar);
  if (ar.IsStoring()) return;
  // The roll is not stored: it runs between the ends of the segment under way, which are.
  roll_from = segment_from;
  roll_to = segment_to;
  roll_pause = 0;
}

void Legs_Teleport::Serialize(Archive& ar) {
  RobotLegs::Serialize(ar);
  ar.SerializeInt(teleport_timeout);
}

void Robot::Serialize(Archive& ar) {
  serializeVector(ar, ground_target);
  serializeVector(ar, pos);
  serializeVector(ar, prev_pos);
  if (ar.IsStoring()) {
    ar.WriteObject(prev);
    ar.WriteObject(next);
    ar.WriteObject(Target());
    ar.WriteObject(nullptr);  // reserved
    ar.WriteObject(Pointed());
    ar.WriteObject(head);
    ar.WriteObject(legs);
  } else {
    prev = readRobotReference(ar);
    next = readRobotReference(ar);
    Robot* target = readRobotReference(ar);
    readRobotReference(ar);
    Robot* pointed = readRobotReference(ar);
    head = static_cast<RobotHead*>(ar.CheckClass(ar.ReadObject(), CLASS_ROBOT_HEAD));
    legs = static_cast<RobotLegs*>(ar.CheckClass(ar.ReadObject(), CLASS_ROBOT_LEGS));
    // The robot owns its parts (its destructor frees them); a part that two robots name is refused.
    auto adopt = [&ar](auto*& part) {
      if (!part || ar.Adopt(part)) return;
      ar.Fail("Serialized robot part belongs to another robot\n");
      part = nullptr;
    };
    adopt(head);
    adopt(legs);
    // Other robots are remembered by id, known once they are read in full.
    ar.AfterReading([this, target, pointed, &ar] {
      target_id = target ? target->id : 0;
      pointed_id = pointed ? pointed->id : 0;
      // A part read from the stream first has no robot yet when its robot names it, so whose it is can be
      // told only now: one that names another robot would act for a robot that may already be gone.
      if ((head && head->robot != this) || (legs && legs->robot != this))
        ar.Fail("Serialized robot part belongs to another robot\n");
    });
  }
  ArchiveBlock b(ar, ROBOT_BLOCK_SIZE);
  b.I32(group);
  for (uint8_t* v : {&to_be_removed, &spotted, &dying}) b.U8(*v);
  b.I32(reorder_countdown);
  b.F32(head_height);
  b.F32(pivot_top);
  b.U8(draw.visible);
  b.U8(selected);
  b.I32(frozen_timer);
  b.I8(teleport_phase);
  b.U8(stop_counter);
  for (uint8_t& v : chaingun_jitter) b.U8(v);
  b.U8(draw.teleportSpin);
  b.Spare8();
  b.Spare8();
  b.Spare8();
  b.I32(number);
  b.I32(owner);
  for (float& v : ground_target) b.F32(v);
  for (int32_t* v : {&behavior, &behavior_timer, &last_target_dist2}) b.I32(*v);
  aiData(b, ar, ai_data);
  for (float& v : pos) b.F32(v);
  for (float& v : prev_pos) b.F32(v);
  b.U8(heading);
  for (int32_t* v : {&booster, &price, &energy, &max_energy, &passive, &shield}) b.I32(*v);
  for (uint8_t* v : {&speed_boosted, &blur_synced, &boostered, &caught}) b.U8(*v);
  for (int32_t* v : {&oil_slot, &oil_amount, &defended_cell[0], &defended_cell[1], &mine_timer}) b.I32(*v);
  b.U8(infected);
  b.Spare8();
  b.Spare8();
  b.Spare8();
  for (uint8_t* v : {&chaingun_hit, &chaingun_firing, &chaingun_stop_pending}) b.U8(*v);
  b.U32(chaingun_stop_tick);
  b.I32(chaingun_hit_frames);
  b.I32(firing_frames);
  for (BlurGhost& g : blur_ring) {
    for (float* v : {&g.x, &g.y, &g.z}) b.F32(*v);
    for (uint8_t* v : {&g.headAnimation, &g.legsAnimation, &g.headFrame, &g.legsFrame, &g.heading, &g.headHeading})
      b.U8(*v);
  }
  b.I32(blur_index);
  b.U8(draw.brakeLightsOn);
  b.U8(deleted);
  b.U32(id);
  b.Finish();
  if (ar.IsStoring()) return;
  // Values that index tables: the behaviour names and the blur ring.
  if (behavior < BEH_IDLE || behavior > BEH_SHOOT_GROUND || blur_index < 0 || blur_index >= BLUR_RING_SIZE) {
    ar.Fail("Serialized robot out of range (behaviour %d, blur %d)\n", behavior, blur_index);
    behavior = BEH_IDLE;
    blur_index = 0;
  }
  // Only the cube folds: a save of an earlier build may hold a walking counter for other legs, which
  // would show them as the cube for good.
  if (legs && !(legs->definition && legs->definition->Desc == 215)) stop_counter = 30;
}

namespace {
// Kinds the registry does not know (the cube, the snail, the antigravity and alien legs, the alien head)
// are stored under the registered class they are built on. The catalogue entry that opens a part's data
// names its kind, so the part comes back as that kind: a cube made as bare legs would end the program at
// its first move order. Null with the archive failed when the entry's kind is stored under another class;
// null alone when the index names no entry (the part's own reading refuses it).
RobotPart* catalogueKind(Archive& ar, int id) {
  const bool head = serializableClassIsKindOf(id, CLASS_ROBOT_HEAD);
  if (!head && !serializableClassIsKindOf(id, CLASS_ROBOT_LEGS)) return nullptr;
  const int32_t index = ar.PeekInt(-1);
  PartDefinition* def = nullptr;
  if (head && isValidHeadIndex(index)) def = gHeadDefs[index];
  else if (!head && index >= LEGS_INDEX_BASE && isValidLegsIndex(index - LEGS_INDEX_BASE))
    def = gLegsDefs[index - LEGS_INDEX_BASE];
  if (!def) return nullptr;
  RobotPart* part = nullptr;
  if (head) part = createHeadOfClass(nullptr, def->Class);
  else part = createLegsOfClass(nullptr, def->Class);
  if (part && part->GetClassId() == id) return part;
  const SerializableClassEntry* entry = findSerializableClass(id);
  ar.Fail("Serialized part of class %s names catalogue entry %d of class %s\n", entry ? entry->className : "?", index,
          def->Class);
  delete part;
  return nullptr;
}

// A blank part for restoring: the kind its catalogue entry names, else one of the registered class, made
// the way the catalogue makes parts of that class name.
template <int Id>
Serializable* blankPart(Archive& ar) {
  if (RobotPart* kind = catalogueKind(ar, Id)) return kind;
  if (ar.Failed()) return nullptr;
  const SerializableClassEntry* entry = findSerializableClass(Id);
  const char* name = entry ? entry->className : "";
  if (serializableClassIsKindOf(Id, CLASS_ROBOT_HEAD)) return createHeadOfClass(nullptr, name);
  switch (Id) {
    case CLASS_ROBOT_PART: return new RobotPart(nullptr);
    case CLASS_ROBOT_LEGS: return new RobotLegs(nullptr, name);
    case 24: return new SimpleLegs(nullptr, name);
    case 25: return new OrvikLegs(nullptr, name);
    case 26: return new RecoilLegs(nullptr, name);
    default: return createLegsOfClass(nullptr, name);
  }
}

// Ids 5 to 40: the part base, the legs and head bases, the heads, the walking styles and the leg kinds.
template <int... Offsets>
void setPartFactories(std::integer_sequence<int, Offsets...>) {
  (setSerializableFactory(CLASS_ROBOT_PART + Offsets, &blankPart<CLASS_ROBOT_PART + Offsets>), ...);
}

struct RobotFactories {
  RobotFactories() {
    setSerializableFactory(CLASS_ROBOT, [](Archive&) { return static_cast<Serializable*>(new Robot(Robot::ForArchive{})); });
    setPartFactories(std::make_integer_sequence<int, 36>());
  }
} gRobotFactories;
}  // namespace
