// Writers of a level's ground files and .map obstacle list, byte for byte as the game saves them.
#include "tools/formats/level_files.h"

#include <cstdio>

namespace kv_formats {

std::string writeDct(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names) out += n.substr(0, 8) + "\n";
  return out;
}

std::vector<uint8_t> writeBf(int32_t sizeX, int32_t sizeY, const std::vector<BfCell>& cells) {
  std::vector<uint8_t> out;
  auto put16 = [&out](int v) {
    out.push_back(static_cast<uint8_t>(v & 0xff));
    out.push_back(static_cast<uint8_t>((v >> 8) & 0xff));
  };
  put16(sizeX & 0xffff), put16((sizeX >> 16) & 0xffff);
  put16(sizeY & 0xffff), put16((sizeY >> 16) & 0xffff);
  for (const BfCell& c : cells) {
    put16(c.tile);
    put16(c.liquid);
    out.push_back(c.bottomRotation);
    out.push_back(c.rotation);
    out.push_back(c.level);
    out.push_back(c.dispX);
    out.push_back(c.dispY);
  }
  return out;
}

std::vector<uint8_t> writeFlp(const std::vector<std::pair<int, int>>& flips) {
  std::vector<uint8_t> out(2048, 0);
  for (const auto& [x, y] : flips) {
    if (x < 0 || y < 0 || x >= 128 || y >= 128) continue;
    const int i = 128 * y + x;
    out[static_cast<size_t>(i >> 3)] |= static_cast<uint8_t>(1 << (i & 7));
  }
  return out;
}

std::string writeMap(const std::vector<MapLine>& lines) {
  std::string out;
  for (const MapLine& l : lines) {
    char buf[320];
    std::snprintf(buf, sizeof(buf), "%s,%d,%d,%d,%d\n", l.name.c_str(), l.x, l.y, l.rotation, l.level);
    out += buf;
  }
  return out;
}

}  // namespace kv_formats
