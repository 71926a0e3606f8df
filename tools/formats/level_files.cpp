// Writers of a level's ground files and .map obstacle list, byte for byte as the game saves them.
#include "tools/formats/level_files.h"

#include <cstdio>

namespace kv_formats {

// Nothing changes when either size is zero or negative, or when cells holds fewer than sizeX *
// sizeY entries.
void layLakeBeds(int32_t sizeX, int32_t sizeY, std::vector<BfCell>& cells, int16_t bedTile) {
  if (sizeX <= 0 || sizeY <= 0 || cells.size() < static_cast<size_t>(sizeX) * static_cast<size_t>(sizeY)) return;
  auto inside = [&](int32_t x, int32_t y) { return x >= 0 && y >= 0 && x < sizeX && y < sizeY; };
  auto at = [&](int32_t x, int32_t y) -> BfCell& { return cells[static_cast<size_t>(y) * sizeX + x]; };
  // Positions past the edge count as neither lowered nor liquid, so border cells are judged by
  // their inside neighbours alone.
  auto lowered = [&](int32_t x, int32_t y) { return inside(x, y) && at(x, y).level != 0; };
  auto liquid = [&](int32_t x, int32_t y) { return inside(x, y) && at(x, y).liquid >= 0; };
  std::vector<int32_t> beds;
  for (int32_t y = 0; y < sizeY; ++y)
    for (int32_t x = 0; x < sizeX; ++x) {
      // A cell counts as having a lowered corner when it or its right, lower or lower-right
      // neighbour has a nonzero level; a single lowered cell at (5, 5) makes (4, 4), (5, 4), (4,
      // 5) and (5, 5) candidates.
      if (!lowered(x, y) && !lowered(x + 1, y) && !lowered(x, y + 1) && !lowered(x + 1, y + 1)) continue;
      // The banks too: a liquid's waving surface reaches a little past its own cells.
      if (liquid(x, y) || liquid(x - 1, y) || liquid(x + 1, y) || liquid(x, y - 1) || liquid(x, y + 1))
        beds.push_back(y * sizeX + x);
    }
  // Tiles are written only after the whole scan, which reads level and liquid and never tile.
  for (int32_t i : beds) cells[static_cast<size_t>(i)].tile = bedTile;
}

std::string writeDct(const std::vector<std::string>& names) {
  std::string out;
  // Names longer than 8 characters are cut to their first 8, and each ends in a bare newline.
  for (const std::string& n : names) out += n.substr(0, 8) + "\n";
  return out;
}

std::vector<uint8_t> writeBf(int32_t sizeX, int32_t sizeY, const std::vector<BfCell>& cells) {
  std::vector<uint8_t> out;
  auto put16 = [&out](int v) {
    out.push_back(static_cast<uint8_t>(v & 0xff));
    out.push_back(static_cast<uint8_t>((v >> 8) & 0xff));
  };
  // Each size goes out as two 16-bit halves, low first, which makes a 32-bit little-endian value;
  // nothing here checks cells.size() against sizeX * sizeY.
  put16(sizeX & 0xffff), put16((sizeX >> 16) & 0xffff);
  put16(sizeY & 0xffff), put16((sizeY >> 16) & 0xffff);
  // Nine bytes per cell: tile and liquid as 16-bit little-endian (liquid -1 becomes ff ff), then
  // the five single bytes in field order.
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
    // Coordinates outside the 128 x 128 grid are skipped, and a cell listed twice just sets the
    // same bit again.
    if (x < 0 || y < 0 || x >= 128 || y >= 128) continue;
    // For example (3, 1) gives i = 131, which is byte 16, bit 3.
    const int i = 128 * y + x;
    out[static_cast<size_t>(i >> 3)] |= static_cast<uint8_t>(1 << (i & 7));
  }
  return out;
}

std::string writeMap(const std::vector<MapLine>& lines) {
  std::string out;
  for (const MapLine& l : lines) {
    char buf[320];
    // One comma-separated line per obstacle (name, x, y, rotation, level); snprintf cuts anything
    // beyond the 320-byte buffer.
    std::snprintf(buf, sizeof(buf), "%s,%d,%d,%d,%d\n", l.name.c_str(), l.x, l.y, l.rotation, l.level);
    out += buf;
  }
  return out;
}

}  // namespace kv_formats
