// Save slots: round trips, the file layout, damaged files refused, failed saves keep the old file, lists.
#include "robots/save_slots.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <future>
#include <string>
#include <utility>

#include "core/cosmetic_rand.h"
#include "robots/robots.h"
#include "core/modes.h"
#include "frontend/briefing.h"
#include "ui/camera_control.h"
#include "tests/support/fatal_capture.h"
#include "tests/support/kill_steps.h"
#include "tests/support/test_support.h"

namespace {
GameData sampleRecord() {
  GameData d;
  d.side = 1;
  d.level = 15;
  d.money = 1234567;
  d.boosterAvailable[8] = 1;
  d.upgradeOwned[3] = 1;
  d.secretOwned[1] = 1;
  d.advanced = 1;
  d.reserved33[1] = 7;  // reserved bytes travel as they are
  return d;
}

bool sameRecord(const GameData& a, const GameData& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

uint32_t le32(const std::string& s, size_t at) {
  uint32_t v;
  std::memcpy(&v, s.data() + at, 4);
  return v;
}

TEST(SaveSlots, SaveThenLoadRestoresTheRecordExactly) {
  ScopedTempDir dir;
  seedCosmeticRand(11);
  gdata = sampleRecord();
  ASSERT_TRUE(saveGame("save.1", "Before the river"));
  const std::string first = dir.read("save.1");
  EXPECT_EQ(first.size(), SAVE_FILE_SIZE);
  ASSERT_TRUE(saveGame("save.2", "Before the river"));
  EXPECT_NE(first, dir.read("save.2"));  // another mask, offset and filler
  gdata = GameData{};
  ASSERT_TRUE(loadGame("save.1"));
  EXPECT_TRUE(sameRecord(gdata, sampleRecord()));
  gdata = GameData{};
  ASSERT_TRUE(loadGame("save.2"));
  EXPECT_TRUE(sameRecord(gdata, sampleRecord()));
  EXPECT_EQ(getSaveName("save.1"), "Before the river");
}

TEST(SaveSlots, RecordIsLittleEndianAtItsOffsets) {
  GameData d = sampleRecord();
  uint8_t bytes[GAME_DATA_SIZE];
  packGameData(d, bytes);
  EXPECT_EQ(bytes[4], 1);
  EXPECT_EQ(bytes[8], 15);
  EXPECT_EQ(bytes[12] | (bytes[13] << 8) | (bytes[14] << 16), 1234567);
  EXPECT_EQ(bytes[24], 1);  // booster 8 available
  EXPECT_EQ(bytes[50], 1);  // upgrade 3 owned
  EXPECT_EQ(bytes[58], 1);  // secret 2 owned
  EXPECT_EQ(bytes[60], 1);
  EXPECT_TRUE(sameRecord(unpackGameData(bytes), d));
}

TEST(SaveSlots, FileLayoutIsNameHeaderAndMaskedRecord) {
  seedCosmeticRand(3);
  const std::string file = buildSaveFile(sampleRecord(), "abc");
  ASSERT_EQ(file.size(), SAVE_FILE_SIZE);
  EXPECT_EQ(file[0], 3);
  EXPECT_EQ(file.substr(1, 3), "abc");
  // The offset lies in 1000..20999 whatever the keys; the record there unmasks to the side and level.
  GameData out;
  std::string name;
  const char* why = nullptr;
  ASSERT_TRUE(readSaveFile(reinterpret_cast<const uint8_t*>(file.data()), file.size(), &out, &name, &why));
  EXPECT_EQ(name, "abc");
  // Same seed, same draws: the first four make the mask from its top byte down.
  seedCosmeticRand(3);
  uint32_t mask = 0;
  for (int i = 0; i < 4; ++i) mask = (mask << 8) | static_cast<uint8_t>(cosmeticRand());
  const uint32_t offset = static_cast<uint32_t>(cosmeticRand()) % 20000 + 1000;
  EXPECT_EQ(le32(file, offset + 4) ^ mask, 1u);   // side
  EXPECT_EQ(le32(file, offset + 8) ^ mask, 15u);  // level
}

TEST(SaveSlots, DamagedFilesAreRefusedAndTheRecordKept) {
  seedCosmeticRand(5);
  const std::string good = buildSaveFile(sampleRecord(), "slot");
  const size_t headerEnd = 1 + 4;  // name length byte and name
  seedCosmeticRand(5);
  uint32_t mask = 0;
  for (int i = 0; i < 4; ++i) mask = (mask << 8) | static_cast<uint8_t>(cosmeticRand());
  const uint32_t offset = static_cast<uint32_t>(cosmeticRand()) % 20000 + 1000;
  auto withWord = [&](size_t at, uint32_t value) {
    std::string s = good;
    std::memcpy(s.data() + at, &value, 4);
    return s;
  };
  auto withRecordWord = [&](size_t field, uint32_t value) { return withWord(offset + field, value ^ mask); };
  struct Case {
    const char* what;
    std::string bytes;
    const char* why;
  };
  const Case cases[] = {
      {"empty file", "", "not the size of a saved game"},
      {"truncated before the record", good.substr(0, 900), "not the size of a saved game"},
      {"one byte short", good.substr(0, SAVE_FILE_SIZE - 1), "not the size of a saved game"},
      {"one byte long", good + "x", "not the size of a saved game"},
      {"offset past the end", withWord(headerEnd + 4, 32767u ^ 0x5A3C96E1u), "record offset outside the file"},
      {"offset inside the header", withWord(headerEnd + 4, 3u ^ 0x5A3C96E1u), "record offset outside the file"},
      {"offset of a foreign key", withWord(headerEnd + 4, 0x7FFFFFF0u), "record offset outside the file"},
      {"name length past the offset", [&] { std::string s = good; s[0] = '\xff'; return s; }(),
       "record offset outside the file"},
      {"side 2", withRecordWord(4, 2), "side out of range"},
      {"side -1", withRecordWord(4, 0xFFFFFFFFu), "side out of range"},
      {"level 17", withRecordWord(8, 17), "level out of range"},
      {"level -1", withRecordWord(8, 0xFFFFFFFFu), "level out of range"},
      {"negative money", withRecordWord(12, 0x80000000u), "negative money"},
      {"a flag of 2", withRecordWord(16, 0x00000201u), "a shop flag out of range"},
      {"difficulty 2", withRecordWord(60, 2u), "a difficulty out of range"},
  };
  for (const Case& c : cases) {
    GameData out = sampleRecord();
    out.money = 42;
    const char* why = nullptr;
    EXPECT_FALSE(readSaveFile(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), &out, nullptr, &why))
        << c.what;
    EXPECT_STREQ(why, c.why) << c.what;
    EXPECT_EQ(out.money, 42) << c.what;
  }
  // Through the file: refused, gdata as it was.
  ScopedTempDir dir;
  dir.write("save.4", cases[5].bytes);
  gdata = GameData{};
  gdata.level = 3;
  EXPECT_FALSE(loadGame("save.4"));
  EXPECT_EQ(gdata.level, 3);
  EXPECT_FALSE(loadGame("save.9"));  // missing
  EXPECT_EQ(gdata.level, 3);
}

// A slot file that is not there is an empty slot: loading it changes nothing and writes nothing to the
// log, where a file that is there but refused says why.
TEST(SaveSlots, AMissingSlotLoadsNothingAndSaysNothing) {
  const GameData saved = gdata;
  FatalCapture capture;
  capture.dir().write("save.4", "not a saved game");
  gdata = sampleRecord();
  EXPECT_FALSE(loadGame("save.9"));
  EXPECT_TRUE(sameRecord(gdata, sampleRecord()));
  EXPECT_FALSE(loadGame("save.4"));
  EXPECT_TRUE(sameRecord(gdata, sampleRecord()));
  const std::string log = capture.takeLog();
  EXPECT_EQ(log.find("save.9"), std::string::npos) << log;
  EXPECT_NE(log.find("Saved game save.4 refused: not the size of a saved game\n"), std::string::npos) << log;
  EXPECT_EQ(capture.exitCount(), 0);
  gdata = saved;
}

TEST(SaveSlots, FailedSaveReportsAndKeepsTheOldFile) {
  ScopedTempDir dir;
  gdata = sampleRecord();
  ASSERT_EQ(mkdir((dir.path() + "/ro").c_str(), 0755), 0);
  ASSERT_TRUE(saveGame("ro/save.1", "old"));
  const std::string old = dir.read("ro/save.1");
  ASSERT_EQ(chmod((dir.path() + "/ro").c_str(), 0555), 0);
  gdata.level = 2;
  const bool writable = access((dir.path() + "/ro").c_str(), W_OK) == 0;  // root writes anywhere
  if (!writable) {
    EXPECT_FALSE(saveGame("ro/save.1", "new"));
    EXPECT_EQ(dir.read("ro/save.1"), old);
  }
  chmod((dir.path() + "/ro").c_str(), 0755);
  EXPECT_FALSE(saveGame("missing/save.1", "new"));
  EXPECT_FALSE(dir.exists("missing/save.1"));
  // A directory standing where the file goes cannot be replaced either.
  ASSERT_EQ(mkdir((dir.path() + "/save.3").c_str(), 0755), 0);
  EXPECT_FALSE(saveGame("save.3", "new"));
  EXPECT_EQ(dir.read("ro/save.1"), old);
}

// A save killed at each step of its write: the slot holds the old game or the new one, whole, and loads.
TEST(SaveSlots, ASaveKilledAtAnyStepKeepsTheOldGameOrTheNewOne) {
  ScopedTempDir dir;
  gdata = sampleRecord();
  ASSERT_TRUE(saveGame("save.2", "old"));
  bool sawOld = false, sawNew = false;
  const int runs = killAtEachWriteStep(
      [] {
        gdata.level = 3;
        gdata.money = 77;
        _exit(saveGame("save.2", "new") ? 0 : 2);
      },
      [&](int step, bool killed) {
        gdata = GameData{};
        ASSERT_TRUE(loadGame("save.2")) << "killed at step " << step;
        const std::string name = getSaveName("save.2");
        GameData expected = sampleRecord();
        if (name == "new") {
          expected.level = 3;
          expected.money = 77;
          sawNew = true;
        } else {
          EXPECT_EQ(name, "old") << "step " << step;
          EXPECT_TRUE(killed) << "the save ran to its end and left the old game";
          sawOld = true;
        }
        EXPECT_TRUE(sameRecord(gdata, expected)) << "killed at step " << step;
      });
  EXPECT_EQ(runs, 3) << "a new file written, put in place, and the end";
  EXPECT_TRUE(sawOld);
  EXPECT_TRUE(sawNew);
  // The killed write's temporary file goes at the next start.
  platRemoveStaleTempFiles(".");
  std::vector<PlatDirEntry> entries;
  ASSERT_TRUE(platListDirectory(".", &entries));
  for (const PlatDirEntry& e : entries) EXPECT_TRUE(e.name == "." || e.name == ".." || e.name == "save.2") << e.name;
}

TEST(SaveSlots, ListsNameThePresentSlots) {
  ScopedTempDir dir;
  gdata = sampleRecord();
  ASSERT_TRUE(saveGame("save.2", ""));
  ASSERT_TRUE(saveGame("save.7", std::string(300, 'n').c_str()));
  // A file that is there but refused is a slot in use, shown as damaged, as the menu's selector does.
  dir.write("save.5", "damaged");
  EXPECT_EQ(countSaveGames(), 3);
  SlotChoiceList list;
  listLoadGames(&list);
  ASSERT_EQ(list.count, -3);
  EXPECT_STREQ(list.entries[0].text, "(Unnamed)");
  EXPECT_STREQ(list.entries[0].command, "load_game_2");
  EXPECT_STREQ(list.entries[1].text, " < DAMAGED SAVE > ");
  EXPECT_STREQ(list.entries[1].command, "load_game_5");
  EXPECT_EQ(std::strlen(list.entries[2].text), 139u);
  EXPECT_STREQ(list.entries[2].command, "load_game_7");
  EXPECT_EQ(getSaveName("save.2"), "-");
  EXPECT_EQ(getSaveName("save.7"), std::string(255, 'n'));
  EXPECT_EQ(getSaveName("save.5"), " < DAMAGED SAVE > ");
  EXPECT_EQ(getSaveName("save.1"), " < EMPTY SLOT > ");
  listSaveGames(&list);
  EXPECT_EQ(list.count, -9);
  EXPECT_STREQ(list.entries[0].text, "...");
  EXPECT_STREQ(list.entries[1].text, "...");
  EXPECT_STREQ(list.entries[4].text, " < DAMAGED SAVE > ");
  EXPECT_STREQ(list.entries[8].command, "save_game_9");
}

// Only a load writes its "Loading" lines: counting the slots, reading a slot's name and building the lists
// read each slot's record without a word.
TEST(SaveSlots, OnlyALoadLogsTheRecordItReads) {
  const GameData saved = gdata;
  FatalCapture capture;
  gdata = sampleRecord();
  ASSERT_TRUE(saveGame("save.3", "three"));
  ASSERT_TRUE(saveGame("save.5", "five"));
  capture.takeLog();
  SlotChoiceList list;
  EXPECT_EQ(countSaveGames(), 2);
  EXPECT_EQ(getSaveName("save.5"), "five");
  listLoadGames(&list);
  listSaveGames(&list);
  EXPECT_EQ(capture.takeLog(), "");
  ASSERT_TRUE(loadGame("save.5"));
  const std::string log = capture.takeLog();
  EXPECT_EQ(log.rfind("Loading\nXormask = ", 0), 0u) << log;
  EXPECT_NE(log.find("\nOffset = "), std::string::npos) << log;
  EXPECT_EQ(log.find("Loading\n", 1), std::string::npos) << "one record read: " << log;
  EXPECT_EQ(capture.exitCount(), 0);
  gdata = saved;
}

// A load writes the mask and the offset as soon as it has read the header, before it looks at the record:
// a file refused for its size or its record still shows them, beside the reason. Only a file too short to
// hold its header has none to show.
TEST(SaveSlots, ALoadLogsTheHeaderBeforeItChecksTheRecord) {
  const GameData saved = gdata;
  seedCosmeticRand(5);
  gdata = sampleRecord();
  const std::string good = buildSaveFile(gdata, "slot");
  seedCosmeticRand(5);
  uint32_t mask = 0;
  for (int i = 0; i < 4; ++i) mask = (mask << 8) | static_cast<uint8_t>(cosmeticRand());
  const uint32_t offset = static_cast<uint32_t>(cosmeticRand()) % 20000 + 1000;
  char header[64];
  std::snprintf(header, sizeof header, "Loading\nXormask = %08x\nOffset = %d\n", mask, static_cast<int>(offset));
  std::string levelTooHigh = good;
  const uint32_t level = 17u ^ mask;
  std::memcpy(levelTooHigh.data() + offset + 8, &level, 4);
  struct Case {
    const char* what;
    std::string bytes;
    std::string log;
  };
  const Case cases[] = {
      {"a good file", good, header},
      {"a record out of range", levelTooHigh,
       std::string(header) + "Saved game save.4 refused: level out of range\n"},
      {"one byte long", good + "x", std::string(header) + "Saved game save.4 refused: not the size of a saved game\n"},
      {"cut after the header", good.substr(0, 1 + 4 + 8),
       std::string(header) + "Saved game save.4 refused: not the size of a saved game\n"},
      {"cut inside the header", good.substr(0, 1 + 4 + 7), "Saved game save.4 refused: not the size of a saved game\n"},
      {"empty", "", "Saved game save.4 refused: not the size of a saved game\n"},
  };
  for (const Case& c : cases) {
    FatalCapture capture;
    capture.dir().write("save.4", c.bytes);
    capture.takeLog();
    gdata = GameData{};
    gdata.level = 3;
    EXPECT_EQ(loadGame("save.4"), c.what == cases[0].what) << c.what;
    EXPECT_EQ(capture.takeLog(), c.log) << c.what;
    EXPECT_EQ(capture.exitCount(), 0) << c.what;
  }
  gdata = saved;
}

// A FIFO, a device or a directory named like a slot is an empty slot; the lists do not wait on it.
TEST(SaveSlots, SpecialFilesAreEmptySlotsAndNeverBlockTheLists) {
  ScopedTempDir dir;
  gdata = sampleRecord();
  ASSERT_TRUE(saveGame("save.2", "kept"));
  const std::string fifo = dir.path() + "/save.4";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  ASSERT_EQ(mkdir((dir.path() + "/save.5").c_str(), 0755), 0);
  auto lists = std::async(std::launch::async, [] {
    SlotChoiceList list;
    listLoadGames(&list);
    return std::make_pair(countSaveGames(), list.count);
  });
  if (lists.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
    ADD_FAILURE() << "the slot list waits on the FIFO";
    // A writer that comes and goes lets each waiting reader see the end of the file.
    while (lists.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
      const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) close(fd);
    }
  }
  const auto [count, listed] = lists.get();
  EXPECT_EQ(count, 1);
  EXPECT_EQ(listed, -1);
  EXPECT_EQ(getSaveName("save.4"), " < EMPTY SLOT > ");
  EXPECT_FALSE(loadGame("save.5"));
}

