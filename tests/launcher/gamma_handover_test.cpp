// The launcher's side of the gamma hand-over against a settings store and a data directory of the
// test's own: the board driver's three values move into gamma.cfg ("%d, %s" lines, R, G, B), leave the
// store, and the driver's environment variables go; a gamma.cfg that cannot be written still sees the
// values removed. Also the store itself: key and name matching, the query's buffer rule, rewrites.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "launcher/gamma_handover.h"
#include "platform/settings_store.h"
#include "tests/support/settings_store_fixture.h"

namespace {
namespace fs = std::filesystem;

class LauncherGamma : public SettingsStoreTest {
 protected:
  static std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static ino_t inode(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
  }
};

struct LauncherCase {
  const char* what;
  const char* values[3];  // in the store under the launcher's key spelling, null for none
  const char* file;       // gamma.cfg afterwards
};
const LauncherCase kLauncherCases[] = {
    {"three values", {"1.3", "1.3", "1.2"}, "1, 1.3\n1, 1.3\n1, 1.2\n"},
    {"a missing value gives flag 0 and no text", {"1.3", nullptr, "1.2"}, "1, 1.3\n0, \n1, 1.2\n"},
    {"none at all", {nullptr, nullptr, nullptr}, "0, \n0, \n0, \n"},
    {"nine characters fit", {"123456789", nullptr, nullptr}, "1, 123456789\n0, \n0, \n"},
    {"ten do not: not found", {"1234567890", "1.0", nullptr}, "0, \n1, 1.0\n0, \n"},
};

TEST_F(LauncherGamma, MovesTheDriversValuesIntoGammaCfg) {
  for (const LauncherCase& c : kLauncherCases) {
    SCOPED_TRACE(c.what);
    fs::remove(store_);
    PlatSettingsKey key("SOFTWARE\\3Dfx Interactive\\Voodoo2\\Glide");
    for (int k = 0; k < 3; ++k) {
      if (c.values[k]) {
        ASSERT_TRUE(key.Set(PLAT_BOARD_GAMMA_NAMES[k], c.values[k]));
      }
    }
    setenv("SST_RGAMMA", "1.1", 1);
    setenv("SST_GGAMMA", "1.1", 1);
    handOverGammaSettings();
    EXPECT_EQ(read("gamma.cfg"), c.file);
    for (const char* name : PLAT_BOARD_GAMMA_NAMES) EXPECT_EQ(stored(name), "-") << name;
    EXPECT_EQ(std::getenv("SST_RGAMMA"), nullptr);
    EXPECT_EQ(std::getenv("SST_GGAMMA"), nullptr);
  }
}

TEST_F(LauncherGamma, AGammaCfgThatCannotBeWrittenStillRemovesTheValuesSilently) {
  PlatSettingsKey(PLAT_BOARD_GAMMA_KEY).Set("SSTV2_RGAMMA", "1.3");
  // A directory stands where gamma.cfg would go: the file cannot be made, whatever the process's rights.
  fs::create_directory(dir_ / "gamma.cfg");
  testing::internal::CaptureStderr();
  handOverGammaSettings();
  // Only the file layer's own line: the launcher adds nothing of its own.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Cannot write gamma.cfg: Is a directory\n");
  EXPECT_TRUE(fs::is_directory(dir_ / "gamma.cfg"));
  EXPECT_EQ(stored("SSTV2_RGAMMA"), "-");
}

// The store: a key's final backslash and letter case do not matter; a query reports the room a value
// needs and refuses a buffer too small; other keys' values and lines it does not know are kept; nothing is
// written when nothing changes.
TEST_F(LauncherGamma, TheStoreMatchesKeysAndNamesAndKeepsWhatItDoesNotKnow) {
  fs::create_directories(fs::path(store_).parent_path());
  {
    std::ofstream out(store_, std::ios::binary);
    out << "# kept\r\n[Other\\Key]\nSSTV2_RGAMMA=9.9\nnot a value line\n[software\\3dfx interactive\\voodoo2\\glide]\n"
           "sstv2_rgamma=1.25\n";
  }
  PlatSettingsKey key(PLAT_BOARD_GAMMA_KEY);
  char text[16];
  size_t size = sizeof text;
  ASSERT_TRUE(key.Query("SSTV2_RGAMMA", text, &size));
  EXPECT_STREQ(text, "1.25");
  EXPECT_EQ(size, 5u);
  size = 4;
  EXPECT_FALSE(key.Query("SSTV2_RGAMMA", text, &size));
  EXPECT_EQ(size, 5u) << "the room the value needs";
  EXPECT_STREQ(text, "");
  size = sizeof text;
  EXPECT_FALSE(key.Query("SSTV2_GGAMMA", text, &size));

  // A rewrite renames a new file over the old one: the same inode means no rewrite.
  const ino_t written = inode(store_);
  EXPECT_FALSE(key.Delete("SSTV2_GGAMMA"));
  EXPECT_TRUE(key.Set("SSTV2_RGAMMA", "1.25"));
  EXPECT_EQ(inode(store_), written) << "unchanged: not rewritten";

  EXPECT_TRUE(key.Set("SSTV2_BGAMMA", "1.5"));
  EXPECT_TRUE(key.Delete("sstv2_RGAMMA"));
  EXPECT_EQ(read(store_),
            "# kept\n[Other\\Key]\nSSTV2_RGAMMA=9.9\nnot a value line\n[software\\3dfx interactive\\voodoo2\\glide]\n"
            "SSTV2_BGAMMA=1.5\n");
  // Texts that would break the file's lines are refused.
  EXPECT_FALSE(key.Set("SSTV2_GGAMMA", "1.0\n[x]"));
  EXPECT_FALSE(key.Set("A=B", "1.0"));
  EXPECT_FALSE(key.Set("[x]", "1.0"));
}

// A store file that is not a small regular file is never used or rewritten.
TEST_F(LauncherGamma, AStoreThatCannotBeReadWholeIsLeftAlone) {
  fs::create_directories(fs::path(store_).parent_path());
  {
    std::ofstream out(store_, std::ios::binary);
    out << "[SOFTWARE\\3Dfx Interactive\\Voodoo2\\Glide]\nSSTV2_RGAMMA=1.3\n" << std::string(70000, '#') << "\n";
  }
  const uintmax_t size = fs::file_size(store_);
  PlatSettingsKey key(PLAT_BOARD_GAMMA_KEY);
  char text[16];
  size_t room = sizeof text;
  EXPECT_FALSE(key.Query("SSTV2_RGAMMA", text, &room));
  EXPECT_FALSE(key.Set("SSTV2_GGAMMA", "1.0"));
  EXPECT_FALSE(key.Delete("SSTV2_RGAMMA"));
  EXPECT_EQ(fs::file_size(store_), size);
  fs::remove(store_);
  fs::create_directory(store_);
  EXPECT_FALSE(key.Set("SSTV2_GGAMMA", "1.0"));
  EXPECT_TRUE(fs::is_directory(store_));
}

// Where the store lives: the override, else the user's configuration directory.
TEST_F(LauncherGamma, TheStoreLivesInTheUsersConfigurationDirectory) {
  EXPECT_EQ(platSettingsStorePath(), store_);
  unsetenv("KV_SETTINGS_STORE");
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  const std::string savedXdg = xdg ? xdg : "";
  setenv("XDG_CONFIG_HOME", "/cfg", 1);
  EXPECT_EQ(platSettingsStorePath(), "/cfg/korvane/settings_store.txt");
  setenv("XDG_CONFIG_HOME", "relative", 1);
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') {
    EXPECT_EQ(platSettingsStorePath(), std::string(home) + "/.config/korvane/settings_store.txt");
  }
  if (xdg) setenv("XDG_CONFIG_HOME", savedXdg.c_str(), 1);
  else unsetenv("XDG_CONFIG_HOME");
  setenv("KV_SETTINGS_STORE", store_.c_str(), 1);
}
}  // namespace
