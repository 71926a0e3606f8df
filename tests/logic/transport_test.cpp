// The local transport: the local slot, empty slots, queued orders and refused sizes.
#include <vector>

#include "logic/transport.h"
#include "tests/logic/world_fixture.h"

using logictest::WorldTest;

TEST_F(WorldTest, TransportDeliversTheLocalOrderInTheLocalSlot) {
  for (int side : {0, 1}) {
    gdata.side = side;
    InitPlayers();
    uint8_t m[ACTION_ENQUEUE_SIZE];
    ASSERT_TRUE(gTransport->Send(m, buildEnqueueAction(m, 1, 2, 3)));
    ActionView v[4];
    ASSERT_TRUE(gTransport->Receive(v));
    for (int p = 0; p < 4; ++p) {
      if (p == side) {
        EXPECT_EQ(std::vector<uint8_t>(v[p].bytes, v[p].bytes + v[p].length), (std::vector<uint8_t>{5, 1, 2, 3}));
      } else {
        EXPECT_EQ(v[p].bytes[0], ACTION_NONE);
      }
    }
    ASSERT_TRUE(gTransport->Receive(v));
    for (int p = 0; p < 4; ++p) EXPECT_EQ(v[p].bytes[0], ACTION_NONE);
  }
}

TEST_F(WorldTest, TransportQueuesASecondOrderForTheNextTurn) {
  uint8_t a[ACTION_ENQUEUE_SIZE], b[1];
  ASSERT_TRUE(gTransport->Send(a, buildEnqueueAction(a, 1, 1, -1)));
  ASSERT_TRUE(gTransport->Send(b, buildSimpleAction(b, ACTION_PAUSE)));
  ActionView v[4];
  gTransport->Receive(v);
  EXPECT_EQ(v[0].bytes[0], ACTION_ENQUEUE);
  gTransport->Receive(v);
  EXPECT_EQ(v[0].bytes[0], ACTION_PAUSE);
  gTransport->Receive(v);
  EXPECT_EQ(v[0].bytes[0], ACTION_NONE);
}

TEST_F(WorldTest, TransportRefusesOversizeAndEmptyMessages) {
  std::vector<uint8_t> big(ACTION_MESSAGE_MAX + 1, 7);
  EXPECT_FALSE(gTransport->Send(big.data(), static_cast<int>(big.size())));
  EXPECT_FALSE(gTransport->Send(big.data(), 0));
  EXPECT_TRUE(gTransport->Send(big.data(), ACTION_MESSAGE_MAX));
  auto* local = static_cast<LocalTransport*>(gTransport);
  EXPECT_EQ(local->PendingCount(), 1);
  for (int i = 1; i < LocalTransport::PENDING_MAX; ++i) ASSERT_TRUE(gTransport->Send(big.data(), 1));
  EXPECT_FALSE(gTransport->Send(big.data(), 1));
  EXPECT_EQ(gSyncEvery, 5);
}
