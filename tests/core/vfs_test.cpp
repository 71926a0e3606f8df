// The pack-file system: kvpak.lst, the BIG format, look-up order, reading, the cache and Scanf.
#include "core/log.h"
#include "core/startup.h"
#include "core/vfs.h"
#include "tests/support/test_support.h"
#include "tools/formats/pack_writer.h"

#include <gtest/gtest.h>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {
using kv_formats::PackInput;

std::vector<uint8_t> bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

std::string packText(const std::vector<PackInput>& files) {
  std::vector<uint8_t> out;
  std::string why;
  EXPECT_TRUE(kv_formats::buildPack(files, &out, &why)) << why;
  return std::string(out.begin(), out.end());
}

std::string readAll(VfsFile& f) {
  std::string s;
  for (int c; (c = f.GetChar()) >= 0;) s.push_back(static_cast<char>(c));
  return s;
}

std::string readFile(const char* path) {
  VfsFile f(path, "rb");
  if (!f.IsOpen()) return "<missing>";
  return readAll(f);
}

int gExits = 0;
void countExit(int) { ++gExits; }

struct VfsTest : ::testing::Test {
  ScopedTempDir dir;
  void SetUp() override {
    shutdownPackFiles();
    openDebugLogs();
  }
  void TearDown() override {
    mountNoPacks();
    closeDebugLogsForTests();
  }
  void mount(const std::string& list) {
    dir.write("kvpak.lst", list);
    shutdownPackFiles();
    loadPackList();
  }
  std::string log() {
    closeDebugLogsForTests();
    std::string s = dir.read("DEBUG.LOG");
    openDebugLogs();
    return s;
  }
};
}  // namespace

TEST_F(VfsTest, FirstListedPackWinsAndWithinAPackTheLaterEntry) {
  dir.write("a.big", packText({{"maps\\levels.txt", bytes("from a")}, {"only_a.txt", bytes("A")}}));
  dir.write("b.big", packText({{"maps\\levels.txt", bytes("from b")},
                               {"dup.txt", bytes("first")},
                               {"dup.txt", bytes("second")}}));
  dir.write("maps/levels.txt", "from disk");
  mount("a.big\nb.big\n");
  EXPECT_EQ(mountedPackCount(), 2);
  EXPECT_EQ(readFile("maps\\levels.txt"), "from a");
  EXPECT_EQ(readFile("dup.txt"), "second");
  EXPECT_EQ(readFile("only_a.txt"), "A");

  mount("b.big\na.big\n");
  EXPECT_EQ(readFile("maps\\levels.txt"), "from b");
  std::string l = log();
  EXPECT_NE(l.find("Adding BIG file b.big\n"), std::string::npos) << l;
}

// Names match without regard to case; a '/' is not the packs' separator, so such a name goes to the disk.
TEST_F(VfsTest, NamesMatchWithoutRegardToCaseButASlashGoesToTheDisk) {
  dir.write("p.big", packText({{"maps\\levels.txt", bytes("levels")}}));
  mount("p.big\n");
  for (const char* name : {"maps\\levels.txt", "MAPS\\LEVELS.TXT", "Maps\\Levels.Txt"})
    EXPECT_EQ(readFile(name), "levels") << name;
  EXPECT_EQ(readFile("maps\\levels.tx"), "<missing>");
  EXPECT_EQ(readFile("maps/levels.txt"), "<missing>");
  dir.write("maps/levels.txt", "from disk");
  EXPECT_EQ(readFile("maps/levels.txt"), "from disk");
  EXPECT_EQ(readFile("maps\\levels.txt"), "levels");
}

TEST_F(VfsTest, WritingAlwaysGoesToTheDisk) {
  dir.write("p.big", packText({{"out.txt", bytes("packed")}}));
  mount("p.big\n");
  {
    VfsFile f("out.txt", "wt");
    ASSERT_TRUE(f.IsOpen());
    EXPECT_FALSE(f.FromPack());
  }
  EXPECT_TRUE(dir.exists("out.txt"));
  EXPECT_EQ(readFile("out.txt"), "packed");  // reading still prefers the pack
}

