// The BIG pack writer.
#include "tools/formats/pack_writer.h"

namespace kv_formats {
namespace {
void putLe32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
}  // namespace

// All entries are checked and sized before any byte is written, so on failure out is left empty.
bool buildPack(const std::vector<PackInput>& files, std::vector<uint8_t>* out, std::string* why) {
  out->clear();
  // 12 bytes: the leading magic, the entry count and the trailing magic.
  size_t total = 12;
  for (const PackInput& f : files) {
    if (f.name.empty() || f.name.size() > 99) {
      if (why) *why = "pack entry name empty or longer than 99 bytes: " + f.name;
      return false;
    }
    // Sizes are written as 32-bit little-endian words.
    if (f.data.size() > 0x7FFFFFFFu) {
      if (why) *why = "pack entry too large: " + f.name;
      return false;
    }
    total += 1 + f.name.size() + 4 + f.data.size();
  }
  // Reserving the exact total avoids regrowth during the copy.
  out->reserve(total);
  out->insert(out->end(), {'V', 'F', 'S', 'D'});
  putLe32(*out, static_cast<uint32_t>(files.size()));
  for (const PackInput& f : files) {
    out->push_back(static_cast<uint8_t>(f.name.size()));
    out->insert(out->end(), f.name.begin(), f.name.end());
    putLe32(*out, static_cast<uint32_t>(f.data.size()));
    out->insert(out->end(), f.data.begin(), f.data.end());
  }
  // The end marker is the leading magic reversed.
  out->insert(out->end(), {'D', 'S', 'F', 'V'});
  return true;
}
}  // namespace kv_formats