// The load mode leaves any game that was running and any request the briefing had pending; a found or a
// missing slot goes to the campaign menu, a damaged one to the menu that says so.
TEST(SaveSlots, LoadModeLoadsTheNamedSlotAndReturnsToTheMenu) {
  ScopedTempDir dir;
  gdata = sampleRecord();
  ASSERT_TRUE(saveGame("save.6", "x"));
  dir.write("save.3", "damaged");
  const struct {
    const char* slot;
    GameData before;
    bool refused;
  } cases[] = {{"save.6", GameData{}, false}, {"save.8", sampleRecord(), false}, {"save.3", sampleRecord(), true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.slot);
    gdata = c.before;
    gInGame = 1;
    gNextBriefingMode = GUI_MODE_LOADGAME;
    gCampaignMenu = gMenuClearOnEntry = gLoadRefused = 0;
    std::snprintf(gLoadFileName, sizeof gLoadFileName, "%s", c.slot);
    EXPECT_EQ(RunLoadGame(), GUI_MODE_MENU);
    EXPECT_TRUE(sameRecord(gdata, sampleRecord()));
    EXPECT_EQ(gInGame, 0);
    EXPECT_EQ(gNextBriefingMode, 0);
    EXPECT_EQ(gCampaignMenu, c.refused ? 0 : 1);
    EXPECT_EQ(gMenuClearOnEntry, c.refused ? 0 : 1);
    EXPECT_EQ(gLoadRefused, c.refused ? 1 : 0);
  }
  gLoadFileName[0] = 0;
  gCampaignMenu = gMenuClearOnEntry = gLoadRefused = 0;
}