TEST_F(VfsTest, EmptyLinesAndCarriageReturnsInThePackList) {
  dir.write("p.big", packText({{"x.txt", bytes("x")}}));
  mount("\n\r\np.big\r\n\n");
  EXPECT_EQ(mountedPackCount(), 1);
  EXPECT_EQ(readFile("x.txt"), "x");
  std::string l = log();
  size_t first = l.find("Adding BIG file");
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(l.find("Adding BIG file", first + 1), std::string::npos) << l;
}

TEST_F(VfsTest, MissingPackListIsFatal) {
  gExits = 0;
  setExitFunctionForTests(countExit);
  resetQuitStateForTests();
  shutdownPackFiles();
  loadPackList();
  setExitFunctionForTests(nullptr);
  resetQuitStateForTests();
  EXPECT_EQ(gExits, 1);
  EXPECT_NE(log().find("Unable to open 'kvpak.lst'"), std::string::npos);
}

// A damaged pack list names what it lists and cannot open, and the pack lying beside it that was
// therefore not mounted (the one a person must look at); a list that cannot be read at all says so.
TEST_F(VfsTest, ADamagedPackListNamesThePackBesideIt) {
  struct Case {
    const char* what;
    const char* list;  // nullptr: kvpak.lst is a directory
    const char* problem;
  };
  const Case cases[] = {
      {"flipped", "kvdbta.big\n", "kvpak.lst names a pack that cannot be opened: 'kvdbta.big'; not mounted: 'kvdata.big', 'other.big'; no pack is mounted"},
      {"truncated", "kvdata.bi", "kvpak.lst names a pack that cannot be opened: 'kvdata.bi'; not mounted: 'kvdata.big', 'other.big'; no pack is mounted"},
      {"empty", "", "kvpak.lst names no pack; not mounted: 'kvdata.big', 'other.big'; no pack is mounted"},
      {"one of two flipped", "other.big\nkvdbta.big\n", "kvpak.lst names a pack that cannot be opened: 'kvdbta.big'; not mounted: 'kvdata.big'"},
      {"a directory", nullptr, "kvpak.lst cannot be read (Is a directory); not mounted: 'kvdata.big', 'other.big'; no pack is mounted"},
      {"whole", "kvdata.big\n", ""},
  };
  dir.write("kvdata.big", packText({{"x.txt", bytes("x")}}));
  dir.write("other.big", packText({{"y.txt", bytes("y")}}));
  for (const Case& c : cases) {
    std::filesystem::remove_all(dir.path() + "/kvpak.lst");
    if (c.list) {
      mount(c.list);
    } else {
      std::filesystem::create_directory(dir.path() + "/kvpak.lst");
      shutdownPackFiles();
      loadPackList();
    }
    EXPECT_EQ(packListProblem(), c.problem) << c.what;
    EXPECT_EQ(readFile("x.txt"), c.problem[0] && std::strstr(c.problem, "'kvdata.big'") ? "<missing>" : "x") << c.what;
    if (!c.problem[0]) continue;
    // The pack is skipped without a line of its own; the fatal error a missing file leads to names it.
    EXPECT_EQ(log().find(c.problem), std::string::npos) << c.what;
    gExits = 0;
    setExitFunctionForTests(countExit);
    setFatalEchoForTests(false);
    resetQuitStateForTests();
    quitOnError("Unable to open file '%s'\n", "x.txt");
    setFatalEchoForTests(true);
    setExitFunctionForTests(nullptr);
    resetQuitStateForTests();
    EXPECT_EQ(gExits, 1);
    EXPECT_NE(log().find("(" + std::string(c.problem) + ")\nUnable to open file 'x.txt'\n"), std::string::npos)
        << c.what;
  }
  std::filesystem::remove_all(dir.path() + "/kvpak.lst");
}

