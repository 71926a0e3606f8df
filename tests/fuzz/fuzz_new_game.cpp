// Arbitrary bytes as a NEW_GAME datagram: the reader checks the length and the player number, and what
// it accepts writes back to the same bytes.
#include <cstdint>
#include <cstring>

#include "net/frame_packet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  NewGameMessage m;
  if (!readNewGame(data, static_cast<int>(size), &m)) return 0;
  if (m.player < 0 || m.player >= 8) __builtin_trap();
  uint8_t again[NEW_GAME_SIZE];
  writeNewGame(again, m);
  if (std::memcmp(again, data, NEW_GAME_SIZE) != 0) __builtin_trap();
  return 0;
}
