// Players through the archive: the five fields in their stream order, the classes remade by the registry.
#include "core/byte_order.h"
#include "robots/archive.h"
#include "robots/player.h"

#include <gtest/gtest.h>
#include <memory>

TEST(PlayerArchive, PlayersComeBackAsTheirOwnClassesWithTheirFields) {
  HumanPlayer human(1);
  human.side = 1;
  human.funds = 777;
  human.robotsAlive = 3;
  human.robotsLost = 9;
  ComputerPlayer computer(2);
  computer.funds = -5;
  computer.robotsAlive = 11;
  Archive out;
  out.WriteObject(&human);
  out.WriteObject(&computer);
  ASSERT_FALSE(out.Failed());
  // The computer player's record ends the stream: robotsAlive before robotsLost, unlike their member order.
  const std::vector<uint8_t>& bytes = out.Bytes();
  ASSERT_GE(bytes.size(), 8u);
  EXPECT_EQ(static_cast<int32_t>(loadLe32(bytes.data() + bytes.size() - 8)), 11);
  EXPECT_EQ(static_cast<int32_t>(loadLe32(bytes.data() + bytes.size() - 4)), 0);

  Archive in(bytes.data(), bytes.size());
  Serializable* a = in.ReadObject();
  Serializable* b = in.ReadObject();
  ASSERT_FALSE(in.Failed());
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  auto owned = in.TakeRestoredObjects();
  EXPECT_STREQ(a->GetClassName(), "HumanPlayer");
  EXPECT_STREQ(b->GetClassName(), "ComputerPlayer");
  EXPECT_TRUE(b->IsKindOf(2));
  EXPECT_FALSE(b->IsKindOf(3)) << "a computer player is no human player";
  const auto* h = static_cast<const Player*>(a);
  const auto* c = static_cast<const Player*>(b);
  EXPECT_EQ(h->id, 1);
  EXPECT_EQ(h->side, 1);
  EXPECT_EQ(h->funds, 777);
  EXPECT_EQ(h->robotsAlive, 3);
  EXPECT_EQ(h->robotsLost, 9);
  EXPECT_EQ(c->id, 2);
  EXPECT_EQ(c->funds, -5);
  EXPECT_EQ(c->robotsAlive, 11);
  EXPECT_EQ(c->isComputer, 1);
}
