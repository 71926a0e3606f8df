// Arbitrary bytes as a BIG pack: mounting must refuse or accept it whole, and every entry read safely.
#include "core/vfs.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include "tests/fuzz/fuzz_support.h"

namespace {
void readPack();
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::enterFuzzWorkDir("kvfuzzpack");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* f = std::fopen("fuzz.big", "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  mountNoPacks();
  fuzzsupport::guarded(readPack);
  mountNoPacks();
  return 0;
}

namespace {
void readPack() {
  if (addBigFile("fuzz.big")) {
    for (const std::string& name : packEntryNames(0)) {
      if (name.find('\0') != std::string::npos) continue;  // cannot be asked for by a C string
      VfsFile a(name.c_str(), "rb");
      if (!a.IsOpen()) std::abort();  // a name from the directory must be found
      char buf[64];
      while (a.Gets(buf, sizeof buf)) {
      }
      a.Seek(-3, 2);
      a.Read(buf, sizeof buf);
      a.Seek(0, 0);
      VfsCache::LoadFile(&a);
      int n = 0;
      char word[16];
      a.Scanf("%d %15s %15[^\n]", &n, word, word);
      while (a.GetChar() >= 0) {
      }
      if (!a.Eof()) std::abort();
    }
  }
}
}  // namespace
