// Shared set-up of the logic benchmarks: a working directory of their own and the sample part catalogue.
#pragma once
#include <filesystem>
#include <fstream>

#include "core/vfs.h"
#include "robots/parts.h"
#include "tools/formats/part_catalogue.h"

// Once per program: the debug logs open in the working directory, so run in a directory of our own
// (never the source tree), and read the sample catalogue without models.
inline void loadBenchCatalogue(const char* dirName) {
  static bool done = false;
  if (done) return;
  done = true;
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / dirName;
  std::filesystem::create_directories(dir);
  std::filesystem::current_path(dir);
  mountNoPacks();
  std::ofstream("tessel.ini") << kv_formats::sampleTesselIni();
  gLoadPartModels = false;
  loadPartDefinitions("tessel.ini");
}
