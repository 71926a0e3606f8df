// Every language text the game's code asks for has a line in the generated lang.ini, so no message of
// the game shows "NO_STRING" or stays silent. The code is read as text: the numbers handed to the text
// functions, also through functions of our own that pass a parameter on to them (a booster's pick-up
// message, a main base's notice), named constants, and the ranges that computed numbers run over.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>
#include "tests/support/test_paths.h"
#include "tools/formats/part_catalogue.h"

namespace fs = std::filesystem;

namespace {
std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

fs::path dataDir() { return fs::path(KV_BUILD_DIR) / "DATA"; }

// The numbers of the section the game reads: Language<active_language> of lang.ini, with the language
// number from the generated adjust.ini.
std::set<int> langIniNumbers() {
  const std::string adjust = readFile(dataDir() / "adjust.ini");
  std::smatch m;
  int language = 0;
  if (std::regex_search(adjust, m, std::regex(R"((?:^|\n)active_language=(-?[0-9]+))"))) language = std::stoi(m[1]);
  std::istringstream in(readFile(dataDir() / "lang.ini"));
  const std::string wanted = "[Language" + std::to_string(language) + "]";
  std::set<int> out;
  std::string line;
  bool inSection = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == '[') {
      inSection = line == wanted;
      continue;
    }
    const size_t eq = line.find('=');
    if (!inSection || eq == std::string::npos || eq == 0) continue;
    const std::string key = line.substr(0, eq);
    if (key.find_first_not_of("0123456789") != std::string::npos) continue;
    // A key with nothing after '=' reads as no text.
    if (line.find_first_not_of(" \t", eq + 1) != std::string::npos) out.insert(std::stoi(key));
  }
  return out;
}

struct Source {
  std::string path;  // relative to the source tree
  std::string dir;   // its folder
  std::string code;  // comments, strings and character literals blanked out
};

// Blanks comments and the insides of string and character literals (their length and line breaks stay), so
// that braces and parentheses can be counted and commented-out calls are not read.
std::string blankNonCode(const std::string& s) {
  std::string out = s;
  size_t i = 0;
  while (i < s.size()) {
    if (s.compare(i, 2, "//") == 0) {
      while (i < s.size() && s[i] != '\n') out[i++] = ' ';
    } else if (s.compare(i, 2, "/*") == 0) {
      const size_t end = s.find("*/", i + 2);
      const size_t stop = end == std::string::npos ? s.size() : end + 2;
      for (; i < stop; ++i)
        if (s[i] != '\n') out[i] = ' ';
    } else if (s[i] == 'R' && i + 1 < s.size() && s[i + 1] == '"' && (i == 0 || !std::isalnum(s[i - 1]))) {
      const size_t open = s.find('(', i);
      const std::string delim = ")" + s.substr(i + 2, open - i - 2) + "\"";
      const size_t end = s.find(delim, open);
      const size_t stop = end == std::string::npos ? s.size() : end + delim.size();
      for (i = i + 1; i < stop; ++i)
        if (s[i] != '\n') out[i] = ' ';
    } else if (s[i] == '"' || (s[i] == '\'' && !(i > 0 && std::isxdigit(s[i - 1])))) {
      const char q = s[i++];
      while (i < s.size() && s[i] != q && s[i] != '\n') {
        if (s[i] == '\\') out[i++] = ' ';
        if (i < s.size()) out[i++] = ' ';
      }
      ++i;
    } else {
      ++i;
    }
  }
  return out;
}

const std::vector<Source>& sources() {
  static const std::vector<Source> all = [] {
    static const char* const dirs[] = {"core",     "engine3d", "battlefield", "robots", "logic", "ai",   "render",
                                       "ui",       "frontend", "net",         "game",   "apps",  "launcher"};
    std::vector<Source> out;
    for (const char* d : dirs) {
      const fs::path dir = fs::path(KV_SOURCE_DIR) / d;
      if (!fs::exists(dir)) continue;
      for (const auto& e : fs::recursive_directory_iterator(dir)) {
        const std::string ext = e.path().extension().string();
        if (ext != ".cpp" && ext != ".h" && ext != ".inc") continue;
        const fs::path rel = fs::relative(e.path(), KV_SOURCE_DIR);
        out.push_back({rel.string(), rel.parent_path().string(), blankNonCode(readFile(e.path()))});
      }
    }
    return out;
  }();
  return all;
}

