// Arbitrary bytes as a level's ".ir" start-robot file, read and placed on a small battlefield with the
// sample part catalogue: no record outside the list's bound, no robot off the map or on another.
#include <cstdint>
#include <string>

#include "battlefield/grid.h"
#include "battlefield/ground_tiles.h"
#include "battlefield/height_grids.h"
#include "battlefield/main_bases.h"
#include "logic/logic_loop.h"
#include "logic/transport.h"
#include "robots/parts.h"
#include "robots/placement.h"
#include "robots/player.h"
#include "robots/robot.h"
#include "tests/fuzz/fuzz_support.h"
#include "tools/formats/part_catalogue.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::enterFuzzWorkDir("kvfuzzir");
  const std::string tessel = kv_formats::sampleTesselIni();
  fuzzsupport::writeFuzzFile("tessel.ini", tessel.data(), tessel.size());
  gLoadPartModels = false;
  if (!loadPartDefinitions("tessel.ini")) __builtin_trap();
  setMapSize(32, 32);
  clearBattlefield();
  resetHeightGrids();
  createLocalTransport();
  InitPlayers();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsupport::writeFuzzFile("lev.ir", data, size);
  fuzzsupport::guarded([] {
    loadRobotPlacement("lev");
    if (gRobotPlacementCount < 0 || gRobotPlacementCount > MAX_ROBOT_PLACEMENTS) __builtin_trap();
    int placed = 0;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x)
        if (RobotMap[0][y][x]) ++placed;
    if (placed > gRobotPlacementCount) __builtin_trap();
  });
  abortGame();
  clearBattlefieldCells();
  clearMainBases();
  return 0;
}
