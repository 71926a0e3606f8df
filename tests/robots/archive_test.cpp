// The class registry and the archive: shared pointers, nulls, unknown classes, class checks, limits.
#include "robots/archive.h"
#include "tests/support/archive_files.h"

#include <gtest/gtest.h>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/fatal_capture.h"

namespace {
// A robot-like object: a number, a position and two object pointers (its head and its target).
class TestRobot : public Serializable {
 public:
  // Class 1 is the registry's Robot, and the fixture's factory for class 1 makes a TestRobot, so
  // reading a class-1 object gives back this type.
  int GetClassId() const override { return 1; }
  // Reading must mirror storing field for field, because the stream holds no field names. The
  // order is the number word, the position through serializeVector (three words, since the fourth
  // component comes back as 0), then the head and target pointers. So {1, 1, 0, 0, 0, 0, 2, 25, 1}
  // is key 1, class Robot, number 0, a zero position, then a head with key 2 of class 25.
  void Serialize(Archive& ar) override {
    ar.SerializeInt(number);
    serializeVector(ar, position);
    if (ar.IsStoring()) {
      ar.WriteObject(head);
      ar.WriteObject(target);
    } else {
      // The head must be of class kind 7, so a class-25 object read here fails with "Serialization
      // assertion failed!" and the read yields null.
      head = ar.CheckClass(ar.ReadObject(), 7);
      target = ar.CheckClass(ar.ReadObject(), 1);
    }
  }
  int32_t number = 0;
  // Only the first three components go into the archive.
  float position[4] = {0, 0, 0, 0};
  // These pointers are not owned here; the test's objects live on the stack, and read objects are
  // collected through TakeRestoredObjects.
  Serializable* head = nullptr;
  Serializable* target = nullptr;
};

// A head keeps a pointer back to its robot.
class TestHead : public Serializable {
 public:
  // Id 12 gives the class name "Head_Laser". The class-25 factory makes TestHead(25), a head that
  // reports a legs class, so the robot's class check can be made to fail.
  explicit TestHead(int id = 12) : id_(id) {}
  int GetClassId() const override { return id_; }
  void Serialize(Archive& ar) override {
    // The back pointer closes a cycle a → head → a, so the second visit to a writes its key alone.
    if (ar.IsStoring()) ar.WriteObject(robot);
    else robot = ar.CheckClass(ar.ReadObject(), 1);
  }
  Serializable* robot = nullptr;

 private:
  int id_;
};

// It writes no fields, so each object costs only its key and class; the pointer-table test uses
// class 3 (a player kind).
class TestPlayer : public Serializable {
 public:
  explicit TestPlayer(int id) : id_(id) {}
  int GetClassId() const override { return id_; }
  void Serialize(Archive&) override {}