TEST_F(VfsTest, CorruptPacksAreRefusedWhole) {
  std::string good = packText({{"a.txt", bytes("aaaa")}, {"b.txt", bytes("bb")}});
  auto le32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
  std::string longName(100, 'n');
  struct Case {
    const char* what;
    std::string data;
    const char* logged;
  } cases[] = {
      {"bad signature", "VFSX" + good.substr(4), "Invalid VFSD signature"},
      {"bad trailer", good.substr(0, good.size() - 4) + "DSFX", "Invalid DSFV signature"},
      {"no trailer", good.substr(0, good.size() - 4), "Invalid"},
      {"cut in the directory", good.substr(0, 15), "Invalid BIG file"},
      {"cut after the header", good.substr(0, 6), "Invalid BIG file"},
      {"huge count", "VFSD" + le32(0x7FFFFFFF) + good.substr(8), "cannot fit"},
      {"size past the end", "VFSD" + le32(1) + "\x05" + "a.txt" + le32(1000) + "aaaa" + "DSFV", "past the end"},
      {"negative size", "VFSD" + le32(1) + "\x05" + "a.txt" + le32(0xFFFFFFFF) + "DSFV", "past the end"},
      {"name of 100 bytes", "VFSD" + le32(1) + "\x64" + longName + le32(0) + "DSFV", "bad directory entry"},
  };
  for (const Case& c : cases) {
    dir.write("bad.big", c.data);
    mount("bad.big\n");
    EXPECT_EQ(mountedPackCount(), 0) << c.what;
    EXPECT_EQ(readFile("a.txt"), "<missing>") << c.what;
    EXPECT_NE(log().find(c.logged), std::string::npos) << c.what;
  }
  // The same pack whole is accepted.
  dir.write("bad.big", good);
  mount("bad.big\n");
  EXPECT_EQ(readFile("a.txt"), "aaaa");
}

TEST_F(VfsTest, AMissingPackIsSkipped) {
  dir.write("p.big", packText({{"x.txt", bytes("x")}}));
  mount("nothere.big\np.big\n");
  EXPECT_EQ(mountedPackCount(), 1);
  EXPECT_EQ(readFile("x.txt"), "x");
}

TEST_F(VfsTest, GetsDropsCarriageReturnsAndKeepsTheLineFeed) {
  dir.write("p.big", packText({{"t.txt", bytes("ab\r\ncd")}, {"empty.txt", {}}}));
  mount("p.big\n");
  for (const char* path : {"t.txt", "disk.txt"}) {
    dir.write("disk.txt", "ab\r\ncd");
    VfsFile f(path, "rb");
    char buf[16];
    ASSERT_NE(f.Gets(buf, sizeof buf), nullptr);
    EXPECT_STREQ(buf, "ab\n") << path;
    ASSERT_NE(f.Gets(buf, sizeof buf), nullptr);
    EXPECT_STREQ(buf, "cd") << path;
    EXPECT_EQ(f.Gets(buf, sizeof buf), nullptr) << path;
  }
  VfsFile e("empty.txt", "rb");
  char buf[4];
  EXPECT_EQ(e.Gets(buf, sizeof buf), nullptr);
}

