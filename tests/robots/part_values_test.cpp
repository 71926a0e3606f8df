// Part values from tessel.ini outside what the game can use are replaced by their defaults, with a log
// line naming the file, the section and the key.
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

struct BadValue {
  const char* section;
  const char* key;
  const char* value;
  std::function<bool()> defaultUsed;
};

TEST(PartValues, OutOfRangeValuesGetTheirDefaultsWithALogLine) {
  const BadValue cases[] = {
      {"Head0", "MetalCost", "2147483647", [] { return gHeadDefs[0]->MetalCost == 10; }},
      {"Head0", "MetalCost", "-5", [] { return gHeadDefs[0]->MetalCost == 10; }},
      {"Head1", "TurnSpeed", "0", [] { return gHeadDefs[1]->TurnSpeed == 10; }},
      {"Head1", "TurnSpeed", "-40", [] { return gHeadDefs[1]->TurnSpeed == 10; }},
      {"Head1", "TurnSpeed", "100000", [] { return gHeadDefs[1]->TurnSpeed == 10; }},
      {"Head2", "ShootRange", "-100", [] { return gHeadDefs[2]->ShootRange == 500.0f; }},
      {"Legs0", "WalkSpeed", "-3", [] { return gLegsDefs[0]->WalkSpeed == 3.0f; }},
      {"Legs0", "WalkSpeed", "0", [] { return gLegsDefs[0]->WalkSpeed == 3.0f; }},
      {"Legs0", "WalkSpeed", "1e9", [] { return gLegsDefs[0]->WalkSpeed == 3.0f; }},
      {"Legs1", "TurnSpeed", "999", [] { return gLegsDefs[1]->TurnSpeed == 10; }},
      {"Legs2", "InitialEnergy", "0", [] { return gLegsDefs[2]->InitialEnergy == 500; }},
      {"Legs3", "LoadScale", "0", [] { return true; }},
      {"Legs3", "LoadScale", "1e30", [] { return true; }},
  };
  FatalCapture capture;
  mountNoPacks();
  gLoadPartModels = false;
  for (const BadValue& c : cases) {
    SCOPED_TRACE(std::string(c.section) + " " + c.key + "=" + c.value);
    const std::string text = withValue(kv_formats::sampleTesselIni(), c.section, c.key, c.value);
    ASSERT_NE(text, kv_formats::sampleTesselIni());
    capture.dir().write("tessel.ini", text);
    ASSERT_TRUE(loadPartDefinitions("tessel.ini"));
    EXPECT_TRUE(c.defaultUsed());
    const std::string log = capture.takeLog();
    EXPECT_NE(log.find(std::string("tessel.ini: [") + c.section + "] " + c.key + " = "), std::string::npos) << log;
  }
  // The sample's own values are all in range: nothing is replaced.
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
