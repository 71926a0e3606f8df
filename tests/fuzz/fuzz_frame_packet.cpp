// Arbitrary datagrams from the peers of a four-player game through the frame exchange: frame packets,
// relays and NEW_GAME messages of any length and content are read with every bound checked, and the
// completed turns' messages stay within their cells.
#include <cstdint>
#include <cstring>

#include "net/lockstep.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool started = false;
  if (!started) {
    started = true;
    resetNetTables();
    for (int p = 0; p < 4; ++p) setPlayerAddress(p, 0x7F000001u + static_cast<uint32_t>(p), 0);
    gNetPlayerCount = 4;
    gOurPlayer = 1;
  }
  resetExchange();
  // Each datagram: a byte naming the sender (bit 7: an address no player has), two length bytes, the bytes.
  size_t at = 0;
  while (at + 3 <= size) {
    const int who = data[at] & 3;
    const bool stranger = data[at] & 0x80;
    const size_t want = static_cast<size_t>(data[at + 1] | data[at + 2] << 8);
    at += 3;
    const size_t n = want < size - at ? want : size - at;
    const NetAddress from{0x7F000001u + static_cast<uint32_t>(who), static_cast<uint16_t>(44718 + who + (stranger ? 10 : 0))};
    if (exchangeDatagramForTests(data + at, static_cast<int>(n), from)) {
      uint8_t cell[FRAME_CELL_SIZE];
      for (int p = 0; p < 4; ++p)
        if (takePlayerPacket(p, cell) > FRAME_CELL_SIZE) __builtin_trap();
    }
    at += n;
  }
  return 0;
}
