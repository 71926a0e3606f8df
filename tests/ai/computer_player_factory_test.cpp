// The archive's computer-player factory makes the object alone: nothing of the computer players' state
// (a player's pending production order) changes when a saved game creates one.
#include <gtest/gtest.h>

#include "ai/computer_player.h"
#include "robots/archive.h"
#include "tests/support/archive_files.h"
#include "robots/player.h"

TEST(ComputerPlayerFactory, MakesTheObjectAndLeavesThePendingOrdersAlone) {
  registerSerializableClasses();
  const SerializableClassEntry* e = findSerializableClass(4);
  ASSERT_NE(e, nullptr);
  ASSERT_NE(e->factory, nullptr);
  const ProductionRequests saved = gProductionRequest;
  gProductionRequest.pending[0] = 1;
  ReadingArchive nothingToRead(nullptr, 0);
  Serializable* made = e->factory(nothingToRead);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetClassId(), 4);
  EXPECT_EQ(static_cast<Player*>(made)->isComputer, 1);
  EXPECT_EQ(gProductionRequest.pending[0], 1);
  delete made;
  gProductionRequest = saved;
}
