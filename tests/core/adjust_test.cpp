// Adjustables: the kinds' parsing and printing, loading from and writing to adjust.ini, look-up by name.
#include "core/adjust.h"
#include "core/console.h"
#include "core/ini.h"
#include "core/log.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {
int32_t test_int_value = 0;
float test_float_value = 0;
uint8_t test_colour_value[3] = {0, 0, 0};
int32_t test_missing_value = 0;

// A kind of its own, as the weapon parameters register later: the registry takes any subclass.
struct PairValue {
  int32_t a, b;
};
PairValue test_pair_value = {0, 0};
class PairAdjustable : public Adjustable {
 public:
  PairAdjustable(const char* name, PairValue* v) : Adjustable(name, v) {}
  PairValue& value() { return *static_cast<PairValue*>(variable); }
  void LineNotWritten() override { ++notWritten; }
  int notWritten = 0;
  void SetValue(const char* text, char* message, size_t size) override {
    PairValue p;
    if (std::sscanf(text, "a:%d b:%d", &p.a, &p.b) != 2) {
      std::snprintf(message, size, "Error!\n");
      return;
    }
    value() = p;
  }
  void PrintValue(char* b, size_t s) override { std::snprintf(b, s, "%s = a:%d b:%d\n", name, value().a, value().b); }
  void WriteLine(char* b, size_t s) override { std::snprintf(b, s, "%s=a:%d b:%d\n", name, value().a, value().b); }
  void Load(IniFile& ini) override {
    char text[80];
    ini.GetString(name, text, sizeof text, nullptr);
    char message[16] = "";
    SetValue(text, message, sizeof message);
  }
};

IntAdjustable adj_test_int("test_int_value", &test_int_value);
FloatAdjustable adj_test_float("test_float_value", &test_float_value);
ColorAdjustable adj_test_colour("test_colour_value", test_colour_value);
IntAdjustable adj_test_missing("test_missing_value", &test_missing_value);
PairAdjustable adj_test_pair("test_pair_value", &test_pair_value);
// Registered with a name that lives in a buffer the test later overwrites.
char gScratchName[] = "test_copied_name";
int32_t test_copied_value;
IntAdjustable adj_test_copied(gScratchName, &test_copied_value);

std::string lastConsoleLines() {
  std::string s;
  for (int i = gConsoleLine - 2; i <= gConsoleLine; ++i) s += std::string(gConsoleLog[i]) + "|";
  return s;
}

struct AdjustTest : ::testing::Test {
  ScopedTempDir dir;
  void SetUp() override {
    openDebugLogs();
    resetConsole();
    resetAdjustablesLoadedForTests();
    disable_adjustables_save = 0;
  }
  void TearDown() override {
    resetAdjustablesLoadedForTests();
    disable_adjustables_save = 0;
    closeDebugLogsForTests();
  }
};
}  // namespace

TEST_F(AdjustTest, IntegerValuesParseWhole) {
  struct Case {
    const char* text;
    bool ok;
    int32_t value;
  } cases[] = {{"0x10", true, 16}, {"010", true, 8},     {"-12", true, -12},  {"+7", true, 7},
               {"12 ", false, 0},  {" 12", true, 12},    {"abc", false, 0},   {"", false, 0},
               {"1.5", false, 0},  {"99999999999", false, 0}, {"2147483647", true, 2147483647}};
  for (const Case& c : cases) {
    test_int_value = 555;
    char message[32] = "";
    adj_test_int.SetValue(c.text, message, sizeof message);
    EXPECT_EQ(test_int_value, c.ok ? c.value : 555) << c.text;
    EXPECT_STREQ(message, c.ok ? "" : "Error!\n") << c.text;
  }
}

TEST_F(AdjustTest, FloatValuesAreDecimalNumbersOnly) {
  struct Case {
    const char* text;
    bool ok;
    float value;
  } cases[] = {{"1.5", true, 1.5f},   {"-2", true, -2.0f},    {".5", true, 0.5f},     {"5.", true, 5.0f},
               {"1e3", true, 1000.0f}, {"+1.5E-2", true, 0.015f}, {" 2", true, 2.0f},  {"0x10", false, 0},
               {"0x1p3", false, 0},   {"inf", false, 0},      {"-infinity", false, 0}, {"nan", false, 0},
               {"NAN(1)", false, 0},  {"1e", false, 0},       {"1e+", false, 0},      {"1.5x", false, 0},
               {"2 ", false, 0},      {"", false, 0},         {".", false, 0},        {"-", false, 0},
               {"1e39", false, 0},    {"1e400", false, 0}};
  for (const Case& c : cases) {
    test_float_value = 555.0f;
    char message[32] = "";
    adj_test_float.SetValue(c.text, message, sizeof message);
    EXPECT_FLOAT_EQ(test_float_value, c.ok ? c.value : 555.0f) << c.text;
    EXPECT_STREQ(message, c.ok ? "" : "Error!\n") << c.text;
  }
}

