// Shared set-up of the logic benchmarks: a working directory of their own and the sample part catalogue.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "core/vfs.h"
#include "robots/parts.h"
#include "tools/formats/part_catalogue.h"

// Once per program: the debug logs open in the working directory, so run in a directory of our own
// (never the source tree; one per process, so two copies running at once never share a catalogue file),
// removed at exit, and read the sample catalogue without models.
inline void loadBenchCatalogue(const char* dirName) {
  static bool done = false;
  if (done) return;
  done = true;
  static const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / (std::string(dirName) + "." + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::filesystem::current_path(dir);
  std::atexit([] {
    std::error_code ec;
    std::filesystem::current_path(std::filesystem::temp_directory_path(), ec);
    std::filesystem::remove_all(dir, ec);
  });
  mountNoPacks();
  std::ofstream("tessel.ini") << kv_formats::sampleTesselIni();
  gLoadPartModels = false;
  loadPartDefinitions("tessel.ini");
}
