// Robots through the archive: a robot with its head and legs comes back field by field, every head and
// legs kind of the sample catalogue comes back as its class, and streams a robot cannot hold are refused.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "robots/archive.h"
#include "tests/support/archive_files.h"
#include "robots/heads_beams.h"
#include "robots/legs_special.h"
#include "tests/logic/legs_fixture.h"
#include "tests/support/fatal_capture.h"

namespace logictest {
namespace {
class RobotArchiveTest : public LegsTest {
 protected:
  // The capture works in a directory of its own, entered after the world's.
  void SetUp() override {
    LegsTest::SetUp();
    capture_ = std::make_unique<FatalCapture>();
  }
  void TearDown() override {
    restored_.clear();
    capture_.reset();
    LegsTest::TearDown();
  }
  // Writes the robot (and what it reaches), reads the stream back: the restored robot, or null.
  Robot* roundTrip(Robot* r) {
    StoringArchive out;
    out.WriteObject(r);
    EXPECT_FALSE(out.Failed());
    stream_ = out.Bytes();
    ReadingArchive in(stream_.data(), stream_.size());
    Serializable* back = in.ReadObject();
    EXPECT_FALSE(in.Failed());
    restored_ = in.TakeRestoredObjects();
    return static_cast<Robot*>(back);
  }
  // The stream a restored robot writes: the same bytes when every field came back.
  static std::vector<uint8_t> streamOf(Robot* r) {
    StoringArchive out;
    out.WriteObject(r);
    return out.Bytes();
  }
  // The stream read back alone must fail with this message.
  void expectRefused(const std::vector<uint8_t>& bytes, const std::string& message) {
    ReadingArchive in(bytes.data(), bytes.size());
    in.ReadObject();
    EXPECT_TRUE(in.Failed());
    EXPECT_EQ(capture_->fatalMessage(), message);
    in.TakeRestoredObjects();
  }