TEST_F(AdjustTest, FloatAndColourValues) {
  char message[32] = "";
  adj_test_float.SetValue("1.5", message, sizeof message);
  char line[64];
  adj_test_float.PrintValue(line, sizeof line);
  EXPECT_STREQ(line, "test_float_value = 1.500000\n");
  adj_test_float.SetValue("1.5x", message, sizeof message);
  EXPECT_STREQ(message, "Error!\n");
  EXPECT_FLOAT_EQ(test_float_value, 1.5f);

  std::memset(test_colour_value, 9, 3);
  message[0] = 0;
  adj_test_colour.SetValue("300, 2,3", message, sizeof message);
  EXPECT_STREQ(message, "");
  EXPECT_EQ(test_colour_value[0], 300 & 255);
  EXPECT_EQ(test_colour_value[1], 2);
  EXPECT_EQ(test_colour_value[2], 3);
  adj_test_colour.SetValue("1,2", message, sizeof message);
  EXPECT_STREQ(message, "Error!\n");
  EXPECT_EQ(test_colour_value[0], 300 & 255);
  adj_test_colour.WriteLine(line, sizeof line);
  EXPECT_STREQ(line, "test_colour_value=44,2,3\n");
}

// The text is cut into tokens at ',' as the C library's tokenizer cuts it: commas side by side, and commas
// before the first or after the last token, make no empty token.
TEST_F(AdjustTest, ColourTokensSkipEmptyPieces) {
  struct Case {
    const char* text;
    bool ok;
    uint8_t r, g, b;
  } cases[] = {{"10,20,30", true, 10, 20, 30}, {",10,,20,,30,", true, 10, 20, 30}, {"1,2,3,4", true, 1, 2, 3},
               {"10,20,", false, 9, 9, 9},     {"10,,20", false, 9, 9, 9},         {",,", false, 9, 9, 9},
               {"10,20", false, 9, 9, 9},      {"10", false, 9, 9, 9},             {",", false, 9, 9, 9},
               {"", false, 9, 9, 9},           {" ,x,7", true, 0, 0, 7}};
  for (const Case& c : cases) {
    std::memset(test_colour_value, 9, 3);
    char message[32] = "";
    adj_test_colour.SetValue(c.text, message, sizeof message);
    EXPECT_STREQ(message, c.ok ? "" : "Error!\n") << c.text;
    EXPECT_EQ(test_colour_value[0], c.r) << c.text;
    EXPECT_EQ(test_colour_value[1], c.g) << c.text;
    EXPECT_EQ(test_colour_value[2], c.b) << c.text;
  }
}

// The console keeps the low eight bits of the number written, however long it is; blanks before it and a
// sign are read as atoi reads them.
TEST_F(AdjustTest, ConsoleColourComponentsKeepTheLowEightBits) {
  struct Case {
    const char* text;
    uint8_t r, g, b;
  } cases[] = {{"256,257,-1", 0, 1, 255},
               {"99999999999999999999,18446744073709551617,  +300", 255, 1, 44},
               {"-256,-255,12abc", 0, 1, 12}};
  for (const Case& c : cases) {
    std::memset(test_colour_value, 9, 3);
    char message[32] = "";
    adj_test_colour.SetValue(c.text, message, sizeof message);
    EXPECT_STREQ(message, "") << c.text;
    EXPECT_EQ(test_colour_value[0], c.r) << c.text;
    EXPECT_EQ(test_colour_value[1], c.g) << c.text;
    EXPECT_EQ(test_colour_value[2], c.b) << c.text;
  }
}

