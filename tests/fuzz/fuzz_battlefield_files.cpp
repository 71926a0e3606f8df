// Arbitrary bytes as a level's ground files (.dct, .bf, .flp) and as the ground tile catalogue.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "battlefield/grid.h"
#include "battlefield/ground_tiles.h"
#include "core/startup.h"
#include "core/tables.h"
#include "core/texture_file.h"
#include "core/vfs.h"
#include "engine3d/texture_slots.h"
#include "tests/fuzz/fuzz_support.h"
#include "tools/formats/texture_3df.h"

namespace {
void writeInput(const char* name, const void* data, size_t size) { fuzzsupport::writeFuzzFile(name, data, size); }
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::enterFuzzWorkDir("kvfuzzbf");
  std::filesystem::create_directories("bkg/bumps");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int32_t ids[MAX_GROUND_TILES];
  readDctWords(reinterpret_cast<const char*>(data), size, ids);
  for (int32_t id : ids)
    if (id < -1 || id >= gTileCount) std::abort();
  if (readBfBytes(data, size, ids)) {
    if (!isValidMapSize(map_size_x, map_size_y)) std::abort();
    // What was read saves back: the same size, and every cell written.
    std::vector<uint8_t> back = battlefieldBfBytes();
    if (back.size() != 8 + static_cast<size_t>(map_size_x) * map_size_y * 9) std::abort();
  }
  readFlpBytes(data, size);
  // The same bytes as all three files of a level, read from the disk.
  writeInput("lv.dct", data, size);
  writeInput("lv.bf", data, size);
  writeInput("lv.flp", data, size);
  fuzzsupport::guarded([] { loadBattlefield("lv"); });
  if (map_size_x < 1 || map_size_y < 1 || map_size_x > MAX_MAP_SIDE || map_size_y > MAX_MAP_SIDE) std::abort();
  // And as the tile catalogue, for one input in eight (every line loads textures, and a catalogue
  // without its three required tiles runs the whole fatal exit path).
  if (size > 0 && size < 4096 && (data[0] & 7) == 0) {
    writeInput("bkg/cat.txt", data, size);
    writeInput("bkg/bumps/bumps.ini", "[bumps]\n", 8);
    gTopTextureSlot = 511;
    fuzzsupport::guarded([] { loadGroundTextureBank("bkg\\cat.txt"); });
    if (gTileCount < 0 || gTileCount > MAX_GROUND_TILES) std::abort();
  }
  return 0;
}
