// Writers of a level's ground files (.dct tile names, .bf cells, .flp flip bits) and its .map obstacle list.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kv_formats {

struct BfCell {
  int16_t tile = 0;
  int16_t liquid = -1;  // -1: none
  uint8_t bottomRotation = 0, rotation = 0, level = 0, dispX = 0, dispY = 0;
};

// Gives every cell with a lowered corner that holds a liquid or borders one (its bank) the ground tile
// bedTile. The software build ORs the liquid's colour onto the lake bed, so a bed must be
// dark and low in red: a bright or warm land tile under water comes out pink and purple.
void layLakeBeds(int32_t sizeX, int32_t sizeY, std::vector<BfCell>& cells, int16_t bedTile);

// One name per line, at most 8 characters each.
std::string writeDct(const std::vector<std::string>& names);
// Little-endian sizes, then sizeY rows of sizeX cells of 9 bytes; cells holds sizeX * sizeY entries.
std::vector<uint8_t> writeBf(int32_t sizeX, int32_t sizeY, const std::vector<BfCell>& cells);
// 2048 bytes: bit (i & 7) of byte (i >> 3) for cell i = 128y + x; flips lists the (x, y) of flipped cells.
std::vector<uint8_t> writeFlp(const std::vector<std::pair<int, int>>& flips);

struct MapLine {
  std::string name;
  int x, y, rotation, level;
};
std::string writeMap(const std::vector<MapLine>& lines);

}  // namespace kv_formats
