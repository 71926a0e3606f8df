// kv_levelview: one frame of a campaign level, from its initial camera or a given one, into a PNG.
#include "core/adjust.h"
#include "core/log.h"
#include "game/startup.h"
#include "core/startup.h"
#include "core/vfs.h"
#include "platform/platform.h"
#include "platform/window.h"
#include "tools/formats/png_writer.h"
#include "tools/levelview/levelview.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {
// Prints the synopsis to stderr and returns 2, so every argument error in main ends the program
// with exit code 2, while later failures (directory, platform, window, load, trigger, write) use
// 1.
int usage() {
  std::fprintf(stderr,
               "usage: kv_levelview LEVEL -o OUT.png [--data DIR] [--view 0|1] [--at X Y Z] [--rot N] [--tilt N]\n"
               "                    [--mmx 0|1] [--format 565|555] [--press X Y [--frames N]]\n"
               "  LEVEL is a campaign level named in maps\\levels.txt (lev_01, lev_a2 ...). The program runs in\n"
               "  DIR (default: the current directory) as the game does: it mounts the packs DIR/kvpak.lst names\n"
               "  and reads DIR/adjust.ini. The camera is the level's initial one (--view 0, above the local\n"
               "  base), the view over the map centre (--view 1) or the view the game opens the level on (--view 2,\n"
               "  from the local base toward the centre); --at, --rot and --tilt replace its parts\n"
               "  (Z negative: above the ground; 256 steps a turn). --press steps on the trigger cell (X, Y) and\n"
               "  holds it for N logic frames (default 8) before the frame is drawn, so its glow shows.\n");
  return 2;
}
}  // namespace