 private:
  int id_;
};

// The bytes are read as native 32-bit words, and trailing bytes short of a word are dropped. The
// empty check keeps memcpy away from the data() of an empty vector.
std::vector<uint32_t> words(const std::vector<uint8_t>& bytes) {
  std::vector<uint32_t> w(bytes.size() / 4);
  if (!w.empty()) std::memcpy(w.data(), bytes.data(), w.size() * 4);
  return w;
}

class ArchiveTest : public ::testing::Test {
 protected:
  // The game's own factories of these classes are put back afterwards; class 5 has none meanwhile.
  static constexpr int kReplaced[] = {1, 5, 12, 25};
  void SetUp() override {
    // findSerializableClass must find each of these ids, or the dereference fails; all four are
    // registered game classes.
    for (size_t i = 0; i < std::size(kReplaced); ++i) saved_[i] = findSerializableClass(kReplaced[i])->factory;
    setSerializableFactory(1, [](Archive&) { return static_cast<Serializable*>(new TestRobot); });
    // With no factory, class 5 reads as "non-registered", the same as an unused id.
    setSerializableFactory(5, nullptr);
    setSerializableFactory(12, [](Archive&) { return static_cast<Serializable*>(new TestHead(12)); });
    setSerializableFactory(25, [](Archive&) { return static_cast<Serializable*>(new TestHead(25)); });
  }
  void TearDown() override {
    for (size_t i = 0; i < std::size(kReplaced); ++i) setSerializableFactory(kReplaced[i], saved_[i]);
  }
  SerializableFactory saved_[std::size(kReplaced)] = {};
  // Fatal errors are captured rather than ending the run, so a test can check Failed() and the
  // message afterwards.
  FatalCapture capture;
};

// Keys go out in order of first meeting. a is 1, its head 2 and b 3, and b's null head writes 0,0.
// The later writes of b and a are keys 3 and 1 only.
TEST_F(ArchiveTest, SharedObjectsAreWrittenOnceAndRestoredShared) {
  TestRobot a, b;
  TestHead head;
  a.number = 7;
  a.position[0] = 1.5f;
  a.position[1] = -2.0f;
  a.position[2] = 3.25f;
  a.position[3] = 99.0f;
  a.head = &head;
  head.robot = &a;
  a.target = &b;
  b.number = 9;
  b.target = &a;

  StoringArchive out;
  out.WriteObject(&a);
  out.WriteObject(&b);  // already written inside a: key alone
  out.WriteObject(&a);
  ASSERT_FALSE(out.Failed());
  const std::vector<uint32_t> w = words(out.Bytes());
  ASSERT_GE(w.size(), 4u);
  EXPECT_EQ(w[0], 1u);  // a's key: the first of this archive, not an address
  EXPECT_EQ(w[1], 1u);  // class Robot
  EXPECT_EQ(w[2], 7u);
  EXPECT_EQ(w[w.size() - 2], 3u);  // b again (after a and its head): key only
  EXPECT_EQ(w[w.size() - 1], 1u);  // a again: key only

  ReadingArchive in(out.Bytes());
  Serializable* ra = in.ReadObject();
  Serializable* rb = in.ReadObject();
  Serializable* ra2 = in.ReadObject();
  ASSERT_FALSE(in.Failed());
  auto objects = in.TakeRestoredObjects();
  // The three objects are a, its head and b; the null and the repeated keys add none.
  EXPECT_EQ(objects.size(), 3u);
  ASSERT_NE(ra, nullptr);
  EXPECT_EQ(ra, ra2);
  auto* robotA = static_cast<TestRobot*>(ra);
  auto* robotB = static_cast<TestRobot*>(rb);
  EXPECT_EQ(robotA->number, 7);
  EXPECT_EQ(robotA->position[0], 1.5f);
  EXPECT_EQ(robotA->position[2], 3.25f);
  EXPECT_EQ(robotA->position[3], 0.0f);  // the fourth component is not stored
  EXPECT_EQ(robotA->target, rb);
  EXPECT_EQ(robotB->target, ra);
  EXPECT_EQ(robotB->number, 9);
  ASSERT_NE(robotA->head, nullptr);
  EXPECT_EQ(static_cast<TestHead*>(robotA->head)->robot, ra);
  EXPECT_STREQ(robotA->head->GetClassName(), "Head_Laser");
  EXPECT_EQ(capture.exitCount(), 0);
}

TEST_F(ArchiveTest, NullIsKeyAndClassZeroOnceThenKeyAlone) {
  StoringArchive out;
  out.WriteObject(nullptr);
  out.WriteObject(nullptr);
  // The first null writes key 0 and class 0, and the second writes key 0 alone.
  EXPECT_EQ(words(out.Bytes()), (std::vector<uint32_t>{0, 0, 0}));
  ReadingArchive in(out.Bytes());
  EXPECT_EQ(in.ReadObject(), nullptr);
  EXPECT_EQ(in.ReadObject(), nullptr);
  EXPECT_FALSE(in.Failed());
}

TEST_F(ArchiveTest, BadStreamsStopWithTheirMessage) {
  struct Case {
    const char* what;
    std::vector<uint32_t> stream;
    const char* message;
  };
  const Case cases[] = {
      {"class 36 is not used", {5, 36}, "Attempt to read non-registered class id 36\n"},
      {"class without a factory", {5, 5}, "Attempt to read non-registered class id 5\n"},
      {"negative class id", {5, 0xFFFFFFFFu}, "Attempt to read non-registered class id -1\n"},
      // A robot whose head is a legs object.
      {"legs where a head belongs", {1, 1, 0, 0, 0, 0, 2, 25, 1}, "Serialization assertion failed!\n"},
      {"stream ends inside an object", {1, 1, 0, 0}, "Serialized data ends early (4 bytes wanted at 16)\n"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes(c.stream.size() * 4);
    std::memcpy(bytes.data(), c.stream.data(), bytes.size());
    ReadingArchive in(bytes.data(), bytes.size());
    Serializable* first = in.ReadObject();
    EXPECT_EQ(first, nullptr) << c.what;
    EXPECT_TRUE(in.Failed()) << c.what;
    EXPECT_EQ(capture.fatalMessage(), c.message) << c.what;
  }
}

TEST_F(ArchiveTest, EveryPrefixOfAStreamIsRefused) {
  TestRobot a;
  TestHead head;
  a.head = &head;
  head.robot = &a;
  StoringArchive out;
  out.WriteObject(&a);
  const std::vector<uint8_t> full = out.Bytes();
  // Each length from 0 to one short of the whole stream must fail somewhere, including a cut
  // inside the head or its back pointer.
  for (size_t n = 0; n < full.size(); ++n) {
    ReadingArchive in(full.data(), n);
    in.ReadObject();
    EXPECT_TRUE(in.Failed()) << n;
    capture.fatalMessage();
  }
}

TEST_F(ArchiveTest, PointerTableHasItsLimit) {
  std::vector<TestPlayer> players(Archive::MAX_STORED_POINTERS, TestPlayer(3));
  StoringArchive out;
  // The table takes one object fewer than MAX_STORED_POINTERS, and the next distinct object fails.
  for (int i = 0; i < Archive::MAX_STORED_POINTERS - 1; ++i) out.WriteObject(&players[i]);
  EXPECT_FALSE(out.Failed());
  out.WriteObject(&players.back());
  EXPECT_TRUE(out.Failed());
  EXPECT_EQ(capture.fatalMessage(), "Maximum number of stored pointers per serialization exceeded\n");
}

TEST_F(ArchiveTest, DeepNestingIsRefused) {
  // Each robot's head field is a new robot: far deeper than any real object graph.
  std::vector<uint32_t> stream;
  // Each group is key k, class Robot, number 0 and a zero position, and the head field then reads
  // the next group as another robot. The nesting limit is reached before any class check can run.
  for (uint32_t k = 1; k <= Archive::MAX_NESTING + 100; ++k) stream.insert(stream.end(), {k, 1, 0, 0, 0, 0});
  std::vector<uint8_t> bytes(stream.size() * 4);
  std::memcpy(bytes.data(), stream.data(), bytes.size());
  ReadingArchive in(bytes.data(), bytes.size());
  EXPECT_EQ(in.ReadObject(), nullptr);
  EXPECT_TRUE(in.Failed());
  EXPECT_EQ(capture.fatalMessage(), "Serialized objects nest deeper than 2048\n");
}

TEST(ClassRegistry, KindOfFollowsTheBaseClasses) {
  EXPECT_TRUE(serializableClassIsKindOf(3, 2));    // HumanPlayer is a Player
  EXPECT_TRUE(serializableClassIsKindOf(27, 6));   // Legs_2LegsA -> OrvikLegs -> RobotLegs
  EXPECT_TRUE(serializableClassIsKindOf(27, 5));
  EXPECT_FALSE(serializableClassIsKindOf(7, 6));   // a head is not legs
  EXPECT_FALSE(serializableClassIsKindOf(36, 36)); // not registered
  EXPECT_EQ(findSerializableClass(36), nullptr);
  ASSERT_NE(findSerializableClass(40), nullptr);
  EXPECT_STREQ(findSerializableClass(40)->className, "Legs_Propeller");
  int count = 0;
  // The registry is a singly linked list ending in null.
  for (const SerializableClassEntry* e = serializableClassList(); e; e = e->next) ++count;
  EXPECT_EQ(count, SERIALIZABLE_CLASS_COUNT);
}

TEST(ClassRegistry, RegistrationLogsEveryClassInOrder) {
  FatalCapture capture;
  resetSerializableClassesForTests();
  registerSerializableClasses();
  // A second registration must log nothing and add nothing.
  registerSerializableClasses();  // once only
  const std::string log = capture.takeLog();
  std::vector<std::string> lines;
  // Each match is cut at its newline, and the search goes on from there.
  for (size_t at = 0; (at = log.find("Registering serializable class: '", at)) != std::string::npos;) {
    size_t end = log.find('\n', at);
    lines.push_back(log.substr(at, end - at));
    at = end;
  }
  ASSERT_EQ(lines.size(), 39u);
  EXPECT_EQ(lines.front(), "Registering serializable class: 'Robot'");
  EXPECT_EQ(lines.back(), "Registering serializable class: 'Legs_Propeller'");
  // The newest entry is the head of the list.
  EXPECT_EQ(serializableClassList()->classId, 40);
}
}  // namespace
