// Game paths ('\' and any letter case) open on Linux; atomic writes leave whole files.
#include "platform/files.h"
#include "platform/platform.h"
#include "tests/support/kill_steps.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <string>
#include <vector>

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

namespace {
std::string gPlatformLog;
void keepLog(const char* line) { gPlatformLog += line; }

mode_t modeOf(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}
}  // namespace

// A replaced file keeps its mode; a read-only one is left as it is, with a log line; a failed write names
// the file that was to be written, not its temporary file.
TEST(Files, AtomicWriteKeepsModesAndLeavesReadOnlyFiles) {
  ScopedTempDir dir;
  gPlatformLog.clear();
  platSetLogSink(keepLog);
  const std::string text = "new\n";
  dir.write("private.ini", "old");
  ASSERT_EQ(chmod((dir.path() + "/private.ini").c_str(), 0640), 0);
  ASSERT_TRUE(platWriteFileAtomic("private.ini", text.data(), text.size()));
  EXPECT_EQ(dir.read("private.ini"), text);
  EXPECT_EQ(modeOf(dir.path() + "/private.ini"), 0640u);

  dir.write("save.1", "kept");
  ASSERT_EQ(chmod((dir.path() + "/save.1").c_str(), 0444), 0);
  EXPECT_FALSE(platWriteFileAtomic("save.1", text.data(), text.size()));
  EXPECT_EQ(dir.read("save.1"), "kept");
  EXPECT_EQ(modeOf(dir.path() + "/save.1"), 0444u);
  EXPECT_NE(gPlatformLog.find("save.1 is read-only: left as it is"), std::string::npos) << gPlatformLog;

  // The temporary name is taken by a directory: the write fails and says which file it was.
  ASSERT_EQ(mkdir((dir.path() + "/adjust.ini.tmp" + std::to_string(getpid())).c_str(), 0755), 0);
  gPlatformLog.clear();
  EXPECT_FALSE(platWriteFileAtomic("adjust.ini", text.data(), text.size()));
  EXPECT_NE(gPlatformLog.find("Cannot write adjust.ini:"), std::string::npos) << gPlatformLog;
  EXPECT_EQ(gPlatformLog.find(".tmp"), std::string::npos) << gPlatformLog;
  platSetLogSink(nullptr);
}

// Temporary files of interrupted writes (the game's and the launcher's) go at start: those of processes no
// longer running, those under this process's own number, and an earlier launcher's untouched for a
// minute; a running writer's file and other names stay.
TEST(Files, StaleTemporaryFilesAreRemoved) {
  ScopedTempDir dir;
  const pid_t child = fork();
  if (child == 0) _exit(0);
  ASSERT_GT(child, 0);
  ASSERT_EQ(waitpid(child, nullptr, 0), child);
  const std::string dead = std::to_string(child), self = std::to_string(getpid()), alive = std::to_string(getppid());
  const struct {
    std::string name;
    bool removed;
  } cases[] = {
      {"save.3.tmp" + dead, true},      {"adjust.ini.tmp" + self, true},   {"korvane.ini.tmp" + alive, false},
      {"save.3", false},                {"notes.tmp", false},              {"save.3.tmpabc", false},
      {".tmp" + dead, false},           {"save.4.tmp" + dead + "x", false},
      {"$$$.$$$" + dead, true},         {"$$$.$$$" + alive, false},        {"$$$.$$$", false},
      {"$$$.$$$" + dead + ".bak", false}, {"x$$$.$$$" + dead, false},      {"$$$.$$$a7Qz0b", true},
      {"$$$.$$$fresh1", false},         {"$$$.$$$a7Qz0", false},           {"$$$.$$$a7-z0b", false},
  };
  for (const auto& c : cases) dir.write(c.name, "x");
  // An earlier launcher's file untouched for two minutes is left over; one written just now may be in use.
  const std::string old = dir.path() + "/$$$.$$$a7Qz0b";
  const struct timespec twoMinutesAgo[2] = {{time(nullptr) - 120, 0}, {time(nullptr) - 120, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, old.c_str(), twoMinutesAgo, 0), 0);
  ASSERT_EQ(mkdir((dir.path() + "/old.tmp" + dead).c_str(), 0755), 0);
  EXPECT_EQ(platRemoveStaleTempFiles("."), 4);
  for (const auto& c : cases) EXPECT_EQ(dir.exists(c.name), !c.removed) << c.name;
  EXPECT_TRUE(dir.exists("old.tmp" + dead));
}

namespace {
const char* const kLevelFiles[] = {".map", ".dct", ".bf", ".flp", ".lts", ".trg", ".ini", ".lgd", ".ir"};

// The level's files in maps/: "old" or "new" and the extension; "mixed" when they differ, "missing" when
// one is not there.
std::string levelState(const ScopedTempDir& dir) {
  std::string state;
  for (const char* ext : kLevelFiles) {
    const std::string path = std::string("maps/lev") + ext;
    if (!dir.exists(path)) return "missing";
    const std::string text = dir.read(path);
    const std::string which = text == std::string("old") + ext ? "old" : text == std::string("new") + ext ? "new" : "?";
    if (state.empty()) state = which;
    else if (state != which) return "mixed";
  }
  return state;
}

// What is in maps/ apart from the level's files.
std::vector<std::string> strayFiles() {
  std::vector<PlatDirEntry> entries;
  platListDirectory("maps", &entries);
  std::vector<std::string> stray;
  for (const PlatDirEntry& e : entries) {
    if (e.name == "." || e.name == "..") continue;
    bool level = false;
    for (const char* ext : kLevelFiles) level |= e.name == std::string("lev") + ext;
    if (!level) stray.push_back(e.name);
  }
  return stray;
}
}  // namespace

