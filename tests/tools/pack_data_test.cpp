// The pack writer, and the generated data read loose and through its pack giving the same results in
// every loader.
#include "core/image.h"
#include "core/ini.h"
#include "core/lang.h"
#include "core/log.h"
#include "core/memory.h"
#include "core/vfs.h"
#include "tests/support/test_support.h"
#include "tools/formats/pack_writer.h"

#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>
#include "tests/support/test_paths.h"

namespace fs = std::filesystem;

TEST(PackWriter, LayoutByteForByte) {
  std::vector<uint8_t> out;
  std::string why;
  ASSERT_TRUE(kv_formats::buildPack({{"a\\b", {1, 2, 3}}, {"c", {}}}, &out, &why)) << why;
  // The expected bytes are "VFSD", an entry count of 2 in four bytes with the low byte first, then
  // each entry as a one-byte name length, the name, a four-byte size and the data, and finally the
  // signature reversed. The empty entry "c" is 1, 'c', 0, 0, 0, 0 and carries no data bytes.
  const uint8_t expected[] = {'V', 'F', 'S', 'D', 2, 0, 0, 0,                     // signature, count
                              3, 'a', '\\', 'b', 3, 0, 0, 0, 1, 2, 3,             // first entry
                              1, 'c', 0, 0, 0, 0,                                 // second, empty
                              'D', 'S', 'F', 'V'};
  EXPECT_EQ(out, std::vector<uint8_t>(std::begin(expected), std::end(expected)));
  // A 100-character name is refused and a 99-character one is accepted, so the name limit lies
  // between them. An empty name is refused too.
  EXPECT_FALSE(kv_formats::buildPack({{std::string(100, 'n'), {}}}, &out, &why));
  EXPECT_FALSE(kv_formats::buildPack({{"", {}}}, &out, &why));
  EXPECT_TRUE(kv_formats::buildPack({{std::string(99, 'n'), {}}}, &out, &why));
}

namespace {
// Everything the loaders that exist make of one data set.
struct Results {
  // Each map is keyed by entry name. bytes holds the whole file plus the position Tell gives after
  // reading it, chars the GetChar stream plus whether Eof was set, lines the Gets pieces, and
  // sections the ini dump.
  std::map<std::string, std::string> bytes, chars, lines, sections;
  // The width is appended after the pixels, so two pictures with the same pixels in a different
  // shape still compare unequal.
  std::map<std::string, std::vector<uint16_t>> pictures;
  std::vector<std::string> texts;
};

std::string iniSections(const char* name) {
  // Every header of the file, then the lines IniFile stores for it.
  std::string out;
  VfsFile f(name, "rb");
  std::vector<std::string> headers;
  char line[1024];
  // Headers come from the raw lines, because IniFile is only asked section by section. A header's
  // name is the text between '[' and the first ']'.
  while (f.GetLine(line, sizeof line))
    if (line[0] == '[') headers.push_back(std::string(line + 1, std::strcspn(line + 1, "]")));
  IniFile ini(name);
  for (const std::string& h : headers) {
    ini.SelectSection(h.c_str());
    out += "[" + h + "]";
    for (int i = 0; i < ini.LineCount(); ++i) out += std::string(ini.StoredLine(i)) + "|";
  }
  return out;
}

Results readEverything(const std::vector<std::string>& names) {
  Results r;
  for (const std::string& n : names) {
    const char* name = n.c_str();
    VfsFile f(name, "rb");
    EXPECT_TRUE(f.IsOpen()) << name;
    if (!f.IsOpen()) continue;
    long size = f.Size();
    std::string whole(static_cast<size_t>(size), '\0');
    EXPECT_TRUE(f.ReadExact(whole.data(), static_cast<int>(size))) << name;
    r.bytes[n] = whole + "|tell=" + std::to_string(f.Tell());
    // Each way of reading rewinds first, so all three start from byte 0 of the same file.
    f.Seek(0, 0);
    std::string chars;
    for (int c; (c = f.GetChar()) >= 0;) chars.push_back(static_cast<char>(c));
    r.chars[n] = chars + (f.Eof() ? "|eof" : "|not eof");
    f.Seek(0, 0);
    std::string lines;
    // With 40 bytes a line longer than 39 characters comes back in several pieces, so the packed
    // and loose reads must split long lines alike.
    char buf[40];
    while (f.Gets(buf, sizeof buf)) lines += std::string(buf) + "|";
    r.lines[n] = lines;
    std::string ext = fs::path(n).extension().string();
    // The extension is lowercased so that ".INI" and ".TGA" entries are read as ini files and
    // pictures too.
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".ini") r.sections[n] = iniSections(name);
    if (ext == ".tga") {
      uint16_t* pixels = nullptr;
      int w = 0, h = 0;
      if (tryLoadTga(name, &pixels, &w, &h)) {
        r.pictures[n] = std::vector<uint16_t>(pixels, pixels + static_cast<size_t>(w) * h);
        r.pictures[n].push_back(static_cast<uint16_t>(w));
        freeMemory(pixels);
      }
    }
  }
  // The texts are read after the files, in whatever language the caller has set in
  // active_language.
  InitLanguageSystem();
  for (int i = 0; i < LANGUAGE_TEXT_COUNT; ++i) r.texts.push_back(gLanguageText[i]);
  shutdownLanguageSystem();
  return r;
}
}  // namespace

