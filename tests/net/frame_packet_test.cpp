// The lockstep datagrams and traffic records: what the readers accept and refuse.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "net/frame_packet.h"

// The header is ten bytes: the three bytes written from b[10] on are the payload, and the reader
// derives payloadLength 3 from sizeof b, which is FRAME_HEADER_SIZE + 3.
TEST(FramePacket, HeaderRoundTripsAndTheTurnIsBigEndian) {
  uint8_t b[FRAME_HEADER_SIZE + 3] = {};
  writeFrameHeader(b, 0x01020304u, 0, 0x05);
  b[10] = 11;
  b[11] = 22;
  b[12] = 33;
  // Byte 0 keeps the type (0 here), so the turn's most significant byte lands in b[1] and its
  // least in b[4].
  EXPECT_EQ(b[1], 1);
  EXPECT_EQ(b[4], 4);
  FramePacketView f;
  ASSERT_TRUE(readFramePacket(b, sizeof b, &f));
  EXPECT_EQ(f.turn, 0x01020304u);
  EXPECT_EQ(f.votes, 0x05);
  EXPECT_EQ(f.payloadLength, 3);
  EXPECT_EQ(f.payload[2], 33);
}

// Only type 0 is accepted, and only with a length from a bare header up to a header plus
// FRAME_CELL_SIZE; the cases sit on both sides of each bound.
TEST(FramePacket, RefusesShortOversizedAndForeignDatagrams) {
  struct Case {
    int length;
    uint8_t type;
    bool accepted;
  } cases[] = {
      {0, 0, false},                                      // empty
      {9, 0, false},                                      // shorter than the header
      {FRAME_HEADER_SIZE, 0, true},                       // a bare header: an empty message
      {FRAME_HEADER_SIZE + FRAME_CELL_SIZE, 0, true},     // the largest message a cell holds
      {FRAME_HEADER_SIZE + FRAME_CELL_SIZE + 1, 0, false},  // one byte too many for the cell
      {4096, 0, false},                                   // a full datagram
      {20, 1, false},                                     // a NEW_GAME
      {20, 7, false},                                     // an unknown type
  };
  // The 0xAB fill keeps the payload bytes nonzero; each case sets only the type byte and offers
  // the reader just its first c.length bytes.
  std::vector<uint8_t> b(4096, 0xAB);
  for (const Case& c : cases) {
    b[0] = c.type;
    FramePacketView f;
    EXPECT_EQ(readFramePacket(b.data(), c.length, &f), c.accepted) << "length " << c.length << " type " << int(c.type);
  }
  // A null buffer is refused even with an in-range length.
  EXPECT_FALSE(readFramePacket(nullptr, 20, nullptr));
}

TEST(FramePacket, RelayCarriesPlayerTurnAndPayload) {
  const uint8_t msg[4] = {11, 0, 0, 0};
  uint8_t b[RELAY_HEADER_SIZE + FRAME_CELL_SIZE];
  const int n = writeRelayPacket(b, sizeof b, 77, 3, msg, 4);
  ASSERT_EQ(n, RELAY_HEADER_SIZE + 4);
  RelayPacketView r;
  ASSERT_TRUE(readRelayPacket(b, n, &r));
  EXPECT_EQ(r.turn, 77u);
  EXPECT_EQ(r.player, 3);
  EXPECT_EQ(r.payloadLength, 4);
  EXPECT_EQ(r.payload[0], 11);
  // Byte 5 holds the player slot: slot 3 was read back above, slot 8 is refused.
  b[5] = 8;  // no such player slot
  EXPECT_FALSE(readRelayPacket(b, n, &r));
  EXPECT_FALSE(readRelayPacket(b, RELAY_HEADER_SIZE - 1, &r));
  // The writer returns 0 for a message one byte over a cell, and for an 8-byte buffer that cannot
  // take the header and a 4-byte message.
  EXPECT_EQ(writeRelayPacket(b, sizeof b, 1, 0, msg, FRAME_CELL_SIZE + 1), 0);
  EXPECT_EQ(writeRelayPacket(b, 8, 1, 0, msg, 4), 0);
}

TEST(NewGamePacket, RoundTripsAndRefusesShortOrBadPlayer) {
  NewGameMessage m;
  m.player = 2;
  m.parameterByte = 9;
  m.parameterA = 0x11223344u;
  m.parameterB = 0x8005u;
  uint8_t b[NEW_GAME_SIZE];
  writeNewGame(b, m);
  // Byte 0 is type 1, which the frame reader refuses; b[3] holding 0x11, the top byte of
  // parameterA, shows that parameterA goes out most significant byte first.
  EXPECT_EQ(b[0], 1);
  EXPECT_EQ(b[3], 0x11);
  NewGameMessage r;
  ASSERT_TRUE(readNewGame(b, NEW_GAME_SIZE, &r));
  EXPECT_EQ(r.player, 2);
  EXPECT_EQ(r.parameterA, 0x11223344u);
  EXPECT_EQ(r.parameterB, 0x8005u);
  EXPECT_FALSE(readNewGame(b, NEW_GAME_SIZE - 1, &r));
  // A player slot of 8 in b[1] is refused, and once the slot is restored, so is type 0.
  b[1] = 8;
  EXPECT_FALSE(readNewGame(b, NEW_GAME_SIZE, &r));
  b[1] = 0;
  b[0] = 0;
  EXPECT_FALSE(readNewGame(b, NEW_GAME_SIZE, &r));
}

TEST(TrafficRecord, OnlyAWholeRecordIsRead) {
  std::vector<uint8_t> rec(TRAFFIC_RECORD_SIZE);
  // Each player's field starts with p + 1, so a field read into the wrong slot would show.
  for (int p = 0; p < 4; ++p) rec[p * TRAFFIC_FIELD_SIZE] = static_cast<uint8_t>(p + 1);
  TrafficTurn t;
  ASSERT_TRUE(readTrafficRecord(rec.data(), rec.size(), &t));
  for (int p = 0; p < 4; ++p) EXPECT_EQ(t.field[p][0], p + 1);
  EXPECT_FALSE(readTrafficRecord(rec.data(), rec.size() - 1, &t));
  EXPECT_FALSE(readTrafficRecord(nullptr, rec.size(), &t));
}