// The text between the bracket at `open` and its partner; npos when it never closes.
size_t closingBracket(const std::string& s, size_t open) {
  const char o = s[open], c = o == '(' ? ')' : o == '[' ? ']' : '}';
  int depth = 0;
  for (size_t i = open; i < s.size(); ++i) {
    if (s[i] == o) ++depth;
    if (s[i] == c && --depth == 0) return i;
  }
  return std::string::npos;
}

std::vector<std::string> splitArguments(const std::string& s) {
  std::vector<std::string> out(1);
  int depth = 0;
  for (char c : s) {
    if (c == '(' || c == '[' || c == '{') ++depth;
    if (c == ')' || c == ']' || c == '}') --depth;
    if (c == ',' && depth == 0) {
      out.emplace_back();
      continue;
    }
    out.back() += c;
  }
  for (std::string& a : out) {
    a.erase(0, a.find_first_not_of(" \t\r\n"));
    a.erase(a.find_last_not_of(" \t\r\n") + 1);
  }
  return out;
}

// Integer constants of the code (constexpr or const variables and enumerators written with a number).
const std::map<std::string, int>& namedConstants() {
  static const std::map<std::string, int> all = [] {
    std::map<std::string, int> out;
    static const std::regex variable(R"(\b(?:constexpr|const)\s+(?:int|int32_t|uint32_t|short|unsigned)\s+(\w+)\s*=\s*([0-9]+)\s*;)");
    static const std::regex enumerator(R"([{,]\s*([A-Z][A-Z0-9_]*)\s*=\s*([0-9]+)\s*(?=[,}]))");
    for (const Source& f : sources())
      for (const std::regex* r : {&variable, &enumerator})
        for (std::sregex_iterator it(f.code.begin(), f.code.end(), *r), end; it != end; ++it)
          out.emplace((*it)[1].str(), std::stoi((*it)[2].str()));
    return out;
  }();
  return all;
}

// What one argument that names a text gives: the numbers it can be, or, for a number computed from a
// base (base + something), the base; neither for an argument computed otherwise (a variable).
struct ArgumentNumbers {
  std::vector<int> numbers;
  int base = -1;
};

bool numberOrConstant(const std::string& s, int* out) {
  if (!s.empty() && s.find_first_not_of("0123456789") == std::string::npos) {
    *out = std::stoi(s);
    return true;
  }
  auto it = namedConstants().find(s);
  if (it == namedConstants().end()) return false;
  *out = it->second;
  return true;
}

ArgumentNumbers readArgument(std::string a) {
  ArgumentNumbers r;
  while (a.size() > 2 && a.front() == '(' && closingBracket(a, 0) == a.size() - 1) a = a.substr(1, a.size() - 2);
  int n = 0;
  if (numberOrConstant(a, &n)) {
    r.numbers.push_back(n);
    return r;
  }
  std::smatch m;
  static const std::regex choice(R"(^[^?]+\?\s*(\w+)\s*:\s*(\w+)$)");
  int b = 0;
  if (std::regex_match(a, m, choice) && numberOrConstant(m[1], &n) && numberOrConstant(m[2], &b)) {
    r.numbers = {n, b};
    return r;
  }
  static const std::regex based(R"(^(\w+)\s*[-+][\s\S]*$)");
  if (std::regex_match(a, m, based) && numberOrConstant(m[1], &n)) r.base = n;
  return r;
}

struct Site {
  std::string file;
  std::string argument;
};

// A text function: the argument (by position) that is a text number, and the folder whose files may
// call it (empty: every folder), so that a helper's common name does not catch unrelated calls.
struct TextFunction {
  size_t argument;
  std::string dir;
};

