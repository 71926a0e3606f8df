// Arbitrary bytes as an ini file: the reader, the adjustables loader and merge, korvane.ini, the language
// table and the writer.
#include "core/adjust.h"
#include "core/ini.h"
#include "core/lang.h"
#include "core/startup.h"
#include "core/vfs.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::enterFuzzWorkDir("kvfuzzini");
  return 0;
}

namespace {
void writeInput(const char* name, const void* data, size_t size) { fuzzsupport::writeFuzzFile(name, data, size); }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  writeInput("t.ini", data, size);
  fuzzsupport::guarded([] {
    IniFile ini("t.ini");
    for (const char* section : {"Adjustables", "General", "Language1", "s", "a"}) {
      ini.SelectSection(section);
      char text[64];
      for (const char* key : {"a", "x", "Count", "0", "gamma"}) {
        ini.GetString(key, text, sizeof text, "d");
        ini.GetInt(key, 1);
        ini.GetFloat(key, 2.0f);
      }
    }
  });
  writeInput("adjust.ini", data, size);
  fuzzsupport::guarded([] { loadAdjustables(ADJUST_READ_ONLY); });
  // What the exit would write back, merged from the file's rows (in memory only).
  fuzzsupport::guarded([] { savedAdjustablesText(); });
  writeInput("korvane.ini", data, size);
  fuzzsupport::guarded([] { loadConfig(); });
  writeInput("lang.ini", data, size);
  active_language = 1;
  fuzzsupport::guarded([] { InitLanguageSystem(); });
  shutdownLanguageSystem();
  // The writer parses too; every write waits for the disk, so it runs on a quarter of the smaller inputs.
  if (size == 0 || size > 4096 || (data[0] & 3) != 0) return 0;
  fuzzsupport::guarded([] {
    WriteIniString("t.ini", "a", "x", "1");
    WriteIniInt("t.ini", "s", "gamma", 3);
  });
  return 0;
}