TEST(PackData, LooseAndPackedDataReadAlike) {
  ScopedTempDir dir;
  const std::string gen = std::string(KV_BUILD_DIR) + "/tools/kv_gen";
  const std::string src = KV_SOURCE_DIR;
  // Both runs of the generator write beside each other, and their "packed" and "loose" folders are
  // then used under dir.path().
  ASSERT_EQ(std::system((gen + " --out packed --src " + src + " > /dev/null").c_str()), 0);
  ASSERT_EQ(std::system((gen + " --out loose --src " + src + " --no-packs > /dev/null").c_str()), 0);
  const std::string root = dir.path();

  fs::current_path(root + "/packed");
  // Packs left from earlier tests are shut first, so exactly one pack, the generated one, must be
  // mounted.
  shutdownPackFiles();
  loadPackList();
  ASSERT_EQ(mountedPackCount(), 1);
  // The pack's own entry names are used for both runs, so the loose run reads exactly the same
  // files.
  std::vector<std::string> names = packEntryNames(0);
  ASSERT_GT(names.size(), 2u);
  EXPECT_FALSE(fs::exists("level1.ini"));  // game data is not loose beside its pack
  EXPECT_TRUE(fs::exists("adjust.ini"));   // writable files are
  EXPECT_TRUE(fs::exists("lang.ini"));     // and so are the texts the launcher reads
  openDebugLogs();
  // The language stays 1 through both runs, so their texts are comparable. It is set back to 0
  // before the test ends.
  active_language = 1;
  Results packed = readEverything(names);
  closeDebugLogsForTests();

  fs::current_path(root + "/loose");
  // With no packs mounted, the second run reads only the loose files of this folder.
  mountNoPacks();
  openDebugLogs();
  Results loose = readEverything(names);
  closeDebugLogsForTests();
  active_language = 0;
  fs::current_path(root);

  EXPECT_EQ(packed.bytes, loose.bytes);
  EXPECT_EQ(packed.chars, loose.chars);
  EXPECT_EQ(packed.lines, loose.lines);
  EXPECT_EQ(packed.sections, loose.sections);
  EXPECT_EQ(packed.pictures, loose.pictures);
  EXPECT_EQ(packed.texts, loose.texts);
  // These checks stop the comparisons from passing with no pictures or ini sections compared at
  // all.
  EXPECT_FALSE(packed.pictures.empty());
  EXPECT_FALSE(packed.sections.empty());
  EXPECT_NE(packed.texts[2017], "NO_STRING");
  EXPECT_EQ(fs::file_size(root + "/packed/adjust.ini"), fs::file_size(root + "/loose/adjust.ini"));
}
