// The launcher's settings files: the reader, every rule of the writer, lang.ini, korvane.ini's launcher
// sections, and the command line for every combination of choices.
#include "launcher/launcher_settings.h"
#include "platform/write_steps.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {
// Each test works in a fresh directory of its own, as the launcher works in DATA.
class LauncherFiles : public ::testing::Test {
 protected:
  // Each test gets a directory from mkdtemp and makes it current, so relative names such as
  // "t.ini" and LAUNCHER_INI land there; the old directory is saved first so TearDown can go back
  // to it.
  void SetUp() override {
    previous_ = fs::current_path();
    std::string tmpl = (fs::temp_directory_path() / "kv_launcher_XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place inside tmpl's own buffer, which is why the path is
    // taken from tmpl afterwards; a failed ASSERT here keeps the test body from running.
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    fs::current_path(dir_);
    // The settings are global, so they are reset here; otherwise values loaded or saved by an
    // earlier test would show through in a later test's defaults.
    gLauncherSettings = LauncherSettings{};
  }
  // The language table is freed here because some tests load it. The test leaves its directory
  // before removing it, so it never deletes the directory it is standing in.
  void TearDown() override {
    freeLanguageTable();
    fs::current_path(previous_);
    fs::remove_all(dir_);
  }
  // Binary mode passes "\r\n" and embedded zero bytes through unchanged. The temporary stream
  // closes at the end of the statement, so the file is complete before any reader opens it.
  static void write(const std::string& name, const std::string& text) {
    std::ofstream(name, std::ios::binary) << text;
  }
  // Gives the whole file byte for byte; a file that cannot be opened reads as an empty string.
  static std::string read(const std::string& name) {
    std::ifstream f(name, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  // Nothing but the file itself may be left in the directory (no temporary files).
  std::vector<std::string> entries() const {
    // directory_iterator gives no fixed order, but every comparison is against a one-name list, so
    // the order never matters.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    return names;
  }
  // previous_ is the working directory to return to; dir_ is this test's own directory.
  fs::path previous_, dir_;
};

// One row of the writer table: the file's bytes before the call (or no file), the section, key and
// value written, and the exact bytes expected after.
struct WriteCase {
  const char* name;
  std::optional<std::string> before;  // none: the file does not exist
  const char *section, *key, *value;
  // Compared byte for byte, so every blank and line feed here is part of the rule being tested.
  std::string after;
};

// The table shows these rules. A replaced key line becomes key=value, eight blanks, then the old
// line's comment, so "RenderingMode=0   # the build" written with 1 becomes "RenderingMode=1" plus
// eight blanks plus "# the build". A newly added key gets no padding. Comment-only and blank lines
// inside the rewritten part are dropped, and each block ends with one empty line.
const WriteCase kWriteCases[] = {
    {"missing file is created", std::nullopt, "display", "RenderingMode", "2", "[display]\nRenderingMode=2\n\n"},
    {"empty file gets the section appended", std::string(""), "sound", "Mono", "1", "\n[sound]\nMono=1\n\n"},
    {"key line replaced, eight blanks after the value", std::string("[display]\nRenderingMode=0\nDeviceNo=3\n\n"),
     "display", "RenderingMode", "2", "[display]\nRenderingMode=2        \nDeviceNo=3\n\n"},
    {"comment of the key line kept, the section whole after it",
     std::string("[display]\nRenderingMode=0   # the build\nDeviceNo=3\n"), "display", "RenderingMode", "1",
     "[display]\nRenderingMode=1        # the build\nDeviceNo=3\n\n"},
    {"leading blanks before the key are matched and dropped", std::string("[display]\n   RenderingMode=0\n"),
     "display", "RenderingMode", "1", "[display]\nRenderingMode=1        \n\n"},
    {"missing key written at the section's end", std::string("[display]\nDeviceNo=0\n\n[sound]\nMono=0\n"),
     "display", "RenderingMode", "1", "[display]\nDeviceNo=0\nRenderingMode=1\n\n[sound]\nMono=0\n\n"},
    {"a blank before '=' is not the key: a second line is added",
     std::string("[display]\nRenderingMode = 0\n"), "display", "RenderingMode", "1",
     "[display]\nRenderingMode = 0\nRenderingMode=1\n\n"},
    {"only the first key line is replaced", std::string("[sound]\nMono=0\nMono=0\n"), "sound", "Mono", "1",
     "[sound]\nMono=1        \nMono=0\n\n"},
    {"the key is compared exactly", std::string("[sound]\nmono=0\nMonoX=0\n"), "sound", "Mono", "1",
     "[sound]\nmono=0\nMonoX=0\nMono=1\n\n"},
    {"section names are compared exactly", std::string("[Display]\nRenderingMode=0\n"), "display", "RenderingMode",
     "1", "[Display]\nRenderingMode=0\n\n\n[display]\nRenderingMode=1\n\n"},
    {"comment-only and blank lines disappear; one empty line after each block",
     std::string("# settings\n\n[config]\nGamma=1.0\n\n\n\n# end of config\n[sound]\nMono=0\n"), "sound", "Mono", "1",
     "[config]\nGamma=1.0\n\n[sound]\nMono=1        \n\n"},
    {"a comment-only line ends a block", std::string("[sound]\n# rates\nMixRate=0\n"), "sound", "MixRate", "1",
     "[sound]\nMixRate=1\n\nMixRate=0\n\n"},
    {"other sections are copied unchanged", std::string("[config]\n  Shadows = 1   # on\nGamma=1.000000\n"),
     "display", "DeviceNo", "0", "[config]\n  Shadows = 1   # on\nGamma=1.000000\n\n\n[display]\nDeviceNo=0\n\n"},
    {"a last line without a line feed is ended", std::string("[display]"), "display", "DeviceNo", "4",
     "[display]\nDeviceNo=4\n\n"},
    {"carriage returns of copied lines stay", std::string("[a]\r\nx=1\r\n\r\n[display]\r\nDeviceNo=0\r\n"), "display",
     "DeviceNo", "2", "[a]\r\nx=1\r\n\n[display]\r\nDeviceNo=2        \n\n"},
    {"a header right after a section's last line starts a block of its own",
     std::string("[display]\nRenderingMode=0\n[sound]\nMono=0\n"), "sound", "Mono", "1",
     "[display]\nRenderingMode=0\n\n[sound]\nMono=1        \n\n"},
    {"a header with blanks before it names the section the reader finds there: its key is replaced in place",
     std::string("  [display]  # launcher\nRenderingMode=1\n"), "display", "RenderingMode", "2",
     "  [display]  # launcher\nRenderingMode=2        \n\n"},
    {"a header whose ']' is behind its comment names no section, as for the reader: the section is appended",
     std::string("[display # old]\nRenderingMode=1\n"), "display", "RenderingMode", "2",
     "[display # old]\nRenderingMode=1\n\n\n[display]\nRenderingMode=2\n\n"},
    {"an empty value is written as such", std::string("[display]\nDeviceNo=1\n"), "display", "DeviceNo", "",
     "[display]\nDeviceNo=        \n\n"},
};

// gtest uses this overload to print a parameter in failure messages, so only the case's name
// appears instead of raw struct bytes.
void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

// The file fixture with a WriteCase parameter, so each row runs in its own fresh directory.
class IniWriterRules : public LauncherFiles, public ::testing::WithParamInterface<WriteCase> {};

// Each row writes its starting file, makes one write call, then checks the exact result and that
// nothing else is left in the directory.
TEST_P(IniWriterRules, WritesExactly) {
  const WriteCase& c = GetParam();
  // Nothing is written when before is empty, so the "missing file" row really starts without the
  // file.
  if (c.before) write("t.ini", *c.before);
  // ASSERT, so a failed write stops before the comparison rather than reporting a misleading
  // mismatch.
  ASSERT_TRUE(iniWriteString("t.ini", c.section, c.key, c.value));
  EXPECT_EQ(read("t.ini"), c.after);
  EXPECT_EQ(entries(), std::vector<std::string>{"t.ini"});
}

// Builds a test name for each row from the row's index and its name. For example, row 0 "missing
// file is created" becomes "0_missing_file_is_created"; the index keeps two rows with similar
// names from colliding.
INSTANTIATE_TEST_SUITE_P(Rules, IniWriterRules, ::testing::ValuesIn(kWriteCases),
                         [](const ::testing::TestParamInfo<WriteCase>& info) {
                           std::string n = std::to_string(info.index) + "_";
                           // The cast to unsigned char keeps isalnum defined for bytes above 127.
                           // Any character that is not a letter or digit becomes '_', since gtest
                           // names allow no others.
                           for (const char* p = info.param.name; *p; ++p)
                             n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return n;
                         });

// Whatever a line that looks like a header holds, the value written under a section is the one the reader
// then finds there.
TEST_F(LauncherFiles, AWrittenValueIsReadBackHoweverTheHeadersAreWritten) {
  // Header-like lines that the reader and writer might read differently: a comment inside the
  // brackets, no closing bracket, leading blanks, a second ']', a wrong first bracket, a case
  // difference, and a lookalike header after a real one. Only the round trip is required, not any
  // particular file text.
  const char* const files[] = {
      "[display # old]\nRenderingMode=1\n\n",
      "[display\nRenderingMode=1\n",
      "  [display]  # launcher\nRenderingMode=1\n",
      "\t[display]x]\nRenderingMode=1\n",
      "]display]\nRenderingMode=1\n",
      "[Display # old\nRenderingMode=1\n[display]\nRenderingMode=1\n",
      "[other]\nRenderingMode=1\n[display # old]\nRenderingMode=1\n",
  };
  for (const char* before : files) {
    write("t.ini", before);
    // The int is written, then read back through a fresh LauncherIniFile, so the writer and reader
    // must agree on which header names the section.
    ASSERT_TRUE(iniWriteInt("t.ini", "display", "RenderingMode", 2)) << before;
    LauncherIniFile ini("t.ini");
    ini.SelectSection("display");
    // The default -99 is no valid mode, so a value the reader cannot find shows as -99. The
    // message prints the file before and after for diagnosis.
    EXPECT_EQ(ini.GetInt("RenderingMode", -99), 2) << before << "--- became ---\n" << read("t.ini");
  }
}

// Saving again and again over a commented key line leaves the file as the first save wrote it.
TEST_F(LauncherFiles, RepeatedSavesOverACommentedKeyDoNotGrowTheFile) {
  // The first two writes normalise the file. "RenderingMode=1 # chosen build" loses its single
  // blank before '#' and gains exactly eight. Later writes find the same comment and produce the
  // same line, so the padding never piles up.
  write("t.ini", "[display]\nRenderingMode=1 # chosen build\nDeviceNo=0\n");
  ASSERT_TRUE(iniWriteInt("t.ini", "display", "RenderingMode", 1));
  ASSERT_TRUE(iniWriteInt("t.ini", "display", "DeviceNo", 0));
  const std::string first = read("t.ini");
  // Three more rounds of the same two writes; any growth per save would show in the comparison
  // below.
  for (int k = 0; k < 3; ++k) {
    ASSERT_TRUE(iniWriteInt("t.ini", "display", "RenderingMode", 1));
    ASSERT_TRUE(iniWriteInt("t.ini", "display", "DeviceNo", 0));
  }
  EXPECT_EQ(read("t.ini"), first);
  EXPECT_EQ(first, "[display]\nRenderingMode=1        # chosen build\nDeviceNo=0        \n\n");
}

// With no file present, the writer creates it with the section. Negative numbers are written with
// their sign in plain decimal.
TEST_F(LauncherFiles, WriteIntPrintsDecimal) {
  ASSERT_TRUE(iniWriteInt("t.ini", "display", "DeviceNo", -12));
  EXPECT_EQ(read("t.ini"), "[display]\nDeviceNo=-12\n\n");
}

// The writer must fail and leave no temporary file in two cases: a directory sits where the file
// should be, or the parent directory is missing.
TEST_F(LauncherFiles, WriterLeavesAFileItCannotReplaceAlone) {
  // A directory in place of the file: nothing to read, nothing replaced, no temporary file left.
  fs::create_directory("k.ini");
  EXPECT_FALSE(iniWriteString("k.ini", "display", "DeviceNo", "1"));
  EXPECT_TRUE(fs::is_directory("k.ini"));
  // "nodir" does not exist, so the write fails. The entries check then shows that neither call
  // left anything behind.
  EXPECT_FALSE(iniWriteString("nodir/k.ini", "display", "DeviceNo", "1"));
  EXPECT_EQ(entries(), std::vector<std::string>{"k.ini"});
}

// One row of the reader table: the file text, the section and key asked for, and what GetInt
// returns.
struct ReadCase {
  const char* name;
  std::string file;
  const char *section, *key;
  int expected;  // GetInt with the default -7
};

// Reader rules shown by the rows. Names compare without regard to case, and the first matching
// line wins. A value is read with atoi, so "2Hz" gives 2 and "fast" gives 0. 99999999999 is beyond
// INT_MAX and gives the default. A one-line section is any character, then the name, a colon and
// key=value pairs split by ';', so ">display: ... DeviceNo = 6 # c" gives 6.
const ReadCase kReadCases[] = {
    {"bracket section", "[display]\nRenderingMode=2\n", "display", "RenderingMode", 2},
    {"section and key ignore case", "[DISPLAY]\nrenderingmode=1\n", "Display", "RenderingMode", 1},
    {"blanks and comments", "  [display]  # launcher\n\tDeviceNo   =   5  # second\n", "display", "DeviceNo", 5},
    {"first of two lines decides", "[sound]\nMono = 1\nMono=0\n", "sound", "Mono", 1},
    {"key must end at a blank or '='", "[sound]\nMonoX=4\n", "sound", "Mono", -7},
    {"line without '=' gives the default", "[sound]\nMono 3\nMono=1\n", "sound", "Mono", -7},
    {"empty value gives the default", "[sound]\nMono=\n", "sound", "Mono", -7},
    {"leading digits as atoi reads them", "[sound]\nMixRate=2Hz\n", "sound", "MixRate", 2},
    {"not a number reads 0", "[sound]\nMixRate=fast\n", "sound", "MixRate", 0},
    {"beyond int gives the default", "[sound]\nMixRate=99999999999\n", "sound", "MixRate", -7},
    {"the section ends at the next header", "[display]\n[sound]\nDeviceNo=3\n", "display", "DeviceNo", -7},
    {"empty and comment lines inside are skipped", "[display]\n\n# x\n\nDeviceNo=3\n", "display", "DeviceNo", 3},
    {"one-line section (its first character is not part of the name)", ">display: RenderingMode=1 ; DeviceNo = 6 # c\n", "display", "DeviceNo", 6},
    {"one-line section header ignores case", "xDISPLAY:DeviceNo=8\n", "display", "DeviceNo", 8},
    {"one-line section in brackets", "[display: RenderingMode=1; DeviceNo=6]\n", "display", "DeviceNo", 6},
    {"one-line section in brackets, the bracket ends it", "[display: DeviceNo=6] Mono=1\n", "display", "Mono", -7},
    {"a bracket header of another name is no one-line section", "[sound]\n-display: DeviceNo=4\n", "display",
     "DeviceNo", 4},
    {"missing section", "[config]\nDeviceNo=1\n", "display", "DeviceNo", -7},
    {"the first section of the name is read", "[display]\nDeviceNo=1\n[display]\nDeviceNo=2\n", "display",
     "DeviceNo", 1},
    {"a long line is read whole", "[display]\nX=" + std::string(3000, 'x') + "\nDeviceNo=9\n", "display", "DeviceNo",
     9},
    {"zero bytes end a stored line, nothing more", std::string("[display]\nDeviceNo=4\0junk\nMono=1\n", 30), "display",
     "DeviceNo", 4},
};

// Prints only the row's name in failure messages.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

// The file fixture with a ReadCase parameter.
class IniReader : public LauncherFiles, public ::testing::WithParamInterface<ReadCase> {};

// Each row gives one file and one key. The default -7 marks a value that was missing or rejected,
// since no row stores -7 itself.
TEST_P(IniReader, ReadsTheValue) {
  const ReadCase& c = GetParam();
  write("t.ini", c.file);
  LauncherIniFile ini("t.ini");
  ini.SelectSection(c.section);
  EXPECT_EQ(ini.GetInt(c.key, -7), c.expected);
}

// Names use the index alone, since the row names hold punctuation that gtest names do not accept.
INSTANTIATE_TEST_SUITE_P(Cases, IniReader, ::testing::ValuesIn(kReadCases),
                         [](const ::testing::TestParamInfo<ReadCase>& info) { return std::to_string(info.index); });

// GetString drops leading blanks and the trailing comment, so "  Rendering   # tab" gives
// "Rendering". A line without '=' gives null. "2002=" gives an empty string, whereas GetInt gives
// the default for an empty value.
TEST_F(LauncherFiles, GetStringGivesTheTextAfterTheEqualsSign) {
  write("t.ini", "[Language1]\n2000=  Rendering   # tab\n2001\n2002=\n");
  LauncherIniFile ini("t.ini");
  ini.SelectSection("Language1");
  ASSERT_NE(ini.GetString("2000"), nullptr);
  EXPECT_STREQ(ini.GetString("2000"), "Rendering");
  EXPECT_EQ(ini.GetString("2001"), nullptr);
  EXPECT_STREQ(ini.GetString("2002"), "");
  EXPECT_EQ(ini.GetString("2003"), nullptr);
  // Three lines are stored, including the "2001" line with no '=': LineCount counts stored lines,
  // not usable values.
  EXPECT_EQ(ini.LineCount(), 3);
}

// Lines k0–k9 take 999 bytes each with their terminators and k10 onward take 1,000, so k0–k31 use
// 31,990 bytes and k32 would pass 32,768. The small "last=1" would still fit after k31, yet it is
// not stored: storing stops at the first line that does not fit.
TEST_F(LauncherFiles, StoringStopsBeforeTheBufferEnds) {
  // 40 lines of 1,000 bytes do not fit in 32 KB: those that do are kept, the rest are left out.
  std::string text = "[big]\n";
  for (int i = 0; i < 40; ++i) text += "k" + std::to_string(i) + "=" + std::string(995, 'a' + i % 26) + "\n";
  text += "last=1\n";
  write("t.ini", text);
  LauncherIniFile ini("t.ini");
  ini.SelectSection("big");
  EXPECT_EQ(ini.LineCount(), 32);
  ASSERT_NE(ini.GetString("k31"), nullptr);
  EXPECT_EQ(std::string(ini.GetString("k31")), std::string(995, 'a' + 31 % 26));
  EXPECT_EQ(ini.GetString("k32"), nullptr);
  // The default -1 comes back, so nothing after the first line that did not fit was stored.
  EXPECT_EQ(ini.GetInt("last", -1), -1);
  // A single line longer than the buffer is not stored at all.
  write("u.ini", "[big]\nhuge=" + std::string(40000, 'z') + "\n");
  LauncherIniFile huge("u.ini");
  huge.SelectSection("big");
  EXPECT_EQ(huge.LineCount(), 0);
}

// A bracket section is stored until the write position reaches 100 bytes before the buffer's end: a
// line that starts before that mark is stored when it fits, even reaching into the last 100 bytes, and
// none after the mark is. The one-line form keeps no such reserve.
TEST_F(LauncherFiles, TheReserveAtTheBufferEndStopsOnlyBracketSections) {
  // 32 stored lines of 1,000 characters (1,001 bytes each) and one that ends at `start`.
  auto lines = [](int start) {
    // Lines k100–k131 are 1,000 characters each, 1,001 bytes with their terminators, so together
    // they take 32,032 bytes. The pad line is sized to end exactly at start: 4 + (start − 32,037)
    // + 1 = start − 32,032 more bytes. For start 32,648 that gives pad 611 characters after
    // "pad=".
    std::vector<std::string> v;
    for (int i = 0; i < 32; ++i) v.push_back("k" + std::to_string(100 + i) + "=" + std::string(995, 'a'));
    v.push_back("pad=" + std::string(static_cast<size_t>(start - 32 * 1001 - 5), 'p'));
    return v;
  };
  const std::string last = "last=" + std::string(40, 'x');  // 46 bytes with its terminator
  // The mark is 32,768 − 100 = 32,668. Bracket start 32,648 is before the mark, so "last" is
  // stored and ends at 32,694; that is past the mark, so "after" is not. The one-line start 32,700
  // ends at 32,746 and "after=1" at 32,754, both within 32,768.
  const struct {
    bool oneLine;
    int start;       // where the line "last" is written
    bool lastKept;   // "last" is stored
    bool afterKept;  // "after=1", the line after it, is stored
  } cases[] = {{false, 32648, true, false},  // the design's example: 32,694 is past the mark
               {false, 32560, true, true},   // 32,606 is still before the mark
               {false, 32668, false, false}, // at the mark nothing more is stored
               {false, 32740, false, false}, // past the mark; would not fit either
               {true, 32700, true, true},    // the one-line form fills the buffer...
               {true, 32730, false, false}}; // ...but stores nothing that does not fit
  for (const auto& c : cases) {
    // Labels every failure below with the form and start value of the case that produced it.
    SCOPED_TRACE(testing::Message() << (c.oneLine ? "one-line " : "bracket ") << c.start);
    std::string text;
    if (c.oneLine) {
      // One-line form: every pair is joined by ';' after "[s:", so the whole section is a single
      // physical line.
      text = "[s:";
      for (const std::string& l : lines(c.start)) text += l + ";";
      text += last + ";after=1\n";
    } else {
      text = "[s]\n";
      for (const std::string& l : lines(c.start)) text += l + "\n";
      text += last + "\nafter=1\n";
    }
    write("r.ini", text);
    LauncherIniFile ini("r.ini");
    ini.SelectSection("s");
    // pad must always be stored; this confirms the setup really reached the computed position
    // before the boundary lines.
    EXPECT_NE(ini.GetString("pad"), nullptr);
    EXPECT_EQ(ini.GetString("last") != nullptr, c.lastKept);
    // A default of 0 separates a missing "after" (0) from a stored one (1).
    EXPECT_EQ(ini.GetInt("after", 0), c.afterKept ? 1 : 0);
  }
}

// Selecting "b" and then "a" must leave only a's lines. Selecting a section that does not exist
// leaves zero lines, not the previous selection's.
TEST_F(LauncherFiles, SelectSectionStartsAfresh) {
  write("t.ini", "[a]\nx=1\n[b]\ny=2\n");
  LauncherIniFile ini("t.ini");
  ini.SelectSection("b");
  ini.SelectSection("a");
  EXPECT_EQ(ini.GetInt("x", 0), 1);
  EXPECT_EQ(ini.GetInt("y", 0), 0);
  ini.SelectSection("none");
  EXPECT_EQ(ini.LineCount(), 0);
}

// Opening a missing file creates it empty, and every key gives back the caller's default.
TEST_F(LauncherFiles, AMissingFileIsCreatedEmpty) {
  LauncherIniFile ini("new.ini");
  ini.SelectSection("display");
  EXPECT_EQ(ini.GetInt("DeviceNo", 3), 3);
  EXPECT_TRUE(fs::exists("new.ini"));
  EXPECT_EQ(fs::file_size("new.ini"), 0u);
}

// The launcher's fatal end shows and logs nothing: its exit code is the report.
TEST_F(LauncherFiles, AFileThatCannotBeCreatedEndsTheLauncherSilentlyWithCode1) {
  // EXPECT_EXIT runs the block in a child process. "^$" requires standard error to be empty, which
  // is what "silently" means here. The file cannot be made because the "nodir" directory does not
  // exist.
  EXPECT_EXIT({ LauncherIniFile ini("nodir/korvane.ini"); }, ::testing::ExitedWithCode(1), "^$");
}

// Matches the launcher's allocation hook and always returns null, so every allocation through it
// fails.
void* failingAlloc(size_t, size_t) { return nullptr; }

// A reader opens its file first (creating a missing one empty), then allocates its buffer: when that
// fails the launcher ends silently with code 1, the file already made.
TEST_F(LauncherFiles, AReaderThatCannotBeAllocatedEndsTheLauncherWithCode1AfterMakingItsFile) {
  // Each EXPECT_EXIT sets the failing hook in its own child, so the parent never sees it. Files
  // made by the children stay in the shared directory and are checked afterwards.
  EXPECT_EXIT(
      {
        setLauncherAllocFunction(failingAlloc);
        loadLanguageTable();
      },
      ::testing::ExitedWithCode(1), "^$");
  EXPECT_EXIT(
      {
        setLauncherAllocFunction(failingAlloc);
        loadLauncherSettings();
      },
      ::testing::ExitedWithCode(1), "^$");
  // Both files exist and are empty, which shows each reader opened or created its file before the
  // allocation failed.
  ASSERT_TRUE(fs::exists("lang.ini"));
  ASSERT_TRUE(fs::exists(LAUNCHER_INI));
  EXPECT_EQ(fs::file_size("lang.ini"), 0u);
  EXPECT_EQ(fs::file_size(LAUNCHER_INI), 0u);
}

// Only [Language1] fills the table, so [Language0]'s "Wrong" is ignored. Keys index gLauncherText
// directly, indices 0 and 2047 both work, and any index without a line gets "NO_STRING".
TEST_F(LauncherFiles, LanguageTableFromLanguage1) {
  write("lang.ini", "[General]\nCount=2\n\n[Language0]\n2000=Wrong\n\n[Language1]\n2000=Rendering\n2047=Last\n0=First\n");
  loadLanguageTable();
  EXPECT_STREQ(gLauncherText[2000], "Rendering");
  EXPECT_STREQ(gLauncherText[2047], "Last");
  EXPECT_STREQ(gLauncherText[0], "First");
  EXPECT_STREQ(gLauncherText[2001], "NO_STRING");
}

// With no lang.ini, every entry of the table is "NO_STRING" and an empty file is left behind.
TEST_F(LauncherFiles, MissingLanguageFileGivesNoStringEverywhere) {
  loadLanguageTable();
  for (int i = 0; i < LAUNCHER_TEXT_COUNT; ++i) ASSERT_STREQ(gLauncherText[i], "NO_STRING") << i;
  EXPECT_TRUE(fs::exists("lang.ini"));
}

TEST_F(LauncherFiles, SettingsDefaultsFromAMissingFile) {
  // 5 is set first, so the expected 1 proves that loading writes the default rather than keeping
  // what was there.
  gLauncherSettings.DisableSoundHwd = 5;
  loadLauncherSettings();
  const LauncherSettings& s = gLauncherSettings;
  EXPECT_EQ(s.RenderingMode, 0);
  EXPECT_EQ(s.DeviceNo, 0);
  EXPECT_EQ(s.DisableSoundHwd, 1);
  EXPECT_EQ(s.DisableSound + s.DisableMipmaping + s.DisableCD + s.OptimizationMode + s.Mono + s.EightBit + s.MixRate, 0);
  EXPECT_TRUE(fs::exists(LAUNCHER_INI));
}

// The ten values come from three sections. The key "8Bit" fills the field EightBit.
TEST_F(LauncherFiles, SettingsReadFromTheirSections) {
  write(LAUNCHER_INI,
        "[display]\nRenderingMode=1\nDeviceNo=2\n\n[troubleshooting]\nDisableMipmaping=1\nDisableSound=1\n"
        "DisableSoundHwd=0\nDisableCD=1\nOptimizationMode=4\n\n[sound]\nMono=1\n8Bit=1\nMixRate=2\n");
  loadLauncherSettings();
  const LauncherSettings& s = gLauncherSettings;
  EXPECT_EQ(s.RenderingMode, 1);
  EXPECT_EQ(s.DeviceNo, 2);
  EXPECT_EQ(s.DisableMipmaping, 1);
  EXPECT_EQ(s.DisableSound, 1);
  EXPECT_EQ(s.DisableSoundHwd, 0);
  EXPECT_EQ(s.DisableCD, 1);
  EXPECT_EQ(s.OptimizationMode, 4);
  EXPECT_EQ(s.Mono, 1);
  EXPECT_EQ(s.EightBit, 1);
  EXPECT_EQ(s.MixRate, 2);
}

// The first save appends display, troubleshooting and sound, in that order and unpadded, after the
// game's [config], which is kept untouched. The second save finds every key and replaces each line
// in place with the eight blanks.
TEST_F(LauncherFiles, SaveAppendsTheThreeSectionsAfterTheGamesConfig) {
  const std::string config = "[config]\nLastSidePlayed=0\nMusicVolume=30\nGamma=1.000000\n\n";
  write(LAUNCHER_INI, config);
  gLauncherSettings.RenderingMode = 2;
  gLauncherSettings.MixRate = 1;
  saveLauncherSettings();
  EXPECT_EQ(read(LAUNCHER_INI), config +
                                    "[display]\nRenderingMode=2\nDeviceNo=0\n\n"
                                    "[troubleshooting]\nDisableMipmaping=0\nDisableSound=0\nDisableSoundHwd=1\n"
                                    "DisableCD=0\nOptimizationMode=0\n\n"
                                    "[sound]\nMono=0\n8Bit=0\nMixRate=1\n\n");
  // A second save replaces every key line in place.
  gLauncherSettings.Mono = 1;
  saveLauncherSettings();
  EXPECT_EQ(read(LAUNCHER_INI), config +
                                    "[display]\nRenderingMode=2        \nDeviceNo=0        \n\n"
                                    "[troubleshooting]\nDisableMipmaping=0        \nDisableSound=0        \n"
                                    "DisableSoundHwd=1        \nDisableCD=0        \nOptimizationMode=0        \n\n"
                                    "[sound]\nMono=1        \n8Bit=0        \nMixRate=1        \n\n");
  // The saved values are kept, the global is reset and the file reloaded, so the values checked
  // come from the file alone.
  LauncherSettings saved = gLauncherSettings;
  gLauncherSettings = LauncherSettings{};
  loadLauncherSettings();
  EXPECT_EQ(gLauncherSettings.Mono, saved.Mono);
  EXPECT_EQ(gLauncherSettings.MixRate, 1);
  EXPECT_EQ(gLauncherSettings.RenderingMode, 2);
  // Two saves left no temporary file behind.
  EXPECT_EQ(entries(), std::vector<std::string>{LAUNCHER_INI});
}

// The launcher killed at each step of writing korvane.ini: the file holds the old settings or the new
// ones, whole, and the game's own section is kept either way.
TEST_F(LauncherFiles, ASaveKilledAtAnyStepKeepsTheOldSettingsOrTheNewOnes) {
  // The first save builds the "old" file that every later step starts from.
  const std::string config = "[config]\nLastSidePlayed=1\nMusicVolume=30\n\n";
  write(LAUNCHER_INI, config);
  gLauncherSettings.MixRate = 1;
  saveLauncherSettings();
  const std::string old = read(LAUNCHER_INI);
  // Four values differ from the old file, so a reload can tell the new settings from the old.
  LauncherSettings changed;
  changed.RenderingMode = 1;
  changed.DisableSound = 1;
  changed.Mono = 1;
  changed.MixRate = 2;
  std::string saved;
  bool sawOld = false;
  int step = 1;
  for (;; ++step) {
    // Forked so the kill ends only the child; the parent then inspects what the child left on
    // disk.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Arms the kill at write step `step`. The status check below counts a child as killed only
      // when SIGKILL ended it.
      platKillAtWriteStepForTests(step);
      gLauncherSettings = changed;
      saveLauncherSettings();
      // _exit skips atexit handlers and static destructors the child would otherwise run as a copy
      // of the test process.
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child that was not killed saved to the end. That run ends the loop after its own checks.
    const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    // What a killed write leaves besides the file is its temporary file, under the name that tells a
    // later start whose it was (the writer's process id), so the start can remove it.
    std::vector<std::string> left;
    for (const std::string& name : entries())
      if (name != LAUNCHER_INI) left.push_back(name);
    // Leftover files are allowed only after a kill, and only the single temporary file named for
    // the child's process id.
    if (!left.empty()) {
      EXPECT_TRUE(killed) << "step " << step;
      EXPECT_EQ(left, std::vector<std::string>{"$$$.$$$" + std::to_string(child)}) << "step " << step;
    }
    const std::string now = read(LAUNCHER_INI);
    // A killed step may leave the old file exactly. Anything else must be the new settings in
    // full, with the game's section first.
    if (killed && now == old) {
      sawOld = true;
    } else {
      gLauncherSettings = LauncherSettings{};
      loadLauncherSettings();
      EXPECT_EQ(gLauncherSettings.RenderingMode, 1) << "step " << step;
      EXPECT_EQ(gLauncherSettings.DisableSound, 1) << "step " << step;
      EXPECT_EQ(gLauncherSettings.Mono, 1) << "step " << step;
      EXPECT_EQ(gLauncherSettings.MixRate, 2) << "step " << step;
      EXPECT_EQ(now.compare(0, config.size(), config), 0) << "step " << step;
      // Every step that left new content must leave byte-identical content.
      if (!saved.empty()) {
        EXPECT_EQ(now, saved) << "step " << step;
      }
      saved = now;
    }
    // Every run starts from the old file; a killed write's temporary file is not counted.
    write(LAUNCHER_INI, old);
    for (const std::string& name : entries())
      if (name != LAUNCHER_INI) fs::remove(dir_ / name);
    // Stops at the first step the child lived through.
    if (!killed) break;
  }
  EXPECT_EQ(step, 3) << "a new file written, put in place, and the end";
  EXPECT_TRUE(sawOld);
  EXPECT_FALSE(saved.empty());
}

// Every line of the damaged file that holds more than a comment is still there, in its order, after a save.
TEST_F(LauncherFiles, ADamagedFileLosesNothingOnSave) {
  // Damage covered: text before any header, control and high bytes, a 5,000-byte line, a zero byte
  // inside a line, "[display" without its bracket, "8Bit = 1" with blanks around '=', and a last
  // line without a line feed. The explicit length 9 keeps the zero byte in "Zero=a\0b\n".
  std::string damaged = std::string("junk before any header\n\x01\x02\xff binary\n") +
                        "[config]\nGamma=1.0 # kept comment\n" + std::string("Long=") + std::string(5000, 'L') +
                        "\n" + std::string("Zero=a\0b\n", 9) + "[display\nDeviceName=abc\n" +
                        "[sound]\nMixRate=9\n8Bit = 1\n" + "[troubleshooting]\nOptimizationMode=-3";
  write(LAUNCHER_INI, damaged);
  loadLauncherSettings();
  // The reader still finds the values, including "8Bit = 1" with its blank and -3 on the
  // unterminated last line.
  EXPECT_EQ(gLauncherSettings.MixRate, 9);
  EXPECT_EQ(gLauncherSettings.EightBit, 1);
  EXPECT_EQ(gLauncherSettings.OptimizationMode, -3);
  saveLauncherSettings();
  const std::string after = read(LAUNCHER_INI);
  size_t at = 0;
  std::istringstream lines(damaged);
  std::string line;
  // Each original line must appear in the saved file after the previous match, so order counts. A
  // line may be found inside a longer one, such as a key line that gained its eight blanks.
  while (std::getline(lines, line)) {
    size_t found = after.find(line, at);
    ASSERT_NE(found, std::string::npos) << "lost: " << line.substr(0, 60);
    at = found + line.size();
  }
  // And the launcher's values read back as they were saved.
  LauncherSettings saved = gLauncherSettings;
  loadLauncherSettings();
  EXPECT_EQ(gLauncherSettings.MixRate, saved.MixRate);
  EXPECT_EQ(gLauncherSettings.OptimizationMode, saved.OptimizationMode);
  // DisableSoundHwd is absent from the damaged file, so it took the default 1, was saved, and
  // reads back as 1.
  EXPECT_EQ(gLauncherSettings.DisableSoundHwd, 1);
}

// A 16-byte device identifier. The expected "-guid:" arguments are its bytes as two uppercase hex
// digits each, in array order.
const uint8_t kDevice[16] = {0x4B, 0x56, 0x01, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xAB, 0x0F};

// Default settings give only "-nomixhwd", since DisableSoundHwd defaults to 1. Mode 1 adds the
// device first. The program is the data directory joined with one of the three build names.
TEST(GameCommand, EdgeCasesAsTheyStand) {
  LauncherSettings s;
  GameCommand c = buildGameCommand("/g/DATA", 0, kDevice, s);
  EXPECT_EQ(c.program, "/g/DATA/kv_glide");
  EXPECT_EQ(c.arguments, "-nomixhwd");
  c = buildGameCommand("/g/DATA", 1, kDevice, s);
  EXPECT_EQ(c.program, "/g/DATA/kv_dx5");
  EXPECT_EQ(c.arguments, "-guid:4B56010100000000000000000000AB0F -nomixhwd");
  // Read modulo 3.
  EXPECT_EQ(buildGameCommand("/g/DATA", 4, kDevice, s).program, "/g/DATA/kv_dx5");
  EXPECT_EQ(buildGameCommand("/g/DATA", -1, kDevice, s).program, "/g/DATA/kv_soft");
  s.DisableSoundHwd = 0;
  s.MixRate = 1;
  // A stored rate of 1 passes "-mixRate:22050"; rate 2 passes 11025, and rate 0 passes no switch.
  EXPECT_EQ(buildGameCommand("d", 2, kDevice, s).arguments, "-mixRate:22050");
  s.MixRate = 0;
  EXPECT_EQ(buildGameCommand("d", 2, kDevice, s).arguments, "");
  // Values the lists do not hold pass nothing.
  s.MixRate = 3;
  s.OptimizationMode = 5;
  EXPECT_EQ(buildGameCommand("d", 2, kDevice, s).arguments, "");
  s.MixRate = -1;
  s.OptimizationMode = -2;
  EXPECT_EQ(buildGameCommand("d", 2, kDevice, s).arguments, "");
}

// The rate list selects the stored rate's remainder modulo 3; a negative remainder selects none (-1).
TEST(GameCommand, TheRateListShowsTheStoredRatesRemainder) {
  // C++ remainders take the dividend's sign, so -1 % 3 is -1 and that selects nothing, while -3 %
  // 3 is 0. INT_MIN % 3 is -2, so nothing is shown; INT_MAX % 3 is 1.
  const struct {
    int stored, shown;
  } cases[] = {{0, 0}, {2, 2}, {3, 0}, {5, 2}, {-3, 0}, {-6, 0}, {-1, -1}, {-2, -1}, {-4, -1}, {INT_MIN, -1}, {INT_MAX, 1}};
  for (const auto& c : cases) EXPECT_EQ(mixRateShown(c.stored), c.shown) << c.stored;
}

// Every combination of the sheet's choices: the build, and each switch present exactly when chosen, in
// the fixed order.
TEST(GameCommand, EveryCombinationOfChoices) {
  // Paths expected when the data directory is "D".
  const char* const programs[3] = {"D/kv_glide", "D/kv_dx5", "D/kv_soft"};
  const char* const order[] = {"-guid:", "-nomipmap", "-nosound", "-nomixhwd", "-nocdaudio", "-mono", "-8bit",
                               "-mixRate:", "-opt:"};
  // 3 modes × 64 flag sets × 3 rates × OPTIMIZATION_MODES are tried. Bits 0–5 of flags set the six
  // switches in the order of order[1..6]. For example, flags 5 sets DisableMipmaping and
  // DisableSoundHwd and expects "-nomipmap -nomixhwd".
  for (int mode = 0; mode < 3; ++mode)
    for (int flags = 0; flags < 64; ++flags)
      for (int rate = 0; rate < 3; ++rate)
        for (int opt = 0; opt < OPTIMIZATION_MODES; ++opt) {
          LauncherSettings s;
          s.DisableMipmaping = flags & 1;
          s.DisableSound = (flags >> 1) & 1;
          s.DisableSoundHwd = (flags >> 2) & 1;
          s.DisableCD = (flags >> 3) & 1;
          s.Mono = (flags >> 4) & 1;
          s.EightBit = (flags >> 5) & 1;
          s.MixRate = rate;
          s.OptimizationMode = opt;
          const GameCommand c = buildGameCommand("D", mode, kDevice, s);
          ASSERT_EQ(c.program, programs[mode]);
          std::vector<std::string> words;
          std::istringstream in(c.arguments);
          // The arguments are split on whitespace, and the words compared with the expected list
          // check presence and order. Spacing is checked separately below.
          for (std::string w; in >> w;) words.push_back(w);
          std::vector<std::string> want;
          // Only the Direct3D build, mode 1, gets the device switch, and it comes first.
          if (mode == 1) want.push_back("-guid:4B56010100000000000000000000AB0F");
          const int bits[6] = {s.DisableMipmaping, s.DisableSound, s.DisableSoundHwd, s.DisableCD, s.Mono, s.EightBit};
          for (int b = 0; b < 6; ++b)
            if (bits[b]) want.push_back(order[1 + b]);
          // Rate 1 maps to 22050 and rate 2 to 11025.
          if (rate) want.push_back(std::string("-mixRate:") + (rate == 1 ? "22050" : "11025"));
          // Optimization mode 0 passes no switch.
          if (opt) want.push_back("-opt:" + std::to_string(opt));
          ASSERT_EQ(words, want) << "mode " << mode << " flags " << flags << " rate " << rate << " opt " << opt;
          // Single blanks between the switches, none at the ends.
          ASSERT_EQ(c.arguments.find("  "), std::string::npos);
          ASSERT_TRUE(c.arguments.empty() || (c.arguments.front() != ' ' && c.arguments.back() != ' '));
        }
}
}  // namespace
