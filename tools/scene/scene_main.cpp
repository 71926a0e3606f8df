// kv_scene: draws a text-described scene with the software renderer into a PNG, and in a window if asked.
#include "platform/input.h"
#include "platform/platform.h"
#include "platform/window.h"
#include "render/render.h"
#include "tools/formats/png_writer.h"
#include "tools/scene/scene.h"
#include "tools/scene/level_view.h"
#include "core/vfs.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {
// Returns 2, so main can hand this straight back as the exit status whenever an argument is
// missing or wrong.
int usage() {
  std::fprintf(stderr,
               "usage: kv_scene SCENE.txt [-o OUT.png] [--mmx 0|1] [--format 565|555] [--window [MS]]\n"
               "       kv_scene --level LEVEL --data DATADIR -o PREFIX\n"
               "  --window shows the frame until the window is closed or MS milliseconds have passed\n"
               "  --level draws the level's obstacles from above (PREFIX_obstacles.png) and its grid flags\n"
               "          (PREFIX_flags.png); LEVEL is a game path such as maps\\lev_01\\lev_01\n");
  return 2;
}
// The level pictures: the data directory's packs are mounted as the game mounts them.
int drawLevel(const std::string& level, const std::string& dataDir, std::string outPrefix) {
  // The output prefix is made absolute before the directory change, so a relative prefix still
  // points where the tool was started. The check below sees only the result of current_path,
  // because that call resets ec.
  std::error_code ec;
  outPrefix = std::filesystem::absolute(outPrefix, ec).string();
  std::filesystem::current_path(dataDir, ec);
  if (ec) {
    std::fprintf(stderr, "kv_scene: cannot enter %s\n", dataDir.c_str());
    return 1;
  }
  // Level mode is always headless. A 640x480 window is still opened before the packs are mounted
  // and the level is loaded.
  PlatformOptions po;
  po.forceHeadless = true;
  if (!platInit(po) || !platOpenWindow("kv_scene", 640, 480)) {
    std::fprintf(stderr, "kv_scene: the platform layer did not start\n");
    return 1;
  }
  // Runs after the change into the data directory, so the packs are mounted from there.
  loadPackList();
  std::string error;
  if (!loadLevelForView(level, &error)) {
    std::fprintf(stderr, "kv_scene: %s: %s\n", level.c_str(), error.c_str());
    return 1;
  }
  // Both pictures are drawn before anything is written. The first failed write returns 1 and
  // leaves any later file unwritten.
  const struct {
    const char* suffix;
    LevelPicture picture;
  } out[] = {{"_obstacles.png", drawLevelObstacles()}, {"_flags.png", drawLevelFlags()}};
  for (const auto& o : out) {
    const std::string path = outPrefix + o.suffix;
    if (!kv_formats::writePngRgb(path, o.picture.width, o.picture.height, o.picture.rgb.data())) {
      std::fprintf(stderr, "kv_scene: cannot write %s\n", path.c_str());
      return 1;
    }
    std::printf("%s: %dx%d\n", path.c_str(), o.picture.width, o.picture.height);
  }
  platCloseWindow();
  platShutdown();
  return 0;
}
}  // namespace

// Options may come in any order. A bare argument is the scene path, and the last one given wins.
int main(int argc, char** argv) {
  std::string scenePath, outPath;
  SceneOverrides ov;
  std::string level, dataDir = ".";
  bool window = false;
  long windowMs = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Takes the argument after the option and advances i past it. At the end of argv it returns
    // false, so an option given without its value ends in usage().
    auto next = [&](const char** v) {
      if (i + 1 >= argc) return false;
      *v = argv[++i];
      return true;
    };
    const char* v = nullptr;
    if (a == "-o") {
      if (!next(&v)) return usage();
      outPath = v;
    } else if (a == "--mmx") {
      if (!next(&v)) return usage();
      // Any non-zero number turns MMX on. A non-numeric value reads as 0 through atoi.
      ov.mmx = std::atoi(v) != 0;
    } else if (a == "--format") {
      if (!next(&v)) return usage();
      ov.pixelFormat = std::atoi(v);
      if (ov.pixelFormat != 565 && ov.pixelFormat != 555) return usage();
    } else if (a == "--level") {
      if (!next(&v)) return usage();
      level = v;
    } else if (a == "--data") {
      if (!next(&v)) return usage();
      dataDir = v;
    } else if (a == "--window") {
      window = true;
      // The time is taken only when the next argument starts with a digit. So "--window 500 a.txt"
      // waits 500 ms, while in "--window a.txt" the a.txt stays the scene path.
      if (i + 1 < argc && argv[i + 1][0] >= '0' && argv[i + 1][0] <= '9') windowMs = std::atol(argv[++i]);
    } else if (!a.empty() && a[0] == '-') {
      return usage();
    } else {
      scenePath = a;
    }
  }
  // --level takes precedence over a scene path, and it needs -o because -o gives the prefix of
  // both pictures.
  if (!level.empty()) return outPath.empty() ? usage() : drawLevel(level, dataDir, outPath);
  // Scene mode needs a scene file and something to show it on: a PNG, a window, or both.
  if (scenePath.empty() || (outPath.empty() && !window)) return usage();
  std::string text;
  if (!loadTextFile(scenePath, &text)) {
    std::fprintf(stderr, "kv_scene: cannot read %s\n", scenePath.c_str());
    return 1;
  }
  PlatformOptions po;
  po.forceHeadless = !window;
  if (!platInit(po)) {
    std::fprintf(stderr, "kv_scene: the platform layer did not start\n");
    return 1;
  }
  if (!platOpenWindow("kv_scene", 640, 480)) {
    std::fprintf(stderr, "kv_scene: no window\n");
    return 1;
  }
  if (window) platShowWindow(false);
  SceneFrame frame;
  std::string error;
  if (!runScene(text, ov, &frame, &error)) {
    std::fprintf(stderr, "kv_scene: %s: %s\n", scenePath.c_str(), error.c_str());
    return 1;
  }
  if (!outPath.empty()) {
    // The frame is converted to the packed RGB bytes that writePngRgb takes.
    const std::vector<uint8_t> rgb = frame.rgb();
    if (!kv_formats::writePngRgb(outPath, frame.width, frame.height, rgb.data())) {
      std::fprintf(stderr, "kv_scene: cannot write %s\n", outPath.c_str());
      return 1;
    }
    std::printf("%s: %dx%d\n", outPath.c_str(), frame.width, frame.height);
  }
  if (window) {
    // Without a display the loop below still runs until its time is up or a quit message arrives.
    if (platIsHeadless()) std::printf("kv_scene: no display, the window is kept in memory only\n");
    const uint32_t start = platTicks();
    bool quit = false;
    // A windowMs of 0 means no time limit. The unsigned subtraction survives a wrap of the tick
    // counter: start 0xFFFFFFF0 and now 0x10 give 0x20, which is 32 ms.
    while (!quit && (windowMs <= 0 || platTicks() - start < static_cast<uint32_t>(windowMs))) {
      InputMessage m;
      // Each pass drains every pending message. A quit message or Escape ends the loop once this
      // pass is over.
      while (platPeekMessage(&m, true))
        if (m.message == MSG_QUIT || (m.message == MSG_KEYDOWN && m.param == KEY_ESCAPE)) quit = true;
      // The scene's frame stays in the memory frame; showing it again keeps the window fresh.
      presentFrame();
      // Sleeping 16 ms keeps the loop near 60 passes a second.
      platSleep(16);
    }
  }
  // The display is closed before the window it was opened on.
  closeDisplay();
  platCloseWindow();
  platShutdown();
  return 0;
}
