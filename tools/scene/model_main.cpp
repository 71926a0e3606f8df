// kv_model: draws an animated model at a frame, or the main-menu scenes, into a PNG with the software renderer.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/log.h"
#include "game/startup.h"
#include "core/adjust.h"
#include "core/startup.h"
#include "core/vfs.h"
#include "platform/platform.h"
#include "platform/window.h"
#include "render/render.h"
#include "tools/formats/png_writer.h"
#include "tools/scene/model_view.h"

namespace {
// Every bad command line ends here, and main returns this code of 2.
int usage() {
  std::fprintf(stderr,
               "usage: kv_model --data DIR (--model BASE | --menu) [-o OUT.png] [--anim N] [--frame N] [--angle N]\n"
               "                [--scale S] [--distance D] [--tilt T] [--two-sided]\n"
               "                [--effect | --exact] [--draw-scale S] [--translucent | --additive]\n"
               "  BASE is a game path without extension, e.g. robots\\\\kvwalker; DIR holds kvpak.lst\n");
  return 2;
}
}  // namespace

int main(int argc, char** argv) {
  std::string data, out = "model.png";
  ModelView mv;
  bool menu = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
    // Reads the next argument with atof and casts it to the field's type, so int fields truncate
    // ("--frame 3.7" gives 3) and text gives 0. It consumes the value. It returns false when the
    // option is the last word.
    auto num = [&](auto* field) {
      if (!v) return false;
      *field = static_cast<std::remove_pointer_t<decltype(field)>>(std::atof(v));
      ++i;
      return true;
    };
    // Options that need a value test v, so a missing value falls through to the final usage()
    // call.
    if (a == "--menu") menu = true;
    else if (a == "--two-sided") mv.twoSided = true;
    else if (a == "--effect") mv.effect = true;
    else if (a == "--exact") mv.exact = true;
    else if (a == "--draw-scale") { if (!num(&mv.drawScale)) return usage(); }
    else if (a == "--translucent") mv.blend = RS_TRANSLUCENT;
    else if (a == "--additive") mv.blend = RS_TRANSLUCENT | RS_ADDITIVE;
    else if (a == "--data" && v) data = v, ++i;
    else if (a == "--model" && v) mv.base = v, ++i;
    else if (a == "-o" && v) out = v, ++i;
    else if (a == "--anim") { if (!num(&mv.anim)) return usage(); }
    else if (a == "--frame") { if (!num(&mv.frame)) return usage(); }
    else if (a == "--angle") { if (!num(&mv.angle)) return usage(); }
    else if (a == "--scale") { if (!num(&mv.loadScale)) return usage(); }
    else if (a == "--distance") { if (!num(&mv.distance)) return usage(); }
    else if (a == "--tilt") { if (!num(&mv.tilt)) return usage(); }
    else return usage();
  }
  // --data is always needed; --model is needed only without --menu.
  if (data.empty() || (!menu && mv.base.empty())) return usage();
  // Resolved before the directory change, so a relative -o stays relative to where the program
  // started.
  const std::string outPath = std::filesystem::absolute(out).string();
  std::error_code ec;
  // Game paths are relative, so the data directory becomes the current one. Failure is reported
  // through ec rather than an exception.
  std::filesystem::current_path(data, ec);
  if (ec) {
    std::fprintf(stderr, "kv_model: cannot enter %s\n", data.c_str());
    return 1;
  }
  PlatformOptions po;
  // No on-screen window: the 640x480 frame is only read back.
  po.forceHeadless = true;
  if (!platInit(po) || !platOpenWindow("kv_model", 640, 480)) {
    std::fprintf(stderr, "kv_model: the platform layer did not start\n");
    return 1;
  }
  openDebugLogs();
  // The whole program's exit path: a fatal error releases the level data and models as the game does.
  installQuitHooks();
  loadPackList();
  // The menu's placements and sizes are adjustables: read them as the game does.
  loadAdjustables(ADJUST_READ_ONLY);
  SceneFrame frame;
  std::string error;
  // With --menu only the frame number is used; the other options are ignored.
  const bool ok = menu ? renderMenu(mv.frame, &frame, &error) : renderModel(mv, &frame, &error);
  if (!ok) {
    std::fprintf(stderr, "kv_model: %s\n", error.c_str());
    return 1;
  }
  // The 16-bit frame is converted to 8-bit RGB for the PNG.
  const std::vector<uint8_t> rgb = frame.rgb();
  if (!kv_formats::writePngRgb(outPath, frame.width, frame.height, rgb.data())) {
    std::fprintf(stderr, "kv_model: cannot write %s\n", outPath.c_str());
    return 1;
  }
  std::printf("%s: %dx%d\n", outPath.c_str(), frame.width, frame.height);
  // Teardown runs in reverse order of start-up: display, window, then platform.
  closeDisplay();
  platCloseWindow();
  platShutdown();
  return 0;
}
