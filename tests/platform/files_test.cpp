// Game paths ('\' and any letter case) open on Linux; atomic writes leave whole files.
#include "platform/files.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <string>

TEST(Files, BackslashesAndCaseAreMapped) {
  ScopedTempDir dir;
  dir.write("Maps/Lev_01/Level.INI", "x");
  struct Case {
    const char* asked;
    const char* expected;
  } cases[] = {
      {"maps\\lev_01\\level.ini", "Maps/Lev_01/Level.INI"},
      {"MAPS/LEV_01/LEVEL.INI", "Maps/Lev_01/Level.INI"},
      {"Maps\\Lev_01\\Level.INI", "Maps/Lev_01/Level.INI"},
      {".\\maps\\lev_01\\level.ini", "./Maps/Lev_01/Level.INI"},
      {"maps\\new\\file.txt", "Maps/new/file.txt"},  // missing parts are kept as written
  };
  for (const Case& c : cases) EXPECT_EQ(platResolvePath(c.asked), c.expected) << c.asked;
  FILE* f = platOpenFile("MAPS\\LEV_01\\LEVEL.ini", "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(std::fgetc(f), 'x');
  std::fclose(f);
  EXPECT_FALSE(platFileExists("maps\\lev_02\\level.ini"));
}

TEST(Files, AtomicWriteReplacesWholeFile) {
  ScopedTempDir dir;
  dir.write("Settings.ini", "old");
  std::string text = "new content\n";
  ASSERT_TRUE(platWriteFileAtomic("settings.INI", text.data(), text.size()));
  EXPECT_EQ(dir.read("Settings.ini"), text);
  // A directory that does not exist: the write fails and reports it.
  EXPECT_FALSE(platWriteFileAtomic("nowhere\\x.ini", text.data(), text.size()));
}
