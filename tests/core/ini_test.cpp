// The ini dialect: sections, one-line sections, key look-up, bounded reading, and the whole-file writers.
#include "core/ini.h"
#include "core/log.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {
struct IniTest : ::testing::Test {
  ScopedTempDir dir;
  void TearDown() override { closeDebugLogsForTests(); }
};

// While it lives, this thread obeys file permissions even when it runs as root: the capabilities that
// override them leave the effective set (they stay permitted, so they come back at the end).
class ScopedFilePermissionsObeyed {
 public:
  ScopedFilePermissionsObeyed() {
    header_.version = _LINUX_CAPABILITY_VERSION_3;
    if (syscall(SYS_capget, &header_, saved_) != 0) return;
    __user_cap_data_struct dropped[2] = {saved_[0], saved_[1]};
    dropped[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    changed_ = syscall(SYS_capset, &header_, dropped) == 0;
  }
  ~ScopedFilePermissionsObeyed() {
    if (changed_) syscall(SYS_capset, &header_, saved_);
  }
  ScopedFilePermissionsObeyed(const ScopedFilePermissionsObeyed&) = delete;
  ScopedFilePermissionsObeyed& operator=(const ScopedFilePermissionsObeyed&) = delete;

 private:
  __user_cap_header_struct header_{};
  __user_cap_data_struct saved_[2]{};
  bool changed_ = false;
};
}  // namespace

TEST_F(IniTest, SectionNamesIgnoreCaseButNotBlanks) {
  struct Case {
    const char* header;
    bool found;
  } cases[] = {{"[config]", true}, {"[CONFIG]", true}, {"  [Config]  # comment", true}, {"[ config ]", false}, {"[configx]", false}};
  for (const Case& c : cases) {
    dir.write("t.ini", std::string("[other]\nv=1\n") + c.header + "\nv=2\n");
    IniFile ini("t.ini");
    ini.SelectSection("config");
    EXPECT_EQ(ini.GetInt("v", -1), c.found ? 2 : -1) << c.header;
  }
}

TEST_F(IniTest, KeyLookup) {
  dir.write("t.ini",
            "[s]\n"
            "gamma = 2.0 # bright\n"
            "dup=1\n"
            "DUP=2\n"
            "noequals 5\n"
            "noequals=6\n"
            "empty=\n"
            "spaced   =   hello world   \n"
            "[next]\n"
            "after=9\n");
  IniFile ini("t.ini");
  ini.SelectSection("s");
  EXPECT_FLOAT_EQ(ini.GetFloat("Gamma", 0), 2.0f);
  EXPECT_FLOAT_EQ(ini.GetFloat("Gam", 7), 7.0f);
  EXPECT_EQ(ini.GetInt("dup", 0), 1);  // the first line wins
  EXPECT_EQ(ini.GetInt("noequals", -1), -1);  // its first line has no '=': missing
  EXPECT_EQ(ini.GetInt("empty", 4), 4);
  char text[32];
  ini.GetString("empty", text, sizeof text, "default");
  EXPECT_STREQ(text, "");
  ini.GetString("spaced", text, sizeof text, nullptr);
  EXPECT_STREQ(text, "hello world");
  ini.GetString("missing", text, sizeof text, nullptr);
  EXPECT_STREQ(text, "");
  EXPECT_EQ(ini.GetInt("after", -1), -1);  // another section
  EXPECT_EQ(ini.GetValuePointer("missing"), nullptr);
}

// A line is a key's only when white space or '=' follows the key: a bare "17" belongs to no key, so a
// later "17=abc" answers, while "17 abc" (no '=') hides the later line.
TEST_F(IniTest, ABareKeyWordBelongsToNoKey) {
  struct Case {
    const char* lines;
    const char* key;
    const char* expected;  // null: missing
  } cases[] = {{"17\n17=abc\n", "17", "abc"},
               {"17 abc\n17=def\n", "17", nullptr},
               {"170=x\n17=abc\n", "17", "abc"},
               {"17\n", "17", nullptr},
               {"Gamma\ngamma = 2\n", "GAMMA", "2"}};
  for (const Case& c : cases) {
    dir.write("t.ini", std::string("[s]\n") + c.lines);
    IniFile ini("t.ini");
    ini.SelectSection("s");
    const char* value = ini.GetValuePointer(c.key);
    if (c.expected)
      EXPECT_STREQ(value, c.expected) << c.lines;
    else
      EXPECT_EQ(value, nullptr) << c.lines;
  }
}

