// The BIG pack writer: "VFSD", the entry count, each entry's name, size and data, "DSFV".
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kv_formats {
struct PackInput {
  std::string name;  // as the game asks for it, e.g. "maps\\levels.txt"; at most 99 bytes
  std::vector<uint8_t> data;
};

// Builds a pack holding the files in the order given. False (and why) when a name is empty or longer
// than 99 bytes, or a file too large for the format.
bool buildPack(const std::vector<PackInput>& files, std::vector<uint8_t>* out, std::string* why);
}  // namespace kv_formats
