// Arbitrary bytes as the launcher's settings files: the reader over korvane.ini and lang.ini, then the
// writer's rewrite of the same bytes.
#include "launcher/launcher_settings.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {
std::string gWorkDir;

void removeWorkDir() {
  std::error_code ec;
  std::filesystem::current_path("/", ec);
  std::filesystem::remove_all(gWorkDir, ec);
}

void writeInput(const char* name, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(name, "wb");
  if (!f) std::abort();
  std::fwrite(data, 1, size, f);
  std::fclose(f);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string tmpl = (std::filesystem::temp_directory_path() / "kvfuzzlauncherXXXXXX").string();
  if (!mkdtemp(tmpl.data())) std::abort();
  std::filesystem::current_path(tmpl);
  gWorkDir = tmpl;
  std::atexit(removeWorkDir);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  writeInput(LAUNCHER_INI, data, size);
  loadLauncherSettings();
  writeInput("lang.ini", data, size);
  loadLanguageTable();
  for (int i = 0; i < LAUNCHER_TEXT_COUNT; ++i)
    if (!gLauncherText[i]) std::abort();
  freeLanguageTable();
  {
    LauncherIniFile ini(LAUNCHER_INI);
    for (const char* section : {"display", "sound", "Language1", "a"}) {
      ini.SelectSection(section);
      for (const char* key : {"DeviceNo", "Mono", "2000", "x"}) {
        (void)ini.GetString(key);
        (void)ini.GetInt(key, 1);
      }
    }
  }
  // The writer waits for the disk on every call (ten calls for a save): one in sixteen of the smaller inputs.
  if (size == 0 || size > 4096 || (data[0] & 15) != 0) return 0;
  saveLauncherSettings();
  iniWriteString(LAUNCHER_INI, "a", "x", "1");
  return 0;
}