TEST_F(IniTest, OneLineSection) {
  dir.write("t.ini", "[Colors: red=1; green=2 # two\n[Other: x=3; ;  y = 4 ]\n");
  IniFile ini("t.ini");
  ini.SelectSection("Colors");
  EXPECT_EQ(ini.GetInt("red", 0), 1);
  EXPECT_EQ(ini.GetInt("green", 0), 2);
  ini.SelectSection("other");
  EXPECT_EQ(ini.LineCount(), 2);
  EXPECT_EQ(ini.GetInt("y", 0), 4);
}

TEST_F(IniTest, LongLinesAreReadWholeAndCarriageReturnsIgnored) {
  // A 1023-character line followed on the same line by text that would look like a key if it were split.
  std::string longLine = "k=" + std::string(1021, 'x') + "stray=7";
  dir.write("t.ini", "[s]\r\n" + longLine + "\r\nreal=8\r\n");
  IniFile ini("t.ini");
  ini.SelectSection("s");
  EXPECT_EQ(ini.GetInt("stray", -1), -1);
  EXPECT_EQ(ini.GetInt("real", -1), 8);
  EXPECT_EQ(ini.LineCount(), 2);
}

// A carriage return is white space like any other: the trim takes a CR LF line's end, one after a key
// ends the key, and one inside a value stays in it.
TEST_F(IniTest, CarriageReturnsAreWhiteSpace) {
  dir.write("t.ini", "[s]\r\nname=a\rb\r\nkey\r=5\r\n\r\n[t]\r\nx=1\r\n");
  IniFile ini("t.ini");
  ini.SelectSection("s");
  char text[16] = {};
  ini.GetString("name", text, sizeof text, "");
  EXPECT_STREQ(text, "a\rb");
  EXPECT_EQ(ini.GetInt("key", -1), 5);
  EXPECT_EQ(ini.LineCount(), 2);
  ini.SelectSection("t");
  EXPECT_EQ(ini.GetInt("x", -1), 1);
}

TEST_F(IniTest, TheSectionBufferIsBounded) {
  std::string text = "[s]\n";
  for (int i = 0; i < 100; ++i) text += "key" + std::to_string(i) + "=" + std::string(1000, 'v') + "\n";
  text += "last=1\n";
  dir.write("t.ini", text);
  IniFile ini("t.ini");
  ini.SelectSection("s");
  EXPECT_GT(ini.LineCount(), 40);
  EXPECT_LT(ini.LineCount(), 60);
  EXPECT_EQ(ini.GetInt("last", -1), -1);  // past the buffer: not stored
  EXPECT_NE(ini.GetValuePointer("key0"), nullptr);
}

TEST_F(IniTest, WriterCreatesAMissingFile) {
  ASSERT_TRUE(WriteIniInt("new.ini", "config", "Volume", 30));
  EXPECT_EQ(dir.read("new.ini"), "[config]\nVolume=30\n\n");
  ASSERT_TRUE(WriteIniFloat("new.ini", "config", "Gamma", 1.5f));
  EXPECT_EQ(dir.read("new.ini"), "[config]\nVolume=30\nGamma=1.500000\n\n");
}

// A file that is there but cannot be read is never replaced by the one key being written: the write is
// refused and the file keeps every setting.
TEST_F(IniTest, WriterLeavesAnUnreadableFileWhole) {
  openDebugLogs();
  const std::string text = "[a]\nx=1\n\n[b]\ny=2\n\n";
  dir.write("t.ini", text);
  const std::string path = dir.path() + "/t.ini";
  ASSERT_EQ(chmod(path.c_str(), 0200), 0);
  {
    ScopedFilePermissionsObeyed obeyed;
    if (FILE* probe = std::fopen(path.c_str(), "rb")) {
      std::fclose(probe);
      chmod(path.c_str(), 0644);
      GTEST_SKIP() << "this process reads files whatever their mode";
    }
    EXPECT_FALSE(WriteIniString("t.ini", "b", "y", "3"));
    const IniValue values[] = {{"x", "5"}};
    EXPECT_FALSE(WriteIniValues("t.ini", "a", values, 1));
  }
  ASSERT_EQ(chmod(path.c_str(), 0644), 0);
  EXPECT_EQ(dir.read("t.ini"), text);
  closeDebugLogsForTests();
  EXPECT_NE(readWholeFile(dir.path() + "/DEBUG.LOG").find("Unable to read INI file t.ini"), std::string::npos);
}

