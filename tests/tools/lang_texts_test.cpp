// Every language text the game's code asks for by number has a row in the generator's tables, so no
// message of the game shows "NO_STRING" or stays silent.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include "tests/support/test_paths.h"

namespace fs = std::filesystem;

namespace {
std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::set<int> tableNumbers() {
  std::set<int> out;
  for (const auto& e : fs::directory_iterator(fs::path(KV_SOURCE_DIR) / "tools/gen/lang")) {
    if (e.path().extension() != ".tsv") continue;
    std::istringstream in(readFile(e.path()));
    std::string line;
    while (std::getline(in, line)) {
      if (line.empty() || line[0] == '#') continue;
      size_t tab = line.find('\t');
      if (tab == std::string::npos || tab == 0) continue;
      out.insert(std::stoi(line.substr(0, tab)));
    }
  }
  return out;
}

// Calls that take a text number written as a literal: file and number of each.
std::multimap<int, std::string> numbersAskedFor() {
  static const std::regex call(R"((languageText|languageTextOrNull|printSlotText)\(\s*([0-9]+)\s*[,)])");
  static const char* const dirs[] = {"core",  "engine3d", "battlefield", "robots", "logic", "ai",
                                     "render", "ui",      "frontend",    "net",    "game"};
  std::multimap<int, std::string> out;
  for (const char* d : dirs) {
    fs::path dir = fs::path(KV_SOURCE_DIR) / d;
    if (!fs::exists(dir)) continue;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
      const std::string ext = e.path().extension().string();
      if (ext != ".cpp" && ext != ".h" && ext != ".inc") continue;
      const std::string text = readFile(e.path());
      for (std::sregex_iterator it(text.begin(), text.end(), call), end; it != end; ++it)
        out.emplace(std::stoi((*it)[2].str()), fs::relative(e.path(), KV_SOURCE_DIR).string());
    }
  }
  return out;
}
}  // namespace

TEST(LanguageTexts, EveryNumberTheCodeAsksForHasARow) {
  const std::set<int> have = tableNumbers();
  const std::multimap<int, std::string> asked = numbersAskedFor();
  ASSERT_FALSE(asked.empty()) << "the scan found no call: has the text function been renamed?";
  for (const auto& [n, file] : asked) EXPECT_TRUE(have.count(n)) << "text " << n << " (" << file << ") has no row";
}

TEST(LanguageTexts, NumberedRangesTheCodeComputesHaveRows) {
  const std::set<int> have = tableNumbers();
  struct Range {
    const char* what;
    int first, last;
  };
  const Range ranges[] = {
      {"shop ratings (744 - rating, rating -1..-5)", 745, 749},
      {"shop panel labels", 750, 756},
      {"booster names in the talk lists", 732, 740},
      {"base upgrade names in the talk lists", 770, 777},
      {"main base lives in the text variables", 570, 573},
      {"stereo setting", 530, 531},
      {"low-quality setting", 800, 802},
  };
  for (const Range& r : ranges)
    for (int n = r.first; n <= r.last; ++n) EXPECT_TRUE(have.count(n)) << r.what << ": text " << n << " has no row";
}
