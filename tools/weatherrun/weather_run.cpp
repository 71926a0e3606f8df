// Runs a generated level's weather (rain with storms and smoke, then snow with gusts) for a number of
// logic frames, drawing every frame through the renderer this program is linked with, and prints the
// weather state's checksum and the wind after each frame. Built once per renderer, so two builds' runs
// can be compared: the hardware builds run the same weather, the software build shows none.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "battlefield/weather.h"
#include "core/adjust.h"
#include "core/log.h"
#include "core/tables.h"
#include "core/vfs.h"
#include "engine3d/camera.h"
#include "render/render.h"
#include "robots/free_object.h"
#include "tools/levelview/levelview.h"

#ifdef KV_WEATHER_HARDWARE
// Settings of the software renderer that the level viewer writes; nothing reads them in this build.
float wuc_zbuffer_multiplicator = 0.0f;
int32_t disable_wuc_triangle = 0;
#endif

namespace {
// The work directory holds the pack list, adjust.ini and the maps of the generated data.
bool prepare(const std::filesystem::path& data, const std::filesystem::path& dir) {
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  std::filesystem::create_directories(dir, ec);
  std::filesystem::copy(data / "maps", dir / "maps", std::filesystem::copy_options::recursive, ec);
  std::filesystem::copy_file(data / "adjust.ini", dir / "adjust.ini", ec);
  if (ec || chdir(dir.c_str()) != 0) return false;
  std::ofstream(dir / "kvpak.lst") << (data / "kvdata.big").string() << "\n";
  openDebugLogs();
  initLookupTables();
  loadAdjustables(ADJUST_READ_ONLY);
  loadPackList();
  return mountedPackCount() == 1;
}

void logicFrame() {
  updateRain();
  updateSnow();
  updateFreeObjects();
  deleteFreeObjects();
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: %s DATA_DIR WORK_DIR LEVEL FRAMES\n", argv[0]);
    return 2;
  }
  const int frames = std::atoi(argv[4]);
  if (!prepare(std::filesystem::absolute(argv[1]), std::filesystem::absolute(argv[2]))) {
    std::fprintf(stderr, "cannot prepare %s from %s\n", argv[2], argv[1]);
    return 1;
  }
  LevelView viewer;
  LevelViewSettings settings;
  settings.level = argv[3];
  std::string error;
  if (!viewer.Load(settings, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  // The storm's clouds are drawn with the nuke-cloud model, as the game's effect start-up loads it.
  loadNukeCloudModel();
  viewer.SetWorldPasses({}, [] {
    for (FreeObject* o = gFreeObjects; o; o = o->next) o->Draw();
  });
  ViewParams camera = viewer.InitialView(0);
  // A short run sees a flash, a cloud and a gust early.
  gStormCountdown = 30;
  gSmokeCountdown = 20;
  gWindCountdown = 10;
  LevelViewFrame picture;
  for (int f = 0; f < frames; ++f) {
    // Rain with its storms first, snow with its gusts from the middle on; the camera turns now and then.
    enable_rain = f < frames / 2 ? 1 : 0;
    enable_snow = f >= frames / 3 ? 1 : 0;
    if (f % 40 == 39) camera.rotation = static_cast<uint8_t>(camera.rotation + 6);
    view = camera;
    logicFrame();
    setupCamera();
    transformWeatherParticles(0);
    int lights = 0;
    for (FreeObject* o = gFreeObjects; o; o = o->next) o->AddLights(&lights);
    viewer.Draw(camera, &picture);
    endScene();
    // The wind last: its pair's order is each build's own, so a comparison can mirror it.
    std::printf("frame %d weather %08x flashes %d clouds %d wind %d %d %d %a %a\n", f, weatherStateChecksum(),
                liveStormFlashes(), liveStormSmokes(), gWind.step, gWind.direction, gWind.ticks,
                static_cast<double>(gWind.vector[0]), static_cast<double>(gWind.vector[1]));
  }
  markAllFreeObjectsDeleted();
  deleteFreeObjects();
  return 0;
}