TEST_F(IniTest, WriterRewritesBlocks) {
  dir.write("t.ini",
            "# a file comment\n"
            "[a]\n"
            "x=1    # keep me\n"
            "y=2\n"
            "\n\n"
            "[b]\n"
            "z=3\n");
  ASSERT_TRUE(WriteIniString("t.ini", "a", "y", "20"));
  // The comment-only line is dropped, a rewritten key line without a comment ends in the eight blanks,
  // and every block ends with one empty line.
  EXPECT_EQ(dir.read("t.ini"),
            "[a]\n"
            "x=1    # keep me\n"
            "y=20        \n"
            "\n"
            "[b]\n"
            "z=3\n"
            "\n");
  // A rewritten key line keeps its comment, and the block goes on after it.
  ASSERT_TRUE(WriteIniString("t.ini", "a", "x", "10"));
  ASSERT_TRUE(WriteIniString("t.ini", "b", "w", "4"));
  ASSERT_TRUE(WriteIniInt("t.ini", "c", "v", 5));
  EXPECT_EQ(dir.read("t.ini"),
            "[a]\n"
            "x=10        # keep me\n"
            "y=20        \n"
            "\n"
            "[b]\n"
            "z=3\n"
            "w=4\n"
            "\n"
            "\n[c]\nv=5\n\n");
  // What was written reads back.
  IniFile ini("t.ini");
  ini.SelectSection("a");
  EXPECT_EQ(ini.GetInt("x", 0), 10);
  EXPECT_EQ(ini.GetInt("y", 0), 20);
  ini.SelectSection("c");
  EXPECT_EQ(ini.GetInt("v", 0), 5);
  // No temporary file is left behind.
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) files += e.path().filename() != "DEBUG.LOG" && e.path().filename() != "DEBUG2.LOG";
  EXPECT_EQ(files, 1);
}