// Lines of text already in memory read as Gets reads them from a file: the line feed kept, carriage
// returns read and dropped, a line longer than the buffer going on as the next, a lone carriage return a
// line.
TEST_F(VfsTest, LinesInMemoryReadAsGetsReadsThemFromAFile) {
  const struct {
    const char* what;
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"carriage returns", "ab\r\ncd", {"ab\n", "cd"}},
      {"a long line", "abcdefgh\n", {"abcde", "fgh\n"}},
      {"a line filling the buffer", "abcde\nx", {"abcde", "\n", "x"}},
      {"empty lines", "a\n\nb\n", {"a\n", "\n", "b\n"}},
      {"a lone carriage return", "\r", {""}},
      // The dropped carriage returns count among the five characters read.
      {"a carriage return at the limit", "abcd\r\nx", {"abcd", "\n", "x"}},
      {"carriage returns inside", "a\r\rbcd\n", {"abc", "d\n"}},
      {"nothing", "", {}},
  };
  mountNoPacks();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dir.write("lines.txt", c.text);
    VfsFile f("lines.txt", "rb");
    ASSERT_TRUE(f.IsOpen());
    std::vector<std::string> fromFile, fromMemory;
    char line[6];
    while (f.Gets(line, sizeof line)) fromFile.push_back(line);
    size_t pos = 0;
    while (readBufferLine(c.text.data(), c.text.size(), &pos, line, sizeof line)) fromMemory.push_back(line);
    EXPECT_EQ(fromFile, c.lines);
    EXPECT_EQ(fromMemory, c.lines);
    EXPECT_EQ(pos, c.text.size());
  }
}

TEST_F(VfsTest, GetLineReadsLongLinesWhole) {
  std::string text = std::string(50, 'x') + "\nnext\n";
  dir.write("p.big", packText({{"long.txt", bytes(text)}}));
  mount("p.big\n");
  VfsFile f("long.txt", "rb");
  char buf[10];
  ASSERT_TRUE(f.GetLine(buf, sizeof buf));
  EXPECT_STREQ(buf, "xxxxxxxxx");
  ASSERT_TRUE(f.GetLine(buf, sizeof buf));
  EXPECT_STREQ(buf, "next");
  EXPECT_FALSE(f.GetLine(buf, sizeof buf));
}

TEST_F(VfsTest, SeekTellEofOnAPackEntryStayInsideIt) {
  dir.write("p.big", packText({{"before.bin", bytes("BEFORE")}, {"e.bin", bytes("0123456789")}, {"after.bin", bytes("AFTER")}}));
  mount("p.big\n");
  VfsFile f("e.bin", "rb");
  f.Seek(-4, 2);
  EXPECT_EQ(f.Tell(), 6);
  EXPECT_FALSE(f.Eof());
  EXPECT_EQ(readAll(f), "6789");
  EXPECT_TRUE(f.Eof());
  f.Seek(3, 0);
  f.Seek(2, 1);
  EXPECT_EQ(f.GetChar(), '5');
  // Seeks outside the entry stop at its ends instead of reading the neighbours.
  f.Seek(-100, 1);
  EXPECT_EQ(f.Tell(), 0);
  EXPECT_EQ(f.GetChar(), '0');
  f.Seek(100, 2);
  EXPECT_TRUE(f.Eof());
  EXPECT_EQ(f.GetChar(), -1);
  char block[8];
  f.Seek(8, 0);
  f.Read(block, 8);
  EXPECT_EQ(std::string(block, 8), std::string("89") + std::string(6, '\0'));
}

// Closing a pack entry's file closes nothing of the pack and empties the cache if it held the file; the
// entry and its position stay until the next Open, which starts from nothing.
TEST_F(VfsTest, ClosingAPackEntryKeepsItUntilTheNextOpen) {
  dir.write("p.big", packText({{"one", bytes("abcdef")}, {"two", bytes("uvwxyz")}}));
  mount("p.big\n");
  VfsFile f("one", "rb");
  EXPECT_EQ(f.GetChar(), 'a');
  VfsCache::LoadFile(&f);
  EXPECT_TRUE(VfsCache::Holds(&f));
  f.UngetChar('a');
  f.Close();
  EXPECT_FALSE(VfsCache::Holds(&f));
  EXPECT_TRUE(f.IsOpen());
  EXPECT_EQ(f.Tell(), 0);
  EXPECT_EQ(readAll(f), "abcdef");
  f.Seek(2, 0);
  f.UngetChar('Q');
  ASSERT_EQ(f.Open("two", "rb"), 1);
  EXPECT_EQ(f.Tell(), 0);
  EXPECT_EQ(readAll(f), "uvwxyz") << "the pushed-back character went with the old entry";
  ASSERT_EQ(f.Open("missing.bin", "rb"), 0);
  EXPECT_FALSE(f.IsOpen()) << "a failed Open forgets the entry";
}

