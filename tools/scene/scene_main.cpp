// kv_scene: draws a text-described scene with the software renderer into a PNG, and in a window if asked.
#include "platform/input.h"
#include "platform/platform.h"
#include "platform/window.h"
#include "render/render.h"
#include "tools/formats/png_writer.h"
#include "tools/scene/scene.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
int usage() {
  std::fprintf(stderr,
               "usage: kv_scene SCENE.txt [-o OUT.png] [--mmx 0|1] [--format 565|555] [--window [MS]]\n"
               "  --window shows the frame until the window is closed or MS milliseconds have passed\n");
  return 2;
}
}  // namespace

int main(int argc, char** argv) {
  std::string scenePath, outPath;
  SceneOverrides ov;
  bool window = false;
  long windowMs = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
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
      ov.mmx = std::atoi(v) != 0;
    } else if (a == "--format") {
      if (!next(&v)) return usage();
      ov.pixelFormat = std::atoi(v);
      if (ov.pixelFormat != 565 && ov.pixelFormat != 555) return usage();
    } else if (a == "--window") {
      window = true;
      if (i + 1 < argc && argv[i + 1][0] >= '0' && argv[i + 1][0] <= '9') windowMs = std::atol(argv[++i]);
    } else if (!a.empty() && a[0] == '-') {
      return usage();
    } else {
      scenePath = a;
    }
  }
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
    const std::vector<uint8_t> rgb = frame.rgb();
    if (!kv_formats::writePngRgb(outPath, frame.width, frame.height, rgb.data())) {
      std::fprintf(stderr, "kv_scene: cannot write %s\n", outPath.c_str());
      return 1;
    }
    std::printf("%s: %dx%d\n", outPath.c_str(), frame.width, frame.height);
  }
  if (window) {
    if (platIsHeadless()) std::printf("kv_scene: no display, the window is kept in memory only\n");
    const uint32_t start = platTicks();
    bool quit = false;
    while (!quit && (windowMs <= 0 || platTicks() - start < static_cast<uint32_t>(windowMs))) {
      InputMessage m;
      while (platPeekMessage(&m, true))
        if (m.message == MSG_QUIT || (m.message == MSG_KEYDOWN && m.param == KEY_ESCAPE)) quit = true;
      // The scene's frame stays in the memory frame; showing it again keeps the window fresh.
      presentFrame();
      platSleep(16);
    }
  }
  closeDisplay();
  platCloseWindow();
  platShutdown();
  return 0;
}
