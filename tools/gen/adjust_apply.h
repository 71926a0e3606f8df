// Puts the values of the adjust tables (tools/gen/adjust/*.tsv) into the registered adjustables, the
// way adjust.ini would, and puts the old values back afterwards: for tests and benchmarks that want the
// sample data's tuning without the data set.
#pragma once
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/adjust.h"
#include "logic/rockets.h"

class AdjustTables {
 public:
  // Files are names in tools/gen/adjust under the source directory; false when one cannot be read.
  bool Apply(const std::string& sourceDir, std::initializer_list<const char*> files) {
    bool ok = true;
    for (const char* f : files) ok = Load(sourceDir + "/tools/gen/adjust/" + f) && ok;
    return ok;
  }
  ~AdjustTables() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) std::memcpy(it->first, it->second.data(), it->second.size());
  }

 private:
  bool Load(const std::string& path) {
    std::ifstream in(path);
    if (!in.good()) return false;
    std::string line;
    while (std::getline(in, line)) {
      if (line.empty() || line[0] == '#') continue;
      std::istringstream row(line);
      std::string name, value;
      std::getline(row, name, '\t');
      std::getline(row, value, '\t');
      Adjustable* a = findAdjustable(name.c_str());
      if (!a || name != a->name) continue;
      size_t size = sizeof(int32_t);
      if (dynamic_cast<ColorAdjustable*>(a)) size = 3;
      auto* rocket = dynamic_cast<RocketParamsAdjustable*>(a);
      if (rocket) size = sizeof(RocketParams);
      const auto* bytes = static_cast<const uint8_t*>(a->variable);
      saved_.emplace_back(a->variable, std::vector<uint8_t>(bytes, bytes + size));
      char message[128] = "";
      // adjust.ini writes a parameter set as "fp:.. hs:.."; the console form differs.
      if (rocket) parseRocketParams(value.c_str(), rocket->Record());
      else a->SetValue(value.c_str(), message, sizeof message);
    }
    return true;
  }
  std::vector<std::pair<void*, std::vector<uint8_t>>> saved_;
};