// A disk file's seek takes the standard library's origins; any other origin leaves the position alone.
TEST_F(VfsTest, DiskSeekWithAnUnknownOriginKeepsThePosition) {
  mountNoPacks();
  dir.write("disk.bin", "0123456789");
  VfsFile f("disk.bin", "rb");
  f.Seek(3, 0);
  f.Seek(-2, 7);
  EXPECT_EQ(f.Tell(), 3);
  EXPECT_EQ(f.GetChar(), '3');
  f.Seek(-2, 2);
  EXPECT_EQ(f.GetChar(), '8');
}

TEST_F(VfsTest, AlternatingReadsOfTwoEntriesOfOnePack) {
  dir.write("p.big", packText({{"one", bytes("abcdef")}, {"two", bytes("uvwxyz")}}));
  mount("p.big\n");
  VfsFile a("one", "rb"), b("two", "rb");
  std::string sa, sb;
  for (int i = 0; i < 6; ++i) {
    sa.push_back(static_cast<char>(a.GetChar()));
    char two[1];
    b.Read(two, 1);
    sb.push_back(two[0]);
  }
  EXPECT_EQ(sa, "abcdef");
  EXPECT_EQ(sb, "uvwxyz");
}

TEST_F(VfsTest, CacheServesTheEntryUntilClosedOrReplaced) {
  dir.write("p.big", packText({{"one", bytes("first entry")}, {"two", bytes("second")}}));
  mount("p.big\n");
  VfsFile a("one", "rb");
  EXPECT_EQ(a.GetChar(), 'f');
  VfsCache::LoadFile(&a);
  EXPECT_TRUE(VfsCache::Holds(&a));
  EXPECT_EQ(a.Tell(), 1);  // the position survives loading
  a.UngetChar('f');
  EXPECT_EQ(readAll(a), "first entry");
  {
    VfsFile b("two", "rb");
    VfsCache::LoadFile(&b);
    EXPECT_FALSE(VfsCache::Holds(&a));
    EXPECT_EQ(readAll(b), "second");
  }
  EXPECT_FALSE(VfsCache::Holds(nullptr));
  a.Seek(6, 0);
  EXPECT_EQ(readAll(a), "entry");  // back to reading from the pack
  dir.write("disk.txt", "disk");
  VfsFile d("disk.txt", "rb");
  VfsCache::LoadFile(&d);
  EXPECT_FALSE(VfsCache::Holds(&d));
}

// The cached file reads its bytes from the cache: a character pushed back there is not returned in place
// of the entry's byte, and it does not come back once the cache has taken another file.
TEST_F(VfsTest, CachedFileReturnsTheBufferByteOverAPushedBackOne) {
  dir.write("p.big", packText({{"one", bytes("abc")}, {"two", bytes("xyz")}}));
  mount("p.big\n");
  VfsFile a("one", "rb");
  VfsCache::LoadFile(&a);
  EXPECT_EQ(a.GetChar(), 'a');
  a.UngetChar('Q');
  EXPECT_EQ(a.Tell(), 0);
  EXPECT_EQ(a.GetChar(), 'a');
  EXPECT_EQ(a.GetChar(), 'b');
  a.UngetChar('Q');
  EXPECT_EQ(a.GetChar(), 'b');
  VfsFile b("two", "rb");
  VfsCache::LoadFile(&b);
  EXPECT_EQ(readAll(a), "c");
  // Outside the cache the pushed-back character is still the next one read.
  a.Seek(1, 0);
  a.UngetChar('Q');
  EXPECT_EQ(readAll(a), "Qbc");
}