  std::vector<uint8_t> stream_;
  std::vector<std::unique_ptr<Serializable>> restored_;
  std::unique_ptr<FatalCapture> capture_;
};

// Every field the robot stores, set to a value no constructor gives.
void fillRobot(Robot* r) {
  r->ground_target[0] = 1234.5f, r->ground_target[1] = -77.25f, r->ground_target[2] = 9.0f, r->ground_target[3] = 2.0f;
  r->pos[2] = -31.5f, r->pos[3] = 4.0f;
  r->prev_pos[0] = r->pos[0] - 3.0f, r->prev_pos[1] = r->pos[1] + 2.0f, r->prev_pos[2] = -30.0f;
  r->group = 7, r->to_be_removed = 1, r->spotted = 1, r->dying = 1, r->reorder_countdown = 44;
  r->head_height = -61.5f, r->pivot_top = -99.0f, r->draw.visible = 1, r->selected = 1, r->frozen_timer = 13;
  r->teleport_phase = -5, r->stop_counter = 17, r->chaingun_jitter[0] = 3, r->chaingun_jitter[1] = 250;
  r->draw.teleportSpin = 201, r->number = 21, r->owner = 2;
  r->behavior = BEH_DEFEND_SEEK, r->behavior_timer = 301, r->last_target_dist2 = 640000;
  r->ai_data->phase = 4, r->ai_data->producer = 3, r->ai_data->targetX = 11, r->ai_data->targetY = 12;
  r->heading = 201, r->booster = 7, r->price = 1550, r->energy = 333, r->max_energy = 900, r->passive = 1;
  r->shield = 2, r->speed_boosted = 1, r->blur_synced = 1, r->boostered = 1, r->caught = 1;
  r->oil_slot = 5, r->oil_amount = 61, r->defended_cell[0] = 9, r->defended_cell[1] = 10, r->mine_timer = 77;
  r->infected = 3, r->chaingun_hit = 1, r->chaingun_firing = 1, r->chaingun_stop_pending = 1;
  r->chaingun_stop_tick = 0xDEADBEEFu, r->chaingun_hit_frames = 8, r->firing_frames = 19;
  for (int i = 0; i < BLUR_RING_SIZE; ++i)
    r->blur_ring[i] = BlurGhost{i * 1.5f, -i * 2.0f, 0.25f * i, uint8_t(i), uint8_t(i + 1), uint8_t(i + 2),
                                uint8_t(i + 3), uint8_t(i * 7), uint8_t(255 - i)};
  r->blur_index = 29, r->draw.brakeLightsOn = 1;
}

void fillParts(Robot* r) {
  // Off the grid first: the values below would leave it holding cells that no longer match.
  r->legs->Hide();
  RobotHead* h = r->head;
  h->animation = 2, h->frame = 19, h->spare = 9, h->head_turn = 130, h->head_flag = 0, h->aiming = 1;
  h->aim_point[0] = 500.5f, h->aim_point[1] = 700.25f, h->aim_point[2] = -80.0f, h->aim_point[3] = 1.0f;
  h->reload = 12, h->reload_total = 30, h->anim_length = 25, h->after_shot = 6, h->scan_countdown = 4, h->hold = 2;
  RobotLegs* l = r->legs;
  l->animation = 1, l->frame = 140, l->stop_requested = 1, l->layer = 1, l->segment_walking = 1;
  l->queued_x = 14, l->queued_y = 15, l->queued_mode = 100, l->shown_count = 6, l->walk_sample = 77;
  l->stopped = 0, l->segment_from = RoutePoint{5, 6, 0}, l->segment_corner = RoutePoint{6, 6, 1}, l->segment_to = RoutePoint{6, 7, 2};
  l->goal = RoutePoint{20, 21, 55}, l->cur_route = 12, l->route_length = 30, l->seg_start = 0;
  l->rerouted = 1, l->wait_count = 9, l->segments_since_plan = 4;
}

void expectSameRobot(const Robot* a, const Robot* b) {
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(a->ground_target[i], b->ground_target[i]) << i;
    EXPECT_EQ(a->pos[i], b->pos[i]) << i;
    EXPECT_EQ(a->prev_pos[i], b->prev_pos[i]) << i;
  }
  EXPECT_EQ(a->group, b->group);
  EXPECT_EQ(a->to_be_removed, b->to_be_removed);
  EXPECT_EQ(a->spotted, b->spotted);
  EXPECT_EQ(a->dying, b->dying);
  EXPECT_EQ(a->reorder_countdown, b->reorder_countdown);
  EXPECT_EQ(a->head_height, b->head_height);
  EXPECT_EQ(a->pivot_top, b->pivot_top);
  EXPECT_EQ(a->draw.visible, b->draw.visible);
  EXPECT_EQ(a->selected, b->selected);
  EXPECT_EQ(a->frozen_timer, b->frozen_timer);
  EXPECT_EQ(a->teleport_phase, b->teleport_phase);
  EXPECT_EQ(a->stop_counter, b->stop_counter);
  EXPECT_EQ(a->chaingun_jitter[0], b->chaingun_jitter[0]);
  EXPECT_EQ(a->chaingun_jitter[1], b->chaingun_jitter[1]);
  EXPECT_EQ(a->draw.teleportSpin, b->draw.teleportSpin);
  EXPECT_EQ(a->number, b->number);
  EXPECT_EQ(a->owner, b->owner);
  EXPECT_EQ(a->behavior, b->behavior);
  EXPECT_EQ(a->behavior_timer, b->behavior_timer);
  EXPECT_EQ(a->last_target_dist2, b->last_target_dist2);
  ASSERT_EQ(a->ai_data != nullptr, b->ai_data != nullptr);
  if (a->ai_data) {
    EXPECT_NE(a->ai_data, b->ai_data) << "the restored robot owns a record of its own";
    EXPECT_EQ(a->ai_data->startX, b->ai_data->startX);
    EXPECT_EQ(a->ai_data->startY, b->ai_data->startY);
    EXPECT_EQ(a->ai_data->phase, b->ai_data->phase);
    EXPECT_EQ(a->ai_data->producer, b->ai_data->producer);
    EXPECT_EQ(a->ai_data->targetX, b->ai_data->targetX);
    EXPECT_EQ(a->ai_data->targetY, b->ai_data->targetY);
  }
  EXPECT_EQ(a->heading, b->heading);
  EXPECT_EQ(a->booster, b->booster);
  EXPECT_EQ(a->price, b->price);
  EXPECT_EQ(a->energy, b->energy);
  EXPECT_EQ(a->max_energy, b->max_energy);
  EXPECT_EQ(a->passive, b->passive);
  EXPECT_EQ(a->shield, b->shield);
  EXPECT_EQ(a->speed_boosted, b->speed_boosted);
  EXPECT_EQ(a->blur_synced, b->blur_synced);
  EXPECT_EQ(a->boostered, b->boostered);
  EXPECT_EQ(a->caught, b->caught);
  EXPECT_EQ(a->oil_slot, b->oil_slot);
  EXPECT_EQ(a->oil_amount, b->oil_amount);
  EXPECT_EQ(a->defended_cell[0], b->defended_cell[0]);
  EXPECT_EQ(a->defended_cell[1], b->defended_cell[1]);
  EXPECT_EQ(a->mine_timer, b->mine_timer);
  EXPECT_EQ(a->infected, b->infected);
  EXPECT_EQ(a->chaingun_hit, b->chaingun_hit);
  EXPECT_EQ(a->chaingun_firing, b->chaingun_firing);
  EXPECT_EQ(a->chaingun_stop_pending, b->chaingun_stop_pending);
  EXPECT_EQ(a->chaingun_stop_tick, b->chaingun_stop_tick);
  EXPECT_EQ(a->chaingun_hit_frames, b->chaingun_hit_frames);
  EXPECT_EQ(a->firing_frames, b->firing_frames);
  for (int i = 0; i < BLUR_RING_SIZE; ++i) {
    const BlurGhost &g = a->blur_ring[i], &h = b->blur_ring[i];
    EXPECT_TRUE(g.x == h.x && g.y == h.y && g.z == h.z && g.headAnimation == h.headAnimation &&
                g.legsAnimation == h.legsAnimation && g.headFrame == h.headFrame && g.legsFrame == h.legsFrame &&
                g.heading == h.heading && g.headHeading == h.headHeading)
        << "blur ghost " << i;
  }
  EXPECT_EQ(a->blur_index, b->blur_index);
  EXPECT_EQ(a->draw.brakeLightsOn, b->draw.brakeLightsOn);
  EXPECT_EQ(a->deleted, b->deleted);
  EXPECT_EQ(a->id, b->id);
}

void expectSamePoint(const RoutePoint& a, const RoutePoint& b, const char* what) {
  EXPECT_TRUE(a.x == b.x && a.y == b.y && a.steps == b.steps) << what;
}

void expectSameParts(const Robot* a, const Robot* b) {
  const RobotHead *h = a->head, *g = b->head;
  EXPECT_EQ(h->definition, g->definition);
  EXPECT_EQ(h->model, g->model);
  EXPECT_EQ(h->animation, g->animation);
  EXPECT_EQ(h->frame, g->frame);
  EXPECT_EQ(h->spare, g->spare);
  EXPECT_EQ(h->head_turn, g->head_turn);
  EXPECT_EQ(h->head_flag, g->head_flag);
  EXPECT_EQ(h->aiming, g->aiming);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(h->aim_point[i], g->aim_point[i]) << i;
  EXPECT_EQ(h->reload, g->reload);
  EXPECT_EQ(h->reload_total, g->reload_total);
  EXPECT_EQ(h->anim_length, g->anim_length);
  EXPECT_EQ(h->after_shot, g->after_shot);
  EXPECT_EQ(h->scan_countdown, g->scan_countdown);
  EXPECT_EQ(h->hold, g->hold);
  const RobotLegs *l = a->legs, *m = b->legs;
  EXPECT_EQ(l->definition, m->definition);
  EXPECT_EQ(l->animation, m->animation);
  EXPECT_EQ(l->frame, m->frame);
  EXPECT_EQ(l->stop_requested, m->stop_requested);
  EXPECT_EQ(l->layer, m->layer);
  EXPECT_EQ(l->segment_walking, m->segment_walking);
  EXPECT_EQ(l->queued_x, m->queued_x);
  EXPECT_EQ(l->queued_y, m->queued_y);
  EXPECT_EQ(l->queued_mode, m->queued_mode);
  EXPECT_EQ(l->shown_count, m->shown_count);
  EXPECT_EQ(l->walk_sample, m->walk_sample);
  EXPECT_EQ(l->stopped, m->stopped);
  expectSamePoint(l->cell, m->cell, "cell");
  expectSamePoint(l->segment_from, m->segment_from, "segment_from");
  expectSamePoint(l->segment_corner, m->segment_corner, "segment_corner");
  expectSamePoint(l->segment_to, m->segment_to, "segment_to");
  expectSamePoint(l->goal, m->goal, "goal");
  EXPECT_EQ(l->cur_route, m->cur_route);
  EXPECT_EQ(l->route_length, m->route_length);
  EXPECT_EQ(l->seg_start, m->seg_start);
  EXPECT_EQ(l->rerouted, m->rerouted);
  EXPECT_EQ(l->wait_count, m->wait_count);
  EXPECT_EQ(l->segments_since_plan, m->segments_since_plan);
  EXPECT_EQ(l->shown, m->shown);
  EXPECT_EQ(l->walk_mask, m->walk_mask) << "the kind's own mask, made by its constructor";
}
}  // namespace

