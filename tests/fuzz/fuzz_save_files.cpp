// Saved games: arbitrary bytes as a slot file, and a valid slot file damaged at the places the input names
// (so the checks past the size check are reached), through the reader, the loader and the slot lists.
#include "robots/save_slots.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include "core/cosmetic_rand.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::enterFuzzWorkDir("kvfuzzsave");
  return 0;
}

namespace {
void writeInput(const char* name, const void* data, size_t size) { fuzzsupport::writeFuzzFile(name, data, size); }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  GameData out;
  std::string name;
  const char* why = nullptr;
  fuzzsupport::guarded([&] { readSaveFile(data, size, &out, &name, &why); });

  // A valid file of a record made from the first bytes, then each 3-byte group of the rest puts one byte
  // at a 15-bit position.
  seedCosmeticRand(size ? data[0] : 0);
  GameData record;
  if (size >= 1 + GAME_DATA_SIZE) record = unpackGameData(data + 1);
  const size_t used = size >= 1 + GAME_DATA_SIZE ? 1 + GAME_DATA_SIZE : size;
  std::string file = buildSaveFile(record, size > 2 ? "fuzz" : "");
  for (size_t i = used; i + 3 <= size; i += 3) file[(data[i] | (data[i + 1] << 8)) & 0x7FFF] = static_cast<char>(data[i + 2]);
  fuzzsupport::guarded([&] { readSaveFile(reinterpret_cast<const uint8_t*>(file.data()), file.size(), &out, &name, &why); });

  // The files go through the disk: a quarter of the inputs is enough for them.
  if (size == 0 || (data[0] & 3) != 0) return 0;
  writeInput("save.3", file.data(), file.size());
  writeInput("save.5", data, size);
  fuzzsupport::guarded([] {
    loadGame("save.3");
    loadGame("save.5");
    SlotChoiceList list;
    listLoadGames(&list);
    listSaveGames(&list);
  });
  return 0;
}