// A side whose last level is won keeps level 16, and such a record saves and loads like any other.
TEST(SaveSlots, TheCampaignsEndSavesAndLoads) {
  ScopedTempDir dir;
  GameData end = sampleRecord();
  end.level = 16;
  gdata = end;
  ASSERT_TRUE(saveGame("save.4", "the end"));
  gdata = GameData{};
  ASSERT_TRUE(loadGame("save.4"));
  EXPECT_TRUE(sameRecord(gdata, end));
  EXPECT_EQ(getSaveName("save.4"), "the end");
}

// The side selection's new record, byte for byte: whatever the last campaign left is gone, the level is the
// one asked for, and exactly the starting flags are set (the byte after the last upgrade among them).
TEST(SaveSlots, NewCampaignRecord) {
  const GameData before = gdata;
  for (const int level : {0, 7}) {
    gdata = sampleRecord();
    gdata.side = 1;
    resetCampaignRecord(level);
    uint8_t bytes[GAME_DATA_SIZE];
    packGameData(gdata, bytes);
    uint8_t expected[GAME_DATA_SIZE] = {};
    expected[8] = static_cast<uint8_t>(level);
    expected[12] = 0xa0, expected[13] = 0x25, expected[14] = 0x26;  // 2500000
    for (const int flag : {0, 1, 2, 3, 4, 5, 9, 11, 13, 15, 17, 19, 20, 21}) expected[16 + flag] = 1;
    for (size_t i = 0; i < GAME_DATA_SIZE; ++i) EXPECT_EQ(bytes[i], expected[i]) << "level " << level << " byte " << i;
  }
  gdata = before;
}
}  // namespace

