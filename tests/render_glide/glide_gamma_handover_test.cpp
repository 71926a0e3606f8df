// The board driver's gamma settings around the opening of the board: removed (with the driver's
// environment variables) before it opens, written back after from gamma.cfg, or as they were without
// it, against a settings store and a data directory of the test's own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "core/startup.h"
#include "platform/settings_store.h"
#include "render/glide/glide_internal.h"
#include "tests/support/settings_store_fixture.h"

namespace {
namespace fs = std::filesystem;

// A value of the store, or null for none.
struct Values {
  const char* v[3];
};

class GlideGammaHandOver : public SettingsStoreTest {
 protected:
  void putStore(const Values& values) {
    PlatSettingsKey key(PLAT_BOARD_GAMMA_KEY);
    for (int c = 0; c < 3; ++c) {
      if (values.v[c]) {
        ASSERT_TRUE(key.Set(PLAT_BOARD_GAMMA_NAMES[c], values.v[c]));
      }
    }
  }
  void putGammaConfig(const char* text) {
    if (!text) return;
    std::FILE* f = std::fopen("gamma.cfg", "w");
    ASSERT_NE(f, nullptr);
    std::fputs(text, f);
    std::fclose(f);
  }
};

struct HandOverCase {
  const char* what;
  Values before;      // the store when the board opens
  const char* file;   // gamma.cfg, or none
  const char* after[3];  // the store once the board is open ("-": absent)
};
const HandOverCase kCases[] = {
    {"the launcher's file written back, a 0 flag leaves its value absent", {{nullptr, nullptr, nullptr}},
     "1, 1.3\n0, x\n1, 1.2\n", {"1.3", "-", "1.2"}},
    {"the file's values replace the ones found", {{"2.0", "2.0", "2.0"}}, "1, 1.3\n1, 1.3\n1, 1.2\n",
     {"1.3", "1.3", "1.2"}},
    {"without the file the values found go back", {{"1.3", "1.3", "1.2"}}, nullptr, {"1.3", "1.3", "1.2"}},
    {"a line that does not parse keeps the value found", {{"1.3", "1.5", "1.2"}}, "1, 1.4\nbroken\n1, 1.1\n",
     {"1.4", "1.5", "1.1"}},
    {"a short file: the colours after it keep the values found", {{"1.3", "1.5", "1.2"}}, "1, 2.0\n",
     {"2.0", "1.5", "1.2"}},
    {"an empty file changes nothing", {{"1.3", nullptr, "1.2"}}, "", {"1.3", "-", "1.2"}},
    {"value texts: ten characters are too many, nine fit", {{"1.3", nullptr, "1.2"}},
     "1, 1.23456789\n1, 123456789\n0, a-long-text-after-a-zero-flag-is-never-read\n", {"1.3", "123456789", "-"}},
    {"a value text of 31 characters and more", {{"1.3", "1.5", nullptr}},
     "1, 12345678901234567890123456789012345\n1, 1.0\n", {"1.3", "1.0", "-"}},
    {"a line longer than 80 characters is skipped whole, not read as the next colour's",
     {{"1.3", "1.5", "1.2"}},
     "1, 1.9                                                                                        1, 1.8\n"
     "1, 1.1\n1, 1.0\n",
     {"1.3", "1.1", "1.0"}},
    {"a value too long for the driver's buffer counts as not found", {{"1.3", "1.23456789", "1.2"}}, nullptr,
     {"1.3", "-", "1.2"}},
};

TEST_F(GlideGammaHandOver, TheBoardOpensWithoutTheDriversSettingsAndTheyGoBackAfter) {
  for (const HandOverCase& c : kCases) {
    SCOPED_TRACE(c.what);
    fs::remove(store_);
    fs::remove("gamma.cfg");
    putStore(c.before);
    putGammaConfig(c.file);
    setenv("SST_GAMMA", "1.7", 1);
    setenv("SST_BGAMMA", "1.7", 1);
    glideClearGammaSettings();
    EXPECT_EQ(std::getenv("SST_GAMMA"), nullptr);
    EXPECT_EQ(std::getenv("SST_BGAMMA"), nullptr);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(stored(PLAT_BOARD_GAMMA_NAMES[k]), "-") << "while the board opens, colour " << k;
    glideRestoreGammaSettings();
    for (int k = 0; k < 3; ++k) EXPECT_EQ(stored(PLAT_BOARD_GAMMA_NAMES[k]), c.after[k]) << "colour " << k;
  }
}

// Nothing found and no gamma.cfg: the store is not even created.
TEST_F(GlideGammaHandOver, NothingToHandOverWritesNothing) {
  glideClearGammaSettings();
  glideRestoreGammaSettings();
  EXPECT_FALSE(fs::exists(store_));
  putGammaConfig("0, \n0, \n0, \n");
  glideClearGammaSettings();
  glideRestoreGammaSettings();
  EXPECT_FALSE(fs::exists(store_));
}

// Opening the board runs both steps: the board is set up while the values are away.
class StoreWatchingBoard : public PlatGlideDevice {
 public:
  using PlatGlideDevice::PlatGlideDevice;
  bool sawValues = false, sawOpening = false;

 protected:
  void StateChanged() override {
    sawOpening = true;
    char text[16];
    size_t size = sizeof text;
    sawValues |= PlatSettingsKey(PLAT_BOARD_GAMMA_KEY).Query(PLAT_BOARD_GAMMA_NAMES[0], text, &size);
  }
};

TEST_F(GlideGammaHandOver, OpeningTheBoardKeepsTheValuesAwayMeanwhile) {
  putStore(Values{{"1.3", nullptr, "1.2"}});
  auto board = std::make_unique<StoreWatchingBoard>(1);
  glideUseDevice(board.get());
  openDisplay();
  EXPECT_TRUE(board->sawOpening);
  EXPECT_FALSE(board->sawValues);
  EXPECT_EQ(stored(PLAT_BOARD_GAMMA_NAMES[0]), "1.3");
  EXPECT_EQ(stored(PLAT_BOARD_GAMMA_NAMES[1]), "-");
  EXPECT_EQ(stored(PLAT_BOARD_GAMMA_NAMES[2]), "1.2");
  closeDisplay();
  glideUseDevice(nullptr);
}
}  // namespace

namespace {
// What the store held when the program was told to end.
std::string gAtExit[3];
void readStoreAtExit(int) {
  for (int k = 0; k < 3; ++k) {
    char text[64];
    size_t size = sizeof text;
    gAtExit[k] = PlatSettingsKey(PLAT_BOARD_GAMMA_KEY).Query(PLAT_BOARD_GAMMA_NAMES[k], text, &size) ? text : "-";
  }
}

TEST_F(GlideGammaHandOver, NoBoardPutsTheDriversValuesBackBeforeTheProgramEnds) {
  putStore(Values{{"1.3", nullptr, "1.2"}});
  auto board = std::make_unique<PlatGlideDevice>(1);
  board->boardCount = 0;
  for (std::string& s : gAtExit) s = "not ended";
  setExitFunctionForTests(readStoreAtExit);
  resetQuitStateForTests();
  glideUseDevice(board.get());
  openDisplay();
  setExitFunctionForTests(nullptr);
  resetQuitStateForTests();
  EXPECT_EQ(gAtExit[0], "1.3");
  EXPECT_EQ(gAtExit[1], "-");
  EXPECT_EQ(gAtExit[2], "1.2");
  closeDisplay();
  glideUseDevice(nullptr);
}
}  // namespace