int main(int argc, char** argv) {
  LevelViewSettings settings;
  std::string outPath, dataDir;
  int viewIndex = 0;
  bool hasAt = false, hasRot = false, hasTilt = false;
  double at[3] = {0, 0, 0};
  int rot = 0, tilt = 0;
  bool press = false;
  int pressX = 0, pressY = 0, pressFrames = 8;
  // Arguments are read left to right. An option that takes values consumes them by advancing i,
  // the first argument not starting with '-' becomes the level, and a second such argument is
  // refused.
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Reads the next argument with strtod and fails when there is none, when nothing parsed or
    // when characters trail (e.g. "12x"). Only on success does it step i past the value, so a
    // failed read leaves i where it was.
    auto num = [&](double* v) {
      if (i + 1 >= argc) return false;
      char* end = nullptr;
      *v = std::strtod(argv[i + 1], &end);
      if (end == argv[i + 1] || *end) return false;
      ++i;
      return true;
    };
    double n = 0;
    if (a == "-o") {
      if (i + 1 >= argc) return usage();
      outPath = argv[++i];
    } else if (a == "--data") {
      if (i + 1 >= argc) return usage();
      dataDir = argv[++i];
    } else if (a == "--view") {
      // Only 0, 1 or 2 pass; "--view 1.5" parses as a number but is refused.
      if (!num(&n) || (n != 0 && n != 1 && n != 2)) return usage();
      viewIndex = static_cast<int>(n);
    } else if (a == "--at") {
      // All three coordinates must parse; a partial --at ends in usage.
      if (!num(&at[0]) || !num(&at[1]) || !num(&at[2])) return usage();
      hasAt = true;
    } else if (a == "--rot") {
      if (!num(&n)) return usage();
      // Any number is kept here; it is brought into 0..255 only when applied to the camera.
      rot = static_cast<int>(n);
      hasRot = true;
    } else if (a == "--tilt") {
      // Kept to the int8_t range because it is stored into camera.tilt as int8_t further down.
      if (!num(&n) || n < -128 || n > 127) return usage();
      tilt = static_cast<int>(n);
      hasTilt = true;
    } else if (a == "--press") {
      double px = 0, py = 0;
      // The trigger cell must lie within 0..127 on both axes; fractional values are truncated by
      // the casts below.
      if (!num(&px) || !num(&py) || px < 0 || px > 127 || py < 0 || py > 127) return usage();
      press = true;
      pressX = static_cast<int>(px);
      pressY = static_cast<int>(py);
    } else if (a == "--frames") {
      // --frames may come before or after --press: it only sets the hold count, which is used only
      // when --press is given.
      if (!num(&n) || n < 0 || n > 1000) return usage();
      pressFrames = static_cast<int>(n);
    } else if (a == "--mmx") {
      if (!num(&n)) return usage();
      settings.mmx = n != 0;
    } else if (a == "--format") {
      if (!num(&n) || (n != 565 && n != 555)) return usage();
      settings.pixelFormat = static_cast<int>(n);
    } else if (!a.empty() && a[0] == '-') {
      return usage();
    } else if (settings.level.empty()) {
      settings.level = a;
    } else {
      return usage();
    }
  }
  if (settings.level.empty() || outPath.empty()) return usage();

  // The output is named from where the program was started; the data is read from where the game runs.
  std::error_code ec;
  // Made absolute before the directory change below, so a relative -o still names a file relative
  // to where the program was started.
  outPath = fs::absolute(outPath, ec).string();
  if (!dataDir.empty()) {
    // After this, every relative open (kvpak.lst, adjust.ini, the level's data) resolves under
    // DIR.
    fs::current_path(dataDir, ec);
    if (ec) {
      std::fprintf(stderr, "kv_levelview: cannot enter %s\n", dataDir.c_str());
      return 1;
    }
  }
  // Checked before the platform starts, so a wrong directory fails at once and the message shows
  // the directory that was searched.
  if (!fs::exists("kvpak.lst", ec)) {
    std::fprintf(stderr, "kv_levelview: no kvpak.lst in %s\n", fs::current_path(ec).string().c_str());
    return 1;
  }
  PlatformOptions po;
  po.forceHeadless = true;
  if (!platInit(po)) {
    std::fprintf(stderr, "kv_levelview: the platform layer did not start\n");
    return 1;
  }
  openDebugLogs();
  // The whole program's exit path: a fatal error releases the level data and models as the game does.
  installQuitHooks();
  // The packs are mounted before the settings are read and before the level loads.
  loadPackList();
  loadAdjustables(ADJUST_READ_ONLY);
  if (!platOpenWindow("kv_levelview", 640, 480)) {
    std::fprintf(stderr, "kv_levelview: no window\n");
    return 1;
  }
  int rc = 0;
  {
    LevelView viewer;
    std::string error;
    if (!viewer.Load(settings, &error)) {
      std::fprintf(stderr, "kv_levelview: %s\n", error.c_str());
      rc = 1;
    } else if (press && !viewer.PressTrigger(pressX, pressY, pressFrames)) {
      std::fprintf(stderr, "kv_levelview: no trigger at %d %d\n", pressX, pressY);
      rc = 1;
    } else {
      // --view 2 takes OpeningView; 0 and 1 are passed to InitialView as its index.
      ViewParams camera = viewIndex == 2 ? viewer.OpeningView() : viewer.InitialView(viewIndex);
      if (hasAt) {
        camera.x = static_cast<float>(at[0]);
        camera.y = static_cast<float>(at[1]);
        camera.z = static_cast<float>(at[2]);
      }
      // & 255 wraps the turn: --rot 300 gives 44 and --rot -1 gives 255.
      if (hasRot) camera.rotation = static_cast<uint8_t>(rot & 255);
      if (hasTilt) camera.tilt = static_cast<int8_t>(tilt);
      LevelViewFrame frame;
      viewer.Draw(camera, &frame);
      // Read after Draw, so the counts describe the frame just drawn.
      const LevelViewStats& s = viewer.stats();
      std::printf("kv_levelview: %s: ground %d, water %d, obstacles %d triangles; camera rot %d tilt %d at %.0f %.0f %.0f\n",
                  settings.level.c_str(), s.groundTriangles, s.waterTriangles, s.obstacleTriangles, camera.rotation,
                  camera.tilt, static_cast<double>(camera.x), static_cast<double>(camera.y),
                  static_cast<double>(camera.z));
      if (press) std::printf("kv_levelview: trigger %d %d pressed: switch glows %d triangles\n", pressX, pressY, s.switchTriangles);
      const std::vector<uint8_t> rgb = frame.rgb();
      if (!kv_formats::writePngRgb(outPath, frame.width, frame.height, rgb.data())) {
        std::fprintf(stderr, "kv_levelview: cannot write %s\n", outPath.c_str());
        rc = 1;
      } else {
        std::printf("%s: %dx%d\n", outPath.c_str(), frame.width, frame.height);
      }
    }
  }
  // Reached on every path after the window opened, whether loading, pressing or writing failed; rc
  // carries the outcome.
  platCloseWindow();
  platShutdown();
  return rc;
}
