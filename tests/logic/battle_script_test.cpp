// The battle runner's script language: orders become the messages the transport carries; bad lines
// are refused with their number.
#include <gtest/gtest.h>

#include "tools/battle/battle_script.h"

using kv_battle::BattleScript;
using kv_battle::parseBattleScript;

// The produce and chat orders share frame 10, so they keep their file order: produce, written
// first, comes before chat. The text after "#" on the level line is dropped.
TEST(BattleScript, OrdersBecomeActionMessagesInFrameOrder) {
  BattleScript s;
  std::string error;
  ASSERT_TRUE(parseBattleScript("level lev_01  # the test level\nframes 100\n"
                                "at 50 2 move 3 4 0,2\n"
                                "at 10 1 produce 4 5\n"
                                "at 10 0 chat  good luck \n"
                                "at 60 3 attack 1 2 all\n"
                                "at 70 0 cancel\nat 80 1 pause\nat 90 2 shoot 7 8 1\n",
                                &s, &error))
      << error;
  EXPECT_EQ(s.level, "lev_01");
  EXPECT_EQ(s.frames, 100u);
  ASSERT_EQ(s.orders.size(), 7u);
  EXPECT_EQ(s.orders[0].player, 1);  // frame 10, in file order
  // The two numbers of "produce 4 5" land in bytes 1 and 2 of the message.
  EXPECT_EQ(s.orders[0].message, (std::vector<uint8_t>{5, 4, 5, 0xff}));
  // A chat is a fixed 102-byte message. Its text starts at byte 2, with the spaces around "good
  // luck" trimmed, and it ends in a zero byte that EXPECT_STREQ stops at.
  EXPECT_EQ(s.orders[1].message.size(), 102u);
  EXPECT_STREQ(reinterpret_cast<const char*>(s.orders[1].message.data() + 2), "good luck");
  const std::vector<uint8_t>& move = s.orders[2].message;
  ASSERT_EQ(move.size(), 22u);
  EXPECT_EQ(move[0], ACTION_MOVE);
  EXPECT_EQ(move[2], 3);
  EXPECT_EQ(move[4], 4);
  // The robot list "0,2" becomes a bit mask: bit 0 plus bit 2 gives 1 + 4 = 0x05.
  EXPECT_EQ(move[6], 0x05);  // robots 0 and 2
  EXPECT_EQ(s.orders[3].message[0], ACTION_ATTACK);
  // The robot list "all" sets byte 21 of the attack message to 0xff.
  EXPECT_EQ(s.orders[3].message[21], 0xff);
  EXPECT_EQ(s.orders[4].message, (std::vector<uint8_t>{5, 100, 0, 0}));
  // A pause is a message of one byte.
  EXPECT_EQ(s.orders[5].message, (std::vector<uint8_t>{12}));
  EXPECT_EQ(s.orders[6].message[0], ACTION_SHOOT_GROUND);
}

TEST(BattleScript, PlaceOrdersCarryThePartsTheCellAndTheBooster) {
  BattleScript s;
  std::string error;
  ASSERT_TRUE(parseBattleScript("level a\nframes 10\nat 7 3 place 15 1 5 10 2\nat 5 1 place 0 7 8 9\n", &s, &error))
      << error;
  ASSERT_EQ(s.orders.size(), 2u);
  // Frame 5 is sorted ahead of frame 7, though its line comes later.
  const kv_battle::TimedOrder& plain = s.orders[0];  // frame 5 first
  EXPECT_EQ(plain.behaviour, "place");
  EXPECT_EQ(plain.player, 1);
  EXPECT_EQ(plain.head, 0);
  EXPECT_EQ(plain.legs, 7);
  EXPECT_EQ(plain.x, 8);
  EXPECT_EQ(plain.y, 9);
  // With no fifth number the booster reads -1. Place orders keep their parts and cell as fields
  // and build no message.
  EXPECT_EQ(plain.booster, -1);
  EXPECT_TRUE(plain.message.empty());
  const kv_battle::TimedOrder& boosted = s.orders[1];
  EXPECT_EQ(boosted.player, 3);
  EXPECT_EQ(boosted.head, 15);
  EXPECT_EQ(boosted.legs, 1);
  EXPECT_EQ(boosted.x, 5);
  EXPECT_EQ(boosted.y, 10);
  EXPECT_EQ(boosted.booster, 2);
}

TEST(BattleScript, ReportsAreKeptInFrameOrder) {
  BattleScript s;
  std::string error;
  // Reports are sorted by frame, as orders are, but kept in their own list, so they add no orders.
  ASSERT_TRUE(parseBattleScript("level a\nframes 10\nat 9 report\nat 3 report\n", &s, &error)) << error;
  ASSERT_EQ(s.reports.size(), 2u);
  EXPECT_EQ(s.reports[0], 3u);
  EXPECT_EQ(s.reports[1], 9u);
  EXPECT_TRUE(s.orders.empty());
}

TEST(BattleScript, BadLinesAreRefusedWithTheirNumber) {
  // Player 4 breaks the line's shape, while players 0 to 3 pass. Robot or booster numbers of 128,
  // a place order with three numbers and negative legs each fail the order. A missing frames line
  // is reported for the whole script, with no line number, and "frames 0" is taken as an unknown
  // line.
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"level a\nframes 10\nat 5 4 pause\n", "line 3: expected: at FRAME PLAYER ORDER ..."},
      {"level a\nframes 10\nat 5 0 move 1 2 128\n", "line 3: bad order 'move' or its arguments"},
      {"level a\nframes 10\nat 5 0 fly 1 2\n", "line 3: bad order 'fly' or its arguments"},
      {"level a\nframes 10\nat 5 0 place 1 2 3\n", "line 3: bad order 'place' or its arguments"},
      {"level a\nframes 10\nat 5 0 place 1 2 3 128\n", "line 3: bad order 'place' or its arguments"},
      {"level a\nframes 10\nat 5 0 place 1 -2 3 4\n", "line 3: bad order 'place' or its arguments"},
      {"level a\nfrobnicate\n", "line 2: unknown line 'frobnicate'"},
      {"frames 10\n", "the script needs a level and a frame count"},
      {"level a\nframes 0\n", "line 2: unknown line 'frames'"},
      {"level a\nframes 10\nat -1 report\n", "line 3: expected: at FRAME report"},
  };
  // Each case parses into a new script and error string.
  for (const auto& c : cases) {
    BattleScript s;
    std::string error;
    EXPECT_FALSE(parseBattleScript(c.text, &s, &error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}
