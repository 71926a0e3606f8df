// kv_meshview: draws mesh files, lit by a level light file, from a camera into a PNG or a window.
#include "core/log.h"
#include "game/startup.h"
#include "core/startup.h"
#include "core/vfs.h"
#include "platform/input.h"
#include "platform/platform.h"
#include "platform/window.h"
#include "render/render.h"
#include "tools/formats/png_writer.h"
#include "tools/meshview/meshview.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {
// Prints the synopsis to stderr and returns 2; main returns it for every argument error, while
// failures after parsing return 1.
int usage() {
  std::fprintf(
      stderr,
      "usage: kv_meshview MESH [--materials LIST] [--elemtxt 0|1] [--place X Y [ROT]] [--seat] [MESH ...]\n"
      "                   [--data DIR] [--lights FILE.lts] [--flash X Y Z R G B REACH]\n"
      "                   [--rot N] [--tilt N] [--at X Y DIST] [--zoom F] [--ambient A]\n"
      "                   [--mmx 0|1] [--format 565|555] [-o OUT.png] [--window [MS]]\n"
      "  Each MESH may be followed by its own --materials (default: the .txt beside it), --elemtxt\n"
      "  (textures from elemtxt\\; default 1 for meshes in an 'elements' folder), --place and --seat\n"
      "  (set it down on the surface of the first mesh, the ground).\n"
      "  --data DIR mounts the packs listed in DIR/kvpak.lst; names are looked up in the packs and the\n"
      "  current directory, then under DIR. The camera frames every mesh unless --at gives the point looked\n"
      "  at and the distance (negative: above and behind); --rot and --tilt count 256 steps a turn.\n");
  return 2;
}

// Turns backslashes into forward slashes, so game-style names such as "elements\rock.msh" work
// with std::filesystem paths and with the folder test in inElementsFolder.
std::string slashes(std::string s) {
  for (char& c : s)
    if (c == '\\') c = '/';
  return s;
}

// Mounts the packs a DATA directory lists; names in the list are relative to that directory.
bool mountDataPacks(const std::string& dir) {
  FILE* list = std::fopen((fs::path(dir) / "kvpak.lst").string().c_str(), "rt");
  // A missing DIR/kvpak.lst makes this return false, which main reports as no usable list.
  if (!list) return false;
  char line[512];
  bool ok = true;
  while (std::fgets(line, sizeof line, list)) {
    size_t n = std::strlen(line);
    while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r')) line[--n] = 0;
    if (n == 0) continue;
    fs::path p(slashes(line));
    // Relative pack names are joined to DIR rather than the current directory; absolute ones are
    // kept as written.
    if (p.is_relative()) p = fs::path(dir) / p;
    // One pack failing to mount does not stop the others: the list is read to the end and false is
    // returned afterwards.
    if (!addBigFile(p.string().c_str())) {
      std::fprintf(stderr, "kv_meshview: cannot mount %s\n", p.string().c_str());
      ok = false;
    }
  }
  std::fclose(list);
  return ok;
}

// A name as the loaders will open it: itself when the packs or the disk hold it, else under DIR.
std::string locate(const std::string& name, const std::string& dataDir) {
  // An empty name (no --lights, no material list) stays empty, so Load treats it as not given.
  if (name.empty()) return name;
  {
    VfsFile f;
    // A name that opens through the VFS (the packs or the current directory) is returned
    // unchanged.
    if (f.Open(name.c_str(), "rb")) return name;
  }
  if (!dataDir.empty()) {
    fs::path p = fs::path(dataDir) / slashes(name);
    std::error_code ec;
    // Otherwise DIR/name is tried on disk; when that is missing too, the name comes back as typed,
    // so the loader's error names what the user gave.
    if (fs::exists(p, ec)) return p.string();
  }
  return name;
}

// The material list beside a mesh file: the same name with ".txt".
std::string listBeside(const std::string& mesh, const std::string& dataDir) {
  const size_t dot = mesh.find_last_of('.');
  const size_t sep = mesh.find_last_of("\\/");
  // The dot must come after the last separator: "data.v2/rock" has none in its file name and gets
  // no list, while "elements\rock.msh" gives "elements\rock.txt".
  if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return "";
  const std::string list = mesh.substr(0, dot) + ".txt";
  const std::string found = locate(list, dataDir);
  VfsFile f;
  // The list is returned only when it opens; otherwise "" means no material list for this mesh.
  return f.Open(found.c_str(), "rb") ? found : "";
}

bool inElementsFolder(const std::string& mesh) {
  std::string s = slashes(mesh);
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // The test ignores case: "Data\Elements\Tree.msh" matches through "/elements/", while
  // "myelements/x.msh" does not.
  return s.rfind("elements/", 0) == 0 || s.find("/elements/") != std::string::npos;
}
}  // namespace

