// Arbitrary bytes as a LAN datagram through every discovery reader: what a reader accepts is within its
// limits, and an accepted PONG writes back to the same bytes.
#include <cstdint>
#include <cstring>

#include "net/lobby_protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PongMessage pong;
  if (readPong(data, size, &pong)) {
    if (std::strlen(pong.name) > SERVER_NAME_MAX || pong.maxPlayers < 1 || pong.maxPlayers > LOBBY_SLOTS) __builtin_trap();
    uint8_t again[SERVER_NAME_MAX + 4];
    const int n = writePong(again, sizeof again, pong.state, pong.maxPlayers, pong.name);
    if (n != static_cast<int>(size) || std::memcmp(again, data, size) != 0) __builtin_trap();
  }
  char text[DISCOVERY_MAX];
  if (readDiscoveryText(data, size, text, sizeof text) && std::strlen(text) >= sizeof text) __builtin_trap();
  const int probe = readEchoReply(data, size);
  if (probe != -1 && (probe < 0 || probe > 2 || size != ECHO_SIZE)) __builtin_trap();
  return 0;
}