// Every byte of the file round the header and the record is a filler draw, up to and including the
// file's very last byte: replaying the generator gives the whole file's filler.
TEST(SaveSlots, FillerRunsFromTheHeaderToTheLastByteOfTheFile) {
  for (const uint32_t seed : {3u, 17u, 4242u}) {
    seedCosmeticRand(seed);
    const std::string file = buildSaveFile(sampleRecord(), "ab");
    const int afterSave = cosmeticRand();
    seedCosmeticRand(seed);
    for (int i = 0; i < 4; ++i) cosmeticRand();
    const size_t offset = static_cast<size_t>(cosmeticRand()) % 20000 + 1000;
    std::string expected;
    for (size_t i = 9 + 2; i < offset; ++i) expected += static_cast<char>(cosmeticRand());
    for (size_t i = offset + GAME_DATA_SIZE; i < SAVE_FILE_SIZE; ++i) expected += static_cast<char>(cosmeticRand());
    EXPECT_EQ(file.substr(11, offset - 11) + file.substr(offset + GAME_DATA_SIZE), expected) << seed;
    EXPECT_EQ(static_cast<uint8_t>(file.back()), static_cast<uint8_t>(expected.back())) << seed;
    EXPECT_EQ(cosmeticRand(), afterSave) << "one draw per filler byte, no more";
  }
}
