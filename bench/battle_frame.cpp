// One full frame of a battle in the software renderer: the level, 64 or 256 robots in two armies with
// their shots and effects in flight, the light spots, drawn by the battle runner's passes and presented.
#include "battlefield/level_data.h"
#include "core/adjust.h"
#include "core/log.h"
#include "core/tables.h"
#include "core/vfs.h"
#include "logic/effect_models.h"
#include "logic/beam_graphics.h"
#include "logic/bitmap.h"
#include "logic/logic_loop.h"
#include "logic/transport.h"
#include "robots/free_object.h"
#include "robots/parts.h"
#include "robots/player.h"
#include "robots/robot.h"
#include "tools/battle/battle_frames.h"
#include "tools/levelview/levelview.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "bench/bench_level_data.h"

namespace {

LevelView* gViewer = nullptr;
std::string gWhy;

// The level and the catalogue with its models load once; each run places its armies anew.
bool loadOnce() {
  static bool tried = false, ok = false;
  if (tried) return ok;
  tried = true;
  if (!prepareBenchDataDir("bench-battle-frame", &gWhy)) return false;
  LoadLevelInfo();
  int side = 0, index = 0;
  if (!findCampaignLevel("lev_01", &side, &index)) {
    gWhy = "no lev_01";
    return false;
  }
  abortGame();
  gdata.side = side;
  gdata.level = index;
  gNetworkGame = 0;
  InitPlayers();
  createLocalTransport();
  gLoadPartModels = true;
  InitPartDefinitions();
  gViewer = new LevelView;
  LevelViewSettings settings;
  settings.level = "lev_01";
  if (!gViewer->Load(settings, &gWhy)) return false;
  InitEffectBitmaps();
  InitEffectTextures();
  loadEffectModels();
  kv_battle::installBattlePasses(*gViewer);
  ok = true;
  return true;
}

void BM_BattleFrame(benchmark::State& state) {
  if (!loadOnce()) {
    state.SkipWithError(gWhy.c_str());
    return;
  }
  const int wanted = static_cast<int>(state.range(0));
  for (Robot* r = gRobots; r; r = r->next) r->to_be_removed = 1;
  removeDeadRobots();
  markAllFreeObjectsDeleted();
  deleteFreeObjects();
  int cx = 0, cy = 0;
  const int placed = kv_battle::placeArmies(wanted, &cx, &cy);
  gLogicRunning = true;
  gGameResult = 0;
  for (int i = 0; i < 40; ++i) logicFrame();
  // The game's camera over the middle of the fight, raised for the bigger armies to show whole.
  ViewParams camera = gViewer->InitialView(0);
  camera.x = static_cast<float>(cx * 200);
  camera.y = static_cast<float>(cy * 200 + 100);
  if (wanted > 64) camera.z *= 1.6f;
  LevelViewFrame frame;
  gViewer->Draw(camera, &frame);
  int visible = 0;
  for (Robot* r = gRobots; r; r = r->next) visible += r->draw.visible;
  for (auto _ : state) gViewer->Draw(camera, &frame);
  state.counters["robots"] = placed;
  state.counters["robots_in_view"] = visible;
  state.counters["free_objects"] = freeObjectCount();
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BattleFrame)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond)->UseRealTime();
}  // namespace