TEST_F(RobotArchiveTest, RobotWithHeadAndLegsComesBackFieldByField) {
  // A biped with a laser (head 8, legs 0) aiming at and attacking a second robot.
  Robot* b = robotAt(1, 10, 10, 0, 3);
  Robot* a = robotAt(0, 5, 6, 8, 0);
  fillRobot(a);
  fillParts(a);
  a->target_id = b->id;
  a->pointed_id = b->id;
  a->legs->sound_channel = 4242;

  Robot* back = roundTrip(a);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(capture_->exitCount(), 0);
  ASSERT_NE(back, a);
  // Only the cube folds: the counter of other legs comes back at rest, whatever the stream held.
  EXPECT_EQ(back->stop_counter, 30);
  a->stop_counter = 30;
  expectSameRobot(a, back);
  ASSERT_NE(back->head, nullptr);
  ASSERT_NE(back->legs, nullptr);
  expectSameParts(a, back);
  EXPECT_STREQ(back->GetClassName(), "Robot");
  EXPECT_STREQ(back->head->GetClassName(), "Head_Laser");
  EXPECT_STREQ(back->legs->GetClassName(), "Legs_2LegsA");
  EXPECT_EQ(back->head->robot, back);
  EXPECT_EQ(back->legs->robot, back);
  EXPECT_EQ(back->legs->sound_channel, 0u) << "the writer's sound channel is not taken over";
  // The list around it came along: b is linked after a, and the restored copies link each other.
  ASSERT_EQ(a->next, b);
  ASSERT_NE(back->next, nullptr);
  EXPECT_EQ(back->next->prev, back);
  EXPECT_EQ(back->prev, nullptr);
  expectSameRobot(b, back->next);
  EXPECT_EQ(back->target_id, back->next->id);
  EXPECT_EQ(back->pointed_id, back->next->id);
  // Everything read back writes the same stream again: the sound channel aside, which is not taken over,
  // and the robots named by id, which name the live robots, not the copies.
  a->legs->sound_channel = 0;
  a->target_id = a->pointed_id = back->target_id = back->pointed_id = 0;
  EXPECT_EQ(streamOf(back), streamOf(a));
}