TEST_F(VfsTest, ScanfConversionsOnDiskAndInPacks) {
  const std::string text = "  42 -17 0x1f 017 word [set] 3.5 -2e3 c ab  7";
  dir.write("s.txt", text);
  dir.write("p.big", packText({{"p.txt", bytes(text)}}));
  mount("p.big\n");
  for (const char* path : {"s.txt", "p.txt"}) {
    VfsFile f(path, "rb");
    int a = 0, b = 0, c = 0, d = 0, n = 0;
    char word[8] = "", set[8] = "", ch = 0, two[3] = "";
    float x = 0;
    double y = 0;
    short h = 0;
    int r = f.Scanf("%d %i %x %i %7s [%7[a-z]] %f %lf %c %2c%n %hd", &a, &b, &c, &d, word, set, &x, &y, &ch, two, &n, &h);
    EXPECT_EQ(r, 11) << path;
    EXPECT_EQ(a, 42);
    EXPECT_EQ(b, -17);
    EXPECT_EQ(c, 31);
    EXPECT_EQ(d, 15);  // %i reads a leading 0 as octal
    EXPECT_STREQ(word, "word");
    EXPECT_STREQ(set, "set");
    EXPECT_FLOAT_EQ(x, 3.5f);
    EXPECT_DOUBLE_EQ(y, -2000.0);
    EXPECT_EQ(ch, 'c');
    EXPECT_EQ(std::string(two, 2), "ab");
    EXPECT_EQ(n, static_cast<int>(text.size()) - 3);
    EXPECT_EQ(h, 7);
    EXPECT_EQ(f.Scanf("%d", &a), -1) << path;  // the end of the data
  }
}

// The conversions are c, d, i, o, u, x, e, f, g, s, scan sets, n and p: any other letter (a hexadecimal
// float's %a among them) converts nothing and leaves the input where it stood.
TEST_F(VfsTest, ScanfTakesNoConversionOutsideItsList) {
  dir.write("a.txt", "1.5 0x1p3");
  mountNoPacks();
  VfsFile f("a.txt", "rb");
  float x = -1.0f;
  for (const char* format : {"%a", "%A"}) {
    EXPECT_EQ(f.Scanf(format, &x), 0) << format;
    EXPECT_EQ(x, -1.0f) << format;
  }
  EXPECT_EQ(f.Scanf("%f", &x), 1);
  EXPECT_FLOAT_EQ(x, 1.5f);
}

TEST_F(VfsTest, ScanfStopsAtAMismatchAndLeavesTheCharacter) {
  dir.write("p.big", packText({{"p.txt", bytes("12,x 99")}}));
  mount("p.big\n");
  VfsFile f("p.txt", "rb");
  int a = 0, b = 0;
  EXPECT_EQ(f.Scanf("%d,%d", &a, &b), 1);
  EXPECT_EQ(a, 12);
  EXPECT_EQ(f.GetChar(), 'x');
  char s[4];
  EXPECT_EQ(f.Scanf("%3s", s), 1);  // skips the blank, reads "99"
  EXPECT_STREQ(s, "99");
  // A width bounds the string; the rest stays for the next read.
  dir.write("w.txt", "abcdefgh");
  VfsFile w("w.txt", "rb");
  char part[4];
  EXPECT_EQ(w.Scanf("%3s", part), 1);
  EXPECT_STREQ(part, "abc");
  EXPECT_EQ(w.GetChar(), 'd');
}

TEST_F(VfsTest, ReadingWithNothingOpenIsFatal) {
  gExits = 0;
  setExitFunctionForTests(countExit);
  resetQuitStateForTests();
  mountNoPacks();
  VfsFile f;
  char b[4];
  f.Read(b, 4);
  setExitFunctionForTests(nullptr);
  resetQuitStateForTests();
  EXPECT_EQ(gExits, 1);
  EXPECT_TRUE(f.Eof());
  EXPECT_EQ(f.GetChar(), -1);
  EXPECT_EQ(f.Tell(), 0);
}
