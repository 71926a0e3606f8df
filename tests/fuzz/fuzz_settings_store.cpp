// Arbitrary bytes as the settings store's file: the board driver's three gamma values read with the
// driver's 10-byte buffer, then a value set and one deleted (the rewrite keeps what it does not know).
#include "platform/settings_store.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {
std::string gWorkDir, gStore;

void removeWorkDir() {
  std::error_code ec;
  std::filesystem::remove_all(gWorkDir, ec);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string tmpl = (std::filesystem::temp_directory_path() / "kvfuzzstoreXXXXXX").string();
  if (!mkdtemp(tmpl.data())) std::abort();
  gWorkDir = tmpl;
  gStore = tmpl + "/settings_store.txt";
  setenv("KV_SETTINGS_STORE", gStore.c_str(), 1);
  std::atexit(removeWorkDir);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* f = std::fopen(gStore.c_str(), "wb");
  if (!f) std::abort();
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  PlatBoardGamma values[3];
  platCaptureBoardGamma(PLAT_BOARD_GAMMA_KEY, values);
  for (const PlatBoardGamma& v : values)
    if (std::memchr(v.value, 0, PLAT_BOARD_GAMMA_BUFFER) == nullptr) std::abort();
  PlatSettingsKey key(PLAT_BOARD_GAMMA_KEY);
  key.Set("SSTV2_GGAMMA", "1.3");
  char text[PLAT_BOARD_GAMMA_BUFFER];
  size_t room = sizeof text;
  // A file the store may use must give the value just set back.
  if (key.Set("SSTV2_RGAMMA", "1.25") && (!key.Query("SSTV2_RGAMMA", text, &room) || std::strcmp(text, "1.25") != 0))
    std::abort();
  key.Delete("SSTV2_BGAMMA");
  return 0;
}
