// Part values from tessel.ini that the game cannot work with are clamped, with a log line naming the
// file, the section and the key; every other value is taken as it stands.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/vfs.h"
#include "robots/parts.h"
#include "tests/support/fatal_capture.h"
#include "tools/formats/part_catalogue.h"

namespace {
// The catalogue text with one key of one section set to a value.
std::string withValue(std::string text, const std::string& section, const std::string& key, const std::string& value) {
  const size_t at = text.find("[" + section + "]\n");
  if (at == std::string::npos) return text;
  const size_t line = text.find("\n" + key + "=", at);
  if (line == std::string::npos) return text;
  const size_t from = line + key.size() + 2, to = text.find('\n', from);
  return text.replace(from, to - from, value);
}

struct PartValue {
  const char* section;
  const char* key;
  const char* value;
  std::function<double()> read;
  double wanted;
  bool logged;  // brought into what the game can work with, and said so
};

// A value the game cannot work with (an overflow, a step past a whole cell or backwards, no model, no
// energy) is brought to the nearest that works and logged; any other value is taken as it stands.
TEST(PartValues, OnlyValuesThatCannotWorkAreClampedWithALogLine) {
  const auto headMetal = [] { return static_cast<double>(gHeadDefs[0]->MetalCost); };
  const auto headTurn = [] { return static_cast<double>(gHeadDefs[1]->TurnSpeed); };
  const auto range = [] { return static_cast<double>(gHeadDefs[2]->ShootRange); };
  const auto walk = [] { return static_cast<double>(gLegsDefs[0]->WalkSpeed); };
  const auto energy = [] { return static_cast<double>(gLegsDefs[2]->InitialEnergy); };
  const auto reload = [] { return static_cast<double>(gHeadDefs[3]->ReloadTime); };
  const PartValue cases[] = {
      {"Head0", "MetalCost", "2147483647", headMetal, 536870911.0, true},
      {"Head0", "MetalCost", "250000", headMetal, 250000.0, false},
      {"Head0", "MetalCost", "-5", headMetal, -5.0, false},
      {"Head1", "TurnSpeed", "50", headTurn, 50.0, false},
      {"Head1", "TurnSpeed", "0", headTurn, 0.0, false},
      {"Head1", "TurnSpeed", "100000", headTurn, 100000.0, false},
      {"Head1", "TurnSpeed", "2147483647", headTurn, 715827882.0, true},
      {"Head2", "ShootRange", "-100", range, 0.0, true},
      {"Head2", "ShootRange", "20000", range, 20000.0, false},
      {"Head2", "ShootRange", "1e9", range, 45940.0, true},
      // The range booster adds 400 before the square is taken.
      {"Head2", "ShootRange", "46000", range, 45940.0, true},
      {"Head2", "ShootRange", "45940", range, 45940.0, false},
      {"Head3", "ReloadTime", "250000", reload, 250000.0, false},
      {"Legs0", "WalkSpeed", "60", walk, 60.0, false},
      {"Legs0", "WalkSpeed", "0", walk, 0.0, false},
      {"Legs0", "WalkSpeed", "-3", walk, 0.0, true},
      {"Legs0", "WalkSpeed", "1e9", walk, 200.0, true},
      {"Legs2", "InitialEnergy", "0", energy, 1.0, true},
      {"Legs2", "InitialEnergy", "5000000", energy, 5000000.0, false},
      {"Legs2", "InitialEnergy", "2000000000", energy, 16777216.0, true},
      {"Legs3", "LoadScale", "0", [] { return 0.0; }, 0.0, true},
  };
  FatalCapture capture;
  mountNoPacks();
  gLoadPartModels = false;
  for (const PartValue& c : cases) {
    SCOPED_TRACE(std::string(c.section) + " " + c.key + "=" + c.value);
    const std::string text = withValue(kv_formats::sampleTesselIni(), c.section, c.key, c.value);
    ASSERT_NE(text, kv_formats::sampleTesselIni());
    capture.dir().write("tessel.ini", text);
    ASSERT_TRUE(loadPartDefinitions("tessel.ini"));
    EXPECT_EQ(c.read(), c.wanted);
    const std::string log = capture.takeLog();
    const bool said = log.find(std::string("tessel.ini: [") + c.section + "] " + c.key + " = ") != std::string::npos;
    EXPECT_EQ(said, c.logged) << log;
  }
  // The sample's own values all work: nothing is changed.
  capture.dir().write("tessel.ini", kv_formats::sampleTesselIni());
  ASSERT_TRUE(loadPartDefinitions("tessel.ini"));
  EXPECT_EQ(gHeadDefs[0]->MetalCost, 150);
  EXPECT_EQ(gLegsDefs[0]->WalkSpeed, 6.0f);
  EXPECT_EQ(capture.takeLog().find("is outside"), std::string::npos);
  EXPECT_EQ(capture.exitCount(), 0);
  freePartDefinitions();
  gLoadPartModels = true;
}
}  // namespace

namespace {
// Counts of sections past the 20 places of each table are cut to 20 and said so; a count below 0 reads no
// section, as an empty loop does, and says nothing.
TEST(PartValues, OnlyCountsPastTheTablesAreCutWithALogLine) {
  struct Case {
    int heads, legs;
    int headsRead, legsRead;
    bool logged;
  };
  const Case cases[] = {{-1, -5, 0, 0, false}, {-2, 3, 0, 3, false}, {20, 0, 20, 0, false},
                        {25, 2, 20, 2, true},  {3, 21, 3, 20, true},  {-2, 40, 0, 20, true}};
  FatalCapture capture;
  mountNoPacks();
  gLoadPartModels = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.heads) + " heads, " + std::to_string(c.legs) + " legs");
    capture.dir().write("tessel.ini", "[Parts]\nHeadCount=" + std::to_string(c.heads) +
                                          "\nLegCount=" + std::to_string(c.legs) + "\n");
    ASSERT_TRUE(loadPartDefinitions("tessel.ini"));
    EXPECT_EQ(gHeadDefCount, c.headsRead);
    EXPECT_EQ(gLegsDefCount, c.legsRead);
    const std::string log = capture.takeLog();
    EXPECT_EQ(log.find("tessel.ini: " + std::to_string(c.heads) + " heads and " + std::to_string(c.legs) +
                       " legs; only 0..20 of each are read\n") != std::string::npos,
              c.logged)
        << log;
  }
  EXPECT_EQ(capture.exitCount(), 0);
  freePartDefinitions();
  gLoadPartModels = true;
}

// A part's textures go to the banks of the levels that can show it: the alien parts (entry 16) to the
// final levels' banks, the first eight of each kind to mask 3, the others to mask 5.
TEST(PartValues, PartTexturesGoToTheirBanks) {
  struct Case {
    int index;
    uint32_t banks;
  };
  const Case cases[] = {{0, 3}, {7, 3}, {8, 5}, {15, 5}, {16, 6}, {LEGS_INDEX_BASE + 3, 3},
                        {LEGS_INDEX_BASE + 9, 5}, {LEGS_INDEX_BASE + 16, 6}};
  for (const Case& c : cases) EXPECT_EQ(partTextureBanks(c.index), c.banks) << c.index;
}
}  // namespace
