// Arbitrary bytes as one turn's four action messages: every field is checked before anything acts on
// it, bad messages are refused with a log line, and the turn goes on.
#include <cstdint>
#include <cstring>
#include <fstream>

#include "battlefield/grid.h"
#include "battlefield/level_data.h"
#include "battlefield/main_bases.h"
#include "logic/actions.h"
#include "logic/logic_loop.h"
#include "logic/transport.h"
#include "robots/parts.h"
#include "robots/player.h"
#include "robots/production.h"
#include "robots/robot.h"
#include "tests/fuzz/fuzz_support.h"
#include "tools/formats/part_catalogue.h"

namespace {
// A small world: four players with a few robots each and two bases.
void buildWorld() {
  abortGame();
  clearBattlefieldCells();
  clearMainBases();
  setMapSize(24, 24);
  createLocalTransport();
  InitPlayers();
  for (Player* p : gPlayers) p->funds = 3000;
  placeMainBase(0, 3, 3, 1000, 0);
  placeMainBase(1, 20, 20, 1000, 0);
  for (int p = 0; p < 4; ++p)
    for (int i = 0; i < 3; ++i) placeRobot(p, 5 + p * 3, 8 + i, i, p, -1);
  numberRobots();
  // Arbitrary messages are what peers might send: in a network game, where their console lines are
  // refused (outside one, a line would run as the local player's own, "quit" among them).
  gNetworkGame = 1;
  gLogicRunning = true;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::enterFuzzWorkDir("kvfuzzactions");
  std::ofstream("tessel.ini") << kv_formats::sampleTesselIni();
  gLoadPartModels = false;
  if (!loadPartDefinitions("tessel.ini")) std::abort();
  base_damage = 100;
  initial_energy_base = 1.0f;
  prod_cost_1 = 100, prod_time_1 = 200, prod_cost_2 = 1100, prod_time_2 = 1200;
  buildWorld();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Each message is a length byte pair (little-endian) and that many bytes, as far as the input goes;
  // the copies are exactly as long as the sender said, so a read past them is caught.
  static uint8_t* copies[4] = {};
  ActionView views[4] = {};
  size_t at = 0;
  for (int p = 0; p < 4; ++p) {
    delete[] copies[p];
    copies[p] = nullptr;
    if (at + 2 > size) continue;
    size_t n = static_cast<size_t>(data[at] | (data[at + 1] << 8));
    at += 2;
    if (n > size - at) n = size - at;
    copies[p] = new uint8_t[n ? n : 1];
    std::memcpy(copies[p], data + at, n);
    at += n;
    views[p] = ActionView{copies[p], static_cast<int>(n)};
  }
  gNetworkGame = size > 0 && (data[0] & 1);
  gLogicFrame = 250;
  executeActions(views);
  // A few frames so that the orders are carried out too.
  for (int i = 0; i < 3; ++i) logicFrame();
  gNetworkGame = 0;
  gSyncEvery = 5;
  gActionPause = false;
  if (getQueueLength(0) + getQueueLength(1) + getQueueLength(2) + getQueueLength(3) > 40 || robotCount() < 6) buildWorld();
  return 0;
}
