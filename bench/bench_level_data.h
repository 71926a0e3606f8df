// The working directory of the benchmarks that load a sample level: a folder of their own below the
// build directory with the generated maps, adjust.ini and the data pack, the logs and settings loaded.
#pragma once
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "bench/data_paths.h"
#include "core/adjust.h"
#include "core/log.h"
#include "core/tables.h"
#include "core/vfs.h"

inline bool prepareBenchDataDir(const char* name, std::string* why) {
  const std::filesystem::path dir = std::filesystem::path(KV_BUILD_DIR) / name;
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  std::filesystem::create_directories(dir, ec);
  const std::string build = KV_BUILD_DIR;
  std::filesystem::copy(build + "/DATA/maps", dir / "maps", std::filesystem::copy_options::recursive, ec);
  std::filesystem::copy_file(build + "/DATA/adjust.ini", dir / "adjust.ini", ec);
  if (ec || chdir(dir.c_str()) != 0) {
    *why = "cannot prepare " + dir.string() + " (build the sample data first)";
    return false;
  }
  std::ofstream(dir / "kvpak.lst") << build << "/DATA/kvdata.big\n";
  openDebugLogs();
  initLookupTables();
  loadAdjustables(ADJUST_READ_ONLY);
  loadPackList();
  if (mountedPackCount() != 1) {
    *why = "the generated pack did not mount";
    return false;
  }
  return true;
}

