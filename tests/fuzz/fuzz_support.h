// Start-up shared by fuzz targets that read files by name: a private temporary directory as the working
// directory (removed at exit), no packs, the tables, fatal errors ending the input instead of the run, and
// a small texture standing in for every texture file the input names.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/startup.h"
#include "core/tables.h"
#include "core/texture_file.h"
#include "core/vfs.h"
#include "tools/formats/texture_3df.h"

namespace fuzzsupport {
// A fatal error ends the program; here it ends the input instead. It must never return into the loader
// that met it (the exit path has freed what that loader holds), so it unwinds to guarded() below.
struct FatalExit {};
[[noreturn]] inline void stopAtFatalExit(int) { throw FatalExit{}; }

inline void stopLoadersAtFatalErrors() {
  setExitFunctionForTests(stopAtFatalExit);
  setFatalEchoForTests(false);
}

// Runs one loader over the input; a fatal error stops it where it stood, and the next one may run again.
template <typename Work>
void guarded(Work&& work) {
  try {
    work();
  } catch (const FatalExit&) {
  }
  resetQuitStateForTests();
}

inline std::string& workDir() {
  static std::string dir;
  return dir;
}

// Writes the bytes as a file of the work directory (a target that cannot write its input stops).
inline void writeFuzzFile(const char* name, const void* data, size_t size) {
  FILE* f = std::fopen(name, "wb");
  if (!f) std::abort();
  std::fwrite(data, 1, size, f);
  std::fclose(f);
}

inline void removeWorkDir() {
  std::error_code ec;
  std::filesystem::current_path("/", ec);
  std::filesystem::remove_all(workDir(), ec);
}

// The texture every missing file stands for: one 8x8 level in an 8-bit format, so that loaders under test
// do not spend each input on the 16-bit palette reduction of a texture no input shapes.
inline const std::vector<uint8_t>& standInTexture() {
  static const std::vector<uint8_t> bytes = [] {
    kv_formats::Texture3df t;
    t.formatWord = "rgb332";
    t.smallSize = t.largeSize = 8;
    t.texels.assign(64, 0x5A);
    return kv_formats::write3df(t);
  }();
  return bytes;
}

inline void enterFuzzWorkDir(const char* prefix) {
  // Every input is written to a file and read back: a memory file system keeps that off the disk.
  std::filesystem::path base = std::filesystem::temp_directory_path();
  if (access("/dev/shm", W_OK | X_OK) == 0) base = "/dev/shm";
  std::string tmpl = (base / (std::string(prefix) + "XXXXXX")).string();
  if (!mkdtemp(tmpl.data())) std::abort();
  std::filesystem::current_path(tmpl);
  workDir() = tmpl;
  std::atexit(removeWorkDir);
  mountNoPacks();
  initLookupTables();
  stopLoadersAtFatalErrors();
  setMissingTextureStandInForTests(&standInTexture());
}
}  // namespace fuzzsupport
