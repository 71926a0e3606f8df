// Robots, parts, players and world objects come from the game allocator: counted while they live, given
// back when deleted, and filled by new_stress like every other block.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "core/memory.h"
#include "robots/archive.h"
#include "tests/support/archive_files.h"
#include "robots/free_object.h"
#include "robots/player.h"

namespace {
class ObjectMemory : public ::testing::Test {
 protected:
  void SetUp() override {
    registerSerializableClasses();
    savedStress = new_stress;
  }
  void TearDown() override { new_stress = savedStress; }
  int savedStress = 0;
};

// Every registered class, made through its factory as the archive makes it.
TEST_F(ObjectMemory, EveryStoredClassIsCountedWhileItLives) {
  int made = 0;
  ReadingArchive nothingToRead(nullptr, 0);
  for (const SerializableClassEntry* e = serializableClassList(); e; e = e->next) {
    if (!e->factory) continue;
    SCOPED_TRACE(e->className);
    const int32_t before = memoryCurrent();
    Serializable* object = e->factory(nothingToRead);
    ASSERT_NE(object, nullptr);
    EXPECT_GT(memoryCurrent(), before);
    delete object;
    EXPECT_EQ(memoryCurrent(), before);
    ++made;
  }
  EXPECT_GT(made, 0);
}

TEST_F(ObjectMemory, PlayersAndWorldObjectsAreCountedWhileTheyLive) {
  const int32_t before = memoryCurrent();
  {
    std::unique_ptr<Player> human(new HumanPlayer(0));
    std::unique_ptr<Player> computer(new ComputerPlayer(1));
    EXPECT_GE(memoryCurrent() - before, static_cast<int32_t>(sizeof(HumanPlayer) + sizeof(ComputerPlayer)));
    FreeObject* sound = new DelayedSound(1, 93);
    EXPECT_GE(memoryCurrent() - before,
              static_cast<int32_t>(sizeof(HumanPlayer) + sizeof(ComputerPlayer) + sizeof(DelayedSound)));
    delete sound;
  }
  EXPECT_EQ(memoryCurrent(), before);
}

// The fill pattern reaches the objects' blocks before their constructors run.
TEST_F(ObjectMemory, NewStressFillsObjectBlocks) {
  const struct {
    int stress;
    uint8_t fill;
  } cases[] = {{0, 0x00}, {1, 0x55}, {2, 0xD6}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stress);
    new_stress = c.stress;
    void* blocks[2] = {Serializable::operator new(96), FreeObject::operator new(96)};
    for (void* b : blocks) {
      std::vector<uint8_t> expected(96, c.fill);
      EXPECT_EQ(std::memcmp(b, expected.data(), expected.size()), 0);
    }
    Serializable::operator delete(blocks[0]);
    FreeObject::operator delete(blocks[1]);
  }
}
}  // namespace
