// The texture bank records: names, bank masks and the slot limit.
#include "engine3d/texture_bank.h"
#include "engine3d/texture_slots.h"
#include "tests/support/fatal_capture.h"

#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>

namespace {
const char* kTiny = "3df v1.1\ni8\nlod range: 1 1\naspect ratio: 1 1\nx";

struct TextureBankTest : ::testing::Test {
  void SetUp() override {
    resetTextureSlotsForTests();
    gTextureBankMask = 0xFFFFFFFFu;
  }
  void TearDown() override {
    gTextureBankMask = 0xFFFFFFFFu;
    resetTextureSlotsForTests();
  }
};
}  // namespace

TEST_F(TextureBankTest, MasksAccumulateAndNamesAreKept) {
  FatalCapture fatal;
  fatal.dir().write("a.3df", kTiny);
  gTextureBankMask = 3;
  loadTexture(5, "a.3df");
  EXPECT_STREQ(gTextureBank[5].name, "a.3df");
  EXPECT_EQ(gTextureBank[5].bankMask, 3u);
  gTextureBankMask = 4;
  markTextureInBank(5);
  EXPECT_EQ(gTextureBank[5].bankMask, 7u);
  // Loaded again: name and mask are overwritten.
  loadTexture(5, "a.3df");
  EXPECT_EQ(gTextureBank[5].bankMask, 4u);
  clearTextureBank();
  EXPECT_EQ(gTextureBank[5].bankMask, 0u);
  EXPECT_EQ(gTextureBank[5].name[0], 0);
  EXPECT_EQ(fatal.exitCount(), 0);
}

TEST_F(TextureBankTest, LongNamesAreCutToTheRecordsSixtyFourCharacters) {
  FatalCapture fatal;
  std::string longName(70, 'd');
  longName += ".3df";
  fatal.dir().write(longName, kTiny);
  gTextureBank[9].colorKey = gTextureBank[9].noEffectKey = 0;
  loadTexture(9, longName.c_str());
  EXPECT_EQ(textureBankName(9), longName.substr(0, 64));
  // A name of exactly 64 characters is kept whole, with no room for a terminator.
  const std::string exact = std::string(60, 'e') + ".3df";
  fatal.dir().write(exact, kTiny);
  loadTexture(10, exact.c_str());
  EXPECT_EQ(textureBankName(10), exact);
  EXPECT_EQ(gTextureBank[9].bankMask, 0xFFFFFFFFu);  // the mask after the name is whole
  EXPECT_EQ(fatal.exitCount(), 0);  // the texture itself loaded under its full name
}

TEST_F(TextureBankTest, SlotLimit) {
  FatalCapture fatal;
  fatal.dir().write("a.3df", kTiny);
  loadTexture(511, "a.3df");
  EXPECT_EQ(fatal.exitCount(), 0);
  EXPECT_STREQ(gTextureBank[511].name, "a.3df");
  addTextureToBank(512, "a.3df");
  EXPECT_EQ(fatal.fatalMessage(), "MAX_TEXTURES - za malo\n");
  addTextureToBank(-1, "a.3df");
  EXPECT_EQ(fatal.fatalMessage(), "MAX_TEXTURES - za malo\n");
  EXPECT_EQ(fatal.exitCount(), 2);
}

// Numbers outside the 512 records (a negative slot, the table's end, animated texture ids) mark nothing:
// every record stays as it was, and nothing is written past the table.
TEST_F(TextureBankTest, MarkingANumberOutsideTheTableChangesNoRecord) {
  gTextureBankMask = 2;
  for (int slot = 0; slot < 512; ++slot) gTextureBank[slot].bankMask = 1;
  std::vector<uint8_t> before(sizeof gTextureBank);
  std::memcpy(before.data(), gTextureBank, sizeof gTextureBank);
  gTextureBankMask = 4;
  for (int number : {-1, -512, 512, 0x4000 | 256, 0x4000 | 300, 0xFFFF}) markTextureInBank(number);
  EXPECT_EQ(std::memcmp(before.data(), gTextureBank, sizeof gTextureBank), 0);
  markTextureInBank(511);
  EXPECT_EQ(gTextureBank[511].bankMask, 5u) << "the last record is in the table";
}