int main(int argc, char** argv) {
  MeshViewSettings settings;
  std::string outPath, dataDir;
  bool window = false, placed = false;
  long windowMs = 0;
  int rotation = 0, tilt = -40;
  float zoom = 1.0f;
  MeshViewCamera at;
  // Records for each mesh whether --materials or --elemtxt was given, so the defaults filled in
  // after parsing do not override them; given stays index-aligned with settings.items.
  struct Pending {
    bool materials = false, elemtxt = false;
  };
  std::vector<Pending> given;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto num = [&](double* v) {
      if (i + 1 >= argc) return false;
      char* end = nullptr;
      *v = std::strtod(argv[i + 1], &end);
      if (end == argv[i + 1] || *end) return false;
      ++i;
      return true;
    };
    // Takes the next argument verbatim, even when it starts with '-'.
    auto text = [&](std::string* v) {
      if (i + 1 >= argc) return false;
      *v = argv[++i];
      return true;
    };
    // Seven slots, the count --flash needs.
    double n[7];
    if (a == "-o") {
      if (!text(&outPath)) return usage();
    } else if (a == "--data") {
      if (!text(&dataDir)) return usage();
    } else if (a == "--lights") {
      if (!text(&settings.lights)) return usage();
    } else if (a == "--seat") {
      // --seat, --materials, --elemtxt and --place change the most recent mesh, so before the
      // first mesh they are refused.
      if (settings.items.empty()) return usage();
      settings.items.back().seat = true;
    } else if (a == "--materials" || a == "--elemtxt" || a == "--place") {
      if (settings.items.empty()) return usage();
      MeshViewItem& item = settings.items.back();
      if (a == "--materials") {
        if (!text(&item.materials)) return usage();
        given.back().materials = true;
      } else if (a == "--elemtxt") {
        if (!num(&n[0])) return usage();
        item.elementTextures = n[0] != 0;
        given.back().elemtxt = true;
      } else {
        if (!num(&n[0]) || !num(&n[1])) return usage();
        item.x = static_cast<float>(n[0]);
        item.y = static_cast<float>(n[1]);
        // ROT is optional: when the next argument is not a number, num leaves i unchanged and that
        // argument is read as the next option or mesh.
        if (num(&n[2])) item.rotation = static_cast<int>(n[2]);
      }
    } else if (a == "--flash") {
      for (int k = 0; k < 7; ++k)
        if (!num(&n[k])) return usage();
      MeshViewFlash f;
      f.x = static_cast<float>(n[0]), f.y = static_cast<float>(n[1]), f.z = static_cast<float>(n[2]);
      f.r = static_cast<float>(n[3]), f.g = static_cast<float>(n[4]), f.b = static_cast<float>(n[5]);
      f.reach = static_cast<float>(n[6]);
      settings.flashes.push_back(f);
    } else if (a == "--rot") {
      if (!num(&n[0])) return usage();
      rotation = static_cast<int>(n[0]);
    } else if (a == "--tilt") {
      if (!num(&n[0])) return usage();
      tilt = static_cast<int>(n[0]);
    } else if (a == "--at") {
      if (!num(&n[0]) || !num(&n[1]) || !num(&n[2])) return usage();
      at.x = static_cast<float>(n[0]), at.y = static_cast<float>(n[1]), at.z = static_cast<float>(n[2]);
      placed = true;
    } else if (a == "--zoom") {
      // !(n > 0) also refuses NaN; zoom scales the camera distance further down.
      if (!num(&n[0]) || !(n[0] > 0)) return usage();
      zoom = static_cast<float>(n[0]);
    } else if (a == "--ambient") {
      if (!num(&n[0])) return usage();
      settings.ambient = static_cast<float>(n[0]);
    } else if (a == "--mmx") {
      if (!num(&n[0])) return usage();
      settings.mmx = n[0] != 0;
    } else if (a == "--format") {
      if (!num(&n[0]) || (n[0] != 565 && n[0] != 555)) return usage();
      settings.pixelFormat = static_cast<int>(n[0]);
    } else if (a == "--window") {
      window = true;
      // The duration is taken only when the next argument starts with a digit, so "--window
      // rock.msh" keeps the mesh; windowMs 0 means until quit.
      if (i + 1 < argc && argv[i + 1][0] >= '0' && argv[i + 1][0] <= '9') windowMs = std::atol(argv[++i]);
    } else if (!a.empty() && a[0] == '-') {
      return usage();
    } else {
      // Every non-option argument starts a new mesh with default placement and no options given
      // yet.
      MeshViewItem item;
      item.mesh = a;
      settings.items.push_back(item);
      given.push_back(Pending{});
    }
  }
  if (settings.items.empty() || (outPath.empty() && !window)) return usage();

  PlatformOptions po;
  po.forceHeadless = !window;
  if (!platInit(po)) {
    std::fprintf(stderr, "kv_meshview: the platform layer did not start\n");
    return 1;
  }
  // The log goes to the data folder, or to a folder of its own: never into the one the viewer is run from.
  std::string logDir = dataDir;
  if (logDir.empty()) {
    std::error_code ec;
    const std::filesystem::path own = std::filesystem::temp_directory_path(ec) / "kv_meshview";
    std::filesystem::create_directories(own, ec);
    logDir = own.string();
  }
  openDebugLogsIn(logDir);
  installQuitHooks();
  // Only the packs asked for: the current directory's pack list is not the viewer's business.
  mountNoPacks();
  if (!dataDir.empty() && !mountDataPacks(dataDir)) {
    std::fprintf(stderr, "kv_meshview: no usable %s/kvpak.lst\n", dataDir.c_str());
    return 1;
  }
  // Defaults are resolved after mounting, so locate and listBeside can find files inside the
  // packs.
  for (size_t k = 0; k < settings.items.size(); ++k) {
    MeshViewItem& item = settings.items[k];
    // The elements-folder default is judged on the mesh name as typed, before locate may prefix it
    // with DIR.
    if (!given[k].elemtxt) item.elementTextures = inElementsFolder(item.mesh);
    // An explicit list is only located; otherwise the list beside the mesh is looked for, from the
    // mesh name before the next line rewrites it.
    item.materials = given[k].materials ? locate(item.materials, dataDir) : listBeside(item.mesh, dataDir);
    item.mesh = locate(item.mesh, dataDir);
  }
  settings.lights = locate(settings.lights, dataDir);

  if (!platOpenWindow("kv_meshview", 640, 480)) {
    std::fprintf(stderr, "kv_meshview: no window\n");
    return 1;
  }
  if (window) platShowWindow(false);
  MeshView viewer;
  std::string error;
  if (!viewer.Load(settings, &error)) {
    std::fprintf(stderr, "kv_meshview: %s\n", error.c_str());
    return 1;
  }
  // FramingCamera clamps its tilt to -56..56; with --at the point and distance replace the framed
  // ones and the tilt given on the command line replaces the clamped one, while the framed
  // rotation is kept.
  MeshViewCamera camera = viewer.FramingCamera(rotation, tilt);
  if (placed) {
    camera.x = at.x;
    camera.y = at.y;
    camera.z = at.z;
    camera.tilt = tilt;
  }
  // Zoom scales the distance after --at applies: a distance of -2000 with --zoom 0.5 becomes
  // -1000, closer to the point.
  camera.z *= zoom;
  MeshViewFrame frame;
  viewer.Draw(camera, &frame);
  std::printf("kv_meshview: %zu meshes, %d triangles; camera rot %d tilt %d at %.0f %.0f %.0f\n",
              viewer.meshes().size(), viewer.trianglesDrawn(), camera.rotation, camera.tilt,
              static_cast<double>(camera.x), static_cast<double>(camera.y), static_cast<double>(camera.z));
  if (!outPath.empty()) {
    // The 16-bit frame is converted to 8-bit RGB through its colour masks before the PNG is
    // written.
    const std::vector<uint8_t> rgb = frame.rgb();
    if (!kv_formats::writePngRgb(outPath, frame.width, frame.height, rgb.data())) {
      std::fprintf(stderr, "kv_meshview: cannot write %s\n", outPath.c_str());
      return 1;
    }
    std::printf("%s: %dx%d\n", outPath.c_str(), frame.width, frame.height);
  }
  if (window) {
    if (platIsHeadless()) std::printf("kv_meshview: no display, the window is kept in memory only\n");
    const uint32_t start = platTicks();
    bool quit = false;
    // windowMs <= 0 runs until a quit; the unsigned subtraction keeps the elapsed time right when
    // the tick counter wraps.
    while (!quit && (windowMs <= 0 || platTicks() - start < static_cast<uint32_t>(windowMs))) {
      InputMessage m;
      // Headless, the platform answers every peek with a quit message: stop at the first one.
      while (!quit && platPeekMessage(&m, true))
        if (m.message == MSG_QUIT || (m.message == MSG_KEYDOWN && m.param == KEY_ESCAPE)) quit = true;
      // The same drawn frame is presented again roughly every 16 ms; nothing is redrawn.
      presentFrame();
      platSleep(16);
    }
  }
  platCloseWindow();
  platShutdown();
  return 0;
}