// Visits every call of `name` (or subscript, for the tables) in the files it may be called from.
template <typename Visit>
void forEachCall(const std::string& name, const TextFunction& fn, Visit visit) {
  const bool table = name == "gLanguageText" || name == "gLauncherText";
  const std::regex call("(^|[^\\w.>:])" + name + (table ? "\\s*\\[" : "\\s*\\("));
  for (const Source& f : sources()) {
    if (!fn.dir.empty() && f.dir != fn.dir) continue;
    if (f.code.find(name) == std::string::npos) continue;
    for (std::sregex_iterator it(f.code.begin(), f.code.end(), call), end; it != end; ++it) {
      const size_t open = static_cast<size_t>(it->position() + it->length() - 1);
      const size_t close = closingBracket(f.code, open);
      if (close == std::string::npos) continue;
      // The table's own declaration ("const char* gLanguageText[...]") asks for no text.
      const size_t nameAt = static_cast<size_t>(it->position() + (*it)[1].length());
      const size_t before = nameAt == 0 ? std::string::npos : f.code.find_last_not_of(" \t\r\n", nameAt - 1);
      if (table && before != std::string::npos && f.code[before] == '*') continue;
      // A declaration or definition of the function itself is no call.
      const size_t after = f.code.find_first_not_of(" \t\r\n", close + 1);
      if (!table && after != std::string::npos && (f.code[after] == '{' || f.code[after] == ';') &&
          std::regex_search(f.code.substr(open, close - open), std::regex(R"(\b(?:int|char|size_t|float)\b)")))
        continue;
      const std::vector<std::string> args = splitArguments(f.code.substr(open + 1, close - open - 1));
      if (fn.argument < args.size()) visit(Site{f.path, args[fn.argument]});
    }
  }
}

// The text functions: the library's own, and every function of ours that hands one of its parameters,
// unchanged, to a text function (found again and again until no new one comes).
std::map<std::string, TextFunction> textFunctions() {
  std::map<std::string, TextFunction> fns = {{"languageText", {0, ""}},
                                             {"languageTextOrNull", {0, ""}},
                                             {"gLanguageText", {0, ""}},
                                             {"gLauncherText", {0, ""}}};
  static const std::regex definition(R"((?:^|[^\w.>:])(\w+)\s*\(([^()]*)\)\s*(?:const\s*)?(?:noexcept\s*)?\{)");
  static const std::set<std::string> keywords = {"if", "for", "while", "switch", "catch", "return", "sizeof"};
  struct Definition {
    std::string name, dir, body;
    std::vector<std::string> params;
  };
  std::vector<Definition> defs;
  for (const Source& f : sources()) {
    for (std::sregex_iterator it(f.code.begin(), f.code.end(), definition), end; it != end; ++it) {
      const std::string name = (*it)[1];
      if (keywords.count(name)) continue;
      const size_t open = static_cast<size_t>(it->position() + it->length() - 1);
      const size_t close = closingBracket(f.code, open);
      if (close == std::string::npos) continue;
      Definition d{name, f.dir, f.code.substr(open, close - open + 1), {}};
      for (std::string p : splitArguments((*it)[2])) {
        p = p.substr(0, p.find('='));
        std::smatch m;
        d.params.push_back(std::regex_search(p, m, std::regex(R"((\w+)\s*$)")) ? m[1].str() : "");
      }
      defs.push_back(std::move(d));
    }
  }
  for (bool grew = true; grew;) {
    grew = false;
    for (const Definition& d : defs) {
      if (fns.count(d.name)) continue;
      for (size_t i = 0; i < d.params.size() && !fns.count(d.name); ++i) {
        if (d.params[i].empty() || d.body.find(d.params[i]) == std::string::npos) continue;
        for (const auto& [name, fn] : std::map<std::string, TextFunction>(fns)) {
          if (d.body.find(name) == std::string::npos) continue;
          const bool table = name == "gLanguageText" || name == "gLauncherText";
          const std::regex passes("(^|[^\\w.>:])" + name + (table ? "\\s*\\[\\s*" : "\\s*\\(") +
                                  (table ? "" : std::string(fn.argument == 0 ? "" : "(?:[^,()]*,){" + std::to_string(fn.argument) + "}")) +
                                  "\\s*" + d.params[i] + "\\s*[,)\\]]");
          if (!std::regex_search(d.body, passes)) continue;
          fns[d.name] = {i, d.dir};
          grew = true;
          break;
        }
      }
    }
  }
  return fns;
}

