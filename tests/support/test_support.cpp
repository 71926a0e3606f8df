// Test helpers.
#include <string>
#include "tests/support/test_support.h"
#include "core/log.h"
#include "core/vfs.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include "tests/support/test_paths.h"
#include "tools/formats/video_settings.h"

namespace fs = std::filesystem;

// Tests read their fixtures from the disk; a test that wants packs mounts them itself.
[[maybe_unused]] static const bool gNoPacksMounted = (mountNoPacks(), true);

ScopedTempDir::ScopedTempDir() {
  previous_ = fs::current_path().string();
  fs::path base = fs::path(KV_BUILD_DIR) / "test-tmp";
  fs::create_directories(base);
  std::string tmpl = (base / "kvXXXXXX").string();
  char* made = mkdtemp(tmpl.data());
  path_ = made ? made : tmpl;
  fs::current_path(path_);
  closeDebugLogsForTests();  // a log opened in another test's directory is not this test's
}

ScopedTempDir::~ScopedTempDir() {
  closeDebugLogsForTests();
  std::error_code ec;
  fs::current_path(previous_, ec);
  fs::remove_all(path_, ec);
}

void ScopedTempDir::write(const std::string& relPath, const std::string& content) const {
  fs::path p = fs::path(path_) / relPath;
  fs::create_directories(p.parent_path());
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f << content;
}

std::string ScopedTempDir::read(const std::string& relPath) const {
  std::ifstream f(fs::path(path_) / relPath, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

bool ScopedTempDir::exists(const std::string& relPath) const { return fs::exists(fs::path(path_) / relPath); }

void writeSampleVideoSettings() {
  std::ofstream out(kv_formats::VIDEO_SETTINGS_FILE, std::ios::binary);
  out << kv_formats::sampleVideoSettings();
}

std::string readWholeFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

bool mountBuildDataPack(const ScopedTempDir& dir) {
  dir.write("kvpak.lst", (std::string(KV_BUILD_DIR) + "/DATA/kvdata.big\n"));
  // The texts lie loose beside the pack (the launcher reads them too, and it reads no packs).
  dir.write("lang.ini", readWholeFile((std::string(KV_BUILD_DIR) + "/DATA/lang.ini")));
  // So do the menu scenes' light files, which the scene loader reads from the disk only.
  for (const char* lights : {"effect/a.lts", "effect/b.lts", "effect/trumna.lts"})
    dir.write(lights, readWholeFile(std::string(KV_BUILD_DIR) + "/DATA/" + lights));
  shutdownPackFiles();
  loadPackList();
  return mountedPackCount() == 1;
}
