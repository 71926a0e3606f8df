// The checked placeholder filler: matching texts are filled, anything else is shown as it stands.
#include "tests/support/test_support.h"
#include "ui/text_format.h"
#include "core/log.h"

#include <gtest/gtest.h>
#include <cstring>
#include <string>

TEST(TextFormat, FillsMatchingPlaceholders) {
  char out[128];
  const struct {
    const char* text;
    const char* expected;
    bool filled;
  } cases[] = {
      {"Funds: %d", "Funds: 1200", true},
      {"%s wins level %d!", "Anna wins level 3!", true},
      {"%05d|%-4d|%x", "00042|7   |ff", true},
      {"%.2f%%", "3.14%", true},
      {"time %2d:%02d", "time  5:07", true},
      {"%ld robots", "12 robots", true},
      {"100%% done", "100% done", true},
  };
  EXPECT_TRUE(formatText(out, sizeof out, cases[0].text, {1200}));
  EXPECT_STREQ(out, cases[0].expected);
  EXPECT_TRUE(formatText(out, sizeof out, cases[1].text, {"Anna", 3}));
  EXPECT_STREQ(out, cases[1].expected);
  EXPECT_TRUE(formatText(out, sizeof out, cases[2].text, {42, 7, 255}));
  EXPECT_STREQ(out, cases[2].expected);
  EXPECT_TRUE(formatText(out, sizeof out, cases[3].text, {3.14159}));
  EXPECT_STREQ(out, cases[3].expected);
  EXPECT_TRUE(formatText(out, sizeof out, cases[4].text, {5, 7}));
  EXPECT_STREQ(out, cases[4].expected);
  EXPECT_TRUE(formatText(out, sizeof out, cases[5].text, {12}));
  EXPECT_STREQ(out, cases[5].expected);
  EXPECT_TRUE(formatText(out, sizeof out, cases[6].text, {}));
  EXPECT_STREQ(out, cases[6].expected);
}

TEST(TextFormat, MismatchedTextsPrintAsTheyStandWithALogLine) {
  ScopedTempDir dir;
  openDebugLogs();
  char out[128];
  const struct {
    const char* text;
    int args;  // 0: none, 1: one int, 2: a text and an int
  } cases[] = {
      {"Funds: %s", 1},           // a text placeholder for a number
      {"%d and %d", 1},           // more placeholders than arguments
      {"%n sneaky", 1},           // placeholders that write or read memory are unknown
      {"%*d wide", 1},            // a width taken from the arguments
      {"%d%", 1},                 // cut off at the end
      {"%1234d", 1},              // an absurd width
      {"%d wins %s", 2},          // arguments in the wrong order
  };
  for (const auto& c : cases) {
    bool filled = c.args == 1 ? formatText(out, sizeof out, c.text, {7}) : formatText(out, sizeof out, c.text, {"Anna", 3});
    EXPECT_FALSE(filled) << c.text;
    EXPECT_STREQ(out, c.text);
  }
  closeDebugLogsForTests();
  const std::string log = dir.read("DEBUG.LOG");
  EXPECT_NE(log.find("Text \"%d and %d\" does not match its 1 argument(s): more placeholders than arguments"),
            std::string::npos)
      << log;
}

// A text that leaves an argument out (a translation without the number) is filled with the ones it
// names; the rest are not used.
TEST(TextFormat, ArgumentsBeyondThePlaceholdersAreLeftUnused) {
  char out[128];
  EXPECT_TRUE(formatText(out, sizeof out, "Group stored: press %d to select it.", {3, 3}));
  EXPECT_STREQ(out, "Group stored: press 3 to select it.");
  EXPECT_TRUE(formatText(out, sizeof out, "no placeholder", {7}));
  EXPECT_STREQ(out, "no placeholder");
}

TEST(TextFormat, OutputIsCutAtTheBufferAndAlwaysTerminated) {
  char out[8];
  std::memset(out, 'x', sizeof out);
  EXPECT_TRUE(formatText(out, sizeof out, "%s and more", {"a long name"}));
  EXPECT_STREQ(out, "a long ");
  std::memset(out, 'x', sizeof out);
  EXPECT_FALSE(formatText(out, sizeof out, "%q is not a placeholder", {1}));
  EXPECT_STREQ(out, "%q is n");
  EXPECT_FALSE(formatText(out, 0, "x", {}));
  char one[1];
  EXPECT_TRUE(formatText(one, 1, "abc", {}));
  EXPECT_EQ(one[0], 0);
}