// A header right after another section's lines, with no empty line between them, starts its own section
// for the writer as for the reader: a key written to either section is found there when read back.
TEST_F(IniTest, AHeaderWithNoEmptyLineBeforeItStartsItsOwnSection) {
  const std::string joined = "[a]\nx=1\n[b]\ny=2\n";
  const struct {
    const char* section;
    const char* key;
    const char* value;
    const char* expected;
  } cases[] = {
      {"b", "y", "5", "[a]\nx=1\n\n[b]\ny=5        \n\n"},
      {"b", "w", "6", "[a]\nx=1\n\n[b]\ny=2\nw=6\n\n"},
      {"a", "z", "3", "[a]\nx=1\nz=3\n\n[b]\ny=2\n\n"},
      {"a", "x", "4", "[a]\nx=4        \n\n[b]\ny=2\n\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.section) + "." + c.key);
    dir.write("t.ini", joined);
    ASSERT_TRUE(WriteIniString("t.ini", c.section, c.key, c.value));
    EXPECT_EQ(dir.read("t.ini"), c.expected);
    IniFile ini("t.ini");
    ini.SelectSection(c.section);
    EXPECT_EQ(ini.GetInt(c.key, -1), std::atoi(c.value));
  }
}

// A broken header (no ']' after its first character) names no section for the reader, so the writer
// takes none from it either: the key goes into a section of its own that the reader then finds.
TEST_F(IniTest, AValueWrittenUnderABrokenHeaderIsReadBack) {
  for (const char* broken : {"[config\nGamma=2\n", "[config # old\nGamma=2\n", "[config # old]\nGamma=2\n"}) {
    SCOPED_TRACE(broken);
    dir.write("h.ini", broken);
    ASSERT_TRUE(WriteIniString("h.ini", "config", "Volume", "7"));
    IniFile ini("h.ini");
    ini.SelectSection("config");
    EXPECT_EQ(ini.GetInt("Volume", -1), 7) << dir.read("h.ini");
  }
}

// A key line with a comment, written again and again (as the settings are at every exit), leaves the
// file the same size after the first round: the keys below it are not added a second time.
TEST_F(IniTest, CommentedKeyLineDoesNotGrowTheFile) {
  for (const char* eol : {"\n", "\r\n"}) {
    dir.write("g.ini", std::string("[config]") + eol + "Gamma=1.0 # bright" + eol + "Volume=30" + eol + "Music=5" + eol +
                           eol);
    std::string first;
    for (int round = 0; round < 3; ++round) {
      const IniValue values[] = {{"Volume", "31"}, {"Music", "6"}, {"Gamma", "1.5"}};
      ASSERT_TRUE(WriteIniValues("g.ini", "config", values, 3));
      if (round == 0) first = dir.read("g.ini");
      EXPECT_EQ(dir.read("g.ini"), first) << round;
    }
    EXPECT_NE(first.find("Gamma=1.5        # bright\n"), std::string::npos) << first;
    size_t volumes = 0;
    for (size_t at = first.find("Volume="); at != std::string::npos; at = first.find("Volume=", at + 1)) ++volumes;
    EXPECT_EQ(volumes, 1u) << first;
    IniFile ini("g.ini");
    ini.SelectSection("config");
    EXPECT_EQ(ini.GetInt("Music", 0), 6);
    EXPECT_EQ(ini.GetInt("Volume", 0), 31);
  }
}

TEST_F(IniTest, ByteOrderMarkIsSkipped) {
  const std::string bom = "\xEF\xBB\xBF";
  struct Case {
    const char* name;
    std::string text;
  } cases[] = {{"bracket header", bom + "[config]\nGamma=2.0\n"},
               {"one-line section", bom + "[config: Gamma=2.0]\n"},
               {"header after a comment", bom + "# settings\n[config]\nGamma=2.0\n"}};
  for (const Case& c : cases) {
    dir.write("t.ini", c.text);
    {
      IniFile ini("t.ini");
      ini.SelectSection("config");
      EXPECT_TRUE(ini.SectionFound()) << c.name;
      EXPECT_FLOAT_EQ(ini.GetFloat("Gamma", 1.0f), 2.0f) << c.name;
    }
  }
  // The writer finds the section behind the mark (no second [config]) and leaves the mark in place.
  dir.write("t.ini", bom + "[config]\nGamma=2.0\nShadows=0\n");
  ASSERT_TRUE(WriteIniInt("t.ini", "config", "Shadows", 1));
  EXPECT_EQ(dir.read("t.ini"), bom + "[config]\nGamma=2.0\nShadows=1        \n\n");
}

TEST_F(IniTest, NumbersOutOfRangeGiveTheDefault) {
  struct IntCase {
    const char* value;
    int expected;
    bool refused;
  } ints[] = {{"2147483647", 2147483647, false}, {"-2147483648", INT32_MIN, false}, {"2147483648", -7, true},
              {"-2147483649", -7, true},         {"99999999999999999999", -7, true}, {"12abc", 12, false},
              {"abc", 0, false}};
  for (const IntCase& c : ints) {
    dir.write("t.ini", std::string("[s]\nk=") + c.value + "\n");
    IniFile ini("t.ini");
    ini.SelectSection("s");
    bool refused = false;
    EXPECT_EQ(ini.GetInt("k", -7, &refused), c.expected) << c.value;
    EXPECT_EQ(refused, c.refused) << c.value;
  }
  struct FloatCase {
    const char* value;
    float expected;
    bool refused;
  } floats[] = {{"2.5", 2.5f, false},  {"nan", 1.0f, true},   {"-nan", 1.0f, true},     {"inf", 1.0f, true},
                {"-infinity", 1.0f, true}, {"1e39", 1.0f, true}, {"1e400", 1.0f, true}, {"3.0e38", 3.0e38f, false},
                {"x", 0.0f, false}};
  for (const FloatCase& c : floats) {
    dir.write("t.ini", std::string("[s]\nk=") + c.value + "\n");
    IniFile ini("t.ini");
    ini.SelectSection("s");
    bool refused = false;
    EXPECT_FLOAT_EQ(ini.GetFloat("k", 1.0f, &refused), c.expected) << c.value;
    EXPECT_EQ(refused, c.refused) << c.value;
  }
}

// Several keys in one rewrite leave the file exactly as writing them one at a time does, whatever the
// file held before (missing, empty, a byte-order mark, no section of ours, keys with comments, a cut line).
TEST_F(IniTest, BatchWriteMatchesKeyByKeyWrites) {
  const char* starts[] = {nullptr,
                          "",
                          "\xEF\xBB\xBF[config]\nMusicVolume=55\n",
                          "[launcher]\nPath=x\n",
                          "[config]\nShadows=0   # off\nGamma=2.0\n\n[other]\nShadows=7\n",
                          "[config]\nLowQuality=1"};
  const IniValue values[] = {{"LowQuality", "0"}, {"Shadows", "1"}, {"MusicVolume", "30"}, {"Gamma", "1.000000"}};
  for (const char* start : starts) {
    std::filesystem::remove("one.ini");
    std::filesystem::remove("all.ini");
    if (start) {
      dir.write("one.ini", start);
      dir.write("all.ini", start);
    }
    for (const IniValue& v : values) ASSERT_TRUE(WriteIniString("one.ini", "config", v.key, v.value.c_str()));
    ASSERT_TRUE(WriteIniValues("all.ini", "config", values, 4));
    EXPECT_EQ(dir.read("all.ini"), dir.read("one.ini")) << (start ? start : "(missing)");
  }
  // Nothing to write leaves a missing file missing.
  std::filesystem::remove("all.ini");
  ASSERT_TRUE(WriteIniValues("all.ini", "config", values, 0));
  EXPECT_FALSE(std::filesystem::exists("all.ini"));
}
