// Arbitrary bytes as a level list, mpmaps.dat, .lgd, .bst, .trg, a level .ini or a settings line; the
// first byte chooses which.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "battlefield/grid.h"
#include "battlefield/level_data.h"
#include "battlefield/level_io.h"
#include "battlefield/main_bases.h"
#include "battlefield/triggers.h"
#include "core/startup.h"
#include "core/tables.h"
#include "core/vfs.h"
#include "tests/fuzz/fuzz_support.h"

namespace {
void oneInput(uint8_t kind, const uint8_t* bytes, const char* text, size_t n);
}  // namespace

// Runs once per process: inputs are read inside a work directory, the map is 40 by 30 cells for
// the bounds check in case 2, and gMpBoosters starts at 1.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::enterFuzzWorkDir("kvfuzzlv");
  setMapSize(40, 30);
  gMpBoosters = 1;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The kind byte is dropped; the same tail serves as text or as bytes, and it is not
  // NUL-terminated, so every reader is given n.
  const char* text = reinterpret_cast<const char*>(data + 1);
  const size_t n = size - 1;
  fuzzsupport::guarded([&] { oneInput(data[0], data + 1, text, n); });
  return 0;
}

namespace {
void oneInput(uint8_t kind, const uint8_t* bytes, const char* text, size_t n) {
  std::string path;
  // The kind is taken modulo 7: 9 picks case 2, and 6, 13 or 20 reach the default.
  switch (kind % 7) {
    case 0:
      // Side and index run one past each end; the count lookup uses side 0 for sides -1 and 2.
      if (parseLevelList(text, n))
        for (int side = -1; side <= 2; ++side)
          for (int i = -1; i <= gCampaignLevelCount[side < 0 || side > 1 ? 0 : side] + 1; ++i)
            campaignLevelPath(side, i, &path);
      break;
    case 1:
      parseMpMaps(text, n);
      for (const MpMapEntry& e : gMpMaps) mpLevelPath(e.name.c_str(), &path);
      break;
    case 2:
      readLevelDataBytes(bytes, n);
      // A base that is in use must lie inside the 40 by 30 map.
      for (const MainBase& b : gMainBases)
        if (b.state != 0 && !isCellInMap(b.cellX, b.cellY)) std::abort();
      break;
    case 3:
      clearBoosterPickups();
      readBoosterSpots(text, n);
      break;
    case 4:
      readTriggersText(text, n);
      triggersText();
      break;
    case 5: {
      // loadLevelIni takes a path, so the bytes go through a file in the work directory.
      FILE* f = std::fopen("level.ini", "wb");
      if (!f) std::abort();
      std::fwrite(text, 1, n, f);
      std::fclose(f);
      loadLevelIni("level.ini");
      levelIniText();
      break;
    }
    default: {
      // Copied into a std::string to gain the terminator that the C-string parser needs.
      const std::string line(text, n);
      parseGameParameters(line.c_str());
      if (gMpBoosters < 0 || gMpBoosters > 3 || gMpUnits < 0 || gMpUnits > 2) std::abort();
      break;
    }
  }
}
}  // namespace