// The cube's fold state comes back as it was stored, half folded included.
TEST_F(RobotArchiveTest, ACubesFoldStateComesBackAsStored) {
  constexpr int CUBE = 15;
  for (const uint8_t counter : {0, 17, 30}) {
    Robot* a = robotAt(0, 5, 6, 8, CUBE);
    a->stop_counter = counter;
    Robot* back = roundTrip(a);
    ASSERT_NE(back, nullptr);
    ASSERT_NE(back->legs->definition, nullptr);
    EXPECT_EQ(back->legs->definition->Desc, 215);
    EXPECT_EQ(back->stop_counter, counter);
    a->to_be_removed = 1;
    removeDeadRobots();
  }
}

TEST_F(RobotArchiveTest, StreamKeepsTheFieldOrder) {
  Robot* a = robotAt(0, 5, 6, 8, 0);
  fillRobot(a);
  roundTrip(a);
  // key, class 1, then ground_target, pos and prev_pos as three floats each (w not stored).
  ASSERT_GE(stream_.size(), 44u);
  auto word = [this](size_t i) {
    uint32_t v = 0;
    for (int k = 3; k >= 0; --k) v = (v << 8) | stream_[i * 4 + k];
    return v;
  };
  auto asFloat = [&](size_t i) {
    const uint32_t u = word(i);
    float f;
    std::memcpy(&f, &u, 4);
    return f;
  };
  EXPECT_EQ(word(0), 1u);
  EXPECT_EQ(word(1), 1u);
  EXPECT_EQ(asFloat(2), 1234.5f);
  EXPECT_EQ(asFloat(4), 9.0f);
  EXPECT_EQ(asFloat(5), a->pos[0]);
  EXPECT_EQ(asFloat(7), -31.5f);
  EXPECT_EQ(asFloat(10), -30.0f);
  // prev and next: null (key 0, class 0 once, then key 0 alone).
  EXPECT_EQ(word(11), 0u);
  EXPECT_EQ(word(12), 0u);
  EXPECT_EQ(word(13), 0u);
}