// Numbers the code computes, with what each runs over: a computed text number whose base is not the
// first of a range here fails the scan below, so a new one is added with its range.
struct Range {
  const char* what;
  int base;  // the number written in the code
  int first, last;
};
const Range COMPUTED[] = {
    {"main base lives in the text variables and the statistics (570 + lives 0..3)", 570, 570, 573},
    {"booster names in the talk lists and tooltips (732 + booster)", 732, 732, 740},
    {"shop ratings (744 - rating, rating -1..-5)", 744, 745, 749},
    {"shop tooltip titles (700 + hover id: heads 0..15, legs 16..31, boosters 32..40)", 700, 700, 740},
    {"shop booster costs (760 + booster slot)", 760, 760, 768},
    {"base upgrade names in the talk lists (770 + upgrade)", 770, 770, 777},
    {"statistics box rows (900 + row 0..5)", 900, 900, 905},
    {"network set-up units (1108 + units 0..2)", 1108, 1108, 1110},
    {"network set-up boosters (1112 + setting 0..3)", 1112, 1112, 1115},
    {"network set-up ready button (1121 + ready)", 1121, 1121, 1122},
    {"network set-up sides (506 + side)", 506, 506, 507},
    {"low-quality setting (800 + on)", 800, 800, 801},
    {"launcher's renderer choices (2002 + choice 0..2)", 2002, 2002, 2004},
    {"launcher's optimisation modes (2020 + mode)", 2020, 2020, 2024},
};
// Numbers that reach the text functions through variables and tables.
const Range TABLED[] = {
    {"side-selection captions (texts 0..2 in a loop)", -1, 0, 2},
    {"side-selection hover texts (the side areas' table)", -1, 506, 507},
    {"shop panel labels", -1, 750, 756},
    {"key help pairs up to the '.' that ends them", -1, 810, 851},
    {"stereo setting", -1, 530, 531},
};
}  // namespace

TEST(LanguageTexts, EveryNumberTheCodeAsksForIsInLangIni) {
  const std::set<int> have = langIniNumbers();
  ASSERT_FALSE(have.empty()) << "no texts read from " << (dataDir() / "lang.ini");
  const std::map<std::string, TextFunction> fns = textFunctions();
  // The scan must see through the helpers that carry text numbers, or it would miss their callers.
  for (const char* helper : {"announce", "showText", "setResult", "printText", "printSlotText"})
    EXPECT_TRUE(fns.count(helper)) << helper << " was not recognised as handing a text number on";
  std::set<int> seen;
  for (const auto& [name, fn] : fns) {
    forEachCall(name, fn, [&](const Site& site) {
      const ArgumentNumbers a = readArgument(site.argument);
      for (int n : a.numbers) {
        seen.insert(n);
        EXPECT_TRUE(have.count(n)) << "text " << n << " (" << name << " in " << site.file << ") is not in lang.ini";
      }
      if (a.base < 0) return;
      bool ranged = false;
      for (const Range& r : COMPUTED) ranged = ranged || r.base == a.base;
      EXPECT_TRUE(ranged) << "text number '" << site.argument << "' (" << site.file
                          << ") is computed from " << a.base << ": add the range it runs over";
    });
  }
  // The booster pick-up messages and the main base notices come through the helpers.
  for (int n : {10, 11, 12, 16, 17, 18, 500, 501}) EXPECT_TRUE(seen.count(n)) << "the scan did not find text " << n;
}

TEST(LanguageTexts, ComputedAndTabledNumbersAreInLangIni) {
  const std::set<int> have = langIniNumbers();
  std::vector<Range> ranges(std::begin(COMPUTED), std::end(COMPUTED));
  ranges.insert(ranges.end(), std::begin(TABLED), std::end(TABLED));
  for (const Range& r : ranges)
    for (int n = r.first; n <= r.last; ++n) EXPECT_TRUE(have.count(n)) << r.what << ": text " << n << " is not in lang.ini";
}

TEST(LanguageTexts, EveryPartNameIsInLangIni) {
  // Heads and legs are named by their catalogue entry's Desc number.
  const std::set<int> have = langIniNumbers();
  const std::string tessel = kv_formats::sampleTesselIni();
  static const std::regex desc(R"((?:^|\n)Desc=([0-9]+))");
  int parts = 0;
  for (std::sregex_iterator it(tessel.begin(), tessel.end(), desc), end; it != end; ++it, ++parts) {
    const int n = std::stoi((*it)[1]);
    EXPECT_TRUE(have.count(n)) << "part name " << n << " is not in lang.ini";
  }
  EXPECT_GT(parts, 20);
}
