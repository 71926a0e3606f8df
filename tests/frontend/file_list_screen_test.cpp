// The file-list screen: the listing's limits, the keys, the loop's result and its frame.
#include "tests/support/cursor_pictures.h"
#include "tests/frontend/menu_golden_fixture.h"

#include <cstring>

#include "frontend/file_list_screen.h"
#include "platform/input.h"
#include "ui/draw2d.h"

namespace {
// Tests the load/save file list: fillLoadSaveList reads a directory into the global gLoadSaveList,
// loadSaveScreenKey moves its selection and top line, and loadSaveScreenLoop consumes the queued
// input messages until Return or a quit, answering a name. The fixture builds on the menu golden
// fixture, loads the mouse sprites and parks the cursor. Teardown frees the screen and the cursor
// pictures and resets the global list, so every test starts from an empty list. Helpers create
// files under "list" and queue key messages before a loop runs.
class FileListScreen : public MenuGolden {
 protected:
  void SetUp() override {
    MenuGolden::SetUp();
    // Loading sprites after a fatal failure in the base setup would only add errors on top of the
    // real one.
    if (HasFatalFailure()) return;
    LoadMouseSprites();
    mouseTo(560, 420);
  }
  void TearDown() override {
    freeLoadSaveScreen();
    releaseCursorPictures();
    // The list is global, so its count, selection and top would otherwise carry into the next
    // test.
    gLoadSaveList = LoadSaveList{};
    MenuGolden::TearDown();
  }
  // A directory "list" under the test's one with the named files.
  void files(const std::vector<std::string>& names) {
    std::filesystem::create_directories(dir_->path() + "/list");
    for (const std::string& n : names) dir_->write("list/" + n, "x");
  }
  void numbered(int count) {
    std::vector<std::string> names;
    char n[16];
    for (int i = 0; i < count; ++i) {
      // Three zero-padded digits keep the sorted order equal to the numeric order, so f009 comes
      // before f010.
      std::snprintf(n, sizeof n, "f%03d.sav", i);
      names.push_back(n);
    }
    files(names);
  }
  static void post(uint32_t message, uint32_t param) {
    InputMessage m{};
    m.message = message;
    m.param = param;
    platPostMessage(m);
  }
  // All downs are queued before any ups.
  static void keys(int downs, int ups = 0) {
    for (int i = 0; i < downs; ++i) post(MSG_KEYDOWN, KEY_DOWN);
    for (int i = 0; i < ups; ++i) post(MSG_KEYDOWN, KEY_UP);
  }
};

TEST_F(FileListScreen, ListsTheFilesSortedWithoutDirectories) {
  files({"b.sav", "a.sav", "C.txt"});
  std::filesystem::create_directories(dir_->path() + "/list/sub");
  ASSERT_TRUE(fillLoadSaveList("list"));
  ASSERT_EQ(gLoadSaveList.count, 3);
  // "C.txt" sorts first, so the expected order compares bytes, with uppercase before lowercase.
  EXPECT_STREQ(gLoadSaveList.names[0], "C.txt");
  EXPECT_STREQ(gLoadSaveList.names[1], "a.sav");
  EXPECT_STREQ(gLoadSaveList.names[2], "b.sav");
  EXPECT_EQ(gLoadSaveList.selection, 0);
}

TEST_F(FileListScreen, TheCurrentDirectoryIsTheDefault) {
  ASSERT_TRUE(fillLoadSaveList("."));
  bool adjust = false;
  for (int i = 0; i < gLoadSaveList.count; ++i) adjust |= std::strcmp(gLoadSaveList.names[i], "adjust.ini") == 0;
  EXPECT_TRUE(adjust);
}

TEST_F(FileListScreen, AMissingDirectoryGivesAnEmptyList) {
  // A nonzero count set beforehand shows that the failed fill clears the list.
  gLoadSaveList.count = 5;
  EXPECT_FALSE(fillLoadSaveList("no-such-directory"));
  EXPECT_EQ(gLoadSaveList.count, 0);
}

TEST_F(FileListScreen, KeepsTheFirst512Names) {
  numbered(530);
  ASSERT_TRUE(fillLoadSaveList("list"));
  ASSERT_EQ(gLoadSaveList.count, LOADSAVE_MAX_FILES);
  EXPECT_STREQ(gLoadSaveList.names[0], "f000.sav");
  EXPECT_STREQ(gLoadSaveList.names[511], "f511.sav");
  // Down cannot leave the list however often it is pressed.
  for (int i = 0; i < 600; ++i) loadSaveScreenKey(KEY_DOWN);
  EXPECT_EQ(gLoadSaveList.selection, 511);
  // With 512 names and eight lines shown, the last page starts at 511 - 7 = 504.
  EXPECT_EQ(gLoadSaveList.top, 504);
}

TEST_F(FileListScreen, CutsALongNameAt63Bytes) {
  const std::string longName(200, 'n');
  files({longName + ".sav"});
  ASSERT_TRUE(fillLoadSaveList("list"));
  ASSERT_EQ(gLoadSaveList.count, 1);
  EXPECT_EQ(std::strlen(gLoadSaveList.names[0]), 63u);
  EXPECT_EQ(std::string(gLoadSaveList.names[0]), longName.substr(0, 63));
  post(MSG_KEYDOWN, KEY_RETURN);
  // Return answers the stored name, which is already cut to 63 bytes.
  EXPECT_EQ(loadSaveScreenLoop("list"), longName.substr(0, 63));
}

TEST_F(FileListScreen, KeysMoveTheSelectionAndScrollTheEightLines) {
  numbered(20);
  ASSERT_TRUE(fillLoadSaveList("list"));
  struct Step {
    uint32_t key;
    int times, selection, top;
  };
  const Step steps[] = {
      {KEY_UP, 1, 0, 0},     // nothing above the first
      {KEY_DOWN, 7, 7, 0},   // the last visible line
      {KEY_DOWN, 1, 8, 1},   // one past it scrolls by one
      {KEY_DOWN, 30, 19, 12},
      {KEY_UP, 7, 12, 12},   // the top line again, no scroll yet
      {KEY_UP, 1, 11, 11},
      {KEY_UP, 30, 0, 0},
      {'A', 1, 0, 0},        // other keys do nothing
  };
  for (const Step& s : steps) {
    // Only Return is expected to report true, at the end of the test.
    for (int i = 0; i < s.times; ++i) EXPECT_FALSE(loadSaveScreenKey(s.key));
    EXPECT_EQ(gLoadSaveList.selection, s.selection) << "key " << s.key << " x" << s.times;
    EXPECT_EQ(gLoadSaveList.top, s.top) << "key " << s.key << " x" << s.times;
  }
  EXPECT_TRUE(loadSaveScreenKey(KEY_RETURN));
}

TEST_F(FileListScreen, AnEmptyDirectoryEndsWithNoName) {
  files({});
  // These keys act on an empty list and must leave the selection at 0.
  keys(3, 1);
  post(MSG_KEYDOWN, KEY_RETURN);
  EXPECT_EQ(loadSaveScreenLoop("list"), "");
  EXPECT_EQ(gLoadSaveList.count, 0);
  EXPECT_EQ(gLoadSaveList.selection, 0);
  // A full 640x480 frame is still presented even when there is nothing to list.
  EXPECT_EQ(platLastFrame().size(), 640u * 480u);
}

TEST_F(FileListScreen, AQuitRequestEndsTheScreenAndStaysQueued) {
  numbered(3);
  keys(1);
  post(MSG_QUIT, 0);
  EXPECT_EQ(loadSaveScreenLoop("list"), "");
  InputMessage m{};
  // The loop ends on MSG_QUIT without removing it, so this peek (with remove set) still finds it.
  ASSERT_TRUE(platPeekMessage(&m, true));
  EXPECT_EQ(m.message, static_cast<uint32_t>(MSG_QUIT));
}

// Nine times down over twelve names: the list scrolled by two, the tenth name lit, the thumb below the
// bar's middle.
TEST_F(FileListScreen, EnterAnswersTheSelectedNameAndTheFrameShowsIt) {
  numbered(12);
  keys(9);
  post(MSG_KEYDOWN, KEY_RETURN);
  EXPECT_EQ(loadSaveScreenLoop("list"), "f009.sav");
  // Nine downs give selection 9, and 9 - 7 = 2 is the first visible line.
  EXPECT_EQ(gLoadSaveList.top, 2);
  compareLastFrame("file-list");
}
}  // namespace