TEST_F(RobotArchiveTest, StreamKeepsTheReferenceAndPartFieldOrder) {
  // A laser on a biped alone in the list, its target itself and nothing aimed at: the stream holds the
  // robot's references, then its head and its legs, each field at its own place. A round trip alone
  // cannot see two fields swapped in both directions; their places can.
  Robot* a = robotAt(0, 5, 6, 8, 0);
  fillRobot(a);
  fillParts(a);
  a->target_id = a->id;
  a->pointed_id = 0;
  a->legs->cell = RoutePoint{3, 4, 66};
  a->legs->sound_channel = 4242;
  a->legs->shown = 1;
  auto* orvik = static_cast<OrvikLegs*>(a->legs);
  orvik->loop_start = 3, orvik->loop_end = 28, orvik->start_frame = 11;
  stream_ = streamOf(a);
  ASSERT_EQ(stream_.size(), 276u + 780u) << "the robot's own block follows its legs";
  auto value = [this](size_t at, int width) {
    uint32_t v = 0;
    for (int k = width - 1; k >= 0; --k) v = (v << 8) | stream_[at + k];
    return v;
  };
  auto bits = [](float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
  };
  const RobotHead* h = a->head;
  struct Field {
    size_t at;
    int width;
    uint32_t expected;
    const char* what;
  };
  const Field fields[] = {
      // prev (null, first null: key and class 0), next (null, key alone), target (the robot itself: its
      // key), the reserved reference, pointed_robot, then the head's record.
      {44, 4, 0, "prev key"}, {48, 4, 0, "prev class"}, {52, 4, 0, "next key"}, {56, 4, 1, "target key"},
      {60, 4, 0, "reserved key"}, {64, 4, 0, "pointed key"},
      {68, 4, 2, "head key"}, {72, 4, 12, "head class"}, {76, 4, 8, "head catalogue index"},
      {80, 4, 2, "head animation"}, {84, 4, 19, "head frame"}, {88, 4, 1, "head owner key"},
      {92, 1, 9, "head spare"}, {93, 1, 130, "head_turn"}, {94, 1, 0, "head_flag"}, {95, 1, 1, "aiming"},
      {96, 4, bits(h->aim_point[0]), "aim x"}, {100, 4, bits(h->aim_point[1]), "aim y"},
      {104, 4, bits(h->aim_point[2]), "aim z"}, {108, 4, bits(h->aim_point[3]), "aim w"},
      {112, 4, 12, "reload"}, {116, 4, 30, "reload_total"}, {120, 4, 25, "anim_length"},
      {124, 4, 6, "after_shot"}, {128, 4, 4, "scan_countdown"}, {132, 4, 2, "hold"},
      {136, 4, 3, "legs key"}, {140, 4, 27, "legs class"}, {144, 4, 128, "legs catalogue index"},
      {148, 4, 1, "legs animation"}, {152, 4, 140, "legs frame"}, {156, 4, 1, "legs owner key"},
      {160, 1, 0, "legs spare"}, {161, 1, 1, "stop_requested"}, {162, 2, 0, "legs spare pair"},
      {164, 4, 1, "layer"}, {168, 4, 1, "segment_walking"}, {172, 4, 14, "queued_x"}, {176, 4, 15, "queued_y"},
      {180, 4, 100, "queued_mode"}, {184, 4, 6, "shown_count"}, {188, 4, 4242, "sound_channel"},
      {192, 4, 77, "walk_sample"}, {196, 4, 0, "legs spare word"}, {200, 1, 0, "stopped"},
      {204, 2, 3, "cell x"}, {206, 2, 4, "cell y"}, {208, 4, 66, "cell steps"},
      {212, 2, 5, "segment_from x"}, {214, 2, 6, "segment_from y"}, {220, 2, 6, "segment_corner x"},
      {224, 4, 1, "segment_corner steps"}, {230, 2, 7, "segment_to y"}, {232, 4, 2, "segment_to steps"},
      {236, 2, 20, "goal x"}, {238, 2, 21, "goal y"}, {240, 4, 55, "goal steps"},
      {244, 4, 12, "cur_route"}, {248, 4, 30, "route_length"}, {252, 4, 0, "seg_start"},
      {256, 1, 0, "legs spare byte"}, {257, 1, 1, "rerouted"}, {258, 1, 9, "wait_count"},
      {259, 1, 4, "segments_since_plan"}, {260, 4, 1, "shown"},
      // The biped's walking style after the legs' block.
      {264, 4, 3, "loop_start"}, {268, 4, 28, "loop_end"}, {272, 4, 11, "start_frame"},
  };
  for (const Field& f : fields) EXPECT_EQ(value(f.at, f.width), f.expected) << f.what;
}

