// The language texts: one section of lang.ini into the numbered table, "NO_STRING" for the rest.
#include "core/lang.h"
#include "core/log.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

namespace {
struct LangTest : ::testing::Test {
  ScopedTempDir dir;
  void SetUp() override { openDebugLogs(); }
  void TearDown() override {
    shutdownLanguageSystem();
    // The tests set active_language, which is global state, so it goes back to 0 here before the
    // next test runs.
    active_language = 0;
    closeDebugLogsForTests();
  }
};
}  // namespace

TEST_F(LangTest, TextsOfTheActiveLanguage) {
  // Entry 17 is kept without its surrounding blanks or its '#' comment. A line with no '=' leaves
  // its entry at NO_STRING, and "6=" gives an empty text.
  dir.write("lang.ini",
            "[General]\nCount=2\n\n"
            "[Language1]\n"
            "17 = Seventeen, with blanks around  # a comment\n"
            "170=One hundred and seventy\n"
            "5 no equals sign\n"
            "6=\n"
            "2047=Last@line\n"
            "[Language2]\n"
            "17=Sedemnast\n");
  active_language = 1;
  InitLanguageSystem();
  EXPECT_STREQ(gLanguageText[17], "Seventeen, with blanks around");
  EXPECT_STREQ(gLanguageText[170], "One hundred and seventy");
  EXPECT_STREQ(gLanguageText[5], "NO_STRING");
  EXPECT_STREQ(gLanguageText[6], "");
  EXPECT_STREQ(gLanguageText[2047], "Last@line");
  EXPECT_STREQ(gLanguageText[1], "NO_STRING");
  // Indices outside 0..2047 are not looked up in the table; they give NO_STRING.
  EXPECT_STREQ(languageText(2048), "NO_STRING");
  EXPECT_STREQ(languageText(-1), "NO_STRING");
  shutdownLanguageSystem();
  // After shutdown no table is loaded, so the lookup gives null.
  EXPECT_EQ(languageTextOrNull(17), nullptr);

  active_language = 2;
  InitLanguageSystem();
  EXPECT_STREQ(gLanguageText[17], "Sedemnast");
  // The reload keeps nothing from Language1: 170 is missing from Language2, so it reads NO_STRING.
  EXPECT_STREQ(gLanguageText[170], "NO_STRING");
  // The log is closed before it is read, so its lines are written to the file first.
  closeDebugLogsForTests();
  std::string log = dir.read("DEBUG.LOG");
  EXPECT_NE(log.find("Found 2 language definitions\nActive language is 2\nOpening Language2\n"), std::string::npos) << log;
}

TEST_F(LangTest, LanguageZeroWithOnlyLanguageOneGivesNoStringEverywhere) {
  dir.write("lang.ini", "[Language1]\n0=zero\n1=one\n");
  active_language = 0;
  // No [Language0] section exists, so every entry falls back to NO_STRING.
  InitLanguageSystem();
  for (int n = 0; n < LANGUAGE_TEXT_COUNT; ++n) ASSERT_STREQ(gLanguageText[n], "NO_STRING") << n;
}