TEST_F(AdjustTest, ColourRowsStoreEachTokenThatExists) {
  struct Case {
    const char* row;
    uint8_t r, g, b;
  } cases[] = {{"test_colour_value=10,20,\n", 10, 20, 7}, {"test_colour_value=10,,30\n", 10, 30, 7},
               {"test_colour_value=10,20\n", 10, 20, 7},  {"test_colour_value=5,\n", 5, 7, 7},
               {"test_colour_value=\n", 7, 7, 7},         {"test_colour_value=1,2,3\n", 1, 2, 3},
               {"test_colour_value=,,4\n", 4, 7, 7},      {"test_colour_value=1,,2,,3,,4\n", 1, 2, 3}};
  for (const Case& c : cases) {
    resetAdjustablesLoadedForTests();
    dir.write("adjust.ini", std::string("[Adjustables]\n") + c.row);
    std::memset(test_colour_value, 7, 3);
    loadAdjustables(ADJUST_WRITE_AT_EXIT);
    EXPECT_EQ(test_colour_value[0], c.r) << c.row;
    EXPECT_EQ(test_colour_value[1], c.g) << c.row;
    EXPECT_EQ(test_colour_value[2], c.b) << c.row;
  }
}

TEST_F(AdjustTest, LoadingFromAdjustIni) {
  dir.write("adjust.ini",
            "# other sections and comments are skipped\n[Other]\ntest_int_value=99\n"
            "[Adjustables]\n"
            "TEST_INT_VALUE = 42\n"
            "test_float_value=0.125000\n"
            "test_colour_value=10,20\n"
            "test_pair_value=a:3 b:4\n");
  test_colour_value[2] = 77;
  test_missing_value = 5;
  loadAdjustables(ADJUST_WRITE_AT_EXIT);
  EXPECT_TRUE(adjustablesLoaded());
  EXPECT_EQ(test_int_value, 42);
  EXPECT_FLOAT_EQ(test_float_value, 0.125f);
  EXPECT_EQ(test_colour_value[0], 10);
  EXPECT_EQ(test_colour_value[1], 20);
  EXPECT_EQ(test_colour_value[2], 77);  // a component the value does not give keeps its value
  EXPECT_EQ(test_missing_value, 0);     // a missing key reads 0
  EXPECT_EQ(test_pair_value.a, 3);
  EXPECT_EQ(test_pair_value.b, 4);
}

TEST_F(AdjustTest, WrittenInListOrderNewestFirst) {
  dir.write("adjust.ini", "[Adjustables]\ntest_int_value=1\ntest_float_value=2.5\n");
  loadAdjustables(ADJUST_WRITE_AT_EXIT);
  ASSERT_TRUE(saveAdjustables());
  std::string text = dir.read("adjust.ini");
  char* expected = nullptr;
  size_t size = 0;
  formatAdjustables(&expected, &size);
  EXPECT_EQ(text, std::string(expected, size));
  std::free(expected);
  EXPECT_EQ(text.rfind("[Adjustables]\n", 0), 0u);
  // This file registers int, float, colour, missing, pair in that order: they are written the other way.
  size_t pair = text.find("test_pair_value=a:"), missing = text.find("test_missing_value=0\n"),
         colour = text.find("test_colour_value="), flt = text.find("test_float_value=2.500000\n"),
         integer = text.find("test_int_value=1\n");
  ASSERT_NE(integer, std::string::npos) << text;
  EXPECT_LT(pair, missing);
  EXPECT_LT(missing, colour);
  EXPECT_LT(colour, flt);
  EXPECT_LT(flt, integer);
  // What was written loads back to the same values and writes the same bytes.
  loadAdjustables(ADJUST_WRITE_AT_EXIT);
  ASSERT_TRUE(saveAdjustables());
  EXPECT_EQ(dir.read("adjust.ini"), text);
}

TEST_F(AdjustTest, NotWrittenUnlessLoadedOrWhenSavingIsDisabled) {
  dir.write("adjust.ini", "[Adjustables]\ntest_int_value=3\n");
  EXPECT_TRUE(saveAdjustables());  // never loaded: left alone
  EXPECT_EQ(dir.read("adjust.ini"), "[Adjustables]\ntest_int_value=3\n");
  dir.write("adjust.ini", "[Adjustables]\ntest_int_value=3\ndisable_adjustables_save=1\n");
  loadAdjustables(ADJUST_WRITE_AT_EXIT);
  EXPECT_EQ(disable_adjustables_save, 1);
  test_int_value = 8;
  EXPECT_TRUE(saveAdjustables());
  EXPECT_EQ(dir.read("adjust.ini"), "[Adjustables]\ntest_int_value=3\ndisable_adjustables_save=1\n");
}

