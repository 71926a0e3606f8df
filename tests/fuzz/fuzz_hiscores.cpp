// Arbitrary bytes as hiscores.dat: either a whole table within its limits comes out, or the table given
// stays untouched; a table read back writes the same file again.
#include <cstdint>
#include <cstring>
#include <string>

#include "battlefield/main_bases.h"
#include "frontend/end_of_level.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  HighScoreTable t;
  t.time[5] = 77;
  const HighScoreTable before = t;
  if (!parseHiscores(reinterpret_cast<const char*>(data), size, &t)) {
    if (std::memcmp(&t, &before, sizeof t) != 0) __builtin_trap();
    return 0;
  }
  for (int k = 0; k < HIGH_SCORE_ENTRIES; ++k)
    if (t.time[k] < 0 || t.efficiency[k] < 0 || t.efficiency[k] > 100 || t.lives[k] < 0 || t.lives[k] > MAIN_BASE_LIVES)
      __builtin_trap();
  const std::string again = formatHiscores(t);
  HighScoreTable u;
  if (!parseHiscores(again.data(), again.size(), &u) || std::memcmp(&t, &u, sizeof t) != 0) __builtin_trap();
  return 0;
}
