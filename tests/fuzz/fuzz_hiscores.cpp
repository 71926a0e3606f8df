// Arbitrary bytes as hiscores.dat: the reader stays inside the bytes and the table, and a table it read
// whole writes a file that reads back the same.
#include <cstdint>
#include <cstring>
#include <string>

#include "frontend/end_of_level.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  HighScoreTable t;
  if (!parseHiscores(reinterpret_cast<const char*>(data), size, &t)) return 0;
  const std::string again = formatHiscores(t);
  HighScoreTable u;
  if (!parseHiscores(again.data(), again.size(), &u) || std::memcmp(&t, &u, sizeof t) != 0) __builtin_trap();
  return 0;
}
