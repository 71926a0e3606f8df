// The texts the game frame prints big and centred over the battlefield (the result, the network quit
// question, the pause) fit the 640-pixel screen line by line in the sample big font; so do the side
// selection's captions, beside the two company emblems.
#include <algorithm>
#include <fstream>
#include <vector>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/font_fixture.h"
#include "tests/support/test_paths.h"
#include "tests/ui/ui_fixture.h"
#include "ui/fonts.h"
#include "ui/gameplay.h"

namespace {
// The text of a number in the generator's language tables, "" when none has it.
// The second column of the row whose first column is key in one of the generator's tables, "" when none.
std::string generatedRow(const std::string& table, const std::string& key) {
  std::ifstream in(std::string(KV_SOURCE_DIR) + "/tools/gen/" + table + ".tsv");
  std::string line;
  while (std::getline(in, line)) {
    const size_t tab = line.find('\t');
    if (tab == std::string::npos || line.compare(0, tab, key) != 0) continue;
    const size_t end = line.find('\t', tab + 1);
    return line.substr(tab + 1, end == std::string::npos ? std::string::npos : end - tab - 1);
  }
  return "";
}

std::string generatedText(int number) {
  for (const char* table : {"interface", "messages", "core", "levels", "robots"}) {
    const std::string text = generatedRow(std::string("lang/") + table, std::to_string(number));
    if (!text.empty()) return text;
  }
  return "";
}

class BigTexts : public UiFrame {
 protected:
  void SetUp() override {
    UiFrame::SetUp();
    ASSERT_TRUE(loadSampleFontsForTests());
  }
  void TearDown() override {
    freeSampleFontsForTests();
    UiFrame::TearDown();
  }
};

TEST_F(BigTexts, EveryLineFitsTheScreen) {
  for (const int number : {500, 501, 993, 1011, 1012}) {
    const std::string text = generatedText(number);
    ASSERT_FALSE(text.empty()) << number;
    // Every line printed from 320 - widest / 2, its shadow two pixels to the right.
    const int x = 320 - gFontBigfont.TextWidth(text.c_str()) / 2;
    EXPECT_GE(x, 0) << number << ": " << text;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line, '@')) {
      const int w = gFontBigfont.TextWidth(line.c_str());
      EXPECT_LE(x + 2 + w, 640) << number << ": " << line << " is " << w << " pixels wide";
    }
  }
}

// The side selection prints texts 0 to 2 centred on `cyl_x`, its shadow two pixels to the right: each
// line whole on the picture and clear of the left edge of the upper emblem's area (x 436).
TEST_F(BigTexts, TheSideCaptionsFitLeftOfTheEmblems) {
  const std::string centre = generatedRow("adjust/intro", "cyl_x");
  ASSERT_FALSE(centre.empty());
  const int cx = std::stoi(centre);
  for (const int number : {0, 1, 2}) {
    const std::string line = generatedRow("lang/intro", std::to_string(number));
    ASSERT_FALSE(line.empty()) << number;
    const int w = gFontBigfont.TextWidth(line.c_str());
    EXPECT_GE(cx - w / 2, 0) << number << ": " << line << " is " << w << " pixels wide";
    EXPECT_LE(cx - w / 2 + w + 2, 436) << number << ": " << line << " is " << w << " pixels wide";
  }
}

// The network game's quit question as the game frame prints it: both lines whole on the screen.
// A text of several lines is placed from one x, set by its widest line: every line starts there, the
// shorter ones are not centred on their own. The shipped quit question has two lines of different width.
TEST_F(BigTexts, AllLinesOfABigTextStartAtOneX) {
  const std::string text = generatedText(1011);
  const size_t at = text.find('@');
  ASSERT_NE(at, std::string::npos);
  const std::string first = text.substr(0, at), second = text.substr(at + 1);
  ASSERT_NE(gFontBigfont.TextWidth(first.c_str()), gFontBigfont.TextWidth(second.c_str()));
  printBigCentred(text.c_str(), 200);
  const std::vector<uint16_t> shown = frame_;

  // The same lines printed one by one from 320 - w / 2 (w the widest line), shadow first.
  frame_.assign(frame_.size(), 0);
  const int w = std::max(gFontBigfont.TextWidth(first.c_str()), gFontBigfont.TextWidth(second.c_str()));
  const int lineHeight = gFontBigfont.LineHeight();
  gFontBigfont.Print(322 - w / 2, 202, first.c_str(), 0);
  gFontBigfont.Print(322 - w / 2, 202 + lineHeight, second.c_str(), 0);
  gFontBigfont.Print(320 - w / 2, 200, first.c_str(), -1);
  gFontBigfont.Print(320 - w / 2, 200 + lineHeight, second.c_str(), -1);
  ASSERT_GT(painted(), 50);
  EXPECT_TRUE(shown == frame_) << "the lines of the quit question do not start at x " << 320 - w / 2;
}

TEST_F(BigTexts, TheQuitQuestionAsShown) {
  const std::string text = generatedText(1011);
  printBigCentred(text.c_str(), 200);
  expectGolden("big-quit-question");
}
}  // namespace