TEST_F(RobotArchiveTest, ObjectsOfTheWrongClassInARobotsPlacesAreRefused) {
  // The stream of a robot alone: its record up to its head (68 bytes), the head's record (68), the
  // biped's record (140), then the robot's own block. Spliced, the head's place names the legs or the
  // robot, or the head names itself as its robot.
  Robot* a = robotAt(0, 5, 6, 8, 0);
  const std::vector<uint8_t> whole = streamOf(a);
  ASSERT_EQ(whole.size(), 1056u);
  auto part = [&whole](size_t from, size_t to) { return std::vector<uint8_t>(whole.begin() + from, whole.begin() + to); };
  auto key = [](uint8_t k) { return std::vector<uint8_t>{k, 0, 0, 0}; };
  auto join = [](std::initializer_list<std::vector<uint8_t>> pieces) {
    std::vector<uint8_t> bytes;
    for (const auto& p : pieces) bytes.insert(bytes.end(), p.begin(), p.end());
    return bytes;
  };
  std::vector<uint8_t> legsAsKey2 = part(136, 276);
  legsAsKey2[0] = 2;
  // The head's owner reference (at 88) naming the head itself, which is no robot.
  std::vector<uint8_t> headOwnsItself = whole;
  headOwnsItself[88] = 2;
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"legs in the head's place", join({part(0, 68), legsAsKey2, key(2), part(276, 1056)})},
      {"the robot itself in the head's place", join({part(0, 68), key(1), part(136, 1056)})},
      {"a head owned by a head", headOwnsItself},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    expectRefused(c.bytes, "Serialization assertion failed!\n");
  }
  // The stream unspliced reads back.
  ReadingArchive in(whole.data(), whole.size());
  EXPECT_NE(in.ReadObject(), nullptr);
  EXPECT_FALSE(in.Failed());
  in.TakeRestoredObjects();
}

TEST_F(RobotArchiveTest, AStreamThatStartsWithAPartBringsItsRobotAlong) {
  // The head is read first; its robot, reached through it, names it while it is still being read.
  Robot* a = robotAt(0, 5, 6, 8, 0);
  StoringArchive out;
  out.WriteObject(a->head);
  stream_ = out.Bytes();
  ReadingArchive in(stream_.data(), stream_.size());
  auto* head = static_cast<RobotHead*>(in.ReadObject());
  EXPECT_FALSE(in.Failed());
  restored_ = in.TakeRestoredObjects();
  EXPECT_EQ(capture_->exitCount(), 0);
  ASSERT_NE(head, nullptr);
  ASSERT_NE(head->robot, nullptr);
  EXPECT_NE(head->robot, a);
  EXPECT_EQ(head->robot->head, head);
  EXPECT_EQ(head->robot->legs->robot, head->robot);
  EXPECT_EQ(restored_.size(), 1u) << "the robot owns the head it names";
}

