// Players through the archive: the five fields in their stream order, the classes remade by the registry.
#include "core/byte_order.h"
#include "core/memory.h"
#include "robots/archive.h"
#include "robots/player.h"
#include "tests/support/archive_files.h"
#include "tests/support/fatal_capture.h"

#include <gtest/gtest.h>
#include <cstdio>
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
  StoringArchive out;
  out.WriteObject(&human);
  out.WriteObject(&computer);
  ASSERT_FALSE(out.Failed());
  // The computer player's record ends the stream: robotsAlive before robotsLost, unlike their member order.
  const std::vector<uint8_t> bytes = out.Bytes();
  ASSERT_GE(bytes.size(), 8u);
  EXPECT_EQ(static_cast<int32_t>(loadLe32(bytes.data() + bytes.size() - 8)), 11);
  EXPECT_EQ(static_cast<int32_t>(loadLe32(bytes.data() + bytes.size() - 4)), 0);

  ReadingArchive in(bytes.data(), bytes.size());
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

// What a read gives back is the reader's: the player lives on after the archive that made it, until the
// reader frees it. A read that fails gives nothing back, and what it made goes with the archive.
TEST(PlayerArchive, ARestoredPlayerOutlivesItsArchive) {
  HumanPlayer human(1);
  human.funds = 321;
  human.robotsLost = 4;
  StoringArchive out;
  out.WriteObject(&human);
  const std::vector<uint8_t> bytes = out.Bytes();
  const int32_t before = memoryCurrent();
  Serializable* back = nullptr;
  {
    ReadingArchive in(bytes.data(), bytes.size());
    back = in.ReadObject();
    ASSERT_FALSE(in.Failed());
  }
  ASSERT_NE(back, nullptr);
  ASSERT_GE(memoryCurrent() - before, static_cast<int32_t>(sizeof(HumanPlayer))) << "freed with its archive";
  EXPECT_STREQ(back->GetClassName(), "HumanPlayer");
  EXPECT_EQ(static_cast<Player*>(back)->funds, 321);
  EXPECT_EQ(static_cast<Player*>(back)->robotsLost, 4);
  delete back;
  EXPECT_EQ(memoryCurrent(), before);

  FatalCapture capture;
  {
    ReadingArchive in(bytes.data(), bytes.size() - 4);  // the last field missing
    EXPECT_EQ(in.ReadObject(), nullptr);
    EXPECT_TRUE(in.Failed());
    EXPECT_TRUE(in.TakeRestoredObjects().empty());
  }
  EXPECT_EQ(capture.exitCount(), 1);
  EXPECT_EQ(memoryCurrent(), before);
}

// The archive works on the caller's open file: it writes from where the file stands, and reads its records
// from there and no further, so the caller's own bytes around them stay in their places.
TEST(PlayerArchive, TheArchiveReadsAndWritesTheCallersFileInPlace) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  const char before[] = "head", after[] = "tail";
  std::fwrite(before, 1, 4, file);
  ComputerPlayer computer(2);
  computer.funds = 900;
  {
    Archive out(file, true);
    out.WriteObject(&computer);
    EXPECT_FALSE(out.Failed());
  }
  std::fwrite(after, 1, 4, file);
  ASSERT_EQ(std::ftell(file), 4 + 8 + 20 + 4);  // key, class id, five fields
  std::rewind(file);
  char text[5] = {};
  ASSERT_EQ(std::fread(text, 1, 4, file), 4u);
  EXPECT_STREQ(text, "head");
  Serializable* back = nullptr;
  {
    Archive in(file, false);
    back = in.ReadObject();
    EXPECT_FALSE(in.Failed());
  }
  ASSERT_EQ(std::fread(text, 1, 4, file), 4u);
  EXPECT_STREQ(text, "tail");
  std::fclose(file);
  ASSERT_NE(back, nullptr);
  EXPECT_STREQ(back->GetClassName(), "ComputerPlayer");
  EXPECT_EQ(static_cast<Player*>(back)->funds, 900);
  delete back;
}