// Whenever a game program leaves the file unwritten at exit, every adjustable hears that its line went
// nowhere (the weapon parameter sets log it); a written file or a read-only program tells none.
TEST_F(AdjustTest, AdjustablesHearWhenTheExitLeavesTheFileUnwritten) {
  struct Case {
    const char* what;
    bool load;
    AdjustFileUse use;
    bool disable, unwritable, expectOk, expectTold;
  };
  const Case cases[] = {
      {"written", true, ADJUST_WRITE_AT_EXIT, false, false, true, false},
      {"write fails", true, ADJUST_WRITE_AT_EXIT, false, true, false, true},
      {"saving disabled", true, ADJUST_WRITE_AT_EXIT, true, false, true, true},
      {"not loaded", false, ADJUST_WRITE_AT_EXIT, false, false, true, true},
      {"read-only program", true, ADJUST_READ_ONLY, false, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    resetAdjustablesLoadedForTests();
    dir.write("adjust.ini", c.load ? "[Adjustables]\ntest_int_value=3\n" : "[Adjustables]\n");
    loadAdjustables(c.use);
    disable_adjustables_save = c.disable ? 1 : 0;
    if (c.unwritable) {
      // A directory where the file should be: the new file cannot take its place.
      std::filesystem::remove(dir.path() + "/adjust.ini");
      std::filesystem::create_directory(dir.path() + "/adjust.ini");
    }
    adj_test_pair.notWritten = 0;
    EXPECT_EQ(saveAdjustables(), c.expectOk);
    EXPECT_EQ(adj_test_pair.notWritten, c.expectTold ? 1 : 0);
    std::filesystem::remove_all(dir.path() + "/adjust.ini");
  }
}

// The adjustable keeps its own copy of the name: what the registering caller does with its text later
// changes neither the look-up nor the printed name.
TEST_F(AdjustTest, TheNameIsCopiedAtRegistration) {
  EXPECT_NE(adj_test_copied.name, static_cast<const char*>(gScratchName));
  std::memcpy(gScratchName, "xxxxxxxxxxxxxxxx", sizeof gScratchName - 1);
  test_copied_value = 0;
  EXPECT_TRUE(setOrShowAdjustable("TEST_COPIED_NAME", "7"));
  EXPECT_EQ(test_copied_value, 7);
  EXPECT_FALSE(setOrShowAdjustable("xxxxxxxxxxxxxxxx", ""));
  EXPECT_TRUE(setOrShowAdjustable("test_copied_name", ""));
  EXPECT_STREQ(gConsoleLog[gConsoleLine - 1], "test_copied_name = 7");
  std::memcpy(gScratchName, "test_copied_name", sizeof gScratchName - 1);
}

TEST_F(AdjustTest, SetOrShowByNameIgnoringCase) {
  test_float_value = 1.5f;
  EXPECT_TRUE(setOrShowAdjustable("TEST_FLOAT_VALUE", ""));
  EXPECT_STREQ(gConsoleLog[gConsoleLine - 1], "test_float_value = 1.500000");
  EXPECT_TRUE(setOrShowAdjustable("test_int_value", "0x20"));
  EXPECT_EQ(test_int_value, 32);
  EXPECT_TRUE(setOrShowAdjustable("test_int_value", "12 "));
  EXPECT_EQ(test_int_value, 32);
  EXPECT_STREQ(gConsoleLog[gConsoleLine - 1], "Error!") << lastConsoleLines();
  EXPECT_FALSE(setOrShowAdjustable("no_such_adjustable", "1"));
  EXPECT_EQ(findAdjustable("Test_Int_Value"), &adj_test_int);
}

namespace {
// adjust.ini as this program writes it, with the test's own values set first.
std::string wholeFile() {
  test_int_value = 42;
  test_float_value = 0.5f;
  test_colour_value[0] = 1, test_colour_value[1] = 2, test_colour_value[2] = 3;
  test_missing_value = 6;
  test_pair_value = {3, 4};
  char* text = nullptr;
  size_t size = 0;
  formatAdjustables(&text, &size);
  std::string s(text, size);
  std::free(text);
  return s;
}

std::string withoutRow(const std::string& text, const std::string& rowStart) {
  size_t at = text.find("\n" + rowStart);
  if (at == std::string::npos) return text;
  return text.substr(0, at + 1) + text.substr(text.find('\n', at + 1) + 1);
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}
}  // namespace

// Damaged files as a user's machine has them: never zeroed, never changed for the worse.
TEST_F(AdjustTest, DamagedFilesAreNeverZeroedOrMadeWorse) {
  const std::string whole = wholeFile();
  const std::string bom = "\xEF\xBB\xBF";
  const std::string rows = whole.substr(std::string("[Adjustables]\n").size());
  // Cut in the middle of the pair row: the rows after it are lost.
  const std::string half = whole.substr(0, whole.find("test_pair_value=a:3") + 17);
  const char junk[] = "\x01\x02\0\xff[Adj\0ustables]\x7f\n\n";
  const std::string binary(junk, sizeof junk - 1);
  const std::string stray = replaced(whole, "test_missing_value=", "[Other]\ntest_missing_value=");
  const std::string strayCut = stray.substr(0, stray.find("test_float_value=0.5") + 19);
  // A row of another build between two of ours, and one before every registered row.
  const std::string foreign = replaced(replaced(whole, "test_colour_value=", "other_build_colour=9,9,9\ntest_colour_value="),
                                       "[Adjustables]\n", "[Adjustables]\nother_build_first=1   # kept\n");
  struct Case {
    const char* name;
    std::string text;
    bool loaded;
    std::string expected;  // the file after the exit; empty: byte for byte what it was
  } cases[] = {
      {"whole", whole, true, whole},
      {"byte-order mark", bom + whole, true, whole},
      {"no section line", rows, false, ""},
      {"empty", "", false, ""},
      {"only the header", "[Adjustables]\n", false, ""},
      {"junk", "this is not\nan ini file at all\n", false, ""},
      {"binary junk", binary, false, ""},
      {"cut in half", half, true, half},
      // A whole file that lacks a row (a newer build's adjustable): the row is added in its place.
      {"a row lost, otherwise whole", withoutRow(whole, "test_missing_value="), true,
       replaced(whole, "test_missing_value=6", "test_missing_value=0")},
      {"a row lost and a stray line", withoutRow(whole, "test_missing_value=") + "stray\n", true,
       withoutRow(whole, "test_missing_value=") + "stray\n"},
      {"not a number", replaced(whole, "test_float_value=0.500000", "test_float_value=nan"), true,
       replaced(whole, "test_float_value=0.500000", "test_float_value=nan")},
      {"huge integer", replaced(whole, "test_int_value=42", "test_int_value=2147483648"), true,
       replaced(whole, "test_int_value=42", "test_int_value=2147483648")},
      {"colour beyond a byte", replaced(whole, "test_colour_value=1,2,3", "test_colour_value=1,256,3"), true,
       replaced(whole, "test_colour_value=1,2,3", "test_colour_value=1,256,3")},
      {"rows of another build", foreign, true, foreign},
      {"an empty value", replaced(whole, "test_int_value=42", "test_int_value="), true,
       replaced(whole, "test_int_value=42", "test_int_value=")},
      {"a name without '='", replaced(whole, "test_int_value=42", "test_int_value"), true,
       replaced(whole, "test_int_value=42", "test_int_value")},
      // A line beginning with '[' among the rows: the reader stops there, so the rows after it read 0.
      {"a stray header among the rows", stray, true, ""},
      {"a lone '[' among the rows", replaced(whole, "test_float_value=", "  [\n\n# note\ntest_float_value="), true, ""},
      {"a stray header at the end", whole + "[Other]\n", true, ""},
      {"a stray header, cut short", strayCut, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    wholeFile();
    dir.write("adjust.ini", c.text);
    const size_t logBefore = dir.read("DEBUG.LOG").size();
    loadAdjustables(ADJUST_WRITE_AT_EXIT);
    EXPECT_EQ(adjustablesLoaded(), c.loaded);
    // The log says why a file is left alone.
    const bool logged = dir.read("DEBUG.LOG").find("left as it is at exit", logBefore) != std::string::npos;
    EXPECT_EQ(logged, !c.loaded);
    // A whole file that lacks a row says how many it lacks and that they are added.
    const bool lacking = dir.read("DEBUG.LOG").find("adjust.ini lacks 1 adjustables: they read 0 and are added at exit\n",
                                                    logBefore) != std::string::npos;
    EXPECT_EQ(lacking, std::strcmp(c.name, "a row lost, otherwise whole") == 0);
    ASSERT_TRUE(saveAdjustables());
    EXPECT_EQ(dir.read("adjust.ini"), c.expected.empty() ? c.text : c.expected);
  }
}

// A file that holds its adjustables in a one-line section is read as the reader reads it, and at exit it is
// written as the program writes the file: the header, then a line for every adjustable, none lost.
TEST_F(AdjustTest, AOneLineSectionIsWrittenBackAsTheWholeFile) {
  for (const char* end : {"", "\n"}) {
    SCOPED_TRACE(*end ? "with a line end" : "without a line end");
    wholeFile();
    dir.write("adjust.ini", std::string("# mine\n[Adjustables: test_int_value=7; test_float_value = 0.25 ;;]") + end);
    const size_t logBefore = dir.read("DEBUG.LOG").size();
    loadAdjustables(ADJUST_WRITE_AT_EXIT);
    EXPECT_TRUE(adjustablesLoaded());
    EXPECT_TRUE(adjustablesFileWhole());
    EXPECT_EQ(test_int_value, 7);
    EXPECT_FLOAT_EQ(test_float_value, 0.25f);
    EXPECT_EQ(test_missing_value, 0);
    EXPECT_NE(dir.read("DEBUG.LOG").find("they read 0 and are added at exit", logBefore), std::string::npos);
    char* expected = nullptr;
    size_t size = 0;
    formatAdjustables(&expected, &size);
    const std::string regenerated(expected, size);
    std::free(expected);
    ASSERT_NE(regenerated.find("test_int_value=7\n"), std::string::npos);
    ASSERT_TRUE(saveAdjustables());
    EXPECT_EQ(dir.read("adjust.ini"), regenerated);
    // Read again, the written file gives the same values.
    test_int_value = 0;
    loadAdjustables(ADJUST_WRITE_AT_EXIT);
    EXPECT_EQ(test_int_value, 7);
    EXPECT_FLOAT_EQ(test_float_value, 0.25f);
  }
  // Lines after the one-line section, which the reader never reaches, or an entry that is not name=value:
  // the file is damaged and left as it stood.
  for (const char* text : {"[Adjustables: test_int_value=7]\ntest_missing_value=5\n",
                           "[Adjustables: test_int_value=7; stray]\n"}) {
    SCOPED_TRACE(text);
    wholeFile();
    dir.write("adjust.ini", text);
    const size_t logBefore = dir.read("DEBUG.LOG").size();
    loadAdjustables(ADJUST_WRITE_AT_EXIT);
    EXPECT_EQ(test_int_value, 7);
    EXPECT_EQ(test_missing_value, 0);
    const std::string log = dir.read("DEBUG.LOG").substr(logBefore);
    EXPECT_NE(log.find("the file is left as it is at exit"), std::string::npos) << log;
    test_int_value = 8;
    ASSERT_TRUE(saveAdjustables());
    EXPECT_EQ(dir.read("adjust.ini"), text);
  }
  EXPECT_NE(dir.read("DEBUG.LOG").find("(line 2, \"test_missing_value=5\", follows its one-line section)"),
            std::string::npos);
}

// A line beginning with '[' inside the section ends it for the reader, and the rows after it read 0: the
// file is damaged, so at every exit it is written back as it stood, and no row after the line becomes 0.
TEST_F(AdjustTest, AStrayHeaderAmongTheRowsKeepsEveryRowAtEveryStart) {
  const std::string whole = wholeFile();
  ASSERT_LT(whole.find("test_pair_value="), whole.find("test_missing_value="));
  ASSERT_LT(whole.find("test_missing_value="), whole.find("test_int_value="));
  const std::string damaged = replaced(whole, "test_missing_value=", "[Other]\ntest_missing_value=");
  dir.write("adjust.ini", damaged);
  for (int start = 1; start <= 2; ++start) {
    SCOPED_TRACE(start);
    const size_t logBefore = dir.read("DEBUG.LOG").size();
    loadAdjustables(ADJUST_WRITE_AT_EXIT);
    EXPECT_TRUE(adjustablesLoaded());
    EXPECT_FALSE(adjustablesFileWhole());
    EXPECT_EQ(test_pair_value.a, 3);
    EXPECT_EQ(test_missing_value, 0);
    EXPECT_EQ(test_int_value, 0);
    const std::string log = dir.read("DEBUG.LOG").substr(logBefore);
    EXPECT_NE(log.find("adjust.ini is damaged (line "), std::string::npos) << log;
    EXPECT_NE(log.find("\"[Other]\", ends its section before the file ends): its rows are kept at exit"),
              std::string::npos)
        << log;
    ASSERT_TRUE(saveAdjustables());
    EXPECT_EQ(dir.read("adjust.ini"), damaged);
  }
  // With the stray line taken out, every row reads its value again.
  dir.write("adjust.ini", whole);
  loadAdjustables(ADJUST_WRITE_AT_EXIT);
  EXPECT_TRUE(adjustablesFileWhole());
  EXPECT_EQ(test_missing_value, 6);
  EXPECT_EQ(test_int_value, 42);
}

TEST_F(AdjustTest, RefusedValuesReadAsTheDefaultUntilTheProgramChangesThem) {
  const std::string whole = wholeFile();
  std::string text = replaced(replaced(whole, "test_float_value=0.500000", "test_float_value=-inf"), "test_int_value=42",
                              "test_int_value=-99999999999");
  dir.write("adjust.ini", text);
  loadAdjustables(ADJUST_WRITE_AT_EXIT);
  EXPECT_EQ(test_int_value, 0);
  EXPECT_EQ(test_float_value, 0.0f);
  EXPECT_TRUE(adj_test_float.loadRefused);
  EXPECT_FALSE(adj_test_colour.loadRefused);
  // A value set while the program runs is written in place of the refused text.
  test_int_value = 5;
  ASSERT_TRUE(saveAdjustables());
  EXPECT_EQ(dir.read("adjust.ini"), replaced(text, "test_int_value=-99999999999", "test_int_value=5"));
}

TEST_F(AdjustTest, ACutFileKeepsItsRowsEvenWhenValuesChange) {
  const std::string whole = wholeFile();
  // Cut inside the float row's value: it gives 0.5 still, but the file is not whole.
  const std::string cut = whole.substr(0, whole.find("test_float_value=0.5") + 20);
  dir.write("adjust.ini", cut);
  loadAdjustables(ADJUST_WRITE_AT_EXIT);
  EXPECT_FALSE(adjustablesFileWhole());
  EXPECT_EQ(test_int_value, 0);  // its row was lost
  test_colour_value[0] = 7;       // a change of a value the file holds is written
  ASSERT_TRUE(saveAdjustables());
  const std::string saved = dir.read("adjust.ini");
  // Still without its last line end, so it is still known as cut.
  EXPECT_EQ(saved, replaced(cut, "test_colour_value=1,2,3", "test_colour_value=7,2,3"));
  EXPECT_EQ(saved.find("test_int_value="), std::string::npos) << "a lost row was added back as 0";
  // Later starts find it cut too: it never passes for whole and never gains the lost rows as 0.
  for (int start = 2; start <= 3; ++start) {
    SCOPED_TRACE(start);
    loadAdjustables(ADJUST_WRITE_AT_EXIT);
    EXPECT_FALSE(adjustablesFileWhole());
    EXPECT_EQ(test_colour_value[0], 7);
    ASSERT_TRUE(saveAdjustables());
    EXPECT_EQ(dir.read("adjust.ini"), saved);
  }
}

TEST_F(AdjustTest, ReadOnlyLoadsNeverWrite) {
  const std::string whole = wholeFile();
  dir.write("adjust.ini", withoutRow(whole, "test_missing_value="));
  loadAdjustables(ADJUST_READ_ONLY);
  EXPECT_TRUE(adjustablesLoaded());
  EXPECT_EQ(test_int_value, 42);
  test_int_value = 24;
  EXPECT_TRUE(saveAdjustables());
  EXPECT_EQ(dir.read("adjust.ini"), withoutRow(whole, "test_missing_value="));
}

TEST_F(AdjustTest, RunStateIsNotASettingAndKeepsItsRow) {
  const std::string whole = wholeFile();
  dir.write("adjust.ini", whole);
  loadAdjustables(ADJUST_WRITE_AT_EXIT);
  adj_test_int.runState = true;
  test_int_value = 7;      // the program's own state at exit
  test_float_value = 2.0f;  // an ordinary setting changed
  ASSERT_TRUE(saveAdjustables());
  adj_test_int.runState = false;
  EXPECT_EQ(dir.read("adjust.ini"), replaced(whole, "test_float_value=0.500000", "test_float_value=2.000000"));
}