TEST_F(RobotArchiveTest, EveryKindComesBackAsItsClassWithItsOwnFields) {
  struct Case {
    int head, legs;
    const char* headClass;
    const char* legsClass;
  };
  // Sample catalogue order, with the class the registry knows the legs by. Kinds the registry does not know
  // are stored under the class they are built on and come back as the kind their catalogue entry names.
  const Case cases[] = {
      {0, 0, "Head_UltraChainGun", "Legs_2LegsA"},   {1, 1, "Head_RocketLauncher", "Legs_4Legs"},
      {2, 2, "Head_HeatGuided", "Legs_Kangaroo"},    {3, 3, "Head_MineSpreader", "Legs_Caterpillar"},
      {4, 4, "Head_Oiler", "Legs_4Tires"},           {5, 5, "Head_Magnetic", "Legs_Amphibian"},
      {6, 6, "Head_ForceField", "Legs_Propeller"},   {7, 7, "Head_Nuke", "SimpleLegs"},
      {8, 8, "Head_Laser", "Legs_2LegsB"},           {9, 9, "Head_PulseGun", "Legs_Teleport"},
      {10, 10, "Head_Eraser", "Legs_JetPack"},       {11, 11, "Head_Buzzer", "Legs_Spider"},
      {12, 12, "Head_NitrogenGrenades", "Legs_JetCar"}, {13, 13, "Head_Disturber", "Legs_Hovercraft"},
      {14, 14, "Head_Holo", "Legs_Propeller"},       {15, 15, "Head_Infector", "RobotLegs"},
      {16, 16, "Head_Alien", "Legs_2LegsB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.headClass) + " on " + c.legsClass);
    freshWorld();
    Robot* a = robotAt(0, 4, 4, c.head, c.legs);
    ASSERT_NE(a, nullptr);
    fillParts(a);
    // The kinds' own stored fields.
    if (auto* infector = dynamic_cast<Head_Infector*>(a->head)) infector->toggle = 1;
    if (auto* orvik = dynamic_cast<OrvikLegs*>(a->legs)) orvik->loop_start = 2, orvik->loop_end = 28, orvik->start_frame = 12;
    if (auto* recoil = dynamic_cast<RecoilLegs*>(a->legs)) recoil->loop_start = 13, recoil->loop_end = 47;
    if (auto* teleport = dynamic_cast<Legs_Teleport*>(a->legs)) teleport->teleport_timeout = 345;
    Robot* back = roundTrip(a);
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(back->head->GetClassName(), c.headClass);
    EXPECT_STREQ(back->legs->GetClassName(), c.legsClass);
    EXPECT_STREQ(back->legs->className, gLegsDefs[c.legs]->Class) << "the kind the catalogue makes";
    EXPECT_STREQ(back->head->className, gHeadDefs[c.head]->Class) << "the kind the catalogue makes";
    EXPECT_TRUE(back->head->IsKindOf(7));
    EXPECT_TRUE(back->legs->IsKindOf(6));
    EXPECT_FALSE(back->legs->IsKindOf(7));
    EXPECT_EQ(back->head->definition, gHeadDefs[c.head]);
    EXPECT_EQ(back->legs->definition, gLegsDefs[c.legs]);
    if (auto* infector = dynamic_cast<Head_Infector*>(back->head)) {
      EXPECT_EQ(infector->toggle, 1);
    }
    if (auto* orvik = dynamic_cast<OrvikLegs*>(back->legs)) {
      EXPECT_EQ(orvik->loop_start, 2);
      EXPECT_EQ(orvik->loop_end, 28);
      EXPECT_EQ(orvik->start_frame, 12);
    }
    if (auto* recoil = dynamic_cast<RecoilLegs*>(back->legs)) {
      EXPECT_EQ(recoil->loop_start, 13);
      EXPECT_EQ(recoil->loop_end, 47);
    }
    if (auto* teleport = dynamic_cast<Legs_Teleport*>(back->legs)) {
      EXPECT_EQ(teleport->teleport_timeout, 345);
    }
    expectSameParts(a, back);
    EXPECT_EQ(streamOf(back), streamOf(a));
    restored_.clear();
  }
}

TEST_F(RobotArchiveTest, ARestoredCubeRollsOnFromWhereItWas) {
  // A cube (legs 15) halfway through its first roll to the east.
  Robot* a = robotAt(0, 3, 3, 0, 15);
  a->legs->MoveTo(at(5, 3), MOVE_THROUGH_ROBOTS);
  auto* cube = dynamic_cast<Legs_Cube*>(a->legs);
  ASSERT_NE(cube, nullptr);
  for (int i = 0; i < 200 && cube->frame != 12; ++i) stepLegs();
  ASSERT_EQ(cube->frame, 12);
  ASSERT_TRUE(cube->segment_walking);
  Robot* back = roundTrip(a);
  ASSERT_NE(back, nullptr);
  auto* restored = dynamic_cast<Legs_Cube*>(back->legs);
  ASSERT_NE(restored, nullptr) << back->legs->GetClassName();
  EXPECT_EQ(back->stop_counter, 30) << "the fold state is the cube's own and comes back";
  expectSamePoint(restored->roll_from, cube->roll_from, "roll_from");
  expectSamePoint(restored->roll_to, cube->roll_to, "roll_to");
  EXPECT_EQ(restored->GetDrawOffsetX(), cube->GetDrawOffsetX());
  // The restored copy rolls the rest of the way to the cell east of its start.
  for (int i = 0; i < 18; ++i) restored->ContinueWalk(false);
  EXPECT_EQ(restored->frame, 0);
  EXPECT_EQ(back->pos[0], 900.0f);
  EXPECT_EQ(back->pos[1], 700.0f);
  // A new move order walks: bare legs would end the program here.
  restored->StartWalk();
  restored->StopWalk();
  EXPECT_FALSE(restored->TurnsToWalk());
  EXPECT_EQ(capture_->exitCount(), 0);
}

TEST_F(RobotArchiveTest, LongRobotListsComeBackWhole) {
  // Each robot brings its next robot along, one level deeper per robot.
  std::vector<Robot*> placed;
  for (int y = 1; y < 31; ++y)
    for (int x = 1; x < 31; x += 2) placed.push_back(robotAt(y % 4, x, y, 0, 4));
  ASSERT_EQ(placed.size(), 450u);
  Robot* back = roundTrip(gRobots);
  ASSERT_NE(back, nullptr);
  int count = 0;
  for (Robot *r = back, *o = gRobots; r && o; r = r->next, o = o->next, ++count) {
    EXPECT_EQ(r->id, o->id);
    EXPECT_EQ(r->legs->robot, r);
  }
  EXPECT_EQ(count, 450);
  EXPECT_EQ(restored_.size(), 450u) << "the parts belong to their robots";
}

TEST_F(RobotArchiveTest, StreamsARobotCannotHoldAreRefused) {
  // b comes first in the list, so a's stream holds b (a's prev) before a's own parts.
  Robot* a = robotAt(0, 5, 6, 8, 0);
  Robot* b = robotAt(1, 9, 9, 1, 1);
  HeadDefinition missing(19);
  struct Case {
    const char* what;
    void (*spoil)(Robot* a, Robot* b, HeadDefinition* missing);
    void (*mend)(Robot* a, Robot* b, HeadDefinition* missing);
    const char* message;
  };
  static PartDefinition* savedDef;
  static RobotHead* savedHead;
  const Case cases[] = {
      {"a head of no catalogue entry", [](Robot* r, Robot*, HeadDefinition* m) { savedDef = r->head->definition, r->head->definition = m; },
       [](Robot* r, Robot*, HeadDefinition*) { r->head->definition = savedDef; },
       "Serialized part names no catalogue entry 19\n"},
      {"legs on a third grid layer", [](Robot* r, Robot*, HeadDefinition*) { r->legs->layer = 2; },
       [](Robot* r, Robot*, HeadDefinition*) { r->legs->layer = 0; }, "Serialized legs out of range (layer 2, route -1 of 0)\n"},
      {"a route index past the route store", [](Robot* r, Robot*, HeadDefinition*) { r->legs->cur_route = 1024; },
       [](Robot* r, Robot*, HeadDefinition*) { r->legs->cur_route = -1; }, "Serialized legs out of range (layer 0, route 1024 of 0)\n"},
      {"a behaviour past the last", [](Robot* r, Robot*, HeadDefinition*) { r->behavior = 12; },
       [](Robot* r, Robot*, HeadDefinition*) { r->behavior = BEH_IDLE; }, "Serialized robot out of range (behaviour 12, blur 0)\n"},
      {"one head on two robots",
       [](Robot* r, Robot* o, HeadDefinition*) { savedHead = o->head, o->head = r->head; },
       [](Robot*, Robot* o, HeadDefinition*) { o->head = savedHead; },
       "Serialized robot part belongs to another robot\n"},
      {"legs whose catalogue entry is stored as another class",
       [](Robot* r, Robot*, HeadDefinition*) { savedDef = r->legs->definition, r->legs->definition = gLegsDefs[2]; },
       [](Robot* r, Robot*, HeadDefinition*) { r->legs->definition = savedDef; },
       "Serialized part of class Legs_2LegsA names catalogue entry 130 of class Legs_Kangaroo\n"},
      {"a head whose catalogue entry is stored as another class",
       [](Robot* r, Robot*, HeadDefinition*) { savedDef = r->head->definition, r->head->definition = gHeadDefs[16]; },
       [](Robot* r, Robot*, HeadDefinition*) { r->head->definition = savedDef; },
       "Serialized part of class Head_Laser names catalogue entry 16 of class Head_Alien\n"},
      {"legs that name another robot as theirs", [](Robot* r, Robot* o, HeadDefinition*) { r->legs->robot = o; },
       [](Robot* r, Robot*, HeadDefinition*) { r->legs->robot = r; }, "Serialized robot part belongs to another robot\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.spoil(a, b, &missing);
    const std::vector<uint8_t> bytes = streamOf(a);
    c.mend(a, b, &missing);
    expectRefused(bytes, c.message);
  }
  // The robot unspoilt reads back without a word.
  roundTrip(a);
  EXPECT_EQ(capture_->exitCount(), static_cast<int>(std::size(cases)));
}
}  // namespace logictest