// A set of nine files killed at every step of its save: after the next start's clean-up the level is the
// old one or the new one, whole, and no temporary file or journal is left.
TEST(Files, AFileSetKilledAtAnyStepIsOldOrNewAfterTheNextStart) {
  ScopedTempDir dir;
  for (const char* ext : kLevelFiles) dir.write(std::string("maps/lev") + ext, std::string("old") + ext);
  bool sawOld = false, sawNew = false;
  const int runs = killAtEachWriteStep(
      [] {
        platBeginFileSet();
        for (const char* ext : kLevelFiles) {
          const std::string text = std::string("new") + ext;
          if (!platWriteFileAtomic((std::string("MAPS\\LEV") + ext).c_str(), text.data(), text.size())) _exit(2);
        }
        if (!platCommitFileSet()) _exit(3);
      },
      [&](int step, bool killed) {
        platFinishInterruptedFileSets("maps");
        platRemoveStaleTempFiles("maps");
        const std::string state = levelState(dir);
        EXPECT_TRUE(state == "old" || state == "new") << "killed at step " << step << ": " << state;
        EXPECT_EQ(strayFiles(), std::vector<std::string>()) << "killed at step " << step;
        if (!killed) {
          EXPECT_EQ(state, "new");
        }
        sawOld |= state == "old";
        sawNew |= state == "new";
        // Every run starts from the old level.
        for (const char* ext : kLevelFiles) dir.write(std::string("maps/lev") + ext, std::string("old") + ext);
      });
  // Nine new files, the journal written and put in place, nine renames, the journal removed.
  EXPECT_EQ(runs, 9 + 2 + 9 + 1 + 1);
  EXPECT_TRUE(sawOld);
  EXPECT_TRUE(sawNew);
}

// A file written twice in one set ends with its second content, and the set commits.
TEST(Files, AFileWrittenTwiceInASetKeepsItsLastContent) {
  ScopedTempDir dir;
  dir.write("maps/lev.ini", "old");
  platBeginFileSet();
  ASSERT_TRUE(platWriteFileAtomic("maps/lev.ini", "first", 5));
  ASSERT_TRUE(platWriteFileAtomic("maps/lev.map", "map", 3));
  ASSERT_TRUE(platWriteFileAtomic("maps/lev.ini", "second", 6));
  EXPECT_EQ(dir.read("maps/lev.ini"), "old") << "nothing is replaced before the commit";
  ASSERT_TRUE(platCommitFileSet());
  EXPECT_EQ(dir.read("maps/lev.ini"), "second");
  EXPECT_EQ(dir.read("maps/lev.map"), "map");
  std::vector<PlatDirEntry> entries;
  ASSERT_TRUE(platListDirectory("maps", &entries));
  EXPECT_EQ(entries.size(), 4u) << "., .., lev.ini, lev.map";
}

// A set with a file that cannot be written replaces nothing and leaves no temporary file.
TEST(Files, AFileSetWithAFailedWriteReplacesNothing) {
  ScopedTempDir dir;
  for (const char* ext : kLevelFiles) dir.write(std::string("maps/lev") + ext, std::string("old") + ext);
  ASSERT_EQ(chmod((dir.path() + "/maps/lev.lts").c_str(), 0444), 0);
  platBeginFileSet();
  bool ok = true;
  for (const char* ext : kLevelFiles) {
    const std::string text = std::string("new") + ext;
    ok &= platWriteFileAtomic((std::string("maps/lev") + ext).c_str(), text.data(), text.size());
  }
  EXPECT_FALSE(ok);
  EXPECT_FALSE(platCommitFileSet());
  chmod((dir.path() + "/maps/lev.lts").c_str(), 0644);
  EXPECT_EQ(levelState(dir), "old");
  EXPECT_EQ(strayFiles(), std::vector<std::string>());
  // Outside a set, writes replace at once again.
  ASSERT_TRUE(platWriteFileAtomic("maps/lev.map", "new.map", 7));
  EXPECT_EQ(dir.read("maps/lev.map"), "new.map");
}

// Only a regular file opens as one: a FIFO under the name is refused at once, not waited on.
TEST(Files, OnlyRegularFilesOpenAsRegularFiles) {
  ScopedTempDir dir;
  dir.write("save.1", "data");
  ASSERT_EQ(mkfifo((dir.path() + "/save.2").c_str(), 0644), 0);
  ASSERT_EQ(mkdir((dir.path() + "/save.3").c_str(), 0755), 0);
  FILE* f = platOpenRegularFile("SAVE.1");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(std::fgetc(f), 'd');
  std::fclose(f);
  EXPECT_EQ(platOpenRegularFile("save.2"), nullptr);
  EXPECT_EQ(platOpenRegularFile("save.3"), nullptr);
  EXPECT_EQ(platOpenRegularFile("save.4"), nullptr);
}
